#include <gtest/gtest.h>

#include "engine/VxOnsetDetector.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <numeric>
#include <limits>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

VxOnsetDetector::OnsetList analyse (VxOnsetDetector& detector, juce::AudioBuffer<float>& buffer, double rate)
{
    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::ProcessSpec spec { rate, 512, (juce::uint32) buffer.getNumChannels() };
    detector.process (block, spec);
    return detector.getOnsetList();
}

juce::AudioBuffer<float> silence (int channels, int length)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();
    return b;
}

// A decaying tone burst added at `start`.
void addBurst (juce::AudioBuffer<float>& b, int start, double freq, float amp, double tauSamples, int length,
               double rate, bool square = false)
{
    for (int i = 0; i < length && start + i < b.getNumSamples(); ++i)
    {
        double s = std::sin (twoPi * freq * i / rate);
        if (square)
            s = s >= 0.0 ? 1.0 : -1.0;
        const float v = amp * (float) (std::exp (-i / tauSamples) * s);
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            b.addSample (ch, start + i, v);
    }
}

bool isOneOf (int value, std::initializer_list<int> options)
{
    return std::find (options.begin(), options.end(), value) != options.end();
}
} // namespace

// One onset per click at the start of the click's frame + 50 samples, ordered by strength, not by time.
TEST (OnsetDetector, ClickTrainGivesOneOnsetPerClickStrongestFirst)
{
    const double rate = 44100.0;
    const float amps[] = { 0.5f, 0.9f, 0.3f, 0.7f, 0.6f, 0.2f, 0.8f, 0.4f };
    const int numClicks = 8;
    auto b = silence (1, numClicks * 22050 + 5000);
    std::vector<int> clickAt;
    for (int i = 0; i < numClicks; ++i)
    {
        clickAt.push_back (3100 + i * 22050);
        b.setSample (0, clickAt.back(), amps[i]);
    }

    VxOnsetDetector detector;
    EXPECT_TRUE (detector.getOnsetList().empty());
    EXPECT_EQ (detector.getAnalysedLength(), 0.0);

    const auto onsets = analyse (detector, b, rate);
    EXPECT_EQ (detector.getAnalysedLength(), (double) b.getNumSamples());
    ASSERT_EQ (onsets.size(), (size_t) numClicks);

    // Expected order: loudest click first.
    std::vector<int> order (numClicks);
    std::iota (order.begin(), order.end(), 0);
    std::sort (order.begin(), order.end(), [&] (int a, int c) { return amps[a] > amps[c]; });

    for (size_t i = 0; i < onsets.size(); ++i)
    {
        const int click = clickAt[(size_t) order[i]];
        const int frameStart = (click / 1024) * 1024;
        SCOPED_TRACE (click);
        EXPECT_TRUE (isOneOf (onsets[i].second, { frameStart + 49, frameStart + 50 })) << onsets[i].second;
        EXPECT_GT (onsets[i].first, 0.0f);
        if (i > 0)
        {
            EXPECT_GT (onsets[i - 1].first, onsets[i].first);
        }
    }

    // Frame 3: 3 x (1024 / 44100) x 44100 comes out just below 3072 in single precision.
    const auto frame3 = std::find_if (onsets.begin(), onsets.end(), [] (const auto& o) { return o.second / 1024 == 3; });
    ASSERT_NE (frame3, onsets.end());
    EXPECT_EQ (frame3->second, 3071 + 50);
}

// Equal strengths put the later position first.
TEST (OnsetDetector, EqualStrengthsPutLaterPositionsFirst)
{
    auto b = silence (1, 100 * 1024);
    for (int k : { 20, 45, 70 })
        b.setSample (0, k * 1024 + 100, 0.7f);

    VxOnsetDetector detector;
    const auto onsets = analyse (detector, b, 44100.0);
    ASSERT_EQ (onsets.size(), 3u);
    EXPECT_EQ (onsets[0].first, onsets[1].first);
    EXPECT_EQ (onsets[1].first, onsets[2].first);
    EXPECT_GT (onsets[0].second, onsets[1].second);
    EXPECT_GT (onsets[1].second, onsets[2].second);
}

// Two attacks closer than 30 ms give one onset, the earlier; 60 ms apart they give two.
TEST (OnsetDetector, AttacksCloserThan30MsGiveOneOnset)
{
    const double rate = 44100.0;
    const int first = 1024 * 20 + 500;

    auto attacks = [&] (int distance)
    {
        auto b = silence (1, 60 * 1024);
        addBurst (b, first, 600.0, 0.9f, 220.0, 3000, rate);
        addBurst (b, first + distance, 6000.0, 0.5f, 220.0, 3000, rate);
        return b;
    };

    VxOnsetDetector detector;
    auto apart60 = attacks (2646);
    const auto two = analyse (detector, apart60, rate);
    ASSERT_EQ (two.size(), 2u);
    EXPECT_TRUE (isOneOf (std::min (two[0].second, two[1].second), { 20 * 1024 + 49, 20 * 1024 + 50 }));
    EXPECT_TRUE (isOneOf (std::max (two[0].second, two[1].second), { 23 * 1024 + 49, 23 * 1024 + 50 }));

    auto apart20 = attacks (882);
    const auto one = analyse (detector, apart20, rate);
    ASSERT_EQ (one.size(), 1u);
    EXPECT_TRUE (isOneOf (one[0].second, { 20 * 1024 + 49, 20 * 1024 + 50 }));
}

