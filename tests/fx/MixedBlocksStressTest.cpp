#include <gtest/gtest.h>

#include <memory>

#include "FxNodeTestKit.h"
#include "fx/VxFxNode_3BandEQ.h"
#include "fx/VxFxNode_Comp.h"
#include "fx/VxFxNode_Delay.h"
#include "fx/VxFxNode_Drive.h"
#include "fx/VxFxNode_Lofi.h"
#include "fx/VxFxNode_ModFX.h"
#include "fx/VxFxNode_Reverb.h"

// Every node through a stream that changes what a host can change between blocks: the block size (1 sample
// up to several times the prepared maximum), one or two channels, the parameters (often at their ends), the
// rate and maximum (a new prepare mid-stream) and a clear. The output must stay finite throughout.
namespace
{
using Make = std::unique_ptr<OrletProcBase> (*)();

template <typename Node>
std::unique_ptr<OrletProcBase> make()
{
    return std::make_unique<Node>();
}

const std::pair<const char*, Make> kinds[] = {
    { "eq", make<VxFxNode_3BandEQ> },   { "comp", make<VxFxNode_Comp> },     { "drive", make<VxFxNode_Drive> },
    { "lofi", make<VxFxNode_Lofi> },    { "comb", make<VxFxNode_ModFX> },    { "delay", make<VxFxNode_Delay> },
    { "reverb", make<VxFxNode_Reverb> },
};
} // namespace

TEST (FxMixedBlocks, EveryNodeStaysFiniteThroughChangingBlocksChannelsRatesAndParameters)
{
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const int maxima[] = { 1, 37, 512 };
    const int sizes[] = { 1, 2, 3, 7, 31, 64, 127, 511, 512, 513, 1500, 4097 };

    for (const auto& [name, makeNode] : kinds)
    {
        juce::Random random (11);
        auto node = makeNode();
        fxkit::prepare (*node, 44100.0, 512);
        const int numParams = node->getParameters().size();

        for (int round = 0; round < 12; ++round)
        {
            const double rate = rates[random.nextInt (5)];
            const int maximum = maxima[random.nextInt (3)];
            if (round % 3 != 2)
                fxkit::prepare (*node, rate, maximum);
            else
                node->reset();

            // The effect stays on; every other parameter at an end or anywhere between.
            for (int p = 1; p < numParams; ++p)
            {
                const int pick = random.nextInt (4);
                fxkit::setParam (*node, p, pick == 0 ? 0.0f : pick == 1 ? 1.0f : random.nextFloat());
            }
            fxkit::setParam (*node, 0, 1.0f);

            // Channel data at an odd offset, so that nothing relies on aligned signal.
            auto buffer = fxkit::noise (6000 + 1, 0.9f, round);
            juce::MidiBuffer midi;
            int start = 1;
            int blockIndex = 0;
            while (start < buffer.getNumSamples())
            {
                const int n = juce::jmin (sizes[random.nextInt (12)], buffer.getNumSamples() - start);
                const int channels = random.nextInt (5) == 0 ? 1 : 2;
                juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) channels, (size_t) start,
                                                    (size_t) n);
                node->processBlock (block, midi);
                if (++blockIndex % 7 == 0)
                    fxkit::setParam (*node, 1 + random.nextInt (juce::jmax (1, numParams - 1)),
                                     random.nextBool() ? (float) random.nextInt (2) : random.nextFloat());
                start += n;
            }

            ASSERT_TRUE (fxkit::allFinite (buffer)) << name << " round " << round << " at " << rate << ", max " << maximum;
        }
    }
}

// The comb keeps its read points for a few samples between updates. After a new prepare they must not be the
// old rate's: a long delay at 192 kHz lies far behind the start of the ring a much lower rate gets (a read
// outside the ring, which the address sanitizer reports), whatever sample of its update cycle the comb was at.
TEST (FxMixedBlocks, CombReadsInsideItsRingAfterAPrepareAtAMuchLowerRate)
{
    for (int extra = 0; extra < 4; ++extra)
        for (int blockSize : { 1, 64 })
        {
            VxFxNode_ModFX comb;
            fxkit::prepare (comb, 192000.0, 512);
            for (int p = 0; p < comb.getParameters().size(); ++p)
                fxkit::setParam (comb, p, 1.0f); // longest delay, deepest and widest sweep
            auto before = fxkit::noise (48000 + extra, 0.5f, 1);
            fxkit::render (comb, before, 512);

            fxkit::prepare (comb, 4000.0, 512);
            auto after = fxkit::noise (64, 0.5f, 2);
            fxkit::render (comb, after, blockSize);
            EXPECT_TRUE (fxkit::allFinite (after)) << extra << ", block " << blockSize;
        }
}
