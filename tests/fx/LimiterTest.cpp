/*
 * Tests VxLimiter, a look-ahead peak limiter, and its envelope helpers: coefficients and
 * look-ahead lengths from the settings, pure delay below the ceiling, bypass, scaling of spikes,
 * the -0.1 dBFS ceiling on hot signals at several rates, linked stereo gain, mono, recovery after
 * non-finite input, and exact agreement with a sample-by-sample reference. Lim wraps a limiter
 * prepared with a 1 ms attack, 10 ms release and -0.1 dB threshold and feeds it a whole signal in
 * blocks. PlainLimiter rebuilds the limiter's per-sample steps from the values the limiter
 * reports, so the last test can compare the outputs bit for bit.
 */
#include <gtest/gtest.h>
#include "FxTestHelpers.h"
#include "fx/VxLimiter.h"

#include <deque>

namespace
{
// Every test bounds the output by this linear gain.
const float ceiling = juce::Decibels::decibelsToGain (-0.1f); // 0.98855

struct Lim
{
    // The time settings follow prepare, and the tests read attack lengths that match the prepared
    // rate: 44 samples at 44100 and 192 at 192000.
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
        // Only the left output is returned; the right is copied out only when rightOut is given.
        std::vector<float> out (left.size());
        if (rightOut != nullptr)
            rightOut->resize (left.size());
        juce::AudioBuffer<float> buf (2, block);
        for (size_t start = 0; start < left.size(); start += (size_t) block)
        {
            const auto n = (int) juce::jmin ((size_t) block, left.size() - start);
            // The last true of setSize avoids reallocating, so a short final piece is processed as
            // its own smaller block.
            buf.setSize (2, n, false, false, true);
            buf.copyFrom (0, 0, left.data() + start, n);
            // The right channel takes `right` when it is given and otherwise duplicates the left.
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
    // exp(-1/441) is exp(-1 / (0.01 * 44100)): one time constant spans 441 samples.
    EXPECT_NEAR (plain.getCoef(), std::exp (-1.0 / 441.0), 1e-7);
    plain.setTc (0.0f);
    EXPECT_TRUE (std::isfinite (plain.getCoef()));

    VxLimiter::FastEnvelope fast (0.001f, 44100.0f);
    // 0.90084 matches exp(ln 0.01 / (0.001 * 44100)) = exp(-4.60517 / 44.1), and 0.98961 the same
    // with 10 ms (441 samples).
    EXPECT_NEAR (fast.getCoef(), 0.90084f, 1e-5f);
    fast.setTc (0.01f);
    EXPECT_NEAR (fast.getCoef(), 0.98961f, 1e-5f);
}

TEST (VxLimiter, SettingsAt44k)
{
    Lim l (44100.0);
    // 0.001 s * 44100 = 44.1, which gives 44 samples of look-ahead.
    EXPECT_EQ (l.limiter.getAttackSamples(), 44);
    EXPECT_NEAR (l.limiter.getAttackCoef(), 0.90084f, 1e-5f);
    EXPECT_NEAR (l.limiter.getReleaseCoef(), 0.98961f, 1e-5f);
    EXPECT_NEAR (l.limiter.getThreshold(), 0.98855f, 1e-5f);

    Lim hi (192000.0);
    EXPECT_EQ (hi.limiter.getAttackSamples(), 192);

    // The ring bounds the look-ahead.
    hi.limiter.setAtkSec (1.0f);
    // One second at 192000 would exceed the ring, so the length is capped at maxLookAhead; 0 s
    // still gives 1 sample, never 0.
    EXPECT_EQ (hi.limiter.getAttackSamples(), VxLimiter::maxLookAhead);
    hi.limiter.setAtkSec (0.0f);
    EXPECT_EQ (hi.limiter.getAttackSamples(), 1);
}

TEST (VxLimiter, QuietSignalIsOnlyDelayed)
{
    Lim l (44100.0);
    const auto in = fxtest::sine (4000, 440.0, 44100.0, 0.9f);
    // A 0.9 sine stays under the 0.98855 ceiling, so the output must equal the input exactly,
    // shifted by the 44-sample look-ahead after 44 zeros; blocks of 100 make that delay cross
    // block edges.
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
    // Bypassed, the 4.0 and -3.0 samples pass unchanged but still 48 samples late (1 ms at 48000),
    // so bypass keeps the latency.
    const auto out = l.run (in, 64, true);
    EXPECT_EQ (out[10 + 48], 4.0f);
    EXPECT_EQ (out[11 + 48], -3.0f);
}

TEST (VxLimiter, SingleSpikeIsScaledToTheCeiling)
{
    Lim l (44100.0);
    std::vector<float> in (2000, 0.0f);
    in[500] = 1.0f;
    // A lone 1.0 at sample 500 must leave at 544 just under the ceiling, and every other output
    // must stay exactly 0.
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
        // Each signal lasts 0.6 s at the given rate.
        const auto n = (int) (rate * 0.6);
        std::vector<std::pair<const char*, std::vector<float>>> signals;

        signals.emplace_back ("loud sine", fxtest::sine (n, 50.0, rate, 4.0f));

        // A bass note cut off mid-cycle, then struck again louder.
        auto bass = fxtest::sine (n, 55.0, rate, 2.0f);
        // Silence from n/3 to n/2, then the note returns at a peak of 6.0 (2 * 3).
        for (int i = n / 3; i < n / 2; ++i)
            bass[(size_t) i] = 0.0f;
        for (int i = n / 2; i < n; ++i)
            bass[(size_t) i] *= 3.0f;
        signals.emplace_back ("cut bass", bass);

        std::vector<float> dc ((size_t) n, 0.0f);
        // Zero, then a step to +3 at n/4 and to -8 at n/2, so the constant input also flips sign.
        for (int i = n / 4; i < n; ++i)
            dc[(size_t) i] = i < n / 2 ? 3.0f : -8.0f;
        signals.emplace_back ("dc steps", dc);

        // Peaks that grow inside one look-ahead window.
        std::vector<float> spikes ((size_t) n, 0.0f);
        // A spike every 37 samples, from 1.0 to 5.0 in steps of 0.5 over 9 values; at 44100 and
        // above, 37 is shorter than the look-ahead, so several spikes fall in one window.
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
            // 333 samples is an odd block size, so the last piece is shorter than the others.
            const auto out = l.run (sig, 333);
            EXPECT_LE (fxtest::maxAbs (out.data(), (int) out.size()), ceiling) << name << " at " << rate;
        }
    }
}

