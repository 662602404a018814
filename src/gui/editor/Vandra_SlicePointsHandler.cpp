/*
 * Edits a sample's slice points as draggable markers laid over it, kept in step with the
 * slice-point tree of `SliceData`. `SlicePointsOverlay` builds one `SliceMarker` per valid stored
 * slice slot, plus a final end marker "E". Its `resized()` sorts the markers by position,
 * renumbers them, writes their positions back to the tree and only then places them. A marker
 * reports through its overlay. A right-click deletes that slice, and the end of a drag stores the
 * new position and calls the overlay's `resized()`. Auto-slicing and onset detection replace all
 * markers and stored points at once. Slices added or deleted by hand are reported to a callback or
 * to the slicer page.
 */
#include "gui/editor/Vandra_SlicePointsHandler.h"

#include "engine/SliceData.h"
#include "engine/VxOnsetDetector.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/Vandra_UnitPanel.h"

#include <algorithm>
#include <cmath>

namespace
{
// Key of the end position, kept apart from the numbered slice slots.
const juce::Identifier sliceEndId ("sliceEnd");

struct MarkerPositionOrder
{
    static int compareElements (const SliceMarker* a, const SliceMarker* b)
    {
        // Three-way comparison for `OwnedArray::sort`: -1, 1 or 0 for equal positions.
        return a->position < b->position ? -1 : (b->position < a->position ? 1 : 0);
    }
};
} // namespace

//==============================================================================
SliceMarker::SliceMarker (const juce::String& text, double pos) : label (text), position (pos)
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    setTooltip ("Slice Marker  :  sets slice point");
}

SlicePointsOverlay* SliceMarker::getOverlay() const
{
    return dynamic_cast<SlicePointsOverlay*> (getParentComponent());
}

bool SliceMarker::hitTest (int x, int y)
{
    // Only the flag shape (1 px tolerance) takes the mouse. Clicks on the line below it reach the
    // overlay behind.
    return flagPath.contains ((float) x, (float) y, 1.0f);
}

void SliceMarker::mouseEnter (const juce::MouseEvent&) { repaint(); }
void SliceMarker::mouseExit (const juce::MouseEvent&) { repaint(); }

void SliceMarker::mouseDown (const juce::MouseEvent& e)
{
    // Both flags are reset on every press, so a previous gesture never carries over.
    dragging = movedByDrag = false;
    ignoreThisClick = e.mods.isPopupMenu();

    if (ignoreThisClick)
    {
        // The end stays: the store always needs one. A slice marker deletes itself; the overlay keeps this
        // object alive until the event has returned.
        if (! isEndMarker())
            if (auto* overlay = getOverlay())
                overlay->deleteSlicePoint (getIndexFromLabel());
        return;
    }

    // Kept so that `mouseDrag` can tell a real move from a click.
    positionAtMouseDown = getPosition();
    dragging = true;
    dragger.startDraggingComponent (this, e);
    repaint();
}

void SliceMarker::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // The constrainer lets the marker go off an edge by at most half its width.
    dragger.dragComponent (this, e, &constrainer);
    if (getPosition() != positionAtMouseDown)
        movedByDrag = true;
}

void SliceMarker::mouseUp (const juce::MouseEvent&)
{
    if (ignoreThisClick)
        return;

    dragging = false;
    auto* overlay = getOverlay();
    if (overlay == nullptr)
        return;

    // A click that did not move the marker keeps the stored position as it was, not its pixel.
    if (movedByDrag && overlay->getWidth() > 0)
        position = ((double) getX() + 0.5 * (double) getWidth()) / (double) overlay->getWidth();

    movedByDrag = false;
    repaint();
    // The overlay re-sorts, renumbers and stores the new position there.
    overlay->resized();
}

