/*
 * Tests the pattern store and the weighted picker used for slice and shape tables. Loading a
 * pattern reads its tree's properties through clamps and curves and keeps the tree itself.
 * Copy-paste gives the destination equal values but its own tree, and slice points and lengths are
 * sanitised when set, with an unset point ending the slice count. The picker chooses one of four
 * entries in proportion to their weights, draws uniformly when the weights sum to zero, and turns
 * the chosen entry's choice into a slice or shape code.
 */
#include "engine/ProbTable.h"
#include "engine/StepData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// A fresh store has numPatterns records, each with its own snapstate tree and size 15, and every
// step playing slice code 35, the "no slice" code, at pitch 48 with full gate.
TEST (PatternStoreTest, FreshStorePlaysNothing)
{
    StepData store;
    for (int p = 0; p < StepData::numPatterns; ++p)
    {
        const auto& d = store.patterns[(size_t) p];
        EXPECT_TRUE (d.tree.hasType ("snapstate"));
        EXPECT_EQ ((int) d.size, 15);
        for (int s = 0; s < 16; ++s)
        {
            EXPECT_EQ ((int) d.slice[(size_t) s], 35);
            EXPECT_TRUE ((bool) d.on[(size_t) s]);
            EXPECT_EQ ((int) d.pitch[(size_t) s], 48);
            EXPECT_EQ ((double) d.gate[(size_t) s], 1.0);
        }
    }
    // Each pattern has its own tree.
    EXPECT_FALSE (store.patterns[0].tree == store.patterns[1].tree);

    // Start points 0 to 31 begin unset at -1 with length 1000, while point 32, the end point,
    // starts at 1.0; with point 0 unset the count is 0.
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ (store.getSlicePosition (i), -1.0);
        EXPECT_EQ (store.getSliceLength (i), 1000.0);
    }
    EXPECT_EQ (store.getSlicePosition (32), 1.0);
    EXPECT_EQ (store.countSetSlices(), 0);
    EXPECT_EQ (store.getCurrentPattern(), 0);
}

TEST (PatternStoreTest, LoadReadsTreeSharedAndConvertsThroughCurves)
{
    StepData store;
    juce::ValueTree tree ("snapstate");
    tree.setProperty ("seq_dir", 3.0, nullptr);
    tree.setProperty ("seq_size", 7.0, nullptr);
    tree.setProperty ("seq_spd", 2.0, nullptr);
    tree.setProperty ("groove_amt", 0.75, nullptr);
    tree.setProperty ("grid_slicestep3", 4.0, nullptr);
    tree.setProperty ("grid_atkstep3", 1.0, nullptr);
    tree.setProperty ("grid_decstep3", 0.0, nullptr);
    tree.setProperty ("grid_onoffstep2", 0.0, nullptr);
    tree.setProperty ("grid_onoffstep3", true, nullptr);
    tree.setProperty ("grid_revstep3", 0.5, nullptr);
    tree.setProperty ("grid_wavestep3", 12.9, nullptr);
    tree.setProperty ("grid_pitchstep3", 60.0, nullptr);
    tree.setProperty ("grid_volstep3", 1.5, nullptr);

    store.loadSnapStateFromValueTree (4, tree);
    const auto& d = store.patterns[4];

    EXPECT_TRUE (d.tree == tree); // same tree, not a copy
    EXPECT_EQ ((int) d.direction, 3);
    EXPECT_EQ ((int) d.size, 7);
    EXPECT_EQ ((int) d.speed, 2);
    EXPECT_EQ ((double) d.grooveAmount, 0.75);
    EXPECT_EQ ((int) d.slice[2], 4);
    // Load uses the same curves as dispatch: attack 1 maps to 0.7 and decay 0 to a gate of 0.01; a
    // reverse of 0.5 counts as reversed, and 12.9 truncates to shape 12.
    EXPECT_NEAR ((double) d.attack[2], 0.7, 1e-12);
    EXPECT_NEAR ((double) d.gate[2], 0.01, 1e-12);
    EXPECT_FALSE ((bool) d.on[1]);
    EXPECT_TRUE ((bool) d.on[2]);
    EXPECT_TRUE ((bool) d.reverse[2]);
    EXPECT_EQ ((int) d.shape[2], 12);
    EXPECT_EQ ((int) d.pitch[2], 60);
    EXPECT_EQ ((double) d.volume[2], 1.5);

    // Missing keys read as 0: step 7 is not reversed and plays slice 1, not "no slice".
    EXPECT_FALSE ((bool) d.reverse[6]);
    EXPECT_EQ ((int) d.slice[6], 0);
    EXPECT_EQ ((int) d.pitch[6], 0);

    // A pattern number outside 0..23 is ignored.
    store.loadSnapStateFromValueTree (24, tree);
    store.loadSnapStateFromValueTree (-1, tree);
}

