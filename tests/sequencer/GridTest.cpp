#include "SequencerRig.h"
#include "gui/sequencer/Vandra_GridSeqMain.h"
#include "engine/Vandra_MainEngine.h"
#include "gui/editor/VxEditorHooks.h"
#include "gui/editor/Vandra_UnitPanel.h"

using namespace vxseq;

namespace
{
struct GridRig : EditorRig
{
    // The grid of the editor's SLICER page.
    GridRig()
    {
        grid = findDeep<Vandra_UnitPanel> (*editor)->gridSeq.get();
        settle();
    }

    ~GridRig() override
    {
        VxEditorHooks::shiftQuery() = saved;
    }

    // Waits until every change so far is in the parameter tree with its undo step closed, then starts a new step.
    void settle()
    {
        EXPECT_TRUE (pumpUntilSettled (*processor));
        processor->setNewTransaction();
    }

    void holdShift (bool held) { VxEditorHooks::shiftQuery() = [held] { return held; }; }
    std::function<bool()> saved = VxEditorHooks::shiftQuery();
    juce::String id (const char* prefix, int step) { return juce::String (prefix) + juce::String (step + 1); }

    Vandra_GridSeqMain* grid = nullptr;
};

struct CountingListener : juce::AudioProcessorValueTreeState::Listener
{
    void parameterChanged (const juce::String&, float) override { ++count; }
    int count = 0;
};
} // namespace

TEST (StepGrid, EveryCellRoundTripsWithItsParameter)
{
    GridRig rig;
    auto& g = *rig.grid;
    struct Row { const char* prefix; std::function<void (int, float)> setCell; std::function<float (int)> readCell; float a, b; };
    auto choice = [] (auto& row) -> Row
    {
        return { nullptr, [&row] (int k, float v) { row.getChooser (k).setSelectedItemIndex ((int) v, juce::sendNotificationSync); },
                 [&row] (int k) { return (float) row.getChooser (k).getSelectedItemIndex(); }, 0, 0 };
    };
    auto toggle = [] (VxGridToggleRow& row) -> Row
    {
        return { nullptr, [&row] (int k, float v) { row.getButton (k).setToggleState (v > 0.5f, juce::sendNotificationSync); },
                 [&row] (int k) { return row.getButton (k).getToggleState() ? 1.0f : 0.0f; }, 0, 0 };
    };
    auto slider = [] (VxGridSliderRow& row) -> Row
    {
        return { nullptr, [&row] (int k, float v) { row.getSlider (k).setValue (v, juce::sendNotificationSync); },
                 [&row] (int k) { return (float) row.getSlider (k).getValue(); }, 0, 0 };
    };
    std::vector<Row> rows;
    auto add = [&rows] (Row r, const char* prefix, float a, float b) { r.prefix = prefix; r.a = a; r.b = b; rows.push_back (r); };
    add (choice (g.sliceRow), "grid_slicestep", 33, 6);
    add (toggle (g.onOffRow), "grid_onoffstep", 0, 1);
    add (choice (g.divRow), "grid_sdivstep", 7, 2);
    add (choice (g.shapeRow), "grid_wavestep", 51, 29);
    add (toggle (g.revRow), "grid_revstep", 1, 0);
    add (slider (g.pitchRow), "grid_pitchstep", 60, 12);
    add (slider (g.probRow), "grid_probstep", 0.25f, 0.75f);
    add (slider (g.atkRow), "grid_atkstep", 0.5f, 0.125f);
    add (slider (g.gateRow), "grid_decstep", 0.375f, 0.875f);
    add (slider (g.levRow), "grid_volstep", 1.75f, 0.5f);
    add (toggle (g.lockRow), "grid_lockstep", 1, 0);
    ASSERT_EQ (rows.size(), 11u);

    CountingListener counter;
    for (auto& r : rows)
        for (int k = 0; k < 16; ++k)
        {
            const auto id = rig.id (r.prefix, k);
            rig.state().addParameterListener (id, &counter);
            counter.count = 0;
            rig.setRaw (id, r.a); // the host writes: the cell shows it and writes nothing back
            EXPECT_NEAR (r.readCell (k), r.a, 1e-4) << id;
            EXPECT_EQ (counter.count, 1) << id;
            r.setCell (k, r.b);
            EXPECT_NEAR (rig.raw (id), r.b, 1e-4) << id;
            rig.state().removeParameterListener (id, &counter);
        }
}

