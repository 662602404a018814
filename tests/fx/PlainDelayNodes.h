/*
 * Holds a stereo delay node and a modulated comb node that share one ring-buffer type, PlainRing,
 * for their per-channel delay lines. Parameter changes arrive through parameterChanged, which
 * stores a target in an atomic and sets a bit in a pending mask. Each block starts with
 * applyPending, which swaps the mask to zero and moves the flagged targets into ramps, the phasor
 * or the time state. The block is then cut into pieces no longer than the prepared scratch
 * buffers. Each piece has its dry copy taken, is replaced by the wet signal from a per-sample ring
 * loop, and has the dry mixed back. Between blocks the read and write positions and the filter
 * states live in members; within a block they live in locals.
 */
#pragma once
// The delay and comb nodes in their first, plain form: the reference the optimised nodes must match bit for bit.
#include "fx/OrletProcBase.h"
#include "fx/VxNodeHelpers.h"
#include "fx/VxOnePoleTpt.h"
#include "vx_dsp/VxPhasor.h"
#include "vx_dsp/VxSlide.h"
#include <atomic>
namespace plainform {
using namespace vxfx;
// Up to two circular lines of equal size, each with its own write position; the caller owns the
// read position and passes it to the static read and write helpers.
class PlainRing
{
public:
    // Reads reach one sample past the longest delay (interpolation), so each ring has room for that.
    void allocate (int numChannels, int newLength)
    {
        // A requested length below 2 is raised to 2, so a ring always has at least 4 positions.
        length = juce::jmax (2, newLength);
        // Two spare slots: the largest delay (size - 1) plus the interpolation neighbour one step
        // further back still fit without touching the slot about to be written.
        size = length + 2;
        // Channel counts above 2 map to 2 lines, and 0 or negative counts map to 1.
        numLines = juce::jlimit (1, 2, numChannels);
        for (int c = 0; c < 2; ++c)
        {
            // Unused lines are emptied, so getLine on them gives no usable storage; callers must
            // stay below getNumLines.
            lines[c].assign (c < numLines ? (size_t) size : 0, 0.0f);
            writePos[c] = 0;
        }
    }

    // Silence; the write positions stay.
    void clear() noexcept
    {
        for (auto& line : lines)
            std::fill (line.begin(), line.end(), 0.0f);
    }

    int getLength() const noexcept { return length; }   // N: the longest delay
    int getSize() const noexcept { return size; }       // positions in each ring
    int getNumLines() const noexcept { return numLines; }
    // For example, a length of 44100 gives size 44102 and a largest delay of 44101 samples.
    int getMaxDelay() const noexcept { return size - 1; }

    // The audio thread keeps these in locals while it runs a block and hands the positions back after.
    float* getLine (int c) noexcept { return lines[c].data(); }
    int getWritePos (int c) const noexcept { return writePos[c]; }
    void setWritePos (int c, int pos) noexcept { writePos[c] = pos; }

    // The sample delayInt positions behind w, blended by frac towards the one before it.
    static float read (const float* line, int w, int delayInt, float frac, int ringSize) noexcept
    {
        // w is the next slot to be written, so a delayInt of 1 lands on the newest sample. For
        // example, with size 10, w 3 and delayInt 5, i0 wraps from -2 to 8.
        int i0 = w - delayInt;
        if (i0 < 0)
            i0 += ringSize;
        // The older neighbour: 7 in that example, or size - 1 when i0 is 0. With delayInt at size
        // - 1, this reaches w itself, which still holds the oldest sample because reads come
        // before writes.
        const int i1 = i0 > 0 ? i0 - 1 : ringSize - 1;
        const float s0 = line[i0];
        // The effective delay is delayInt + frac samples: frac 0 gives s0 exactly, and frac 0.25
        // gives a quarter of the way to the older sample.
        return s0 + (line[i1] - s0) * frac;
    }

    static void write (float* line, int& w, float x, int ringSize) noexcept
    {
        line[w] = x;
        // Wraps to 0 after the last slot, so w always stays in 0..ringSize-1.
        if (++w >= ringSize)
            w = 0;
    }

private:
    // Lines and write positions persist across blocks; allocate is the only place that zeroes the
    // positions.
    std::vector<float> lines[2];
    int numLines = 0;
    int length = 0;
    int size = 0;
    int writePos[2] { 0, 0 };
};



// Stereo delay with free or tempo-synced times up to 1 s, gliding time changes, ping-pong cross-feed
// and a band-limited, soft-clipped feedback path.
class PlainDelay : public OrletProcBase
{
public:
    PlainDelay();
    ~PlainDelay() override;