// Out-of-range values clamp to each field's limits: direction 5, start 0, size 15, speed 3,
// subdivision 7, shape 51 (even from an overflowing numeric string), pitch 96, probability 1 and
// volume 2.
TEST (PatternStoreTest, LoadClampsOutOfRangeAndNonNumbers)
{
    StepData store;
    juce::ValueTree tree ("snapstate");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    tree.setProperty ("seq_dir", 17.0, nullptr);
    tree.setProperty ("seq_strt", -4.0, nullptr);
    tree.setProperty ("seq_size", 40.0, nullptr);
    tree.setProperty ("seq_spd", 1.0e12, nullptr);
    tree.setProperty ("groove_amt", nan, nullptr);
    tree.setProperty ("acc_amt", -inf, nullptr);
    tree.setProperty ("grid_sdivstep1", 9.0, nullptr);
    tree.setProperty ("grid_wavestep1", 500.0, nullptr);
    tree.setProperty ("grid_slicestep1", -3.0, nullptr);
    tree.setProperty ("grid_slicestep2", "garbage", nullptr);
    tree.setProperty ("grid_pitchstep1", 1.0e9, nullptr);
    tree.setProperty ("grid_pitchstep2", nan, nullptr);
    tree.setProperty ("grid_probstep1", 3.0, nullptr);
    tree.setProperty ("grid_volstep1", 99.0, nullptr);
    tree.setProperty ("grid_volstep2", nan, nullptr);
    tree.setProperty ("grid_atkstep1", nan, nullptr);
    tree.setProperty ("grid_decstep1", 7.0, nullptr);
    tree.setProperty ("grid_wavestep2", "99999999999999999999", nullptr);

    store.loadSnapStateFromValueTree (0, tree);
    const auto& d = store.patterns[0];

    EXPECT_EQ ((int) d.direction, 5);
    EXPECT_EQ ((int) d.startStep, 0);
    EXPECT_EQ ((int) d.size, 15);
    EXPECT_EQ ((int) d.speed, 3);
    // NaN and infinite amounts and a NaN attack fall to 0, while NaN pitch and volume take their
    // defaults of 48 and 1.0; a non-numeric string reads as slice 0.
    EXPECT_EQ ((double) d.grooveAmount, 0.0);
    EXPECT_EQ ((double) d.accentAmount, 0.0);
    EXPECT_EQ ((int) d.subDiv[0], 7);
    EXPECT_EQ ((int) d.shape[0], 51);
    EXPECT_EQ ((int) d.shape[1], 51);
    EXPECT_EQ ((int) d.slice[0], 0);
    EXPECT_EQ ((int) d.slice[1], 0);
    EXPECT_EQ ((int) d.pitch[0], 96);
    EXPECT_EQ ((int) d.pitch[1], 48); // NaN gives the default
    EXPECT_EQ ((double) d.probability[0], 1.0);
    EXPECT_EQ ((double) d.volume[0], 2.0);
    EXPECT_EQ ((double) d.volume[1], 1.0);
    EXPECT_EQ ((double) d.attack[0], 0.0);
    // A decay of 7 clamps to the top of the curve, a gate of 1.
    EXPECT_NEAR ((double) d.gate[0], 1.0, 1e-12);
}

TEST (PatternStoreTest, CopyPasteGivesIndependentTrees)
{
    StepData store;
    store.patterns[0].slice[5] = 9;
    store.patterns[0].pitch[5] = 61;
    store.patterns[0].tree.setProperty ("grid_slicestep6", 9.0, nullptr);

    // copyPasteSnapshot copies the values and gives the destination a new tree with the same
    // properties, so later edits to either tree don't reach the other.
    store.copyPasteSnapshot (0, 5);
    EXPECT_EQ ((int) store.patterns[5].slice[5], 9);
    EXPECT_EQ ((int) store.patterns[5].pitch[5], 61);
    EXPECT_EQ ((double) store.patterns[5].tree.getProperty ("grid_slicestep6"), 9.0);
    EXPECT_FALSE (store.patterns[5].tree == store.patterns[0].tree);

    store.patterns[5].tree.setProperty ("grid_slicestep6", 2.0, nullptr);
    EXPECT_EQ ((double) store.patterns[0].tree.getProperty ("grid_slicestep6"), 9.0);

    // Copy onto itself: same values, but a fresh tree.
    auto before = store.patterns[3].tree;
    store.patterns[3].size = 4;
    // Even onto itself the tree is replaced by a different object with equal contents, so whoever
    // still holds the old tree no longer edits this pattern.
    store.copyPasteSnapshot (3, 3);
    EXPECT_EQ ((int) store.patterns[3].size, 4);
    EXPECT_FALSE (store.patterns[3].tree == before);
    EXPECT_TRUE (store.patterns[3].tree.isEquivalentTo (before));

    store.copyPasteSnapshot (0, 24); // ignored
}

