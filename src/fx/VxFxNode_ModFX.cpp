/*
 * A modulated comb delay for up to two channels: an LFO reads one of two wave tables and sweeps
 * each channel's delay read point around a slewed base delay, and the delayed signal is fed back
 * through a high-pass and a low-pass before being written again. Parameter changes arrive on any
 * thread as atomic targets plus pending bits. applyPending, called at the start of each block,
 * hands them to the smoothers and the LFO on the audio thread. runBlock sends two-channel blocks
 * on two lines through runStereo and everything else through mixChunk, one piece of at most
 * bufferSize samples at a time. Both paths store ring positions, read points, filter states and
 * the countdown back into members, so the next call continues seamlessly.
 */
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

    // These defaults are what prepareToPlay works out for 44.1 kHz: excursionScale is samples per
    // millisecond (44100 / 1000), delayScale is 0.03 * 44100 = 1323 samples, and the ring holds
    // half a second, 22050 samples.
    spec.sampleRate = 44100.0;
    excursionScale = 44.1f;
    delayScale = 1323.0f;
    makeDelayLine (2, 22050);

    lfo.jumpToRate (0.1f);

    // triangleSquared is 0 at phases 0 and 1 and peaks at 1 at phase 0.5, with 0.25 at phase 0.25.
    // bump gives 0.46 - 0.5 + 0.04 = 0 at phase 0 and 0.46 + 0.5 + 0.04 = 1 at phase 0.5, and is
    // clamped to 0..1.
    const auto triangleSquared = [] (float p) { return juce::square (1.0f - 2.0f * std::abs (p - 0.5f)); };
    const auto bump = [] (float p)
    {
        const auto twoPi = juce::MathConstants<float>::twoPi;
        return juce::jlimit (0.0f, 1.0f, 0.46f - 0.5f * std::cos (twoPi * p) + 0.04f * std::cos (2.0f * twoPi * p));
    };
    // Maps a phase of 0..1 onto table indices 0..wavePointCount-1; the offset works out to zero.
    waveScaler = (float) (wavePointCount - 1) / (1.0f - 0.0f);
    waveOffset = -0.0f * waveScaler;
    for (int i = 0; i < wavePointCount; ++i)
    {
        const float p = juce::jlimit (0.0f, 1.0f, juce::jmap ((float) i, 0.0f, (float) (wavePointCount - 1), 0.0f, 1.0f));
        wavePoints[0][i] = triangleSquared (p);
        wavePoints[1][i] = bump (p);
    }
    // A guard point repeating the last value, so a lookup at phase 1 can read entry i + 1 without
    // leaving the table.
    for (auto& points : wavePoints)
        points[wavePointCount] = points[wavePointCount - 1];

    depth.setCurrentAndTargetValue (0.5f);
    feedback.setCurrentAndTargetValue (0.5f);
    // Processing uses polarity - 1 as the feedback sign, so 2 gives +1 and 0 gives -1.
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

// The phase is clamped before scaling, so the index is never negative and truncating it acts as
// floor. An index of 3.25 returns 0.75 * point 3 + 0.25 * point 4. At phase 1 the index lands on
// the last point and reads the guard entry.
float VxFxNode_ModFX::waveAt (int wave, float phase) const noexcept
{
    const float index = waveScaler * juce::jlimit (0.0f, 1.0f, phase) + waveOffset;
    const auto i = (unsigned int) index;
    const float f = index - (float) i;
    return juce::jmap (f, wavePoints[wave][i], wavePoints[wave][i + 1]);
}

// The rate is floored at 1000 so that invSampleRate and the glide length stay bounded. The glide
// lasts 10 ms, which is 441 samples at 44.1 kHz. Any glide in progress is dropped by jumping to
// the target rate, and the phase restarts at 0.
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

