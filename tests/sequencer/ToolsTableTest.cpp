/*
 * Tests for the SLICER page's step tools (randomise or reset, rotate, duplicate, set-all), the
 * slice arranger, the accent editor and the table choosers, run in the headless editor rig against
 * the processor's parameters. ToolsRig extends EditorRig: it finds the unit panel, owns the tools
 * panel itself, and offers settle(), which waits until the processor has taken in every change and
 * then opens a new undo transaction. Tests set raw parameters, click buttons or send mouse events,
 * pump the message loop, and read values back with step(). Undo checks call settle() before
 * undo(), so the action being undone is closed off in its own step. A second pair of helpers
 * renders chooser icons in two text colours and compares their shapes.
 */
#include "SequencerRig.h"
#include "gui/editor/Vandra_UnitPanel.h"
#include "gui/editor/Vandra_MainPanel.h"
#include "gui/sequencer/Vandra_GridSeqMain.h"
#include "gui/sequencer/Vandra_RndSetallRotDup.h"
#include "gui/sequencer/Vandra_TableAcc_MainPanel.h"

using namespace vxseq;

namespace
{
// Fixture shared by every test here. The constructor settles once, so changes made while the
// editor is being built are closed off before a test begins.
struct ToolsRig : EditorRig
{
    ToolsRig()
    {
        // Searches the editor's component tree for the unit panel. Tests dereference unit without
        // checking it, so the editor must contain one.
        unit = findDeep<Vandra_UnitPanel> (*editor);
        settle();
    }

    // A new tools panel inside the SLICER page, as the call-out box holds it (headless, a call-out box closes
    // itself after a moment, so the tests hold the panel themselves).
    Vandra_RndSetallRotDup* openTools()
    {
        // Replacing the pointer destroys any earlier panel. Each reopen therefore builds a fresh
        // panel from state(), so a setting that survives a reopen must be stored outside the
        // panel.
        tools = std::make_unique<Vandra_RndSetallRotDup> (state());
        // Added as a child of the unit panel, so the panel sits in the SLICER page.
        unit->addAndMakeVisible (*tools);
        // A fixed size gives the child panels a layout, so their buttons and sliders have bounds.
        tools->setBounds (0, 0, 1000, 240);
        return tools.get();
    }

    // Closing a panel means destroying it. A later openTools() starts over.
    void closeTools() { tools.reset(); }

    // The panel is a child of the unit panel, which lives in the editor owned by the base rig.
    // Resetting here destroys the panel while its parent still exists.
    ~ToolsRig() override { tools.reset(); }
    std::unique_ptr<Vandra_RndSetallRotDup> tools;

    // Waits until every change so far is in the parameter tree with its undo step closed, then starts a new step.
    void settle()
    {
        // A false result is recorded as a failure, but the rig carries on.
        EXPECT_TRUE (pumpUntilSettled (*processor));
        processor->setNewTransaction();
    }

    // k is zero-based and parameter names are one-based, so step("grid_pitchstep", 0) reads
    // "grid_pitchstep1".
    float step (const char* prefix, int k) { return raw (juce::String (prefix) + juce::String (k + 1)); }

    // Null until the constructor finds the panel.
    Vandra_UnitPanel* unit = nullptr;
};

// Indexed by set-all target kind. The order must match the kind numbers in the cases below, where
// kind 5 is pitch and kind 3 is shape.
const char* const prefixes[] = { "grid_slicestep", "grid_onoffstep", "grid_sdivstep", "grid_wavestep", "grid_revstep",
                                 "grid_pitchstep", "grid_probstep", "grid_atkstep", "grid_decstep", "grid_volstep" };
} // namespace

