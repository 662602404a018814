#include "fx/VxFxNode_Comp.h"

#include <cmath>

using namespace vxfx;

namespace
{
// (20^v - 1) / 19 through the framework's fast exponential; these values are the node's mapping.
float timeCurve (float value) noexcept
{
    return (juce::dsp::FastMathApproximations::exp (2.9957323f * value) - 1.0f) / 19.0f;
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

    const auto dry = captureDry (dryBuffer, block);

    const bool stereo = numChannels == 2;
    auto* left = block.getChannelPointer (0);
    auto* right = stereo ? block.getChannelPointer (1) : nullptr;
    auto* detector = detectorBuffer.getWritePointer (0);

    // Linked detection: the larger magnitude of the two channels.
    if (stereo)
        for (int i = 0; i < numSamples; ++i)
            detector[i] = juce::jmax (std::abs (left[i]), std::abs (right[i]));
    else
        for (int i = 0; i < numSamples; ++i)
            detector[i] = std::abs (left[i]);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto d = detector[i];
        env = d >= env ? d : d + (env - d) * detectorCoeff;

        const auto target = env > threshold ? std::pow (env, exponent) * kneeFactor : 1.0f;
        const auto c = target < gainState ? attackCoeff : releaseCoeff;
        gainState = target + (gainState - target) * c;

        left[i] *= gainState;

        if (stereo)
            right[i] *= gainState;
        else if (env < 1.0e-10f)
            env = 0.0f;
    }

    if (stereo && std::abs (env) <= 1.0e-8f)
        env = 0.0f;

    block.multiplyBy (makeup);
    mixInDry (block, dry, wetGain, dryGain);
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