// Setting the same target again is a no-op, so a repeated value never restarts a glide. Otherwise
// the rate moves in a straight line over glideLength samples: from 1 to 2 at 44.1 kHz that is 441
// steps of 1/441. With a glide length below 1 the rate jumps instead.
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
    // Values in range, or less than one cycle above it, return without fmod; 1.25 gives 0.25.
    if (x >= 0.0f && x < 1.0f)
        return x;
    if (x >= 1.0f && x < 2.0f)
        return x - 1.0f;

    // fmod keeps the sign of x, so -0.25 stays -0.25 and is shifted to 0.75. A non-finite x makes
    // fmod return NaN, which falls through to 0.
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

// bufferSize is at least 1 and caps the chunk length on both paths. Content is not kept, so both
// buffers are cleared after resizing.
void VxFxNode_ModFX::allocateBuffers (int numSamples)
{
    bufferSize = juce::jmax (1, numSamples);
    dryBuffer.setSize (2, bufferSize, false, true, false);
    gainBuffer.setSize (2, bufferSize, false, true, false);
    dryBuffer.clear();
    gainBuffer.clear();
}

// Order matters here. applyPending runs before lfo.prepare, so a pending rate becomes the target
// and prepare then starts the LFO at that rate without a glide. reset comes last, once the ring
// and buffers have their new sizes.
void VxFxNode_ModFX::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    prepareSpec (spec, *this, sampleRate, maximumBlockSize, 2);

    excursionScale = (float) (sampleRate / 1000.0);
    delayScale = (float) (0.03 * sampleRate);
    // Half a second of delay: 24000 samples at 48 kHz.
    makeDelayLine ((int) spec.numChannels, (int) ((int) sampleRate * 0.5));
    // The last read points were worked out for the old rate's ring (a longer one, possibly): the first sample
    // works them out afresh.
    updateCountdown = 0;

    applyPending();
    lfo.prepare (sampleRate);
    slide.prepare (sampleRate);
    slide.setSlideUp (0.2f);
    slide.setSlideDown (0.2f);

    highPassLp.setRate (sampleRate);
    highPassLp.setCutoff (55.0f);
    lowPass.setRate (sampleRate);
    // The cutoff is limited to Nyquist for rates below 14 kHz.
    lowPass.setCutoff ((float) juce::jmin (7000.0, sampleRate * 0.5));

    // Depth ramps over 2 ms (88 steps at 44.1 kHz) and the other smoothers over 0.4 ms (17 steps).
    // Each processing chunk takes only one step.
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

// Only the ring and the two filters are cleared. LFO phase, smoothers and slew state keep their
// values.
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

// Every value is clamped to 0..1 first. Targets that need handing over also set a pending bit.
// Wave and delay have no bit because applyPending copies them on every block.
void VxFxNode_ModFX::parameterChanged (const juce::String& id, float value)
{
    const float v = juce::jlimit (0.0f, 1.0f, value);

    if (id == "fx_comb_rate")
    {
        // An exponential rate: exp(-2.9957) is about 0.05 at 0, exactly 1 at 0.5, and about 20 at
        // 1.
        rateTarget.store (std::exp (5.9914646f * v - 2.9957323f));
        pending.fetch_or (pendingRate);
    }
    else if (id == "fx_comb_wave")
    {
        // Truncation: only a value of exactly 1 selects the second wave.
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
        // With delayScale = 0.03 * sampleRate, 0.005..0.5 gives 6.6..661.5 samples of base delay
        // at 44.1 kHz.
        delayTarget.store (0.005f + 0.495f * v);
    }
    else if (id == "fx_comb_fb")
    {
        // 0.3 at 0, 0.995 at 1; 0.25 gives 0.3 + 0.695 * 0.5 = 0.6475.
        feedbackTarget.store (0.3f + 0.695f * std::sqrt (v));
        pending.fetch_or (pendingFeedback);
    }
    else if (id == "fx_comb_fbp")
    {
        // This tests the unclamped value: 0 or below gives 2, a feedback sign of +1, and anything
        // above 0 gives a sign of -1.
        polarityTarget.store (value <= 0.0f ? 2.0f : 0.0f);
        pending.fetch_or (pendingPolarity);
    }
    else if (id == "fx_comb_dw")
    {
        mixTarget.store (v);
        pending.fetch_or (pendingMix);
    }
}

