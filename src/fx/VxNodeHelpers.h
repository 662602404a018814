#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>

// Small pieces the effect nodes share.
namespace vxfx
{
using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
using Block = juce::dsp::AudioBlock<float>;

// Ramps run floor(0.0004 x rate) steps, with 0.0004 in single precision.
inline int rampSteps (double sampleRate) noexcept
{
    return (int) std::floor ((double) 0.0004f * sampleRate);
}

// Gives a ramp a new target and tells whether it was new. An unchanged target leaves a running or
// finished ramp alone.
inline bool retarget (Ramp& ramp, float target) noexcept
{
    if (target == ramp.getTargetValue())
        return false;

    ramp.setTargetValue (target);
    return true;
}

// Construction: every ramp gets its length and stands at its start value.
inline void startRamps (int steps, std::initializer_list<std::pair<Ramp*, float>> starts) noexcept
{
    for (auto [ramp, value] : starts)
    {
        ramp->reset (steps);
        ramp->setCurrentAndTargetValue (value);
    }
}

// Gives every ramp a new length; each jumps to its target.
inline void resetRamps (int steps, std::initializer_list<Ramp*> ramps) noexcept
{
    for (auto* ramp : ramps)
    {
        ramp->reset (steps);
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());
    }
}

// exp of a straight line from logLo to logHi: a sweep even in octaves for t from 0 to 1.
inline float logSweep (float logLo, float logHi, float t) noexcept
{
    return std::exp (logLo + (logHi - logLo) * t);
}

// Corners of the first-order filters for a control value 0..1: high-pass 20 Hz to 2 kHz,
// low-pass 150 Hz to 14 kHz (or half the rate, if lower).
inline float firstOrderHighPassHz (float control) noexcept
{
    return std::exp (2.9957323f + 4.6051702f * control);
}

inline float firstOrderLowPassHz (float control, double sampleRate) noexcept
{
    return logSweep (5.0106354f, std::log (juce::jmin (14000.0f, (float) (sampleRate / 2.0))), control);
}

// A first-order corner at or above Nyquist turns the bilinear pole unstable: keep it below.
inline float clampFirstOrderCutoff (float hz, double sampleRate) noexcept
{
    return juce::jlimit (1.0f, (float) (0.49 * sampleRate), hz);
}

// Preparation of a node: the rate, the main input's channels (two when it has none; at most maxChannels)
// and the largest block so far.
inline void prepareSpec (juce::dsp::ProcessSpec& spec, const juce::AudioProcessor& node, double sampleRate,
                         int maximumBlockSize, int maxChannels = std::numeric_limits<int>::max())
{
    const auto inputs = node.getMainBusNumInputChannels();
    spec.sampleRate = sampleRate;
    spec.numChannels = (juce::uint32) juce::jlimit (1, maxChannels, inputs > 0 ? inputs : 2);
    spec.maximumBlockSize = juce::jmax (spec.maximumBlockSize, (juce::uint32) juce::jmax (1, maximumBlockSize));
}

// Dry and wet gains of an equal-power mix for a mix value 0..1.
struct EqualPowerMix
{
    float dry, wet;
};

inline EqualPowerMix equalPowerMix (float mix) noexcept
{
    const float a = mix * juce::MathConstants<float>::halfPi;
    return { juce::dsp::FastMathApproximations::cos (a), juce::dsp::FastMathApproximations::sin (a) };
}

// An equal-power dry/wet setting handed from any thread to the audio thread's two gain ramps.
class MixHandOver
{
public:
    MixHandOver (float dry, float wet) noexcept : dryTarget (dry), wetTarget (wet) {}

    // Any thread: a mix value 0..1.
    void store (float mix) noexcept
    {
        const auto gains = equalPowerMix (mix);
        dryTarget.store (gains.dry);
        wetTarget.store (gains.wet);
    }

    float getDry() const noexcept { return dryTarget.load(); }
    float getWet() const noexcept { return wetTarget.load(); }

    // Audio thread (or preparation).
    void applyTo (Ramp& dryGain, Ramp& wetGain) const noexcept
    {
        dryGain.setTargetValue (dryTarget.load());
        wetGain.setTargetValue (wetTarget.load());
    }

private:
    std::atomic<float> dryTarget, wetTarget;
};

// The output block of a replacing context, holding the input when the two differ.
inline Block replacingOutput (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto out = context.getOutputBlock();

    if (context.usesSeparateInputAndOutputBlocks())
        out.copyFrom (context.getInputBlock());

    return out;
}

