/*
 * Checks the shared parameter map and the dispatch that goes through it. Each mapped ID has a
 * fixed index and is one of the profile's parameters. Each dispatched value is converted, clamped
 * and stored in the selected pattern's record, or in pattern 0's record for globals. Values set
 * from another thread reach the pattern trees and the harness's patternIndex Value only when
 * publishToMessageThread runs.
 */
#include "SequencerHarness.h"

#include <thread>

#include "core/Vandra_ParamProfile.h"

TEST (ParamMaps, FixedOrderAndEveryIdIsAParameter)
{
    // SharedResourcePointer hands every live pointer the same instance, so this checks the map
    // that other code holding one also sees.
    juce::SharedResourcePointer<Vandra_ParamMaps> maps;
    ASSERT_EQ (maps->ids.size(), Vandra_ParamMaps::numIds);

    // Sample spots pin the layout in both directions; for example ptrn_chn_stpsnap1 at 223 and
    // ptrn_chn_stpsnap64 at 286 make the 64 chain-step IDs contiguous, and grid_probstep16 at 159
    // ends the per-step block just before groove_amt at 160.
    const std::vector<std::pair<const char*, int>> spots {
        { "grid_slicestep1", 0 },    { "grid_onoffstep1", 16 },      { "grid_atkstep1", 96 },
        { "grid_probstep16", 159 },  { "groove_amt", 160 },          { "seq_dir", 161 },
        { "seq_spd", 164 },          { "slctable1_slice1", 165 },    { "shptable2_menu4", 196 },
        { "grv_adj1", 197 },         { "acc_slider4", 216 },         { "acc_amt", 217 },
        { "ptrn_snap", 218 },        { "ptrn_chn_size", 222 },       { "ptrn_chn_stpsnap1", 223 },
        { "ptrn_chn_stpsnap64", 286 }, { "ptrn_chn_sync", 287 },
    };
    for (const auto& [id, index] : spots)
    {
        EXPECT_EQ (maps->indexOf (id), index) << id;
        EXPECT_EQ (maps->getId (index), juce::String (id));
    }

    // Names close to mapped ones, IDs of other parameters and the empty string all give -1.
    for (const char* outside : { "grid_lockstep1", "ptrn_snapmidi", "ptrn_chn_sec", "out_width", "fx_rev_mix", "" })
        EXPECT_EQ (maps->indexOf (outside), -1) << outside;

    Vandra_ParamProfile profile;
    juce::StringArray tableIds;
    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
        tableIds.add (profile.getParamID (i));
    // Each mapped ID must be a profile parameter, and indexOf must return its own position, which
    // would fail for a duplicated ID since only one index can come back for it.
    for (int i = 0; i < maps->ids.size(); ++i)
    {
        EXPECT_TRUE (tableIds.contains (maps->ids[i])) << maps->ids[i];
        EXPECT_EQ (maps->indexOf (maps->ids[i]), i);
    }
}