// Runs on the audio thread. The exchange takes and clears the pending bits in one step, so a bit
// set after it survives until the next block.
void VxFxNode_ModFX::applyPending()
{
    delayControl = delayTarget.load();
    waveIndex = juce::jlimit (0, 1, waveTarget.load());

    // A plain read first: the locked exchange only when something changed.
    if (pending.load (std::memory_order_relaxed) == 0)
        return;
    const auto bits = pending.exchange (0);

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
    // For non-negative values in int range, truncation equals floor and skips the library call.
    const float fl = (samples >= 0.0f && samples < 2147483520.0f) ? (float) (int) samples : std::floor (samples);
    // The delay is at least 1 sample, while the fraction comes from the unclamped floor: 12.7
    // gives 12 and 0.7, and 0.3 gives 1 and 0.3.
    delayInt = juce::jlimit (1, maxDelay, (int) fl);
    fraction = juce::jlimit (0.0f, 1.0f, samples - fl);
}
} // namespace

// This is the scalar, wet-only path used by mixChunk; the second argument is unused. Each call
// takes one smoother step, and the LFO is advanced on a local copy that finishBlock folds back.
void VxFxNode_ModFX::processComb (const juce::dsp::ProcessContextReplacing<float>& context, float, float inputGain)
{
    auto block = context.getOutputBlock();
    const int total = (int) block.getNumSamples();

    // Longer blocks than the scratch buffers hold run in pieces.
    if (total > bufferSize)
    {
        // Each piece recurses with at most bufferSize samples and takes its own smoother step.
        inPieces (block, (size_t) bufferSize, [this, inputGain] (Block& sub)
                  { processComb (juce::dsp::ProcessContextReplacing<float> (sub), 1.0f, inputGain); });
        return;
    }

    const int n = total;
    // Channels beyond the ring's line count are left untouched. With a single channel data[1]
    // stays null, and the loop never reaches it.
    const int channels = juce::jmin ((int) block.getNumChannels(), ring.getNumLines());
    if (n == 0)
        return;

    const float d = depth.getNextValue();
    const float g = feedback.getNextValue();
    const float sign = polarity.getNextValue() - 1.0f;
    const float offset = 0.5f * width.getNextValue();
    const bool gliding = lfo.glideCountdown >= 1;
    Lfo l = lfo;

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

        // Read points are recomputed on every fourth sample. The countdown of 0 set by
        // prepareToPlay forces a recompute on the first sample.
        if (countdown > 1)
        {
            --countdown;
        }
        else
        {
            const float base = (float) (slewed * (double) baseScale);
            // The second channel's phase sits half the width further on: width 1 puts the channels
            // half a cycle apart.
            const float ph[2] { ph0, gliding ? Lfo::offsetPhase<true> (ph0, offset) : Lfo::offsetPhase<false> (ph0, offset) };
            for (int k = 0; k < 2; ++k)
                combReadPoint (waveAt (waveIndex, ph[k]) * d * excScale + base, maxDelay, delayInt[k], frac[k]);
            countdown = 4;
        }

        for (int c = 0; c < channels; ++c)
        {
            const float y = VxDelayRing::read (line[c], w[c], delayInt[c], frac[c], size);

            // Feedback: high-pass (input minus a 55 Hz low-pass), then the low-pass.
            const float u = g * y * sign;
            const float h = u - VxOnePoleTpt::step (u, hpState[c], hpGain);
            const float f = VxOnePoleTpt::step (h, lpState[c], lpGain);

            // The line receives the input plus filtered feedback, and the channel's output becomes
            // the delayed signal alone.
            VxDelayRing::write (line[c], w[c], (data[c][j] + f) * inputGain, size);

            data[c][j] = y;
        }
    }

    // All per-sample locals go back into members so the next call continues from here.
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

