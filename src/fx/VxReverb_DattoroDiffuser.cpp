/*
 * Runs one mono channel in place through the plate's input chain: an integer pre-delay, a one-pole
 * low-pass and four all-passes in series. Pre-delay changes come from any thread as an atomic
 * target plus a changed flag, and the audio thread hands them to a linear ramp at the start of a
 * block. prepare rebuilds every stage for a new rate and clears all state.
 */
#include "fx/VxReverb_DattoroDiffuser.h"

VxReverb_DattoroDiffuser::VxReverb_DattoroDiffuser()
{
    lowPass.prepare ({ (double) sampleRate, 512, 1 });
    lowPass.setCutoff (9300.0f);

    for (size_t i = 0; i < allPasses.size(); ++i)
    {
        allPasses[i].setGain (allPassGains[i]);
        allPasses[i].setSampleRate (sampleRate);
        allPasses[i].setDelayTime (allPassSamples[i] / (double) sampleRate);
        allPasses[i].makeDelayLine();
    }

    // At most one second of pre-delay, since the maximum equals the rate in samples; the delay
    // starts at 0.
    preDelay.initialise ((int) sampleRate, 1, 0);
    preRamp.setCurrentAndTargetValue (0.0f);
}

void VxReverb_DattoroDiffuser::prepare (const juce::dsp::ProcessSpec& spec, double newRate)
{
    lowPass.prepare ({ newRate, spec.maximumBlockSize, 1 });

    for (auto& ap : allPasses)
        ap.setSampleRate (newRate);

    sampleRate = (float) newRate;
    preDelay.initialise ((int) newRate, 1, 0);
    // Makes the next block recompute the delay, whose sample count depends on the rate.
    preDelayKnown = false;

    // The all-passes keep their sample counts at every rate.
    for (size_t i = 0; i < allPasses.size(); ++i)
    {
        allPasses[i].setDelayTime (allPassSamples[i] / newRate);
        allPasses[i].makeDelayLine();
    }

    // The pending target is taken first so the ramp reset below lands on it rather than fading
    // from the old value.
    if (preChanged.exchange (false))
        preRamp.setTargetValue (preTarget.load());
    preRamp.reset ((int) std::floor (0.0005 * newRate));

    reset();
}

void VxReverb_DattoroDiffuser::reset()
{
    preDelay.reset();
    lowPass.reset();
    for (auto& ap : allPasses)
        ap.reset();
}

void VxReverb_DattoroDiffuser::setPreDelay (float value)
{
    preTarget.store (juce::jlimit (0.0f, 1.0f, value));
    preChanged.store (true);
}

int VxReverb_DattoroDiffuser::preDelaySamplesFor (float x, double rate, int maximumDelay)
{
    // x = 1 gives 0.5 x (20 - 1) / 19 = 0.5 s, or 24000 samples at 48 kHz.
    const float seconds = 0.5f * (juce::dsp::FastMathApproximations::exp (2.9957323f * x) - 1.0f) / 19.0f;
    const double samples = (double) seconds * rate;
    // Zero, negative or NaN give no delay.
    if (! (samples > 0.0))
        return 0;
    return (int) std::min ((double) (maximumDelay - 1), std::floor (samples));
}

void VxReverb_DattoroDiffuser::processBlock (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock().getSingleChannelBlock (0);
    process (block.getChannelPointer (0), (int) block.getNumSamples());
}

void VxReverb_DattoroDiffuser::process (float* data, int n) noexcept
{
    if (preChanged.load (std::memory_order_relaxed) && preChanged.exchange (false))
        preRamp.setTargetValue (preTarget.load());

    // The pre-delay's exponential only runs while its ramp moves.
    const bool moving = preRamp.isSmoothing() || ! preDelayKnown;
    // One ramp step per block, not per sample: at 48 kHz the 24 steps span 24 blocks.
    const float x = preRamp.getNextValue();
    if (moving)
    {
        preDelay.setDelay (preDelaySamplesFor (x, sampleRate, preDelay.getMaximumDelay()));
        preDelayKnown = true;
    }

    preDelay.process (data, n);

    juce::dsp::AudioBlock<float> block (&data, 1, (size_t) n);
    juce::dsp::ProcessContextReplacing<float> mono (block);
    lowPass.process (mono);

    for (auto& ap : allPasses)
        ap.process (data, n);
}