TEST (StepGrid, SequenceWindowEnablesItsCellsAndWraps)
{
    GridRig rig;
    rig.grid->setStepStrtSize (14, 3);
    for (auto* row : rig.grid->rowsInOrder())
        for (int k = 0; k < 16; ++k)
        {
            const bool inWindow = k == 14 || k == 15 || k == 0 || k == 1;
            EXPECT_EQ (row->getCell (k)->isEnabled(), inWindow) << k;
            EXPECT_NEAR (row->getCell (k)->getAlpha(), inWindow ? 1.0f : 0.5f, 0.01f);
        }
    // A window call made while the lists are still attaching carries no size: it never indexes with -1.
    rig.grid->setStepStrtSize (4, -1);
    EXPECT_FALSE (rig.grid->sliceRow.getCell (4)->isEnabled());
}

TEST (StepGrid, ShiftCopyAndShiftDifferenceAreOneUndoStepEach)
{
    GridRig rig;
    auto& g = *rig.grid;
    rig.setRaw ("grid_lockstep8", 1);
    rig.setRaw ("grid_pitchstep7", 95);
    rig.settle();
    // True when every step's `prefix` parameter reads what `expected` gives for it.
    auto allAre = [&rig] (const char* prefix, std::function<float (int)> expected) {
        for (int k = 0; k < 16; ++k)
            if (rig.raw (rig.id (prefix, k)) != expected (k))
                return false;
        return true;
    };

    // Choosing "Random" on step 5 with Shift held gives every step "Random", the locked one too.
    rig.holdShift (true);
    g.sliceRow.getChooser (4).setSelectedItemIndex (32, juce::sendNotificationSync);
    pumpUntil ([&] { return allAre ("grid_slicestep", [] (int) { return 32.0f; }); });
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (rig.raw (rig.id ("grid_slicestep", k)), 32.0f) << k;
    rig.settle();
    rig.processor->undo();
    pumpUntil ([&] { return allAre ("grid_slicestep", [] (int) { return 35.0f; }); });
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (rig.raw (rig.id ("grid_slicestep", k)), 35.0f) << k;

    // Dragging step 3's pitch from 48 to 52 with Shift adds 4 to the others, clamped, and skips the locked step.
    rig.settle();
    auto& knob = g.pitchRow.getSlider (2);
    knob.onDragStart();
    for (double v : { 49.0, 50.0, 51.0, 52.0 })
        knob.setValue (v, juce::sendNotificationSync);
    pumpUntil ([&] {
        return allAre ("grid_pitchstep", [] (int k) { return k == 6 ? 96.0f : (k == 7 ? 48.0f : 52.0f); });
    });
    for (int k = 0; k < 16; ++k)
    {
        const float expected = k == 6 ? 96.0f : (k == 7 ? 48.0f : 52.0f);
        EXPECT_EQ (rig.raw (rig.id ("grid_pitchstep", k)), expected) << k;
    }
    rig.settle();
    rig.processor->undo();
    pumpUntil ([&] { return allAre ("grid_pitchstep", [] (int k) { return k == 6 ? 95.0f : 48.0f; }); });
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (rig.raw (rig.id ("grid_pitchstep", k)), k == 6 ? 95.0f : 48.0f) << k;

    // Without Shift nothing spreads.
    rig.holdShift (false);
    g.divRow.getChooser (0).setSelectedItemIndex (3, juce::sendNotificationSync);
    pumpUntil ([&] { return rig.raw ("grid_sdivstep1") == 3.0f; });
    EXPECT_TRUE (pumpUntilSettled (*rig.processor)); // what the choice writes has all been written
    EXPECT_EQ (rig.raw ("grid_sdivstep1"), 3.0f);
    EXPECT_EQ (rig.raw ("grid_sdivstep2"), 0.0f);
}