// This stage-by-stage form handles blocks that are not two channels on two lines.
void VxFxNode_ModFX::mixChunk (juce::dsp::AudioBlock<float>& block, float wetScale)
{
    const auto dry = captureDry (dryBuffer, block);

    processComb (juce::dsp::ProcessContextReplacing<float> (block), 1.0f, 1.0f);

    if (wetScale != 1.0f)
        block.multiplyBy (wetScale);

    mixInDry (block, dry, wetGain, dryGain);
}

// The whole stereo node in one pass: the LFO and the delay glide, the two lines with their filtered feedback,
// the wet scale and the dry/wet mix. Left and right share an SSE register and every lane does the operations
// of the stage-by-stage form (mixChunk) in the same order, so the result is identical.
template <bool gliding, bool mixing, bool ramping>
void VxFxNode_ModFX::runStereo (float* const left, float* const right, const int n, const float wetScaleValue,
                                float& probe)
{
    using namespace vxstereo;

    // Once per chunk, as the stage-by-stage form steps them.
    const float depthValue = depth.getNextValue();
    const float fbGain = feedback.getNextValue();
    const float signValue = polarity.getNextValue() - 1.0f;
    const float offset = 0.5f * width.getNextValue();

    // Wet and dry gains: per sample while one ramps.
    const float* wetRamp = nullptr;
    const float* dryRamp = nullptr;
    // The gain ramps are written out once for the whole chunk. The callers keep n at or below
    // bufferSize, the size of gainBuffer.
    if constexpr (ramping)
    {
        float* wet = gainBuffer.getWritePointer (0);
        float* dry = gainBuffer.getWritePointer (1);
        for (int j = 0; j < n; ++j)
            wet[j] = wetGain.getNextValue();
        for (int j = 0; j < n; ++j)
            dry[j] = dryGain.getNextValue();
        wetRamp = wet;
        dryRamp = dry;
    }
    float* const lineL = ring.getLine (0);
    float* const lineR = ring.getLine (1);
    const int size = ring.getSize(), maxDelay = ring.getMaxDelay();

    int wL = ring.getWritePos (0), wR = ring.getWritePos (1);
    int backL = size - lfoDelay[0], backR = size - lfoDelay[1]; // the read sits this far ahead of w in the doubled ring
    // An aligned load of four floats: lane 0 is left and lane 1 is right.
    __m128 frac = _mm_load_ps (lfoFraction);

    const float baseScale = delayScale;
    const double control = (double) delayControl;
    double slewed = slide.state[0];
    // Worked out once per chunk from the starting state. Each sample then moves slewed by this
    // share of its remaining distance to the control.
    const double slewStep = VxDelayTimeSlew::coefficientFrom (slewed, control, slide.rise, slide.fall);

    // The LFO's read points, both lanes at once: the wave table's lookup (input limited to 0..1, scaled to an
    // index, linear between two points), depth and excursion, then whole samples and fraction as
    // combReadPoint gives them for delays of 0 and above.
    const float* const points = wavePoints[waveIndex];
    const __m128 tableScale = _mm_set1_ps (waveScaler), tableOffset = _mm_set1_ps (waveOffset);
    const __m128 depthV = _mm_set1_ps (depthValue), excV = _mm_set1_ps (excursionScale);
    const __m128 oneV = _mm_set1_ps (1.0f), maxV = _mm_set1_ps ((float) maxDelay), zero = _mm_setzero_ps();
    int countdown = updateCountdown;
    Lfo l = lfo;

    __m128 hp = _mm_load_ps (highPassLp.state);
    __m128 lp = _mm_load_ps (lowPass.state);
    const __m128 hpGain = _mm_set1_ps (highPassLp.gain), lpGain = _mm_set1_ps (lowPass.gain);
    const __m128 g = _mm_set1_ps (fbGain), sign = _mm_set1_ps (signValue), wetScale = _mm_set1_ps (wetScaleValue);
    __m128 wetGainV = _mm_set1_ps (wetGain.getTargetValue()), dryGainV = _mm_set1_ps (dryGain.getTargetValue());
    __m128 nonFinite = zero; // stays 0 unless a sample is NaN or infinite

    for (int j = 0; j < n;)
    {
        // A run in which neither write position wraps.
        const int run = std::min ({ n - j, size - wL, size - wR });
        float* const inL = left + j;
        float* const inR = right + j;
        // Positions step by two floats, and every sample is written at w and again at w + size. A
        // read at w + size - delay therefore always lands inside the buffer for delays of
        // 1..maxDelay.
        float* const wpL = lineL + 2 * wL;
        float* const wpR = lineR + 2 * wR;

        // Both write positions on one frame (always, unless mono blocks came between): one store per copy.
        const auto frames = [&]<bool oneFrame>()
        {
        for (int i = 0; i < run; ++i)
        {
            slewed = slewed + (control - slewed) * slewStep;
            const float ph0 = l.next<gliding>();

            if (countdown > 1)
            {
                --countdown;
            }
            else
            {
                const __m128 base = _mm_set1_ps ((float) (slewed * (double) baseScale));
                // Both phases are clamped to 0..1, as waveAt does, so truncating the index acts as
                // floor.
                const __m128 ph = _mm_min_ps (_mm_max_ps (pair (ph0, Lfo::offsetPhase<gliding> (ph0, offset)), zero), oneV);
                const __m128 index = _mm_add_ps (_mm_mul_ps (tableScale, ph), tableOffset);
                const __m128i whole = _mm_cvttps_epi32 (index);
                const __m128 f = _mm_sub_ps (index, _mm_cvtepi32_ps (whole));
                const int iL = _mm_cvtsi128_si32 (whole);
                const int iR = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, _MM_SHUFFLE (1, 1, 1, 1)));
                const __m128 x0 = load (points + iL, points + iR);
                const __m128 x1 = load (points + iL + 1, points + iR + 1);
                const __m128 m = _mm_mul_ps (_mm_add_ps (x0, _mm_mul_ps (f, _mm_sub_ps (x1, x0))), depthV);
                const __m128 delay = _mm_add_ps (_mm_mul_ps (m, excV), base);
                // Whole samples come from the delay clamped to 1..maxDelay, while the fraction
                // comes from the unclamped delay, matching combReadPoint.
                const __m128i delayInts = _mm_cvttps_epi32 (_mm_min_ps (_mm_max_ps (delay, oneV), maxV));
                frac = _mm_sub_ps (delay, _mm_cvtepi32_ps (_mm_cvttps_epi32 (delay)));
                backL = size - _mm_cvtsi128_si32 (delayInts);
                backR = size - _mm_cvtsi128_si32 (_mm_shuffle_epi32 (delayInts, _MM_SHUFFLE (1, 1, 1, 1)));
                countdown = 4;
            }

            if constexpr (ramping)
            {
                // The ramps cover the whole chunk, hence the j + i index.
                wetGainV = _mm_set1_ps (wetRamp[j + i]);
                dryGainV = _mm_set1_ps (dryRamp[j + i]);
            }

            const __m128 in = load (inL + i, inR + i);
            const __m128 y = readAt (wpL + 2 * (i + backL), wpR + 2 * (i + backR), frac);

            // Feedback: high-pass (input minus a 55 Hz low-pass), then the low-pass.
            const __m128 u = _mm_mul_ps (_mm_mul_ps (g, y), sign);
            const __m128 h = _mm_sub_ps (u, onePoleStep (u, hp, hpGain));
            const __m128 written = _mm_add_ps (in, onePoleStep (h, lp, lpGain));
            if constexpr (oneFrame)
            {
                storeFrame (wpL + 2 * i, written);
                storeFrame (wpL + 2 * (i + size), written);
            }
            else
            {
                store (wpL + 2 * i, wpR + 2 * i, written);
                store (wpL + 2 * (i + size), wpR + 2 * (i + size), written);
            }

            __m128 out = _mm_mul_ps (y, wetScale);
            if constexpr (mixing)
                out = _mm_add_ps (_mm_mul_ps (out, wetGainV), _mm_mul_ps (in, dryGainV));
            store (inL + i, inR + i, out);
            // out * 0 is 0 for finite samples and NaN for infinite or NaN ones, and NaN sticks
            // through the additions.
            nonFinite = _mm_add_ps (nonFinite, _mm_mul_ps (out, zero));
        }
        };

        // Chosen per run, because the write positions can differ when mono blocks have advanced
        // only one line.
        if (wL == wR)
            frames.template operator()<true>();
        else
            frames.template operator()<false>();

        j += run;
        // Advances both write positions by the run and wraps them at size.
        VxDelayRing::advanceWritePositions (wL, wR, run, size);
    }

    lfo.finishBlock<gliding> (l, n);
    slide.state[0] = VxDelayTimeSlew::settle (slewed);
    ring.setWritePos (0, wL);
    ring.setWritePos (1, wR);
    // The whole-sample delays are recovered from the back offsets so the scalar path can continue
    // from them.
    lfoDelay[0] = size - backL;
    lfoDelay[1] = size - backR;
    _mm_store_ps (lfoFraction, frac);
    _mm_store_ps (highPassLp.state, hp);
    _mm_store_ps (lowPass.state, lp);
    updateCountdown = countdown;
    // A NaN probe compares unequal to 0, which is what runBlock checks.
    probe += leftOf (nonFinite) + rightOf (nonFinite);
}

