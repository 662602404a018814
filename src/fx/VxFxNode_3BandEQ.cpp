/*
 * Runs three biquad bands in series over up to the prepared number of channels, with each band's
 * gain and frequency set from 0..1 parameter values. parameterChanged, on whatever thread calls
 * it, maps a value to Hz or a linear gain, stores it in an atomic target and bumps a change count.
 * At the start of each block the audio thread compares that count with the last one it took; only
 * when it has moved does it aim the per-band ramps at the new targets. Each block then takes one
 * ramp step for every band that is gliding or marked changed, and recomputes that band's
 * coefficients before filtering.
 */
#include "fx/VxFxNode_3BandEQ.h"

#include <algorithm>
#include <cmath>

using namespace vxfx;

namespace
{
// Per band, indexed 0 low, 1 mid, 2 high: the filter Q and the lowest and highest frequency its
// 0..1 parameter sweeps over.
constexpr float bandQ[] = { 0.5f, 0.73f, 0.71f };
constexpr float bandMinHz[] = { 20.0f, 160.0f, 1000.0f };
constexpr float bandMaxHz[] = { 300.0f, 10000.0f, 20000.0f };

// Keeps a biquad's corner clear of Nyquist at low sample rates.
float clampCutoff (float hz, double sampleRate) noexcept
{
    // The cutoff is held between 20 Hz and 0.49 of the rate. At 22050 Hz the high band's 20000 Hz
    // top becomes 10804.5 Hz.
    return std::min (std::max (hz, 20.0f), (float) (0.49 * sampleRate));
}
} // namespace

VxFxNode_3BandEQ::VxFxNode_3BandEQ()
{
    initialize();
}

float VxFxNode_3BandEQ::frequencyForValue (int band, float value) noexcept
{
    // The sweep runs between the logarithms of the band's limits, so band must be 0, 1 or 2.
    return logSweep (std::log (bandMinHz[band]), std::log (bandMaxHz[band]), value);
}

float VxFxNode_3BandEQ::gainForValue (float value) noexcept
{
    // Gives -14 dB at 0, 0 dB (a factor of 1) at 0.5 and +14 dB at 1. The -100 dB floor is never
    // reached inside this range.
    return juce::Decibels::decibelsToGain (28.0f * value - 14.0f, -100.0f);
}

void VxFxNode_3BandEQ::initialize()
{
    const char* ids[] = { "fx_eq_onoff", "fx_eq_logain", "fx_eq_midgain", "fx_eq_higain",
                          "fx_eq_lofreq", "fx_eq_midfreq", "fx_eq_hifreq" };
    const char* names[] = { "EQ On/Off", "EQ Lo Gain", "EQ Mid Gain", "EQ Hi Gain",
                            "EQ Lo Freq", "EQ Mid Freq", "EQ Hi Freq" };
    const float defaults[] = { 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };

    // All seven parameters are registered, but parameterChanged does nothing for the on/off id.
    for (int i = 0; i < 7; ++i)
        addParameter (new FloatParameter (ids[i], names[i], 0.0f, 1.0f, defaults[i], *this));

    // These values stand in until prepareToPlay, so a block processed before it still has a rate
    // and coefficients.
    sampleRate = 44100.0;
    spec.sampleRate = sampleRate;
    spec.numChannels = 2;

    const auto steps = rampSteps (sampleRate);

    for (int b = 0; b < numBands; ++b)
    {
        const auto middle = frequencyForValue (b, 0.5f);
        // A gain of 1 is 0 dB, so every band starts flat.
        gainTarget[(size_t) b].store (1.0f);
        freqTarget[(size_t) b].store (middle);

        gainRamp[(size_t) b].reset (steps);
        gainRamp[(size_t) b].setCurrentAndTargetValue (1.0f);
        freqRamp[(size_t) b].reset (steps);
        // The frequency ramp starts at 100 Hz and is then aimed at the band's middle value.
        freqRamp[(size_t) b].setCurrentAndTargetValue (100.0f);
        freqRamp[(size_t) b].setTargetValue (middle);

        // The coefficients are set at once, before any block, from the middle frequency and unity
        // gain.
        updateBand (b, middle, 1.0f);
    }

    bands.prepare (spec.numChannels);
}

