/*
 * Exercises the three-band EQ node through the fxkit helpers. Each test builds a fresh node,
 * prepares it, sets normalised parameters by their EqParam index, renders buffers and measures
 * what comes out. The tests cover parameter identity, transparency at defaults, measured gains at
 * the band frequencies, the per-block gain ramp, on/off leaving the audio alone, and reset.
 * Parameters are changed before prepare or between rendered blocks, so the node's own ramps decide
 * when a change is heard.
 */
#include <gtest/gtest.h>

#include "FxNodeTestKit.h"
#include "fx/VxFxNode_3BandEQ.h"

namespace
{
constexpr double rate = 44100.0;
// Values follow the parameter order checked in ReportsItsNameAndParameterOrder, so setParam can
// take them as parameter indices.
enum EqParam { onOff, loGain, midGain, hiGain, loFreq, midFreq, hiFreq };

// Per-block RMS of a 1 kHz sine through the node; 441-sample blocks hold whole cycles.
std::vector<double> blockLevels (VxFxNode_3BandEQ& eq, int numBlocks, const std::function<void (int)>& beforeBlock)
{
    // At 44100 Hz, 441 samples are 10 ms, which is exactly ten periods of 1 kHz. Each block's RMS
    // therefore has no partial-cycle ripple, and at unity gain it is amplitude/√2 (0.25 gives
    // about 0.177).
    constexpr int blockSize = 441;
    auto buffer = fxkit::sine (1000.0, rate, blockSize * numBlocks, 0.25f);
    // render passes the block index to beforeBlock, which lets callers change parameters at chosen
    // block boundaries.
    fxkit::render (eq, buffer, blockSize, beforeBlock);

    std::vector<double> levels;

    // Levels are read from channel 0 only.
    for (int b = 0; b < numBlocks; ++b)
        levels.push_back (fxkit::rms (buffer.getReadPointer (0, b * blockSize), blockSize));

    return levels;
}
} // namespace

TEST (EqNode, ReportsItsNameAndParameterOrder)
{
    VxFxNode_3BandEQ eq;
    EXPECT_EQ (eq.getName(), "3 Band EQ");
    const char* ids[] = { "fx_eq_onoff", "fx_eq_logain", "fx_eq_midgain", "fx_eq_higain",
                          "fx_eq_lofreq", "fx_eq_midfreq", "fx_eq_hifreq" };
    ASSERT_EQ (eq.getParameters().size(), 7);

    // The dynamic_cast needs each parameter to be an AudioProcessorParameterWithID so that paramID
    // can be compared.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (eq.getParameters()[i])->paramID, ids[i]);
}

TEST (EqNode, DefaultsAreFlat)
{
    // Untouched, and with every parameter sent its default (0.5), on/off switched on as well.
    for (bool sendDefaults : { false, true })
    {
        VxFxNode_3BandEQ eq;
        fxkit::prepare (eq, rate, 512);

        if (sendDefaults)
        {
            fxkit::setParam (eq, onOff, 1.0f);

            // Relies on the enum being contiguous: loGain through hiFreq are indices 1 to 6.
            for (int p = loGain; p <= hiFreq; ++p)
                fxkit::setParam (eq, p, 0.5f);
        }

        // The input is fixed by seed 7, so both passes measure against the same noise.
        const auto input = fxkit::noise (44100, 1.0f, 7);
        auto output = input;
        fxkit::render (eq, output, 512);

        float maxDiff = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                maxDiff = juce::jmax (maxDiff, std::abs (output.getSample (ch, i) - input.getSample (ch, i)));

        // A difference under 1e-6 on both channels means the filters leave the signal effectively
        // unchanged.
        EXPECT_LT (maxDiff, 1.0e-6f) << "defaults sent: " << sendDefaults;
    }
}

TEST (EqNode, BandGainsAtTheirFrequencies)
{
    // frequencyForValue takes a band index (0 low, 1 mid, 2 high) and a normalised value; the
    // results at 0.5 are the centre frequencies the cases below probe.
    const auto loMid = VxFxNode_3BandEQ::frequencyForValue (0, 0.5f);   // 77.46 Hz
    const auto midMid = VxFxNode_3BandEQ::frequencyForValue (1, 0.5f);  // 1264.9 Hz
    const auto hiMid = VxFxNode_3BandEQ::frequencyForValue (2, 0.5f);   // 4472.1 Hz
    EXPECT_NEAR (loMid, 77.4597, 0.01);
    EXPECT_NEAR (midMid, 1264.91, 0.1);
    EXPECT_NEAR (hiMid, 4472.14, 0.5);

    // Each case lists parameter overrides, a probe frequency, the gain expected from gainAtDb and
    // a tolerance; parameters not listed stay at their defaults.
    struct Case { std::vector<std::pair<int, float>> params; double frequency, expectedDb, tolerance; };
    // Full gain gives +14 dB and zero gives -14 dB at a band's centre. With loFreq at 0 and 1 the
    // low boost is found at 20 Hz and 300 Hz; with midFreq at 0 and 1 the mid boost is found at
    // 160 Hz and 10 kHz.
    const Case cases[] = {
        { { { loGain, 1.0f } }, loMid, 14.0, 0.1 },
        { { { loGain, 1.0f } }, 1000.0, 0.476, 0.1 },         // skirt of the wide low band
        { { { loGain, 0.0f } }, loMid, -14.0, 0.1 },
        { { { loGain, 1.0f }, { loFreq, 0.0f } }, 20.0, 14.0, 0.15 },
        { { { loGain, 1.0f }, { loFreq, 1.0f } }, 300.0, 14.0, 0.1 },
        { { { midGain, 1.0f } }, midMid, 14.0, 0.1 },
        { { { midGain, 0.0f } }, midMid, -14.0, 0.1 },
        { { { midGain, 1.0f } }, 100.0, 0.24, 0.1 },
        { { { midGain, 1.0f }, { midFreq, 0.0f } }, 160.0, 14.0, 0.1 },
        { { { midGain, 1.0f }, { midFreq, 1.0f } }, 10000.0, 14.0, 0.1 },
        { { { hiGain, 1.0f } }, hiMid, 7.0, 0.1 },             // shelf midpoint: half the gain
        { { { hiGain, 1.0f } }, 18000.0, 14.0, 0.1 },
        { { { hiGain, 1.0f } }, 100.0, 0.0, 0.05 },
        { { { hiGain, 0.0f } }, 18000.0, -14.0, 0.1 },
        { { { hiGain, 1.0f }, { hiFreq, 0.0f } }, 1000.0, 7.0, 0.1 },
    };

    for (const auto& c : cases)
    {
        // A new node for each case, so no ramp or filter state carries over from the previous
        // case.
        VxFxNode_3BandEQ eq;
        fxkit::prepare (eq, rate, 512);

        for (auto [index, value] : c.params)
            fxkit::setParam (eq, index, value);

        // The ramps run once per block: 17 blocks, well inside the 1.5 s before the measured second.
        EXPECT_NEAR (fxkit::gainAtDb (eq, c.frequency, rate), c.expectedDb, c.tolerance)
            << "first parameter " << c.params.front().first << " at " << c.frequency << " Hz";
    }
}

