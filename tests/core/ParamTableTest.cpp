/*
 * Checks the static parameter table three ways: spot rows at the edges of each group, rules that
 * hold for every row, and a full rebuild of all 363 rows from families of numbered rows. The
 * family list is walked in order with one running index, so each family's count and position must
 * match the table exactly; a missing or extra row shifts every later index and fails the rest.
 * Each row's ID, name, range (start, end, interval, skew) and default are compared.
 */
#include <gtest/gtest.h>
#include "core/Vandra_ParamProfile.h"

namespace
{
// One expected row at a fixed index; an interval of 0 is a continuous range and 1 a stepped one.
struct Row
{
    int index;
    const char* id;
    const char* name;
    float min, max, interval, def;
};

// Rows at the edges of every group, and the particular values of the table.
const Row rows[] = {
    { 0, "grid_slicestep1", "Slice Step01", 0, 35, 1, 35 },
    { 15, "grid_slicestep16", "Slice Step16", 0, 35, 1, 35 },
    { 16, "grid_onoffstep1", "OnOff Step01", 0, 1, 1, 1 },
    { 32, "grid_sdivstep1", "Sub-Div Step01", 0, 7, 1, 0 },
    { 63, "grid_wavestep16", "Wave Step16", 0, 51, 1, 0 },
    { 64, "grid_revstep1", "Rev Step01", 0, 1, 1, 0 },
    { 80, "grid_pitchstep1", "Pitch Step01", 0, 96, 1, 48 },
    { 96, "grid_probstep1", "Prob Step01", 0, 1, 0, 1 },
    { 112, "grid_atkstep1", "Attack Step01", 0, 1, 0, 0 },
    { 143, "grid_decstep16", "Gate Step16", 0, 1, 0, 1 },
    { 144, "grid_volstep1", "Volume Step01", 0, 2, 0, 1 },
    { 161, "grid_lockstep2", "Lock Step02", 0, 1, 1, 0 },
    { 175, "grid_lockstep16", "Lock Step16", 0, 1, 1, 0 },
    { 176, "seq_dir", "SEQ Dir", 0, 5, 1, 0 },
    { 178, "seq_size", "SEQ Size", 0, 15, 1, 15 },
    { 180, "groove_amt", "Groove Amount", 0, 1.5f, 0, 0 },
    { 181, "acc_amt", "Acc Amount", 0, 1, 0, 0 },
    { 182, "fx_eq_onoff", "FX EQ OnOff", 0, 1, 1, 0 },
    { 190, "fx_comp_thresh", "FX Comp Thresh", 0, 1, 0, 1 },
    { 192, "fx_comp_gain", "FX Comp Thresh", 0, 1, 0, 0 },
    { 197, "fx_lofi_mode", "FX Lofi Mode", 0, 1, 0.3333f, 0 },
    { 207, "fx_drive_lp", "FX Drive LP", 0, 1, 0, 1 },
    { 216, "fx_comb_dw", "FX Comb Dry/Wet", 0, 1, 0, 0.5f },
    { 218, "fx_delay_timel", "FX Delay Time L", 0, 1, 0, 0.35f },
    { 227, "fx_delay_mix", "FX Delay D/W", 0, 1, 0, 0.5f },
    { 231, "fx_rev_damp", "FX Reverb Damp", 0, 1, 0, 0.2f },
    { 233, "fx_rev_mix", "FX Reverb Mix", 0, 1, 0, 0.5f },
    { 234, "grv_adj1", "Groove Adj Knob01", 0, 1, 0, 0.5f },
    { 249, "grv_adj16", "Groove Adj Knob16", 0, 1, 0, 0.5f },
    { 250, "slctable1_slice1", "Slice Table1 Slice1", 0, 100, 1, 0 },
    { 257, "slctable1_menu4", "Slice Table1 Menu4", 0, 32, 1, 0 },
    { 266, "shptable1_shape1", "Shape Table1 Slice1", 0, 100, 1, 0 },
    { 281, "shptable2_menu4", "Shape Table2 Menu4", 0, 47, 1, 0 },
    { 282, "acc_slider1", "Accent Slider1", 0, 1, 0, 1 },
    { 285, "acc_slider4", "Accent Slider4", 0, 1, 0, 1 },
    { 286, "out_width", "Out Width", 0, 2, 0, 1 },
    { 287, "out_gain", "Out Gain", 0, 12, 0, 0 },
    { 290, "out_fxbyp", "Out FX BYP", 0, 1, 1, 0 },
    { 291, "ptrn_snap", "Pattern Snap", 0, 23, 1, 0 },
    { 293, "ptrn_chn_sync", "Pattern Chain Sync", 0, 1, 1, 1 },
    { 296, "ptrn_chn_size", "Pattern Chain Size", 0, 63, 1, 3 },
    { 297, "ptrn_chn_sec", "Pattern Chain Section", 0, 3, 1, 0 },
    { 298, "ptrn_chn_stpsnap1", "Pattern Chain Snap01", 0, 23, 1, 0 },
    { 361, "ptrn_chn_stpsnap64", "Pattern Chain Snap64", 0, 23, 1, 0 },
    { 362, "ptrn_snapmidi", "Pattern Snap Midi", 0, 1, 1, 0 },
};
} // namespace

