/*
 * Runs each of the three effect nodes for 400 blocks of 256 samples at 48 kHz while a second
 * thread writes random values to all of that node's parameters, and expects every block to come
 * out finite.
 */
#include "NodeRenderHelpers.h"
#include "fx/VxFxNode_Delay.h"
#include "fx/VxFxNode_ModFX.h"
#include "fx/VxFxNode_Reverb.h"

#include <atomic>
#include <memory>
#include <thread>

using namespace noderender;

// The GUI changes parameters on the message thread while the audio thread runs blocks: only targets
// cross over, through atomics, and the sound stays finite.
TEST (DelayNodesThreading, ParameterChangesFromAnotherThreadWhileProcessing)
{
    std::unique_ptr<OrletProcBase> nodes[] { std::make_unique<VxFxNode_ModFX>(), std::make_unique<VxFxNode_Delay>(),
                                             std::make_unique<VxFxNode_Reverb>() };

    for (auto& node : nodes)
    {
        node->prepareToPlay (48000.0, 256);
        std::atomic<bool> running { true };

        // The writer loops without pause until running turns false, so parameter writes overlap
        // every processBlock call.
        std::thread gui ([&]
                         {
                             juce::Random random (9);
                             while (running.load())
                                 for (auto* p : node->getParameters())
                                     p->setValueNotifyingHost (random.nextFloat());
                         });

        auto buffer = makeBuffer (2, 256);
        juce::MidiBuffer midi;
        bool finite = true;
        for (int block = 0; block < 400; ++block)
        {
            fillNoise (buffer, 0.5f, block);
            juce::dsp::AudioBlock<float> audio (buffer);
            // Alternating the tempo sends a tempo change with every block.
            node->setBpm (block % 2 == 0 ? 120.0f : 90.0f);
            node->processBlock (audio, midi);
            finite = finite && allFinite (buffer);
        }

        // The writer captures running by reference, so it must be stopped and joined before
        // running leaves scope; a still-joinable std::thread would terminate the program on
        // destruction.
        running = false;
        gui.join();
        EXPECT_TRUE (finite) << node->getName();
    }
}
