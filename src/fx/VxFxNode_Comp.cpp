#include "fx/VxFxNode_Comp.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace vxfx;

namespace
{
// (20^v - 1) / 19 through the framework's fast exponential; these values are the node's mapping.
float timeCurve (float value) noexcept
{
    return (juce::dsp::FastMathApproximations::exp (2.9957323f * value) - 1.0f) / 19.0f;
}

// x^p for x > 0 (clamped to the largest float), p in (-1, 0]. Worked in double with errors far below a
// float's resolution, so after the single rounding to float it is std::pow's value but in rare rounding
// cases (then one unit in the last place). No library call and no branch, so the loop over a block
// vectorises: log2 from the mantissa in [sqrt 1/2, sqrt 2) by the atanh series, 2^y as 2^n e^(f ln 2).
inline float powPositiveInline (float x, float p) noexcept
{
    const auto bits = std::bit_cast<std::uint32_t> (std::min (x, std::numeric_limits<float>::max()));
    const auto offset = bits - 0x3f3504f3u;
    const auto k = (double) ((std::int32_t) offset >> 23);
    const auto m = (double) std::bit_cast<float> ((offset & 0x7fffffu) + 0x3f3504f3u);

    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    const double series = 1.0 + s2 * (1.0 / 3.0 + s2 * (1.0 / 5.0 + s2 * (1.0 / 7.0 + s2 * (1.0 / 9.0
                          + s2 * (1.0 / 11.0 + s2 * (1.0 / 13.0))))));
    const double log2x = k + (2.0 * s * series) * 1.4426950408889634;
    const double y = (double) p * log2x;

    // Round to the nearest whole number by the 1.5 x 2^52 shift; the low bits then hold it.
    constexpr double shift = 6755399441055744.0;
    const double shifted = y + shift;
    const double n = shifted - shift;
    const double t = (y - n) * 0.6931471805599453;
    const double e = 1.0 + t * (1.0 + t * (1.0 / 2.0 + t * (1.0 / 6.0 + t * (1.0 / 24.0 + t * (1.0 / 120.0
                     + t * (1.0 / 720.0 + t * (1.0 / 5040.0 + t * (1.0 / 40320.0 + t * (1.0 / 362880.0
                     + t * (1.0 / 3628800.0))))))))));
    const auto whole = (std::int64_t) std::bit_cast<std::uint64_t> (shifted)
                       - (std::int64_t) std::bit_cast<std::uint64_t> (shift);
    const double scale = std::bit_cast<double> ((std::uint64_t) (whole + 1023) << 52);
    return (float) (e * scale);
}

// Time in seconds to a one-pole coefficient that covers 99 % of a step in that time.
float coefficientForTime (double seconds, double sampleRate) noexcept
{
    return (float) std::exp (-4.605 / (seconds * sampleRate));
}
} // namespace

VxFxNode_Comp::VxFxNode_Comp()
{
    initialize();
}

float VxFxNode_Comp::powPositive (float x, float p) noexcept
{
    return powPositiveInline (x, p);
}

float VxFxNode_Comp::thresholdForValue (float value) noexcept
{
    const auto dB = 66.0f * std::pow (value, 0.7f) - 60.0f;
    return juce::Decibels::decibelsToGain (dB, -100.0f);
}

float VxFxNode_Comp::ratioForValue (float value) noexcept
{
    const auto b = timeCurve (value);
    return 1.0f / (1.0f - std::log (1.0f + 100.0f * (0.92f * b)) / 4.6151204f);
}

float VxFxNode_Comp::attackMsForValue (float value) noexcept
{
    return 0.3f + 99.7f * timeCurve (value);
}

float VxFxNode_Comp::releaseMsForValue (float value) noexcept
{
    return 10.0f + 990.0f * timeCurve (value);
}

