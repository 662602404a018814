#include "SampleViewFixture.h"

using namespace sampleview;

namespace
{
struct GridCall { bool added; int index; };

struct MarkerRig : ViewRig
{
    MarkerRig()
    {
        overlay().onSlicePointEditedByHand = [this] (bool added, int index) { calls.push_back ({ added, index }); };
        store ({ 0.0, 0.25, 0.5 }, 1.0);
    }

    float xOf (double position) { return (float) (position * overlay().getWidth()); }

    std::vector<GridCall> calls;
};

std::vector<juce::String> L (std::initializer_list<const char*> l)
{
    std::vector<juce::String> out;
    for (auto* s : l)
        out.push_back (s);
    return out;
}
} // namespace

TEST (SliceMarkers, BuiltFromTheStoreInNormalForm)
{
    MarkerRig rig;
    EXPECT_EQ (rig.labels(), L ({ "1", "2", "3", "E" }));
    const int W = rig.overlay().getWidth();
    const int d = juce::jmax (10, (int) (0.016f * (float) rig.editor->getWidth()));
    for (int i = 0; i < 4; ++i)
    {
        auto* m = rig.overlay().getMarker (i);
        EXPECT_EQ (m->getBounds(), juce::Rectangle<int> ((int) (W * m->position) - d / 2, 2, d, rig.overlay().getHeight() - 2));
    }

    // Gaps are compacted, damaged values are unset, and the end is read safely.
    auto& t = rig.p.sliceData.slicePoints;
    struct Case { std::vector<juce::var> stored; juce::var end; std::vector<double> slices; double endOut; };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { { 0.1, 0.2, -1.0, 0.6 }, 1.0, { 0.1, 0.2, 0.6 }, 1.0 },
        { { 0.1, nan, 0.3, inf, -inf, 1.5, -0.2, 0.4 }, 0.9, { 0.1, 0.3, 0.4 }, 0.9 },
        { { 0.1, "0.35" }, nan, { 0.1, 0.35 }, 1.0 },
        { { 0.7, 0.2 }, 0.5, { 0.2, 0.5 }, 0.7 }, // out of order: sorted, the rightmost is the end
        { {}, 2.0, {}, 2.0 },                     // only an end: nothing to write back over it
    };
    for (const auto& c : cases)
    {
        for (int k = 1; k <= SliceData::maxSlices; ++k)
            t.setProperty (SliceData::sliceKey (k), -1.0, nullptr);
        for (size_t i = 0; i < c.stored.size(); ++i)
            t.setProperty (SliceData::sliceKey ((int) i + 1), c.stored[i], nullptr);
        t.setProperty ("sliceEnd", c.end, nullptr);
        rig.view->updateSliceDisp();

        SCOPED_TRACE (rig.overlay().getNumMarkers());
        ASSERT_EQ (rig.setSlices(), (int) c.slices.size());
        for (size_t i = 0; i < c.slices.size(); ++i)
            EXPECT_DOUBLE_EQ (rig.slice ((int) i + 1), c.slices[i]);
        if (c.slices.empty())
            EXPECT_EQ (rig.overlay().getNumMarkers(), 1);
        else
            EXPECT_DOUBLE_EQ (rig.end(), c.endOut);
    }
}

TEST (SliceMarkers, RightClickAddsAndTellsTheGridOnlyInsideTheSet)
{
    MarkerRig rig;
    auto& o = rig.overlay();

    // Between slices 2 and 3: a new slice 3 at x / W.
    const float x = rig.xOf (0.375);
    rightClickOverlay (o, x);
    EXPECT_EQ (rig.labels(), L ({ "1", "2", "3", "4", "E" }));
    EXPECT_DOUBLE_EQ (rig.slice (3), (double) ((float) juce::roundToInt (x) / (float) o.getWidth()));
    EXPECT_DOUBLE_EQ (rig.slice (4), 0.5);
    EXPECT_EQ (rig.end(), 1.0);
    ASSERT_EQ (rig.calls.size(), 1u);
    EXPECT_TRUE (rig.calls[0].added);
    EXPECT_EQ (rig.calls[0].index, 2);

    // A left click on empty space does nothing.
    const juce::Point<float> at (rig.xOf (0.6), 0.8f * o.getHeight());
    o.mouseDown (mouseAt (o, at, leftButton, at));
    EXPECT_EQ (o.getNumMarkers(), 5);

    // Beyond the end: the new marker is the end, the old end becomes the last slice, the grid hears nothing.
    rig.store ({ 0.0, 0.25, 0.5 }, 0.8);
    rig.calls.clear();
    rightClickOverlay (o, rig.xOf (0.9));
    EXPECT_EQ (rig.labels(), L ({ "1", "2", "3", "4", "E" }));
    EXPECT_DOUBLE_EQ (rig.slice (4), 0.8);
    EXPECT_NEAR (rig.end(), 0.9, 1e-3);
    EXPECT_TRUE (rig.calls.empty());
}

