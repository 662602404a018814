#include <gtest/gtest.h>

#include "FxNodeTestKit.h"
#include "fx/VxFxNode_Comp.h"

namespace
{
enum CompParam { onOff, thresh, ratio, makeup, attack, release, dryWet };

// Normalised threshold value for a threshold in dB (66 v^0.7 - 60).
float thresholdValueForDb (double dB)
{
    return (float) std::pow ((dB + 60.0) / 66.0, 1.0 / 0.7);
}

// A constant level on both channels: out / in is the gain the node applies.
juce::AudioBuffer<float> steps (std::initializer_list<std::pair<int, float>> segments)
{
    int total = 0;

    for (auto& s : segments)
        total += s.first;

    juce::AudioBuffer<float> buffer (2, total);
    int pos = 0;

    for (auto& [length, level] : segments)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch, pos), level, length);

        pos += length;
    }

    return buffer;
}
} // namespace

TEST (CompNode, ParameterMappings)
{
    EXPECT_NEAR (juce::Decibels::gainToDecibels (VxFxNode_Comp::thresholdForValue (1.0f)), 6.0, 1.0e-4);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (VxFxNode_Comp::thresholdForValue (0.0f)), -60.0, 1.0e-4);
    EXPECT_NEAR (VxFxNode_Comp::ratioForValue (0.0f), 1.0, 1.0e-6);
    EXPECT_NEAR (VxFxNode_Comp::ratioForValue (1.0f), 55.2, 0.1);
    EXPECT_NEAR (VxFxNode_Comp::attackMsForValue (0.5f), 18.52, 0.01);
    EXPECT_NEAR (VxFxNode_Comp::releaseMsForValue (0.5f), 190.92, 0.05);
}

TEST (CompNode, DefaultsAreTransparent)
{
    for (bool sendDefaults : { false, true })
    {
        VxFxNode_Comp comp;
        EXPECT_EQ (comp.getName(), "Compressor");
        fxkit::prepare (comp, 44100.0, 512);

        if (sendDefaults)
        {
            const float defaults[] = { 1.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f };

            for (int p = 0; p < 7; ++p)
                fxkit::setParam (comp, p, defaults[p]);
        }

        // Peaks up to 1.9 stay below the +6 dB threshold of the defaults, and below 0 dB of the start state.
        const auto input = fxkit::noise (44100, sendDefaults ? 1.9f : 0.99f, 5);
        auto output = input;
        fxkit::render (comp, output, 512);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "sample " << i << " defaults " << sendDefaults;
    }
}

TEST (CompNode, StereoDetectionIsLinkedOnMagnitude)
{
    // Threshold -12 dB, full ratio: left -0.9, right 0.1. The quiet right channel is pulled down as hard
    // as the left, by the static curve at 0.9.
    VxFxNode_Comp comp;
    fxkit::prepare (comp, 48000.0, 512);
    fxkit::setParam (comp, thresh, thresholdValueForDb (-12.0));
    fxkit::setParam (comp, ratio, 1.0f);
    fxkit::setParam (comp, attack, 0.0f);

    juce::AudioBuffer<float> buffer (2, 48000);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), -0.9f, 48000);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.1f, 48000);
    fxkit::render (comp, buffer, 512);

    const auto r = VxFxNode_Comp::ratioForValue (1.0f);
    const auto t = VxFxNode_Comp::thresholdForValue (thresholdValueForDb (-12.0));
    const auto expectedGain = std::pow (0.9 / t, 1.0 / r - 1.0);
    EXPECT_NEAR (buffer.getSample (1, 47999) / 0.1, expectedGain, 1.0e-3);
    EXPECT_NEAR (buffer.getSample (0, 47999) / -0.9, expectedGain, 1.0e-3);

    // The right channel alone sits below the threshold and passes untouched.
    VxFxNode_Comp alone;
    fxkit::prepare (alone, 48000.0, 512);
    fxkit::setParam (alone, thresh, thresholdValueForDb (-12.0));
    fxkit::setParam (alone, ratio, 1.0f);
    juce::AudioBuffer<float> quiet (2, 4800);
    quiet.clear();
    juce::FloatVectorOperations::fill (quiet.getWritePointer (1), 0.1f, 4800);
    fxkit::render (alone, quiet, 512);
    EXPECT_EQ (quiet.getSample (1, 4799), 0.1f);
}

TEST (CompNode, FullRatioAtMinus20SettlesJustAboveThreshold)
{
    constexpr double rate = 44100.0;
    VxFxNode_Comp comp;
    fxkit::prepare (comp, rate, 512);
    fxkit::setParam (comp, thresh, thresholdValueForDb (-20.0));
    fxkit::setParam (comp, ratio, 1.0f);

    auto buffer = fxkit::sine (1000.0, rate, (int) (2 * rate), 1.0f);
    fxkit::render (comp, buffer, 512);

    // -20 dB + 20 dB / 55.2: about -19.64 dBFS.
    const auto peakDb = fxkit::toDb (fxkit::peak (buffer, (int) (1.5 * rate)));
    const auto toneDb = fxkit::toDb (fxkit::toneAmplitude (buffer.getReadPointer (0, (int) rate), (int) rate, 1000.0, rate));
    EXPECT_NEAR (peakDb, -19.6, 0.3);
    EXPECT_NEAR (toneDb, -19.6, 0.3);
}

