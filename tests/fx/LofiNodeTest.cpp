/*
 * Tests the Lofi node: the mode parameter's range and how it maps onto four modes, then the
 * quantiser stage on constant inputs, ramps and sines, how a mode change and reset treat the
 * modulator state, the gain of the default path, and that empty blocks leave the output unchanged.
 * Most tests call processQuantiserStage directly through runStage on a fresh node, preparing it
 * first and then setting normalised values through fxkit::setParam. The default path test is the
 * exception: it sets its parameters before prepare.
 */
#include <gtest/gtest.h>

#include "FxNodeTestKit.h"
#include "fx/VxFxNode_Lofi.h"

namespace
{
// The enumerators are used as parameter indices for getParameters() and fxkit::setParam, so their
// order must follow the node's parameter list.
enum LofiParam { onOff, mode, bits, gain, highPass, lowPass, dryWet };

// Normalised values of the mode parameter (range 0..3.9999) that select modes 0..3.
constexpr float modeValue[] = { 0.0f, 0.3333f, 0.6666f, 0.9999f };

// Works on copies, so the caller's vectors stay untouched. Both channels are quantised in place,
// and the result is the left channel followed by the right. With n samples per channel, out[0] is
// the first left sample and out[n] the first right one.
std::vector<float> runStage (VxFxNode_Lofi& lofi, const std::vector<float>& left, const std::vector<float>& right)
{
    auto l = left, r = right;
    // The pointers point into the local copies, so they are valid only while l and r live, which
    // covers the call below.
    float* channels[] = { l.data(), r.data() };
    // The length is taken from the left input, so the right input must be at least as long.
    lofi.processQuantiserStage (channels, 2, (int) l.size());
    l.insert (l.end(), r.begin(), r.end());
    return l;
}

std::vector<float> constant (int n, float v) { return std::vector<float> ((size_t) n, v); }
} // namespace

// The range end is 3.9999 rather than 4, so truncating the value gives a mode from 0 to 3 and
// never 4.
TEST (LofiNode, ModeParameterSelectsFourModes)
{
    VxFxNode_Lofi lofi;
    EXPECT_EQ (lofi.getName(), "Lofi");
    auto* p = dynamic_cast<juce::RangedAudioParameter*> (lofi.getParameters()[mode]);
    ASSERT_NE (p, nullptr);
    EXPECT_FLOAT_EQ (p->getNormalisableRange().end, 3.9999f);

    p->setValueNotifyingHost (0.5f);
    // A normalised 0.5 maps to 0.5 x 3.9999 = 1.99995, which truncates to mode 1.
    EXPECT_NEAR (p->convertFrom0to1 (p->getValue()), 1.99995f, 1.0e-4f);

    for (int m = 0; m < 4; ++m)
    {
        p->setValueNotifyingHost (modeValue[m]);
        // The cast truncates. For example, 0.6666 x 3.9999 = 2.6663 gives mode 2, and 0.9999 x
        // 3.9999 = 3.9995 gives mode 3.
        EXPECT_EQ ((int) p->convertFrom0to1 (p->getValue()), m);
    }
}