// The random and rotate targets and the range survive closing and reopening the panel. The random
// target is mirrored into the step-control tree, but none of these settings appear in the saved
// state.
TEST (StepTools, TargetsLastForTheInstanceButAreNotSaved)
{
    ToolsRig rig;
    auto* tools = rig.openTools();
    ASSERT_NE (tools, nullptr);
    // A fresh instance starts with no random targets and the range at 1.
    for (auto* t : tools->rndPanel.toggles)
        EXPECT_FALSE (t->getToggleState());
    EXPECT_DOUBLE_EQ (tools->rndPanel.rangeSlider.getValue(), 1.0);
    // Index 5 is the pitch row, matching prefixes[5].
    tools->rndPanel.toggles[5]->triggerClick();
    tools->rotPanel.toggles[2]->triggerClick();
    pumpMessages (20);
    tools->rndPanel.rangeSlider.setValue (0.4);
    pumpMessages (20);
    // Ticking the pitch target stores 1 under "rndtarget_pitch".
    EXPECT_EQ ((float) rig.processor->getStepCtrlTree().getProperty ("rndtarget_pitch"), 1.0f);
    rig.closeTools();

    // The new panel must read its toggles and slider back from stored values.
    tools = rig.openTools();
    ASSERT_NE (tools, nullptr);
    EXPECT_TRUE (tools->rndPanel.toggles[5]->getToggleState());
    EXPECT_TRUE (tools->rotPanel.toggles[2]->getToggleState());
    // The untouched rotate toggle stays off, so random and rotate targets are kept apart.
    EXPECT_FALSE (tools->rotPanel.toggles[5]->getToggleState());
    EXPECT_NEAR (tools->rndPanel.rangeSlider.getValue(), 0.4, 1e-6);

    juce::MemoryBlock chunk;
    // Serialises the processor's state, so the text can be searched for the tools' keys.
    rig.processor->getStateInformation (chunk);
    const auto text = chunk.toString();
    EXPECT_FALSE (text.contains ("rndtarget")) << "the tools' targets stay out of the saved state";
    EXPECT_FALSE (text.contains ("rot_div"));
}

TEST (StepTools, SetAllReachesEveryKindsWholeRangeAndSkipsLocks)
{
    struct Case { int kind; float top; };
    // Each case pairs a kind with its top value. The slider runs from 0 to 1 and is scaled by top,
    // so pitch (kind 5) at 1.0 writes 96 and at 0.0 writes 0.
    const Case cases[] = { { 0, 35 }, { 1, 1 }, { 2, 7 }, { 3, 51 }, { 4, 1 }, { 5, 96 }, { 6, 1 }, { 7, 1 }, { 8, 1 }, { 9, 2 } };
    ToolsRig rig;
    // Locks step 4 and gives it division 3, to check that set-all leaves a locked step alone.
    rig.setRaw ("grid_lockstep4", 1);
    rig.setRaw ("grid_sdivstep4", 3);
    auto* tools = rig.openTools();
    ASSERT_NE (tools, nullptr);
    auto& set = tools->setallPanel;
    for (const auto& c : cases)
    {
        // Synchronous notification makes the slider take the kind's name and scale before the next
        // line reads them.
        set.targetChooser.setSelectedItemIndex (c.kind, juce::sendNotificationSync);
        EXPECT_EQ (set.valueSlider.getName(), VxStepKinds::texts()[c.kind]);
        // Each kind is taken to its top and then to 0. The second write differs from the first, so
        // the check proves something was written.
        for (double position : { 1.0, 0.0 })
        {
            set.valueSlider.setValue (position);
            const float expected = (float) position * c.top;
            // valueToWrite() is what the click will write, so it is checked before and after
            // clicking.
            EXPECT_FLOAT_EQ (set.valueToWrite(), expected) << c.kind;
            set.setButton.triggerClick();
            pumpMessages (10);
            // Steps 1 and 16 are checked, the two ends of the row.
            EXPECT_FLOAT_EQ (rig.step (prefixes[c.kind], 0), expected) << c.kind << " at " << position;
            EXPECT_FLOAT_EQ (rig.step (prefixes[c.kind], 15), expected) << c.kind << " at " << position;
        }
    }
    // Set-all wrote 7 and then 0 to every division step, but step 4 still holds 3.
    EXPECT_FLOAT_EQ (rig.step ("grid_sdivstep", 3), 3.0f); // the locked step kept its division
    // "Table1" is reachable for a shape, and the box shows it.
    set.targetChooser.setSelectedItemIndex (3, juce::sendNotificationSync);
    // 50/51 of the shape top (51) gives 50.
    set.valueSlider.setValue (50.0 / 51.0);
    set.setButton.triggerClick();
    pumpMessages (10);
    EXPECT_FLOAT_EQ (rig.step ("grid_wavestep", 0), 50.0f);
    float factor = 0;
    // getBoxText turns the slider value for "Shape" into the text shown. factor is an output
    // argument that the test ignores.
    EXPECT_EQ (juce::SharedResourcePointer<VxCLAF_NumbBoxSlider>()->getBoxText ("Shape", set.valueSlider.getValue(), factor), "Table1");
    // No target: nothing happens.
    set.targetChooser.setSelectedId (0, juce::sendNotificationSync);
    set.valueSlider.setValue (0.0);
    set.setButton.triggerClick();
    pumpMessages (10);
    EXPECT_FLOAT_EQ (rig.step ("grid_wavestep", 0), 50.0f);
}

