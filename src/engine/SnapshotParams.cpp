/*
 * Builds, once, the ordered list of pattern parameter ids with their defaults, and a tree holding
 * each id at its default value. The list order fixes the index constants in the header.
 */
#include "engine/SnapshotParams.h"

namespace
{
struct Kind
{
    const char* prefix;
    float defaultValue;
};

// Order matters: snapshot switching walks the list by index.
constexpr Kind stepKinds[] = {
    { "grid_slicestep", 35.0f }, { "grid_onoffstep", 1.0f }, { "grid_sdivstep", 0.0f }, { "grid_wavestep", 0.0f },
    { "grid_revstep", 0.0f },    { "grid_pitchstep", 48.0f }, { "grid_probstep", 1.0f }, { "grid_atkstep", 0.0f },
    { "grid_decstep", 1.0f },    { "grid_volstep", 1.0f },
};

constexpr Kind sequenceSettings[] = {
    { "seq_dir", 0.0f }, { "seq_strt", 0.0f },   { "seq_size", 15.0f },
    { "seq_spd", 0.0f }, { "groove_amt", 0.0f }, { "acc_amt", 0.0f },
};
} // namespace

SnapshotParams::SnapshotParams()
{
    juce::ValueTree tree ("snapstate");
    defaultList.reserve (numIds);

    // Appends to all three at once, so idList[i] and defaultList[i] always describe the same
    // parameter.
    auto add = [&] (const juce::String& id, float def)
    {
        idList.add (id);
        defaultList.push_back (def);
        tree.setProperty (juce::Identifier (id), (double) def, nullptr);
    };

    // Kind outside, step inside: ids run grid_slicestep1..16, then grid_onoffstep1..16 and so on,
    // so the 160 step ids come first and the six settings land at 160..165.
    for (const auto& kind : stepKinds)
        for (int n = 1; n <= numSteps; ++n)
            add (kind.prefix + juce::String (n), kind.defaultValue);

    for (const auto& setting : sequenceSettings)
        add (setting.prefix, setting.defaultValue);

    defaultTree = tree;
}