void VxFxNode_ModFX::processStereoChunk (juce::dsp::AudioBlock<float>& block, float wetScale, float& probe)
{
    const int n = (int) block.getNumSamples();
    float* const left = block.getChannelPointer (0);
    float* const right = block.getChannelPointer (1);

    // The mix's first step decides: once the wet gain reaches 1 the wet signal stands alone.
    const bool mixing = wetGain.getNextValue() < 1.0f;
    const bool ramping = mixing && (wetGain.isSmoothing() || dryGain.isSmoothing());
    // The three flags select one of six runStereo instantiations, fixed for the whole chunk.
    const bool gliding = lfo.glideCountdown >= 1;

    if (! mixing)
        gliding ? runStereo<true, false, false> (left, right, n, wetScale, probe)
                : runStereo<false, false, false> (left, right, n, wetScale, probe);
    else if (ramping)
        gliding ? runStereo<true, true, true> (left, right, n, wetScale, probe)
                : runStereo<false, true, true> (left, right, n, wetScale, probe);
    else
        gliding ? runStereo<true, true, false> (left, right, n, wetScale, probe)
                : runStereo<false, true, false> (left, right, n, wetScale, probe);
}

// Pending parameters are taken once per block. The stereo path tracks non-finite output through
// the probe and, when it finds any, clears both the block and the node's memory.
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
        if (stereo.getNumSamples() <= (size_t) bufferSize)
            processStereoChunk (stereo, wetScale, probe);
        else
            inPieces (stereo, (size_t) bufferSize,
                      [this, wetScale, &probe] (Block& sub) { processStereoChunk (sub, wetScale, probe); });
        if (probe != 0.0f)
        {
            stereo.clear();
            clearMemory();
        }
        return;
    }

    // Every other shape runs through mixChunk piece by piece, then goes silent if any sample is
    // not finite.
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
    // Unlike process, which leaves the wet signal at unity, this entry scales it by 1.3.
    runBlock (block, 1.3f);
}
