#include <gtest/gtest.h>

#include "engine/Chainer.h"
#include "engine/MasterClock.h"

namespace
{
// Runs `steps` step boundaries, counting each step as the sequencer does; returns the slot of each.
std::vector<int> runSteps (Chainer& c, int steps)
{
    std::vector<int> slots;
    for (int i = 0; i < steps; ++i)
    {
        c.process();
        slots.push_back (c.getSlot());
        c.countStep();
    }
    return slots;
}
} // namespace

TEST (Chainer, AdvancesEveryIncrementAndWrapsAroundTheChain)
{
    Chainer c;
    c.setOn (true);
    c.setStart (60);
    c.setSize (8);
    c.setIncrement (4);
    for (int i = 0; i < 64; ++i)
        c.setChainStep (i, i % 24);

    const auto slots = runSteps (c, 36);
    const std::vector<int> expectedSlots { 60, 61, 62, 63, 0, 1, 2, 3, 60 };
    for (int k = 0; k < 9; ++k)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ (slots[(size_t) (k * 4 + j)], expectedSlots[(size_t) k]) << "step " << k * 4 + j;

    EXPECT_EQ (c.getPublished(), 60);
    EXPECT_EQ (c.process(), 61 % 24);

    // A smaller size takes effect at the next boundary.
    c.reset();
    runSteps (c, 4 * 5);
    EXPECT_EQ (c.getPosition(), 4);
    c.setSize (3);
    c.process();
    EXPECT_EQ (c.getPosition(), (4 + 1) % 3);
}

TEST (Chainer, PublishesOnlyWhileOnOrAfterAPlacement)
{
    Chainer c;
    c.setSync (false);
    c.syncToSongPosition (10.0, 0.25);
    runSteps (c, 40);
    EXPECT_EQ (c.getPublished(), -1);

    c.setOn (true);
    c.reset();
    c.process();
    EXPECT_EQ (c.getPublished(), 0);
}

TEST (Chainer, SongPositionLandsOnTheRightChainStepAtEverySpeed)
{
    for (int speed = 0; speed < 4; ++speed)
    {
        const double stepBeats = MasterClock::stepLengthInBeats (MasterClock::entryForSpeed (speed));
        Chainer c;
        c.setOn (true);
        for (int i = 0; i < 4; ++i)
            c.setChainStep (i, 10 + i);

        // Step 40 since the song start: chain step 2 (of 16 steps each), 8 steps into it.
        c.syncToSongPosition (40.0 * stepBeats, stepBeats);
        c.reset(); // the transport restart that follows in the same block keeps the placement
        EXPECT_EQ (c.process(), 12) << "speed " << speed;
        EXPECT_EQ (c.getStepCounter(), 8);
        EXPECT_EQ (c.getPublished(), 2);
        c.countStep();

        const auto slots = runSteps (c, 9);
        EXPECT_EQ (slots[6], 2);
        EXPECT_EQ (slots[7], 3) << "the next chain step starts at step 48";
    }

    // The edge case of the default chain: 10 beats at speed 0 is step 40.
    Chainer c;
    c.syncToSongPosition (10.0, 0.25);
    EXPECT_EQ (c.getPosition(), 2);
    EXPECT_EQ (c.getStepCounter(), 8);

    // Once a step has been played, a restart goes back to the start of the chain.
    c.process();
    c.reset();
    EXPECT_EQ (c.getPosition(), 0);
    EXPECT_EQ (c.getStepCounter(), 0);
}
