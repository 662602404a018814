#include <gtest/gtest.h>
#include "core/PluginProcessor.h"
#include "engine/Vandra_MainEngine.h"
#include "ProcessorWaits.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
constexpr int idxSlice1 = 0, idxRev1 = 64, idxPitch1 = 80, idxVol1 = 144;

float plain (VandraAudioProcessor& p, int index)
{
    float v = -1.0f;
    p.getValueFromValueTree (v, index);
    return v;
}

int shownPattern (VandraAudioProcessor& p) { return (int) plain (p, Vandra_ParamProfile::idxPatternSnap); }

double treeValue (const juce::ValueTree& tree, const juce::String& id)
{
    return tree.getProperty (juce::Identifier (id)).toString().getDoubleValue();
}

// Everything the store holds of the 24 patterns: each tree's 166 values and the engine's own record.
std::vector<double> storeImage (VandraAudioProcessor& p)
{
    juce::SharedResourcePointer<SnapshotParams> params;
    std::vector<double> image;
    for (int k = 0; k < StepData::numPatterns; ++k)
    {
        const auto tree = p.engine->getSnapTree (k);
        for (const auto& id : params->idList)
            image.push_back (treeValue (tree, id));

        const auto& rec = p.engine->stepData.getPattern (k);
        image.insert (image.end(), { (double) rec.direction, (double) rec.startStep, (double) rec.size });
        for (size_t s = 0; s < 16; ++s)
            image.insert (image.end(), { (double) rec.slice[s], (double) rec.on[s], (double) rec.subDiv[s],
                                         (double) rec.shape[s], (double) rec.reverse[s], (double) rec.pitch[s],
                                         (double) rec.probability[s], (double) rec.attack[s], (double) rec.gate[s],
                                         (double) rec.volume[s] });
    }
    return image;
}

// The parameters show the selected pattern exactly as the store holds it.
::testing::AssertionResult showsStoredPattern (VandraAudioProcessor& p)
{
    juce::SharedResourcePointer<SnapshotParams> params;
    const int k = shownPattern (p);
    const auto tree = p.engine->getSnapTree (k);
    for (int entry = 0; entry < SnapshotParams::idxSeqSpeed; ++entry)
    {
        const auto& id = params->idList[entry];
        const int index = entry < 160 ? entry : entry + 16;
        const auto stored = treeValue (tree, id);
        if (std::abs (plain (p, index) - stored) > 1e-5)
            return ::testing::AssertionFailure() << id << " shows " << plain (p, index) << ", pattern " << k
                                                 << " holds " << stored;
    }
    return ::testing::AssertionSuccess();
}

// The switch and the closing of the undo step each come on a timer.
void selectPattern (VandraAudioProcessor& p, int pattern)
{
    p.setValueToValueTree (Vandra_ParamProfile::idxPatternSnap, (float) pattern);
    EXPECT_TRUE (pumpUntilTimersRan (p, { VandraAudioProcessor::timerSnapshotSwitch, VandraAudioProcessor::timerUndoTransaction }));
}

void edit (VandraAudioProcessor& p, std::initializer_list<std::pair<int, float>> writes)
{
    for (const auto& [index, value] : writes)
        p.setValueToValueTree (index, value);
    EXPECT_TRUE (pumpUntilTimersRan (p, { VandraAudioProcessor::timerUndoTransaction }));
}

// One point of the history: what the store holds and which pattern the parameters show.
struct Point
{
    std::vector<double> store;
    int shown;
};

Point pointOf (VandraAudioProcessor& p) { return { storeImage (p), shownPattern (p) }; }

void expectAt (VandraAudioProcessor& p, const Point& expected, const char* where)
{
    SCOPED_TRACE (where);
    EXPECT_EQ (shownPattern (p), expected.shown);
    EXPECT_TRUE (storeImage (p) == expected.store) << "the store differs";
    EXPECT_TRUE (showsStoredPattern (p));
}

// What an undo or redo leaves to the timers (a switch it asks for, the closing of the step) has run.
bool choiceAndStepDone (VandraAudioProcessor& p)
{
    return pumpUntilChoiceShown (p) && pumpUntilTimersRan (p, { VandraAudioProcessor::timerUndoTransaction });
}

