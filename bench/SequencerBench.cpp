/*
 * Builds one sequencer over its own step store, slice data, chain and pattern values and two
 * probability tables, then prepares it at 48 kHz for the block size given as the argument. Every
 * step and mode is set through parameterChanged before the timed loop, and each iteration clears
 * the MIDI buffer and runs one processBlock.
 */
#include <benchmark/benchmark.h>

#include "engine/Vandra_TrigSeq.h"

// The sequencer's cost per block at its busiest: all 16 steps on at the fastest speed, every step
// retriggering three times, 8 voice rotations and the chainer running.
static void BM_SequencerBusiestBlock (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);

    StepData store;
    SliceData slices;
    juce::Value chainPosition, patternIndex;
    ProbTable shapes1, shapes2;
    Vandra_TrigSeq seq (chainPosition, store, slices, patternIndex, shapes1, shapes2);

    juce::dsp::ProcessSpec spec { 48000.0, (juce::uint32) blockSize, 2 };
    seq.prepare (spec);
    seq.setBpm (200.0f);
    seq.monoMode = false;

    // Slice points are spread evenly across the sample: slice i+1 starts at i/16, so slice 5
    // starts at 0.25.
    for (int i = 0; i < 16; ++i)
        slices.slicePoints.setProperty (SliceData::sliceKey (i + 1), i / 16.0, nullptr);
    for (int m = 0; m < 16; ++m)
    {
        const auto n = juce::String (m + 1);
        seq.parameterChanged ("grid_slicestep" + n, (float) m);
        seq.parameterChanged ("grid_sdivstep" + n, 3.0f);
        seq.parameterChanged ("grid_probstep" + n, 0.9f);
    }
    seq.parameterChanged ("seq_spd", 0.0f);
    seq.parameterChanged ("ptrn_chn_onoff", 1.0f);

    seq.syncToHost (0.0);
    seq.reset();

    juce::MidiBuffer midi;
    // Space is reserved up front so that the timed loop does not pay for buffer growth when many
    // retriggers land in one block.
    midi.ensureSize (16384);
    VxEngineEventQueue queue;
    const VxTrigState trig { -1, false, -1, -1 };
    const VxStartStepQueue noSteps;

    for (auto _ : state)
    {
        // Clearing the buffer each block stops events from piling up across iterations, so every
        // block is measured alike.
        midi.clear();
        benchmark::DoNotOptimize (seq.processBlock (midi, queue, trig, noSteps, true, 48000.0 * 10, 240, -1, false, -1,
                                                    -1, blockSize));
    }

    // Each item is one block, so the reported rate is blocks per second.
    state.SetItemsProcessed (state.iterations());
    state.counters["samples/block"] = blockSize;
}
BENCHMARK (BM_SequencerBusiestBlock)->Arg (64)->Arg (512)->Arg (4096);