TEST (SliceMarkers, RightClickOnAFlagDeletesThatSliceButNeverTheEnd)
{
    MarkerRig rig;
    rig.store ({ 0.0, 0.1, 0.2, 0.3, 0.4, 0.5 }, 0.9);
    auto& o = rig.overlay();

    rightClickMarker (o, *o.getMarker (4)); // slice 5
    EXPECT_EQ (rig.labels(), L ({ "1", "2", "3", "4", "5", "E" }));
    EXPECT_DOUBLE_EQ (rig.slice (4), 0.3);
    EXPECT_DOUBLE_EQ (rig.slice (5), 0.5);
    EXPECT_EQ (rig.slice (6), -1.0);
    ASSERT_EQ (rig.calls.size(), 1u);
    EXPECT_FALSE (rig.calls[0].added);
    EXPECT_EQ (rig.calls[0].index, 4);

    // The end marker stays, and the first slice with it; the grid hears of no deletion.
    rig.calls.clear();
    rightClickMarker (o, *o.getMarker (o.getNumMarkers() - 1));
    EXPECT_EQ (o.getNumMarkers(), 6);
    EXPECT_DOUBLE_EQ (rig.slice (1), 0.0);
    EXPECT_DOUBLE_EQ (rig.end(), 0.9);
    EXPECT_TRUE (rig.calls.empty());

    // With only the end left, nothing is deleted; the deleted markers are freed after their events.
    rig.store ({}, 0.7);
    rig.calls.clear();
    o.deleteSlicePoint (0);
    EXPECT_EQ (o.getNumMarkers(), 1);
    EXPECT_TRUE (rig.calls.empty());
    pumpMessages (20);
}

TEST (SliceMarkers, ThirtyFourthMarkerIsRefused)
{
    MarkerRig rig;
    auto& o = rig.overlay();
    o.autoSlice (32);
    ASSERT_EQ (o.getNumMarkers(), 33);
    rig.calls.clear();
    rightClickOverlay (o, rig.xOf (0.01));
    EXPECT_EQ (o.getNumMarkers(), 33);
    EXPECT_EQ (rig.setSlices(), 32);
    EXPECT_TRUE (rig.calls.empty());
}

TEST (SliceMarkers, DraggingReordersAndPastTheEndBecomesTheEnd)
{
    MarkerRig rig;
    auto& o = rig.overlay();

    // Marker 1 past marker 2: their numbers swap on release.
    auto* first = o.getMarker (0);
    dragMarker (o, *first, rig.xOf (0.3));
    EXPECT_EQ (rig.labels(), L ({ "1", "2", "3", "E" }));
    EXPECT_EQ (o.getMarker (1), first);
    EXPECT_EQ (first->label, "2");
    EXPECT_DOUBLE_EQ (rig.slice (1), 0.25);
    EXPECT_NEAR (rig.slice (2), 0.3, 2.0 / o.getWidth());
    EXPECT_DOUBLE_EQ (rig.slice (3), 0.5);

    // A slice dragged past the end becomes the end; the old end becomes the last slice.
    rig.store ({ 0.0, 0.25, 0.5 }, 0.8);
    auto* moved = o.getMarker (0);
    dragMarker (o, *moved, rig.xOf (0.9));
    EXPECT_EQ (o.getMarker (3), moved);
    EXPECT_EQ (moved->label, "E");
    EXPECT_NEAR (rig.end(), 0.9, 2.0 / o.getWidth());
    EXPECT_DOUBLE_EQ (rig.slice (1), 0.25);
    EXPECT_DOUBLE_EQ (rig.slice (3), 0.8);
    EXPECT_EQ (rig.slice (4), -1.0);
    EXPECT_TRUE (rig.calls.empty());

    // The drag stops at the overlay's edges: the centre reaches 0 and W at most.
    dragMarker (o, *o.getMarker (1), -200.0f);
    EXPECT_NEAR (rig.slice (1), 0.0, 1.0 / o.getWidth());
}

TEST (SliceMarkers, ClickWithoutDragKeepsTheExactPosition)
{
    MarkerRig rig;
    rig.store ({ 0.0, 0.123456789012345, 0.5 }, 0.987654321);
    auto& o = rig.overlay();
    for (int i : { 1, 3 })
    {
        auto* m = o.getMarker (i);
        const auto at = flagPoint (*m);
        m->mouseDown (mouseAt (o, at, leftButton, at));
        m->mouseUp (mouseAt (o, at, juce::ModifierKeys(), at));
    }
    EXPECT_EQ (rig.slice (2), 0.123456789012345);
    EXPECT_EQ (rig.end(), 0.987654321);
}

