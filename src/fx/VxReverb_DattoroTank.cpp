#include "fx/VxReverb_DattoroTank.h"

VxReverb_DattoroTank::VxReverb_DattoroTank()
{
    modApfL.setGain (0.7f);
    modApfR.setGain (0.7f);
    apfL.setGain (0.51f);
    apfR.setGain (0.51f);
    makeElements();

    damping.setRate (spec.sampleRate);
    damping.setCutoff ((float) std::min (6500.0, spec.sampleRate * 0.5));

    decay.setCurrentAndTargetValue (0.7913387f);
    dampControl.setCurrentAndTargetValue (0.5f);
    reset();
}

void VxReverb_DattoroTank::makeElements()
{
    const double rate = spec.sampleRate;
    auto timeOf = [] (int samplesAt44k) { return samplesAt44k / 44100.0; };

    modApfL.setSampleRate (rate);
    modApfL.setDelayTime (timeOf (modApfLenL));
    modApfR.setSampleRate (rate);
    modApfR.setDelayTime (timeOf (modApfLenR));
    delayL.setSampleRate (rate);
    delayL.setDelayTime (timeOf (delayLenL));
    delayR.setSampleRate (rate);
    delayR.setDelayTime (timeOf (delayLenR));
    apfL.setSampleRate (rate);
    apfL.setDelayTime (timeOf (apfLenL));
    apfR.setSampleRate (rate);
    apfR.setDelayTime (timeOf (apfLenR));

    modApfL.makeDelayLine();
    modApfR.makeDelayLine();
    delayL.makeDelayLine();
    delayR.makeDelayLine();
    apfL.makeDelayLine();
    apfR.makeDelayLine();

    const auto inc = (float) (0.1 / std::max (1.0, rate));
    modApfL.setPhaseIncrement (inc);
    modApfR.setPhaseIncrement (inc);
}

void VxReverb_DattoroTank::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    makeElements();
    damping.setRate (spec.sampleRate);

    applyPending();
    decay.reset ((int) std::floor (0.0005 * spec.sampleRate));
    dampControl.reset ((int) std::floor (0.0004 * spec.sampleRate));
    reset();
}

void VxReverb_DattoroTank::reset()
{
    modApfL.reset();
    modApfR.reset();
    delayL.reset();
    delayR.reset();
    apfL.reset();
    apfR.reset();
    damping.clear();
    crossToLeft = crossToRight = 0.0f;
}

void VxReverb_DattoroTank::setDecay (float v)
{
    decayTarget.store (0.29f + 0.709f * std::sqrt (juce::jlimit (0.0f, 1.0f, v)));
    decayChanged.store (true);
}

void VxReverb_DattoroTank::setDamp (float v)
{
    const float x = 2.0794415f * (1.0f - juce::jlimit (0.0f, 1.0f, v));
    dampTarget.store ((juce::dsp::FastMathApproximations::exp (x) - 1.0f) / 7.0f);
    dampChanged.store (true);
}

void VxReverb_DattoroTank::applyPending()
{
    if (decayChanged.exchange (false))
        decay.setTargetValue (decayTarget.load());

    if (dampChanged.exchange (false))
    {
        dampControl.setTargetValue (dampTarget.load());
        // Also when the ramp had no length yet (before prepare) and jumped: the cutoff must follow.
        cutoffPending = true;
    }
}

float VxReverb_DattoroTank::dampCutoffFor (float c) const
{
    const float top = (float) std::min (11000.0, spec.sampleRate * 0.5);
    return 200.0f + (top - 200.0f) * c;
}

void VxReverb_DattoroTank::processBlock (const juce::dsp::ProcessContextReplacing<float>& context)
{
    applyPending();

    if (dampControl.isSmoothing())
    {
        damping.setCutoff (dampCutoffFor (dampControl.getNextValue()));
        cutoffPending = false;
    }
    else if (cutoffPending)
    {
        damping.setCutoff (dampCutoffFor (dampControl.getCurrentValue()));
        cutoffPending = false;
    }

    const float k = decay.getNextValue();

    auto& block = context.getOutputBlock();
    if (block.getNumChannels() < 2)
        return;

    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);
    const int n = (int) block.getNumSamples();
    const float g = damping.gain;
    float sL = damping.state[0], sR = damping.state[1];
    float toL = crossToLeft, toR = crossToRight;

    for (int i = 0; i < n; ++i)
    {
        const float aL = modApfL.processSample (left[i] + toL);
        const float aR = modApfR.processSample (right[i] + toR);
        const float dL = delayL.processSample (aL);
        const float dR = delayR.processSample (aR);

        const float lL = VxOnePoleTpt::step (dL, sL, g);
        const float lR = VxOnePoleTpt::step (dR, sR, g);

        const float bL = apfL.processSample (k * lL);
        const float bR = apfR.processSample (k * lR);
        toR = k * bL;
        toL = k * bR;
        left[i] = bL;
        right[i] = bR;
    }

    damping.state[0] = sL;
    damping.state[1] = sR;
    crossToLeft = toL;
    crossToRight = toR;
}
