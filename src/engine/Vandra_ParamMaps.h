#pragma once

#include <juce_core/juce_core.h>

#include <unordered_map>

// The 288 parameter IDs that the slice engine reacts to, in their fixed order; one shared instance
// (juce::SharedResourcePointer<Vandra_ParamMaps>). Lookups go through a hash map built once, so a
// parameter change costs one hash, not a search through the list.
class Vandra_ParamMaps
{
public:
    static constexpr int numIds = 288;

    // First index of each group.
    static constexpr int slice = 0, onOff = 16, subDiv = 32, shape = 48, reverse = 64, pitch = 80, attack = 96,
                         gate = 112, volume = 128, probability = 144, grooveAmount = 160, seqDir = 161,
                         seqStart = 162, seqSize = 163, seqSpeed = 164, sliceTable1Weight = 165,
                         sliceTable1Choice = 169, sliceTable2Weight = 173, sliceTable2Choice = 177,
                         shapeTable1Weight = 181, shapeTable1Choice = 185, shapeTable2Weight = 189,
                         shapeTable2Choice = 193, grooveAdjust = 197, accentSlider = 213, accentAmount = 217,
                         patternSnap = 218, chainOnOff = 219, chainIncrement = 220, chainStart = 221,
                         chainSize = 222, chainStepPattern = 223, chainSync = 287;

    Vandra_ParamMaps();

    // Index 0..287 of the ID, or -1 when the engine does not react to it. Read-only after construction,
    // so any thread may call it.
    int indexOf (const juce::String& id) const noexcept;

    const juce::String& getId (int index) const noexcept { return ids.getReference (index); }

    juce::Array<juce::String> ids;

private:
    std::unordered_map<juce::String, int> lookup;

    JUCE_DECLARE_NON_COPYABLE (Vandra_ParamMaps)
};
