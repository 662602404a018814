/*
 * Builds the fixed list of parameter IDs the engine reacts to, plus a hash map from each ID to its
 * position, which indexOf reads. The order of the calls below sets every index, so it must match
 * the group start constants in the header: for example, ten 16-step grid families fill 0..159,
 * putting groove_amt at 160. The assertion checks only the total.
 */
#include "engine/Vandra_ParamMaps.h"

Vandra_ParamMaps::Vandra_ParamMaps()
{
    ids.ensureStorageAllocated (numIds);
    lookup.reserve ((size_t) numIds);

    // Numbering starts at 1, so ("grid_slicestep", 16) adds grid_slicestep1 through
    // grid_slicestep16.
    const auto family = [this] (const char* prefix, int count) {
        for (int n = 1; n <= count; ++n)
            ids.add (juce::String (prefix) + juce::String (n));
    };

    family ("grid_slicestep", 16);
    family ("grid_onoffstep", 16);
    family ("grid_sdivstep", 16);
    family ("grid_wavestep", 16);
    family ("grid_revstep", 16);
    family ("grid_pitchstep", 16);
    family ("grid_atkstep", 16);
    family ("grid_decstep", 16);
    family ("grid_volstep", 16);
    family ("grid_probstep", 16);
    ids.add ("groove_amt");
    ids.add ("seq_dir");
    ids.add ("seq_strt");
    ids.add ("seq_size");
    ids.add ("seq_spd");
    family ("slctable1_slice", 4);
    family ("slctable1_menu", 4);
    family ("slctable2_slice", 4);
    family ("slctable2_menu", 4);
    family ("shptable1_shape", 4);
    family ("shptable1_menu", 4);
    family ("shptable2_shape", 4);
    family ("shptable2_menu", 4);
    family ("grv_adj", 16);
    family ("acc_slider", 4);
    ids.add ("acc_amt");
    ids.add ("ptrn_snap");
    ids.add ("ptrn_chn_onoff");
    ids.add ("ptrn_chn_inc");
    ids.add ("ptrn_chn_strt");
    ids.add ("ptrn_chn_size");
    family ("ptrn_chn_stpsnap", 64);
    ids.add ("ptrn_chn_sync");

    jassert (ids.size() == numIds);

    // emplace keeps an existing key, so a duplicated ID would map to its first index.
    for (int i = 0; i < ids.size(); ++i)
        lookup.emplace (ids.getReference (i), i);
}

int Vandra_ParamMaps::indexOf (const juce::String& id) const noexcept
{
    const auto it = lookup.find (id);
    return it == lookup.end() ? -1 : it->second;
}
