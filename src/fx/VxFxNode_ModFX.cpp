#include "fx/VxFxNode_ModFX.h"

using namespace vxfx;

VxFxNode_ModFX::VxFxNode_ModFX()
{
    // Registration order is the parameter index the chain addresses.
    addParameter (new FloatParameter ("fx_comb_onoff", "Comb On/Off", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_comb_rate", "Comb Rate", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_comb_wave", "Comb Wave", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_comb_dep", "Comb Depth", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_comb_wid", "Comb Width", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_comb_del", "Comb Delay", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_comb_fb", "Comb FB", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_comb_fbp", "Comb FB Pol", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_comb_dw", "Comb Dry/Wet", 0.0f, 1.0f, 0.5f, *this));

    spec.sampleRate = 44100.0;
    excursionScale = 44.1f;
    delayScale = 1323.0f;
    makeDelayLine (2, 22050);

    phasor.setSecondChannelOffset (0.0f);
    phasor.jumpToRate (0.1f);

    waveTables[0].initialise ([] (float p) { return juce::square (1.0f - 2.0f * std::abs (p - 0.5f)); },
                              0.0f, 1.0f, 128);
    waveTables[1].initialise ([] (float p)
                              {
                                  const auto twoPi = juce::MathConstants<float>::twoPi;
                                  return juce::jlimit (0.0f, 1.0f, 0.46f - 0.5f * std::cos (twoPi * p)
                                                                      + 0.04f * std::cos (2.0f * twoPi * p));
                              },
                              0.0f, 1.0f, 128);

    depth.setCurrentAndTargetValue (0.5f);
    feedback.setCurrentAndTargetValue (0.5f);
    polarity.setCurrentAndTargetValue (2.0f);
    width.setCurrentAndTargetValue (0.0f);
    dryGain.setCurrentAndTargetValue (0.5f);
    wetGain.setCurrentAndTargetValue (0.5f);

    highPassLp.setRate (spec.sampleRate);
    highPassLp.setCutoff (55.0f);
    lowPass.setRate (spec.sampleRate);
    lowPass.setCutoff (7000.0f);

    // Buffers exist before the first prepare so that an early block is still safe.
    allocateBuffers ((int) spec.maximumBlockSize);
}

VxFxNode_ModFX::~VxFxNode_ModFX() = default;

void VxFxNode_ModFX::makeDelayLine (int numChannels, int newRingLength)
{
    ring.allocate (numChannels, newRingLength);
}

void VxFxNode_ModFX::allocateBuffers (int numSamples)
{
    bufferSize = juce::jmax (1, numSamples);
    dryBuffer.setSize (2, bufferSize, false, true, false);
    delayBuffer.setSize (1, bufferSize, false, true, false);
    phaseBuffer.setSize (2, bufferSize, false, true, false);
    dryBuffer.clear();
    delayBuffer.clear();
    phaseBuffer.clear();
}

void VxFxNode_ModFX::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    prepareSpec (spec, *this, sampleRate, maximumBlockSize, 2);

    excursionScale = (float) (sampleRate / 1000.0);
    delayScale = (float) (0.03 * sampleRate);
    makeDelayLine ((int) spec.numChannels, (int) ((int) sampleRate * 0.5));

    const juce::dsp::ProcessSpec lfoSpec { sampleRate, spec.maximumBlockSize, 2 };
    applyPending();
    phasor.prepare (lfoSpec);
    slide.prepare (lfoSpec);
    slide.setSlideUp (0.2f);
    slide.setSlideDown (0.2f);

    highPassLp.setRate (sampleRate);
    highPassLp.setCutoff (55.0f);
    lowPass.setRate (sampleRate);
    lowPass.setCutoff ((float) juce::jmin (7000.0, sampleRate * 0.5));

    depth.reset ((int) std::floor (0.002 * sampleRate));
    const int steps = (int) std::floor (0.0004 * sampleRate);
    feedback.reset (steps);
    polarity.reset (steps);
    width.reset (steps);
    dryGain.reset (steps);
    wetGain.reset (steps);

    allocateBuffers ((int) spec.maximumBlockSize);
    reset();
}