TEST (LofiNode, QuantiserModesOnKnownInputs)
{
    // Constant inputs through the quantiser stage (x 0.7, quantise, x 1.4). With 2 bits (L = 3) the steps
    // are thirds: 0.5 -> 0.35 -> 1/3 -> 0.4667. The delta-sigma modes dither between steps so that their
    // mean follows the input: 0.35 x 1.4 = 0.49.
    struct Case { int mode; float bitValue, input, first, mean, meanTolerance; };
    // The first column is the first sample of each channel. The mean is the average over the left
    // channel. Modes 1 and 3 alternate between steps, so their mean gets a wider tolerance than
    // the exact modes 0 and 2.
    const Case cases[] = {
        { 0, 0.0f, 0.01f, 0.0f, 0.0f, 1.0e-6f },          // dead band
        { 0, 0.0f, 0.5f, 1.4f / 3.0f, 1.4f / 3.0f, 1.0e-6f },
        { 0, 0.0f, -0.5f, -1.4f / 3.0f, -1.4f / 3.0f, 1.0e-6f },
        { 0, 0.0f, 0.2f, 0.0f, 0.0f, 1.0e-6f },           // 0.14 x 3 rounds to 0
        { 0, 1.0f, 0.5f, 0.49f, 0.49f, 1.0e-4f },         // 14 bits
        { 1, 0.0f, 0.5f, 1.4f / 3.0f, 0.49f, 2.0e-3f },
        { 1, 0.0f, -0.5f, -1.4f / 3.0f, -0.49f, 2.0e-3f },
        { 1, 0.0f, 0.123f, 0.0f, 0.123f * 0.98f, 2.0e-3f },
        { 2, 0.0f, 0.5f, 1.4f / 3.0f, 1.4f / 3.0f, 1.0e-6f },
        { 2, 0.0f, -0.5f, -1.4f / 3.0f, -1.4f / 3.0f, 1.0e-6f },   // polarity kept
        { 2, 0.0f, 0.01f, 0.0f, 0.0f, 1.0e-6f },
        { 2, 1.0f, 0.5f, 0.49f, 0.49f, 1.0e-4f },
        { 3, 0.0f, 0.5f, 1.4f / 3.0f, 0.49f, 2.0e-3f },
        { 3, 0.0f, -0.5f, -1.4f / 3.0f, -0.49f, 2.0e-3f },
        { 3, 0.0f, 0.123f, 0.0f, 0.123f * 0.98f, 2.0e-3f },
    };

    constexpr int n = 4096;

    for (const auto& c : cases)
    {
        // A fresh node per case, so no modulator state carries over from the previous input.
        VxFxNode_Lofi lofi;
        fxkit::prepare (lofi, 44100.0, n);
        fxkit::setParam (lofi, mode, modeValue[c.mode]);
        fxkit::setParam (lofi, bits, c.bitValue);

        // Both channels get the same constant, so out[n], the right channel's first sample, must
        // equal out[0].
        const auto out = runStage (lofi, constant (n, c.input), constant (n, c.input));
        double sum = 0.0;

        for (int i = 0; i < n; ++i)
            sum += out[(size_t) i];

        EXPECT_NEAR (out[0], c.first, 1.0e-5f) << "mode " << c.mode << " input " << c.input;
        EXPECT_NEAR (out[n], c.first, 1.0e-5f) << "right, mode " << c.mode << " input " << c.input;
        // The sum covers only the first n samples, so this is the left channel's mean. For
        // example, mode 1 with input 0.5 must average 0.5 x 0.7 x 1.4 = 0.49.
        EXPECT_NEAR (sum / n, c.mean, c.meanTolerance) << "mode " << c.mode << " input " << c.input;

        // Modes 0 and 2 keep no error between samples, so on a constant input every left sample
        // must equal the first.
        if (c.mode == 0 || c.mode == 2)
        {
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR (out[(size_t) i], c.first, 1.0e-5f) << "mode " << c.mode << " sample " << i;
        }
    }
}

TEST (LofiNode, BitParameterSetsTheStepSize)
{
    // Mode 0 on a slow ramp: the number of distinct output values is the number of levels reached.
    struct Case { float bitValue; int expectedSteps; };
    // L = 3, 15, 255 over 0..1; at 8 bits the dead band swallows 1/255 and 2/255.
    const Case cases[] = { { 0.0f, 4 }, { 0.1667f, 16 }, { 0.5f, 254 } };

    for (const auto& c : cases)
    {
        VxFxNode_Lofi lofi;
        fxkit::prepare (lofi, 44100.0, 8192);
        fxkit::setParam (lofi, bits, c.bitValue);

        std::vector<float> ramp (8192);

        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = (float) i / (float) (ramp.size() - 1) / 0.7f;   // 0..1 after the 0.7 scaling

        auto out = runStage (lofi, ramp, ramp);
        // Keeps only the left half. The right half is an identical copy and would not change the
        // count.
        out.resize (ramp.size());
        std::sort (out.begin(), out.end());
        // Counts the distinct values left after sorting. For example, L = 3 gives 0, 1/3, 2/3 and
        // 1 (each x 1.4), which makes 4.
        const auto distinct = std::unique (out.begin(), out.end()) - out.begin();
        EXPECT_EQ (distinct, c.expectedSteps) << "bit value " << c.bitValue;
    }
}

