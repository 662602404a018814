/*
 * Tests VxMidiTrig, which turns the notes in a MIDI block into a run state, queued start steps and
 * timed run changes. runBlock builds a buffer from the given events and calls process with a fresh
 * VxTrigState and VxStartStepQueue. It then drains both into a BlockResult, while the trigger
 * object keeps its run state from one call to the next. Mode 0 toggles on note 48, mode 1 gates on
 * it, and mode 2 queues steps from notes such as 60, 64 and 75. While the trigger is off, the
 * reported mode is -1.
 */
#include <gtest/gtest.h>
#include "engine/VxMidiTrig.h"

#include <vector>

namespace
{
struct Event { int note; int velocity; int pos; }; // velocity 0 = note-on with velocity 0; -1 = note-off

struct BlockResult
{
    // offset is the sample of the block's last run change, or -1 if there was none. changes holds
    // the (sample, run) pairs in the order they happened.
    int mode; bool run; int offset; std::vector<int> steps; std::vector<int> stepOffsets;
    bool runAtStart; std::vector<std::pair<int, bool>> changes;
};

BlockResult runBlock (VxMidiTrig& trig, std::initializer_list<Event> events, int channel = 1, int numSamples = 512)
{
    juce::MidiBuffer midi;
    for (const auto& e : events)
    {
        if (e.velocity < 0)
            midi.addEvent (juce::MidiMessage::noteOff (channel, e.note), e.pos);
        else
            midi.addEvent (juce::MidiMessage (0x90 | (channel - 1), e.note, e.velocity), e.pos);
    }
    VxTrigState state;
    VxStartStepQueue steps;
    trig.process (midi, state, steps, numSamples);
    BlockResult r { state.mode, state.run, state.offset, {}, {}, state.runAtStart, {} };
    while (! steps.empty())
    {
        // The offset is read before pop, because pop removes the front entry.
        r.stepOffsets.push_back (steps.frontOffset());
        r.steps.push_back (steps.pop());
    }
    for (int i = 0; i < state.numChanges; ++i)
        r.changes.emplace_back (state.changes[(size_t) i].offset, state.changes[(size_t) i].run);
    // Every block must leave state.unused at -1.
    EXPECT_EQ (state.unused, -1);
    return r;
}
} // namespace

TEST (MidiTrig, OffIgnoresEverything)
{
    VxMidiTrig trig;
    // Setting a mode without setTrigOn leaves the trigger off, so every note is ignored.
    trig.setTrigMode (2);
    const auto r = runBlock (trig, { { 48, 100, 5 }, { 60, 100, 7 } });
    EXPECT_EQ (r.mode, -1);
    EXPECT_FALSE (r.run);
    EXPECT_TRUE (r.steps.empty());
}

TEST (MidiTrig, ToggleMode)
{
    VxMidiTrig trig;
    trig.setTrigOn (true);
    trig.setTrigMode (0);

    auto r = runBlock (trig, { { 48, 100, 5 } });
    EXPECT_EQ (r.mode, 0);
    EXPECT_TRUE (r.run);
    EXPECT_EQ (r.offset, 5); // at the note's own sample, whatever the block
    EXPECT_FALSE (r.runAtStart);
    EXPECT_EQ (r.changes, (std::vector<std::pair<int, bool>> { { 5, true } }));

    r = runBlock (trig, {}); // the run carries over
    EXPECT_TRUE (r.run);
    // An offset of -1 means nothing changed in this block, even though the trigger is running.
    EXPECT_EQ (r.offset, -1);
    EXPECT_TRUE (r.changes.empty());

    r = runBlock (trig, { { 48, 90, 200 } });
    EXPECT_FALSE (r.run);
    EXPECT_EQ (r.offset, 200);
    // runAtStart is the state from before the block's first change. It is true here because the
    // previous block left the trigger running.
    EXPECT_TRUE (r.runAtStart);

    r = runBlock (trig, { { 48, 90, 20 }, { 48, 90, 60 } }); // two toggles: unchanged, offset of the second
    EXPECT_FALSE (r.run);
    EXPECT_EQ (r.offset, 60);
    EXPECT_EQ (r.changes, (std::vector<std::pair<int, bool>> { { 20, true }, { 60, false } }));

    // An event the host placed past the block's end is taken at its last sample.
    r = runBlock (trig, { { 48, 90, 700 } }, 1, 512);
    EXPECT_EQ (r.changes, (std::vector<std::pair<int, bool>> { { 511, true } }));
    // Toggles the run back off, so the step-note check below starts from a stopped state.
    runBlock (trig, { { 48, 90, 0 } });

    r = runBlock (trig, { { 64, 90, 20 } }, 9); // step notes do nothing here, any channel
    EXPECT_FALSE (r.run);
    EXPECT_TRUE (r.steps.empty());
}