TEST (StepGrid, ShiftOnALockCellCopiesOnlyOnAPress)
{
    GridRig rig;
    auto& lock = rig.grid->lockRow;
    rig.holdShift (true);
    // Hovering with Shift held copies nothing.
    rig.setRaw ("grid_lockstep3", 0);
    lock.getButton (2).setState (juce::Button::buttonOver);
    lock.getButton (2).setState (juce::Button::buttonNormal);
    EXPECT_TRUE (pumpUntilSettled (*rig.processor));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (rig.raw (rig.id ("grid_lockstep", k)), 0.0f);
    // A press copies the new state to every lock.
    lock.getButton (2).triggerClick();
    EXPECT_TRUE (pumpUntil ([&rig] {
        for (int k = 0; k < 16; ++k)
            if (rig.raw (rig.id ("grid_lockstep", k)) != 1.0f)
                return false;
        return true;
    }));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (rig.raw (rig.id ("grid_lockstep", k)), 1.0f) << k;
}

TEST (StepGrid, PaintingAndDice)
{
    GridRig rig;
    auto& row = rig.grid->onOffRow;
    auto centre = [&row] (int k) { return row.getCellRect (k).getCentre(); };
    row.mouseDown (mouseAt (row, centre (1)));
    for (int k = 2; k <= 8; ++k)
        row.mouseDrag (mouseAt (row, centre (k)));
    row.mouseUp (mouseAt (row, centre (8)));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (rig.raw (rig.id ("grid_onoffstep", k)), (k >= 1 && k <= 8) ? 0.0f : 1.0f) << k;

    // Dice: left click randomises the gate row, right click clears it; each is one undo step.
    rig.settle();
    rig.processor->setToolRandomSeed (7);
    auto& dice = rig.grid->gateRow.getDice();
    dice.mouseDown (mouseAt (dice, { 2, 2 }));
    int changed = 0;
    for (int k = 0; k < 16; ++k)
        changed += rig.raw (rig.id ("grid_decstep", k)) != 1.0f ? 1 : 0;
    EXPECT_GT (changed, 8);
    rig.settle();
    dice.mouseDown (mouseAt (dice, { 2, 2 }, juce::ModifierKeys::rightButtonModifier));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (rig.raw (rig.id ("grid_decstep", k)), 1.0f);
    rig.settle();
    rig.processor->undo();
    pumpMessages (30);
    int restored = 0;
    for (int k = 0; k < 16; ++k)
        restored += rig.raw (rig.id ("grid_decstep", k)) != 1.0f ? 1 : 0;
    EXPECT_EQ (restored, changed);

    // Ctrl with the left button clears too: off macOS the framework's pop-up test sees only the right button.
    rig.settle();
    const juce::ModifierKeys ctrlLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    ASSERT_FALSE (ctrlLeft.isPopupMenu());
    dice.mouseDown (mouseAt (dice, { 2, 2 }, ctrlLeft));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (rig.raw (rig.id ("grid_decstep", k)), 1.0f) << "step " << k + 1;
}

TEST (StepGrid, SliceRowFollowsSlicePointsAddedOrDeletedByHand)
{
    struct Case { bool setting, added; int index; std::array<float, 6> before, after; };
    // steps 1..6 hold: slice 2 (item 1), item 3, item 10, item 31, "Random", and a locked item 5
    const std::array<float, 6> start { 1, 3, 10, 31, 32, 5 };
    const Case cases[] = {
        { true, false, 3, start, { 1, 2, 9, 30, 32, 5 } },
        { true, true, 3, start, { 1, 4, 11, 31, 32, 5 } },
        { false, false, 3, start, start },
        { false, true, 0, start, start },
        { true, true, 0, start, { 2, 4, 11, 31, 32, 5 } },
    };
    for (const auto& c : cases)
    {
        GridRig rig;
        rig.processor->sliceAddDelToIndex = c.setting;
        for (int k = 0; k < 6; ++k)
            rig.setRaw (rig.id ("grid_slicestep", k), c.before[(size_t) k]);
        rig.setRaw ("grid_lockstep6", 1);
        rig.grid->sliceRow.slicePointIsAddedOrDeletedByHand (c.added, c.index);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ (rig.raw (rig.id ("grid_slicestep", k)), c.after[(size_t) k]) << c.setting << c.added << " step " << k;
    }
}

