#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>

#include "engine/ProbTable.h"
#include "engine/SnapshotParams.h"
#include "engine/StepCurves.h"
#include "engine/VxRelaxed.h"

// The engine's working copy of the 24 patterns, plus the per-slice and per-step data that the
// sequencer and the voices share. Fields are relaxed atomics: the sequencer and voices read them on the
// audio thread while the message thread and parameter changes write them without a lock.
class StepData
{
public:
    static constexpr int numPatterns = 24;
    static constexpr int numSteps = 16;
    static constexpr int numSlices = 32;
    static constexpr int endPositionIndex = 32; // slice position entry holding the end of the last slice
    static constexpr int noSliceCode = 35;
    static constexpr int numShapeCodes = 52;

    template <typename T>
    using Steps = std::array<VxRelaxed<T>, numSteps>;

    struct Data
    {
        juce::ValueTree tree;
        VxRelaxed<int> direction { 0 };
        VxRelaxed<int> startStep { 0 };
        VxRelaxed<int> size { 15 };
        VxRelaxed<int> speed { 0 };
        Steps<int> slice;
        Steps<bool> on;
        Steps<int> subDiv;
        Steps<int> shape;
        Steps<bool> reverse;
        Steps<int> pitch;
        Steps<double> probability;
        Steps<double> attack;
        Steps<double> gate;
        Steps<double> volume;
        VxRelaxed<double> grooveAmount { 0.0 };
        VxRelaxed<double> accentAmount { 0.0 };
    };

    StepData();

    // Message thread: the record's tree becomes `tree` itself; every value is read from it, clamped to its
    // parameter's range (NaN gives the default) and stored, attack and gate through their curves.
    void loadSnapStateFromValueTree (int pattern, juce::ValueTree& tree);
    // Any thread, with a tree no other thread uses: its values are cleaned as above and stored for the audio
    // thread; the record keeps its own tree (the message thread takes the new one over later).
    void loadValuesFromValueTree (int pattern, juce::ValueTree& tree);
    // Message thread: the record's tree becomes `tree`, whose values loadValuesFromValueTree already stored
    // (values written since then are kept).
    void adoptTree (int pattern, const juce::ValueTree& tree);

    // Counts changes of the pattern trees (message thread), so a copy of them is made again only when needed.
    void noteTreeEdit() noexcept { treeEdits.fetch_add (1, std::memory_order_relaxed); }
    juce::uint32 getTreeEdits() const noexcept { return treeEdits.load (std::memory_order_relaxed); }

    // Message thread, under the store's lock: pattern `to` becomes a copy of `from` with its own tree.
    void copyPasteSnapshot (int from, int to);

    // Slice start positions 0..31 (fractions of the sample, -1 unset) and the end position (index 32).
    // NaN, infinities and values outside 0..1 count as unset; an unset end reads as 1.
    void setSlicePosition (int index, double value) noexcept;
    double getSlicePosition (int index) const noexcept;

    // Slice lengths in samples: never negative, never NaN.
    void setSliceLength (int slice, double samples) noexcept;
    double getSliceLength (int slice) const noexcept;

    // Slices set from slice 1 up to the first unset one (0..32).
    int countSetSlices() const noexcept;

    // The pattern of the last emitted note, 0..23.
    int getCurrentPattern() const noexcept { return juce::jlimit (0, numPatterns - 1, currentPattern.load()); }
    void setCurrentPattern (int pattern) noexcept { currentPattern.exchange (pattern); }

    Data& getPattern (int pattern) noexcept { return patterns[(size_t) juce::jlimit (0, numPatterns - 1, pattern)]; }
    const Data& getPattern (int pattern) const noexcept
    {
        return patterns[(size_t) juce::jlimit (0, numPatterns - 1, pattern)];
    }

    juce::SharedResourcePointer<SnapshotParams> snapshotParams;
    juce::SharedResourcePointer<StepCurves> curves;
    std::array<Data, numPatterns> patterns;

    // Per step, written by the sequencer, read by the voices.
    Steps<int> currentSlice;
    Steps<int> voiceRotation;

    std::atomic<int> currentPattern { 0 };
    juce::CriticalSection lock;

private:
    std::atomic<juce::uint32> treeEdits { 0 };

public:

private:
    std::array<VxRelaxed<double>, numSlices + 1> slicePositions;
    std::array<VxRelaxed<double>, numSlices> sliceLengths;

    JUCE_DECLARE_NON_COPYABLE (StepData)
};
