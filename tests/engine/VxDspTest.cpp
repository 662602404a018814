/*
 * Tests the vx_dsp pieces: the VxSlide rise/fall smoother, the VxPhasor ramp with its rate glide
 * and channel offsets, and the OnePoleLp filter. Each test prepares a processor with a spec from
 * makeSpec, runs it over a zeroed Buffer through its AudioBlock, and compares the output with
 * values worked out by hand. For the phasor and the filter, prepare raises any rate below 1000 Hz
 * to 1000.
 */
#include "vx_dsp/VxDsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vx::vxdsp;

namespace
{
// Builds a two-channel spec with 512-sample blocks unless the caller passes other values.
juce::dsp::ProcessSpec makeSpec (double rate, juce::uint32 block = 512, juce::uint32 channels = 2)
{
    return { rate, block, channels };
}

struct Buffer
{
    // JUCE leaves a new AudioBuffer's contents undefined, so the buffer is cleared here and tests
    // that read untouched samples start from silence.
    Buffer (int channels, int samples) : data (channels, samples) { data.clear(); }
    // The block is a view over data, so processing it writes straight into the samples that the
    // checks read.
    juce::dsp::AudioBlock<float> block() { return juce::dsp::AudioBlock<float> (data); }
    juce::AudioBuffer<float> data;
};
} // namespace

TEST (VxSlideTest, CoefficientsHaveTenSampleFloor)
{
    VxSlide<float> slide;
    // Before prepare, the slide assumes a rate of 1000 and uses a coefficient of 0.001 in both
    // directions.
    EXPECT_FLOAT_EQ (slide.getSampleRate(), 1000.0f);
    EXPECT_FLOAT_EQ (slide.getRiseCoefficient(), 0.001f);
    EXPECT_FLOAT_EQ (slide.getFallCoefficient(), 0.001f);

    auto spec = makeSpec (48000.0);
    slide.prepare (spec);
    slide.setSlideUp (0.0f);
    slide.setSlideDown (0.1f);
    // A zero slide time is held at the ten-sample floor, giving 1/10 = 0.1. A time of 0.1 s at 48
    // kHz is 4800 samples, giving 1/4800.
    EXPECT_FLOAT_EQ (slide.getRiseCoefficient(), 0.1f);
    EXPECT_FLOAT_EQ (slide.getFallCoefficient(), 1.0f / 4800.0f);

    // A NaN time falls back to the ten-sample floor, so the fall coefficient becomes 0.1.
    slide.setSlideDown (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (slide.getFallCoefficient(), 0.1f);
}

TEST (VxSlideTest, RiseAndFallChosenPerSampleAgainstLastOutput)
{
    VxSlide<float> slide;
    auto spec = makeSpec (1000.0);
    slide.prepare (spec);
    slide.setSlideUp (0.01f);   // 10 samples -> 0.1
    slide.setSlideDown (0.05f); // 50 samples -> 0.02

    Buffer buf (2, 4);
    auto b = buf.block();
    for (int i = 0; i < 4; ++i)
    {
        buf.data.setSample (0, i, 1.0f);
        buf.data.setSample (1, i, -1.0f);
    }
    slide.processBlock (b, 4);

    // Channel 0 rises with 0.1, channel 1 falls with 0.02.
    float up = 0.0f, down = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        // Each output moves a fixed fraction of the gap toward the input. Whether the rise or the
        // fall coefficient applies depends on whether the input is above or below the last output.
        up += (1.0f - up) * 0.1f;
        down += (-1.0f - down) * 0.02f;
        EXPECT_NEAR (buf.data.getSample (0, i), up, 1e-6f);
        EXPECT_NEAR (buf.data.getSample (1, i), down, 1e-6f);
    }

    // Drop channel 0 below its last output: the fall coefficient takes over.
    buf.data.clear();
    slide.processBlock (b, 1);
    // With an input of 0, one step closes 0.02 of the gap, so the expected output is up minus 0.02
    // times up.
    EXPECT_NEAR (buf.data.getSample (0, 0), up - up * 0.02f, 1e-6f);
}

