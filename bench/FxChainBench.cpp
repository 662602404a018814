/*
 * Times the effect engine together with the output stage, and the output stage alone, at 48 kHz in
 * stereo. fillSignal writes a sine whose phase runs on from block to block. BM_FxChainAndOutput
 * prepares both stages, switches every node on or off, then refills the buffer before each block
 * with timing paused, so only the processing is timed. BM_OutputStage fills once and reprocesses
 * its own output. Both report samples processed as items.
 */
#include <benchmark/benchmark.h>

#include "fx/Vandra_MainOutProc.h"
#include "fx/vxFxMainEngine.h"

#include <cmath>

namespace
{
// The phase index blockIndex * n + i makes block k carry on from block k-1. With n = 64, block 2
// starts at index 128. The ch offset shifts each channel's phase by one radian.
void fillSignal (juce::AudioBuffer<float>& buf, int blockIndex)
{
    const auto n = buf.getNumSamples();
    for (int ch = 0; ch < buf.getNumChannels(); ++ch)
        for (int i = 0; i < n; ++i)
            buf.setSample (ch, i, 0.8f * (float) std::sin (0.031 * (blockIndex * n + i) + ch));
}

// The effect chain with every node on, then the output stage with width and limiter, per block.
void BM_FxChainAndOutput (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    // The second benchmark argument chooses whether the nodes are on; 0 times the engine with all
    // nodes switched off.
    const auto allOn = state.range (1) != 0;

    vxFxMainEngine fx;
    Vandra_MainOutProc out;
    fx.prepareFxEngine (48000.0, blockSize);
    out.prepareToPlay (48000.0, blockSize);
    // Writes 1 or 0 to the first parameter id of each node, which is the value this file uses to
    // turn a node on or off.
    for (int k = 0; k < VxProcChain::numNodes; ++k)
        fx.fxChainParameterChanged (fx.paramIds[(size_t) k][0], allOn ? 1.0f : 0.0f);
    out.parameterChanged ("out_width", 1.4f);
    out.parameterChanged ("out_limit", 1.0f);
    out.parameterChanged ("out_gain", 6.0f);

    juce::AudioBuffer<float> buf (2, blockSize);
    juce::MidiBuffer midi;
    int block = 0;
    for (auto _ : state)
    {
        // Refilling is kept out of the timed part, so each timed block starts from fresh input and
        // not from the previous output.
        state.PauseTiming();
        fillSignal (buf, block++);
        state.ResumeTiming();

        juce::dsp::AudioBlock<float> audio (buf);
        fx.processFxEngine (audio, midi, 120.0, false);
        out.processBlock (buf, midi);
        benchmark::DoNotOptimize (buf.getReadPointer (0));
    }
    // Items are samples, so the framework can report samples per second.
    state.SetItemsProcessed (state.iterations() * blockSize);
}

// The output stage alone (width, gain, limiter, level).
void BM_OutputStage (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    Vandra_MainOutProc out;
    out.prepareToPlay (48000.0, blockSize);
    out.parameterChanged ("out_width", 1.4f);
    out.parameterChanged ("out_limit", 1.0f);
    juce::AudioBuffer<float> buf (2, blockSize);
    juce::MidiBuffer midi;
    // Filled only once; processBlock works in place, so later iterations process the stage's own
    // earlier output.
    fillSignal (buf, 0);
    for (auto _ : state)
    {
        out.processBlock (buf, midi);
        benchmark::DoNotOptimize (buf.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

// Arguments are block size and the all-on flag, which gives every block size once with nodes off
// and once with nodes on.
BENCHMARK (BM_FxChainAndOutput)->Args ({ 64, 0 })->Args ({ 512, 0 })->Args ({ 64, 1 })->Args ({ 512, 1 });
BENCHMARK (BM_OutputStage)->Arg (64)->Arg (512);
