#include <gtest/gtest.h>
#include "FxTestHelpers.h"
#include "fx/VxLimiter.h"

namespace
{
const float ceiling = juce::Decibels::decibelsToGain (-0.1f); // 0.98855

struct Lim
{
    explicit Lim (double rate, int block = 512, juce::uint32 channels = 2)
    {
        limiter.prepare ({ rate, (juce::uint32) block, channels });
        limiter.setAtkSec (0.001f);
        limiter.setRelSec (0.01f);
        limiter.setThreshDB (-0.1f);
        limiter.reset();
    }

    // Runs a whole signal through in blocks; the same signal on both channels unless `right` is given.
    std::vector<float> run (const std::vector<float>& left, int block = 512, bool bypass = false,
                            const std::vector<float>* right = nullptr, std::vector<float>* rightOut = nullptr)
    {
        std::vector<float> out (left.size());
        if (rightOut != nullptr)
            rightOut->resize (left.size());
        juce::AudioBuffer<float> buf (2, block);
        for (size_t start = 0; start < left.size(); start += (size_t) block)
        {
            const auto n = (int) juce::jmin ((size_t) block, left.size() - start);
            buf.setSize (2, n, false, false, true);
            buf.copyFrom (0, 0, left.data() + start, n);
            buf.copyFrom (1, 0, (right != nullptr ? right->data() : left.data()) + start, n);
            juce::dsp::AudioBlock<float> b (buf);
            juce::dsp::ProcessContextReplacing<float> ctx (b);
            ctx.isBypassed = bypass;
            limiter.process (ctx);
            std::copy (buf.getReadPointer (0), buf.getReadPointer (0) + n, out.begin() + (long) start);
            if (rightOut != nullptr)
                std::copy (buf.getReadPointer (1), buf.getReadPointer (1) + n, rightOut->begin() + (long) start);
        }
        return out;
    }

    VxLimiter limiter;
};
} // namespace

TEST (EnvDetectorForLimiter, CoefficientsAndFallbacks)
{
    EnvDetectorForLimiter plain (0.01f, 0.0f); // a rate of 0 is taken as 44100
    EXPECT_FLOAT_EQ (plain.getSampleRate(), 44100.0f);
    EXPECT_NEAR (plain.getCoef(), std::exp (-1.0 / 441.0), 1e-7);
    plain.setTc (0.0f);
    EXPECT_TRUE (std::isfinite (plain.getCoef()));

    VxLimiter::FastEnvelope fast (0.001f, 44100.0f);
    EXPECT_NEAR (fast.getCoef(), 0.90084f, 1e-5f);
    fast.setTc (0.01f);
    EXPECT_NEAR (fast.getCoef(), 0.98961f, 1e-5f);
}

TEST (VxLimiter, SettingsAt44k)
{
    Lim l (44100.0);
    EXPECT_EQ (l.limiter.getAttackSamples(), 44);
    EXPECT_NEAR (l.limiter.getAttackCoef(), 0.90084f, 1e-5f);
    EXPECT_NEAR (l.limiter.getReleaseCoef(), 0.98961f, 1e-5f);
    EXPECT_NEAR (l.limiter.getThreshold(), 0.98855f, 1e-5f);

    Lim hi (192000.0);
    EXPECT_EQ (hi.limiter.getAttackSamples(), 192);

    // The ring bounds the look-ahead.
    hi.limiter.setAtkSec (1.0f);
    EXPECT_EQ (hi.limiter.getAttackSamples(), VxLimiter::maxLookAhead);
    hi.limiter.setAtkSec (0.0f);
    EXPECT_EQ (hi.limiter.getAttackSamples(), 1);
}

TEST (VxLimiter, QuietSignalIsOnlyDelayed)
{
    Lim l (44100.0);
    const auto in = fxtest::sine (4000, 440.0, 44100.0, 0.9f);
    const auto out = l.run (in, 100);
    for (size_t i = 0; i < 44; ++i)
        EXPECT_EQ (out[i], 0.0f);
    for (size_t i = 44; i < in.size(); ++i)
        ASSERT_EQ (out[i], in[i - 44]) << i;
    EXPECT_EQ (l.limiter.getCurrentGain(), 1.0f);
}

TEST (VxLimiter, BypassedDelaysWithoutLimiting)
{
    Lim l (48000.0);
    std::vector<float> in (600, 0.0f);
    in[10] = 4.0f;
    in[11] = -3.0f;
    const auto out = l.run (in, 64, true);
    EXPECT_EQ (out[10 + 48], 4.0f);
    EXPECT_EQ (out[11 + 48], -3.0f);
}