TEST (ParamMaps, DispatchStoresConvertedValues)
{
    SeqHarness h;
    h.param ("ptrn_snap", 3); // the record written is that of the selected pattern
    auto& rec = h.store.getPattern (3);
    auto& rec0 = h.store.getPattern (0);
    auto& seq = h.seq;

    // Each case dispatches one value and then runs its reader, so step arrays, sequencer state and
    // the tables share one list; for example grid_sdivstep2 5.7 stores 5, and ptrn_chn_inc maps 0,
    // 1 and 2 to 16, 8 and 4 and clamps 7 to 4.
    struct Case
    {
        const char* id;
        float value;
        std::function<double()> stored;
        double expected;
    };
    const std::vector<Case> cases {
        { "grid_slicestep5", 7, [&] { return rec.slice[4]; }, 7 },
        { "grid_onoffstep4", 0.5f, [&] { return rec.on[3] ? 1 : 0; }, 1 },
        { "grid_onoffstep4", 0, [&] { return rec.on[3] ? 1 : 0; }, 0 },
        { "grid_sdivstep2", 5.7f, [&] { return rec.subDiv[1]; }, 5 },
        { "grid_wavestep16", 51, [&] { return rec.shape[15]; }, 51 },
        { "grid_revstep2", 0.5f, [&] { return rec.reverse[1] ? 1 : 0; }, 0 },
        { "grid_revstep2", 1, [&] { return rec.reverse[1] ? 1 : 0; }, 1 },
        { "grid_pitchstep1", 60, [&] { return rec.pitch[0]; }, 60 },
        { "grid_atkstep3", 1, [&] { return rec.attack[2]; }, 0.7 },
        { "grid_atkstep3", 0, [&] { return rec.attack[2]; }, 0 },
        { "grid_decstep3", 0, [&] { return rec.gate[2]; }, 0.01 },
        { "grid_decstep3", 1, [&] { return rec.gate[2]; }, 1.0 },
        { "grid_volstep9", 1.5f, [&] { return rec.volume[8]; }, 1.5 },
        { "grid_probstep9", 0.25f, [&] { return rec.probability[8]; }, 0.25 },
        { "groove_amt", 1.2f, [&] { return rec0.grooveAmount; }, (double) 1.2f },
        { "acc_amt", 0.75f, [&] { return rec0.accentAmount; }, 0.75 },
        { "seq_dir", 4, [&] { return rec.direction; }, 4 },
        { "seq_strt", 12, [&] { return rec.startStep; }, 12 },
        { "seq_size", 7, [&] { return rec.size; }, 7 },
        { "seq_spd", 2, [&] { return rec0.speed; }, 2 },
        { "seq_spd", 2, [&] { return seq.getSpeed(); }, 2 },
        { "seq_spd", 2, [&] { return seq.getClock().getPhaseIncrement(); }, 0.999999 / (96000.0 * 4) },
        { "slctable1_slice2", 50, [&] { return seq.getSliceTable (1).getWeight (1); }, 50 },
        { "slctable2_menu4", 12, [&] { return seq.getSliceTable (2).getChoice (3); }, 12 },
        { "shptable1_shape1", 30, [&] { return h.shapes1.getWeight (0); }, 30 },
        { "shptable2_menu3", 40, [&] { return h.shapes2.getChoice (2); }, 40 },
        { "grv_adj5", 0, [&] { return seq.getGrooveShift (4); }, (double) -0.4999f },
        { "grv_adj5", 1, [&] { return seq.getGrooveShift (4); }, (double) (0.9998f - 0.4999f) },
        { "grv_adj5", 0.5f, [&] { return seq.getGrooveShift (4); }, 0 },
        { "acc_slider2", 0.25f, [&] { return seq.getAccentSlider (1); }, 0.25 },
        { "ptrn_chn_onoff", 1, [&] { return seq.getChainer().isOn() ? 1 : 0; }, 1 },
        { "ptrn_chn_sync", 0, [&] { return seq.getChainer().isSync() ? 1 : 0; }, 0 },
        { "ptrn_chn_inc", 0, [&] { return seq.getChainer().getIncrement(); }, 16 },
        { "ptrn_chn_inc", 1, [&] { return seq.getChainer().getIncrement(); }, 8 },
        { "ptrn_chn_inc", 2, [&] { return seq.getChainer().getIncrement(); }, 4 },
        { "ptrn_chn_inc", 7, [&] { return seq.getChainer().getIncrement(); }, 4 },
        { "ptrn_chn_strt", 60, [&] { return seq.getChainer().getStart(); }, 60 },
        { "ptrn_chn_size", 0, [&] { return seq.getChainer().getSize(); }, 1 },
        { "ptrn_chn_stpsnap3", 5, [&] { return seq.getChainer().getChainStep (2); }, 5 },
    };

    // Cases run in order against one harness, so later cases see earlier state and repeated IDs
    // test both sides of a conversion.
    for (const auto& c : cases)
    {
        h.param (c.id, c.value);
        // The 1e-12 tolerance needs each expectation computed the way the value is stored, which
        // is why groove_amt expects 1.2f widened to double rather than 1.2.
        EXPECT_NEAR (c.stored(), c.expected, 1e-12) << c.id << " = " << c.value;
    }

    // Trees keep the knob value; globals go to pattern 0's tree.
    h.param ("grid_atkstep3", 1);
    // The tree keeps the raw knob value 1 while the record holds the converted attack of 0.7.
    EXPECT_EQ ((double) rec.tree["grid_atkstep3"], 1.0);
    EXPECT_EQ ((int) rec.tree["grid_pitchstep1"], 60);
    EXPECT_EQ ((int) rec.tree["seq_spd"], 2);
    EXPECT_NEAR ((double) rec0.tree["groove_amt"], 1.2, 1e-6);
    EXPECT_NEAR ((double) rec0.tree["acc_amt"], 0.75, 1e-6);
    // groove_amt was dispatched while pattern 3 was selected, yet it landed in pattern 0's tree,
    // so pattern 3's tree reads 0.
    EXPECT_EQ ((double) rec.tree["groove_amt"], 0.0);

    // Other patterns are untouched, and IDs outside the map change nothing.
    EXPECT_EQ ((int) h.store.getPattern (4).slice[4], 35);
    // Pattern 3's grooveAmount stays 0 for the same reason.
    EXPECT_EQ (h.store.getPattern (3).grooveAmount.load(), 0.0);
    h.param ("ptrn_snapmidi", 1);
    h.param ("grid_lockstep1", 1);

    // Damaged values are clamped, never used as indexes as they are.
    h.param ("grid_sdivstep2", 1000);
    // 1000 clamps to the top subdivision, 7.
    EXPECT_EQ ((int) rec.subDiv[1], 7);
    h.param ("seq_dir", std::numeric_limits<float>::quiet_NaN());
    // A NaN direction falls to 0 rather than to whatever integer a cast would give.
    EXPECT_EQ ((int) rec.direction, 0);

    // Pattern selection.
    h.param ("ptrn_snap", 5);
    // Selecting pattern 5 from the test's own thread updates the sequencer, the store and the
    // harness's patternIndex Value at once, and the current step size becomes 15, the size of an
    // untouched pattern.
    EXPECT_EQ (seq.getSelectedPattern(), 5);
    EXPECT_EQ (h.store.getCurrentPattern(), 5);
    EXPECT_EQ ((int) h.patternIndex.getValue(), 5);
    EXPECT_EQ (seq.getCurStepSize(), 15);
}