void undoStep (VandraAudioProcessor& p)
{
    p.undo();
    EXPECT_TRUE (choiceAndStepDone (p));
}

void redoStep (VandraAudioProcessor& p)
{
    p.redo();
    EXPECT_TRUE (choiceAndStepDone (p));
}
} // namespace

TEST (Snapshot, SwitchCopiesOnceUnlessForced)
{
    VandraAudioProcessor p;
    pumpMessages (30);
    auto tree3 = p.engine->getSnapTree (3);
    tree3.setProperty ("grid_pitchstep1", 70.0, nullptr);

    p.changeSnapshot (3, false);
    EXPECT_EQ (p.getCurrentSnapshot(), 3);
    EXPECT_EQ (shownPattern (p), 3);
    EXPECT_FLOAT_EQ (plain (p, idxPitch1), 70.0f);
    // The switch shows the stored pattern and writes nothing back into any pattern.
    EXPECT_EQ ((int) p.engine->stepData.getPattern (3).pitch[0], 48);
    EXPECT_EQ ((int) p.engine->stepData.getPattern (0).pitch[0], 48);

    tree3.setProperty ("grid_pitchstep1", 71.0, nullptr);
    p.changeSnapshot (3, false);
    EXPECT_FLOAT_EQ (plain (p, idxPitch1), 70.0f);
    p.changeSnapshot (3, true);
    EXPECT_FLOAT_EQ (plain (p, idxPitch1), 71.0f);

    // Outside the store: nothing.
    p.changeSnapshot (-1, true);
    p.changeSnapshot (24, true);
    EXPECT_EQ (p.getCurrentSnapshot(), 3);
    EXPECT_EQ (shownPattern (p), 3);
}

TEST (Snapshot, SwitchKeepsGlobalValuesAndReadsMissingKeysAsZero)
{
    VandraAudioProcessor p;
    pumpMessages (30);
    p.setValueToValueTree (Vandra_ParamProfile::idxSeqSpeed, 2.0f);
    p.setValueToValueTree (Vandra_ParamProfile::idxGrooveAmt, 0.7f);
    p.setValueToValueTree (Vandra_ParamProfile::idxAccAmt, 0.4f);
    p.setValueToValueTree (Vandra_ParamProfile::kindLock * 16 + 2, 1.0f);

    auto tree = p.engine->getSnapTree (6);
    const struct { const char* id; double value; } stored[] = {
        { "seq_dir", 3 }, { "seq_strt", 4 }, { "seq_size", 5 }, { "seq_spd", 1 }, { "groove_amt", 0.1 }, { "acc_amt", 0.2 },
    };
    for (const auto& s : stored)
        tree.setProperty (s.id, s.value, nullptr);
    tree.removeProperty ("grid_pitchstep2", nullptr);
    tree.removeProperty ("grid_volstep9", nullptr);

    p.changeSnapshot (6, false);
    EXPECT_FLOAT_EQ (plain (p, Vandra_ParamProfile::idxSeqDir), 3.0f);
    EXPECT_FLOAT_EQ (plain (p, Vandra_ParamProfile::idxSeqStart), 4.0f);
    EXPECT_FLOAT_EQ (plain (p, Vandra_ParamProfile::idxSeqSize), 5.0f);
    EXPECT_FLOAT_EQ (plain (p, Vandra_ParamProfile::idxSeqSpeed), 2.0f);
    EXPECT_FLOAT_EQ (plain (p, Vandra_ParamProfile::idxGrooveAmt), 0.7f);
    EXPECT_FLOAT_EQ (plain (p, Vandra_ParamProfile::idxAccAmt), 0.4f);
    EXPECT_FLOAT_EQ (plain (p, Vandra_ParamProfile::kindLock * 16 + 2), 1.0f);
    EXPECT_FLOAT_EQ (plain (p, idxPitch1 + 1), 0.0f);
    EXPECT_FLOAT_EQ (plain (p, idxVol1 + 8), 0.0f);
    EXPECT_FLOAT_EQ (plain (p, idxPitch1), 48.0f);
}

