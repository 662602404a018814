/*
 * Holds the editable slice points as one value tree, built with every slice unset and the end at
 * 1, its first writes going through the member undo manager.
 */
#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The slice points of the loaded sample: "slice1".."slice32" (fractions 0..1, -1 = unset) and "sliceEnd".
class SliceData
{
public:
    static constexpr int maxSlices = 32;

    SliceData()
    {
        juce::ValueTree tree ("SlicePoints");
        for (int n = 1; n <= maxSlices; ++n)
            tree.setProperty (sliceKey (n), -1.0, &undoManager);
        tree.setProperty ("sliceEnd", 1.0, &undoManager);
        slicePoints = tree;
    }

    static juce::Identifier sliceKey (int n) { return juce::Identifier ("slice" + juce::String (n)); }

    // At least 30 transactions are kept, and up to 30000 units of history.
    juce::UndoManager undoManager { 30000, 30 };
    juce::ValueTree slicePoints;

    JUCE_DECLARE_NON_COPYABLE (SliceData)
};