TEST (CompNode, AttackAndReleaseTimesAtBothEnds)
{
    // Constant levels make out / in the gain state: a step up to 1.0 measures the attack (99 % of the
    // way to the final gain), a step down to 0.001 below the threshold measures the release as the time
    // the remaining gain reduction needs to fall by a factor of 100 (30 % to 0.3 %).
    constexpr double rate = 96000.0;
    struct Case { float value; double attackMs, releaseMs; };
    const Case cases[] = { { 0.0f, 0.3, 10.0 }, { 0.5f, 18.52, 190.92 }, { 1.0f, 99.9, 999.0 } };

    for (const auto& c : cases)
    {
        VxFxNode_Comp comp;
        fxkit::prepare (comp, 44100.0, 512);
        fxkit::setParam (comp, thresh, thresholdValueForDb (-20.0));
        fxkit::setParam (comp, ratio, 1.0f);
        fxkit::setParam (comp, attack, c.value);
        fxkit::setParam (comp, release, c.value);
        fxkit::prepare (comp, rate, 512);   // times stay; coefficients follow the new rate

        const int quiet = 4800, loud = (int) (0.6 * rate), tail = (int) (1.5 * rate);
        const float low = 0.001f;
        auto input = steps ({ { quiet, low }, { loud, 1.0f }, { tail, low } });
        auto output = input;
        fxkit::render (comp, output, 512);

        auto gainAt = [&] (int i) { return (double) output.getSample (0, i) / input.getSample (0, i); };
        const auto finalGain = gainAt (quiet + loud - 1);   // K = T^(1 - 1/R) at a level of 1
        EXPECT_NEAR (finalGain, std::pow (0.1, 1.0 - 1.0 / VxFxNode_Comp::ratioForValue (1.0f)), 2.0e-3);

        int attackSamples = 0;

        while (gainAt (quiet + attackSamples) - finalGain > 0.01 * (1.0 - finalGain))
            ++attackSamples;

        auto firstBelow = [&] (double reduction) {
            int i = quiet + loud;
            while (i < input.getNumSamples() && 1.0 - gainAt (i) > reduction)
                ++i;
            return i;
        };

        const auto releaseSamples = firstBelow (0.003) - firstBelow (0.3);
        EXPECT_NEAR (attackSamples / rate * 1000.0, c.attackMs, juce::jmax (0.02, 0.01 * c.attackMs)) << "value " << c.value;
        EXPECT_NEAR (releaseSamples / rate * 1000.0, c.releaseMs, 0.01 * c.releaseMs) << "value " << c.value;
    }
}

TEST (CompNode, MakeUpAndDryWet)
{
    // Ratio 0 (R = 1), even with the threshold at -60 dB: only make-up and mix act. Make-up full is x3;
    // dry/wet 0.5 mixes the tripled wet with half the dry.
    VxFxNode_Comp comp;
    fxkit::prepare (comp, 44100.0, 512);
    fxkit::setParam (comp, thresh, 0.0f);
    fxkit::setParam (comp, ratio, 0.0f);
    EXPECT_NEAR (fxkit::gainAtDb (comp, 1000.0, 44100.0, 1.0f), 0.0, 1.0e-4);

    fxkit::setParam (comp, makeup, 1.0f);
    EXPECT_NEAR (fxkit::gainAtDb (comp, 1000.0, 44100.0), fxkit::toDb (3.0), 0.01);

    fxkit::setParam (comp, dryWet, 0.5f);
    EXPECT_NEAR (fxkit::gainAtDb (comp, 1000.0, 44100.0), fxkit::toDb (0.5 * 3.0 + 0.5), 0.01);

    fxkit::setParam (comp, dryWet, 0.0f);
    EXPECT_NEAR (fxkit::gainAtDb (comp, 1000.0, 44100.0), 0.0, 0.01);
}

// The gain computer's power runs without a library call; it must agree with std::pow to the last place
// (apart from rare rounding cases, one unit) over the whole range of levels and ratios.
TEST (CompNode, GainPowerAgreesWithStdPow)
{
    int mismatches = 0, total = 0;
    for (float p : { 0.0f, -0.01f, -0.1f, -1.0f / 3.0f, -0.5f, -0.75f, -0.9f, -0.99f })
    {
        EXPECT_EQ (VxFxNode_Comp::powPositive (1.0f, p), 1.0f);
        for (float x = 1.0e-4f; x < 1.0e6f; x *= 1.0009f)
        {
            const float a = VxFxNode_Comp::powPositive (x, p), e = std::pow (x, p);
            ++total;
            if (a != e)
            {
                ++mismatches;
                ASSERT_TRUE (a == std::nextafter (e, 0.0f) || a == std::nextafter (e, 2.0f * e)) << x << " ^ " << p;
            }
        }
        EXPECT_EQ (VxFxNode_Comp::powPositive (std::numeric_limits<float>::max(), 0.0f), 1.0f);
        const float atInfinity = VxFxNode_Comp::powPositive (std::numeric_limits<float>::infinity(), p);
        EXPECT_FLOAT_EQ (atInfinity, std::pow (std::numeric_limits<float>::max(), p));
    }
    EXPECT_LT (mismatches, total / 1000) << mismatches << " of " << total;
}