// Each listed row is read by its index alone, so a failure here points at that one row.
TEST (ParamTable, RowsMatchTheTable)
{
    const Vandra_ParamProfile table;
    for (const auto& r : rows)
    {
        // Labels every failure below with the row's index, since one row can fail several checks.
        SCOPED_TRACE (r.index);
        EXPECT_EQ (table.getParamID (r.index), juce::String (r.id));
        EXPECT_EQ (table.getParamName (r.index), juce::String (r.name));
        // FLOAT_EQ allows a few units of rounding, so values such as 0.3333 or 0.35 match without
        // exact equality.
        const auto range = table.getValRange (r.index);
        EXPECT_FLOAT_EQ (range.start, r.min);
        EXPECT_FLOAT_EQ (range.end, r.max);
        EXPECT_FLOAT_EQ (range.interval, r.interval);
        EXPECT_FLOAT_EQ (table.getDefVal (r.index), r.def);
    }
}

// Rules that hold for all rows, without naming any row's values.
TEST (ParamTable, WholeTableIsConsistent)
{
    const Vandra_ParamProfile table;
    juce::StringArray seen;
    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
    {
        SCOPED_TRACE (i);
        // Every label equals its name, so labels need no expectations of their own.
        EXPECT_EQ (table.getParamLabel (i), table.getParamName (i));
        const auto range = table.getValRange (i);
        // Skew 1 is a linear mapping; every range also starts at 0 and holds its default, ends
        // included.
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FLOAT_EQ (range.start, 0.0f);
        EXPECT_GE (table.getDefVal (i), range.start);
        EXPECT_LE (table.getDefVal (i), range.end);
        // Only index 291 (ptrn_snap) may be a meta parameter; any other row flagged so, or 291 not
        // flagged, fails here.
        EXPECT_EQ (table.isMetaParam (i), i == 291);
        // Each ID is checked against all earlier ones before being added, so of two equal IDs the
        // first passes and the second fails with its own index in the trace.
        EXPECT_FALSE (seen.contains (table.getParamID (i))) << "duplicate ID";
        seen.add (table.getParamID (i));
    }
    // 363 distinct IDs also means the loop reached every index once.
    EXPECT_EQ (seen.size(), 363);
    // The meta list agrees with isMetaParam: exactly one entry.
    EXPECT_EQ (table.getMetaParamList().size(), 1);
}

