/*
 * A ping-pong stereo delay. Left and right times are free or tempo-synced, at most one second, and
 * glide toward their targets. Feedback is cross-fed, passes a high-pass and low-pass one-pole pair
 * and a soft clip, and is followed by an output gain and a dry/wet mix. parameterChanged and
 * setBpm store atomic targets and set bits in a pending mask; each block begins with applyPending,
 * which takes the whole mask at once and updates ramps and delay times. Stereo blocks on a
 * two-line ring take the SSE path, where processStereoChunk picks a runStereo variant. Other
 * blocks use processChunk and processPingPongDelay. A NaN or infinite output silences the block
 * and clears the delay memory.
 */
#include "fx/VxFxNode_Delay.h"

using namespace vxfx;

namespace
{
// Beats-per-minute numerators of the 22 synced steps, "1/128" to "1/1" (seconds = numerator / tempo).
constexpr float syncNumerators[22] { 1.875f, 2.4975f, 2.8125f, 3.75f, 4.995f, 5.625f, 7.5f, 9.99f,
                                     11.25f, 15.0f,  19.98f,  22.5f, 30.0f,  39.96f, 45.0f, 60.0f,
                                     79.92f, 90.0f,  120.0f,  159.84f, 180.0f, 240.0f };
} // namespace

// The constructor leaves a working node before any prepare: a two-line ring of 44100 samples,
// ramps sitting at their defaults and filters set for 44100 Hz.
VxFxNode_Delay::VxFxNode_Delay()
{
    // Registration order is the parameter index the chain addresses.
    addParameter (new FloatParameter ("fx_delay_onoff", "Delay On/Off", 0.0f, 1.0f, 0.0f, *this));
    // Time values go through freeTimeFor or syncedTimeFor; the sync parameters only switch a side
    // between the two.
    addParameter (new FloatParameter ("fx_delay_timel", "Delay Time L", 0.0f, 1.0f, 0.35f, *this));
    addParameter (new FloatParameter ("fx_delay_timelsync", "Delay TimeSync L", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_delay_timer", "Delay Time R", 0.0f, 1.0f, 0.35f, *this));
    addParameter (new FloatParameter ("fx_delay_timersync", "Delay TimeR Sync", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_delay_fb", "Delay FB", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_delay_fbx", "Delay FBX", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_delay_hp", "Delay HP", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_delay_lp", "Delay LP", 0.0f, 1.0f, 1.0f, *this));
    addParameter (new FloatParameter ("fx_delay_gain", "Delay Gain", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_delay_mix", "Delay Mix", 0.0f, 1.0f, 0.5f, *this));

    makeDelayLine (2, 44100);

    mixTarget.store (0.5f);

    duck.setCurrentAndTargetValue (1.0f);
    outGain.setCurrentAndTargetValue (1.0f);
    feedback.setCurrentAndTargetValue (0.5f);
    cross.setCurrentAndTargetValue (0.0f);
    // Dry and wet start from the same 0.5 mix the parameter defaults to.
    dryGain.setCurrentAndTargetValue (mixTarget.getDry());
    wetGain.setCurrentAndTargetValue (mixTarget.getWet());
    highPass.setCurrentAndTargetValue (0.0f);
    lowPass.setCurrentAndTargetValue (1.0f);

    highPassLp.setRate (44100.0);
    highPassLp.setCutoff (highPassCutoff (0.0f));
    // The rate is set before the cutoff because lowPassCutoff reads lowPassLp.rate for its upper
    // limit.
    lowPassLp.setRate (44100.0);
    lowPassLp.setCutoff (lowPassCutoff (1.0f));

    // Buffers exist before the first prepare so that an early block is still safe.
    allocateBuffers ((int) spec.maximumBlockSize);
}

VxFxNode_Delay::~VxFxNode_Delay() = default;

float VxFxNode_Delay::highPassCutoff (float h) const
{
    // 20 Hz at 0, 200 Hz at 0.5 and 2000 Hz at 1, evenly spaced on a log scale.
    return 20.0f * std::pow (100.0f, h);
}

float VxFxNode_Delay::lowPassCutoff (float l) const
{
    // The top is 15000 Hz, or half the filter's rate if that is lower. At 44100 Hz it is 15000, so
    // the sweep runs from 150 Hz to 15000 Hz, with 1500 Hz at 0.5.
    const double top = juce::jmin (15000.0, (double) lowPassLp.rate * 0.5);
    const double lo = std::log (150.0);
    return (float) std::exp (lo + (std::log (top) - lo) * (double) l);
}

void VxFxNode_Delay::makeDelayLine (int numChannels, int newRingLength)
{
    ring.allocate (numChannels, newRingLength);
}

void VxFxNode_Delay::allocateBuffers (int numSamples)
{
    // At least one sample, so the buffers are never empty. gainBuffer holds three per-sample
    // ramps: output, wet and dry.
    bufferSize = juce::jmax (1, numSamples);
    dryBuffer.setSize (2, bufferSize, false, true, false);
    gainBuffer.setSize (3, bufferSize, false, true, false);
    dryBuffer.clear();
    gainBuffer.clear();
}

void VxFxNode_Delay::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    prepareSpec (spec, *this, sampleRate, maximumBlockSize, 2);

    // The ring is as many samples long as the rate, one second, which matches the one-second limit
    // on both time mappings.
    makeDelayLine ((int) spec.numChannels, (int) sampleRate);

    // Targets set since the last block are applied before the ramps are reset for the new rate.
    applyPending();
    // At 44100 Hz this gives 17 ramp steps.
    const int steps = (int) std::floor (0.0004 * sampleRate);
    for (auto* r : { &duck, &outGain, &feedback, &cross, &dryGain, &wetGain, &highPass, &lowPass })
        r->reset (steps);

    slide.prepare (sampleRate);
    slide.setSlideUp (0.1f);
    slide.setSlideDown (0.35f);

    allocateBuffers ((int) spec.maximumBlockSize);

    highPassLp.setRate (sampleRate);
    lowPassLp.setRate (sampleRate);
    // This follows setRate so that the low-pass top uses the new rate.
    highPassLp.setCutoff (highPassCutoff (highPass.getCurrentValue()));
    lowPassLp.setCutoff (lowPassCutoff (lowPass.getCurrentValue()));

    reset();

    // The delay times are recomputed from the stored values and sync flags after the reset.
    updateDelayTime (valueL, true);
    updateDelayTime (valueR, false);
}

void VxFxNode_Delay::clearLines()
{
    ring.clear();
    highPassLp.clear();
    lowPassLp.clear();
}

void VxFxNode_Delay::reset()
{
    dryBuffer.clear();
    clearLines();
}

// Clears the ring and both filter states, as reset does, but keeps dryBuffer.
void VxFxNode_Delay::clearDelayBuf()
{
    clearLines();
}

float VxFxNode_Delay::freeTimeFor (float v)
{
    // One second at 1, about 0.03 s at 0, exponential in between.
    return juce::dsp::FastMathApproximations::exp (3.506558f * (juce::jlimit (0.0f, 1.0f, v) - 1.0f));
}

float VxFxNode_Delay::syncedTimeFor (float v, float tempoBpm)
{
    // The value picks one of 22 steps. 21.9999 keeps 1.0 on step 21, and the clamp covers rounding
    // at the ends.
    const int step = juce::jlimit (0, 21, (int) std::floor (21.9999f * juce::jlimit (0.0f, 1.0f, v)));
    // A tempo of 0 (or no tempo at all) would make the time infinite: it takes the longest time.
    if (! (tempoBpm > 0.0f))
        return 1.0f;
    // Capped at one second, the ring's length. At 120 bpm step 0 gives 1.875 / 120 = 0.015625 s,
    // and step 21 gives 2 s, which is capped to 1 s.
    return juce::jlimit (0.0f, 1.0f, syncNumerators[step] / tempoBpm);
}

void VxFxNode_Delay::updateDelayTime (float value, bool left)
{
    const bool synced = left ? syncL : syncR;
    const float t = synced ? syncedTimeFor (value, tempo) : freeTimeFor (value);
    (left ? timeL : timeR) = t;
    // A new time means the glide may have somewhere to go again, so the rest check in
    // processStereoChunk starts over.
    timesStill = false;

    // Each time change aims the input gain at 0.7. Once it gets there and rests, processChunk or
    // runStereo aims it back at 1, so writes into the line dip while the time moves.
    if (duck.getTargetValue() != 0.7f)
        duck.setTargetValue (0.7f);
}

void VxFxNode_Delay::setBpm (float newBpm)
{
    bpm = newBpm;
    tempoTarget.store (newBpm);
    // Both sides are marked so that synced times follow the new tempo at the next applyPending;
    // free times are recomputed too, with the same value.
    pending.fetch_or (pendingTimeL | pendingTimeR);
}

void VxFxNode_Delay::parameterChanged (const juce::String& id, float value)
{
    // v is the clamped value. The sync flags read the raw value, so any positive value turns sync
    // on.
    const float v = juce::jlimit (0.0f, 1.0f, value);

    if (id == "fx_delay_timel")
    {
        valueTargetL.store (v);
        pending.fetch_or (pendingTimeL);
    }
    else if (id == "fx_delay_timelsync")
    {
        syncTargetL.store (value > 0.0f);
        pending.fetch_or (pendingTimeL);
    }
    else if (id == "fx_delay_timer")
    {
        valueTargetR.store (v);
        pending.fetch_or (pendingTimeR);
    }
    else if (id == "fx_delay_timersync")
    {
        syncTargetR.store (value > 0.0f);
        pending.fetch_or (pendingTimeR);
    }
    else if (id == "fx_delay_fb")
    {
        // Runs from 0.01 at 0 to 1.05 at 1. The soft clip on the feedback path keeps a gain above
        // 1 bounded.
        feedbackTarget.store (0.01f + 1.04f * std::pow (v, 0.88f));
        pending.fetch_or (pendingFeedback);
    }
    else if (id == "fx_delay_fbx")
    {
        crossTarget.store (v);
        pending.fetch_or (pendingCross);
    }
    else if (id == "fx_delay_hp")
    {
        highPassTarget.store (v);
        pending.fetch_or (pendingHighPass);
    }
    else if (id == "fx_delay_lp")
    {
        lowPassTarget.store (v);
        pending.fetch_or (pendingLowPass);
    }
    else if (id == "fx_delay_gain")
    {
        // Output gain from 1 at 0 to 3.5 at 1.
        gainTarget.store (1.0f + 2.5f * std::pow (v, 1.1f));
        pending.fetch_or (pendingGain);
    }
    else if (id == "fx_delay_mix")
    {
        mixTarget.store (v);
        pending.fetch_or (pendingMix);
    }
}

void VxFxNode_Delay::applyPending()
{
    // A plain read first: the locked exchange only when something changed.
    if (pending.load (std::memory_order_relaxed) == 0)
        return;
    // The exchange takes every bit set so far and clears them in one step; a bit set afterwards
    // waits for the next block.
    const auto bits = pending.exchange (0);

    if ((bits & (pendingTimeL | pendingTimeR)) != 0)
    {
        // Tempo, sync flags and both values are taken together, so a side is always computed from
        // one consistent set, even when only the other side's bit was set.
        tempo = tempoTarget.load();
        syncL = syncTargetL.load();
        syncR = syncTargetR.load();
        valueL = valueTargetL.load();
        valueR = valueTargetR.load();
        if ((bits & pendingTimeL) != 0)
            updateDelayTime (valueL, true);
        if ((bits & pendingTimeR) != 0)
            updateDelayTime (valueR, false);
    }

    if ((bits & pendingFeedback) != 0)
        feedback.setTargetValue (feedbackTarget.load());
    if ((bits & pendingCross) != 0)
        cross.setTargetValue (crossTarget.load());
    if ((bits & pendingHighPass) != 0)
        highPass.setTargetValue (highPassTarget.load());
    if ((bits & pendingLowPass) != 0)
        lowPass.setTargetValue (lowPassTarget.load());
    if ((bits & pendingGain) != 0)
        outGain.setTargetValue (gainTarget.load());
    if ((bits & pendingMix) != 0)
        mixTarget.applyTo (dryGain, wetGain);
}

void VxFxNode_Delay::processPingPongDelay (juce::dsp::AudioBlock<float>& block, double sampleRate, float inputGain,
                                          int numSamples)
{
    // At most the buffer size, so n never exceeds what the chunk was cut to.
    const int n = juce::jmin (numSamples, (int) block.getNumSamples(), bufferSize);
    const int channels = juce::jmin ((int) block.getNumChannels(), ring.getNumLines(), 2);
    if (n <= 0 || channels == 0)
        return;

    // Feedback and cross step once per chunk and stay constant within it.
    const float g = feedback.getNextValue();
    const float x = cross.getNextValue();

    float* data[2] { block.getChannelPointer (0), channels > 1 ? block.getChannelPointer (1) : nullptr };
    const int maxDelay = ring.getMaxDelay();
    const int size = ring.getSize();

    // Locals for everything touched per sample: the ring writes cannot alias them, so they stay in registers.
    float* line[2] { ring.getLine (0), ring.getLine (1) };
    int w[2] { ring.getWritePos (0), ring.getWritePos (1) };
    int delayInt[2] { 1, 1 };
    float frac[2] { 0.0f, 0.0f };
    const double target[2] { (double) timeL, (double) timeR };
    // The glide, filter states and write positions are copied into locals and written back after
    // the loop.
    double slewed[2] { slide.state[0], slide.state[1] };
    const double up = slide.rise, down = slide.fall;
    float hpState[2] { highPassLp.state[0], highPassLp.state[1] };
    float lpState[2] { lowPassLp.state[0], lowPassLp.state[1] };
    const float hpGain = highPassLp.gain, lpGain = lowPassLp.gain;

    for (int j = 0; j < n; ++j)
    {
        float y[2] { 0.0f, 0.0f };

        // Both times glide even when only one line runs.
        slewed[0] = VxDelayTimeSlew::step (slewed[0], target[0], up, down);
        slewed[1] = VxDelayTimeSlew::step (slewed[1], target[1], up, down);

        for (int c = 0; c < channels; ++c)
        {
            // The delay in samples comes from the glided time, split into a whole part and a
            // fraction for the interpolated read.
            vxDelayReadPoint (slewed[c] * sampleRate, maxDelay, delayInt[c], frac[c]);
            y[c] = VxDelayRing::read (line[c], w[c], delayInt[c], frac[c], size);
        }

        float fb[2] { 0.0f, 0.0f };
        if (channels == 2)
        {
            // Each side feeds back (1 - x) of itself and x of the other side. At x = 1 the
            // feedback is fully swapped, which is the ping-pong.
            const float f[2] { g * ((1.0f - x) * y[0] + x * y[1]), g * ((1.0f - x) * y[1] + x * y[0]) };
            for (int c = 0; c < 2; ++c)
            {
                // The high-pass output is the input minus the one-pole low-pass of it.
                const float h = f[c] - VxOnePoleTpt::step (f[c], hpState[c], hpGain);
                const float z = VxOnePoleTpt::step (h, lpState[c], lpGain);
                // z / (1 + |z|) stays strictly between -1 and 1 for any finite z.
                fb[c] = z / (1.0f + std::abs (z));
            }
        }
        else
        {
            // With one channel there is no cross-feed and no high-pass, only the low-pass and the
            // clip.
            const float z = VxOnePoleTpt::step (g * y[0], lpState[0], lpGain);
            fb[0] = z / (1.0f + std::abs (z));
        }

        for (int c = 0; c < channels; ++c)
        {
            // The block was already scaled by 0.25 in processChunk, so the line takes (input / 4 +
            // feedback) times the duck gain.
            VxDelayRing::write (line[c], w[c], (data[c][j] + fb[c]) * inputGain, size);
            // The channel is replaced by the pure delayed signal; processChunk adds the dry part
            // afterwards.
            data[c][j] = y[c];
        }
    }

    for (int c = 0; c < 2; ++c)
    {
        // Both lines' state is written back even when only one channel ran.
        ring.setWritePos (c, w[c]);
        slide.state[c] = VxDelayTimeSlew::settle (slewed[c]);
        highPassLp.state[c] = hpState[c];
        lowPassLp.state[c] = lpState[c];
    }
}

void VxFxNode_Delay::processChunk (juce::dsp::AudioBlock<float>& block)
{
    const auto n = block.getNumSamples();

    // Filter cutoffs move one ramp step per chunk, and only while their ramp is moving.
    if (highPass.isSmoothing())
        highPassLp.setCutoff (highPassCutoff (highPass.getNextValue()));
    if (lowPass.isSmoothing())
        lowPassLp.setCutoff (lowPassCutoff (lowPass.getNextValue()));

    // The dry copy is taken before the input is scaled down.
    auto dry = captureDry (dryBuffer, block);

    block.multiplyBy (0.25f);

    const float u = duck.getNextValue();
    // Once the dip toward 0.7 has finished, the duck is aimed back at 1.
    if (! duck.isSmoothing() && duck.getTargetValue() == 0.7f)
        duck.setTargetValue (1.0f);

    processPingPongDelay (block, spec.sampleRate, u, (int) n);

    // The wet path is scaled by 3.9, then by the output and wet ramps, and then the dry signal
    // scaled by its ramp is added.
    block.multiplyBy (3.9f);
    block.multiplyBy (outGain);
    block.multiplyBy (wetGain);
    dry.multiplyBy (dryGain);
    block.add (dry);
}

// The whole stereo node in one pass: dry copy, input scaling, the two lines with their cross-fed, filtered and
// clipped feedback, output gains and the dry/wet mix. Left and right share an SSE register and every lane does
// the operations of the stage-by-stage form (processChunk) in the same order, so the result is identical.
template <int glide, bool ramping>
void VxFxNode_Delay::runStereo (float* const left, float* const right, const int n, float& probe)
{
    // glide selects how the read points move: not at all, by fraction only, or fully recomputed
    // each sample.
    constexpr bool sliding = glide != timesAtRest;
    using namespace vxstereo;

    // Once per chunk, as the stage-by-stage form steps them.
    const float inputGain = duck.getNextValue();
    if (! duck.isSmoothing() && duck.getTargetValue() == 0.7f)
        duck.setTargetValue (1.0f);
    const float fbGain = feedback.getNextValue();
    const float crossGain = cross.getNextValue();

    // Output, wet and dry gains: per sample while one ramps.
    const float* outRamp = nullptr;
    const float* wetRamp = nullptr;
    const float* dryRamp = nullptr;
    if constexpr (ramping)
    {
        // While any of the three gains ramps, every sample's value is taken up front into
        // gainBuffer, so the sample loop only reads them.
        float* ramps[3] { gainBuffer.getWritePointer (0), gainBuffer.getWritePointer (1), gainBuffer.getWritePointer (2) };
        Ramp* sources[3] { &outGain, &wetGain, &dryGain };
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < n; ++j)
                ramps[r][j] = sources[r]->getNextValue();
        outRamp = ramps[0];
        wetRamp = ramps[1];
        dryRamp = ramps[2];
    }
    float* const lineL = ring.getLine (0);
    float* const lineR = ring.getLine (1);
    const int size = ring.getSize();
    int wL = ring.getWritePos (0), wR = ring.getWritePos (1);

    // Read points from the glided times, as vxDelayReadPoint gives them for times of 0 and above (the glide
    // never leaves 0..1 s): whole samples limited to 1..maxDelay, and the fraction above the whole.
    __m128d slew = _mm_load_pd (slide.state);
    const __m128d target = _mm_setr_pd ((double) timeL, (double) timeR);
    // The glide coefficient is worked out once per chunk from each side's state and target, then
    // applied each sample.
    const __m128d step = _mm_setr_pd (VxDelayTimeSlew::coefficientFrom (slide.state[0], (double) timeL, slide.rise, slide.fall),
                                      VxDelayTimeSlew::coefficientFrom (slide.state[1], (double) timeR, slide.rise, slide.fall));
    const __m128d rate = _mm_set1_pd (spec.sampleRate), oneD = _mm_set1_pd (1.0);
    const __m128d maxD = _mm_set1_pd ((double) ring.getMaxDelay());
    // Reading at w + back in the doubled ring is the same as reading at w - delay, with no wrap
    // needed.
    int backL = 0, backR = 0; // size - delay: the read sits this far ahead of w in the doubled ring
    __m128 frac;
    const auto readPoints = [&]
    {
        const __m128d d = _mm_mul_pd (slew, rate);
        // The whole part is limited to 1..maxDelay; the fraction is taken from the unclamped
        // delay.
        const __m128i whole = _mm_cvttpd_epi32 (_mm_min_pd (_mm_max_pd (d, oneD), maxD));
        frac = _mm_cvtpd_ps (_mm_sub_pd (d, _mm_cvtepi32_pd (_mm_cvttpd_epi32 (d))));
        backL = size - _mm_cvtsi128_si32 (whole);
        backR = size - _mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, _MM_SHUFFLE (1, 1, 1, 1)));
    };
    readPoints();

    // Gliding within one whole sample (see processStereoChunk): only the fraction moves, d - whole.
    const __m128d wholeD = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (_mm_mul_pd (slew, rate)));

    __m128 hp = _mm_load_ps (highPassLp.state);
    __m128 lp = _mm_load_ps (lowPassLp.state);
    const __m128 hpGain = _mm_set1_ps (highPassLp.gain), lpGain = _mm_set1_ps (lowPassLp.gain);
    const __m128 u = _mm_set1_ps (inputGain), g = _mm_set1_ps (fbGain);
    const __m128 x = _mm_set1_ps (crossGain), keep = _mm_set1_ps (1.0f - crossGain);
    const __m128 quarter = _mm_set1_ps (0.25f), wetScale = _mm_set1_ps (3.9f), one = _mm_set1_ps (1.0f);
    // Clearing the sign bit gives |z| for the soft clip.
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 outGainV = _mm_set1_ps (outGain.getTargetValue()), wetGainV = _mm_set1_ps (wetGain.getTargetValue());
    __m128 dryGainV = _mm_set1_ps (dryGain.getTargetValue());
    const __m128 zero = _mm_setzero_ps();
    // out * 0 is 0 for any finite out and NaN for NaN or infinity, so this sum stays 0 only while
    // every output is finite.
    __m128 nonFinite = zero; // stays 0 unless a sample is NaN or infinite

    for (int j = 0; j < n;)
    {
        // A run in which neither write position wraps.
        const int run = std::min ({ n - j, size - wL, size - wR });
        float* const inL = left + j;
        float* const inR = right + j;
        float* const wpL = lineL + 2 * wL;
        float* const wpR = lineR + 2 * wR;

        // Both write positions on one frame (always, unless mono blocks came between): one store per copy.
        const auto frames = [&]<bool oneFrame>()
        {
        for (int i = 0; i < run; ++i)
        {
            if constexpr (sliding)
            {
                slew = _mm_add_pd (slew, _mm_mul_pd (_mm_sub_pd (target, slew), step));
                if constexpr (glide == timesInOneSample)
                    frac = _mm_cvtpd_ps (_mm_sub_pd (_mm_mul_pd (slew, rate), wholeD));
                else
                    readPoints();
            }
            if constexpr (ramping)
            {
                outGainV = _mm_set1_ps (outRamp[j + i]);
                wetGainV = _mm_set1_ps (wetRamp[j + i]);
                dryGainV = _mm_set1_ps (dryRamp[j + i]);
            }

            const __m128 in = load (inL + i, inR + i);
            const __m128 y = readAt (wpL + 2 * (i + backL), wpR + 2 * (i + backR), frac);

            const __m128 f = _mm_mul_ps (g, _mm_add_ps (_mm_mul_ps (keep, y), _mm_mul_ps (x, swapped (y))));
            const __m128 h = _mm_sub_ps (f, onePoleStep (f, hp, hpGain));
            const __m128 z = onePoleStep (h, lp, lpGain);
            const __m128 clipped = _mm_div_ps (z, _mm_add_ps (one, _mm_and_ps (z, absMask)));
            const __m128 written = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (in, quarter), clipped), u);
            if constexpr (oneFrame)
            {
                storeFrame (wpL + 2 * i, written);
                // Each sample is also written one ring length further on. That second copy lets a
                // read up to size samples back stay contiguous.
                storeFrame (wpL + 2 * (i + size), written);
            }
            else
            {
                store (wpL + 2 * i, wpR + 2 * i, written);
                store (wpL + 2 * (i + size), wpR + 2 * (i + size), written);
            }

            const __m128 wet = _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (y, wetScale), outGainV), wetGainV);
            const __m128 out = _mm_add_ps (wet, _mm_mul_ps (in, dryGainV));
            store (inL + i, inR + i, out);
            nonFinite = _mm_add_ps (nonFinite, _mm_mul_ps (out, zero));
        }
        };

        // With equal write positions, both channels' samples are stored as one frame at the left
        // pointer.
        if (wL == wR)
            frames.template operator()<true>();
        else
            frames.template operator()<false>();

        j += run;
        VxDelayRing::advanceWritePositions (wL, wR, run, size);
    }

    ring.setWritePos (0, wL);
    ring.setWritePos (1, wR);
    if constexpr (sliding)
    {
        _mm_store_pd (slide.state, slew);
        slide.state[0] = VxDelayTimeSlew::settle (slide.state[0]);
        slide.state[1] = VxDelayTimeSlew::settle (slide.state[1]);
    }
    _mm_store_ps (highPassLp.state, hp);
    _mm_store_ps (lowPassLp.state, lp);
    // A nonzero probe, including NaN, which compares unequal to 0, makes processBlock clear the
    // block and the memory.
    probe += leftOf (nonFinite) + rightOf (nonFinite);
}