void SliceMarker::resized()
{
    // Worked example for h = 100: t = 100 − 85 = 15, d = 15 − 6 = 9 and top = 1. The label then
    // spans y 1..9, the flag points down to (w/2, 15), and the line runs from there to the bottom.
    // The jmax calls keep sizes at zero or above for tiny heights.
    const int w = getWidth(), h = getHeight();
    const int t = juce::jmax (0, h - (int) (0.85f * (float) h));
    const int d = juce::jmax (0, t - (int) (0.45f * (float) t));
    const int top = juce::jmin (1, d);
    labelRect = { 1, top, juce::jmax (0, w - 2), d - top };

    const auto tip = juce::Point<float> ((float) w / 2.0f, (float) t);
    const auto r = labelRect.toFloat();
    flagPath.clear();
    flagPath.startNewSubPath (r.getBottomLeft());
    flagPath.lineTo (r.getTopLeft());
    flagPath.lineTo (r.getTopRight());
    flagPath.lineTo (r.getBottomRight());
    flagPath.lineTo (tip);
    flagPath.closeSubPath();

    linePath.clear();
    linePath.addLineSegment ({ tip, { (float) w / 2.0f, (float) h } }, 1.0f);

    const int textSpan = t - labelRect.getY();
    // For h = 100, the span is 14 and the text height is 14 − 2 = 12.
    textRect = labelRect.withHeight (textSpan - (int) (0.21f * (float) textSpan));

    // The whole height must stay inside the overlay. Half the width keeps the marker's centre able
    // to reach either edge.
    constrainer.setMinimumOnscreenAmounts (h, proportionOfWidth (0.5f), h, proportionOfWidth (0.5f));
}

void SliceMarker::paint (juce::Graphics& g)
{
    const auto c = juce::Colour (isEndMarker() ? endColour : sliceColour);
    g.setColour (c);
    g.strokePath (linePath, juce::PathStrokeType (1.0f));

    g.setFont (juce::Font ("Bold", 0.83f * (float) textRect.getHeight(), juce::Font::plain));
    // A hovered or dragged flag is outlined with text in the marker colour. Otherwise the flag is
    // filled and the text is black.
    if (isMouseOverOrDragging() || dragging)
    {
        g.strokePath (flagPath, juce::PathStrokeType (1.6f));
        g.setColour (c);
    }
    else
    {
        g.fillPath (flagPath);
        g.setColour (juce::Colours::black);
    }
    g.drawText (label, textRect, juce::Justification::centred, true);
}

//==============================================================================
SlicePointsOverlay::SlicePointsOverlay (SliceData& slices, VxOnsetDetector& detector)
    : slicePoints (slices.slicePoints), onsetDetector (detector)
{
    initialize();
}

SlicePointsOverlay::~SlicePointsOverlay()
{
    // Stops the pending update that would delete retired markers after the overlay is gone.
    retired.cancelPendingUpdate();
}

std::optional<double> SlicePointsOverlay::readPoint (const juce::var& value)
{
    // A missing value gives no point. Strings are parsed, and anything non-finite or outside 0..1
    // is rejected. For example, "0.25" gives 0.25, while the -1.0 written to cleared slots gives
    // none.
    if (value.isVoid() || value.isUndefined())
        return std::nullopt;
    const double v = value.isString() ? value.toString().getDoubleValue() : (double) value;
    if (! std::isfinite (v) || v < 0.0 || v > 1.0)
        return std::nullopt;
    return v;
}

double SlicePointsOverlay::readEnd() const
{
    // A missing or invalid end counts as 1.0.
    return readPoint (slicePoints.getProperty (sliceEndId)).value_or (1.0);
}

void SlicePointsOverlay::appendMarker (const juce::String& label, double position)
{
    auto* m = markers.add (new SliceMarker (label, position));
    addAndMakeVisible (m);
}

void SlicePointsOverlay::initialize()
{
    // Empty or invalid slots are skipped. For example, slots 1, 2 and 5 give markers labelled 1, 2
    // and 5 until `updateSliceData` renumbers them 1..3.
    for (int k = 1; k <= SliceData::maxSlices; ++k)
        if (auto p = readPoint (slicePoints.getProperty (SliceData::sliceKey (k))))
            appendMarker (juce::String (k), *p);

    appendMarker ("E", readEnd());
}