TEST (LofiNode, DeltaSigmaHoldFollowsTheSampleRate)
{
    struct Case { double rate; int hold; };
    // The expected hold is the number of samples each delta-sigma output stays fixed: 1 up to 48
    // kHz, 2 at 96 kHz and 4 at 192 kHz.
    const Case cases[] = { { 44100.0, 1 }, { 48000.0, 1 }, { 96000.0, 2 }, { 192000.0, 4 } };

    for (int m : { 1, 3 })
    {
        for (const auto& c : cases)
        {
            VxFxNode_Lofi lofi;
            fxkit::prepare (lofi, c.rate, 1024);
            fxkit::setParam (lofi, mode, modeValue[m]);
            // 0.5 is the 8-bit setting with 255 levels, as in the step-size test.
            fxkit::setParam (lofi, bits, 0.5f);

            auto input = fxkit::sine (997.0, c.rate, 1024, 0.8f, 1);
            std::vector<float> x (input.getReadPointer (0), input.getReadPointer (0) + 1024);
            const auto out = runStage (lofi, x, x);

            int repeats = 0, groupBreaks = 0;

            // Samples inside a group (j not a multiple of hold) must repeat the previous sample.
            // At group starts the value is free to change. With hold 1, j % 1 is always 0, so only
            // breaks are counted.
            for (int j = 1; j < 1024; ++j)
            {
                if (j % c.hold != 0)
                    repeats += out[(size_t) j] == out[(size_t) j - 1] ? 1 : 0;
                else
                    groupBreaks += out[(size_t) j] != out[(size_t) j - 1] ? 1 : 0;
            }

            // Each j from 1 to 1023 that is not a multiple of hold must repeat. For hold 4 that is
            // 1023 - 255 = 768, and for hold 1 it is 0.
            EXPECT_EQ (repeats, 1023 - 1023 / c.hold) << "mode " << m << " at " << c.rate;
            // More than half the groups must start with a new value. For hold 2 that means more
            // than 255 of 511.
            EXPECT_GT (groupBreaks, 1023 / c.hold / 2) << "mode " << m << " at " << c.rate;
        }
    }
}

TEST (LofiNode, ModeChangeClearsTheModulatorAndResetDoesNot)
{
    // A block of 0.5 leaves state in the modulator; the next block of 0.123 then differs from a fresh
    // node's unless a mode change has cleared it.
    for (int m : { 1, 3 })
    {
        // action 0 gives a fresh node. Actions 1 and 2 first run a block of 0.5, then call reset
        // (1) or write the same mode value again (2).
        auto secondBlock = [m] (int action) {
            VxFxNode_Lofi lofi;
            fxkit::prepare (lofi, 44100.0, 512);
            fxkit::setParam (lofi, bits, 0.0f);
            fxkit::setParam (lofi, mode, modeValue[m]);

            if (action != 0)
            {
                runStage (lofi, constant (512, 0.5f), constant (512, 0.5f));

                if (action == 1)
                    lofi.reset();
                else
                    fxkit::setParam (lofi, mode, modeValue[m]);   // same mode: still a mode change
            }

            return runStage (lofi, constant (512, 0.123f), constant (512, 0.123f));
        };

        const auto fresh = secondBlock (0);
        // A reset must keep the modulator's error, so the second block must differ from a fresh
        // node's.
        EXPECT_NE (secondBlock (1), fresh) << "mode " << m << ": reset kept the modulator state";
        // Writing the mode clears the modulator, so the output must match a fresh node's exactly,
        // sample for sample.
        EXPECT_EQ (secondBlock (2), fresh) << "mode " << m << ": mode change cleared it";
    }
}

