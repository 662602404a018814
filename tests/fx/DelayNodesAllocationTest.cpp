#include "NodeRenderHelpers.h"
#include "fx/VxFxNode_Delay.h"
#include "fx/VxFxNode_ModFX.h"
#include "fx/VxFxNode_Reverb.h"

#include <atomic>
#include <memory>

// The allocation counter of this test program (operator new is replaced once, in FxNodeAllocationTest.cpp).
namespace allocwatch
{
void setWatching (bool on);
extern std::atomic<int> count;
} // namespace allocwatch

using namespace noderender;

TEST (DelayNodesAllocation, AudioThreadWorkAllocatesNothing)
{
    // The counter must see an allocation, or the check below proves nothing.
    allocwatch::count = 0;
    allocwatch::setWatching (true);
    auto probe = std::make_unique<int> (1);
    allocwatch::setWatching (false);
    ASSERT_EQ (allocwatch::count.load(), 1);

    std::unique_ptr<OrletProcBase> nodes[] { std::make_unique<VxFxNode_ModFX>(), std::make_unique<VxFxNode_Delay>(),
                                             std::make_unique<VxFxNode_Reverb>() };

    for (auto& node : nodes)
    {
        node->prepareToPlay (48000.0, 480);
        auto buffer = makeBuffer (2, 48000);
        fillNoise (buffer, 0.5f, 1);
        juce::Random random (3);
        juce::MidiBuffer midi;
        juce::dsp::AudioBlock<float> all (buffer);

        allocwatch::count = 0;
        allocwatch::setWatching (true);

        int start = 0;
        for (int block = 0; start < buffer.getNumSamples(); ++block)
        {
            // Host automation, tempo changes and transport restarts all arrive on the audio thread.
            if (block % 10 == 0)
                for (auto* p : node->getParameters())
                    p->setValueNotifyingHost (random.nextFloat());
            if (block % 7 == 0)
                node->setBpm (60.0f + 120.0f * random.nextFloat());
            if (block % 23 == 0)
                node->clearDelayBuf();

            // Blocks of every size, some larger than prepared.
            const int len = juce::jmin (buffer.getNumSamples() - start, block % 5 == 0 ? 4000 : 1 + random.nextInt (480));
            auto sub = all.getSubBlock ((size_t) start, (size_t) len);
            node->processBlock (sub, midi);
            start += len;
        }

        allocwatch::setWatching (false);
        EXPECT_EQ (allocwatch::count.load(), 0) << node->getName();
        EXPECT_TRUE (allFinite (buffer)) << node->getName();
    }
}