    const juce::String getName() const override { return "Delay"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi) override;
    using OrletProcBase::processBlock;
    void parameterChanged (const juce::String& id, float value) override;
    void setBpm (float newBpm) override;
    void clearDelayBuf() override;

    // Audio thread: recomputes one side's target time from its control value and ducks the feed.
    void updateDelayTime (float value, bool left);
    void makeDelayLine (int numChannels, int ringLength);
    // Replaces the block by the wet signal.
    void processPingPongDelay (juce::dsp::AudioBlock<float>& block, double sampleRate, float inputGain, int numSamples);

    // Seconds for a time control value: free, or synced to the tempo (limited to 0..1 s).
    static float freeTimeFor (float v);
    static float syncedTimeFor (float v, float tempo);

    float getTargetTime (bool left) const noexcept { return left ? timeL : timeR; }
    int getRingLength() const noexcept { return ring.getLength(); }
    int getRingSize() const noexcept { return ring.getSize(); }

private:
    // One bit per group of targets. parameterChanged ORs a bit in from any thread, and
    // applyPending takes all bits at once on the audio thread.
    enum PendingBits : unsigned
    {
        pendingTimeL = 1u << 0,
        pendingTimeR = 1u << 1,
        pendingFeedback = 1u << 2,
        pendingCross = 1u << 3,
        pendingHighPass = 1u << 4,
        pendingLowPass = 1u << 5,
        pendingGain = 1u << 6,
        pendingMix = 1u << 7
    };

    void allocateBuffers (int numSamples);
    void applyPending();
    void processChunk (juce::dsp::AudioBlock<float>& block);
    void clearLines();
    float highPassCutoff (float h) const;
    float lowPassCutoff (float l) const;

    // Audio-thread copies of the atomics below, refreshed only when a time bit is pending.
    bool syncL = false, syncR = false;
    float valueL = 0.5f, valueR = 0.5f;
    // Target delay times in seconds, fed to the slide each block as a constant.
    float timeL = 0.3f, timeR = 0.3f;
    float tempo = 120.0f;

    PlainRing ring; // N: one second of samples

    // Per channel: the slewed time last turned into samples, and the whole and fractional delay it
    // gave. They carry over so the loop recomputes only when the slewed time moves.
    double lastTime[2] { 0.0, 0.0 };
    int readDelay[2] { 1, 1 };
    float readFraction[2] { 0.0f, 0.0f };

    // Slewed in double precision: a float slew stalls short of its target (by over a sample at 44.1 kHz,
    // hundreds at 192 kHz), so synced echoes would drift off the beat.
    vx::vxdsp::VxSlide<double> slide;
    // Scratch buffers for the per-sample slewed times and the dry copy, bufferSize samples each.
    juce::AudioBuffer<double> timeBuffer;
    juce::AudioBuffer<float> dryBuffer;
    int bufferSize = 0;

    using Ramp = vxfx::Ramp;
    // duck scales what enters the ring; outGain, dryGain and wetGain scale the output. feedback
    // and cross set the loop, and highPass and lowPass hold the filter control values (0..1)
    // rather than hertz.
    Ramp duck, outGain, feedback, cross, dryGain, wetGain, highPass, lowPass;

    VxOnePoleTpt highPassLp, lowPassLp;