TEST (VxLimiter, SingleSpikeIsScaledToTheCeiling)
{
    Lim l (44100.0);
    std::vector<float> in (2000, 0.0f);
    in[500] = 1.0f;
    const auto out = l.run (in, 256);
    EXPECT_LE (out[544], ceiling);
    EXPECT_GT (out[544], ceiling - 1e-3f);
    for (size_t i = 0; i < out.size(); ++i)
    {
        if (i != 544)
        {
            EXPECT_EQ (out[i], 0.0f);
        }
    }
}

// Hot material at several rates: the output never exceeds -0.1 dBFS.
TEST (VxLimiter, HotSignalsNeverExceedTheCeiling)
{
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto n = (int) (rate * 0.6);
        std::vector<std::pair<const char*, std::vector<float>>> signals;

        signals.emplace_back ("loud sine", fxtest::sine (n, 50.0, rate, 4.0f));

        // A bass note cut off mid-cycle, then struck again louder.
        auto bass = fxtest::sine (n, 55.0, rate, 2.0f);
        for (int i = n / 3; i < n / 2; ++i)
            bass[(size_t) i] = 0.0f;
        for (int i = n / 2; i < n; ++i)
            bass[(size_t) i] *= 3.0f;
        signals.emplace_back ("cut bass", bass);

        std::vector<float> dc ((size_t) n, 0.0f);
        for (int i = n / 4; i < n; ++i)
            dc[(size_t) i] = i < n / 2 ? 3.0f : -8.0f;
        signals.emplace_back ("dc steps", dc);

        // Peaks that grow inside one look-ahead window.
        std::vector<float> spikes ((size_t) n, 0.0f);
        for (int i = 100; i < n; i += 37)
            spikes[(size_t) i] = 1.0f + 0.5f * (float) ((i / 37) % 9);
        signals.emplace_back ("spikes", spikes);

        juce::Random rng (3);
        std::vector<float> noise ((size_t) n);
        for (auto& s : noise)
            s = (rng.nextFloat() * 2.0f - 1.0f) * 6.0f;
        signals.emplace_back ("noise", noise);

        for (const auto& [name, sig] : signals)
        {
            Lim l (rate);
            const auto out = l.run (sig, 333);
            EXPECT_LE (fxtest::maxAbs (out.data(), (int) out.size()), ceiling) << name << " at " << rate;
        }
    }
}

TEST (VxLimiter, StereoUsesTheLouderChannelAndMonoWorks)
{
    Lim l (44100.0);
    std::vector<float> left (1000, 0.1f), right (1000, 2.0f), rightOut;
    const auto out = l.run (left, 128, false, &right, &rightOut);
    EXPECT_LE (fxtest::maxAbs (rightOut.data(), 1000), ceiling);
    // Linked gain: the quiet side is turned down by the same factor.
    EXPECT_NEAR (out[900] / 0.1f, rightOut[900] / 2.0f, 1e-4f);

    VxLimiter mono;
    mono.prepare ({ 44100.0, 64, 1 });
    mono.setAtkSec (0.001f);
    mono.setThreshDB (-0.1f);
    juce::AudioBuffer<float> buf (1, 64);
    float peak = 0.0f;
    for (int b = 0; b < 20; ++b)
    {
        juce::FloatVectorOperations::fill (buf.getWritePointer (0), 3.0f, 64);
        juce::dsp::AudioBlock<float> block (buf);
        mono.process (juce::dsp::ProcessContextReplacing<float> (block));
        peak = juce::jmax (peak, fxtest::maxAbs (buf.getReadPointer (0), 64));
    }
    EXPECT_LE (peak, ceiling);
    EXPECT_GT (buf.getSample (0, 63), ceiling - 1e-3f);
}

TEST (VxLimiter, RecoversAtUnityAfterNaN)
{
    Lim l (44100.0);
    auto in = fxtest::sine (6000, 200.0, 44100.0, 0.5f);
    in[1000] = std::numeric_limits<float>::quiet_NaN();
    in[1001] = std::numeric_limits<float>::infinity();
    const auto out = l.run (in, 256);

    EXPECT_TRUE (std::isnan (out[1044]));
    // Everything else is the delayed input at unity: no gain above 1, no jump.
    for (size_t i = 44; i < in.size(); ++i)
    {
        if (i == 1044 || i == 1045)
            continue;
        ASSERT_TRUE (std::isfinite (out[i])) << i;
        EXPECT_EQ (out[i], in[i - 44]) << i;
    }
    EXPECT_EQ (l.limiter.getCurrentGain(), 1.0f);
}