namespace
{
// The whole table as families: count rows of ID prefix + n and name prefix + n (nn with two digits where
// `twoDigits`), each with the same range and default. Single rows are families of one with no number.
struct Family
{
    // Number of consecutive rows in the family; 1 means a single row whose ID and name take no
    // number.
    int count;
    const char* id;
    const char* name;
    // Only names are padded, never IDs, so grid_slicestep3 pairs with Slice Step03.
    bool twoDigits;
    float min, max, interval, def;
};

// Families in index order: 11 grid families of 16 take indexes 0 to 175, so seq_dir lands at 176,
// grv_adj covers 234 to 249, the 64 chain snaps 298 to 361 and ptrn_snapmidi ends the table at
// 362, the same indexes the spot rows above use.
const Family wholeTable[] = {
    { 16, "grid_slicestep", "Slice Step", true, 0, 35, 1, 35 },
    { 16, "grid_onoffstep", "OnOff Step", true, 0, 1, 1, 1 },
    { 16, "grid_sdivstep", "Sub-Div Step", true, 0, 7, 1, 0 },
    { 16, "grid_wavestep", "Wave Step", true, 0, 51, 1, 0 },
    { 16, "grid_revstep", "Rev Step", true, 0, 1, 1, 0 },
    { 16, "grid_pitchstep", "Pitch Step", true, 0, 96, 1, 48 },
    { 16, "grid_probstep", "Prob Step", true, 0, 1, 0, 1 },
    { 16, "grid_atkstep", "Attack Step", true, 0, 1, 0, 0 },
    { 16, "grid_decstep", "Gate Step", true, 0, 1, 0, 1 },
    { 16, "grid_volstep", "Volume Step", true, 0, 2, 0, 1 },
    { 16, "grid_lockstep", "Lock Step", true, 0, 1, 1, 0 },
    { 1, "seq_dir", "SEQ Dir", false, 0, 5, 1, 0 },
    { 1, "seq_strt", "SEQ Start", false, 0, 15, 1, 0 },
    { 1, "seq_size", "SEQ Size", false, 0, 15, 1, 15 },
    { 1, "seq_spd", "SEQ Speed", false, 0, 3, 1, 0 },
    { 1, "groove_amt", "Groove Amount", false, 0, 1.5f, 0, 0 },
    { 1, "acc_amt", "Acc Amount", false, 0, 1, 0, 0 },
    { 1, "fx_eq_onoff", "FX EQ OnOff", false, 0, 1, 1, 0 },
    { 1, "fx_eq_logain", "FX EQ LoGain", false, 0, 1, 0, 0.5f },
    { 1, "fx_eq_lofreq", "FX EQ LoFreq", false, 0, 1, 0, 0.5f },
    { 1, "fx_eq_midgain", "FX EQ MidGain", false, 0, 1, 0, 0.5f },
    { 1, "fx_eq_midfreq", "FX EQ MidFreq", false, 0, 1, 0, 0.5f },
    { 1, "fx_eq_higain", "FX EQ HiGain", false, 0, 1, 0, 0.5f },
    { 1, "fx_eq_hifreq", "FX EQ HiFreq", false, 0, 1, 0, 0.5f },
    { 1, "fx_comp_onoff", "FX Comp OnOff", false, 0, 1, 1, 0 },
    { 1, "fx_comp_thresh", "FX Comp Thresh", false, 0, 1, 0, 1 },
    { 1, "fx_comp_ratio", "FX Comp Ratio", false, 0, 1, 0, 0 },
    { 1, "fx_comp_gain", "FX Comp Thresh", false, 0, 1, 0, 0 },
    { 1, "fx_comp_atk", "FX Comp Attack", false, 0, 1, 0, 0.5f },
    { 1, "fx_comp_rel", "FX Comp Release", false, 0, 1, 0, 0.5f },
    { 1, "fx_comp_dw", "FX Comp Dry/Wet", false, 0, 1, 0, 1 },
    { 1, "fx_lofi_onoff", "FX Lofi OnOff", false, 0, 1, 1, 0 },
    { 1, "fx_lofi_mode", "FX Lofi Mode", false, 0, 1, 0.3333f, 0 },
    { 1, "fx_lofi_bit", "FX Lofi Bit", false, 0, 1, 0, 1 },
    { 1, "fx_lofi_gain", "FX Lofi Gain", false, 0, 1, 0, 0 },
    { 1, "fx_lofi_hp", "FX Lofi HP", false, 0, 1, 0, 0 },
    { 1, "fx_lofi_lp", "FX Lofi LP", false, 0, 1, 0, 1 },
    { 1, "fx_lofi_dw", "FX Lofi Dry/Wet", false, 0, 1, 0, 1 },
    { 1, "fx_drive_onoff", "FX Drive OnOff", false, 0, 1, 1, 0 },
    { 1, "fx_drive_drive", "FX Drive Drive", false, 0, 1, 0, 0 },
    { 1, "fx_drive_dw", "FX Drive Dry/Wet", false, 0, 1, 0, 1 },
    { 1, "fx_drive_hp", "FX Drive HP", false, 0, 1, 0, 0 },
    { 1, "fx_drive_lp", "FX Drive LP", false, 0, 1, 0, 1 },
    { 1, "fx_comb_onoff", "FX Comb OnOff", false, 0, 1, 1, 0 },
    { 1, "fx_comb_rate", "FX Comb Rate", false, 0, 1, 0, 0.5f },
    { 1, "fx_comb_wave", "FX Comb Wave", false, 0, 1, 1, 0 },
    { 1, "fx_comb_dep", "FX Comb Depth", false, 0, 1, 0, 0.5f },
    { 1, "fx_comb_wid", "FX Comb Width", false, 0, 1, 1, 0 },
    { 1, "fx_comb_del", "FX Comb Delay", false, 0, 1, 0, 0.5f },
    { 1, "fx_comb_fb", "FX Comb FB", false, 0, 1, 0, 0.5f },
    { 1, "fx_comb_fbp", "FX Comb FB Pol", false, 0, 1, 1, 0 },
    { 1, "fx_comb_dw", "FX Comb Dry/Wet", false, 0, 1, 0, 0.5f },
    { 1, "fx_delay_onoff", "FX Delay OnOff", false, 0, 1, 1, 0 },
    { 1, "fx_delay_timel", "FX Delay Time L", false, 0, 1, 0, 0.35f },
    { 1, "fx_delay_timelsync", "FX Delay Sync L", false, 0, 1, 1, 0 },
    { 1, "fx_delay_timer", "FX Delay Time R", false, 0, 1, 0, 0.35f },
    { 1, "fx_delay_timersync", "FX Delay Sync R", false, 0, 1, 1, 0 },
    { 1, "fx_delay_fb", "FX Delay FB", false, 0, 1, 0, 0.5f },
    { 1, "fx_delay_fbx", "FX Delay FB X", false, 0, 1, 1, 0 },
    { 1, "fx_delay_hp", "FX Delay HP", false, 0, 1, 0, 0 },
    { 1, "fx_delay_lp", "FX Delay LP", false, 0, 1, 0, 1 },
    { 1, "fx_delay_gain", "FX Delay Gain", false, 0, 1, 0, 0 },
    { 1, "fx_delay_mix", "FX Delay D/W", false, 0, 1, 0, 0.5f },
    { 1, "fx_rev_onoff", "FX Reverb OnOff", false, 0, 1, 1, 0 },
    { 1, "fx_rev_pre", "FX Reverb Pre", false, 0, 1, 0, 0 },
    { 1, "fx_rev_dec", "FX Reverb Decay", false, 0, 1, 0, 0.5f },
    { 1, "fx_rev_damp", "FX Reverb Damp", false, 0, 1, 0, 0.2f },
    { 1, "fx_rev_gain", "FX Reverb Gain", false, 0, 1, 0, 0 },
    { 1, "fx_rev_mix", "FX Reverb Mix", false, 0, 1, 0, 0.5f },
    { 16, "grv_adj", "Groove Adj Knob", true, 0, 1, 0, 0.5f },
    { 4, "slctable1_slice", "Slice Table1 Slice", false, 0, 100, 1, 0 },
    { 4, "slctable1_menu", "Slice Table1 Menu", false, 0, 32, 1, 0 },
    { 4, "slctable2_slice", "Slice Table2 Slice", false, 0, 100, 1, 0 },
    { 4, "slctable2_menu", "Slice Table2 Menu", false, 0, 32, 1, 0 },
    { 4, "shptable1_shape", "Shape Table1 Slice", false, 0, 100, 1, 0 },
    { 4, "shptable1_menu", "Shape Table1 Menu", false, 0, 47, 1, 0 },
    { 4, "shptable2_shape", "Shape Table2 Slice", false, 0, 100, 1, 0 },
    { 4, "shptable2_menu", "Shape Table2 Menu", false, 0, 47, 1, 0 },
    { 4, "acc_slider", "Accent Slider", false, 0, 1, 0, 1 },
    { 1, "out_width", "Out Width", false, 0, 2, 0, 1 },
    { 1, "out_gain", "Out Gain", false, 0, 12, 0, 0 },
    { 1, "out_lev", "Out Level", false, 0, 1, 0, 1 },
    { 1, "out_limit", "Out Limiter", false, 0, 1, 1, 0 },
    { 1, "out_fxbyp", "Out FX BYP", false, 0, 1, 1, 0 },
    { 1, "ptrn_snap", "Pattern Snap", false, 0, 23, 1, 0 },
    { 1, "ptrn_chn_onoff", "Pattern Chain OnOff", false, 0, 1, 1, 0 },
    { 1, "ptrn_chn_sync", "Pattern Chain Sync", false, 0, 1, 1, 1 },
    { 1, "ptrn_chn_inc", "Pattern Chain Inc", false, 0, 2, 1, 0 },
    { 1, "ptrn_chn_strt", "Pattern Chain Strt", false, 0, 63, 1, 0 },
    { 1, "ptrn_chn_size", "Pattern Chain Size", false, 0, 63, 1, 3 },
    { 1, "ptrn_chn_sec", "Pattern Chain Section", false, 0, 3, 1, 0 },
    { 64, "ptrn_chn_stpsnap", "Pattern Chain Snap", true, 0, 23, 1, 0 },
    { 1, "ptrn_snapmidi", "Pattern Snap Midi", false, 0, 1, 1, 0 },
};
} // namespace

