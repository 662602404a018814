#include <gtest/gtest.h>

#include "FxNodeTestKit.h"
#include "fx/VxFxNode_Drive.h"

namespace
{
enum DriveParam { onOff, driveAmount, dryWet, highPass, lowPass };

float shape (float drive, float x)
{
    float data[] = { x };
    float* channels[] = { data };
    juce::dsp::AudioBlock<float> block (channels, 1, 1);
    juce::dsp::ProcessContextReplacing<float> context (block);
    SDrive<float> shaper;
    shaper.processBlock (context, drive);
    return data[0];
}
} // namespace

TEST (DriveNode, ShaperValues)
{
    struct Case { float drive, input, expected; };
    const Case cases[] = {
        { 1.0f, 1.0f, 1.0125f },     // drive 0: gentle
        { 1.0f, 0.5f, 0.508f },
        { 1.0f, -0.5f, -0.508f },
        { 1.0f, 0.0f, 0.0f },
        { 30.0f, 0.1f, 0.908f },     // drive 1: a = 3 pi, normalised by sin(pi / 2)
        { 30.0f, 1.0f, -2.0f },      // folds over like a sine: the argument 3 pi / 2 is wrapped to -pi / 2
        { 30.0f, -1.0f, 2.0f },
        { 30.0f, 0.3f, 1.9754f },    // 0.45 pi, inside one period: the fast sine itself (2 x 0.98769)
        { 30.0f, 2.0f, 0.0f },       // 3 pi folds to pi
    };

    for (const auto& c : cases)
        EXPECT_NEAR (shape (c.drive, c.input), c.expected, 1.0e-3) << "drive " << c.drive << " input " << c.input;

    // Far outside the useful range the shaper still gives finite values.
    EXPECT_TRUE (std::isfinite (shape (30.0f, 1.0e6f)));
    EXPECT_TRUE (std::isfinite (shape (30.0f, -1.0e30f)));
}

TEST (DriveNode, DriveSettingsSetSmallSignalGainAndTrim)
{
    // A quiet tone sees the shaper's slope a / sin(c) times the output trim 1 - 0.5 v; the filters cancel
    // out in the ratio to drive 0.
    auto smallSignalGain = [] (float v) {
        const auto drive = 1.0 + 29.0 * std::pow ((double) v, 1.3);
        const auto a = drive * juce::MathConstants<double>::pi / 10.0;
        const auto c = juce::jlimit (0.01, juce::MathConstants<double>::halfPi, a);
        return a / std::sin (c) * (1.0 - 0.5 * v);
    };

    auto measure = [] (float v) {
        VxFxNode_Drive node;
        fxkit::setParam (node, driveAmount, v);
        fxkit::prepare (node, 48000.0, 480);
        return fxkit::gainAtDb (node, 1000.0, 48000.0, 0.001f);
    };

    // The same settings reached by a glide while playing: the level compensation follows the drive.
    auto measureAfterGlide = [] (float v) {
        VxFxNode_Drive node;
        fxkit::prepare (node, 48000.0, 480);
        fxkit::setParam (node, driveAmount, v);
        return fxkit::gainAtDb (node, 1000.0, 48000.0, 0.001f);
    };

    const auto reference = measure (0.0f);

    for (float v : { 0.25f, 0.5f, 1.0f })
    {
        const auto expected = fxkit::toDb (smallSignalGain (v) / smallSignalGain (0.0f));
        EXPECT_NEAR (measure (v) - reference, expected, 0.02) << "drive " << v;
        EXPECT_NEAR (measureAfterGlide (v) - reference, expected, 0.02) << "drive " << v << " after a glide";
    }
}