TEST (ParamMaps, ChangesFromAnotherThreadReachTheTreeOnTheMessageThread)
{
    SeqHarness h;
    // The worker's three dispatches run in order, so the pitch and groove values go to pattern 0
    // before ptrn_snap selects pattern 2.
    std::thread automation ([&h] {
        h.param ("grid_pitchstep2", 72);
        h.param ("groove_amt", 0.5f);
        h.param ("ptrn_snap", 2);
    });
    automation.join();

    // Record arrays and the selection change at once; the tree still holds the default pitch 48
    // and patternIndex its old 0 until publishToMessageThread copies them.
    EXPECT_EQ ((int) h.store.getPattern (0).pitch[1], 72);
    EXPECT_EQ (h.seq.getSelectedPattern(), 2);
    EXPECT_EQ ((int) h.store.getPattern (0).tree["grid_pitchstep2"], 48); // not yet
    EXPECT_EQ ((int) h.patternIndex.getValue(), 0);

    h.seq.publishToMessageThread();
    EXPECT_EQ ((int) h.store.getPattern (0).tree["grid_pitchstep2"], 72);
    EXPECT_NEAR ((double) h.store.getPattern (0).tree["groove_amt"], 0.5, 1e-9);
    EXPECT_EQ ((int) h.patternIndex.getValue(), 2);
}

TEST (ParamMaps, AutomationWhileTheSequencerRuns)
{
    // Host automation on one thread, audio on another, the message thread copying trees and Values.
    SeqHarness h;
    h.allStepsPlaySlices();
    h.start();

    std::atomic<bool> done { false };
    // Audio renders 3000 blocks of 64 samples and then raises done, which ends both the automation
    // loop and the publishing loop.
    std::thread audio ([&] {
        for (int i = 0; i < 3000; ++i)
            h.block (64);
        done = true;
    });
    std::thread automation ([&] {
        for (int i = 0; ! done; ++i)
        {
            const auto n = juce::String (i % 16 + 1);
            h.param ("grid_pitchstep" + n, (float) (i % 97));
            h.param ("grid_sdivstep" + n, (float) (i % 8));
            h.param ("seq_spd", (float) (i % 4));
            h.param ("grv_adj" + n, (float) (i % 10) / 10.0f);
            h.param ("ptrn_chn_onoff", (float) (i % 2));
            h.param ("ptrn_snap", (float) (i % 3));
            h.param ("slctable1_slice" + juce::String (i % 4 + 1), (float) (i % 101));
        }
        // Written after the loop, so no later dispatch overwrites it, and it lands in whichever
        // pattern stayed selected.
        h.param ("grid_pitchstep1", 50);
    });
    while (! done)
        h.seq.publishToMessageThread();
    audio.join();
    automation.join();
    // One more publish after both joins copies the last values, since the loop can stop before the
    // final dispatches were published.
    h.seq.publishToMessageThread();

    // p is the pattern from 0 to 2 that the last ptrn_snap (i % 3) selected.
    const int p = h.seq.getSelectedPattern();
    EXPECT_EQ ((int) h.store.getPattern (p).pitch[0], 50);
    EXPECT_EQ ((int) h.store.getPattern (p).tree["grid_pitchstep1"], 50);
    EXPECT_EQ ((int) h.patternIndex.getValue(), p);
}