// Every one of the 363 rows, in index order: ID, name, label, range (start, end, interval, skew, no
// symmetric skew) and default.
TEST (ParamTable, EveryRowMatchesTheWholeTable)
{
    const Vandra_ParamProfile table;
    // Runs across all families and advances once per expanded row, in the inner loop's increment,
    // so it is the table index of the row being built.
    int index = 0;
    for (const auto& f : wholeTable)
    {
        for (int n = 1; n <= f.count; ++n, ++index)
        {
            // For example grid_slicestep with n = 3 gives ID grid_slicestep3 and name Slice
            // Step03, slctable1_slice with n = 3 gives Slice Table1 Slice3 as its names are not
            // padded, and seq_dir stays seq_dir with name SEQ Dir.
            const bool numbered = f.count > 1;
            const auto id = juce::String (f.id) + (numbered ? juce::String (n) : juce::String());
            const auto name = juce::String (f.name)
                            + (numbered ? (f.twoDigits ? juce::String (n).paddedLeft ('0', 2) : juce::String (n)) : juce::String());
            SCOPED_TRACE (testing::Message() << "row " << index << " " << id);
            // Stops the test before reading past the table if the families add up to more than
            // numParams rows.
            ASSERT_LT (index, Vandra_ParamProfile::numParams);
            EXPECT_EQ (table.getParamID (index), id);
            EXPECT_EQ (table.getParamName (index), name);
            EXPECT_EQ (table.getParamLabel (index), name);
            const auto range = table.getValRange (index);
            // Exact equality here, unlike the FLOAT_EQ of the spot rows: each stored value must be
            // the very float its literal above gives.
            EXPECT_EQ (range.start, f.min);
            EXPECT_EQ (range.end, f.max);
            EXPECT_EQ (range.interval, f.interval);
            EXPECT_EQ (range.skew, 1.0f);
            EXPECT_FALSE (range.symmetricSkew);
            EXPECT_EQ (table.getDefVal (index), f.def);
        }
    }
    // Exactly 363 means the families cover every row with none left over; fewer would leave the
    // last rows unchecked.
    EXPECT_EQ (index, 363);
    // numParams itself must agree, since the loop in WholeTableIsConsistent stops at it.
    EXPECT_EQ (Vandra_ParamProfile::numParams, 363);
}
