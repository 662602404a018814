// Cost per sample of the EQ, compressor, drive and lo-fi nodes at 48 kHz, stereo, 512-sample blocks.

#include <benchmark/benchmark.h>

#include <memory>

#include "fx/VxFxNode_3BandEQ.h"
#include "fx/VxFxNode_Comp.h"
#include "fx/VxFxNode_Drive.h"
#include "fx/VxFxNode_Lofi.h"

namespace
{
// The rate and block size handed to every node's prepareToPlay.
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 512;

template <typename Node>
void runNode (benchmark::State& state, std::initializer_list<std::pair<int, float>> settings, bool automate)
{
    // Each benchmark builds a fresh node, so its state does not carry over from another run.
    Node node;
    node.setPlayConfigDetails (2, 2, benchRate, benchBlock);
    node.prepareToPlay (benchRate, benchBlock);

    for (auto [index, value] : settings)
        node.getParameters()[index]->setValueNotifyingHost (value);

    // A single 512-sample block of ±0.5 noise from seed 1. It is processed in place every
    // iteration, so each pass takes in the previous output.
    juce::AudioBuffer<float> buffer (2, benchBlock);
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < benchBlock; ++i)
            buffer.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    juce::MidiBuffer midi;
    juce::dsp::AudioBlock<float> block (buffer);
    // Counts blocks for the automation schedule.
    int count = 0;

    for (auto _ : state)
    {
        // With automation, the first non-switch parameter moves every 8 blocks, so ramps keep running.
        if (automate && (++count % 8) == 0)
            node.getParameters()[1]->setValueNotifyingHost ((count / 8) % 2 == 0 ? 0.2f : 0.8f);

        // The whole block is processed each iteration, so one iteration is always benchSample
        // samples.
        node.processBlock (block, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // 512 samples per iteration, turned into seconds per sample as in the delay bench.
    state.counters["per_sample"] = benchmark::Counter ((double) benchBlock,
                                                       benchmark::Counter::kIsIterationInvariantRate
                                                           | benchmark::Counter::kInvert);
}
} // namespace

static void BM_EqNode (benchmark::State& state)
{
    // Each pair is a parameter index and a normalised value. Index 0 is never set, so it keeps its
    // default.
    runNode<VxFxNode_3BandEQ> (state, { { 1, 0.8f }, { 2, 0.3f }, { 3, 0.7f } }, state.range (0) != 0);
}

static void BM_CompNode (benchmark::State& state)
{
    runNode<VxFxNode_Comp> (state, { { 1, 0.4f }, { 2, 0.8f }, { 3, 0.3f }, { 6, 0.7f } }, state.range (0) != 0);
}

static void BM_DriveNode (benchmark::State& state)
{
    runNode<VxFxNode_Drive> (state, { { 1, 0.6f }, { 2, 0.7f }, { 3, 0.2f }, { 4, 0.8f } }, state.range (0) != 0);
}

static void BM_LofiNode (benchmark::State& state)
{
    // Mode 1 (delta-sigma) with the filters and mix in use.
    runNode<VxFxNode_Lofi> (state, { { 1, 0.3333f }, { 2, 0.4f }, { 3, 0.3f }, { 4, 0.2f }, { 5, 0.8f }, { 6, 0.7f } },
                            state.range (0) != 0);
}

// Argument 0: steady parameters; 1: a parameter moving every 8 blocks.
BENCHMARK (BM_EqNode)->Arg (0)->Arg (1);
// Argument 0 holds the parameters steady; 1 turns on the automation in runNode.
BENCHMARK (BM_CompNode)->Arg (0)->Arg (1);
BENCHMARK (BM_DriveNode)->Arg (0)->Arg (1);
BENCHMARK (BM_LofiNode)->Arg (0)->Arg (1);
