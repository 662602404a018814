#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cmath>

// Tempo-locked phase ramp: one cycle from 0 to 1 is one run through the 16 steps at the chosen speed.
// The increment may be recomputed from a parameter change on another thread, so it is atomic; the phase
// itself belongs to the audio thread.
class MasterClock
{
public:
    struct Division
    {
        double division, modifier;
    };

    static constexpr int numEntries = 24;
    static const std::array<Division, numEntries> divisionTable;

    // Table entry used by sequencer speed 0..3 (divisions 1, 2, 4 and 8 bars).
    static constexpr int entryForSpeed (int speed) noexcept { return 3 * speed + 3; }

    // Speed 0..3 selects entry 3 x speed + 3; any other speed changes nothing.
    void setSeqSpd (int speed, double sampleRate, double bpm) noexcept;

    void calcPhseIncFactor (int entry, double sampleRate, double bpm) noexcept;
    void calcSamplesPerBeat (double sampleRate, double bpm) noexcept;

    // Writes the phase of each of the next numSamples samples into channel 0 of `block` (from its start) and
    // reports whether the phase wrapped. Never writes past the block's own length.
    bool processBlock (juce::dsp::AudioBlock<double>& block, int numSamples) noexcept;

    // The phase of an accumulated ramp value: exactly std::fmod (x, 1.0), without the call for the values
    // the ramp takes (0 <= x < 2).
    static double wrapPhase (double x) noexcept
    {
        if (x >= 0.0 && x < 1.0)
            return x;
        if (x >= 1.0 && x < 2.0)
            return x - 1.0; // exact: x and 1 are within a factor of two
        return std::fmod (x, 1.0);
    }

    // Places the ramp at a host position in quarter notes.
    void syncToHost (double ppq) noexcept;

    // Length of one clock step (a sixteenth of the cycle) in quarter notes, for a table entry.
    static double stepLengthInBeats (int entry) noexcept;

    double getPhase() const noexcept { return phase; }
    void setPhase (double p) noexcept { phase = p; }
    double getPhaseIncrement() const noexcept { return phaseInc.load (std::memory_order_relaxed); }
    double getSamplesPerBeat() const noexcept { return samplesPerBeat.load (std::memory_order_relaxed); }
    double getHostPosition() const noexcept { return hostPosition; }
    int getEntry() const noexcept { return entry.load (std::memory_order_relaxed); }

private:
    double phase = 0.0;
    std::atomic<double> phaseInc { 0.0 };
    double hostPosition = 0.0;
    std::atomic<double> samplesPerBeat { 0.0 };
    std::atomic<int> entry { -1 };
};