void SlicePointsOverlay::deleteAllMarkers()
{
    // Children are removed before the array deletes the markers.
    removeAllChildren();
    markers.clear();
}

void SlicePointsOverlay::retireMarker (int index)
{
    // The marker leaves the array and the component tree now, but is deleted later by the
    // asynchronous update of `retired`.
    auto* m = markers.removeAndReturn (index);
    removeChildComponent (m);
    retired.markers.add (m);
    retired.triggerAsyncUpdate();
}

void SlicePointsOverlay::updateSliceData()
{
    // With n markers, the first n − 1 fill slots 1..n−1 and the last becomes "E". Slots
    // n..`maxSlices` are set to -1. For example, n = 4 stores slots 1–3 and the end, then clears
    // slot 4 onward. With fewer than two markers, every slot is cleared and the end is left as
    // stored.
    const int n = markers.size();
    if (n >= 2)
    {
        for (int i = 0; i < n - 1; ++i)
        {
            auto* m = markers.getUnchecked (i);
            m->label = juce::String (i + 1);
            m->repaint();
            slicePoints.setProperty (SliceData::sliceKey (i + 1), m->position, nullptr);
        }
        auto* last = markers.getLast();
        last->label = "E";
        last->repaint();
        slicePoints.setProperty (sliceEndId, last->position, nullptr);
    }

    for (int k = juce::jmax (1, n); k <= SliceData::maxSlices; ++k)
        slicePoints.setProperty (SliceData::sliceKey (k), -1.0, nullptr);
}

void SlicePointsOverlay::resized()
{
    layoutBounds = getLocalBounds();

    // Stable: slices that share a position keep their order.
    if (markers.size() >= 2)
    {
        MarkerPositionOrder order;
        // Sorting comes before storing, so slot numbers follow position.
        markers.sort (order, true);
    }

    updateSliceData();

    auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>();
    // The editor width sets the marker width. Without an editor, the data is still stored but the
    // markers are not moved.
    if (editor == nullptr)
        return;

    // Marker width is 1.6% of the editor width, at least 10. For example, 705 gives 11, and each
    // marker is centred on width × position.
    const int d = juce::jmax (10, (int) (0.016f * (float) editor->getWidth()));
    const int w = getWidth(), h = getHeight();
    markerRect = { 0, 2, d, juce::jmax (0, h - 2) };
    for (auto* m : markers)
        m->setBounds ((int) ((double) w * m->position) - d / 2, 2, d, juce::jmax (0, h - 2));
}

void SlicePointsOverlay::tellGrid (bool added, int index)
{
    // A set callback takes priority over the slicer page.
    if (onSlicePointEditedByHand)
        onSlicePointEditedByHand (added, index);
    else if (auto* page = findParentComponentOfClass<Vandra_UnitPanel>())
        page->slicePointIsAddedOrDeletedByHand (added, index);
}

void SlicePointsOverlay::mouseDown (const juce::MouseEvent& e)
{
    // Only a popup-menu click adds a marker. A zero width would divide by zero below.
    if (! e.mods.isPopupMenu())
        return;
    if (markers.size() >= maxMarkers || getWidth() <= 0)
        return;

    const int x = e.getMouseDownX();
    int index = -1;
    // The index is that of the first marker to the right of the click, which is where the new
    // slice falls. For example, markers at x 0, 100 and 200 (E) with a click at 150 give 2. A
    // click right of every marker leaves -1, and no one is told.
    for (int i = 0; i < markers.size(); ++i)
        if (markers.getUnchecked (i)->getX() > x)
        {
            index = i;
            break;
        }

    // Appended last with a provisional label. `resized()` sorts it into place and renumbers it.
    appendMarker (juce::String (markers.size() + 1), (double) ((float) x / (float) getWidth()));

    if (index >= 0)
        tellGrid (true, index);

    resized();
}

