#include "fx/Vandra_MainOutProc.h"

namespace
{
// Gain and level glide over 0.01 s, the constant taken in single precision (440 samples at 44.1 kHz).
constexpr double gainRampSeconds = (double) 0.01f;
} // namespace

Vandra_MainOutProc::Vandra_MainOutProc()
{
    gain.setGainLinear (1.0f);
    gain.setRampDurationSeconds (gainRampSeconds);
    level.setGainLinear (1.0f);
    level.setRampDurationSeconds (gainRampSeconds);
}

float Vandra_MainOutProc::levelToGain (float value) noexcept
{
    const auto v = juce::jlimit (0.0f, 1.0f, value);
    const auto db = 60.0f * std::pow (v, 0.4f) - 60.0f;
    return juce::Decibels::decibelsToGain (db, -100.0f);
}

int Vandra_MainOutProc::latencySamplesAt (double sampleRate) noexcept
{
    // As the limiter computes it from the rate it is prepared with.
    return VxLimiter::lookAheadSamples ((float) sampleRate, lookAheadSeconds);
}

void Vandra_MainOutProc::parameterChanged (const juce::String& id, float value)
{
    if (! std::isfinite (value))
        return;

    if (id == "out_width")
        width.setWidth (value);
    else if (id == "out_gain")
        targetGain.store (juce::Decibels::decibelsToGain (value, -100.0f));
    else if (id == "out_lev")
        targetLevel.store (levelToGain (value));
    else if (id == "out_limit")
        limiterOn.store (value > 0.0f);
}

void Vandra_MainOutProc::applyTargets()
{
    gain.setGainLinear (targetGain.load());
    level.setGainLinear (targetLevel.load());
}

void Vandra_MainOutProc::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    const auto maxBlock = juce::jmax (1, maximumBlockSize);
    spec = { sampleRate, (juce::uint32) maxBlock, 2 };

    width.prepare (sampleRate, maxBlock);

    applyTargets();
    gain.prepare (spec);
    level.prepare (spec);

    limiter.prepare (spec);
    setPlayConfigDetails (2, 2, sampleRate, maxBlock);
    limiter.setAtkSec (lookAheadSeconds);
    limiter.setRelSec (0.01f);
    limiter.setThreshDB (-0.1f);

    reset();
}

void Vandra_MainOutProc::reset()
{
    width.reset();
    applyTargets();
    gain.reset();
    level.reset();
    limiter.reset();
}

inline void Vandra_MainOutProc::applyGain (juce::dsp::Gain<float>& g, float* const* channels, int numChannels, int start,
                                    int n) noexcept
{
    if (! g.isSmoothing())
    {
        // At rest every step of the ramp is its target: one plain multiply (the same products).
        // x * 1 is x for every float, NaN included.
        const auto value = g.getGainLinear();
        if (value == 1.0f)
            return;

        for (int c = 0; c < numChannels; ++c)
        {
            auto* x = channels[c] + start;
            for (int i = 0; i < n; ++i)
                x[i] = x[i] * value;
        }
        return;
    }

    // While it glides, one ramp step per sample for all channels (processSample (1) is that step's gain).
    for (int i = 0; i < n; ++i)
    {
        const auto step = g.processSample (1.0f);
        for (int c = 0; c < numChannels; ++c)
            channels[c][start + i] *= step;
    }
}

void Vandra_MainOutProc::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numChannels = buffer.getNumChannels();
    const int total = buffer.getNumSamples();
    if (numChannels == 0 || total == 0)
        return;

    applyTargets();
    buffer.setNotClear();

    auto* const* channels = buffer.getArrayOfWritePointers();
    width.process (channels, numChannels, total, false);

    // Large blocks go through in pieces of the prepared size.
    const int chunk = juce::jlimit (1, 8192, (int) spec.maximumBlockSize);
    const bool bypassLimiter = ! limiterOn.load();
    for (int start = 0; start < total; start += chunk)
    {
        const int n = juce::jmin (chunk, total - start);
        applyGain (gain, channels, numChannels, start, n);
        limiter.process (channels[0] + start, numChannels > 1 ? channels[1] + start : nullptr, n, bypassLimiter);
        applyGain (level, channels, numChannels, start, n);
    }
}