    // Written by parameterChanged and setBpm, read only in applyPending.
    std::atomic<bool> syncTargetL { false }, syncTargetR { false };
    std::atomic<float> valueTargetL { 0.5f }, valueTargetR { 0.5f }, tempoTarget { 120.0f };
    std::atomic<float> feedbackTarget { 0.5f }, crossTarget { 0.0f }, highPassTarget { 0.0f }, lowPassTarget { 1.0f },
        gainTarget { 1.0f };
    vxfx::MixHandOver mixTarget { 0.0f, 0.0f };
    std::atomic<unsigned> pending { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlainDelay)
};



namespace
{
// Beats-per-minute numerators of the 22 synced steps, "1/128" to "1/1" (seconds = numerator / tempo).
constexpr float syncNumerators[22] { 1.875f, 2.4975f, 2.8125f, 3.75f, 4.995f, 5.625f, 7.5f, 9.99f,
                                     11.25f, 15.0f,  19.98f,  22.5f, 30.0f,  39.96f, 45.0f, 60.0f,
                                     79.92f, 90.0f,  120.0f,  159.84f, 180.0f, 240.0f };
} // namespace

inline PlainDelay::PlainDelay()
{
    // Registration order is the parameter index the chain addresses.
    addParameter (new FloatParameter ("fx_delay_onoff", "Delay On/Off", 0.0f, 1.0f, 0.0f, *this));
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

    // Built for 44.1 kHz here; prepareToPlay rebuilds the ring with one second at the real rate,
    // which also clears it.
    makeDelayLine (2, 44100);

    // The mix is stored before the dry and wet ramps take their start values from it.
    mixTarget.store (0.5f);

    duck.setCurrentAndTargetValue (1.0f);
    outGain.setCurrentAndTargetValue (1.0f);
    feedback.setCurrentAndTargetValue (0.5f);
    cross.setCurrentAndTargetValue (0.0f);
    dryGain.setCurrentAndTargetValue (mixTarget.getDry());
    wetGain.setCurrentAndTargetValue (mixTarget.getWet());
    highPass.setCurrentAndTargetValue (0.0f);
    lowPass.setCurrentAndTargetValue (1.0f);

    // The rate must be set before the cutoff, since lowPassCutoff reads lowPassLp.rate to cap its
    // top frequency.
    highPassLp.setRate (44100.0);
    highPassLp.setCutoff (highPassCutoff (0.0f));
    lowPassLp.setRate (44100.0);
    lowPassLp.setCutoff (lowPassCutoff (1.0f));

    // Buffers exist before the first prepare so that an early block is still safe.
    allocateBuffers ((int) spec.maximumBlockSize);
}

inline PlainDelay::~PlainDelay() = default;

inline float PlainDelay::highPassCutoff (float h) const
{
    // Exponential from 20 Hz at h = 0 to 2000 Hz at h = 1, with 200 Hz at h = 0.5.
    return 20.0f * std::pow (100.0f, h);
}

inline float PlainDelay::lowPassCutoff (float l) const
{
    // Log-linear from 150 Hz up to 15 kHz or half the rate, whichever is lower. At 44.1 kHz, l =
    // 0.5 gives sqrt(150 * 15000) = 1500 Hz.
    const double top = juce::jmin (15000.0, (double) lowPassLp.rate * 0.5);
    const double lo = std::log (150.0);
    return (float) std::exp (lo + (std::log (top) - lo) * (double) l);
}

inline void PlainDelay::makeDelayLine (int numChannels, int newRingLength)
{
    ring.allocate (numChannels, newRingLength);
}

inline void PlainDelay::allocateBuffers (int numSamples)
{
    // Never 0, so the chunking in processBlock always makes progress.
    bufferSize = juce::jmax (1, numSamples);
    timeBuffer.setSize (2, bufferSize, false, true, false);
    dryBuffer.setSize (2, bufferSize, false, true, false);
    timeBuffer.clear();
    dryBuffer.clear();
}

inline void PlainDelay::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    prepareSpec (spec, *this, sampleRate, maximumBlockSize, 2);

    // One second of samples at the new rate; the ring's write positions go back to 0.
    makeDelayLine ((int) spec.numChannels, (int) sampleRate);

    // Targets that changed before prepare are taken into the ramps before the ramps get their new
    // length.
    applyPending();
    // Ramp length in steps: 0.4 ms worth, for example floor(17.64) = 17 at 44.1 kHz. The ramps
    // step once per chunk, not once per sample.
    const int steps = (int) std::floor (0.0004 * sampleRate);
    for (auto* r : { &duck, &outGain, &feedback, &cross, &dryGain, &wetGain, &highPass, &lowPass })
        r->reset (steps);

    slide.prepare ({ sampleRate, spec.maximumBlockSize, 2 });
    slide.setSlideUp (0.1f);
    slide.setSlideDown (0.35f);

    allocateBuffers ((int) spec.maximumBlockSize);

    highPassLp.setRate (sampleRate);
    lowPassLp.setRate (sampleRate);
    // The filters restart at the current control values, so a prepare during a filter glide jumps
    // to where the glide stood.
    highPassLp.setCutoff (highPassCutoff (highPass.getCurrentValue()));
    lowPassLp.setCutoff (lowPassCutoff (lowPass.getCurrentValue()));

    // Clears the ring, scratch buffers and filter states before the times are recomputed for the
    // new rate and tempo.
    reset();