TEST (Snapshot, PatternSelectionSwitchesOnTheTimer)
{
    VandraAudioProcessor p;
    pumpMessages (30);
    p.engine->getSnapTree (5).setProperty ("grid_slicestep4", 9.0, nullptr);
    for (int k : { 1, 2, 7, 5 })
        p.setValueToValueTree (Vandra_ParamProfile::idxPatternSnap, (float) k);
    EXPECT_FLOAT_EQ (plain (p, idxSlice1 + 3), 35.0f); // not yet: the switch waits 5 ms
    EXPECT_TRUE (pumpUntilTimersRan (p, { VandraAudioProcessor::timerSnapshotSwitch }));
    EXPECT_EQ (p.getCurrentSnapshot(), 5);
    EXPECT_FLOAT_EQ (plain (p, idxSlice1 + 3), 9.0f);
    EXPECT_TRUE (showsStoredPattern (p));
}

TEST (Snapshot, CopyAndPastePatterns)
{
    VandraAudioProcessor p;
    pumpMessages (30);
    selectPattern (p, 2);
    edit (p, { { idxPitch1, 60.0f }, { idxSlice1 + 1, 4.0f } });
    selectPattern (p, 7);
    const auto before = storeImage (p);

    for (auto [from, to] : { std::pair { -1, 2 }, { 2, -1 }, { -1, -1 }, { 24, 3 }, { 2, 24 } })
    {
        p.copyPasteSnapshot (from, to);
        EXPECT_TRUE (storeImage (p) == before) << from << " -> " << to;
    }

    p.copyPasteSnapshot (2, 5);
    EXPECT_DOUBLE_EQ (treeValue (p.engine->getSnapTree (5), "grid_pitchstep1"), 60.0);
    EXPECT_EQ ((int) p.engine->stepData.getPattern (5).slice[1], 4);
    // The copy has a tree of its own.
    p.engine->getSnapTree (5).setProperty ("grid_pitchstep1", 10.0, nullptr);
    EXPECT_DOUBLE_EQ (treeValue (p.engine->getSnapTree (2), "grid_pitchstep1"), 60.0);

    // A paste onto the shown pattern shows once the editor's re-apply timer has run, and adds no undo step.
    const auto undoSteps = p.getUndoManager().getUndoDescriptions().size();
    p.copyPasteSnapshot (2, 7);
    EXPECT_FLOAT_EQ (plain (p, idxPitch1), 48.0f);
    p.requestTimer (VandraAudioProcessor::timerSnapshotReapply, 50);
    EXPECT_TRUE (pumpUntilTimersRan (p, { VandraAudioProcessor::timerSnapshotReapply }));
    EXPECT_FLOAT_EQ (plain (p, idxPitch1), 60.0f);
    EXPECT_FLOAT_EQ (plain (p, idxSlice1 + 1), 4.0f);
    EXPECT_TRUE (showsStoredPattern (p));
    EXPECT_EQ (p.getUndoManager().getUndoDescriptions().size(), undoSteps);
}

TEST (Snapshot, PasteOntoThePatternShownAtStartShows)
{
    VandraAudioProcessor p;
    pumpMessages (30);
    p.engine->getSnapTree (4).setProperty ("grid_pitchstep6", 66.0, nullptr);
    p.copyPasteSnapshot (4, 0); // no pattern chosen yet: pattern 0 is shown
    p.requestTimer (VandraAudioProcessor::timerSnapshotReapply, 50);
    EXPECT_TRUE (pumpUntilTimersRan (p, { VandraAudioProcessor::timerSnapshotReapply }));
    EXPECT_FLOAT_EQ (plain (p, idxPitch1 + 5), 66.0f);
    EXPECT_TRUE (showsStoredPattern (p));
}