TEST (StepChoosers, PopupSizesSelectionAndNoEditor)
{
    GridRig rig;
    auto& slice = rig.grid->sliceRow.getChooser (0);
    rig.setRaw ("grid_slicestep1", 33); // "Table1"
    slice.showPopup();
    auto* box = slice.getOpenBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), rig.editor.get());
    auto* panel = findDeep<StepSlicePanel> (*box);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 354);
    EXPECT_EQ (panel->getHeight(), 247);
    EXPECT_EQ (panel->getNumButtons(), 36);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ (panel->getButton (i)->getToggleState(), i == 33) << i;
    panel->getButton (6)->triggerClick(); // "Slice 7"
    pumpMessages (60);
    EXPECT_EQ (rig.raw ("grid_slicestep1"), 6.0f);
    EXPECT_EQ (slice.getOpenBox(), nullptr);

    auto& div = rig.grid->divRow.getChooser (0);
    div.showPopup();
    ASSERT_NE (div.getOpenBox(), nullptr);
    auto* divPanel = findDeep<StepDivPanel> (*div.getOpenBox());
    ASSERT_NE (divPanel, nullptr);
    EXPECT_EQ (divPanel->getBounds().getWidth(), 284);
    EXPECT_EQ (divPanel->getHeight(), 85);
    div.getOpenBox()->dismiss();

    auto& shape = rig.grid->shapeRow.getChooser (0);
    shape.showPopup();
    ASSERT_NE (shape.getOpenBox(), nullptr);
    auto* view = findDeep<WavePanelViewPort> (*shape.getOpenBox());
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getWidth(), 354);
    EXPECT_EQ (view->getHeight(), 247);
    EXPECT_EQ (view->panel.getWidth(), 346);
    EXPECT_EQ (view->panel.getHeight(), 494);
    EXPECT_EQ (view->panel.getNumButtons(), 52);
    pumpMessages (30);

    // The editor going while a box is open closes the box with it.
    juce::Component::SafePointer<juce::CallOutBox> open (shape.getOpenBox());
    rig.editor.reset();
    pumpMessages (50);
    EXPECT_EQ (open.getComponent(), nullptr);

    juce::Component parent;
    VxCustomComboBox_Slice lonely;
    lonely.addItemList ({ "1", "2" }, 1);
    parent.addAndMakeVisible (lonely);
    lonely.showPopup();
    EXPECT_EQ (lonely.getOpenBox(), nullptr);
}

TEST (StepLeds, LightThePlayingStepAndRestoreResting)
{
    juce::Value position (juce::var (-1));
    Vandra_GridSeqMain grid (position);
    grid.setBounds (0, 0, 1000, 400);
    auto& led = grid.stepLed;
    const juce::SharedResourcePointer<Vandra_Theme> theme;
    auto background = [&led] (int k) { return led.getStepLabel (k).findColour (juce::Label::backgroundColourId); };
    auto resting = [&theme] (int k) { return theme->colours[k % 4 == 0 ? 13 : 0]; };

    for (int p : { 0, 1, 2, 4, 5 })
    {
        position = p;
        pumpMessages (20);
        EXPECT_EQ (led.getLitStep(), p);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ (background (k), k == p ? juce::Colour (GridSeqStepLed::litColour) : resting (k)) << p << " " << k;
    }
    EXPECT_EQ (led.getStepLabel (4).findColour (juce::Label::textColourId), theme->colours[0]);
    for (int p : { -1, 16 })
    {
        position = 3;
        pumpMessages (20);
        position = p;
        pumpMessages (20);
        EXPECT_EQ (led.getLitStep(), -1);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ (background (k), resting (k));
    }
    grid.setEnabled (false);
    position = 7;
    pumpMessages (20);
    EXPECT_EQ (led.getLitStep(), -1);
    grid.setEnabled (true);
    position = 8;
    pumpMessages (20);
    EXPECT_EQ (led.getLitStep(), 8);
}