    updateDelayTime (valueL, true);
    updateDelayTime (valueR, false);
    // -1 never equals a slewed time, which stays within 0..1 s, so the first sample after prepare
    // always recomputes the read position.
    lastTime[0] = lastTime[1] = -1.0;
}

inline void PlainDelay::clearLines()
{
    ring.clear();
    highPassLp.clear();
    lowPassLp.clear();
}

inline void PlainDelay::reset()
{
    timeBuffer.clear();
    dryBuffer.clear();
    clearLines();
}

inline void PlainDelay::clearDelayBuf()
{
    clearLines();
}

inline float PlainDelay::freeTimeFor (float v)
{
    // v is clamped to 0..1. At v = 1 the exponent is 0 and the time is 1 s; lower values shrink
    // the time exponentially.
    return juce::dsp::FastMathApproximations::exp (3.506558f * (juce::jlimit (0.0f, 1.0f, v) - 1.0f));
}

inline float PlainDelay::syncedTimeFor (float v, float tempoBpm)
{
    // v picks one of 22 steps. For example, v = 0.5 gives floor(10.99995) = 10, so the time is
    // syncNumerators[10] / tempo.
    const int step = juce::jlimit (0, 21, (int) std::floor (21.9999f * juce::jlimit (0.0f, 1.0f, v)));
    // A tempo of 0 (or no tempo at all) would make the time infinite: it takes the longest time.
    if (! (tempoBpm > 0.0f))
        return 1.0f;
    // At 120 BPM, v = 1 picks 240 / 120 = 2 s, which is clamped to 1 s to fit the ring.
    return juce::jlimit (0.0f, 1.0f, syncNumerators[step] / tempoBpm);
}

inline void PlainDelay::updateDelayTime (float value, bool left)
{
    const bool synced = left ? syncL : syncR;
    const float t = synced ? syncedTimeFor (value, tempo) : freeTimeFor (value);
    (left ? timeL : timeR) = t;

    // Each time change dips the ring input to 0.7. Once the dip has settled, processChunk aims the
    // duck back at 1, which softens the jump while the slide moves the read point.
    if (duck.getTargetValue() != 0.7f)
        duck.setTargetValue (0.7f);
}

inline void PlainDelay::setBpm (float newBpm)
{
    // Both sides are flagged, so a synced side re-times on the next block. A free side gets the
    // same time again, but the duck dip still fires.
    bpm = newBpm;
    tempoTarget.store (newBpm);
    pending.fetch_or (pendingTimeL | pendingTimeR);
}

inline void PlainDelay::parameterChanged (const juce::String& id, float value)
{
    const float v = juce::jlimit (0.0f, 1.0f, value);

    if (id == "fx_delay_timel")
    {
        valueTargetL.store (v);
        pending.fetch_or (pendingTimeL);
    }
    else if (id == "fx_delay_timelsync")
    {
        // The raw value is tested, not the clamped one: any positive value means synced.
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
        // Maps 0..1 to 0.01..1.05. Loop gain can go above unity; the soft clip in the loop bounds
        // the feedback.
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
        // Output make-up from 1x at 0 to 3.5x at 1.
        gainTarget.store (1.0f + 2.5f * std::pow (v, 1.1f));
        pending.fetch_or (pendingGain);
    }
    else if (id == "fx_delay_mix")
    {
        mixTarget.store (v);
        pending.fetch_or (pendingMix);
    }
}

