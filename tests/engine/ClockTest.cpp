/*
 * Tests three parts of the master clock (its phase increment, its phase ramp and host sync) and
 * the step order that VxSeqEngineBase::processSeqDirPos gives for each play direction. The clock
 * tests set speed, sample rate and tempo, run blocks over a buffer and read back the phase. The
 * order tests feed positions 0 to count-1 through a small subclass with an order table that counts
 * 0 to 15. The expected step lists are written out for each direction, start and window size.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/MasterClock.h"
#include "engine/VxSeqEngineBase.h"

namespace
{
// Overrides setBpm with an empty body so the base class can be built on its own and its step order
// tested.
struct TestSeqBase : VxSeqEngineBase
{
    void setBpm (float) override {}
};

// Steps played for counts 0..count-1 since the start (position = count mod 16, cycle = count / 16).
std::vector<int> playOrder (TestSeqBase& seq, int direction, int start, int size, int count)
{
    // Every slot of the order table holds i mod 16, so it lists steps 0 to 15 over and over.
    std::array<int, VxSeqEngineBase::orderSize> order {};
    for (int i = 0; i < (int) order.size(); ++i)
        order[(size_t) i] = i % 16;

    std::vector<int> steps;
    for (int k = 0; k < count; ++k)
        steps.push_back (seq.processSeqDirPos (k % 16, direction, start, size, k / 16, order));
    return steps;
}
} // namespace

TEST (MasterClock, IncrementFollowsSpeedAndRunsSlightlySlow)
{
    MasterClock clock;
    for (int speed = 0; speed < 4; ++speed)
    {
        clock.setSeqSpd (speed, 48000.0, 120.0);
        const double bars = (double) (1 << speed);
        // The phase covers 96000 × 2^speed samples: at 48000 Hz and 120 BPM that is 4 × 2^speed
        // beats of 24000 samples each. The 0.999999 factor makes it run just under that. For
        // example, speed 2 gives 0.999999 / 384000.
        EXPECT_DOUBLE_EQ (clock.getPhaseIncrement(), 0.999999 / (96000.0 * bars)) << "speed " << speed;
        EXPECT_DOUBLE_EQ (MasterClock::stepLengthInBeats (MasterClock::entryForSpeed (speed)), 0.25 * bars);
    }

    const double before = clock.getPhaseIncrement();
    clock.setSeqSpd (4, 48000.0, 120.0);
    clock.setSeqSpd (-1, 48000.0, 120.0);
    clock.calcPhseIncFactor (3, 0.0, 120.0);
    clock.calcPhseIncFactor (3, 48000.0, std::nan (""));
    // Speed 4, speed -1, a zero sample rate and a NaN tempo must each leave the increment
    // unchanged.
    EXPECT_EQ (clock.getPhaseIncrement(), before);

    clock.calcSamplesPerBeat (48000.0, 120.0);
    // 48000 × 60 / 120 = 24000 samples per beat.
    EXPECT_DOUBLE_EQ (clock.getSamplesPerBeat(), 24000.0);
}

TEST (MasterClock, RampWrapsAndEmptyBlockOnlyWrapsThePhase)
{
    MasterClock clock;
    clock.setSeqSpd (0, 48000.0, 120.0);
    clock.calcSamplesPerBeat (48000.0, 120.0);

    std::vector<double> data (1000);
    double* channels[] = { data.data() };
    juce::dsp::AudioBlock<double> block (channels, 1, data.size());

    const double inc = clock.getPhaseIncrement();
    // The phase starts 500.5 increments below 1. It wraps once, between samples 499 and 501, which
    // makes processBlock return true, and after 1000 samples it ends 499.5 increments past 0.
    clock.setPhase (1.0 - 500.5 * inc);
    EXPECT_TRUE (clock.processBlock (block, 1000));
    EXPECT_LT (data[501], data[499]);
    EXPECT_NEAR (clock.getPhase(), 499.5 * inc, 1e-12);
    // The second block adds 1000 increments to 499.5, far short of 1, so there is no wrap and the
    // call returns false.
    EXPECT_FALSE (clock.processBlock (block, 1000));

    clock.setPhase (0.25);
    // With zero samples the only work is wrapping the phase below 1. Phase 0.25 stays put and
    // returns false, while 1.25 becomes 0.25 and returns true.
    EXPECT_FALSE (clock.processBlock (block, 0));
    EXPECT_DOUBLE_EQ (clock.getPhase(), 0.25);
    clock.setPhase (1.25);
    EXPECT_TRUE (clock.processBlock (block, 0));
    EXPECT_DOUBLE_EQ (clock.getPhase(), 0.25);

    // More samples than the block holds are never written past its end.
    clock.setPhase (0.0);
    clock.processBlock (block, 5000);
    // Asked for 5000 samples, the clock advances by only the 1000 the block holds.
    EXPECT_NEAR (clock.getPhase(), 1000 * inc, 1e-12);

    clock.syncToHost (2.5);
    // The phase is set to beats × samples per beat × increment, here 2.5 × 24000 × inc.
    EXPECT_NEAR (clock.getPhase(), 2.5 * 24000.0 * inc, 1e-12);
    EXPECT_EQ (clock.getHostPosition(), 2.5);
}

TEST (StepOrder, DirectionsStartAndSize)
{
    struct Case
    {
        int direction, start, size;
        std::vector<int> expected;
    };
    // Direction 0 plays the window forward and 1 plays it backward. Direction 2 bounces without
    // repeating the ends, and 3 bounces playing each end twice. Start 12 with size 8 wraps from 15
    // to 0. With size 1, every direction repeats the start.
    const std::vector<Case> cases {
        { 0, 12, 8, { 12, 13, 14, 15, 0, 1, 2, 3, 12, 13 } },
        { 1, 12, 8, { 3, 2, 1, 0, 15, 14, 13, 12, 3, 2 } },
        { 2, 0, 16, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1 } },
        { 3, 0, 16, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 1 } },
        { 2, 5, 3, { 5, 6, 7, 6, 5, 6, 7, 6 } },
        { 3, 14, 3, { 14, 15, 0, 0, 15, 14, 14, 15 } },
        { 2, 4, 2, { 4, 5, 4, 5 } },
        { 0, 9, 1, { 9, 9, 9 } },
        { 1, 9, 1, { 9, 9, 9 } },
        { 2, 9, 1, { 9, 9, 9 } },
        { 3, 9, 1, { 9, 9, 9 } },
        { 4, 9, 1, { 9, 9, 9 } },
        { 5, 9, 1, { 9, 9, 9 } },
        { 9, 2, 4, { 2, 3, 4, 5, 2 } }, // a damaged direction plays forward
    };

    for (const auto& c : cases)
    {
        TestSeqBase seq;
        EXPECT_EQ (playOrder (seq, c.direction, c.start, c.size, (int) c.expected.size()), c.expected)
            << "direction " << c.direction << " start " << c.start << " size " << c.size;
    }
}

TEST (StepOrder, RandomStaysInWindowAndWalkMovesOneStep)
{
    TestSeqBase seq;
    std::set<int> seen;
    // Direction 4 on window 13, size 6, must stay within 13 to 15 and 0 to 2, and must reach all
    // six steps within 600 draws.
    for (int step : playOrder (seq, 4, 13, 6, 600))
    {
        EXPECT_TRUE (step >= 13 || step <= 2) << step;
        seen.insert (step);
    }
    EXPECT_EQ (seen.size(), 6u);

    // Walk over 13, 14, 15, 0, 1, 2: each move is one place along the window, reflecting at both ends.
    const auto place = [] (int step) { return (step - 13 + 16) % 16; };
    int prev = place (13);
    std::set<int> places;
    for (int step : playOrder (seq, 5, 13, 6, 2000))
    {
        const int p = place (step);
        ASSERT_LT (p, 6) << step;
        EXPECT_EQ (std::abs (p - prev), 1);
        prev = p;
        places.insert (p);
    }
    EXPECT_EQ (places.size(), 6u);
}
