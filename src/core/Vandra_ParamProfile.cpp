/*
 * Builds the plug-in's fixed parameter table once, in the constructor, as four parallel arrays
 * (ids, display names, value ranges, defaults) where position i in each array describes parameter
 * i. The order of the addRow and addFamily calls is the only thing that assigns indices, so it
 * must match the index constants in the header. The getters then answer by index.
 */
#include "core/Vandra_ParamProfile.h"

Vandra_ParamProfile::Vandra_ParamProfile()
{
    // All filling happens here, and the row-adding helpers are private, so a profile is complete
    // and unchanging once constructed.
    makeMyParamProfiles();
}

void Vandra_ParamProfile::addRow (const juce::String& id, const juce::String& name,
                                  float min, float max, float interval, float def)
{
    // Appending to all four arrays in the same call keeps them the same length and index-aligned.
    ids.add (id);
    names.add (name);
    // Interval 0 makes the range continuous, skew 1 keeps it linear, and false leaves the skew
    // unsymmetrical. An interval of 1 on a 0..1 range gives a two-state switch.
    ranges.add (juce::NormalisableRange<float> (min, max, interval, 1.0f, false));
    defaults.add (def);
}

void Vandra_ParamProfile::addFamily (const juce::String& idPrefix, const juce::String& namePrefix, int count,
                                     bool twoDigitNames, float min, float max, float interval, float def)
{
    // Rows are appended in ascending order, so a family takes count consecutive indices starting
    // at the table's current size. A count of 0 adds nothing.
    for (int n = 1; n <= count; ++n)
    {
        // Only the display name is padded; the id keeps the plain number, and both count from 1.
        // For n = 3 with prefixes grid_slicestep and Slice Step, this gives id grid_slicestep3 and
        // name Slice Step03, because the prefix is joined without a space.
        const auto number = twoDigitNames ? juce::String (n).paddedLeft ('0', 2) : juce::String (n);
        addRow (idPrefix + juce::String (n), namePrefix + number, min, max, interval, def);
    }
}