inline void PlainDelay::applyPending()
{
    // A change that lands after this exchange sets its bit again and is picked up on the next
    // block.
    const auto bits = pending.exchange (0);
    if (bits == 0)
        return;

    if ((bits & (pendingTimeL | pendingTimeR)) != 0)
    {
        // Both sides' values, sync flags and the tempo are refreshed together, but only flagged
        // sides are re-timed. With only the left bit set, valueR updates while timeR keeps its old
        // time.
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
    // dryGain and wetGain get their targets together from the mix hand-over.
    if ((bits & pendingMix) != 0)
        mixTarget.applyTo (dryGain, wetGain);
}

inline void PlainDelay::processPingPongDelay (juce::dsp::AudioBlock<float>& block, double sampleRate, float inputGain,
                                          int numSamples)
{
    // Work is capped at the scratch buffer length; processChunk never passes more, since its
    // pieces come from inPieces.
    const int n = juce::jmin (numSamples, (int) block.getNumSamples(), bufferSize);
    // Only channels that have a ring line are processed; a mono ring leaves a second block channel
    // untouched.
    const int channels = juce::jmin ((int) block.getNumChannels(), ring.getNumLines(), 2);
    if (n <= 0 || channels == 0)
        return;

    // Feedback and cross step once per call, so they hold steady within a chunk.
    const float g = feedback.getNextValue();
    const float x = cross.getNextValue();

    auto* tl = timeBuffer.getWritePointer (0);
    auto* tr = timeBuffer.getWritePointer (1);
    // The slide turns the constant target into a per-sample glide, so a time change moves the read
    // point gradually instead of jumping.
    std::fill (tl, tl + n, (double) timeL);
    std::fill (tr, tr + n, (double) timeR);
    juce::dsp::AudioBlock<double> times (timeBuffer.getArrayOfWritePointers(), 2, (size_t) n);
    slide.processBlock (times, n);

    const double* slewed[2] { tl, tr };
    float* data[2] { block.getChannelPointer (0), channels > 1 ? block.getChannelPointer (1) : nullptr };
    const int maxDelay = ring.getMaxDelay();
    const int size = ring.getSize();

    // Locals for everything touched per sample: the ring writes cannot alias them, so they stay in registers.
    float* line[2] { ring.getLine (0), ring.getLine (1) };
    int w[2] { ring.getWritePos (0), ring.getWritePos (1) };
    int delayInt[2] { readDelay[0], readDelay[1] };
    float frac[2] { readFraction[0], readFraction[1] };
    double seen[2] { lastTime[0], lastTime[1] };
    float hpState[2] { highPassLp.state[0], highPassLp.state[1] };
    float lpState[2] { lowPassLp.state[0], lowPassLp.state[1] };
    const float hpGain = highPassLp.gain, lpGain = lowPassLp.gain;

    for (int j = 0; j < n; ++j)
    {
        float y[2] { 0.0f, 0.0f };

        for (int c = 0; c < channels; ++c)
        {
            const double t = slewed[c][j];
            // Conversion runs only while the slewed time is moving; once it settles, the stored
            // whole and fractional delay are reused.
            if (t != seen[c])
            {
                const double d = t * sampleRate;
                const double fl = std::floor (d);
                // At least 1 sample and at most the ring's largest delay. For example, 0.30001 s
                // at 44.1 kHz is 13230.441 samples, giving delayInt 13230 and frac 0.441.
                delayInt[c] = juce::jlimit (1, maxDelay, (int) juce::jlimit (0.0, (double) maxDelay, fl));
                frac[c] = (float) juce::jlimit (0.0, 1.0, d - fl);
                seen[c] = t;
            }

            y[c] = PlainRing::read (line[c], w[c], delayInt[c], frac[c], size);
        }

        float fb[2] { 0.0f, 0.0f };
        if (channels == 2)
        {
            // Cross-feed: with x = 0, each side feeds itself; with x = 1, left echoes go to the
            // right line and right to the left; x = 0.5 sends the average to both.
            const float f[2] { g * ((1.0f - x) * y[0] + x * y[1]), g * ((1.0f - x) * y[1] + x * y[0]) };
            for (int c = 0; c < 2; ++c)
            {
                // High-pass made as the input minus its one-pole low-pass.
                const float h = f[c] - VxOnePoleTpt::step (f[c], hpState[c], hpGain);
                const float z = VxOnePoleTpt::step (h, lpState[c], lpGain);
                // Soft clip keeps every feedback sample below 1 in size: z = 1 gives 0.5, and z =
                // 3 gives 0.75.
                fb[c] = z / (1.0f + std::abs (z));
            }
        }
        else
        {
            // Mono: no cross-feed and no high-pass, only the low-pass and the soft clip; hpState
            // is left as it was.
            const float z = VxOnePoleTpt::step (g * y[0], lpState[0], lpGain);
            fb[0] = z / (1.0f + std::abs (z));
        }

        for (int c = 0; c < channels; ++c)
        {
            // The duck gain scales both the new input and the feedback, so a dip also shortens the
            // tail for its length.
            PlainRing::write (line[c], w[c], (data[c][j] + fb[c]) * inputGain, size);
            // Replaces the input with the line's output, so the block holds only the wet signal.
            data[c][j] = y[c];
        }
    }

    // Hands the locals back to the members so the next call continues from the same positions and
    // filter states.
    for (int c = 0; c < 2; ++c)
    {
        ring.setWritePos (c, w[c]);
        readDelay[c] = delayInt[c];
        readFraction[c] = frac[c];
        lastTime[c] = seen[c];
        highPassLp.state[c] = hpState[c];
        lowPassLp.state[c] = lpState[c];
    }
}

inline void PlainDelay::processChunk (juce::dsp::AudioBlock<float>& block)
{
    const auto n = block.getNumSamples();

    // The filter cutoffs follow their ramps one step per chunk, and only while those ramps are
    // still moving.
    if (highPass.isSmoothing())
        highPassLp.setCutoff (highPassCutoff (highPass.getNextValue()));
    if (lowPass.isSmoothing())
        lowPassLp.setCutoff (lowPassCutoff (lowPass.getNextValue()));

    auto dry = captureDry (dryBuffer, block);

    // The ring input is cut to a quarter here, and the wet output is raised 3.9x below.
    block.multiplyBy (0.25f);

    const float u = duck.getNextValue();
    // The dip ends only after the ramp has reached 0.7. A new time change before then keeps the
    // target at 0.7, so the return to 1 waits for it.
    if (! duck.isSmoothing() && duck.getTargetValue() == 0.7f)
        duck.setTargetValue (1.0f);

    processPingPongDelay (block, spec.sampleRate, u, (int) n);

    block.multiplyBy (3.9f);
    block.multiplyBy (outGain);
    block.multiplyBy (wetGain);
    // The dry copy was taken before the quarter cut, so it keeps its full level before the dry
    // gain.
    dry.multiplyBy (dryGain);
    block.add (dry);
}

inline void PlainDelay::processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // Targets are applied once per block, before any piece is processed.
    applyPending();

    // Two channels at most; more are outside the node's contract and pass untouched.
    auto stereo = block.getSubsetChannelBlock (0, juce::jmin<size_t> (2, block.getNumChannels()));
    if (stereo.getNumChannels() == 0)
        return;

    // Blocks larger than prepared run in pieces the buffers can hold.
    inPieces (stereo, (size_t) bufferSize, [this] (Block& sub) { processChunk (sub); });
    // Checked once over the whole stereo block after all pieces are done.
    silenceIfNonFinite (stereo);
}