void VxFxNode_Delay::processStereoChunk (juce::dsp::AudioBlock<float>& block, float& probe)
{
    const int n = (int) block.getNumSamples();
    float* const left = block.getChannelPointer (0);
    float* const right = block.getChannelPointer (1);

    if (highPass.isSmoothing())
        highPassLp.setCutoff (highPassCutoff (highPass.getNextValue()));
    if (lowPass.isSmoothing())
        lowPassLp.setCutoff (lowPassCutoff (lowPass.getNextValue()));

    // Once both times have reached their targets (to the last bit) the read points hold. Running the glide
    // on a resting time changes nothing, so small blocks look for rest only now and then.
    if (! timesStill)
    {
        // The check for rest runs at most once per 256 samples, counted across chunks.
        restCheckCountdown -= n;
        if (restCheckCountdown <= 0)
        {
            restCheckCountdown = 256;
            timesStill = slide.isStill (0, (double) timeL) && slide.isStill (1, (double) timeR);
        }
    }

    // A glide never passes its target, so every time in this chunk lies between the state and the target. When
    // both ends fall in the same whole sample, so does every time on the way (the product and the truncation
    // are monotonic): the read frames stay put and only the fraction moves. Worth its test over a few samples.
    int glide = timesStill ? timesAtRest : timesGliding;
    // Below 8 samples the shortcut is not worth its test.
    if (glide == timesGliding && n >= 8)
    {
        const double sr = spec.sampleRate;
        // Equal truncated delays at the state and at the target mean the whole sample holds for
        // the entire chunk.
        if ((int) (slide.state[0] * sr) == (int) ((double) timeL * sr)
            && (int) (slide.state[1] * sr) == (int) ((double) timeR * sr))
            glide = timesInOneSample;
    }

    // The ramping variant reads per-sample gains; otherwise the targets are used as constants.
    const bool ramping = outGain.isSmoothing() || wetGain.isSmoothing() || dryGain.isSmoothing();
    if (glide == timesAtRest)
        ramping ? runStereo<timesAtRest, true> (left, right, n, probe) : runStereo<timesAtRest, false> (left, right, n, probe);
    else if (glide == timesInOneSample)
        ramping ? runStereo<timesInOneSample, true> (left, right, n, probe)
                : runStereo<timesInOneSample, false> (left, right, n, probe);
    else
        ramping ? runStereo<timesGliding, true> (left, right, n, probe) : runStereo<timesGliding, false> (left, right, n, probe);
}