// A loud signal at the frame position moves the onset back to the last quiet sample before the attack;
// a quiet one keeps its position.
TEST (OnsetDetector, LoudOnsetMovesBackToTheQuietPointBeforeTheAttack)
{
    const double rate = 48000.0;
    auto b = silence (1, 100 * 1024);
    const int early = 30 * 1024 + 20; // before the frame position (+50): loud there
    const int late = 60 * 1024 + 300; // after it: silence there
    addBurst (b, early, 1000.0, 0.8f, 480.0, 4000, rate, true);
    addBurst (b, late, 1000.0, 0.8f, 480.0, 4000, rate, true);

    VxOnsetDetector detector;
    const auto onsets = analyse (detector, b, rate);
    ASSERT_EQ (onsets.size(), 2u);
    std::vector<int> positions { onsets[0].second, onsets[1].second };
    std::sort (positions.begin(), positions.end());
    EXPECT_EQ (positions[0], early - 1);
    EXPECT_TRUE (isOneOf (positions[1], { 60 * 1024 + 49, 60 * 1024 + 50 }));
    // Both within a frame of the real attack.
    EXPECT_LE (std::abs (positions[0] - early), 1);
    EXPECT_LT (late - positions[1], 1024);
}

// The 300 Hz high-pass: onset strength follows the filter's magnitude at the burst's frequency.
TEST (OnsetDetector, StrengthFollowsThe300HzHighPass)
{
    const double rate = 44100.0;
    const double bin = rate / 1024.0;

    auto strength = [&] (double freq)
    {
        auto b = silence (1, 60 * 1024);
        // A slow fade-in keeps the filter's switch-on transient out of the spectrum.
        for (int i = 0; i < 8192; ++i)
        {
            const double fade = i < 512 ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / 512.0) : 1.0;
            b.setSample (0, 20 * 1024 + i, (float) (0.5 * fade * std::sin (twoPi * freq * i / rate)));
        }
        VxOnsetDetector detector;
        const auto onsets = analyse (detector, b, rate);
        EXPECT_FALSE (onsets.empty());
        return onsets.empty() ? 0.0f : onsets[0].first;
    };

    const double g = std::tan (juce::MathConstants<double>::pi * 300.0 / rate);
    auto highPassGain = [&] (double freq)
    {
        const double t = std::tan (juce::MathConstants<double>::pi * freq / rate);
        return t / std::sqrt (t * t + g * g);
    };

    // Bin-centred tones, so that each puts its energy in one bin pair.
    const double reference = 70 * bin; // about 3 kHz, nearly unfiltered
    const float refStrength = strength (reference);
    for (int bins : { 2, 7, 14 }) // about 86, 301 and 603 Hz
    {
        const double f = bins * bin;
        SCOPED_TRACE (f);
        const double measured = strength (f) / refStrength;
        const double expected = highPassGain (f) / highPassGain (reference);
        EXPECT_NEAR (measured, expected, 0.1 * expected);
    }
}

// Channels that cancel, samples of at most one frame and empty blocks find nothing and never divide by zero.
TEST (OnsetDetector, CancellingShortAndEmptySamplesFindNothing)
{
    const double rate = 44100.0;
    VxOnsetDetector detector;

    auto stereo = silence (2, 44100 * 2);
    for (int i = 0; i < 4; ++i)
    {
        stereo.setSample (0, 3000 + i * 22050, 0.8f);
        stereo.setSample (1, 3000 + i * 22050, -0.8f);
    }
    EXPECT_TRUE (analyse (detector, stereo, rate).empty());

    for (int length : { 1, 2, 1000, 1024 })
    {
        SCOPED_TRACE (length);
        auto shortOne = silence (1, length);
        shortOne.setSample (0, 0, 0.9f);
        shortOne.setSample (0, length - 1, -0.9f);
        EXPECT_TRUE (analyse (detector, shortOne, rate).empty());
        EXPECT_EQ (detector.getAnalysedLength(), (double) length);
    }

    // Two frames: only frame 0 can be a peak, and it sits at position 0.
    auto twoFrames = silence (1, 1500);
    twoFrames.setSample (0, 10, 0.9f);
    const auto few = analyse (detector, twoFrames, rate);
    ASSERT_LE (few.size(), 1u);
    if (! few.empty())
    {
        EXPECT_EQ (few[0].second, 0);
    }

    // An empty block keeps the last list.
    auto clicks = silence (1, 44100);
    clicks.setSample (0, 20000, 0.9f);
    const auto before = analyse (detector, clicks, rate);
    ASSERT_EQ (before.size(), 1u);
    juce::AudioBuffer<float> none (1, 0);
    EXPECT_EQ (analyse (detector, none, rate), before);
    EXPECT_EQ (detector.getAnalysedLength(), 0.0);
}