void VxFxNode_Comp::initialize()
{
    const char* ids[] = { "fx_comp_onoff", "fx_comp_thresh", "fx_comp_ratio", "fx_comp_gain",
                          "fx_comp_atk", "fx_comp_rel", "fx_comp_dw" };
    const char* names[] = { "Comp On/Off", "Comp Thresh", "Comp Ratio", "Comp Gain",
                            "Comp Atk", "Comp Rel", "Comp D/W" };
    const float defaults[] = { 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f };

    for (int i = 0; i < 7; ++i)
        addParameter (new FloatParameter (ids[i], names[i], 0.0f, 1.0f, defaults[i], *this));

    // Until threshold or ratio change, the gain computer gives 1 at every level.
    attackMsTarget.store (attackMsForValue (0.5f));
    releaseMsTarget.store (releaseMsForValue (0.5f));

    sampleRate = 44100.0;
    spec.sampleRate = sampleRate;

    startRamps (rampSteps (sampleRate), { { &makeup, 1.0f }, { &dryGain, 0.0f }, { &wetGain, 1.0f } });

    pullParameters();

    detectorBuffer.setSize (2, maxBlock);
    dryBuffer.setSize ((int) spec.numChannels, maxBlock);
    detectorBuffer.clear();
    dryBuffer.clear();
}

void VxFxNode_Comp::parameterChanged (const juce::String& id, float value)
{
    // A host may send anything: non-finite values are ignored, the rest kept in range.
    if (! std::isfinite (value))
        return;

    value = juce::jlimit (0.0f, 1.0f, value);

    if (id == "fx_comp_thresh")     thresholdTarget.store (thresholdForValue (value));
    else if (id == "fx_comp_ratio") ratioTarget.store (ratioForValue (value));
    else if (id == "fx_comp_gain")  makeupTarget.store (1.0f + 2.0f * std::pow (value, 0.9f));
    else if (id == "fx_comp_atk")   attackMsTarget.store (attackMsForValue (value));
    else if (id == "fx_comp_rel")   releaseMsTarget.store (releaseMsForValue (value));
    else if (id == "fx_comp_dw")    mixTarget.store (value);
}

void VxFxNode_Comp::updateCoefficients() noexcept
{
    coefficientRate = sampleRate;
    attackCoeff = coefficientForTime (attackMs * 0.001, sampleRate);
    releaseCoeff = coefficientForTime (releaseMs * 0.001, sampleRate);
    detectorCoeff = coefficientForTime (releaseMs * 0.001 / 4.0, sampleRate);
}

void VxFxNode_Comp::pullParameters() noexcept
{
    const auto newThreshold = thresholdTarget.load (std::memory_order_relaxed);
    const auto newRatio = ratioTarget.load (std::memory_order_relaxed);

    if (newThreshold != threshold || newRatio != ratio)
    {
        threshold = newThreshold;
        ratio = newRatio;
        invRatio = 1.0f / ratio;
        exponent = invRatio - 1.0f;
        kneeFactor = std::pow (threshold, 1.0f - invRatio);
    }

    const auto newAttack = attackMsTarget.load (std::memory_order_relaxed);
    const auto newRelease = releaseMsTarget.load (std::memory_order_relaxed);

    if (newAttack != attackMs || newRelease != releaseMs || coefficientRate != sampleRate)
    {
        attackMs = newAttack;
        releaseMs = newRelease;
        updateCoefficients();
    }

    makeup.setTargetValue (makeupTarget.load (std::memory_order_relaxed));
    const auto mix = mixTarget.load (std::memory_order_relaxed);
    dryGain.setTargetValue (1.0f - mix);
    wetGain.setTargetValue (mix);
}

void VxFxNode_Comp::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    prepareSpec (spec, *this, newSampleRate, maximumBlockSize);
    maxBlock = (int) spec.maximumBlockSize;

    // Attack and release keep their times; only the coefficients follow the rate.
    pullParameters();

    resetRamps (rampSteps (newSampleRate), { &makeup, &dryGain, &wetGain });

    detectorBuffer.setSize (2, maxBlock);
    dryBuffer.setSize ((int) spec.numChannels, maxBlock);
    reset();
}

void VxFxNode_Comp::reset()
{
    detectorBuffer.clear();
    env = 0.0f;
}

