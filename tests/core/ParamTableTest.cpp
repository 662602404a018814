#include <gtest/gtest.h>
#include "core/Vandra_ParamProfile.h"

namespace
{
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

TEST (ParamTable, RowsMatchTheTable)
{
    const Vandra_ParamProfile table;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.index);
        EXPECT_EQ (table.getParamID (r.index), juce::String (r.id));
        EXPECT_EQ (table.getParamName (r.index), juce::String (r.name));
        const auto range = table.getValRange (r.index);
        EXPECT_FLOAT_EQ (range.start, r.min);
        EXPECT_FLOAT_EQ (range.end, r.max);
        EXPECT_FLOAT_EQ (range.interval, r.interval);
        EXPECT_FLOAT_EQ (table.getDefVal (r.index), r.def);
    }
}

TEST (ParamTable, WholeTableIsConsistent)
{
    const Vandra_ParamProfile table;
    juce::StringArray seen;
    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (table.getParamLabel (i), table.getParamName (i));
        const auto range = table.getValRange (i);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FLOAT_EQ (range.start, 0.0f);
        EXPECT_GE (table.getDefVal (i), range.start);
        EXPECT_LE (table.getDefVal (i), range.end);
        EXPECT_EQ (table.isMetaParam (i), i == 291);
        EXPECT_FALSE (seen.contains (table.getParamID (i))) << "duplicate ID";
        seen.add (table.getParamID (i));
    }
    EXPECT_EQ (seen.size(), 363);
    EXPECT_EQ (table.getMetaParamList().size(), 1);
}
