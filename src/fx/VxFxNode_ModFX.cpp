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

    lfo.jumpToRate (0.1f);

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

void VxFxNode_ModFX::Lfo::prepare (double rate)
{
    sampleRate = std::max ((float) rate, 1000.0f);
    invSampleRate = 1.0f / sampleRate;
    glideLength = (int) std::floor (sampleRate * 0.01f);
    currentRate = targetRate;
    glideCountdown = 0;
    glideStep = 0.0f;
    phase = 0.0f;
}

void VxFxNode_ModFX::Lfo::setRate (float f)
{
    if (f == targetRate)
        return;

    if (glideLength < 1)
    {
        currentRate = targetRate = f;
        glideCountdown = 0;
        return;
    }

    targetRate = f;
    glideCountdown = glideLength;
    glideStep = (f - currentRate) / (float) glideLength;
}

void VxFxNode_ModFX::Lfo::jumpToRate (float f)
{
    currentRate = targetRate = f;
    glideCountdown = 0;
    glideStep = 0.0f;
}

// fmod (x, 1) into 0..1. The phase only ever steps forward by less than a cycle, where subtracting 1 is exact.
float VxFxNode_ModFX::Lfo::wrap (float x) noexcept
{
    if (x >= 0.0f && x < 1.0f)
        return x;
    if (x >= 1.0f && x < 2.0f)
        return x - 1.0f;

    float r = std::fmod (x, 1.0f);
    if (r < 0.0f)
        r += 1.0f;
    // A tiny negative remainder rounds up to exactly 1 once shifted.
    return (std::isfinite (r) && r < 1.0f) ? r : 0.0f;
}

void VxFxNode_ModFX::makeDelayLine (int numChannels, int newRingLength)
{
    ring.allocate (numChannels, newRingLength);
}

void VxFxNode_ModFX::allocateBuffers (int numSamples)
{
    bufferSize = juce::jmax (1, numSamples);
    dryBuffer.setSize (2, bufferSize, false, true, false);
    gainBuffer.setSize (2, bufferSize, false, true, false);
    dryBuffer.clear();
    gainBuffer.clear();
}

void VxFxNode_ModFX::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    prepareSpec (spec, *this, sampleRate, maximumBlockSize, 2);

    excursionScale = (float) (sampleRate / 1000.0);
    delayScale = (float) (0.03 * sampleRate);
    makeDelayLine ((int) spec.numChannels, (int) ((int) sampleRate * 0.5));

    applyPending();
    lfo.prepare (sampleRate);
    slide.prepare (sampleRate);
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
        lfo.setRate (rateTarget.load());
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