TEST (LofiNode, ModeThreeZeroInputClearsTheModulator)
{
    VxFxNode_Lofi lofi;
    fxkit::prepare (lofi, 44100.0, 512);
    fxkit::setParam (lofi, bits, 0.0f);
    fxkit::setParam (lofi, mode, modeValue[3]);
    // A block of 0.3 leaves error in the mode 3 modulator before the zero block.
    runStage (lofi, constant (512, 0.3f), constant (512, 0.3f));

    const auto out = runStage (lofi, constant (512, 0.0f), constant (512, 0.0f));

    // Even with that error left over, a zero input must give exact zeros on both channels.
    for (float v : out)
        ASSERT_EQ (v, 0.0f);
}

TEST (LofiNode, DefaultPathPassesATone)
{
    // 14 bits, gain 1, 20 Hz / 14 kHz filters, fully wet: a 1 kHz tone passes at 0.7 x 1.4 = 0.98 of its
    // level, less the filters' -0.01 dB.
    VxFxNode_Lofi lofi;
    // Indexed by LofiParam: onOff 0, mode 0, bits 1, gain 0, highPass 0, lowPass 1, dryWet 1.
    const float defaults[] = { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f };

    for (int p = 0; p < 7; ++p)
        fxkit::setParam (lofi, p, defaults[p]);

    fxkit::prepare (lofi, 44100.0, 512);
    // toDb (0.98) is about -0.175 dB, so the tone must come out near -0.185 dB, within 0.02 dB.
    EXPECT_NEAR (fxkit::gainAtDb (lofi, 1000.0, 44100.0, 0.5f), fxkit::toDb (0.98) - 0.01, 0.02);

    // Gain full is x3.98, dry/wet 0 is the dry signal.
    fxkit::setParam (lofi, gain, 1.0f);
    // 0.98 x 3.98 = 3.90, about 11.82 dB before the filters' 0.01 dB.
    EXPECT_NEAR (fxkit::gainAtDb (lofi, 1000.0, 44100.0, 0.1f), fxkit::toDb (0.98 * 3.98) - 0.01, 0.02);
    fxkit::setParam (lofi, dryWet, 0.0f);
    // With dry/wet at 0, only the dry signal reaches the output, so the gain is 0 dB within 0.001
    // dB.
    EXPECT_NEAR (fxkit::gainAtDb (lofi, 1000.0, 44100.0, 0.1f), 0.0, 1.0e-3);
}

TEST (LofiNode, EmptyBlocksLeaveTheGlidesAlone)
{
    // A host may send blocks of no samples between real ones: the output must be the same as without them.
    auto run = [] (bool withEmptyBlocks) {
        VxFxNode_Lofi lofi;
        fxkit::prepare (lofi, 48000.0, 256);
        // Several parameters are changed after prepare, so their glides are still moving while the
        // tone renders.
        fxkit::setParam (lofi, highPass, 0.6f);
        fxkit::setParam (lofi, lowPass, 0.3f);
        fxkit::setParam (lofi, gain, 0.2f);
        fxkit::setParam (lofi, dryWet, 0.5f);
        auto buffer = fxkit::sine (440.0, 48000.0, 256 * 24, 0.5f);
        juce::MidiBuffer midi;
        // When withEmptyBlocks is set, the callback handed to fxkit::render adds a zero-sample
        // processBlock call.
        fxkit::render (lofi, buffer, 256, [&] (int) {
            if (withEmptyBlocks)
            {
                // Two channels, starting at sample 0, with a length of 0.
                juce::dsp::AudioBlock<float> empty (buffer.getArrayOfWritePointers(), 2, 0, 0);
                lofi.processBlock (empty, midi);
            }
        });
        return buffer;
    };

    const auto plain = run (false), interleaved = run (true);

    // The comparison is exact: an empty block must not advance any glide by even one step.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < plain.getNumSamples(); ++i)
            ASSERT_EQ (plain.getSample (ch, i), interleaved.getSample (ch, i)) << "channel " << ch << " sample " << i;
}
