/*
 * Runs the slicer FX page inside a full editor harness. The tests find the page by component ID,
 * check its layout and preset name, then follow a toolbar reorder and preset loads through to the
 * processor's effect order, preset name, parameters and pending chain reset. runOneBlock clears a
 * pending reset so the next check starts from none, and writeChain writes small chain presets into
 * a temporary folder for the page's menu.
 */
#include <gtest/gtest.h>
#include "EditorHarness.h"
#include "gui/fx/VxFxPanel_Slicer.h"

namespace
{
VxFxPanel_Slicer& fxPage (vxed::EditorHarness& h)
{
    auto* page = h.byId<VxFxPanel_Slicer> ("fx-page");
    EXPECT_NE (page, nullptr);
    return *page;
}

// One audio block, so the chain carries out (and clears) a pending reset.
void runOneBlock (VandraAudioProcessor& p)
{
    // Two channels of 512 silent samples. Running processBlock carries out a pending reset and
    // clears it.
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

void writeChain (const juce::File& f, const juce::String& order, const juce::String& name)
{
    f.getParentDirectory().createDirectory();
    // The file holds a toolbar order, a preset name and one eq element whose attributes set
    // parameters on load, for example fx_eq_logain 0.9.
    f.replaceWithText ("<fxchain fxorder=\"" + order + "\" presetname=\"" + name
                       + "\"><eq fx_eq_onoff=\"1.0\" fx_eq_logain=\"0.9\"/></fxchain>");
}
} // namespace

TEST (FxPageInEditor, IsTheFxTabAndShowsTheStoredPresetName)
{
    // Built unopened (false), so the preset name is in place before open builds the editor.
    vxed::EditorHarness h (false);
    h.proc().fxPresetName = "Stored Chain";
    h.open();
    h.showTab (Vandra_MainPanel::tabFx);
    auto& page = fxPage (h);
    EXPECT_TRUE (page.isVisible());
    EXPECT_GT (page.getWidth(), 1000);
    EXPECT_EQ (page.orderToolBar.toolbar.getNumItems(), 7);
    // every panel inside the page, none clipped
    for (auto* panel : page.panels())
    {
        EXPECT_FALSE (panel->getBounds().isEmpty());
        EXPECT_TRUE (page.getLocalBounds().contains (panel->getBounds()));
    }
    EXPECT_TRUE (pumpUntil ([&page] { return page.presetButton.getButtonText() == "Stored Chain"; }));
}

TEST (FxPageInEditor, AReorderReachesTheEngineThroughTheEditorOnce)
{
    vxed::EditorHarness h;
    h.showTab (Vandra_MainPanel::tabFx);
    auto& bar = fxPage (h).orderToolBar;
    int calls = 0;
    // Wraps the page's callback to count the sends while still passing each order on.
    auto original = bar.sendOrderToEngine;
    bar.sendOrderToEngine = [&] (const juce::String& order)
    {
        ++calls;
        original (order);
    };

    auto& tb = bar.toolbar;
    // Removing the item at index 6 and inserting item 7 at index 0 gives the order "7 1 2 3 4 5 6"
    // checked below.
    tb.removeToolbarItem (6);
    tb.addItem (bar.factory, 7, 0);
    // the drop: the toolbar's mouse listener gets the release
    bar.mouseUp (vxed::mouseEventOn (*tb.getItemComponent (0), { 5.0f, 5.0f }));
    // The order goes out 30 ms after the release; what it posts (the value coming back) is delivered too.
    EXPECT_TRUE (pumpUntil ([&bar] { return ! bar.isTimerRunning(); }));
    // Delivers what the send posted, so the value coming back reaches the toolbar before the
    // counts are checked.
    dispatchPosted();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (h.proc().fxOrder.toString(), "TB:7 1 2 3 4 5 6");
    EXPECT_TRUE (h.proc().orderChanged.load()); // waiting for the next audio block
    bar.sendOrderToEngine = original;

    // a state load with a blank after the prefix comes back into the toolbar without it
    h.proc().fxOrderChanged ("TB: 3 2 1 4 5 6 7");
    h.pump (50);
    EXPECT_EQ (tb.toString(), "TB:3 2 1 4 5 6 7");
    EXPECT_EQ (h.proc().fxOrder.toString(), "TB:3 2 1 4 5 6 7");
}

TEST (FxPageInEditor, OnlyALoadResetsTheEffectChain)
{
    vxed::EditorHarness h;
    vxed::RecordingLauncher launcher;
    h.showTab (Vandra_MainPanel::tabFx);
    auto& page = fxPage (h);
    TempFolder folder;
    page.presetFolderChosen (folder.dir);
    EXPECT_EQ (h.proc().presetLocationFxChain, folder.dir.getFullPathName());
    writeChain (folder.file ("one.orlet"), "TB:2 1 3 4 5 6 7", "One");
    writeChain (folder.file ("two.orlet"), "TB:1 2 3 4 5 6 7", "Two");

    runOneBlock (h.proc());
    // Starts from no pending reset, so a later reset can only come from the page.
    ASSERT_FALSE (h.proc().chain.isResetPending());

    page.getMyPresetMenu();
    page.presetMenuItemChosen (VxPresetMenuHandler::idOpenFolder);
    EXPECT_EQ (launcher.calls.size(), 1u);
    // Opening the folder only calls the launcher. It loads nothing, so no reset is pending.
    EXPECT_FALSE (h.proc().chain.isResetPending());

    page.presetMenuItemChosen (VxPresetMenuHandler::idFirstFile);
    h.pump (50);
    EXPECT_TRUE (h.proc().chain.isResetPending());
    EXPECT_EQ (h.proc().fxOrder.toString(), "TB:2 1 3 4 5 6 7");
    EXPECT_EQ (h.proc().fxPresetName, "One");
    EXPECT_NEAR (h.proc().getValueTreeState().getParameter ("fx_eq_logain")->getValue(), 0.9f, 1e-5f);

    runOneBlock (h.proc());
    ASSERT_FALSE (h.proc().chain.isResetPending());
    // The forward arrow steps from "One" to the next file, "Two", which again sets a pending reset
    // and renames the button.
    page.presetArrowClicked (true);
    h.pump (50);
    EXPECT_TRUE (h.proc().chain.isResetPending());
    EXPECT_EQ (h.proc().fxPresetName, "Two");
    EXPECT_EQ (page.presetButton.getButtonText(), "Two");
}