TEST (VxSlideTest, TinyStateFlushesToZero)
{
    VxSlide<float> slide;
    auto spec = makeSpec (1000.0);
    slide.prepare (spec);
    Buffer buf (1, 1);
    // One step with coefficient 0.1 would leave a state near 5e-10, which must be flushed to
    // exactly zero.
    buf.data.setSample (0, 0, 5.0e-9f);
    auto b = buf.block();
    slide.setSlideUp (0.0f);
    slide.processBlock (b, 1);
    EXPECT_EQ (slide.getState (0), 0.0f);
}

TEST (VxPhasorTest, PrepareFloorsRateAndSetsGlideLength)
{
    VxPhasor<float> p;
    auto spec = makeSpec (500.0, 8);
    p.prepare (spec);
    // The 500 Hz spec is raised to 1000 Hz, so the 10 ms glide lasts ten samples, and the 500
    // samples per beat come to half a second at that rate.
    EXPECT_FLOAT_EQ (p.getSampleRate(), 1000.0f);
    EXPECT_FLOAT_EQ (p.getInverseSampleRate(), 0.001f);
    EXPECT_EQ (p.getGlideLength(), 10);
    EXPECT_FLOAT_EQ (p.getSamplesPerBeat(), 500.0f);
    EXPECT_TRUE (p.isPrepared());

    VxPhasor<double> d;
    d.prepare (makeSpec (48000.0));
    // At 48 kHz, the 10 ms glide is 480 samples.
    EXPECT_EQ (d.getGlideLength(), 480);
    EXPECT_FALSE (d.isSynced());
    // A synced state of 1.0 reads as synced, while 0.5 does not.
    d.setSyncedState (1.0);
    EXPECT_TRUE (d.isSynced());
    d.setSyncedState (0.5);
    EXPECT_FALSE (d.isSynced());
}

TEST (VxPhasorTest, SteadyRampWithOffsetsAndWrapReport)
{
    VxPhasor<float> p;
    p.prepare (makeSpec (1000.0, 64));
    p.jumpToRate (100.0f); // 0.1 per sample
    p.setSecondChannelOffset (0.25f);

    Buffer buf (2, 8);
    auto b = buf.block();
    // Eight steps of 0.1 from zero reach 0.8 without passing 1.0, so no wrap is reported.
    EXPECT_FALSE (p.process (b, 8));
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR (buf.data.getSample (0, i), 0.1f * (float) i, 1e-5f);
        // The second channel is the first shifted by 0.25 and wrapped into 0..1.
        EXPECT_NEAR (buf.data.getSample (1, i), std::fmod (0.1f * (float) i + 0.25f, 1.0f), 1e-5f);
    }
    EXPECT_NEAR (p.getPhase(), 0.8f, 1e-5f);
    EXPECT_TRUE (p.process (b, 8)); // passes 1.0 -> wrapped
    // 0.8 plus eight steps of 0.1 is 1.6, which wraps to 0.6.
    EXPECT_NEAR (p.getPhase(), 0.6f, 1e-5f);

    p.setPhaseOffset (0.5f);
    p.setSecondChannelOffset (0.0f);
    p.process (b, 2);
    // The phase offset shifts the output but not the stored phase, so 0.6 + 0.5 shows as 0.1. With
    // a zero second-channel offset, channel 1 copies channel 0.
    EXPECT_NEAR (buf.data.getSample (0, 0), std::fmod (0.6f + 0.5f, 1.0f), 1e-5f);
    EXPECT_FLOAT_EQ (buf.data.getSample (1, 0), buf.data.getSample (0, 0));
}

TEST (VxPhasorTest, RateChangeGlidesOverTenMilliseconds)
{
    VxPhasor<float> p;
    p.prepare (makeSpec (48000.0, 4096));
    p.jumpToRate (0.0f);
    p.setRate (480.0f);
    // A new target starts a countdown of 480 samples, the 10 ms glide at 48 kHz.
    EXPECT_EQ (p.getGlideCountdown(), 480);

    // The rate rises linearly: phase after the glide is the area under the ramp.
    Buffer buf (2, 1000);
    auto b = buf.block();
    p.process (b, 240);
    // Halfway through the linear glide from 0 to 480, the rate is about 240.
    EXPECT_NEAR (p.getRate(), 240.0f, 1.0f);
    p.process (b, 240);
    EXPECT_FLOAT_EQ (p.getRate(), 480.0f);
    EXPECT_EQ (p.getGlideCountdown(), 0);

    // Phase increments inside the glide grow monotonically, no jump.
    p.setRate (0.0f);
    p.process (b, 1000);
    float prevInc = 1.0f;
    for (int i = 1; i < 480; ++i)
    {
        float inc = buf.data.getSample (0, i) - buf.data.getSample (0, i - 1);
        if (inc < 0.0f)
            inc += 1.0f;
        EXPECT_LE (inc, prevInc + 1e-6f);
        prevInc = inc;
    }
    // No second-channel offset is set, so channel 1 matches channel 0.
    EXPECT_FLOAT_EQ (buf.data.getSample (1, 10), buf.data.getSample (0, 10));
    EXPECT_NEAR (buf.data.getSample (0, 999), buf.data.getSample (0, 600), 1e-6f); // stopped

    // Same target again: nothing happens.
    p.setRate (0.0f);
    EXPECT_EQ (p.getGlideCountdown(), 0);
}