void Vandra_ParamProfile::makeMyParamProfiles()
{
    // Reserves room for all rows up front, so the adds below do not reallocate.
    ids.ensureStorageAllocated (numParams);
    names.ensureStorageAllocated (numParams);
    ranges.ensureStorageAllocated (numParams);
    defaults.ensureStorageAllocated (numParams);

    // 0-175: eleven per-step kinds
    addFamily ("grid_slicestep", "Slice Step", 16, true, 0, 35, 1, 35);
    addFamily ("grid_onoffstep", "OnOff Step", 16, true, 0, 1, 1, 1);
    addFamily ("grid_sdivstep", "Sub-Div Step", 16, true, 0, 7, 1, 0);
    addFamily ("grid_wavestep", "Wave Step", 16, true, 0, 51, 1, 0);
    addFamily ("grid_revstep", "Rev Step", 16, true, 0, 1, 1, 0);
    addFamily ("grid_pitchstep", "Pitch Step", 16, true, 0, 96, 1, 48);
    // Probability, attack, gate and volume steps use interval 0 and are continuous; volume runs
    // 0..2 with a default of 1.
    addFamily ("grid_probstep", "Prob Step", 16, true, 0, 1, 0, 1);
    addFamily ("grid_atkstep", "Attack Step", 16, true, 0, 1, 0, 0);
    addFamily ("grid_decstep", "Gate Step", 16, true, 0, 1, 0, 1);
    addFamily ("grid_volstep", "Volume Step", 16, true, 0, 2, 0, 1);
    addFamily ("grid_lockstep", "Lock Step", 16, true, 0, 1, 1, 0);

    // 176-181: sequence settings
    addRow ("seq_dir", "SEQ Dir", 0, 5, 1, 0);
    addRow ("seq_strt", "SEQ Start", 0, 15, 1, 0);
    addRow ("seq_size", "SEQ Size", 0, 15, 1, 15);
    addRow ("seq_spd", "SEQ Speed", 0, 3, 1, 0);
    addRow ("groove_amt", "Groove Amount", 0, 1.5f, 0, 0);
    addRow ("acc_amt", "Acc Amount", 0, 1, 0, 0);

    // 182-233: effects
    addRow ("fx_eq_onoff", "FX EQ OnOff", 0, 1, 1, 0);
    addRow ("fx_eq_logain", "FX EQ LoGain", 0, 1, 0, 0.5f);
    addRow ("fx_eq_lofreq", "FX EQ LoFreq", 0, 1, 0, 0.5f);
    addRow ("fx_eq_midgain", "FX EQ MidGain", 0, 1, 0, 0.5f);
    addRow ("fx_eq_midfreq", "FX EQ MidFreq", 0, 1, 0, 0.5f);
    addRow ("fx_eq_higain", "FX EQ HiGain", 0, 1, 0, 0.5f);
    addRow ("fx_eq_hifreq", "FX EQ HiFreq", 0, 1, 0, 0.5f);

    addRow ("fx_comp_onoff", "FX Comp OnOff", 0, 1, 1, 0);
    addRow ("fx_comp_thresh", "FX Comp Thresh", 0, 1, 0, 1);
    addRow ("fx_comp_ratio", "FX Comp Ratio", 0, 1, 0, 0);
    addRow ("fx_comp_gain", "FX Comp Thresh", 0, 1, 0, 0); // the display name repeats the threshold's, as shipped
    addRow ("fx_comp_atk", "FX Comp Attack", 0, 1, 0, 0.5f);
    addRow ("fx_comp_rel", "FX Comp Release", 0, 1, 0, 0.5f);
    addRow ("fx_comp_dw", "FX Comp Dry/Wet", 0, 1, 0, 1);

    addRow ("fx_lofi_onoff", "FX Lofi OnOff", 0, 1, 1, 0);
    // The 0.3333 interval snaps this 0..1 range to multiples of 0.3333.
    addRow ("fx_lofi_mode", "FX Lofi Mode", 0, 1, 0.3333f, 0);
    addRow ("fx_lofi_bit", "FX Lofi Bit", 0, 1, 0, 1);
    addRow ("fx_lofi_gain", "FX Lofi Gain", 0, 1, 0, 0);
    addRow ("fx_lofi_hp", "FX Lofi HP", 0, 1, 0, 0);
    addRow ("fx_lofi_lp", "FX Lofi LP", 0, 1, 0, 1);
    addRow ("fx_lofi_dw", "FX Lofi Dry/Wet", 0, 1, 0, 1);

    addRow ("fx_drive_onoff", "FX Drive OnOff", 0, 1, 1, 0);
    addRow ("fx_drive_drive", "FX Drive Drive", 0, 1, 0, 0);
    addRow ("fx_drive_dw", "FX Drive Dry/Wet", 0, 1, 0, 1);
    addRow ("fx_drive_hp", "FX Drive HP", 0, 1, 0, 0);
    addRow ("fx_drive_lp", "FX Drive LP", 0, 1, 0, 1);

    addRow ("fx_comb_onoff", "FX Comb OnOff", 0, 1, 1, 0);
    addRow ("fx_comb_rate", "FX Comb Rate", 0, 1, 0, 0.5f);
    addRow ("fx_comb_wave", "FX Comb Wave", 0, 1, 1, 0);
    addRow ("fx_comb_dep", "FX Comb Depth", 0, 1, 0, 0.5f);
    addRow ("fx_comb_wid", "FX Comb Width", 0, 1, 1, 0);
    addRow ("fx_comb_del", "FX Comb Delay", 0, 1, 0, 0.5f);
    addRow ("fx_comb_fb", "FX Comb FB", 0, 1, 0, 0.5f);
    addRow ("fx_comb_fbp", "FX Comb FB Pol", 0, 1, 1, 0);
    addRow ("fx_comb_dw", "FX Comb Dry/Wet", 0, 1, 0, 0.5f);

    addRow ("fx_delay_onoff", "FX Delay OnOff", 0, 1, 1, 0);
    addRow ("fx_delay_timel", "FX Delay Time L", 0, 1, 0, 0.35f);
    addRow ("fx_delay_timelsync", "FX Delay Sync L", 0, 1, 1, 0);
    addRow ("fx_delay_timer", "FX Delay Time R", 0, 1, 0, 0.35f);
    addRow ("fx_delay_timersync", "FX Delay Sync R", 0, 1, 1, 0);
    addRow ("fx_delay_fb", "FX Delay FB", 0, 1, 0, 0.5f);
    addRow ("fx_delay_fbx", "FX Delay FB X", 0, 1, 1, 0);
    addRow ("fx_delay_hp", "FX Delay HP", 0, 1, 0, 0);
    addRow ("fx_delay_lp", "FX Delay LP", 0, 1, 0, 1);
    addRow ("fx_delay_gain", "FX Delay Gain", 0, 1, 0, 0);
    addRow ("fx_delay_mix", "FX Delay D/W", 0, 1, 0, 0.5f);

    addRow ("fx_rev_onoff", "FX Reverb OnOff", 0, 1, 1, 0);
    addRow ("fx_rev_pre", "FX Reverb Pre", 0, 1, 0, 0);
    addRow ("fx_rev_dec", "FX Reverb Decay", 0, 1, 0, 0.5f);
    addRow ("fx_rev_damp", "FX Reverb Damp", 0, 1, 0, 0.2f);
    addRow ("fx_rev_gain", "FX Reverb Gain", 0, 1, 0, 0);
    addRow ("fx_rev_mix", "FX Reverb Mix", 0, 1, 0, 0.5f);

    // 234-249: groove step shifts
    addFamily ("grv_adj", "Groove Adj Knob", 16, true, 0, 1, 0, 0.5f);

    // 250-281: slice and shape tables; slot numbers without a leading zero
    addFamily ("slctable1_slice", "Slice Table1 Slice", 4, false, 0, 100, 1, 0);
    // Menu rows hold 0..32 for the slice tables and 0..47 for the shape tables. Slot numbers count
    // 1..4, so the first id is slctable1_menu1 and its name is Slice Table1 Menu1.
    addFamily ("slctable1_menu", "Slice Table1 Menu", 4, false, 0, 32, 1, 0);
    addFamily ("slctable2_slice", "Slice Table2 Slice", 4, false, 0, 100, 1, 0);
    addFamily ("slctable2_menu", "Slice Table2 Menu", 4, false, 0, 32, 1, 0);
    addFamily ("shptable1_shape", "Shape Table1 Slice", 4, false, 0, 100, 1, 0);
    addFamily ("shptable1_menu", "Shape Table1 Menu", 4, false, 0, 47, 1, 0);
    addFamily ("shptable2_shape", "Shape Table2 Slice", 4, false, 0, 100, 1, 0);
    addFamily ("shptable2_menu", "Shape Table2 Menu", 4, false, 0, 47, 1, 0);

    // 282-285: accents
    addFamily ("acc_slider", "Accent Slider", 4, false, 0, 1, 0, 1);

    // 286-290: output stage
    addRow ("out_width", "Out Width", 0, 2, 0, 1);
    addRow ("out_gain", "Out Gain", 0, 12, 0, 0);
    addRow ("out_lev", "Out Level", 0, 1, 0, 1);
    addRow ("out_limit", "Out Limiter", 0, 1, 1, 0);
    addRow ("out_fxbyp", "Out FX BYP", 0, 1, 1, 0);

    // 291-361: patterns and the chainer
    addRow ("ptrn_snap", "Pattern Snap", 0, 23, 1, 0);
    addRow ("ptrn_chn_onoff", "Pattern Chain OnOff", 0, 1, 1, 0);
    addRow ("ptrn_chn_sync", "Pattern Chain Sync", 0, 1, 1, 1);
    addRow ("ptrn_chn_inc", "Pattern Chain Inc", 0, 2, 1, 0);
    addRow ("ptrn_chn_strt", "Pattern Chain Strt", 0, 63, 1, 0);
    addRow ("ptrn_chn_size", "Pattern Chain Size", 0, 63, 1, 3);
    addRow ("ptrn_chn_sec", "Pattern Chain Section", 0, 3, 1, 0);
    // The 64 chain-step snaps fill indices 298-361, with ids ptrn_chn_stpsnap1 to
    // ptrn_chn_stpsnap64 and names Pattern Chain Snap01 to Pattern Chain Snap64, matching
    // idxChainStepFirst in the header.
    addFamily ("ptrn_chn_stpsnap", "Pattern Chain Snap", 64, true, 0, 23, 1, 0);

    // 362
    addRow ("ptrn_snapmidi", "Pattern Snap Midi", 0, 1, 1, 0);

    // This checks the total only, and only in debug builds: a row inserted in one place and
    // removed in another keeps the count at 363 while shifting every index constant in between.
    jassert (ids.size() == numParams);
    // Pattern Snap (291) is the only entry in the meta list, so isMetaParam is true for that index
    // alone.
    metaParams.add (idxPatternSnap);
}

// Out-of-range indices do not fault: StringArray and Array return an empty string or a
// default-constructed value.
juce::String Vandra_ParamProfile::getParamID (int index) const { return ids[index]; }
juce::String Vandra_ParamProfile::getParamName (int index) const { return names[index]; }
// Returns the display name, so label and name are the same text.
juce::String Vandra_ParamProfile::getParamLabel (int index) const { return names[index]; }
juce::NormalisableRange<float> Vandra_ParamProfile::getValRange (int index) const { return ranges[index]; }
float Vandra_ParamProfile::getDefVal (int index) const { return defaults[index]; }
