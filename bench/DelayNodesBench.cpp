// Cost per sample of the delay and comb nodes at 48 kHz, stereo, next to their plain stage-by-stage form
// (the reference the tests hold them to), for 512- and 1-sample blocks.

#include <benchmark/benchmark.h>

#include "../tests/fx/PlainDelayNodes.h"
#include "fx/VxFxNode_Delay.h"
#include "fx/VxFxNode_ModFX.h"

namespace
{
// Also passed to prepareToPlay with a maximum block of 512, so no benchmark argument may exceed
// 512 samples.
constexpr double benchRate = 48000.0;

template <typename Node>
void runDelayNode (benchmark::State& state, std::initializer_list<std::pair<int, float>> settings)
{
    // Either 512 or 1 (see the registrations), and used as the length of each sub-block.
    const int block = (int) state.range (0);
    Node node;
    // The stereo layout is set before prepareToPlay so the node prepares for two channels.
    node.setPlayConfigDetails (2, 2, benchRate, 512);
    node.prepareToPlay (benchRate, 512);

    // Values are normalised 0..1 parameter values, and each index counts into the node's
    // getParameters() order.
    for (auto [index, value] : settings)
        node.getParameters()[index]->setValueNotifyingHost (value);

    // 4096 samples of ±0.5 noise from seed 1, so both the node and its plain form get identical
    // input.
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    juce::MidiBuffer midi;
    juce::dsp::AudioBlock<float> all (buffer);
    size_t start = 0;

    for (auto _ : state)
    {
        // Processed in place: the node writes into these samples, so later passes over a region
        // read earlier output.
        auto sub = all.getSubBlock (start, (size_t) block);
        node.processBlock (sub, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        // The modulus keeps every sub-block inside the buffer. With block 512 it is 3585, and the
        // starts run 0, 512, …, 3584, then wrap to 511. With block 1 every start from 0 to 4095 is
        // used.
        start = (start + (size_t) block) % (size_t) (buffer.getNumSamples() - block + 1);
    }

    // With block samples per iteration, the invariant rate gives samples per second, and kInvert
    // turns that into seconds per sample.
    state.counters["per_sample"] = benchmark::Counter ((double) block,
                                                       benchmark::Counter::kIsIterationInvariantRate
                                                           | benchmark::Counter::kInvert);
}

// Times, feedback, cross-feed, filters, gain, mix.
const std::initializer_list<std::pair<int, float>> delaySettings { { 1, 0.4f }, { 3, 0.55f }, { 5, 0.6f }, { 6, 0.3f },
                                                                   { 7, 0.2f }, { 8, 0.7f }, { 9, 0.4f }, { 10, 0.5f } };
// Rate, depth, width, delay, feedback, mix.
const std::initializer_list<std::pair<int, float>> combSettings { { 1, 0.5f }, { 3, 0.6f }, { 4, 0.4f },
                                                                  { 5, 0.3f }, { 6, 0.6f }, { 8, 0.5f } };
} // namespace

// Each node and its plain form share one settings list, so their timings compare directly.
static void BM_DelayNode (benchmark::State& state) { runDelayNode<VxFxNode_Delay> (state, delaySettings); }
static void BM_DelayNodePlainForm (benchmark::State& state) { runDelayNode<plainform::PlainDelay> (state, delaySettings); }
static void BM_CombNode (benchmark::State& state) { runDelayNode<VxFxNode_ModFX> (state, combSettings); }
static void BM_CombNodePlainForm (benchmark::State& state) { runDelayNode<plainform::PlainComb> (state, combSettings); }

BENCHMARK (BM_DelayNode)->ArgName ("block")->Arg (512)->Arg (1);
BENCHMARK (BM_DelayNodePlainForm)->ArgName ("block")->Arg (512)->Arg (1);
BENCHMARK (BM_CombNode)->ArgName ("block")->Arg (512)->Arg (1);
BENCHMARK (BM_CombNodePlainForm)->ArgName ("block")->Arg (512)->Arg (1);