void VxFxNode_Comp::processChunk (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    const auto numChannels = (int) block.getNumChannels();

    if (numSamples == 0 || numChannels == 0)
        return;

    // With make-up and mix at rest (the usual case) gain, make-up and mix go in one pass that reads the
    // input as the dry signal; otherwise the dry signal is copied first.
    const bool fused = numChannels <= 2 && ! makeup.isSmoothing() && ! wetGain.isSmoothing()
                       && ! dryGain.isSmoothing();
    if (fused && numSamples < 8)
    {
        processShortFused (block);
        return;
    }

    Block dry;
    if (! fused)
        dry = captureDry (dryBuffer, block);

    const bool stereo = numChannels == 2;
    auto* left = block.getChannelPointer (0);
    auto* right = stereo ? block.getChannelPointer (1) : nullptr;
    auto* level = detectorBuffer.getWritePointer (0);   // detector, then envelope, then gain target
    auto* gains = detectorBuffer.getWritePointer (1);

    // Linked detection: the larger magnitude of the two channels.
    if (stereo)
        for (int i = 0; i < numSamples; ++i)
            level[i] = juce::jmax (std::abs (left[i]), std::abs (right[i]));
    else
        for (int i = 0; i < numSamples; ++i)
            level[i] = std::abs (left[i]);

    // The envelope, then the gain computer over the whole run, then the attack/release smoothing.
    {
        float e = env;
        const float coeff = detectorCoeff;
        if (stereo)
            for (int i = 0; i < numSamples; ++i)
            {
                const auto d = level[i];
                e = d >= e ? d : d + (e - d) * coeff;
                level[i] = e;
            }
        else
            for (int i = 0; i < numSamples; ++i)
            {
                const auto d = level[i];
                e = d >= e ? d : d + (e - d) * coeff;
                level[i] = e;
                if (e < 1.0e-10f)
                    e = 0.0f;
            }
        env = e;
    }

    {
        const float thr = threshold, p = exponent, knee = kneeFactor;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto e = level[i];
            const auto shaped = powPositiveInline (e, p) * knee;
            level[i] = e > thr ? shaped : 1.0f;
        }
    }

    {
        float g = gainState;
        const float atk = attackCoeff, rel = releaseCoeff;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto target = level[i];
            const auto c = target < g ? atk : rel;
            g = target + (g - target) * c;
            gains[i] = g;
        }
        gainState = g;
    }

    if (stereo && std::abs (env) <= 1.0e-8f)
        env = 0.0f;

    if (fused)
    {
        const float mk = makeup.getTargetValue();
        const float wg = wetGain.getTargetValue(), dg = dryGain.getTargetValue();
        const bool wetOnly = wg >= 1.0f;

        for (int c = 0; c < numChannels; ++c)
        {
            auto* x = block.getChannelPointer ((size_t) c);
            if (wetOnly)
                for (int i = 0; i < numSamples; ++i)
                    x[i] = (x[i] * gains[i]) * mk;
            else
                for (int i = 0; i < numSamples; ++i)
                    x[i] = ((x[i] * gains[i]) * mk) * wg + x[i] * dg;
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        left[i] *= gains[i];
    if (stereo)
        for (int i = 0; i < numSamples; ++i)
            right[i] *= gains[i];

    block.multiplyBy (makeup);
    mixInDry (block, dry, wetGain, dryGain);
}

// The same steps sample by sample, for blocks too short to pay for the passes above.
void VxFxNode_Comp::processShortFused (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    const bool stereo = block.getNumChannels() == 2;
    auto* left = block.getChannelPointer (0);
    auto* right = stereo ? block.getChannelPointer (1) : nullptr;

    const float mk = makeup.getTargetValue();
    const float wg = wetGain.getTargetValue(), dg = dryGain.getTargetValue();
    const bool wetOnly = wg >= 1.0f;
    float e = env, g = gainState;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto d = stereo ? juce::jmax (std::abs (left[i]), std::abs (right[i])) : std::abs (left[i]);
        e = d >= e ? d : d + (e - d) * detectorCoeff;
        const auto target = e > threshold ? powPositiveInline (e, exponent) * kneeFactor : 1.0f;
        if (! stereo && e < 1.0e-10f)
            e = 0.0f;

        const auto c = target < g ? attackCoeff : releaseCoeff;
        g = target + (g - target) * c;

        if (wetOnly)
        {
            left[i] = (left[i] * g) * mk;
            if (stereo)
                right[i] = (right[i] * g) * mk;
        }
        else
        {
            left[i] = ((left[i] * g) * mk) * wg + left[i] * dg;
            if (stereo)
                right[i] = ((right[i] * g) * mk) * wg + right[i] * dg;
        }
    }

    gainState = g;
    env = stereo && std::abs (e) <= 1.0e-8f ? 0.0f : e;
}

void VxFxNode_Comp::processInPlace (juce::dsp::AudioBlock<float>& block) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    // A block longer than the prepared maximum runs in pieces that fit the work buffers.
    inPieces (block, (size_t) maxBlock, [this] (Block& piece)
              {
                  pullParameters();
                  processChunk (piece);
              });
}