// Runs fn over the block in pieces of at most pieceSize samples (a block longer than the work buffers).
template <typename Fn>
void inPieces (Block& block, size_t pieceSize, Fn&& fn)
{
    const auto total = block.getNumSamples();

    for (size_t start = 0; start < total; start += pieceSize)
    {
        auto piece = block.getSubBlock (start, juce::jmin (pieceSize, total - start));
        fn (piece);
    }
}

// Copies the block's first channels, as many as the buffer holds, into the buffer; returns that copy.
inline Block captureDry (juce::AudioBuffer<float>& buffer, const Block& block) noexcept
{
    const auto channels = juce::jmin (block.getNumChannels(), (size_t) buffer.getNumChannels());
    const auto n = juce::jmin (block.getNumSamples(), (size_t) buffer.getNumSamples());
    auto dry = Block (buffer).getSubsetChannelBlock (0, channels).getSubBlock (0, n);

    for (size_t ch = 0; ch < channels; ++ch)
    {
        const auto* src = block.getChannelPointer (ch);
        auto* dst = dry.getChannelPointer (ch);
        // At tiny host blocks the library call costs more than the copy.
        if (n <= 4)
            for (size_t i = 0; i < n; ++i)
                dst[i] = src[i];
        else
            std::memcpy (dst, src, n * sizeof (float));
    }
    return dry;
}

// Linear dry/wet: wet x wetGain + dry x dryGain, both ramps advancing per sample. Once the wet gain
// reaches 1 the wet signal stands alone (and the dry ramp waits).
// One pass over the samples; each result is (wet x wetGain) + (dry x dryGain), rounded as two products
// and a sum, and the dry copy is only read.
inline void mixInDry (Block wet, Block dry, Ramp& wetGain, Ramp& dryGain) noexcept
{
    if (wetGain.getNextValue() >= 1.0f)
        return;

    const auto n = wet.getNumSamples();
    const auto wetChannels = wet.getNumChannels();
    const auto mixed = juce::jmin (dry.getNumChannels(), wetChannels);

    if (dry.getNumSamples() < n)
    {
        // Less dry than wet: the plain form, which adds over the shorter length.
        wet.multiplyBy (wetGain);
        dry.multiplyBy (dryGain);
        wet.getSubsetChannelBlock (0, mixed).add (dry);
        return;
    }

    size_t i = 0;

    // While a ramp moves, one step per sample.
    for (; i < n && (wetGain.isSmoothing() || dryGain.isSmoothing()); ++i)
    {
        const auto wg = wetGain.getNextValue();
        const auto dg = dryGain.getNextValue();
        for (size_t ch = 0; ch < mixed; ++ch)
        {
            auto* w = wet.getChannelPointer (ch);
            w[i] = w[i] * wg + dry.getChannelPointer (ch)[i] * dg;
        }
        for (size_t ch = mixed; ch < wetChannels; ++ch)
            wet.getChannelPointer (ch)[i] *= wg;
    }

    if (i == n)
        return;

    // Both ramps at rest: constant gains.
    const auto wg = wetGain.getTargetValue();
    const auto dg = dryGain.getTargetValue();
    for (size_t ch = 0; ch < mixed; ++ch)
    {
        auto* w = wet.getChannelPointer (ch);
        const auto* d = dry.getChannelPointer (ch);
        for (size_t j = i; j < n; ++j)
            w[j] = w[j] * wg + d[j] * dg;
    }
    for (size_t ch = mixed; ch < wetChannels; ++ch)
    {
        auto* w = wet.getChannelPointer (ch);
        for (size_t j = i; j < n; ++j)
            w[j] *= wg;
    }
}

// Cross-fade from the dry copy to the processed block: dry + g (wet - dry), g one ramp step per sample.
template <typename RampType>
void crossfadeFromDry (Block wet, const Block& dry, RampType& gain) noexcept
{
    const auto channels = dry.getNumChannels();
    const auto n = dry.getNumSamples();
    size_t i = 0;

    for (; i < n && gain.isSmoothing(); ++i)
    {
        const auto g = gain.getNextValue();
        for (size_t ch = 0; ch < channels; ++ch)
        {
            auto* w = wet.getChannelPointer (ch);
            const auto d = dry.getChannelPointer (ch)[i];
            w[i] = d + g * (w[i] - d);
        }
    }

    if (i == n)
        return;

    // The ramp at rest (or held part-way): one gain for the rest.
    const auto g = gain.getTargetValue();
    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto* w = wet.getChannelPointer (ch);
        const auto* d = dry.getChannelPointer (ch);
        for (size_t j = i; j < n; ++j)
            w[j] = d[j] + g * (w[j] - d[j]);
    }
}
} // namespace vxfx