namespace
{
// Whole samples (1 to maxDelay) and fraction of a comb delay of `samples` (>= 0), as floor() and the limits give.
inline void combReadPoint (float samples, int maxDelay, int& delayInt, float& fraction) noexcept
{
    const float fl = (samples >= 0.0f && samples < 2147483520.0f) ? (float) (int) samples : std::floor (samples);
    delayInt = juce::jlimit (1, maxDelay, (int) fl);
    fraction = juce::jlimit (0.0f, 1.0f, samples - fl);
}
} // namespace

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
    const float offset = 0.5f * width.getNextValue();
    const bool gliding = lfo.glideCountdown >= 1;
    Lfo l = lfo;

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
    const double control = (double) delayControl, up = slide.rise, down = slide.fall;
    double slewed = slide.state[0];
    int countdown = updateCountdown;

    for (int j = 0; j < n; ++j)
    {
        slewed = VxDelayTimeSlew::step (slewed, control, up, down);
        const float ph0 = gliding ? l.next<true>() : l.next<false>();

        if (countdown > 1)
        {
            --countdown;
        }
        else
        {
            const float base = (float) (slewed * (double) baseScale);
            const float ph[2] { ph0, gliding ? Lfo::offsetPhase<true> (ph0, offset) : Lfo::offsetPhase<false> (ph0, offset) };
            for (int k = 0; k < 2; ++k)
                combReadPoint (table.processSample (ph[k]) * d * excScale + base, maxDelay, delayInt[k], frac[k]);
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

    gliding ? lfo.finishBlock<true> (l, n) : lfo.finishBlock<false> (l, n);
    slide.state[0] = VxDelayTimeSlew::settle (slewed);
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

// What one chunk of the stereo path holds constant.
struct VxFxNode_ModFX::ChunkState
{
    float depth, feedback, sign, offset, wetScale;
    float wetGain, dryGain;                 // while neither ramps
    const float *wetRamp, *dryRamp;         // while one does: a value per sample
};

// The whole stereo node in one pass: the LFO and the delay glide, the two lines with their filtered feedback,
// the wet scale and the dry/wet mix. Left and right share an SSE register and every lane does the operations
// of the stage-by-stage form (mixChunk) in the same order, so the result is identical.
template <bool gliding, bool mixing, bool ramping>
void VxFxNode_ModFX::runStereo (juce::dsp::AudioBlock<float>& block, const ChunkState& k, float& probe)
{
    using namespace vxstereo;

    const int n = (int) block.getNumSamples();
    float* const left = block.getChannelPointer (0);
    float* const right = block.getChannelPointer (1);
    float* const lineL = ring.getLine (0);
    float* const lineR = ring.getLine (1);
    const int size = ring.getSize(), maxDelay = ring.getMaxDelay();
    const auto& table = waveTables[waveIndex];

    int wL = ring.getWritePos (0), wR = ring.getWritePos (1);
    int delayL = lfoDelay[0], delayR = lfoDelay[1];
    float fracL = lfoFraction[0], fracR = lfoFraction[1];
    int backL = size - delayL, backR = size - delayR; // the read sits this far ahead of w in the doubled ring
    __m128 frac = pair (fracL, fracR);

    const float excScale = excursionScale, baseScale = delayScale, d = k.depth, offset = k.offset;
    const double control = (double) delayControl, up = slide.rise, down = slide.fall;
    double slewed = slide.state[0];
    int countdown = updateCountdown;
    Lfo l = lfo;

    __m128 hp = pair (highPassLp.state[0], highPassLp.state[1]);
    __m128 lp = pair (lowPass.state[0], lowPass.state[1]);
    const __m128 hpGain = _mm_set1_ps (highPassLp.gain), lpGain = _mm_set1_ps (lowPass.gain);
    const __m128 g = _mm_set1_ps (k.feedback), sign = _mm_set1_ps (k.sign), wetScale = _mm_set1_ps (k.wetScale);
    __m128 wetGain = _mm_set1_ps (k.wetGain), dryGain = _mm_set1_ps (k.dryGain);
    const __m128 zero = _mm_setzero_ps();
    __m128 nonFinite = zero; // stays 0 unless a sample is NaN or infinite

    for (int j = 0; j < n;)
    {
        // A run in which neither write position wraps.
        const int run = std::min ({ n - j, size - wL, size - wR });
        float* const inL = left + j;
        float* const inR = right + j;
        float* const wpL = lineL + wL;
        float* const wpR = lineR + wR;

        for (int i = 0; i < run; ++i)
        {
            slewed = VxDelayTimeSlew::step (slewed, control, up, down);
            const float ph0 = l.next<gliding>();

            if (countdown > 1)
            {
                --countdown;
            }
            else
            {
                const float base = (float) (slewed * (double) baseScale);
                const float ph1 = Lfo::offsetPhase<gliding> (ph0, offset);
                combReadPoint (table.processSample (ph0) * d * excScale + base, maxDelay, delayL, fracL);
                combReadPoint (table.processSample (ph1) * d * excScale + base, maxDelay, delayR, fracR);
                backL = size - delayL;
                backR = size - delayR;
                frac = pair (fracL, fracR);
                countdown = 4;
            }

            if constexpr (ramping)
            {
                wetGain = _mm_set1_ps (k.wetRamp[j + i]);
                dryGain = _mm_set1_ps (k.dryRamp[j + i]);
            }

            const __m128 in = load (inL + i, inR + i);
            const __m128 y = readAt (wpL + i + backL, wpR + i + backR, frac);

            // Feedback: high-pass (input minus a 55 Hz low-pass), then the low-pass.
            const __m128 u = _mm_mul_ps (_mm_mul_ps (g, y), sign);
            const __m128 h = _mm_sub_ps (u, onePoleStep (u, hp, hpGain));
            const __m128 written = _mm_add_ps (in, onePoleStep (h, lp, lpGain));
            store (wpL + i, wpR + i, written);
            store (wpL + i + size, wpR + i + size, written);

            __m128 out = _mm_mul_ps (y, wetScale);
            if constexpr (mixing)
                out = _mm_add_ps (_mm_mul_ps (out, wetGain), _mm_mul_ps (in, dryGain));
            store (inL + i, inR + i, out);
            nonFinite = _mm_add_ps (nonFinite, _mm_mul_ps (out, zero));
        }

        j += run;
        wL += run;
        wR += run;
        if (wL >= size)
            wL = 0;
        if (wR >= size)
            wR = 0;
    }

    lfo.finishBlock<gliding> (l, n);
    slide.state[0] = VxDelayTimeSlew::settle (slewed);
    ring.setWritePos (0, wL);
    ring.setWritePos (1, wR);
    lfoDelay[0] = delayL;
    lfoDelay[1] = delayR;
    lfoFraction[0] = fracL;
    lfoFraction[1] = fracR;
    highPassLp.state[0] = lane (hp, 0);
    highPassLp.state[1] = lane (hp, 1);
    lowPass.state[0] = lane (lp, 0);
    lowPass.state[1] = lane (lp, 1);
    updateCountdown = countdown;
    probe += lane (nonFinite, 0) + lane (nonFinite, 1);
}

void VxFxNode_ModFX::processStereoChunk (juce::dsp::AudioBlock<float>& block, float wetScale, float& probe)
{
    const int n = (int) block.getNumSamples();

    ChunkState k {};
    k.depth = depth.getNextValue();
    k.feedback = feedback.getNextValue();
    k.sign = polarity.getNextValue() - 1.0f;
    k.offset = 0.5f * width.getNextValue();
    k.wetScale = wetScale;

    // The mix's first step decides: once the wet gain reaches 1 the wet signal stands alone.
    const bool mixing = wetGain.getNextValue() < 1.0f;
    const bool ramping = mixing && (wetGain.isSmoothing() || dryGain.isSmoothing());
    if (ramping)
    {
        float* wet = gainBuffer.getWritePointer (0);
        float* dry = gainBuffer.getWritePointer (1);
        for (int j = 0; j < n; ++j)
            wet[j] = wetGain.getNextValue();
        for (int j = 0; j < n; ++j)
            dry[j] = dryGain.getNextValue();
        k.wetRamp = wet;
        k.dryRamp = dry;
    }
    else
    {
        k.wetGain = wetGain.getTargetValue();
        k.dryGain = dryGain.getTargetValue();
    }

    const bool gliding = lfo.glideCountdown >= 1;
    if (! mixing)
        gliding ? runStereo<true, false, false> (block, k, probe) : runStereo<false, false, false> (block, k, probe);
    else if (ramping)
        gliding ? runStereo<true, true, true> (block, k, probe) : runStereo<false, true, true> (block, k, probe);
    else
        gliding ? runStereo<true, true, false> (block, k, probe) : runStereo<false, true, false> (block, k, probe);
}

void VxFxNode_ModFX::runBlock (juce::dsp::AudioBlock<float>& block, float wetScale)
{
    juce::ScopedNoDenormals noDenormals;
    applyPending();

    // Two channels at most; more are outside the node's contract and pass untouched.
    auto stereo = block.getSubsetChannelBlock (0, juce::jmin<size_t> (2, block.getNumChannels()));
    if (stereo.getNumChannels() == 0)
        return;

    if (stereo.getNumChannels() == 2 && ring.getNumLines() == 2)
    {
        float probe = 0.0f;
        inPieces (stereo, (size_t) bufferSize,
                  [this, wetScale, &probe] (Block& sub) { processStereoChunk (sub, wetScale, probe); });
        if (probe != 0.0f)
        {
            stereo.clear();
            clearMemory();
        }
        return;
    }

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