TEST (StepGrid, LayoutAtHeights400And500)
{
    juce::Value position;
    Vandra_GridSeqMain grid (position);
    grid.setBounds (0, 0, 1000, 400);
    EXPECT_EQ (grid.stepLed.getBounds(), juce::Rectangle<int> (0, 2, 1000, 15));
    EXPECT_EQ (grid.sliceRow.getBounds(), juce::Rectangle<int> (0, 21, 1000, 40));
    EXPECT_EQ (grid.lockRow.getBounds(), juce::Rectangle<int> (0, 374, 1000, 23));
    grid.setBounds (0, 0, 1000, 500);
    EXPECT_EQ (grid.lockRow.getY(), 477);
    EXPECT_EQ (grid.lockRow.getHeight(), 23);
    // The LED labels stand exactly over the cells.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (grid.stepLed.getStepLabel (k).getX(), grid.sliceRow.getCell (k)->getX());
    // A zero-width row gives empty cells.
    grid.sliceRow.setBounds (0, 0, 0, 30);
    for (int k = 0; k < 16; ++k)
        EXPECT_TRUE (grid.sliceRow.getCell (k)->getBounds().isEmpty());
}

// Down to the smallest window the sixteen step columns stay inside the grid.
TEST (GridColumns, SixteenStepsFitTheGridAtEveryWidth)
{
    for (int width = 200; width <= 2000; ++width)
    {
        const auto [x0, c] = VxGridCompBase::stepColumns (10, width);
        EXPECT_LE (x0 + 15 * (c + 2) + c, 10 + width) << "width " << width;
        EXPECT_GE (x0, 10) << "width " << width;
    }
}

namespace
{
// The pointer on a row at `pos`, pressed at `downPos` (a drag once it has moved).
juce::MouseEvent pointerAt (juce::Component& c, juce::Point<float> pos, juce::Point<float> downPos,
                            juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, pos, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downPos, now, 1, pos != downPos);
}

struct BarRow
{
    VxGridStepSlider* row;
    const char* prefix;
    float max;
};

// Where on a bar row the pointer stands for a fraction of bar k's height (0 bottom, 1 top; outside the bar
// below 0 and above 1). The bar's value track leaves one pixel at each end.
juce::Point<float> barPoint (VxGridStepSlider& row, int k, float fraction)
{
    const auto bar = row.getSlider (k).getBounds().toFloat();
    return { bar.getCentreX(), bar.getY() + 1.0f + (1.0f - fraction) * (bar.getHeight() - 2.0f) };
}
} // namespace

// Pressing on a bar and sweeping across the row sets each bar crossed to the pointer's height, also with large
// jumps between motion events (a fast hand gives few events), up and down, and below or above the row.
TEST (StepGrid, DrawingAcrossTheBarsSetsEachBarToThePointer)
{
    GridRig rig;
    auto& g = *rig.grid;
    const BarRow rows[] = { { &g.probRow, "grid_probstep", 1.0f },
                            { &g.atkRow, "grid_atkstep", 1.0f },
                            { &g.gateRow, "grid_decstep", 1.0f },
                            { &g.levRow, "grid_volstep", 2.0f } };
    // Bar after bar, the height each motion event points at (the first is the press).
    const std::pair<int, float> sweep[] = { { 2, 0.1f },  { 3, 0.9f },  { 4, 0.05f }, { 5, 1.0f },  { 6, 0.0f },
                                            { 7, 0.5f },  { 9, 0.75f }, { 11, 0.2f }, { 13, -0.8f }, { 14, 1.6f } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.prefix);
        auto& row = *r.row;
        std::array<float, 16> before {};
        for (int k = 0; k < 16; ++k)
            before[(size_t) k] = rig.raw (rig.id (r.prefix, k));
        const auto tolerance = r.max * 1.5f / (float) (row.getSlider (0).getHeight() - 2);

        const auto down = barPoint (row, sweep[0].first, sweep[0].second);
        row.mouseDown (pointerAt (row, down, down));
        EXPECT_NEAR (rig.raw (rig.id (r.prefix, sweep[0].first)), r.max * sweep[0].second, tolerance) << "the press";
        for (size_t i = 1; i < std::size (sweep); ++i)
        {
            pumpMessages (16); // as a host's message loop runs between motion events
            const auto [k, fraction] = sweep[i];
            row.mouseDrag (pointerAt (row, barPoint (row, k, fraction), down));
        }
        const auto last = barPoint (row, sweep[std::size (sweep) - 1].first, sweep[std::size (sweep) - 1].second);
        row.mouseUp (pointerAt (row, last, down, juce::ModifierKeys()));
        rig.settle();

        std::array<bool, 16> drawn {};
        for (const auto& [k, fraction] : sweep)
        {
            drawn[(size_t) k] = true;
            EXPECT_NEAR (rig.raw (rig.id (r.prefix, k)), r.max * juce::jlimit (0.0f, 1.0f, fraction), tolerance) << "bar " << k;
        }
        for (int k = 0; k < 16; ++k)
            if (! drawn[(size_t) k])
                EXPECT_EQ (rig.raw (rig.id (r.prefix, k)), before[(size_t) k]) << "bar " << k << " was not crossed";
    }
}