void VxFxNode_Delay::processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // Pending changes are applied once per block, before any piece is cut.
    applyPending();

    // Two channels at most; more are outside the node's contract and pass untouched.
    auto stereo = block.getSubsetChannelBlock (0, juce::jmin<size_t> (2, block.getNumChannels()));
    if (stereo.getNumChannels() == 0)
        return;

    // Blocks larger than prepared run in pieces the buffers can hold.
    if (stereo.getNumChannels() == 2 && ring.getNumLines() == 2)
    {
        float probe = 0.0f;
        // A block that fits the buffers runs as one chunk; a longer one runs in pieces of
        // bufferSize, all sharing one probe.
        if (stereo.getNumSamples() <= (size_t) bufferSize)
            processStereoChunk (stereo, probe);
        else
            inPieces (stereo, (size_t) bufferSize, [this, &probe] (Block& sub) { processStereoChunk (sub, probe); });
        if (probe != 0.0f)
        {
            stereo.clear();
            // The ring and filter states are cleared as well, so a bad value does not keep
            // circulating through the feedback.
            clearMemory();
        }
        return;
    }

    // Mono blocks, or a ring with one line, take the stage-by-stage path, which is checked
    // afterwards for non-finite output.
    inPieces (stereo, (size_t) bufferSize, [this] (Block& sub) { processChunk (sub); });
    silenceIfNonFinite (stereo);
}

void VxFxNode_Delay::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    // The node ignores MIDI, so an empty buffer is passed.
    juce::MidiBuffer midi;
    processBlock (block, midi);
}
