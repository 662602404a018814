/*
 * Checks the processor's parameter state, a value tree read and written by parameter index: the
 * tree's type and its three named children, clamping and snapping of plain writes, raw reads as
 * fractions of the range, what initialisation resets, and how bursts of writes become undo steps.
 * The undo test pumps the message loop because a timer closes each transaction.
 */
#include <gtest/gtest.h>
#include "core/PluginProcessor.h"
#include "ProcessorWaits.h"

namespace
{
// Starts at -1, below every range's start of 0, so a read that leaves v unset cannot pass for a
// stored value.
float plain (VandraAudioProcessor& p, int index)
{
    float v = -1.0f;
    p.getValueFromValueTree (v, index);
    return v;
}
} // namespace

TEST (ParamState, TreeHasItsChildrenWithTheirKeys)
{
    VandraAudioProcessor p;
    auto& state = p.getValueTreeState().state;
    EXPECT_EQ (state.getType().toString(), "VANDRA");
    EXPECT_EQ (state.getProperty ("fxorder").toString(), "TB:1 2 3 4 5 6 7");
    // After the three named children come at least 363 more, the parameter count checked below.
    ASSERT_GE (state.getNumChildren(), 3 + 363);
    EXPECT_EQ (state.getChild (0).getType().toString(), "stepctrl");
    EXPECT_EQ (state.getChild (1).getType().toString(), "uistate");
    EXPECT_EQ (state.getChild (2).getType().toString(), "groove");
    EXPECT_EQ (p.getStepCtrlTree().getNumProperties(), 21);
    EXPECT_EQ (p.getUiStateTree().getNumProperties(), 8);
    EXPECT_EQ (p.getGrooveTree().getNumProperties(), 16);
    EXPECT_DOUBLE_EQ ((double) p.getUiStateTree().getProperty ("monomode"), 1.0);
    EXPECT_DOUBLE_EQ ((double) p.getStepCtrlTree().getProperty ("rndrange"), 1.0);
    EXPECT_FALSE (p.getGrooveTree().hasProperty ("grv_steplock16"));
    // Index 15 is zero-based and writes the key numbered 16; before that the key is absent rather
    // than 0.
    p.setGrvStepLockState (15, true);
    EXPECT_DOUBLE_EQ ((double) p.getGrooveTree().getProperty ("grv_steplock16"), 1.0);
    EXPECT_FLOAT_EQ (p.getPrevVol(), 1.0f);
    EXPECT_EQ (p.getParameters().size(), 363);
    EXPECT_TRUE (p.getParameters()[291]->isMetaParameter());
    EXPECT_FALSE (p.getParameters()[290]->isMetaParameter());
}

TEST (ParamState, WritesAreClampedAndSnapped)
{
    VandraAudioProcessor p;
    // Lo-fi mode snaps to the nearest multiple of its 0.3333 interval: 0.5 is 0.1667 from 0.3333
    // and 0.1666 from 0.6666, so it goes up; out gain 20 clamps to its end of 12.
    const struct { int index; float written, expected; } cases[] = {
        { 0, 40.0f, 35.0f },    // slice above its range
        { 80, 47.6f, 48.0f },   // pitch snaps to whole steps
        { 80, -5.0f, 0.0f },
        { 144, 1.3f, 1.3f },    // continuous volume keeps its value
        { 197, 0.5f, 0.6666f }, // lo-fi mode on its 0.3333 grid
        { 287, 20.0f, 12.0f },
    };
    for (const auto& c : cases)
    {
        p.setValueToValueTree (c.index, c.written);
        EXPECT_NEAR (plain (p, c.index), c.expected, 1e-4) << c.index;
    }
}

TEST (ParamState, RawValuesAreFractionsOfTheRange)
{
    VandraAudioProcessor p;
    float raw = -1.0f;
    // Raw is (value - start) / (end - start): pitch 48 of 0..96 gives 0.5, volume 2 of 0..2 gives
    // 1, groove amount 0.9 of 0..1.5 gives 0.6.
    p.getRawValueFromValueTree (raw, 80); // pitch default 48 of 0..96
    EXPECT_FLOAT_EQ (raw, 0.5f);
    p.setValueToValueTree (144, 2.0f);
    p.getRawValueFromValueTree (raw, 144);
    EXPECT_FLOAT_EQ (raw, 1.0f);
    p.setValueToValueTree (180, 0.9f);
    p.getRawValueFromValueTree (raw, 180);
    EXPECT_NEAR (raw, 0.6f, 1e-6);
}

TEST (ParamState, InitialiseResetsAllButThePattern)
{
    VandraAudioProcessor p;
    for (int s = 0; s < 16; ++s)
    {
        p.setValueToValueTree (s, 3.0f);
        p.setValueToValueTree (80 + s, 10.0f);
    }
    p.setValueToValueTree (291, 5.0f);
    p.setValueToValueTree (287, 6.0f);
    // Slices return to 35, pitches to 48 and out gain to 0, while index 291, the one meta
    // parameter, keeps its 5.
    p.initializeAllParamValues();
    for (int s = 0; s < 16; ++s)
    {
        EXPECT_FLOAT_EQ (plain (p, s), 35.0f);
        EXPECT_FLOAT_EQ (plain (p, 80 + s), 48.0f);
    }
    EXPECT_FLOAT_EQ (plain (p, 287), 0.0f);
    EXPECT_FLOAT_EQ (plain (p, 291), 5.0f);
}

TEST (ParamState, BurstIsOneUndoStepAndChildrenStayOutOfHistory)
{
    VandraAudioProcessor p;
    // Settling first keeps any write still pending from construction out of the transaction opened
    // next.
    ASSERT_TRUE (pumpUntilSettled (p));
    p.setNewTransaction();

    // A burst within the 60 ms debounce.
    p.setValueToValueTree (80, 50.0f);
    p.setValueToValueTree (81, 51.0f);
    p.setValueToValueTree (287, 3.0f);
    p.setTabPanelState (2.0f);
    p.setGrvRndRangeVal (0.3f);
    ASSERT_TRUE (pumpUntilTimersRan (p, { VandraAudioProcessor::timerUndoTransaction })); // its timer closes the burst

    p.setValueToValueTree (82, 60.0f);
    ASSERT_TRUE (pumpUntilTimersRan (p, { VandraAudioProcessor::timerUndoTransaction }));

    // The second transaction holds only index 82, so this undo leaves index 80 at 50.
    p.undo();
    EXPECT_FLOAT_EQ (plain (p, 82), 48.0f);
    EXPECT_FLOAT_EQ (plain (p, 80), 50.0f);

    p.undo();
    EXPECT_FLOAT_EQ (plain (p, 80), 48.0f);
    EXPECT_FLOAT_EQ (plain (p, 81), 48.0f);
    EXPECT_FLOAT_EQ (plain (p, 287), 0.0f);
    // The GUI-side children are untouched by undo.
    EXPECT_DOUBLE_EQ ((double) p.getUiStateTree().getProperty ("tab_panel"), 2.0);
    EXPECT_NEAR ((double) p.getGrooveTree().getProperty ("grv_rndrange"), 0.3, 1e-6);

    p.redo();
    EXPECT_FLOAT_EQ (plain (p, 81), 51.0f);
    // Nothing left to undo beyond the start: no change, no crash.
    p.undo();
    p.undo();
    p.undo();
    EXPECT_FLOAT_EQ (plain (p, 80), 48.0f);
}