TEST (StepTools, RotateDuplicateAndOneUndoStepEach)
{
    ToolsRig rig;
    for (int k = 0; k < 16; ++k)
        rig.setRaw ("grid_pitchstep" + juce::String (k + 1), (float) (10 + k));
    // Closes the setup off so it is not part of the first rotate's undo step.
    rig.settle();
    auto* tools = rig.openTools();
    ASSERT_NE (tools, nullptr);
    tools->rotPanel.toggles[5]->triggerClick(); // pitch
    pumpMessages (20);

    struct Case { juce::TextButton* button; float step1, step2; };
    // Right moves each value on one step, so step 16's 25 wraps to step 1 and step 2 gets 10. Left
    // then goes back to 10, 11, and left again gives 11, 12.
    const Case cases[] = { { &tools->rotPanel.rightButton, 25, 10 }, { &tools->rotPanel.leftButton, 10, 11 },
                           { &tools->rotPanel.leftButton, 11, 12 } };
    for (const auto& c : cases)
    {
        c.button->triggerClick();
        pumpMessages (20);
        EXPECT_FLOAT_EQ (rig.step ("grid_pitchstep", 0), c.step1);
        EXPECT_FLOAT_EQ (rig.step ("grid_pitchstep", 1), c.step2);
    }
    rig.settle();
    rig.processor->undo();
    pumpMessages (20);
    // After settling, undo brings step 1 back to 10.
    EXPECT_FLOAT_EQ (rig.step ("grid_pitchstep", 0), 10.0f);

    // "Trig" with no size repeats step 1 over the others, and the list shows nothing chosen afterwards.
    rig.settle();
    // Trig with no size chosen copies step 1's 10 over all sixteen steps.
    tools->dupPanel.trigButton.triggerClick();
    pumpMessages (20);
    for (int k = 0; k < 16; ++k)
        EXPECT_FLOAT_EQ (rig.step ("grid_pitchstep", k), 10.0f) << k;
    // The size chooser shows no selection (id 0) after the copy.
    EXPECT_EQ (tools->dupPanel.sizeChooser.getSelectedId(), 0);
    rig.settle();
    rig.processor->undo();
    pumpMessages (20);
    // Undo returns step 6 to its setup value, 10 + 5.
    EXPECT_FLOAT_EQ (rig.step ("grid_pitchstep", 5), 15.0f);
}

