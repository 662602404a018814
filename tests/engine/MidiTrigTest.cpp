#include <gtest/gtest.h>
#include "engine/VxMidiTrig.h"

namespace
{
struct Event { int note; int velocity; int pos; }; // velocity 0 = note-on with velocity 0; -1 = note-off

struct BlockResult
{
    int mode; bool run; int offset; std::vector<int> steps;
};

BlockResult runBlock (VxMidiTrig& trig, std::initializer_list<Event> events, int channel = 1)
{
    juce::MidiBuffer midi;
    for (const auto& e : events)
    {
        if (e.velocity < 0)
            midi.addEvent (juce::MidiMessage::noteOff (channel, e.note), e.pos);
        else
            midi.addEvent (juce::MidiMessage (0x90 | (channel - 1), e.note, e.velocity), e.pos);
    }
    VxTrigState state { -1, false, -1, -1 };
    VxStartStepQueue steps;
    trig.process (midi, state, steps, 512);
    BlockResult r { std::get<0> (state), std::get<1> (state), std::get<2> (state), {} };
    while (! steps.empty())
        r.steps.push_back (steps.pop());
    EXPECT_EQ (std::get<3> (state), -1);
    return r;
}
} // namespace

TEST (MidiTrig, OffIgnoresEverything)
{
    VxMidiTrig trig;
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
    EXPECT_EQ (r.offset, 0); // ten samples early, not before the block

    r = runBlock (trig, {}); // the run carries over
    EXPECT_TRUE (r.run);
    EXPECT_EQ (r.offset, -1);

    r = runBlock (trig, { { 48, 90, 200 } });
    EXPECT_FALSE (r.run);
    EXPECT_EQ (r.offset, 190);

    r = runBlock (trig, { { 48, 90, 20 }, { 48, 90, 60 } }); // two toggles: unchanged, offset of the second
    EXPECT_FALSE (r.run);
    EXPECT_EQ (r.offset, 50);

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
    EXPECT_EQ (r.offset, 90);
    r = runBlock (trig, { { 48, -1, 300 } });
    EXPECT_FALSE (r.run);
    EXPECT_EQ (r.offset, 300);

    runBlock (trig, { { 48, 100, 0 } });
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
    EXPECT_EQ (r.offset, 59);
    EXPECT_EQ (r.steps, (std::vector<int> { 0, 4, 15 }));
    EXPECT_FALSE (trig.isRunning()); // each step note is a one-shot start

    r = runBlock (trig, { { 60, 100, 1 }, { 61, 100, 2 }, { 62, 100, 3 }, { 63, 100, 4 }, { 64, 100, 5 }, { 65, 100, 6 } });
    EXPECT_EQ (r.steps, (std::vector<int> { 0, 1, 2, 3, 4 })); // a sixth is not queued
    EXPECT_TRUE (r.run);
    EXPECT_EQ (r.offset, 5);
}

TEST (MidiTrig, SwitchingClearsTheRun)
{
    VxMidiTrig trig;
    trig.setTrigOn (true);
    runBlock (trig, { { 48, 100, 0 } });
    EXPECT_TRUE (trig.isRunning());
    trig.setTrigMode (0);
    EXPECT_FALSE (trig.isRunning());
    runBlock (trig, { { 48, 100, 0 } });
    trig.setTrigOn (true);
    EXPECT_FALSE (trig.isRunning());
}