TEST (PatternStoreTest, SlicePointsAreSanitisedOnEntry)
{
    StepData store;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        double in, startOut, endOut;
    };
    const Case cases[] = {
        { 0.25, 0.25, 0.25 }, { 0.0, 0.0, 0.0 }, { 1.0, 1.0, 1.0 },  { -1.0, -1.0, 1.0 }, { nan, -1.0, 1.0 },
        { inf, -1.0, 1.0 },   { -inf, -1.0, 1.0 }, { 1.5, -1.0, 1.0 }, { -0.2, -1.0, 1.0 },
    };
    // Start points keep values in 0..1 and turn everything else, infinities and NaN included, into
    // the unset -1; end point 32 turns the same bad input into 1.0, so even -1 written there reads
    // back as 1.0.
    for (const auto& c : cases)
    {
        store.setSlicePosition (3, c.in);
        store.setSlicePosition (32, c.in);
        EXPECT_EQ (store.getSlicePosition (3), c.startOut) << c.in;
        EXPECT_EQ (store.getSlicePosition (32), c.endOut) << c.in;
    }
    store.setSlicePosition (33, 0.5); // ignored
    EXPECT_EQ (store.getSlicePosition (33), -1.0);

    // Negative and NaN lengths become 0; positive lengths are kept as given.
    store.setSliceLength (2, -50.0);
    EXPECT_EQ (store.getSliceLength (2), 0.0);
    store.setSliceLength (2, nan);
    EXPECT_EQ (store.getSliceLength (2), 0.0);
    store.setSliceLength (2, 1234.5);
    EXPECT_EQ (store.getSliceLength (2), 1234.5);
}

TEST (PatternStoreTest, SliceCountStopsAtFirstUnsetPoint)
{
    StepData store;
    // countSetSlices counts from point 0 up to the first unset point: with points 0 and 1 set and
    // point 2 unset it is 2, and setting point 3 changes nothing.
    store.setSlicePosition (0, 0.0);
    store.setSlicePosition (1, 0.5);
    EXPECT_EQ (store.countSetSlices(), 2);
    store.setSlicePosition (3, 0.7);
    EXPECT_EQ (store.countSetSlices(), 2);
    for (int i = 0; i < 32; ++i)
        store.setSlicePosition (i, i / 32.0);
    EXPECT_EQ (store.countSetSlices(), 32);
}

TEST (ProbTableTest, WeightedPickFollowsWeights)
{
    ProbTable table;
    for (int i = 0; i < 4; ++i)
        table.setChoice (i, i + 1);

    // Only entry 2 weighs anything: always slice code 2 (choice 3 -> slice 3 -> code 2).
    table.setWeight (2, 100);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ (table.pickSliceCode(), 2);

    // Weights 30 : 10 : 0 : 60.
    table.setWeight (0, 30);
    table.setWeight (1, 10);
    table.setWeight (2, 0);
    table.setWeight (3, 60);
    int counts[4] {};
    const int draws = 20000;
    for (int i = 0; i < draws; ++i)
        ++counts[table.pickEntry()];
    EXPECT_NEAR (counts[0] / (double) draws, 0.3, 0.03);
    EXPECT_NEAR (counts[1] / (double) draws, 0.1, 0.03);
    EXPECT_EQ (counts[2], 0);
    EXPECT_NEAR (counts[3] / (double) draws, 0.6, 0.03);
}

TEST (ProbTableTest, AllWeightsZeroPicksUniformly)
{
    // A fresh table has every weight at 0, so pickEntry draws uniformly, about 5000 of the 20000
    // draws for each entry.
    ProbTable table;
    int counts[4] {};
    const int draws = 20000;
    for (int i = 0; i < draws; ++i)
        ++counts[table.pickEntry()];
    for (int c : counts)
        EXPECT_NEAR (c / (double) draws, 0.25, 0.03);

    // Every choice still 0: slice tables give "no slice", shape tables shape 0.
    EXPECT_EQ (table.pickSliceCode(), 35);
    EXPECT_EQ (table.pickShapeCode(), 0);
}

TEST (ProbTableTest, NegativeWeightsYieldNoneResult)
{
    ProbTable table;
    // Negative weights are added into the total rather than skipped, so 5 - 5 + 1 - 1 cancels the
    // positive ones.
    table.setWeight (0, 5);
    table.setWeight (1, -5);
    table.setWeight (2, 1);
    table.setWeight (3, -1);
    table.setChoice (0, 7);
    table.setChoice (2, 7);
    // total 0: uniform among four; entries 1 and 3 hold choice 0.
    for (int i = 0; i < 50; ++i)
    {
        const int code = table.pickSliceCode();
        EXPECT_TRUE (code == 6 || code == 35) << code;
    }

    table.setWeight (0, 1);
    table.setWeight (1, -10);
    table.setWeight (2, 0);
    table.setWeight (3, 10); // total 1; r = 0 -> entry 0
    // Entry 3's weight of 10 is never reached, because the draw is bounded by the total of 1, not
    // by the sum of the positive weights.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (table.pickEntry(), 0);

    // Weight now rests only on entry 1, since entry 2 kept 0 from before, so every pick reads
    // choice 40 and yields 35.
    table.setChoice (1, 40); // out of range choice plays nothing
    table.setWeight (0, 0);
    table.setWeight (1, 5);
    table.setWeight (3, 0);
    EXPECT_EQ (table.pickSliceCode(), 35);
}
