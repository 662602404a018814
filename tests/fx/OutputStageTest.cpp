/*
 * Tests the main output stage. At default settings it passes audio bit-exact behind a 44-sample
 * look-ahead at 44.1 kHz. Also covered are the width values and their block-by-block glide, gain
 * on a mono buffer, gain and level targets and ramps, the limiter's delay and ceiling, oversized
 * blocks, non-finite parameter values, and parameter writes from another thread. Parameters are
 * set through parameterChanged with string IDs. Out holds a prepared stage and a reused buffer,
 * and runs blocks of constant left and right values.
 */
#include <gtest/gtest.h>
#include <thread>
#include "FxTestHelpers.h"
#include "fx/Vandra_MainOutProc.h"

namespace
{
// -0.1 dB is a gain of about 0.98855, the limit every limited peak must stay under.
const float ceiling = juce::Decibels::decibelsToGain (-0.1f);

struct Out
{
    // The stage is prepared in the constructor, so later parameterChanged calls reach an already
    // prepared stage.
    Out (double rate, int block) : blockSize (block) { stage.prepareToPlay (rate, block); }

    // One block of constant left and right values; returns the buffer.
    juce::AudioBuffer<float>& run (float l, float r, int n = -1)
    {
        // n defaults to the prepared block size but may exceed it, as the oversized-block test
        // does.
        n = n < 0 ? blockSize : n;
        // avoidReallocating keeps the storage when the size shrinks. Old contents are not kept,
        // since both channels are filled right after.
        buf.setSize (2, n, false, false, true);
        juce::FloatVectorOperations::fill (buf.getWritePointer (0), l, n);
        juce::FloatVectorOperations::fill (buf.getWritePointer (1), r, n);
        stage.processBlock (buf, midi);
        return buf;
    }

    int blockSize;
    Vandra_MainOutProc stage;
    juce::AudioBuffer<float> buf;
    juce::MidiBuffer midi;
};
} // namespace

TEST (Vandra_MainOutProc, DefaultsPassTheSignalBitExactAfterTheLookAhead)
{
    Out o (44100.0, 256);
    EXPECT_EQ (o.stage.getName(), "Main Output");
    const auto l = fxtest::sine (256 * 6, 330.0, 44100.0, 0.7f);
    const auto r = fxtest::sine (256 * 6, 170.0, 44100.0, 0.4f);
    std::vector<float> outL, outR;
    for (int b = 0; b < 6; ++b)
    {
        o.buf.setSize (2, 256);
        o.buf.copyFrom (0, 0, l.data() + b * 256, 256);
        o.buf.copyFrom (1, 0, r.data() + b * 256, 256);
        o.stage.processBlock (o.buf, o.midi);
        outL.insert (outL.end(), o.buf.getReadPointer (0), o.buf.getReadPointer (0) + 256);
        outR.insert (outR.end(), o.buf.getReadPointer (1), o.buf.getReadPointer (1) + 256);
    }
    // The first 44 output samples come from the cleared look-ahead. After that, each output sample
    // equals the input 44 samples earlier, even across block boundaries.
    for (size_t i = 44; i < outL.size(); ++i)
    {
        ASSERT_EQ (outL[i], l[i - 44]) << i;
        ASSERT_EQ (outR[i], r[i - 44]) << i;
    }
}