void SlicePointsOverlay::deleteSlicePoint (int index)
{
    const int n = markers.size();
    // The last marker, "E", can never be deleted, and neither can anything when fewer than two
    // markers exist.
    if (n < 2 || ! juce::isPositiveAndBelow (index, n - 1))
        return;

    retireMarker (index);
    // `resized()` then rewrites every remaining slot in the new order.
    slicePoints.setProperty (SliceData::sliceKey (index + 1), -1.0, nullptr);
    resized();
    tellGrid (false, index);
}

void SlicePointsOverlay::updateSliceDisp()
{
    // Rebuilds the markers from the stored points, for example after the store was changed
    // elsewhere.
    deleteAllMarkers();
    initialize();
    resized();
}

void SlicePointsOverlay::deleteAllSlice()
{
    deleteAllMarkers();
    // Every slot is cleared but the end is kept, so only "E" remains, at the stored end.
    for (int k = 1; k <= SliceData::maxSlices; ++k)
        slicePoints.setProperty (SliceData::sliceKey (k), -1.0, nullptr);
    initialize();
    resized();
}

void SlicePointsOverlay::autoSlice (int count)
{
    if (count <= 0)
        return;
    count = juce::jmin (count, SliceData::maxSlices);

    // The end stays where the last marker is, but at least 0.01. For example, count 4 with end 0.8
    // gives slices at 0, 0.2, 0.4 and 0.6, and E at 0.8. Higher slots are cleared through
    // `resized()`.
    const double end = markers.isEmpty() ? 1.0 : juce::jlimit (0.01, 1.0, markers.getLast()->position);

    deleteAllMarkers();
    for (int k = 0; k < count; ++k)
    {
        const double p = juce::jlimit (0.0, 1.0, (double) k * end / (double) count);
        appendMarker (juce::String (k + 1), p);
        slicePoints.setProperty (SliceData::sliceKey (k + 1), p, nullptr);
    }
    appendMarker ("E", end);
    slicePoints.setProperty (sliceEndId, end, nullptr);

    resized();
}

void SlicePointsOverlay::sliceDetector (float sensitivity)
{
    if (! std::isfinite (sensitivity))
        return;
    // Clamped to 0..1 after NaN and infinity are rejected.
    sensitivity = juce::jlimit (0.0f, 1.0f, sensitivity);

    auto onsets = onsetDetector.getOnsetList();
    const double length = onsetDetector.getAnalysedLength();
    if (onsets.empty() || ! std::isfinite (length) || length <= 0.0)
        return;

    const int b = juce::jmin ((int) onsets.size(), SliceData::maxSlices);
    // At most b − 1 onsets are kept. For example, with 10 onsets, sensitivity 0.5 gives (int)(9.99
    // × 0.5) = 4, sensitivity 1 gives 9 and sensitivity 0 gives none.
    const int c = juce::jlimit (0, b - 1, (int) (((float) b - 0.01f) * sensitivity));

    // The detector lists the strongest first: keep the c strongest, then place them in time order.
    onsets.resize ((size_t) c);
    std::stable_sort (onsets.begin(), onsets.end(), [] (const auto& a, const auto& o) { return a.second < o.second; });

    deleteAllMarkers();

    if (c > 0)
    {
        int k = 1;
        for (const auto& onset : onsets)
        {
            // An onset's `second` divided by the analysed length gives its position, clamped to
            // 0..1.
            const double p = juce::jlimit (0.0, 1.0, (double) onset.second / length);
            appendMarker (juce::String (k), p);
            slicePoints.setProperty (SliceData::sliceKey (k), p, nullptr);
            ++k;
        }
        // With detected slices, the end is set to the full length.
        appendMarker ("E", 1.0);
        slicePoints.setProperty (sliceEndId, 1.0, nullptr);
    }
    else
    {
        // With no slices kept, only "E" remains, at the stored end. `resized()` then clears every
        // slot.
        appendMarker ("E", readEnd());
    }

    resized();
}