inline void PlainDelay::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    // An empty MIDI buffer, since the delay does not read MIDI.
    juce::MidiBuffer midi;
    processBlock (block, midi);
}



// Modulated comb: a short stereo delay (0.15 to 15 ms) swept by an LFO, with band-limited feedback.
class PlainComb : public OrletProcBase
{
public:
    PlainComb();
    ~PlainComb() override;

    const juce::String getName() const override { return "Comb"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi) override;
    using OrletProcBase::processBlock;
    void parameterChanged (const juce::String& id, float value) override;
    void clearDelayBuf() override;

    // Replaces the context's block by the wet signal; level has no effect.
    void processComb (const juce::dsp::ProcessContextReplacing<float>& context, float level, float inputGain);
    void makeDelayLine (int numChannels, int ringLength);

    int getRingLength() const noexcept { return ring.getLength(); }
    int getRingSize() const noexcept { return ring.getSize(); }

private:
    // The delay control and the wave choice have no bits: applyPending copies them on every call.
    enum PendingBits : unsigned
    {
        pendingRate = 1u << 0,
        pendingDepth = 1u << 1,
        pendingWidth = 1u << 2,
        pendingFeedback = 1u << 3,
        pendingPolarity = 1u << 4,
        pendingMix = 1u << 5
    };

    void allocateBuffers (int numSamples);
    void applyPending();
    void runBlock (juce::dsp::AudioBlock<float>& block, float wetScale);
    void mixChunk (juce::dsp::AudioBlock<float>& block, float wetScale);
    void clearLines();

    using Ramp = vxfx::Ramp;
    // depth, feedback and polarity step once per processComb call; dryGain and wetGain go to
    // mixInDry.
    Ramp depth, feedback, polarity, width, dryGain, wetGain;
    float delayControl = 0.3f;
    int waveIndex = 0;

    PlainRing ring; // N: half a second of samples

    // The delay from the last LFO update, held for the next samples until updateCountdown runs
    // out.
    int lfoDelay[2] { 1, 1 };
    float lfoFraction[2] { 0.0f, 0.0f };
    // Samples left before the next LFO update. It starts at 0, so the first sample updates.
    int updateCountdown = 0;