TEST (SliceMarkers, SlicesSharingAPixelKeepTheirOrder)
{
    MarkerRig rig;
    // Three slices within one pixel, and one at the very same place as another.
    rig.store ({ 0.1, 0.10001, 0.10002, 0.10002, 0.6 }, 1.0);
    const double expected[] = { 0.1, 0.10001, 0.10002, 0.10002, 0.6 };
    for (int round = 0; round < 3; ++round)
    {
        rig.overlay().resized();
        for (int k = 1; k <= 5; ++k)
            EXPECT_EQ (rig.slice (k), expected[k - 1]) << k;
    }
    EXPECT_EQ (rig.labels(), L ({ "1", "2", "3", "4", "5", "E" }));
}

TEST (SliceMarkers, EqualDivisionAndDeleteAll)
{
    MarkerRig rig;
    auto& o = rig.overlay();

    rig.store ({ 0.0, 0.3 }, 0.5);
    rig.view->autoSlice (8);
    ASSERT_EQ (rig.setSlices(), 8);
    for (int k = 1; k <= 8; ++k)
        EXPECT_DOUBLE_EQ (rig.slice (k), (k - 1) * 0.0625);
    EXPECT_EQ (rig.end(), 0.5);
    EXPECT_EQ (rig.slice (9), -1.0);

    rig.store ({ 0.0 }, 0.005);
    rig.view->autoSlice (4);
    EXPECT_DOUBLE_EQ (rig.end(), 0.01);
    EXPECT_DOUBLE_EQ (rig.slice (4), 0.0075);

    rig.view->autoSlice (0);
    EXPECT_EQ (rig.setSlices(), 4);

    rig.view->deleteAllSlice();
    EXPECT_EQ (o.getNumMarkers(), 1);
    EXPECT_EQ (rig.setSlices(), 0);
    EXPECT_DOUBLE_EQ (rig.end(), 0.01);
    EXPECT_TRUE (rig.calls.empty());
}

TEST (SliceMarkers, HostStateLoadRebuildsTheMarkers)
{
    MarkerRig rig;
    rig.store ({ 0.0, 0.2, 0.4, 0.6 }, 0.8);
    juce::MemoryBlock chunk;
    rig.p.getStateInformation (chunk);

    rig.view->deleteAllSlice();
    ASSERT_EQ (rig.overlay().getNumMarkers(), 1);

    rig.p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // The view hears of the load on the editor's refresh, a timer.
    EXPECT_TRUE (pumpUntil ([&rig] { return rig.labels() == L ({ "1", "2", "3", "4", "E" }); }));
    EXPECT_EQ (rig.labels(), L ({ "1", "2", "3", "4", "E" }));
    EXPECT_EQ (rig.overlay().getMarker (4)->position, 0.8);
    EXPECT_EQ (rig.overlay().getMarker (2)->position, 0.4);
}

// With the follow setting on, the step grid's slice row hears hand edits: steps at or after the edited slice move.
TEST (SliceMarkers, HandEditsReachTheStepGridsSliceRow)
{
    ViewRig rig;
    rig.p.sliceAddDelToIndex = true;
    rig.store ({ 0.0, 0.25, 0.5 }, 1.0);
    for (int st = 0; st < 4; ++st)
        rig.p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, st), (float) st);
    pumpMessages (20);
    auto steps = [&rig]
    {
        std::vector<int> v;
        for (int st = 1; st <= 4; ++st)
            v.push_back ((int) rig.p.getValueTreeState().getRawParameterValue ("grid_slicestep" + juce::String (st))->load());
        return v;
    };
    auto& o = rig.overlay();

    rightClickOverlay (o, 0.375f * (float) o.getWidth()); // a new slice 3
    EXPECT_TRUE (pumpUntil ([&] { return steps() == std::vector<int> { 0, 1, 3, 4 }; }));
    EXPECT_EQ (steps(), (std::vector<int> { 0, 1, 3, 4 }));

    rightClickMarker (o, *o.getMarker (2)); // slice 3 deleted again
    EXPECT_TRUE (pumpUntil ([&] { return steps() == std::vector<int> { 0, 1, 2, 3 }; }));
    EXPECT_EQ (steps(), (std::vector<int> { 0, 1, 2, 3 }));

    rightClickMarker (o, *o.getMarker (o.getNumMarkers() - 1)); // the end: nothing is deleted, nothing moves
    pumpMessages (20);
    EXPECT_EQ (steps(), (std::vector<int> { 0, 1, 2, 3 }));
}