void VxFxNode_3BandEQ::parameterChanged (const juce::String& id, float value)
{
    // A host may send anything: non-finite values are ignored, the rest kept in range.
    if (! std::isfinite (value))
        return;

    value = juce::jlimit (0.0f, 1.0f, value);

    // Targets are stored before the count below is bumped, which is the order the release/acquire
    // pair relies on.
    if (id == "fx_eq_logain")       gainTarget[0].store (gainForValue (value));
    else if (id == "fx_eq_midgain") gainTarget[1].store (gainForValue (value));
    else if (id == "fx_eq_higain")  gainTarget[2].store (gainForValue (value));
    else if (id == "fx_eq_lofreq")  freqTarget[0].store (frequencyForValue (0, value));
    else if (id == "fx_eq_midfreq") freqTarget[1].store (frequencyForValue (1, value));
    else if (id == "fx_eq_hifreq")  freqTarget[2].store (frequencyForValue (2, value));
    else return;

    // After the target: the audio thread looks at the targets only when this count moves.
    targetsChanged.fetch_add (1, std::memory_order_release);
}

void VxFxNode_3BandEQ::pullTargets() noexcept
{
    // Acquire pairs with the release in parameterChanged, so relaxed loads of the targets see
    // every store made before the count moved.
    const auto changes = targetsChanged.load (std::memory_order_acquire);

    if (changes == targetsSeen)
        return;

    targetsSeen = changes;

    // An unchanged target leaves a running or finished ramp alone. A changed one marks the band, so that
    // a ramp of 0 steps, which jumps without counting, still reaches the coefficients.
    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        // OR-ing with the old flag keeps a change that no block has consumed yet.
        bandChanged[b] = retarget (gainRamp[b], gainTarget[b].load (std::memory_order_relaxed)) || bandChanged[b];
        bandChanged[b] = retarget (freqRamp[b], freqTarget[b].load (std::memory_order_relaxed)) || bandChanged[b];
    }
}

void VxFxNode_3BandEQ::updateBand (int band, float frequency, float gain) noexcept
{
    using ArrayCoeffs = juce::dsp::IIR::ArrayCoefficients<float>;
    const auto hz = clampCutoff (frequency, sampleRate);

    // New coefficients keep the filter states and allocate nothing.
    bands.setCoefficients ((size_t) band, vxfx::BiquadCoefficients::fromArray (
        band == 2 ? ArrayCoeffs::makeHighShelf (sampleRate, hz, bandQ[band], gain)
                  : ArrayCoeffs::makePeakFilter (sampleRate, hz, bandQ[band], gain)));
}

void VxFxNode_3BandEQ::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    prepareSpec (spec, *this, newSampleRate, maximumBlockSize);
    preparedChannels = (int) spec.numChannels;

    bands.prepare (spec.numChannels);

    const auto steps = rampSteps (newSampleRate);

    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        gainRamp[b].reset (steps);
        freqRamp[b].reset (steps);
        // After a prepare the ramps sit on their targets, so no glide carries over from the old
        // rate.
        gainRamp[b].setCurrentAndTargetValue (gainTarget[b].load());
        freqRamp[b].setCurrentAndTargetValue (freqTarget[b].load());
    }

    // Filter states are cleared before the new coefficients are set.
    reset();

    for (int b = 0; b < numBands; ++b)
        updateBand (b, freqRamp[(size_t) b].getTargetValue(), gainRamp[(size_t) b].getTargetValue());
}

void VxFxNode_3BandEQ::reset()
{
    bands.reset();
}

void VxFxNode_3BandEQ::processInPlace (juce::dsp::AudioBlock<float>& block) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    pullTargets();

    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        // A gliding band moves one ramp step per block, so its coefficients change once per block
        // rather than per sample.
        if (bandChanged[b] || gainRamp[b].isSmoothing() || freqRamp[b].isSmoothing())
        {
            bandChanged[b] = false;
            const auto gain = gainRamp[b].getNextValue();
            const auto frequency = freqRamp[b].getNextValue();
            updateBand ((int) b, frequency, gain);
        }
    }

    // Only as many channels as there are filter states.
    const auto channels = juce::jmin (block.getNumChannels(), (size_t) preparedChannels);

    // The ramps have already stepped, so an empty block still moves the glide forward.
    if (channels == 0 || block.getNumSamples() == 0)
        return;

    bands.processBlock (block, channels);
}