TEST (VxLimiter, StereoUsesTheLouderChannelAndMonoWorks)
{
    Lim l (44100.0);
    std::vector<float> left (1000, 0.1f), right (1000, 2.0f), rightOut;
    // Left at 0.1 and right at 2.0: only the right channel exceeds the ceiling and drives the
    // gain.
    const auto out = l.run (left, 128, false, &right, &rightOut);
    EXPECT_LE (fxtest::maxAbs (rightOut.data(), 1000), ceiling);
    // Linked gain: the quiet side is turned down by the same factor.
    EXPECT_NEAR (out[900] / 0.1f, rightOut[900] / 2.0f, 1e-4f);

    VxLimiter mono;
    // A one-channel limiter; the release is not set here, so it keeps whatever value the limiter
    // starts with.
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
    // After 20 blocks of a constant 3.0, the gain has settled and the last sample sits just under
    // the ceiling.
    EXPECT_GT (buf.getSample (0, 63), ceiling - 1e-3f);
}

TEST (VxLimiter, RecoversAtUnityAfterNaN)
{
    Lim l (44100.0);
    auto in = fxtest::sine (6000, 200.0, 44100.0, 0.5f);
    in[1000] = std::numeric_limits<float>::quiet_NaN();
    in[1001] = std::numeric_limits<float>::infinity();
    // The NaN at 1000 and infinity at 1001 leave 44 samples later at 1044 and 1045, and 1044 must
    // still be NaN; non-finite samples do not enter the peak detection, so the gain stays 1
    // everywhere.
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

namespace
{
// The limiter's sample-by-sample form, kept here to check the block form against it: monotonic queue for the
// window's largest peak, envelope, running mean of the gain targets over the window, delay, clamp.
struct PlainLimiter
{
    // Copies threshold, release coefficient and attack length from a prepared limiter. The ring
    // holds 1024 samples per channel, indexed with & 1023, and the window of gain targets starts
    // full of 1, so sum starts at attack + 1 and env at thr.
    PlainLimiter (const VxLimiter& l)
        : thr (l.getThreshold()), release (l.getReleaseCoef()), attack (l.getAttackSamples()),
          ring (2, std::vector<float> (1024, 0.0f)), gains ((size_t) attack + 1, 1.0f), sum (attack + 1.0), env (thr)
    {
    }

    void process (float* ch0, float* ch1, int n, bool applyGain)
    {
        // The window covers the current sample plus attack samples of look-ahead.
        const int window = attack + 1;
        for (int i = 0; i < n; ++i)
        {
            const float x0 = ch0[i], x1 = ch1 != nullptr ? ch1[i] : 0.0f;
            // The peak starts at thr, so quiet samples give a target of exactly 1; non-finite
            // samples are skipped, so a NaN or infinity never moves the gain.
            float p = thr;
            if (std::isfinite (x0))
                p = juce::jmax (p, std::abs (x0));
            if (std::isfinite (x1))
                p = juce::jmax (p, std::abs (x1));

            // The queue stays strictly decreasing and its front is the window's largest peak. E.g.
            // with window 3 and peaks 1.5, 3, 2 at times 0 to 2, 3 pops 1.5, then holds the front
            // for times 1 to 3 and is dropped at time 4.
            while (! queue.empty() && queue.back().second <= p)
                queue.pop_back();
            queue.emplace_back (now, p);
            while (queue.front().first <= now - window)
                queue.pop_front();
            const float held = queue.front().second;
            ++now;

            // Instant attack, exponential release: env jumps up to any higher held peak and
            // otherwise decays toward it by the release coefficient.
            env = held >= env ? held : held + (env - held) * release;
            // held and env never fall below thr, so the target is at most 1.
            const float target = thr / env;
            const float old = gains[(size_t) idx];
            gains[(size_t) idx] = target;
            idx = idx + 1 >= window ? 0 : idx + 1;
            // The running sum moves by the difference in double, and `away` counts targets in the
            // window that are not 1; when none are, the sum is reset to exactly window, dropping
            // rounding drift, and the gain is exactly 1, which keeps quiet signals bit-exact.
            sum += (double) target - (double) old;
            away += (target != 1.0f ? 1 : 0) - (old != 1.0f ? 1 : 0);
            if (away == 0)
                sum = (double) window;
            // The mean of the window's targets, capped at 1: with window 45, one target of 0.5 and
            // 44 of 1 give 44.5 / 45 ≈ 0.989.
            const float g = away == 0 ? 1.0f : juce::jmin (1.0f, (float) (sum / (double) window));

            // The read index trails the write index by attack, and the read happens before the
            // write, so the output is the input delayed by attack samples.
            const int r = (w - attack) & 1023;
            float y0 = ring[0][(size_t) r], y1 = ring[1][(size_t) r];
            ring[0][(size_t) w] = x0;
            // In mono, ring[1] is never written, and y1 is never stored.
            if (ch1 != nullptr)
                ring[1][(size_t) w] = x1;
            w = (w + 1) & 1023;
            // Bypass skips the gain and the clamp but keeps the delay; the detector state above
            // still updates on every sample.
            if (applyGain)
            {
                // The clamp holds whatever the averaged gain leaves above the ceiling to plus or
                // minus thr.
                y0 = juce::jlimit (-thr, thr, y0 * g);
                y1 = juce::jlimit (-thr, thr, y1 * g);
            }
            ch0[i] = y0;
            if (ch1 != nullptr)
                ch1[i] = y1;
        }
    }

    float thr, release;
    int attack;
    std::vector<std::vector<float>> ring;
    std::vector<float> gains;
    std::deque<std::pair<long long, float>> queue;
    double sum;
    float env;
    // now is a long long, so sample times do not wrap in any test here.
    long long now = 0;
    int idx = 0, away = 0, w = 0;
};
} // namespace

// The limiter works in pieces (peaks, then the detector, then delay and gain); it must give the
// sample-by-sample result exactly, for any block size, look-ahead (1 to the whole ring), mono or stereo,
// bypassed or not, through hot noise, spikes and non-finite samples.
TEST (VxLimiter, BlockFormMatchesThePlainFormExactly)
{
    struct Case { double rate; float attackSec; int channels; bool bypass; };
    // The cases cover an attack of 0.00002 s (under one sample at 44100), 0.0464 s at 22050 (about
    // 1023 samples, close to the 1024-sample ring), mono at 192000, and bypass.
    for (const auto& c : { Case { 48000.0, 0.001f, 2, false }, Case { 44100.0, 0.00002f, 2, false },
                           Case { 22050.0, 0.0464f, 2, false }, Case { 192000.0, 0.001f, 1, false },
                           Case { 96000.0, 0.002f, 2, true } })
        for (int block : { 1, 5, 64, 300, 1024, 3000 })
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, attack " << c.attackSec << ", " << c.channels
                                             << " ch, bypass " << c.bypass << ", block " << block);
            VxLimiter limiter;
            limiter.prepare ({ c.rate, 512, (juce::uint32) c.channels });
            limiter.setAtkSec (c.attackSec);
            limiter.setRelSec (0.01f);
            limiter.setThreshDB (-0.1f);
            limiter.reset();
            PlainLimiter plain (limiter);

            const int length = 12000;
            juce::Random rng (17);
            juce::AudioBuffer<float> buf (c.channels, length);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < length; ++i)
                {
                    // The level switches every 2000 samples between 0.4 and 1.8, and every 997th
                    // sample is 4 times louder.
                    const float level = (i / 2000) % 2 == 0 ? 0.4f : 1.8f;
                    buf.setSample (ch, i, level * (2.0f * rng.nextFloat() - 1.0f) * (i % 997 == 0 ? 4.0f : 1.0f));
                }
            // An infinity on channel 0 and a NaN on the last channel, which is channel 0 as well
            // in the mono case.
            buf.setSample (0, 5000, std::numeric_limits<float>::infinity());
            buf.setSample (c.channels - 1, 7001, std::numeric_limits<float>::quiet_NaN());
            // A copy of the input for the plain form, which processes it in place.
            auto expected = buf;

            for (int start = 0; start < length; start += block)
            {
                const int n = juce::jmin (block, length - start);
                juce::dsp::AudioBlock<float> b (buf);
                auto sub = b.getSubBlock ((size_t) start, (size_t) n);
                juce::dsp::ProcessContextReplacing<float> ctx (sub);
                ctx.isBypassed = c.bypass;
                limiter.process (ctx);
                plain.process (expected.getWritePointer (0) + start,
                               c.channels > 1 ? expected.getWritePointer (1) + start : nullptr, n, ! c.bypass);
            }

            int firstDiff = -1;
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < length && firstDiff < 0; ++i)
                {
                    const float a = buf.getSample (ch, i), e = expected.getSample (ch, i);
                    // NaN never equals itself, so NaN on both sides counts as a match.
                    if (! (a == e || (std::isnan (a) && std::isnan (e))))
                        firstDiff = i;
                }
            // firstDiff keeps the first differing index found in any channel; -1 means every
            // sample matched.
            EXPECT_EQ (firstDiff, -1);
        }
}
