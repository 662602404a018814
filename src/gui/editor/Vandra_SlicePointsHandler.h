#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class SliceData;
class VxOnsetDetector;
class SlicePointsOverlay;

// One slice start ("1".."32") or the end ("E"): a flag with its number above a line down the waveform.
class SliceMarker : public juce::Component, public juce::SettableTooltipClient
{
public:
    SliceMarker (const juce::String& label, double position);

    bool hitTest (int x, int y) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isEndMarker() const { return label == "E"; }
    // The number a slice marker stands for, minus one; 0 for a label that is no number above 0.
    int getIndexFromLabel() const { return juce::jmax (0, label.getIntValue() - 1); }

    juce::String label;
    double position = 0.0;

    static constexpr juce::uint32 sliceColour = 0xfff0f0f0;
    static constexpr juce::uint32 endColour = 0xffffd700;

private:
    SlicePointsOverlay* getOverlay() const;

    juce::Rectangle<int> labelRect, textRect;
    juce::Path flagPath, linePath;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ComponentDragger dragger;
    juce::Point<int> positionAtMouseDown;
    bool dragging = false, movedByDrag = false, ignoreThisClick = false;

    JUCE_DECLARE_NON_COPYABLE (SliceMarker)
};

// The markers over the zoomable waveform, and where the slice points are edited: right-click adds or
// deletes, dragging moves, and whole sets come from equal division, delete-all and the onset detector.
// Every edit leaves the store in its normal form: slices 1..N in order, the rest -1, and the end.
class SlicePointsOverlay : public juce::Component
{
public:
    static constexpr int maxMarkers = 33; // 32 slices and the end

    SlicePointsOverlay (SliceData& slices, VxOnsetDetector& detector);
    ~SlicePointsOverlay() override;

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

    void updateSliceDisp();
    void deleteAllSlice();
    void autoSlice (int count);
    void sliceDetector (float sensitivity);
    void deleteSlicePoint (int index);

    int getNumMarkers() const { return markers.size(); }
    SliceMarker* getMarker (int index) const { return markers[index]; }

    // Told (added, index) when a slice point is added or deleted by hand. Unset, the step grid's slice row of
    // the SLICER page hears it.
    std::function<void (bool added, int index)> onSlicePointEditedByHand;

    // A stored point as the markers take it: NaN, infinite or outside 0..1 reads as unset.
    static std::optional<double> readPoint (const juce::var& value);

private:
    void initialize();
    void updateSliceData();
    void deleteAllMarkers();
    void appendMarker (const juce::String& label, double position);
    void retireMarker (int index);
    void tellGrid (bool added, int index);
    double readEnd() const;

    juce::ValueTree slicePoints;
    VxOnsetDetector& onsetDetector;
    juce::OwnedArray<SliceMarker> markers;

    // A marker can delete itself from its own mouse-down: it is taken off the overlay at once and freed later.
    struct Retired : public juce::AsyncUpdater
    {
        void handleAsyncUpdate() override { markers.clear(); }
        juce::OwnedArray<SliceMarker> markers;
    } retired;

    juce::Rectangle<int> layoutBounds, markerRect;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlicePointsOverlay)
};