TEST (Vandra_MainOutProc, WidthValues)
{
    struct Case
    {
        float param, l, r, expectL, expectR;
    };
    // Above width 1 the mid scale becomes 1/(1 + w) instead of 1/2. For the input (1, 0) this
    // keeps the left output at (1 + 1.99) / 2.99 = 1.
    const float m199 = 1.0f / 2.99f, s199 = 1.99f / 2.99f;
    const Case cases[] = {
        { 1.0f, 0.8f, 0.2f, 0.8f, 0.2f },                                  // unchanged
        { 0.0f, 0.8f, 0.2f, 0.5f, 0.5f },                                  // mono: (L + R) / 2
        { 0.5f, 0.8f, 0.0f, 0.4f * 1.0f + 0.4f * 0.5f, 0.4f - 0.4f * 0.5f }, // m = 0.4, s = -0.2
        { 2.0f, 1.0f, 0.0f, m199 + s199, m199 - s199 },                    // 2 is taken as 1.99
        { 1.99f, 1.0f, 0.0f, m199 + s199, m199 - s199 },
    };
    for (const auto& c : cases)
    {
        Vandra_MainOutProc stage;
        stage.parameterChanged ("out_width", c.param); // before preparation the width jumps
        stage.prepareToPlay (44100.0, 128);
        juce::AudioBuffer<float> buf (2, 128);
        juce::MidiBuffer midi;
        // The first block fills the look-ahead with the constant, so sample 100 of the second
        // block comes from constant input only.
        for (int b = 0; b < 2; ++b)
        {
            juce::FloatVectorOperations::fill (buf.getWritePointer (0), c.l, 128);
            juce::FloatVectorOperations::fill (buf.getWritePointer (1), c.r, 128);
            stage.processBlock (buf, midi);
        }
        EXPECT_NEAR (buf.getSample (0, 100), c.expectL, 1e-6f) << c.param;
        EXPECT_NEAR (buf.getSample (1, 100), c.expectR, 1e-6f) << c.param;
    }
}

TEST (Vandra_MainOutProc, WidthGlidesOneStepPerBlock)
{
    Out o (44100.0, 64);
    // Set after prepare, so the width glides from 1 to 0 in 17 steps, one per block.
    o.stage.parameterChanged ("out_width", 0.0f);
    for (int b = 1; b <= 20; ++b)
    {
        auto& buf = o.run (1.0f, 0.0f);
        // For example, block 5 expects 1 - 5/17, about 0.706. From block 17 on, the width is 0.
        const auto w = b < 17 ? 1.0f - (float) b / 17.0f : 0.0f;
        EXPECT_NEAR (o.stage.getWidth().getCurrentWidth(), w, 1e-6f) << b;
        // The block's own samples (past the 44-sample look-ahead) carry that block's coefficients.
        const auto mid = 1.0f / juce::jmax (2.0f, w + 1.0f);
        // For width at or below 1, mid is 0.5, so the input (1, 0) gives 0.5(1 + w) and 0.5(1 -
        // w). With w = 0.706 that is 0.853 and 0.147.
        EXPECT_NEAR (buf.getSample (0, 63), mid + mid * w, 1e-5f) << b;
        EXPECT_NEAR (buf.getSample (1, 63), mid - mid * w, 1e-5f) << b;
    }
}

TEST (Vandra_MainOutProc, MonoBufferSkipsWidthOnly)
{
    Out o (44100.0, 128);
    o.stage.parameterChanged ("out_width", 0.0f);
    o.stage.parameterChanged ("out_gain", 6.0f);
    Vandra_MainOutProc fresh;
    fresh.parameterChanged ("out_width", 0.0f);
    fresh.parameterChanged ("out_gain", 6.0f);
    // Both values are set before prepare, as in WidthValues.
    fresh.prepareToPlay (44100.0, 128);
    juce::AudioBuffer<float> mono (1, 128);
    juce::MidiBuffer midi;
    for (int b = 0; b < 2; ++b)
    {
        juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.1f, 128);
        fresh.processBlock (mono, midi);
    }
    // One channel: width has no effect, but the 6 dB gain does: 0.1 x 1.99526, about 0.1995.
    EXPECT_NEAR (mono.getSample (0, 100), 0.1f * juce::Decibels::decibelsToGain (6.0f), 1e-6f);
}