TEST (StepTools, RandomiseRefreshesTheArranger)
{
    ToolsRig rig;
    // The arranger is opened before randomising, so it must redraw from the new values.
    rig.unit->openCloseSliceArranger (true);
    auto* tools = rig.openTools();
    ASSERT_NE (tools, nullptr);
    // A fixed seed makes the randomisation repeatable.
    rig.processor->setToolRandomSeed (3);
    tools->rndPanel.toggles[5]->triggerClick(); // pitch
    pumpMessages (20);
    // With pitch as the only target, the left button randomises the pitch steps.
    tools->rndPanel.leftButton.triggerClick();
    pumpMessages (40);
    int differing = 0;
    for (int k = 0; k < 16; ++k)
    {
        // Each arranger row must match its slice step, so the arranger was refreshed after the
        // tool ran.
        EXPECT_EQ (rig.unit->sliceArranger->getStepRow (k), (int) rig.step ("grid_slicestep", k));
        // Counts pitch steps that moved from 48. At least one must differ.
        differing += rig.step ("grid_pitchstep", k) != 48.0f ? 1 : 0;
    }
    EXPECT_GT (differing, 0);
    rig.settle();
    rig.processor->undo();
    pumpMessages (20);
    // One undo returns all sixteen pitches to 48, so the whole randomise is a single undo step.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (rig.step ("grid_pitchstep", k), 48.0f);
}

TEST (SliceArranger, LayoutClicksDragsAndHighlight)
{
    ToolsRig rig;
    auto& arr = *rig.unit->sliceArranger;
    rig.unit->openCloseSliceArranger (true);
    arr.setBounds (0, 0, 700, 360);
    // Cells 0 to 35 form a 63-wide name column starting at (35, 18). Step cells follow, 35 wide
    // and 9 high.
    EXPECT_EQ (arr.getCell (0), juce::Rectangle<int> (35, 18, 63, 9));
    // Cell 36 + 36 * 15 is row 0 of the last step. Its x is 35 + 63 + 525 = 623 and its y is 18 +
    // 35 * 9 = 333, so row 0 is the bottom row.
    EXPECT_EQ (arr.getCell (36 + 36 * 15), juce::Rectangle<int> (35 + 63 + 15 * 35, 18 + 35 * 9, 35, 9));
    EXPECT_EQ (arr.getInOrderButton().getBounds(), juce::Rectangle<int> (665, 302, 31, 31));

    // Maps a step and row to the centre of cell 36 + 36 * step + row. Clicking a row writes that
    // row number as the step's slice.
    auto centre = [&arr] (int step, int row) { return arr.getCell (36 + 36 * step + row).getCentre(); };
    arr.mouseDown (mouseAt (arr, centre (2, 35)));
    // The write arrives through the message loop, so the test waits for it before asserting.
    pumpUntil ([&] { return rig.step ("grid_slicestep", 2) == 35.0f; });
    EXPECT_EQ (rig.step ("grid_slicestep", 2), 35.0f);
    arr.mouseDown (mouseAt (arr, centre (2, 0)));
    pumpUntil ([&] { return rig.step ("grid_slicestep", 2) == 0.0f; });
    EXPECT_EQ (rig.step ("grid_slicestep", 2), 0.0f);
    // Cell 5 is in the name column, below index 36. Neither this click nor the margin click may
    // change a step.
    arr.mouseDown (mouseAt (arr, arr.getCell (5).getCentre())); // a row name: nothing
    arr.mouseDown (mouseAt (arr, { 2, 2 }));                    // the margin: nothing
    pumpMessages (20);
    EXPECT_EQ (rig.step ("grid_slicestep", 2), 0.0f);

    // Pressing on row 12 of step 1 and dragging across all columns paints 12 into every step.
    arr.mouseDown (mouseAt (arr, centre (0, 12)));
    for (int s = 1; s < 16; ++s)
        arr.mouseDrag (mouseAt (arr, centre (s, 12)));
    pumpUntil ([&] {
        for (int k = 0; k < 16; ++k)
            if (rig.step ("grid_slicestep", k) != 12.0f)
                return false;
        return true;
    });
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (rig.step ("grid_slicestep", k), 12.0f) << k;
    // A drag above the grid gives the top row (35), and one below it gives row 0.
    arr.mouseDrag (mouseAt (arr, { centre (7, 0).x, -40 }));
    arr.mouseDrag (mouseAt (arr, { centre (8, 0).x, 900 }));
    pumpUntil ([&] { return rig.step ("grid_slicestep", 7) == 35.0f && rig.step ("grid_slicestep", 8) == 0.0f; });
    EXPECT_EQ (rig.step ("grid_slicestep", 7), 35.0f);
    EXPECT_EQ (rig.step ("grid_slicestep", 8), 0.0f);

    // Drives the arranger with the step position directly. The value 20 highlights the last step
    // (15), and -1 leaves that highlight in place.
    juce::Value position (rig.processor->getStepPosSrc());
    position = 20;
    arr.valueChanged (position);
    EXPECT_EQ (arr.getHighlightedStep(), 15);
    position = -1;
    arr.valueChanged (position);
    EXPECT_EQ (arr.getHighlightedStep(), 15);
}

