#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// The parameters that make up one pattern: ten step kinds x 16 steps, then six sequence settings,
// with their defaults and a "snapstate" tree holding every one of them at its default.
// One shared instance (juce::SharedResourcePointer<SnapshotParams>); never changes after construction.
class SnapshotParams
{
public:
    static constexpr int numSteps = 16;
    static constexpr int numStepKinds = 10;
    static constexpr int numSequenceSettings = 6;
    static constexpr int numIds = numStepKinds * numSteps + numSequenceSettings; // 166

    // List indexes of the six sequence settings.
    static constexpr int idxSeqDir = 160, idxSeqStart = 161, idxSeqSize = 162, idxSeqSpeed = 163,
                         idxGrooveAmt = 164, idxAccAmt = 165;

    SnapshotParams();

    juce::StringArray idList;
    std::vector<float> defaultList;
    juce::ValueTree defaultTree;

    JUCE_DECLARE_NON_COPYABLE (SnapshotParams)
};