    // Samples per millisecond (rate / 1000) and samples in 30 ms (0.03 * rate), here at 44.1 kHz.
    float excursionScale = 44.1f;
    float delayScale = 1323.0f;

    VxOnePoleTpt highPassLp, lowPass;

    // Slewed in double precision: a float slew stalls short of its target (a few samples at 192 kHz).
    vx::vxdsp::VxSlide<double> slide;
    vx::vxdsp::VxPhasor<float> phasor;
    juce::dsp::LookupTableTransform<float> waveTables[2];

    juce::AudioBuffer<float> dryBuffer, phaseBuffer;
    juce::AudioBuffer<double> delayBuffer;
    int bufferSize = 0;

    std::atomic<float> rateTarget { 0.1f }, depthTarget { 0.5f }, widthTarget { 0.0f }, feedbackTarget { 0.5f },
        polarityTarget { 2.0f }, delayTarget { 0.3f };
    vxfx::MixHandOver mixTarget { 0.5f, 0.5f };
    std::atomic<int> waveTarget { 0 };
    std::atomic<unsigned> pending { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlainComb)
};



inline PlainComb::PlainComb()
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
    // Half a second at 44.1 kHz; prepareToPlay rebuilds it at the real rate.
    makeDelayLine (2, 22050);

    phasor.setSecondChannelOffset (0.0f);
    phasor.jumpToRate (0.1f);

    // Wave 0 is a squared triangle: 0 at the ends of the cycle and 1 at phase 0.5.
    waveTables[0].initialise ([] (float p) { return juce::square (1.0f - 2.0f * std::abs (p - 0.5f)); },
                              0.0f, 1.0f, 128);
    // Wave 1 is a cosine-sum bump, also 0 at the ends and 1 at phase 0.5, clamped into 0..1. Both
    // tables sample 128 points over one phase cycle.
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

inline PlainComb::~PlainComb() = default;

inline void PlainComb::makeDelayLine (int numChannels, int newRingLength)
{
    ring.allocate (numChannels, newRingLength);
}

inline void PlainComb::allocateBuffers (int numSamples)
{
    bufferSize = juce::jmax (1, numSamples);
    dryBuffer.setSize (2, bufferSize, false, true, false);
    delayBuffer.setSize (1, bufferSize, false, true, false);
    phaseBuffer.setSize (2, bufferSize, false, true, false);
    dryBuffer.clear();
    delayBuffer.clear();
    phaseBuffer.clear();
}

inline void PlainComb::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    prepareSpec (spec, *this, sampleRate, maximumBlockSize, 2);

    // The same formulas as the constructor, now at the real rate: 48 for a rate of 48 kHz, and
    // 1440 samples for 30 ms.
    excursionScale = (float) (sampleRate / 1000.0);
    delayScale = (float) (0.03 * sampleRate);
    // The rate is truncated to an int and then halved, for example 24000 at 48 kHz.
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
    // The 7 kHz low-pass is capped at half the rate.
    lowPass.setCutoff ((float) juce::jmin (7000.0, sampleRate * 0.5));

    // Depth glides over 2 ms worth of steps (88 at 44.1 kHz); the other ramps use 0.4 ms worth
    // (17).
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

inline void PlainComb::clearLines()
{
    ring.clear();
    highPassLp.clear();
    lowPass.clear();
}

inline void PlainComb::reset()
{
    clearLines();
}

inline void PlainComb::clearDelayBuf()
{
    clearLines();
}

inline void PlainComb::parameterChanged (const juce::String& id, float value)
{
    const float v = juce::jlimit (0.0f, 1.0f, value);

    if (id == "fx_comb_rate")
    {
        // Exponential in v; v = 0.5 gives exp(0) = 1.
        rateTarget.store (std::exp (5.9914646f * v - 2.9957323f));
        pending.fetch_or (pendingRate);
    }
    else if (id == "fx_comb_wave")
    {
        // The clamped value is truncated, so only exactly 1 selects wave 1 and any value below it
        // selects wave 0.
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
        // Maps 0..1 to 0.005..0.5. Times the 30 ms scale, that gives 0.15 to 15 ms of base delay.
        delayTarget.store (0.005f + 0.495f * v);
    }
    else if (id == "fx_comb_fb")
    {
        // Maps 0..1 to 0.3..0.995 along a square-root curve.
        feedbackTarget.store (0.3f + 0.695f * std::sqrt (v));
        pending.fetch_or (pendingFeedback);
    }
    else if (id == "fx_comb_fbp")
    {
        // Polarity 2 or 0; processComb subtracts 1 to get +1 or -1, and the ramp passes through 0
        // while flipping, so the flip fades.
        polarityTarget.store (value <= 0.0f ? 2.0f : 0.0f);
        pending.fetch_or (pendingPolarity);
    }
    else if (id == "fx_comb_dw")
    {
        mixTarget.store (v);
        pending.fetch_or (pendingMix);
    }
}

