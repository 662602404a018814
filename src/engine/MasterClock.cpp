/*
 * Turns a table entry, a tempo and a sample rate into a per-sample phase increment, then ramps a
 * phase from 0 to 1 across blocks on the audio thread. syncToHost uses both the increment and
 * samplesPerBeat, so the phase comes out at 0 until calcPhseIncFactor and calcSamplesPerBeat have
 * both succeeded. stepLengthInBeats reads the same table to give the sequencer its step length.
 */
#include "engine/MasterClock.h"

#include <cmath>

// The modifier 0.666667 is the decimal literal, not 2/3.
const std::array<MasterClock::Division, MasterClock::numEntries> MasterClock::divisionTable { {
    { 0.5, 1.0 },  { 1.0, 1.5 },  { 0.5, 0.666667 }, { 1.0, 1.0 },  { 2.0, 1.5 },   { 1.0, 0.666667 },
    { 2.0, 1.0 },  { 4.0, 1.5 },  { 2.0, 0.666667 }, { 4.0, 1.0 },  { 8.0, 1.5 },   { 4.0, 0.666667 },
    { 8.0, 1.0 },  { 16.0, 1.5 }, { 8.0, 0.666667 }, { 16.0, 1.0 }, { 32.0, 1.5 },  { 16.0, 0.666667 },
    { 32.0, 1.0 }, { 64.0, 1.5 }, { 16.0, 0.666667 }, { 64.0, 1.0 }, { 128.0, 1.0 }, { 256.0, 1.0 },
} };

namespace
{
// Rejects NaN, infinities, zero and negative values.
bool usable (double v) noexcept { return std::isfinite (v) && v > 0.0; }
} // namespace

void MasterClock::setSeqSpd (int speed, double sampleRate, double bpm) noexcept
{
    if (speed >= 0 && speed <= 3)
        calcPhseIncFactor (entryForSpeed (speed), sampleRate, bpm);
}

void MasterClock::calcPhseIncFactor (int newEntry, double sampleRate, double bpm) noexcept
{
    // Invalid input leaves both the increment and the entry as they were.
    if (! juce::isPositiveAndBelow (newEntry, numEntries) || ! usable (sampleRate) || ! usable (bpm))
        return;

    const auto& d = divisionTable[(size_t) newEntry];
    // At 120 bpm, entry 3 (1 bar, modifier 1) gives a 2 s cycle; at 48 kHz that is about 1/96000
    // per sample.
    const double cycleSeconds = 60.0 / bpm * 4.0 * d.division;
    // Slightly slow, so the clock never runs ahead of the host.
    phaseInc.store (1.0 / cycleSeconds * d.modifier / sampleRate * 0.999999, std::memory_order_relaxed);
    entry.store (newEntry, std::memory_order_relaxed);
}

void MasterClock::calcSamplesPerBeat (double sampleRate, double bpm) noexcept
{
    if (usable (sampleRate) && usable (bpm))
        samplesPerBeat.store (sampleRate * 60.0 / bpm, std::memory_order_relaxed);
}

bool MasterClock::processBlock (juce::dsp::AudioBlock<double>& block, int numSamples) noexcept
{
    const double oldPhase = phase;

    // With nothing to write, the phase is only wrapped, which reports a wrap if setPhase left it
    // at 1 or above.
    if (numSamples <= 0 || block.getNumChannels() == 0)
    {
        phase = wrapPhase (phase);
        return oldPhase > phase;
    }

    const int n = juce::jmin (numSamples, (int) block.getNumSamples());
    auto* out = block.getChannelPointer (0);
    const double inc = getPhaseIncrement();

    double a = phase;
    for (int i = 0; i < n; ++i)
    {
        a += inc;
        out[i] = wrapPhase (a);
    }

    // The next block carries on from the last sample written.
    phase = out[n - 1];
    return oldPhase > phase;
}

void MasterClock::syncToHost (double ppq) noexcept
{
    // Cycles since the song start: with a 2 s cycle at 120 bpm and 48 kHz, ppq 6 gives 1.5 cycles,
    // so the phase is 0.5.
    const double pos = getPhaseIncrement() * getSamplesPerBeat() * ppq;
    phase = std::isfinite (pos) ? pos - std::floor (pos) : 0.0;
    hostPosition = ppq;
}

double MasterClock::stepLengthInBeats (int e) noexcept
{
    // Entry 3 gives 0.25 beats, and entry 4 (2 bars, 1.5) gives 8 / 1.5 / 16, about 0.333.
    const auto& d = divisionTable[(size_t) juce::jlimit (0, numEntries - 1, e)];
    // One cycle is d bars of four beats, slowed or sped by the modifier; a step is a sixteenth of it.
    return 4.0 * d.division / d.modifier / 16.0;
}