void VxFxNode_ModFX::clearLines()
{
    ring.clear();
    highPassLp.clear();
    lowPass.clear();
}

void VxFxNode_ModFX::reset()
{
    clearLines();
}

void VxFxNode_ModFX::clearDelayBuf()
{
    clearLines();
}

void VxFxNode_ModFX::parameterChanged (const juce::String& id, float value)
{
    const float v = juce::jlimit (0.0f, 1.0f, value);

    if (id == "fx_comb_rate")
    {
        rateTarget.store (std::exp (5.9914646f * v - 2.9957323f));
        pending.fetch_or (pendingRate);
    }
    else if (id == "fx_comb_wave")
    {
        waveTarget.store ((int) v);
    }
    else if (id == "fx_comb_dep")
    {
        depthTarget.store (0.1f + 0.85f * v);
        pending.fetch_or (pendingDepth);
    }
    else if (id == "fx_comb_wid")
    {
        widthTarget.store (v);
        pending.fetch_or (pendingWidth);
    }
    else if (id == "fx_comb_del")
    {
        delayTarget.store (0.005f + 0.495f * v);
    }
    else if (id == "fx_comb_fb")
    {
        feedbackTarget.store (0.3f + 0.695f * std::sqrt (v));
        pending.fetch_or (pendingFeedback);
    }
    else if (id == "fx_comb_fbp")
    {
        polarityTarget.store (value <= 0.0f ? 2.0f : 0.0f);
        pending.fetch_or (pendingPolarity);
    }
    else if (id == "fx_comb_dw")
    {
        mixTarget.store (v);
        pending.fetch_or (pendingMix);
    }
}

void VxFxNode_ModFX::applyPending()
{
    delayControl = delayTarget.load();
    waveIndex = juce::jlimit (0, 1, waveTarget.load());

    const auto bits = pending.exchange (0);
    if (bits == 0)
        return;

    if ((bits & pendingRate) != 0)
        phasor.setRate (rateTarget.load());
    if ((bits & pendingDepth) != 0)
        depth.setTargetValue (depthTarget.load());
    if ((bits & pendingWidth) != 0)
        width.setTargetValue (widthTarget.load());
    if ((bits & pendingFeedback) != 0)
        feedback.setTargetValue (feedbackTarget.load());
    if ((bits & pendingPolarity) != 0)
        polarity.setTargetValue (polarityTarget.load());
    if ((bits & pendingMix) != 0)
        mixTarget.applyTo (dryGain, wetGain);
}