TEST (MidiTrig, GateMode)
{
    VxMidiTrig trig;
    trig.setTrigOn (true);
    trig.setTrigMode (1);
    auto r = runBlock (trig, { { 48, 100, 100 } });
    EXPECT_TRUE (r.run);
    EXPECT_EQ (r.offset, 100);
    r = runBlock (trig, { { 48, -1, 300 } });
    EXPECT_FALSE (r.run);
    EXPECT_EQ (r.offset, 300);
    EXPECT_EQ (r.changes, (std::vector<std::pair<int, bool>> { { 300, false } }));

    // Off and on again in one block: each change at its own sample.
    runBlock (trig, { { 48, 100, 0 } });
    r = runBlock (trig, { { 48, -1, 10 }, { 48, 100, 400 } });
    EXPECT_TRUE (r.runAtStart);
    // The previous block left the gate open, so runAtStart is true, and the two changes keep their
    // own samples.
    EXPECT_EQ (r.changes, (std::vector<std::pair<int, bool>> { { 10, false }, { 400, true } }));

    runBlock (trig, { { 48, 100, 0 } });
    // Channel 16 is used here.
    r = runBlock (trig, { { 48, 0, 40 } }, 16); // velocity 0 is a note-off
    EXPECT_FALSE (r.run);
    EXPECT_EQ (r.offset, 40);
}

TEST (MidiTrig, StepStartMode)
{
    VxMidiTrig trig;
    trig.setTrigOn (true);
    trig.setTrigMode (2);
    auto r = runBlock (trig, { { 60, 100, 0 }, { 64, 100, 30 }, { 75, 100, 60 }, { 48, 100, 70 } });
    EXPECT_EQ (r.mode, 2);
    EXPECT_TRUE (r.run);
    EXPECT_EQ (r.offset, 60);
    EXPECT_EQ (r.steps, (std::vector<int> { 0, 4, 15 }));
    EXPECT_EQ (r.stepOffsets, (std::vector<int> { 0, 30, 60 })); // each at its note's sample
    EXPECT_FALSE (trig.isRunning()); // each step note is a one-shot start

    r = runBlock (trig, { { 60, 100, 1 }, { 61, 100, 2 }, { 62, 100, 3 }, { 63, 100, 4 }, { 64, 100, 5 }, { 65, 100, 6 } });
    // The queue holds five steps, so note 65 is dropped even though it still counts as the last
    // note for the offset.
    EXPECT_EQ (r.steps, (std::vector<int> { 0, 1, 2, 3, 4 })); // a sixth is not queued
    EXPECT_TRUE (r.run);
    EXPECT_EQ (r.offset, 6);
}

TEST (MidiTrig, SwitchingClearsTheRun)
{
    VxMidiTrig trig;
    trig.setTrigOn (true);
    runBlock (trig, { { 48, 100, 0 } });
    EXPECT_TRUE (trig.isRunning());
    // Changing the mode stops a run that was going.
    trig.setTrigMode (0);
    EXPECT_FALSE (trig.isRunning());
    runBlock (trig, { { 48, 100, 0 } });
    // Calling setTrigOn(true) while the trigger is already on also clears the run the block above
    // started.
    trig.setTrigOn (true);
    EXPECT_FALSE (trig.isRunning());
}