TEST (DriveNode, FilterCorners)
{
    // The measured response against a reference frequency follows a first-order high-pass and low-pass
    // (bilinear, prewarped) with the expected corners: at a corner the own filter reads -3.01 dB.
    auto modelDb = [] (double f, double rate, double hpHz, double lpHz) {
        const auto w = std::tan (juce::MathConstants<double>::pi * f / rate);
        const auto wh = std::tan (juce::MathConstants<double>::pi * hpHz / rate);
        const auto wl = std::tan (juce::MathConstants<double>::pi * lpHz / rate);
        return -10.0 * std::log10 (1.0 + (wh / w) * (wh / w)) - 10.0 * std::log10 (1.0 + (w / wl) * (w / wl));
    };

    struct Case { double rate; float hp, lp; double hpHz, lpHz, corner, reference; };
    const Case cases[] = {
        { 44100.0, 0.0f, 1.0f, 20.0, 14000.0, 20.0, 1000.0 },       // defaults
        { 44100.0, 0.0f, 1.0f, 20.0, 14000.0, 14000.0, 1000.0 },
        { 44100.0, 1.0f, 1.0f, 2000.0, 14000.0, 2000.0, 6000.0 },   // high-pass top
        { 44100.0, 0.0f, 0.0f, 20.0, 150.0, 150.0, 60.0 },          // low-pass bottom
        { 96000.0, 0.0f, 1.0f, 20.0, 14000.0, 14000.0, 1000.0 },
        { 22050.0, 0.0f, 1.0f, 20.0, 0.49 * 22050.0, 0.49 * 22050.0, 1000.0 },   // kept below Nyquist
    };

    for (const auto& c : cases)
    {
        auto gain = [&] (double frequency) {
            VxFxNode_Drive node;
            fxkit::setParam (node, highPass, c.hp);
            fxkit::setParam (node, lowPass, c.lp);
            fxkit::prepare (node, c.rate, 512);
            return fxkit::gainAtDb (node, frequency, c.rate, 0.001f, 2.0);
        };

        const auto expected = modelDb (c.corner, c.rate, c.hpHz, c.lpHz) - modelDb (c.reference, c.rate, c.hpHz, c.lpHz);
        EXPECT_NEAR (gain (c.corner) - gain (c.reference), expected, 0.03) << c.corner << " Hz at " << c.rate;
    }

    EXPECT_NEAR (VxFxNode_Drive::lowPassHz (1.0f, 44100.0), 14000.0, 1.0);
    EXPECT_NEAR (VxFxNode_Drive::lowPassHz (1.0f, 22050.0), 11025.0, 1.0);
    EXPECT_NEAR (VxFxNode_Drive::highPassHz (1.0f), 2000.0, 0.5);
}

TEST (DriveNode, DriveChangeTakesSeventeenBlocksAt44k)
{
    // 441-sample blocks of a 1 kHz tone hold whole cycles; the drive moves one ramp step per block.
    constexpr double rate = 44100.0;
    constexpr int blockSize = 441, numBlocks = 40;
    VxFxNode_Drive node;
    fxkit::prepare (node, rate, blockSize);

    auto buffer = fxkit::sine (1000.0, rate, blockSize * numBlocks, 0.1f);
    fxkit::render (node, buffer, blockSize, [&] (int block) {
        if (block == 3)
            fxkit::setParam (node, driveAmount, 1.0f);
    });

    std::vector<double> levels;

    for (int b = 0; b < numBlocks; ++b)
        levels.push_back (fxkit::rms (buffer.getReadPointer (0, b * blockSize), blockSize));

    // Steps in blocks 3..19; from block 20 on the level stands.
    for (int b = 4; b < 19; ++b)
        EXPECT_GT (levels[(size_t) b + 1], levels[(size_t) b] * 1.005) << "block " << b;

    for (int b = 21; b < numBlocks; ++b)
        EXPECT_NEAR (levels[(size_t) b] / levels.back(), 1.0, 2.0e-3) << "block " << b;

    EXPECT_GT (levels.back(), 3.0 * levels[0]);
}

TEST (DriveNode, DryWetIsLinear)
{
    VxFxNode_Drive node;
    fxkit::setParam (node, driveAmount, 1.0f);
    fxkit::setParam (node, dryWet, 0.0f);
    fxkit::prepare (node, 44100.0, 512);
    EXPECT_NEAR (fxkit::gainAtDb (node, 1000.0, 44100.0, 0.001f), 0.0, 0.001);

    // Half and half: 0.5 dry plus half the wet gain (4.71 times the filters' pass band).
    fxkit::setParam (node, dryWet, 0.5f);
    const auto g = std::pow (10.0, fxkit::gainAtDb (node, 1000.0, 44100.0, 0.001f) / 20.0);
    EXPECT_NEAR (g, 0.5 + 0.5 * 3.0 * juce::MathConstants<double>::pi / 2.0, 0.03);
}
