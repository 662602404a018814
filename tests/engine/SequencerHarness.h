/*
 * Runs the sequencer without the engine: a harness prepares it, feeds blocks through processBlock
 * and records every MIDI note event at absolute sample time. Each recorded event also stores the
 * step store's current pattern after its block. Tests set parameters, call start, then drive
 * blocks directly or with runUntil, and inspect the recorded events.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/Vandra_TrigSeq.h"

// Drives the sequencer directly, block by block, and records its note events at absolute sample times.
struct NoteEvent
{
    juce::int64 time;
    int note;
    bool on;
    float velocity;
    int pattern; // the store's current pattern after the block
};

class SeqHarness
{
public:
    explicit SeqHarness (double rate = 48000.0, int maxBlock = 4096, float bpm = 120.0f)
    {
        // MIDI storage is reserved up front so adding events during blocks does not grow the
        // buffer.
        midi.ensureSize (16384);
        juce::dsp::ProcessSpec spec { rate, (juce::uint32) maxBlock, 2 };
        seq.prepare (spec);
        seq.setBpm (bpm);
        // A 5 ms release: 240 samples at 48 kHz.
        releaseSamples = (int) (0.005 * rate);
    }

    void param (const juce::String& id, float v) { seq.parameterChanged (id, v); }
    // Steps are counted from 0 here but named from 1: step 0 sets "grid_slicestep1".
    void stepParam (const char* kind, int step, float v) { param (kind + juce::String (step + 1), v); }

    // Slices 1..count at equal fractions of the sample.
    void setSlices (int count)
    {
        for (int i = 0; i < count; ++i)
            slices.slicePoints.setProperty (SliceData::sliceKey (i + 1), (double) i / count, nullptr);
    }

    // All 16 steps play slice m mod 4 (four slices set).
    void allStepsPlaySlices()
    {
        setSlices (4);
        for (int m = 0; m < 16; ++m)
            stepParam ("grid_slicestep", m, (float) (m % 4));
    }

    // What the engine does at a transport start: place the clock and the chainer, then restart.
    void start (double ppq = 0.0)
    {
        seq.syncToHost (ppq);
        seq.chainerSyncToHostSongPos (ppq);
        seq.reset();
    }

    int block (int n, VxTrigState trig = { -1, false, -1, -1 }, const VxStartStepQueue& steps = {},
               bool synced = true, int restart = -1, bool hold = false, int midiPattern = -1,
               int midiPatternOffset = -1)
    {
        // Cleared so that only this block's events are recorded.
        midi.clear();
        const int r = seq.processBlock (midi, queue, trig, steps, synced, sampleLength, releaseSamples, restart, hold,
                                        midiPattern, midiPatternOffset, n);
        for (const auto m : midi)
        {
            const auto msg = m.getMessage();
            EXPECT_EQ (msg.getChannel(), 1);
            // Every event must fall inside [0, n) of its block.
            EXPECT_TRUE (juce::isPositiveAndBelow (m.samplePosition, n)) << "event outside the block";
            events.push_back ({ now + m.samplePosition, msg.getNoteNumber(), msg.isNoteOn(), msg.getFloatVelocity(),
                                store.getCurrentPattern() });
        }
        // Events above are timed from now before it advances.
        now += n;
        return r;
    }

    void runUntil (juce::int64 end, int blockSize)
    {
        while (now < end)
            block ((int) std::min<juce::int64> (blockSize, end - now));
    }

    std::vector<NoteEvent> noteOns() const
    {
        std::vector<NoteEvent> r;
        for (const auto& e : events)
            if (e.on)
                r.push_back (e);
        return r;
    }

    std::vector<juce::int64> noteOnTimes() const
    {
        std::vector<juce::int64> r;
        for (const auto& e : noteOns())
            r.push_back (e.time);
        return r;
    }

    // The first note-off of `note` at or after `from`, or -1.
    juce::int64 noteOffAfter (int note, juce::int64 from) const
    {
        for (const auto& e : events)
            if (! e.on && e.note == note && e.time >= from)
                return e.time;
        return -1;
    }

    StepData store;
    SliceData slices;
    juce::Value chainPosition, patternIndex;
    ProbTable shapes1, shapes2;
    // Declared after every member it takes a reference to, so all of them are constructed first.
    Vandra_TrigSeq seq { chainPosition, store, slices, patternIndex, shapes1, shapes2 };

    juce::MidiBuffer midi;
    VxEngineEventQueue queue;
    std::vector<NoteEvent> events;
    juce::int64 now = 0;
    // Length passed to processBlock on every block; tests change it to alter note lengths.
    double sampleLength = 48000.0;
    int releaseSamples = 240;
};

inline const VxTrigState noTrigger { -1, false, -1, -1 };

inline VxStartStepQueue startSteps (std::initializer_list<int> steps)
{
    VxStartStepQueue q;
    for (int s : steps)
        q.push (s);
    return q;
}