TEST (AccentEditor, BarsFollowThePointerWithBalancedGestures)
{
    ToolsRig rig;
    auto& page = *findDeep<Vandra_MainPanel> (*rig.editor)->tableAccPage;
    // Bars 0 to 3 drive acc_slider1 to acc_slider4. The panel is 104 high, so y 1 is near the top
    // (value 1) and y 102 is near the bottom (value 0).
    auto& panel = page.accent.panel;
    panel.setBounds (0, 0, 200, 104);
    // Counts gesture begins and ends across the four accent parameters. A begin with no matching
    // end would leave a host gesture open.
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
        int begins = 0, ends = 0;
    } gestures;
    for (int n = 1; n <= 4; ++n)
        rig.state().getParameter ("acc_slider" + juce::String (n))->addListener (&gestures);

    // Centre x of zero-based bar n.
    auto x = [&panel] (int n) { return panel.getBar (n).getBounds().getCentreX(); };
    panel.mouseDown (mouseAt (panel, { x (1), 1 }));
    panel.mouseUp (mouseAt (panel, { x (1), 1 }));
    EXPECT_FLOAT_EQ (rig.raw ("acc_slider2"), 1.0f);
    panel.mouseDown (mouseAt (panel, { x (1), 102 }));
    panel.mouseUp (mouseAt (panel, { x (1), 102 }));
    EXPECT_FLOAT_EQ (rig.raw ("acc_slider2"), 0.0f);

    // A sweep over bars 1 to 3 at half height.
    gestures.begins = gestures.ends = 0;
    // A sweep at y 52, about half height, over the first three bars. Each bar must come out near
    // 0.5, while bar 4 keeps 1.
    panel.mouseDown (mouseAt (panel, { x (0), 52 }));
    for (int px = x (0); px <= x (2); px += 5)
        panel.mouseDrag (mouseAt (panel, { px, 52 }));
    panel.mouseUp (mouseAt (panel, { x (2), 52 }));
    for (int n = 1; n <= 3; ++n)
        EXPECT_NEAR (rig.raw ("acc_slider" + juce::String (n)), 0.5f, 0.03f) << n;
    EXPECT_FLOAT_EQ (rig.raw ("acc_slider4"), 1.0f);
    // More than three begins, matched by as many ends, so no gesture is left open.
    EXPECT_GT (gestures.begins, 3);
    EXPECT_EQ (gestures.begins, gestures.ends);

    // Past the ends the first and last bars are acted on.
    panel.mouseDown (mouseAt (panel, { x (3), 52 }));
    // A point far right of and below the panel acts on the last bar and sets it to 0.
    panel.mouseDrag (mouseAt (panel, { 5000, 900 }));
    panel.mouseUp (mouseAt (panel, { 5000, 900 }));
    EXPECT_FLOAT_EQ (rig.raw ("acc_slider4"), 0.0f);
    panel.mouseDown (mouseAt (panel, { x (0), 52 }));
    // A point far left of and above the panel acts on the first bar and sets it to 1.
    panel.mouseDrag (mouseAt (panel, { -5000, -900 }));
    panel.mouseUp (mouseAt (panel, { -5000, -900 }));
    EXPECT_FLOAT_EQ (rig.raw ("acc_slider1"), 1.0f);

    // Alt-click and double-click return a bar to 1.
    panel.mouseDown (mouseAt (panel, { x (3), 1 }, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    panel.mouseUp (mouseAt (panel, { x (3), 1 }));
    EXPECT_FLOAT_EQ (rig.raw ("acc_slider4"), 1.0f);
    // A double-click at y 50 gives 1, not about 0.5, so the reset wins over the pointer height.
    panel.mouseDoubleClick (mouseAt (panel, { x (1), 50 }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ (rig.raw ("acc_slider2"), 1.0f);
    // Listeners are removed before gestures goes out of scope.
    for (int n = 1; n <= 4; ++n)
        rig.state().getParameter ("acc_slider" + juce::String (n))->removeListener (&gestures);
}

TEST (Tables, ChoosersAndShapePopup)
{
    ToolsRig rig;
    auto& main = *findDeep<Vandra_MainPanel> (*rig.editor);
    main.getTabs().setCurrentTabIndex (Vandra_MainPanel::tabTableAcc);
    auto& page = *main.tableAccPage;
    for (int n = 0; n < 4; ++n)
    {
        // Each slice chooser starts at "--", each shape chooser at index 0, and each slice-table
        // bar at 0.
        EXPECT_EQ (page.sliceTable1.getChooser (n).getText(), "--");
        EXPECT_EQ (page.shapeTable2.getChooser (n).getSelectedItemIndex(), 0);
        EXPECT_EQ (page.sliceTable2.bars.getBar (n).getValue(), 0.0);
    }
    // Item index 7 on chooser 2 writes 7 to slctable1_menu2 and shows "7".
    page.sliceTable1.getChooser (1).setSelectedItemIndex (7, juce::sendNotificationSync);
    EXPECT_EQ (rig.raw ("slctable1_menu2"), 7.0f);
    EXPECT_EQ (page.sliceTable1.getChooser (1).getText(), "7");

    auto& table = page.shapeTable1;
    table.setBounds (0, 0, 300, 200);
    auto& chooser = table.shapeChoosers[2];
    // A press inside chooser 3's area opens its box.
    table.mouseDown (mouseAt (table, table.getChooserRect (2).getCentre()));
    auto* box = chooser.getOpenBox();
    ASSERT_NE (box, nullptr);
    // The box is parented to the editor itself, not to the table.
    EXPECT_EQ (box->getParentComponent(), rig.editor.get());
    auto* panel = findDeep<waveformPanel> (*box);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getNumButtons(), 48);
    // Button index 29 is labelled "30" and writes 29 to shptable1_menu3, which is zero-based
    // chooser 2.
    panel->getButton (29)->triggerClick(); // "30"
    pumpMessages (60);
    EXPECT_EQ (rig.raw ("shptable1_menu3"), 29.0f);

    // The last code, 47, must show as the toggled button when chooser 4 opens.
    rig.setRaw ("shptable1_menu4", 47);
    table.mouseDown (mouseAt (table, table.getChooserRect (3).getCentre()));
    ASSERT_NE (table.shapeChoosers[3].getOpenBox(), nullptr);
    auto* last = findDeep<waveformPanel> (*table.shapeChoosers[3].getOpenBox());
    ASSERT_NE (last, nullptr);
    EXPECT_TRUE (last->getButton (47)->getToggleState());
    table.shapeChoosers[3].getOpenBox()->dismiss();
    pumpMessages (30);

    // Between two choosers or below them nothing opens.
    const auto gap = juce::Point<int> (table.getChooserRect (0).getRight() + 1, table.getChooserRect (0).getCentreY());
    // One pixel right of chooser 1, and the table's bottom row, both lie outside every chooser
    // area.
    table.mouseDown (mouseAt (table, gap));
    table.mouseDown (mouseAt (table, { table.getChooserRect (0).getCentreX(), table.getHeight() - 1 }));
    for (auto& c : table.shapeChoosers)
        EXPECT_EQ (c.getOpenBox(), nullptr);
}

namespace
{
// The pixels a chooser's look paints in its text colour (what changes when only that colour changes), left of the
// table look's arrow, as a mask relative to their bounding box: the icon's shape whatever the frame and colours.
std::vector<std::vector<bool>> iconInk (juce::ComboBox& box)
{
    // Renders the box twice, once with a red and once with a blue text colour, and keeps pixels
    // that differ. Only ink drawn in the text colour changes. The override is removed afterwards.
    const int w = box.getWidth(), h = box.getHeight();
    auto render = [&] (juce::Colour ink)
    {
        box.setColour (juce::ComboBox::textColourId, ink);
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        // The button area is given zero width at the right edge, x = w.
        box.getLookAndFeel().drawComboBox (g, w, h, false, w, 0, 0, h, box);
        return image;
    };
    const auto a = render (juce::Colours::red), b = render (juce::Colours::blue);
    box.removeColour (juce::ComboBox::textColourId);
    // Only the left 70% is scanned, which leaves out the arrow. A 60-wide box scans x 0 to 41.
    const int right = (int) (0.7f * (float) w);
    juce::Rectangle<int> bbox;
    std::vector<juce::Point<int>> ink;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < right; ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // A pixel fully in ink differs by 255 in red and 255 in blue, 510 in all. The
            // threshold of 128 also keeps partly covered edge pixels.
            if (std::abs ((int) p.getRed() - (int) q.getRed()) + std::abs ((int) p.getBlue() - (int) q.getBlue()) > 128)
                ink.push_back ({ x, y });
        }
    for (auto pt : ink)
        bbox = bbox.isEmpty() ? juce::Rectangle<int> (pt.x, pt.y, 1, 1) : bbox.getUnion ({ pt.x, pt.y, 1, 1 });
    std::vector<std::vector<bool>> mask ((size_t) bbox.getHeight(), std::vector<bool> ((size_t) bbox.getWidth(), false));
    for (auto pt : ink)
        mask[(size_t) (pt.y - bbox.getY())][(size_t) (pt.x - bbox.getX())] = true;
    return mask;
}

// Share of the two masks' ink that the other lacks (0 for the same icon, 1 for nothing in common).
double inkMismatch (const std::vector<std::vector<bool>>& a, const std::vector<std::vector<bool>>& b)
{
    int both = 0, either = 0;
    // Loops over the larger extent of the two masks, so a cell missing from one mask counts as
    // blank.
    for (size_t y = 0; y < juce::jmax (a.size(), b.size()); ++y)
        for (size_t x = 0; x < juce::jmax (y < a.size() ? a[y].size() : 0, y < b.size() ? b[y].size() : 0); ++x)
        {
            const bool p = y < a.size() && x < a[y].size() && a[y][x];
            const bool q = y < b.size() && x < b[y].size() && b[y][x];
            both += p && q ? 1 : 0;
            either += p || q ? 1 : 0;
        }
    // Intersection over union, subtracted from 1. Masks of 10 cells each sharing 8 give 1 - 8/12 ≈
    // 0.33. Two empty masks give 1.
    return either == 0 ? 1.0 : 1.0 - (double) both / (double) either;
}
} // namespace

TEST (Tables, ShapeIconsMatchTheStepGridsShapeIcons)
{
    ToolsRig rig;
    auto& main = *findDeep<Vandra_MainPanel> (*rig.editor);
    main.getTabs().setCurrentTabIndex (Vandra_MainPanel::tabTableAcc);
    auto& tableBox = main.tableAccPage->shapeTable1.getChooser (0);
    auto& gridBox = rig.unit->gridSeq->shapeRow.getChooser (0);
    // Both boxes get the same size, so their icons can be compared cell for cell.
    tableBox.setSize (60, 30);
    gridBox.setSize (60, 30);

    // Sets the same shape code on table chooser 1 and grid step 1. Both boxes must select it
    // before their masks are taken.
    const auto icons = [&] (int code)
    {
        rig.setRaw ("shptable1_menu1", (float) code);
        rig.setRaw ("grid_wavestep1", (float) code);
        pumpMessages (30);
        EXPECT_EQ (tableBox.getSelectedItemIndex(), code);
        EXPECT_EQ (gridBox.getSelectedItemIndex(), code);
        return std::pair { iconInk (tableBox), iconInk (gridBox) };
    };

    // 36 and up all show the cross, so the last code is told apart from the first.
    for (const int code : { 0, 1, 17, 29, 35, 47 })
    {
        const auto [table, grid] = icons (code);
        // Each code is compared with its neighbour, which must differ by over 0.3 either way. Code
        // 47 is compared with 0.
        const auto [otherTable, otherGrid] = icons (code == 47 ? 0 : code + 1);
        ASSERT_FALSE (table.empty()) << code;
        // The table and grid icons for the same code may differ by under 5%.
        EXPECT_LT (inkMismatch (table, grid), 0.05) << code;
        EXPECT_GT (inkMismatch (table, otherGrid), 0.3) << code;
        EXPECT_GT (inkMismatch (otherTable, grid), 0.3) << code;
    }
}

TEST (StepTools, ResetRotateAndSetAllRefreshOrUndoAsOneStep)
{
    ToolsRig rig;
    rig.unit->openCloseSliceArranger (true);
    for (int k = 0; k < 16; ++k)
    {
        // Slices 0 to 15 and pitch 60 everywhere. Step 2 is locked.
        rig.setRaw ("grid_slicestep" + juce::String (k + 1), (float) k);
        rig.setRaw ("grid_pitchstep" + juce::String (k + 1), 60.0f);
    }
    rig.setRaw ("grid_lockstep2", 1);
    rig.settle();
    auto* tools = rig.openTools();
    ASSERT_NE (tools, nullptr);
    // Index 0 targets slices for rotate. Index 5 targets pitch for the random and reset panel.
    tools->rotPanel.toggles[0]->triggerClick();  // rotate slices
    tools->rndPanel.toggles[5]->triggerClick();  // reset pitches
    pumpMessages (20);

    // Rotating right moves every slice on by one step; the lock is not consulted by rotate.
    tools->rotPanel.rightButton.triggerClick();
    pumpMessages (40);
    // Step 16's slice 15 wraps to step 1, and step 2 gets 0 even though it is locked.
    EXPECT_EQ (rig.step ("grid_slicestep", 0), 15.0f);
    EXPECT_EQ (rig.step ("grid_slicestep", 1), 0.0f);
    // The arranger shows step 2's new slice, 0.
    EXPECT_EQ (rig.unit->sliceArranger->getStepRow (1), 0);

    // Reset leaves the locked step; the arranger still shows the slices.
    tools->rndPanel.rightButton.triggerClick();
    pumpMessages (40);
    EXPECT_EQ (rig.step ("grid_pitchstep", 1), 60.0f);
    EXPECT_EQ (rig.step ("grid_pitchstep", 5), 48.0f);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (rig.unit->sliceArranger->getStepRow (k), (int) rig.step ("grid_slicestep", k)) << k;

    // SET ALL of pitch is one undo step.
    rig.settle();
    tools->setallPanel.targetChooser.setSelectedItemIndex (5, juce::sendNotificationSync);
    tools->setallPanel.valueSlider.setValue (1.0);
    tools->setallPanel.setButton.triggerClick();
    pumpMessages (20);
    // Set-all at 1.0 writes the pitch top, 96, but skips locked step 2.
    EXPECT_EQ (rig.step ("grid_pitchstep", 0), 96.0f);
    EXPECT_EQ (rig.step ("grid_pitchstep", 1), 60.0f);
    rig.settle();
    rig.processor->undo();
    pumpMessages (20);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (rig.step ("grid_pitchstep", k), k == 1 ? 60.0f : 48.0f) << k;
}