// Switches, pastes, undo and redo on the message thread while blocks run on another thread: every block
// stays finite and every pattern record stays inside its ranges.
TEST (Snapshot, SwitchingWhileAudioRuns)
{
    VandraAudioProcessor p;
    p.prepareToPlay (44100.0, 128);
    pumpMessages (30);

    std::atomic<bool> stop { false }, finite { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            buffer.clear();
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        finite = false;
        }
    });

    juce::Random rng (5);
    for (int round = 0; round < 40; ++round)
    {
        p.setValueToValueTree (Vandra_ParamProfile::idxPatternSnap, (float) rng.nextInt (24));
        p.setValueToValueTree (idxPitch1 + rng.nextInt (16), (float) rng.nextInt (97));
        p.setValueToValueTree (idxSlice1 + rng.nextInt (16), (float) rng.nextInt (36));
        pumpMessages (8);
        p.copyPasteSnapshot (rng.nextInt (24), rng.nextInt (24));
        if (round % 3 == 0)
            p.undo();
        if (round % 5 == 0)
            p.redo();
    }
    stop = true;
    audio.join();

    EXPECT_TRUE (finite.load());
    for (int k = 0; k < StepData::numPatterns; ++k)
    {
        const auto& rec = p.engine->stepData.getPattern (k);
        EXPECT_TRUE (juce::isPositiveAndNotGreaterThan ((int) rec.size, 15));
        for (size_t s = 0; s < 16; ++s)
        {
            EXPECT_TRUE (juce::isPositiveAndNotGreaterThan ((int) rec.slice[s], 35));
            EXPECT_TRUE (juce::isPositiveAndNotGreaterThan ((int) rec.pitch[s], 96));
        }
    }
    // As the editor does after a paste: re-apply the shown pattern, once every switch still asked for has run (a
    // slow build takes its time over them).
    p.requestTimer (VandraAudioProcessor::timerSnapshotReapply, 10);
    EXPECT_TRUE (pumpUntil ([&p] {
        for (auto id : VandraAudioProcessor::patternChoiceTimers)
            if (p.isTimerWaiting (id))
                return false;
        return true;
    }));
    pumpMessages (20);
    EXPECT_TRUE (showsStoredPattern (p));
}

// Undo and redo walk back and forth over edits made on two patterns with switches between them. Every
// point of the history must show the store as it was there, and the parameters must show the selected
// pattern as stored; a switch recorded as plain parameter writes would undo pattern 0's values into pattern 3.
TEST (Snapshot, UndoAndRedoAcrossSwitchesKeepEveryPattern)
{
    VandraAudioProcessor p;
    ASSERT_TRUE (pumpUntilSettled (p));
    p.setNewTransaction();

    std::vector<Point> points { pointOf (p) };
    edit (p, { { idxPitch1, 60.0f }, { idxSlice1, 5.0f } });      // pattern 0
    points.push_back (pointOf (p));
    selectPattern (p, 3);
    points.push_back (pointOf (p));
    edit (p, { { idxPitch1, 70.0f }, { idxRev1, 1.0f } });        // pattern 3
    points.push_back (pointOf (p));
    selectPattern (p, 0);
    points.push_back (pointOf (p));
    edit (p, { { idxPitch1 + 1, 30.0f } });                       // pattern 0
    points.push_back (pointOf (p));

    ASSERT_EQ (points[1].shown, 0);
    ASSERT_EQ (points[2].shown, 3);
    ASSERT_FLOAT_EQ (plain (p, idxPitch1), 60.0f);

    // Each switch is an undo step of its own; undoing the selection that asked for it has nothing left to do.
    undoStep (p); expectAt (p, points[4], "undo edit on 0");
    undoStep (p); expectAt (p, points[3], "undo switch to 0");
    undoStep (p); expectAt (p, points[3], "undo selection of 0");
    undoStep (p); expectAt (p, points[2], "undo edit on 3");
    undoStep (p); expectAt (p, points[1], "undo switch to 3");
    undoStep (p); expectAt (p, points[1], "undo selection of 3");
    undoStep (p); expectAt (p, points[0], "undo edit on 0");
    EXPECT_FALSE (p.getUndoManager().canUndo());

    // Redoing a selection redoes its switch with it.
    redoStep (p); expectAt (p, points[1], "redo edit on 0");
    redoStep (p); expectAt (p, points[2], "redo selection and switch to 3");
    redoStep (p); expectAt (p, points[3], "redo edit on 3");
    redoStep (p); expectAt (p, points[4], "redo selection and switch to 0");
    redoStep (p); expectAt (p, points[5], "redo edit on 0");
    EXPECT_FALSE (p.getUndoManager().canRedo());
}