// The fast downward drag of one bar: a press on the bar at or above its level, then two motion events far
// below. The bar ends where the pointer ended, never above where it was.
TEST (StepGrid, AFastDownwardDragOnABarLowersIt)
{
    GridRig rig;
    auto& row = rig.grid->levRow;
    const std::pair<float, float> drags[] = { { 0.5f, -0.5f }, { 0.555f, -2.0f }, { 0.9f, 0.1f }, { 0.555f, 0.45f } };
    auto expected = [] (float end) { return 2.0f * juce::jlimit (0.0f, 1.0f, end); };
    const auto tolerance = 2.0f * 1.5f / (float) (row.getSlider (0).getHeight() - 2);

    for (const auto& [pressAt, endAt] : drags)
    {
        SCOPED_TRACE (juce::String (pressAt) + " to " + juce::String (endAt));
        rig.setRaw ("grid_volstep5", 1.0f);
        rig.settle();
        const auto down = barPoint (row, 4, pressAt);
        row.mouseDown (pointerAt (row, down, down));
        row.mouseDrag (pointerAt (row, barPoint (row, 4, 0.5f * (pressAt + endAt)), down));
        const auto end = barPoint (row, 4, endAt);
        row.mouseDrag (pointerAt (row, end, down));
        row.mouseUp (pointerAt (row, end, down, juce::ModifierKeys()));
        rig.settle();
        EXPECT_NEAR (rig.raw ("grid_volstep5"), expected (endAt), tolerance);
    }
}

// With Shift held, drawing on one bar adds each change to the other unlocked bars of the row (clamped to the
// range), about 100 ms after the last movement; the locked step keeps its value.
TEST (StepGrid, ShiftDrawingOnABarSpreadsItsChangeToTheOtherSteps)
{
    GridRig rig;
    auto& row = rig.grid->levRow;
    rig.setRaw ("grid_lockstep8", 1);
    rig.setRaw ("grid_volstep6", 1.8f);
    rig.settle();
    rig.holdShift (true);

    const auto down = barPoint (row, 2, 0.75f); // level 1.5: +0.5
    row.mouseDown (pointerAt (row, down, down));
    const auto pressed = rig.raw ("grid_volstep3");
    pumpMessages (16);
    const auto end = barPoint (row, 2, 0.6f); // level 1.2: -0.3
    row.mouseDrag (pointerAt (row, end, down));
    row.mouseUp (pointerAt (row, end, down, juce::ModifierKeys()));
    const auto tolerance = 2.0f * 1.5f / (float) (row.getSlider (0).getHeight() - 2);
    ASSERT_NEAR (rig.raw ("grid_volstep3"), 1.2f, tolerance);
    const auto source = rig.raw ("grid_volstep3");
    pumpUntil ([&] { return std::abs (rig.raw ("grid_volstep1") - source) < 1e-4f; });
    rig.settle();

    for (int k = 0; k < 16; ++k)
    {
        float expected = source; // 1 + the two changes
        if (k == 5)
            expected = juce::jmin (2.0f, 1.8f + (pressed - 1.0f)) + (source - pressed); // stops at 2, then the second
        if (k == 7)
            expected = 1.0f; // locked
        EXPECT_NEAR (rig.raw (rig.id ("grid_volstep", k)), expected, 1e-4f) << "step " << k + 1;
    }
}