TEST (VxPhasorTest, GlideLargerThanScratchStaysContinuous)
{
    VxPhasor<float> p;
    p.prepare (makeSpec (48000.0, 16)); // scratch of 16
    p.jumpToRate (0.0f);
    p.setRate (4800.0f);
    Buffer buf (2, 200);
    auto b = buf.block();
    // The 480-sample glide runs through 200 samples with a 16-sample block size, so the rate ramp
    // has to carry across each chunk border.
    p.process (b, 200);
    // Unwrapped increments grow steadily across the chunk borders.
    float prevInc = 0.0f;
    for (int i = 1; i < 200; ++i)
    {
        float inc = buf.data.getSample (0, i) - buf.data.getSample (0, i - 1);
        if (inc < 0.0f)
            inc += 1.0f;
        EXPECT_GE (inc, prevInc - 1e-5f);
        // The final increment is 4800/48000 = 0.1 per sample, reached over 480 samples, so each
        // step adds about 0.1/480.
        EXPECT_NEAR (inc, prevInc, 0.1f / 480.0f + 1e-5f);
        prevInc = inc;
    }
}

TEST (OnePoleLpTest, GainAndResponse)
{
    OnePoleLp<float> lp;
    lp.setCutoff (1000.0f);
    lp.prepare (makeSpec (48000.0));
    // The expected gain is t/(1+t) with t = tan(pi·fc/fs), which is about 0.0614 for 1000 Hz at 48
    // kHz.
    const double t = std::tan (juce::MathConstants<double>::pi * 1000.0 / 48000.0);
    EXPECT_NEAR (lp.getGain(), t / (1.0 + t), 1e-6);

    // DC passes at unity; a tone at Nyquist is removed.
    Buffer buf (2, 4800);
    for (int i = 0; i < 4800; ++i)
    {
        buf.data.setSample (0, i, 1.0f);
        // Channel 1 alternates -1 and +1, a tone at exactly half the sample rate.
        buf.data.setSample (1, i, (i & 1) ? 1.0f : -1.0f);
    }
    auto b = buf.block();
    juce::dsp::ProcessContextReplacing<float> ctx (b);
    lp.process (ctx);
    EXPECT_NEAR (buf.data.getSample (0, 4799), 1.0f, 1e-4f);
    EXPECT_LT (std::abs (buf.data.getSample (1, 4799)), 0.01f);

    // At half the sample rate the gain approaches 1 and output stays finite.
    lp.setCutoff (24000.0f);
    // Cutoffs at or above half the sample rate give a gain of 1, so the filter passes its input
    // through and the output stays finite.
    EXPECT_NEAR (lp.getGain(), 1.0f, 1e-6f);
    lp.setCutoff (40000.0f);
    EXPECT_NEAR (lp.getGain(), 1.0f, 1e-6f);
    lp.process (ctx);
    for (int i = 0; i < 4800; ++i)
        ASSERT_TRUE (std::isfinite (buf.data.getSample (1, i)));

    // Works inside a processor chain; prepare floors the rate at 1000.
    juce::dsp::ProcessorChain<OnePoleLp<float>> chain;
    chain.get<0>().setCutoff (100.0f);
    chain.prepare (makeSpec (500.0));
    EXPECT_FLOAT_EQ (chain.get<0>().getSampleRate(), 1000.0f);
    chain.reset();
    // Runs the same context through the chain's prepare, reset and process to show that the filter
    // fits a ProcessorChain.
    chain.process (ctx);
}