// NaN and infinite samples never leave a non-finite strength in the list.
TEST (OnsetDetector, NonFiniteSamplesNeverGiveNonFiniteStrengths)
{
    const double rate = 44100.0;
    VxOnsetDetector detector;

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto b = silence (2, 44100 * 3);
        for (int i = 0; i < 6; ++i)
            b.setSample (0, 3000 + i * 22050, 0.8f);
        b.setSample (1, 70000, bad);
        for (const auto& o : analyse (detector, b, rate))
        {
            EXPECT_TRUE (std::isfinite (o.first));
            EXPECT_GT (o.first, 0.0f);
            EXPECT_GE (o.second, 0);
            EXPECT_LT (o.second, b.getNumSamples());
        }
    }
}

// The gap is 30 ms at the analysis rate: 1440 samples at 48 kHz.
TEST (OnsetDetector, MinimumGapScalesWithTheRate)
{
    const double rate = 48000.0;
    VxOnsetDetector detector;

    auto pair = [&] (int secondFrame)
    {
        auto b = silence (1, 80 * 1024);
        addBurst (b, 20 * 1024 + 500, 600.0, 0.9f, 240.0, 3000, rate);
        addBurst (b, secondFrame * 1024 + 400, 6000.0, 0.5f, 240.0, 3000, rate);
        return analyse (detector, b, rate).size();
    };

    EXPECT_EQ (pair (22), 2u); // 2048 samples between the frame positions: kept
    EXPECT_EQ (pair (21), 1u); // 1024: dropped
}

// The detector's onset list for a fixed mixture of tone bursts over low noise (and the same with a NaN and an
// infinite sample), recorded before its inner loops were restructured for speed: they must stay bit for bit.
TEST (OnsetDetector, KnownMaterialGivesTheRecordedOnsets)
{
    const double rate = 48000.0;
    auto material = [rate] (bool withNonFinite)
    {
        auto b = silence (2, (int) rate * 6);
        juce::Random random (77);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, 0.01f * (random.nextFloat() - 0.5f));
        for (int start = 1500; start < b.getNumSamples(); start += 9000 + random.nextInt (9000))
            addBurst (b, start, 100.0 + 3000.0 * random.nextDouble(), 0.1f + 0.8f * random.nextFloat(),
                      500.0 + 4000.0 * random.nextDouble(), 12000, rate, random.nextBool());
        if (withNonFinite)
        {
            b.setSample (0, 100000, std::numeric_limits<float>::quiet_NaN());
            b.setSample (1, 200000, std::numeric_limits<float>::infinity());
        }
        return b;
    };

    const VxOnsetDetector::OnsetList expected[2] = {
        {
          { 8638.60645f, 116786 }, { 8559.50977f, 213041 }, { 8088.24707f, 86062 }, { 7714.08936f, 175154 },
          { 7429.00879f, 70706 }, { 6977.96924f, 254002 }, { 6925.48877f, 163890 }, { 6301.78125f, 35890 },
          { 5444.57275f, 191538 }, { 5320.35596f, 229425 }, { 3777.09082f, 131122 }, { 3611.14624f, 282674 },
          { 2265.76489f, 150578 }, { 2034.26416f, 18482 }, { 1861.98315f, 244786 }, { 1479.63135f, 141362 },
          { 1194.82947f, 100401 }, { 1180.21936f, 57393 }, { 1158.29224f, 201778 }, { 781.111938f, 46130 },
          { 558.556519f, 1074 }, { 367.789917f, 265266 }, { 289.268982f, 38945 }, { 59.6113129f, 119857 },
          { 41.0980415f, 97330 }, { 39.7439156f, 269362 }, { 34.7636719f, 90124 }, { 31.7440796f, 127813 },
          { 8.58555603f, 6193 } },
        {
          { 8088.24707f, 86062 }, { 7429.00879f, 70706 }, { 6301.78125f, 35890 }, { 2034.26416f, 18482 },
          { 1180.21936f, 57393 }, { 781.111938f, 46130 }, { 558.556519f, 1074 }, { 289.268982f, 38945 },
          { 65.3938293f, 97330 }, { 53.5819092f, 90124 }, { 8.58555603f, 6193 } },
    };

    VxOnsetDetector detector;
    for (int c = 0; c < 2; ++c)
    {
        auto b = material (c == 1);
        const auto found = analyse (detector, b, rate);
        if (std::getenv ("VANDRA_PRINT_ONSETS") != nullptr)
        {
            for (const auto& o : found)
                std::printf ("{ %.9gf, %d }, ", (double) o.first, o.second);
            std::printf ("\n");
        }
        EXPECT_EQ (found, expected[c]) << "case " << c;
    }
}
