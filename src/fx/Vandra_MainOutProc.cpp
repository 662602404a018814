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
    limiter.setAtkSec (0.001f);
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

void Vandra_MainOutProc::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    applyTargets();
    buffer.setNotClear();

    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::ProcessContextReplacing<float> ctx (block);

    width.process (ctx);

    // The gains keep their per-sample ramp values on the stack, so large blocks go through in pieces.
    const auto total = block.getNumSamples();
    const auto chunk = (size_t) juce::jlimit (1, 8192, (int) spec.maximumBlockSize);
    const auto bypassLimiter = ! limiterOn.load();
    for (size_t start = 0; start < total; start += chunk)
    {
        auto sub = block.getSubBlock (start, juce::jmin (chunk, total - start));
        juce::dsp::ProcessContextReplacing<float> subCtx (sub);
        applyGain (gain, subCtx);

        juce::dsp::ProcessContextReplacing<float> limiterCtx (sub);
        limiterCtx.isBypassed = bypassLimiter;
        limiter.process (limiterCtx);

        applyGain (level, subCtx);
    }
}

void Vandra_MainOutProc::applyGain (juce::dsp::Gain<float>& g, const juce::dsp::ProcessContextReplacing<float>& ctx) noexcept
{
    // At rest the gain's every step is its target: one plain multiply (the same products).
    if (g.isSmoothing())
    {
        g.process (ctx);
        return;
    }

    const auto value = g.getGainLinear();
    auto& block = ctx.getOutputBlock();
    const auto n = block.getNumSamples();
    for (size_t c = 0; c < block.getNumChannels(); ++c)
    {
        auto* x = block.getChannelPointer (c);
        for (size_t i = 0; i < n; ++i)
            x[i] = x[i] * value;
    }
}