TEST (Vandra_MainOutProc, GainAndLevelValues)
{
    struct Case
    {
        const char* id;
        float value, factor;
    };
    // Gain is in dB. Level maps 0..1 to 60 v^0.4 - 60 dB, clamped to the ends: 0.5 gives about
    // -14.53 dB, a factor of about 0.188, while -1 and 2 give 0.001 and 1.
    const Case cases[] = {
        { "out_gain", 0.0f, 1.0f },   { "out_gain", 12.0f, 3.98107f }, { "out_gain", 6.0f, 1.99526f },
        { "out_lev", 1.0f, 1.0f },    { "out_lev", 0.0f, 0.001f },     { "out_lev", 0.5f, std::pow (10.0f, (60.0f * std::pow (0.5f, 0.4f) - 60.0f) / 20.0f) },
        { "out_lev", -1.0f, 0.001f }, { "out_lev", 2.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        Vandra_MainOutProc stage;
        stage.parameterChanged (c.id, c.value);
        // Only the targets are read, and the stage is not prepared first.
        const auto target = juce::String (c.id) == "out_gain" ? stage.getTargetGain() : stage.getTargetLevel();
        // The tolerance is relative, 0.01 % of the expected factor.
        EXPECT_NEAR (target, c.factor, c.factor * 1e-4f) << c.id << " " << c.value;
    }
    EXPECT_EQ (Vandra_MainOutProc::levelToGain (1.0f), 1.0f);
}

TEST (Vandra_MainOutProc, GainAndLevelRampLengths)
{
    // 0.01 s in single precision: 440 samples at 44.1 kHz, 479 at 48 kHz.
    for (const auto& [rate, len] : { std::pair { 44100.0, 440 }, std::pair { 48000.0, 479 } })
    {
        for (const auto* id : { "out_gain", "out_lev" })
        {
            // 1024 samples hold the longest check: offset 48 + 479 + 5 at 48 kHz.
            Out o (rate, 1024);
            // The first block fills the look-ahead with 0.1, so every delayed sample in the next
            // block is 0.1 before its ramp gain.
            o.run (0.1f, 0.1f);
            const auto isGain = juce::String (id) == "out_gain";
            o.stage.parameterChanged (id, isGain ? 12.0f : 0.0f);
            const auto target = isGain ? o.stage.getTargetGain() : o.stage.getTargetLevel();
            auto& buf = o.run (0.1f, 0.1f);

            // The gain ramp acts before the look-ahead delay, the level ramp after it.
            const auto offset = isGain ? (int) ((float) rate * 0.001f) : 0;
            const auto* d = buf.getReadPointer (0);
            // Sample k carries 1 + step (k + 1), so it reaches the target exactly at k = len - 1.
            // For 12 dB at 44.1 kHz, step is 2.98107 / 440, about 0.00678.
            const auto step = (target - 1.0f) / (float) len;
            for (int k : { 0, len / 2, len - 2 })
                EXPECT_NEAR (d[offset + k], 0.1f * (1.0f + step * (float) (k + 1)), 1e-5f) << id << " " << rate << " " << k;
            EXPECT_NEAR (d[offset + len - 1], 0.1f * target, 1e-6f) << id << " " << rate;
            EXPECT_NEAR (d[offset + len + 5], 0.1f * target, 1e-6f) << id << " " << rate;
        }
    }
}

TEST (Vandra_MainOutProc, LimiterDelayAppliesWhenOff)
{
    // With the limiter off, the delay is still the truncated 1 ms look-ahead: rate / 1000 samples.
    for (const auto& [rate, delay] : { std::pair { 44100.0, 44 }, std::pair { 48000.0, 48 }, std::pair { 96000.0, 96 } })
    {
        Out o (rate, 512);
        EXPECT_FALSE (o.stage.isLimiterOn());
        o.buf.setSize (2, 512);
        o.buf.clear();
        o.buf.setSample (0, 10, 3.0f);
        o.stage.processBlock (o.buf, o.midi);
        // A 3.0 spike comes out unchanged at sample 10 + delay, and sample 10 itself comes from
        // the cleared look-ahead.
        EXPECT_EQ (o.buf.getSample (0, 10 + delay), 3.0f) << rate; // delayed, not limited
        EXPECT_EQ (o.buf.getSample (0, 10), 0.0f);
    }
}

TEST (Vandra_MainOutProc, LimiterHoldsTheCeilingWithGain)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        Out o (rate, 256);
        o.stage.parameterChanged ("out_limit", 1.0f);
        o.stage.parameterChanged ("out_gain", 12.0f);
        EXPECT_TRUE (o.stage.isLimiterOn());
        // 0.9 x 3.98 gives peaks near 3.58 before the limiter. Only whole 256-sample blocks run,
        // for example 86 at 44.1 kHz.
        const auto sig = fxtest::sine ((int) rate / 2, 60.0, rate, 0.9f);
        float peak = 0.0f;
        for (size_t start = 0; start + 256 <= sig.size(); start += 256)
        {
            o.buf.setSize (2, 256);
            o.buf.copyFrom (0, 0, sig.data() + start, 256);
            o.buf.copyFrom (1, 0, sig.data() + start, 256);
            o.stage.processBlock (o.buf, o.midi);
            peak = juce::jmax (peak, fxtest::maxAbs (o.buf.getReadPointer (0), 256), fxtest::maxAbs (o.buf.getReadPointer (1), 256));
        }
        EXPECT_LE (peak, ceiling) << rate;
        // The peak must also stay above 0.95, so the limiter holds the level near the ceiling
        // rather than far below it.
        EXPECT_GT (peak, 0.95f) << rate;
    }
}