TEST (EqNode, GainChangeRampsOverSeventeenBlocksAndARepeatedValueStartsNoRamp)
{
    // Guards the ramp length this test assumes: 0.0004 × 44100 = 17.64, which floors to 17 steps.
    ASSERT_EQ ((int) std::floor ((double) 0.0004f * rate), 17);
    // Normalised midFreq value for 1 kHz on a log scale from 160 Hz to 10 kHz: ln 6.25 / ln 62.5 ≈
    // 0.443. This puts the test sine at the mid band's centre, where the full 14 dB applies.
    const auto kHzValue = (float) (std::log (1000.0 / 160.0) / std::log (10000.0 / 160.0));

    // In the repeat pass the same gain is sent again at block 10, part-way through the ramp. The
    // same checks must pass, so an identical value must not restart or reshape the ramp.
    for (bool repeat : { false, true })
    {
        VxFxNode_3BandEQ eq;
        fxkit::setParam (eq, midFreq, kHzValue);
        fxkit::prepare (eq, rate, 441);   // jumps the frequency ramp to 1 kHz

        const auto levels = blockLevels (eq, 40, [&] (int block) {
            if (block == 5)
                fxkit::setParam (eq, midGain, 1.0f);
            if (repeat && block == 10)
                fxkit::setParam (eq, midGain, 1.0f);
        });

        // Block 4 is the last one before the change at block 5, and the last block comes long
        // after the ramp ends; their ratio must be the full boost.
        const auto before = levels[4];
        const auto after = levels.back();
        EXPECT_NEAR (fxkit::toDb (after / before), 14.0, 0.1);

        // One step per block from block 5: blocks 5..20 still climb, block 21 has arrived.
        for (int b = 5; b < 21; ++b)
            EXPECT_LT (levels[(size_t) b], levels[(size_t) b + 1] * 0.999) << "block " << b << " repeat " << repeat;

        // From block 22 on, every block must stay within 0.1% of the final level.
        for (int b = 22; b < 40; ++b)
            EXPECT_NEAR (levels[(size_t) b] / after, 1.0, 1.0e-3) << "block " << b << " repeat " << repeat;
    }
}

TEST (EqNode, OnOffChangesNothingInTheNode)
{
    // Both nodes get the same low gain; only b also has on/off set to 1.
    VxFxNode_3BandEQ a, b;
    fxkit::prepare (a, rate, 256);
    fxkit::prepare (b, rate, 256);
    fxkit::setParam (a, loGain, 0.8f);
    fxkit::setParam (b, loGain, 0.8f);
    fxkit::setParam (b, onOff, 1.0f);

    auto x = fxkit::noise (8192, 0.5f, 3);
    auto y = x;
    fxkit::render (a, x, 256);
    fxkit::render (b, y, 256);

    // Channel 0 is compared with exact equality, not a tolerance.
    for (int i = 0; i < x.getNumSamples(); ++i)
        ASSERT_EQ (x.getSample (0, i), y.getSample (0, i));
}

TEST (EqNode, ResetClearsFilterStatesButKeepsTheCurve)
{
    VxFxNode_3BandEQ eq;
    fxkit::prepare (eq, rate, 512);
    fxkit::setParam (eq, midGain, 1.0f);
    auto loud = fxkit::noise (44100, 1.0f, 11);
    fxkit::render (eq, loud, 512);
    // After a second of boosted full-scale noise, the filters hold non-zero state when reset is
    // called.
    eq.reset();

    // Silence after a reset stays silent (no ringing state), and the boost is still there.
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    fxkit::render (eq, silence, 512);
    // Exactly zero: any state left in a filter would ring into the silent buffer.
    EXPECT_EQ (fxkit::peak (silence), 0.0f);
    EXPECT_NEAR (fxkit::gainAtDb (eq, VxFxNode_3BandEQ::frequencyForValue (1, 0.5f), rate), 14.0, 0.1);
}
