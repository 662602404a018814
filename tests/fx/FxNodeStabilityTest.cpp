/*
 * Checks that four effect nodes keep their output finite and bounded at sample rates from 22050 to
 * 192000 Hz, under parameters at their extremes, random automation with uneven block sizes, mono
 * blocks and non-finite parameter values. Each run builds a fresh node through its kind's factory,
 * prepares it with fxkit::prepare, sets parameters by index with fxkit::setParam, and renders in
 * place with fxkit::render, so parameters always change after preparing. The last test measures a
 * filter's gain at 2000 Hz with and without one parameter change and compares the difference in
 * dB.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "FxNodeTestKit.h"
#include "fx/VxFxNode_3BandEQ.h"
#include "fx/VxFxNode_Comp.h"
#include "fx/VxFxNode_Drive.h"
#include "fx/VxFxNode_Lofi.h"

namespace
{
// Pairs a label for failure messages with a factory, so every run can build a fresh node of that
// kind instead of reusing one that has already processed audio.
struct NodeKind
{
    const char* name;
    std::function<std::unique_ptr<OrletProcBase>()> make;
};

// Indices 0, 2 and 3 are picked out by FilterChangesApplyAtRatesWithoutRamps, so the order of this
// table matters.
const NodeKind nodeKinds[] = {
    { "eq", [] { return std::unique_ptr<OrletProcBase> (new VxFxNode_3BandEQ()); } },
    { "comp", [] { return std::unique_ptr<OrletProcBase> (new VxFxNode_Comp()); } },
    { "drive", [] { return std::unique_ptr<OrletProcBase> (new VxFxNode_Drive()); } },
    { "lofi", [] { return std::unique_ptr<OrletProcBase> (new VxFxNode_Lofi()); } },
};

// The highest rate sets the shared noise length: 2 * 192000 samples covers 2 s at every rate here,
// and lower rates use only its leading part.
constexpr double rates[] = { 22050.0, 44100.0, 96000.0, 192000.0 };
} // namespace

TEST (FxNodeStability, EveryParameterAtEitherEndStaysFiniteAtEveryRate)
{
    // 2 s of full-scale noise per setting: all parameters at 0, all at 1, and each one alone at 0 and at 1
    // with the others at their defaults. Values are set after preparing, so the ramps run as well.
    const auto noise = fxkit::noise (2 * 192000, 1.0f, 42);

    for (const auto& kind : nodeKinds)
    {
        // A throwaway node is built only to count parameters; each setting below gets its own
        // node.
        const auto numParams = kind.make()->getParameters().size();
        // Settings 0 and 1 set every parameter to 0 and to 1; then parameter p adds p alone at 0
        // (index 2 + 2p) and at 1 (index 3 + 2p). With 3 parameters that gives 2 + 6 = 8 settings.
        std::vector<std::vector<std::pair<int, float>>> settings;
        settings.push_back ({});
        settings.push_back ({});

        for (int p = 0; p < numParams; ++p)
        {
            settings[0].push_back ({ p, 0.0f });
            settings[1].push_back ({ p, 1.0f });
            settings.push_back ({ { p, 0.0f } });
            settings.push_back ({ { p, 1.0f } });
        }

        for (auto rate : rates)
        {
            // At 22050 Hz this is 44100 samples, taken from the front of the noise.
            const auto numSamples = (int) (2.0 * rate);

            for (size_t s = 0; s < settings.size(); ++s)
            {
                auto node = kind.make();
                fxkit::prepare (*node, rate, 512);

                for (auto [index, value] : settings[s])
                    fxkit::setParam (*node, index, value);

                juce::AudioBuffer<float> buffer (2, numSamples);

                // Each channel copies its own noise channel, so left and right differ.
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, noise, ch, 0, numSamples);

                fxkit::render (*node, buffer, 512);
                // ASSERT ends the whole test at the first non-finite buffer, since the peak check
                // after it would mean nothing.
                ASSERT_TRUE (fxkit::allFinite (buffer)) << kind.name << " setting " << s << " at " << rate;
                // Finite is not enough: a peak of 1000 or more counts as a blow-up.
                EXPECT_LT (fxkit::peak (buffer), 1000.0f) << kind.name << " setting " << s << " at " << rate;
            }
        }
    }
}

TEST (FxNodeStability, AutomationAndOddBlocksStayFinite)
{
    // Every parameter jumps to a random value every few blocks while block sizes vary, some longer
    // than the prepared maximum and some of one sample.
    for (const auto& kind : nodeKinds)
    {
        for (auto rate : rates)
        {
            auto node = kind.make();
            fxkit::prepare (*node, rate, 256);
            // Fixed seeds make the parameter values, block sizes and noise repeat from run to run.
            juce::Random random (7);
            auto buffer = fxkit::noise ((int) rate, 1.0f, 9);
            juce::MidiBuffer midi;
            int start = 0, blockIndex = 0;

            while (start < buffer.getNumSamples())
            {
                // Every third block, starting with the first, every parameter gets a new random
                // normalised value.
                if (blockIndex++ % 3 == 0)
                    for (int p = 0; p < node->getParameters().size(); ++p)
                        fxkit::setParam (*node, p, random.nextFloat());

                const int sizes[] = { 1, 64, 256, 700, 2000 };
                // Sizes 700 and 2000 exceed the prepared 256; the last block is cut to what
                // remains, e.g. 300 samples left with 700 drawn gives 300.
                const auto n = juce::jmin (sizes[random.nextInt (5)], buffer.getNumSamples() - start);
                // The block views the buffer's channels from start, so the node writes its output
                // back into the buffer.
                juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2, (size_t) start, (size_t) n);
                node->processBlock (block, midi);
                start += n;
            }

            EXPECT_TRUE (fxkit::allFinite (buffer)) << kind.name << " at " << rate;
        }
    }
}

TEST (FxNodeStability, MonoBlocksAreProcessed)
{
    // The chain always runs two channels; a one-channel block must still be safe.
    for (const auto& kind : nodeKinds)
    {
        auto node = kind.make();
        fxkit::prepare (*node, 44100.0, 512);
        // The last argument makes a one-channel buffer, so render hands the node a mono block
        // although prepare declared two channels.
        auto buffer = fxkit::noise (44100, 1.0f, 3, 1);
        fxkit::render (*node, buffer, 512);
        EXPECT_TRUE (fxkit::allFinite (buffer)) << kind.name;
    }
}

TEST (FxNodeStability, NonFiniteParameterValuesAreIgnored)
{
    // NaN and both infinities go straight to parameterChanged by ID, not through the normalised
    // parameter objects that setParam uses.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    for (const auto& kind : nodeKinds)
    {
        auto node = kind.make();
        fxkit::prepare (*node, 44100.0, 512);

        for (auto* p : node->getParameters())
            for (auto v : bad)
                node->parameterChanged (dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID, v);

        auto buffer = fxkit::noise (22050, 1.0f, 4);
        fxkit::render (*node, buffer, 512);
        EXPECT_TRUE (fxkit::allFinite (buffer)) << kind.name;
    }
}

TEST (FxNodeStability, FilterChangesApplyAtRatesWithoutRamps)
{
    // Below 2500 Hz the ramps have 0 steps: a change jumps at once and must still reach the coefficients.
    constexpr double rate = 2000.0;
    // Each case names a factory from nodeKinds, a parameter index, a normalised value, a probe
    // frequency and the expected change in dB at that frequency.
    struct Case { const char* name; std::function<std::unique_ptr<OrletProcBase>()> make; int param; float value;
                  double frequency, expectedDb; };
    const Case cases[] = {
        { "eq low gain", nodeKinds[0].make, 1, 1.0f, VxFxNode_3BandEQ::frequencyForValue (0, 0.5f), 14.0 },
        { "drive low-pass", nodeKinds[2].make, 4, 0.0f, 150.0, -3.0 },
        { "lofi high-pass", nodeKinds[3].make, 4, 0.5f, 100.0, -7.0 },   // 200 Hz corner
    };

    for (const auto& c : cases)
    {
        // Builds a fresh node on each call, so the changed and unchanged runs share no state and
        // their difference isolates the one parameter change.
        auto measure = [&] (bool change) {
            auto node = c.make();
            fxkit::prepare (*node, rate, 64);

            if (change)
                fxkit::setParam (*node, c.param, c.value);

            // Two seconds of a 0.25 sine in blocks of 64; gainAtDb measures only the last second.
            return fxkit::gainAtDb (*node, c.frequency, rate, 0.25f, 2.0, 64);
        };

        // The changed run minus the unchanged one must land within 0.5 dB of the expected change,
        // e.g. 14 dB for the EQ low gain at full.
        EXPECT_NEAR (measure (true) - measure (false), c.expectedDb, 0.5) << c.name;
    }
}