// A load brings 24 patterns and selects one of them. Undoing it brings back the patterns, the pattern shown and
// the values from before; redo brings back the loaded ones; and undo reaches past it into the earlier history.
// Enabled once loadStateFromXML brackets its work with beginPatternStoreLoad and endPatternStoreLoad.
TEST (Snapshot, UndoAndRedoAcrossStateLoadKeepEveryPattern)
{
    juce::String text;
    Point loaded;
    {
        VandraAudioProcessor source;
        pumpMessages (30);
        selectPattern (source, 2);
        edit (source, { { idxPitch1, 61.0f } });
        selectPattern (source, 5);
        edit (source, { { idxSlice1 + 2, 7.0f }, { idxPitch1 + 3, 20.0f } });
        source.getStateAsText (text);
        loaded = pointOf (source);
    }

    VandraAudioProcessor p;
    ASSERT_TRUE (pumpUntilSettled (p));
    p.setNewTransaction();
    const auto fresh = pointOf (p);
    edit (p, { { idxPitch1, 50.0f } });
    selectPattern (p, 1);
    edit (p, { { idxRev1 + 1, 1.0f } });
    const auto beforeLoad = pointOf (p);
    ASSERT_EQ (beforeLoad.shown, 1);

    p.setStateFromText (text);
    EXPECT_TRUE (choiceAndStepDone (p));
    expectAt (p, loaded, "after the load");

    undoStep (p);
    expectAt (p, beforeLoad, "load undone");
    EXPECT_FLOAT_EQ (plain (p, idxRev1 + 1), 1.0f);

    redoStep (p);
    expectAt (p, loaded, "load redone");

    undoStep (p);
    expectAt (p, beforeLoad, "load undone again");
    while (p.getUndoManager().canUndo())
        undoStep (p);
    expectAt (p, fresh, "back at the start");

    while (p.getUndoManager().canRedo())
        redoStep (p);
    expectAt (p, loaded, "everything redone");
}

TEST (Snapshot, PasteOntoPatternOneKeepsTheGlobalGrooveAccentAndSpeed)
{
    VandraAudioProcessor p;
    constexpr int idxGroove = 180;
    ASSERT_EQ (p.getParamIdAt (idxGroove), "groove_amt");
    auto set = [&] (const char* id, float v) {
        auto* param = p.getValueTreeState().getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (v));
    };

    // Pattern 3 keeps the defaults; the global values change afterwards on pattern 1.
    set ("groove_amt", 1.2f);
    set ("acc_amt", 0.6f);
    set ("seq_spd", 2.0f);

    p.copyPasteSnapshot (3, 0);
    p.changeSnapshot (0, true);
    pumpMessages (30);

    const auto& rec = p.engine->stepData.getPattern (0);
    EXPECT_NEAR (rec.grooveAmount, 1.2, 1e-6);
    EXPECT_NEAR (rec.accentAmount, 0.6, 1e-6);
    EXPECT_EQ ((int) rec.speed, 2);
    EXPECT_EQ (p.engine->trigSeq.getSpeed(), 2);
    EXPECT_NEAR (plain (p, idxGroove), 1.2f, 1e-6);
    EXPECT_NEAR (treeValue (p.engine->getSnapTree (0), "groove_amt"), 1.2, 1e-6);
    EXPECT_NEAR (treeValue (p.engine->getSnapTree (0), "acc_amt"), 0.6, 1e-6);

    // A paste between other patterns copies the stored values whole.
    p.engine->stepData.getPattern (5).grooveAmount = 0.3;
    p.copyPasteSnapshot (5, 7);
    EXPECT_NEAR (p.engine->stepData.getPattern (7).grooveAmount, 0.3, 1e-9);
}