void VxFxNode_ModFX::processComb (const juce::dsp::ProcessContextReplacing<float>& context, float, float inputGain)
{
    auto block = context.getOutputBlock();
    const int total = (int) block.getNumSamples();

    // Longer blocks than the scratch buffers hold run in pieces.
    if (total > bufferSize)
    {
        inPieces (block, (size_t) bufferSize, [this, inputGain] (Block& sub)
                  { processComb (juce::dsp::ProcessContextReplacing<float> (sub), 1.0f, inputGain); });
        return;
    }

    const int n = total;
    const int channels = juce::jmin ((int) block.getNumChannels(), ring.getNumLines());
    if (n == 0)
        return;

    const float d = depth.getNextValue();
    const float g = feedback.getNextValue();
    const float sign = polarity.getNextValue() - 1.0f;

    auto* slewed = delayBuffer.getWritePointer (0);
    std::fill (slewed, slewed + n, (double) delayControl);
    juce::dsp::AudioBlock<double> delayBlock (delayBuffer.getArrayOfWritePointers(), 1, (size_t) n);
    slide.processBlock (delayBlock, n);

    phasor.setSecondChannelOffset (0.5f * width.getNextValue());
    juce::dsp::AudioBlock<float> phaseBlock (phaseBuffer.getArrayOfWritePointers(), 2, (size_t) n);
    phasor.process (phaseBlock, n);
    const float* phase0 = phaseBuffer.getReadPointer (0);
    const float* phase1 = phaseBuffer.getReadPointer (1);

    const auto& table = waveTables[waveIndex];
    const int maxDelay = ring.getMaxDelay();
    const int size = ring.getSize();
    float* data[2] { block.getChannelPointer (0), channels > 1 ? block.getChannelPointer (1) : nullptr };

    // Locals for everything touched per sample: the ring writes cannot alias them, so they stay in registers.
    float* line[2] { ring.getLine (0), ring.getLine (1) };
    int w[2] { ring.getWritePos (0), ring.getWritePos (1) };
    int delayInt[2] { lfoDelay[0], lfoDelay[1] };
    float frac[2] { lfoFraction[0], lfoFraction[1] };
    float hpState[2] { highPassLp.state[0], highPassLp.state[1] };
    float lpState[2] { lowPass.state[0], lowPass.state[1] };
    const float hpGain = highPassLp.gain, lpGain = lowPass.gain;
    const float excScale = excursionScale, baseScale = delayScale;
    int countdown = updateCountdown;

    for (int j = 0; j < n; ++j)
    {
        if (countdown > 1)
        {
            --countdown;
        }
        else
        {
            const float base = (float) (slewed[j] * (double) baseScale);
            const float ph[2] { phase0[j], phase1[j] };
            for (int k = 0; k < 2; ++k)
            {
                const float m = table.processSample (ph[k]) * d;
                const float delay = m * excScale + base;
                const float fl = std::floor (delay);
                delayInt[k] = juce::jlimit (1, maxDelay, (int) fl);
                frac[k] = juce::jlimit (0.0f, 1.0f, delay - fl);
            }
            countdown = 4;
        }

        for (int c = 0; c < channels; ++c)
        {
            const float y = VxDelayRing::read (line[c], w[c], delayInt[c], frac[c], size);

            // Feedback: high-pass (input minus a 55 Hz low-pass), then the low-pass.
            const float u = g * y * sign;
            const float h = u - VxOnePoleTpt::step (u, hpState[c], hpGain);
            const float f = VxOnePoleTpt::step (h, lpState[c], lpGain);

            VxDelayRing::write (line[c], w[c], (data[c][j] + f) * inputGain, size);

            data[c][j] = y;
        }
    }

    ring.setWritePos (0, w[0]);
    ring.setWritePos (1, w[1]);
    lfoDelay[0] = delayInt[0];
    lfoDelay[1] = delayInt[1];
    lfoFraction[0] = frac[0];
    lfoFraction[1] = frac[1];
    highPassLp.state[0] = hpState[0];
    highPassLp.state[1] = hpState[1];
    lowPass.state[0] = lpState[0];
    lowPass.state[1] = lpState[1];
    updateCountdown = countdown;
}

void VxFxNode_ModFX::mixChunk (juce::dsp::AudioBlock<float>& block, float wetScale)
{
    const auto dry = captureDry (dryBuffer, block);

    processComb (juce::dsp::ProcessContextReplacing<float> (block), 1.0f, 1.0f);

    if (wetScale != 1.0f)
        block.multiplyBy (wetScale);

    mixInDry (block, dry, wetGain, dryGain);
}

void VxFxNode_ModFX::runBlock (juce::dsp::AudioBlock<float>& block, float wetScale)
{
    juce::ScopedNoDenormals noDenormals;
    applyPending();

    // Two channels at most; more are outside the node's contract and pass untouched.
    auto stereo = block.getSubsetChannelBlock (0, juce::jmin<size_t> (2, block.getNumChannels()));
    if (stereo.getNumChannels() == 0)
        return;

    inPieces (stereo, (size_t) bufferSize, [this, wetScale] (Block& sub) { mixChunk (sub, wetScale); });
    silenceIfNonFinite (stereo);
}

void VxFxNode_ModFX::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    runBlock (block, 1.0f);
}

void VxFxNode_ModFX::processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer&)
{
    runBlock (block, 1.3f);
}