inline void PlainComb::applyPending()
{
    // Read before the pending check, so these refresh on every block even when no bit is set.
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

inline void PlainComb::processComb (const juce::dsp::ProcessContextReplacing<float>& context, float, float inputGain)
{
    auto block = context.getOutputBlock();
    const int total = (int) block.getNumSamples();

    // Longer blocks than the scratch buffers hold run in pieces.
    if (total > bufferSize)
    {
        // Each piece reenters this method with a length that fits the scratch buffers.
        inPieces (block, (size_t) bufferSize, [this, inputGain] (Block& sub)
                  { processComb (juce::dsp::ProcessContextReplacing<float> (sub), 1.0f, inputGain); });
        return;
    }

    const int n = total;
    // At most the ring's line count, which is 1 or 2.
    const int channels = juce::jmin ((int) block.getNumChannels(), ring.getNumLines());
    if (n == 0)
        return;

    const float d = depth.getNextValue();
    const float g = feedback.getNextValue();
    // Between +1 and -1; it is 0 at the midpoint of a polarity glide.
    const float sign = polarity.getNextValue() - 1.0f;

    auto* slewed = delayBuffer.getWritePointer (0);
    std::fill (slewed, slewed + n, (double) delayControl);
    juce::dsp::AudioBlock<double> delayBlock (delayBuffer.getArrayOfWritePointers(), 1, (size_t) n);
    slide.processBlock (delayBlock, n);

    // Width sets the right channel's phase offset: up to half a cycle at width 1, so the two
    // sweeps then run in opposite phase.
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
        // The LFO delay is recomputed once every 4 samples. The count 4 goes to 3, then 2, then 1,
        // and the sample after that recomputes. The count carries across blocks.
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
                // Base delay plus a sweep of up to depth milliseconds. At 44.1 kHz with full depth
                // 0.95 at the wave peak and control 0.5, that is 0.95 * 44.1 + 661.5 = 703.395
                // samples.
                const float delay = m * excScale + base;
                const float fl = std::floor (delay);
                // Both LFO channels are always computed, even when only one channel is processed.
                delayInt[k] = juce::jlimit (1, maxDelay, (int) fl);
                frac[k] = juce::jlimit (0.0f, 1.0f, delay - fl);
            }
            countdown = 4;
        }

        for (int c = 0; c < channels; ++c)
        {
            const float y = PlainRing::read (line[c], w[c], delayInt[c], frac[c], size);

            // Feedback: high-pass (input minus a 55 Hz low-pass), then the low-pass.
            const float u = g * y * sign;
            const float h = u - VxOnePoleTpt::step (u, hpState[c], hpGain);
            const float f = VxOnePoleTpt::step (h, lpState[c], lpGain);

            // Each channel feeds back only into its own line; there is no cross-feed in the comb.
            PlainRing::write (line[c], w[c], (data[c][j] + f) * inputGain, size);

            data[c][j] = y;
        }
    }

    // Hands the per-sample locals back to the members so the next call continues without a jump.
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

inline void PlainComb::mixChunk (juce::dsp::AudioBlock<float>& block, float wetScale)
{
    const auto dry = captureDry (dryBuffer, block);

    processComb (juce::dsp::ProcessContextReplacing<float> (block), 1.0f, 1.0f);

    // processBlock uses a 1.3x wet scale; process leaves the wet level unchanged.
    if (wetScale != 1.0f)
        block.multiplyBy (wetScale);

    // Dry and wet are blended with the mix ramps after the wet scale.
    mixInDry (block, dry, wetGain, dryGain);
}

inline void PlainComb::runBlock (juce::dsp::AudioBlock<float>& block, float wetScale)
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

inline void PlainComb::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    runBlock (block, 1.0f);
}

inline void PlainComb::processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer&)
{
    // The same path as process, but with the wet signal raised 1.3x.
    runBlock (block, 1.3f);
}
} // namespace plainform