TEST (Vandra_MainOutProc, BlocksLargerThanPreparedAreSafe)
{
    Out o (44100.0, 64);
    o.stage.parameterChanged ("out_width", 0.3f);
    o.stage.parameterChanged ("out_limit", 1.0f);
    // 20000 samples against a prepared 64, with both constants above the ceiling after width 0.3.
    auto& buf = o.run (2.0f, -1.5f, 20000);
    EXPECT_LE (fxtest::maxAbs (buf.getReadPointer (0), 20000), ceiling);
    EXPECT_LE (fxtest::maxAbs (buf.getReadPointer (1), 20000), ceiling);
    // On a steady over-level input, the last sample's magnitude settles within 0.002 of the
    // ceiling.
    EXPECT_NEAR (std::abs (buf.getSample (0, 19999)), ceiling, 2e-3f);
}

TEST (Vandra_MainOutProc, NonFiniteParameterValuesAreIgnored)
{
    Out o (44100.0, 64);
    o.stage.parameterChanged ("out_gain", 6.0f);
    // The NaN is ignored, so the 6 dB target set just before stays.
    o.stage.parameterChanged ("out_gain", std::numeric_limits<float>::quiet_NaN());
    o.stage.parameterChanged ("out_width", std::numeric_limits<float>::infinity());
    EXPECT_NEAR (o.stage.getTargetGain(), 1.99526f, 1e-4f);
    auto& buf = o.run (0.1f, 0.1f);
    EXPECT_TRUE (std::isfinite (buf.getSample (0, 63)));
}

// Output parameters written on the message thread while the audio thread runs; also run under ThreadSanitizer.
TEST (Vandra_MainOutProc, ConcurrentParameterWrites)
{
    Vandra_MainOutProc stage;
    stage.prepareToPlay (48000.0, 128);
    std::atomic<bool> stop { false };
    // Only the audio thread writes peak. The main thread reads it after join.
    std::atomic<float> peak { 0.0f };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buf (2, 128);
        juce::MidiBuffer midi;
        const auto src = fxtest::sine (128, 100.0, 48000.0, 1.5f);
        while (! stop.load())
        {
            buf.copyFrom (0, 0, src.data(), 128);
            buf.copyFrom (1, 0, src.data(), 128);
            stage.processBlock (buf, midi);
            // The peak is recorded only while the stage reports the limiter on.
            if (stage.isLimiterOn())
                peak = juce::jmax (peak.load(), fxtest::maxAbs (buf.getReadPointer (0), 128));
        }
    });
    juce::Random rng (5);
    for (int i = 0; i < 300; ++i)
    {
        stage.parameterChanged ("out_width", rng.nextFloat() * 2.0f);
        stage.parameterChanged ("out_gain", rng.nextFloat() * 12.0f);
        stage.parameterChanged ("out_lev", rng.nextFloat());
        // Limiter off for the first 150 iterations and on for the rest, so the audio thread sees
        // it switch.
        stage.parameterChanged ("out_limit", i < 150 ? 0.0f : 1.0f);
        // The 200 µs pause lets the audio thread run blocks between bursts of writes.
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    // Stop and join before reading peak, so no block is still running.
    stop = true;
    audio.join();
    EXPECT_TRUE (std::isfinite (peak.load()));
}
