// The main panel's tabs and the SLICER page.
#include "EditorHarness.h"
#include <gtest/gtest.h>

using namespace vxed;

TEST (MainTabs, FourTabsAndTheStoredTabOpens)
{
    EditorHarness h (false);
    auto ui = h.proc().getUiStateTree();
    // Each pair is a stored tab index and the tab expected on opening. Values past either end land
    // on the nearest tab, 5 on the last (3) and -1 on the first (0), while 2 and 1 open as stored.
    for (const auto& [stored, shown] : { std::pair { 5, 3 }, std::pair { -1, 0 }, std::pair { 2, 2 }, std::pair { 1, 1 } })
    {
        // The value is set before each open() so the editor reads it when it builds its tabs.
        ui.setProperty ("tab_panel", stored, nullptr);
        h.open();
        auto& tabs = h.mainPanel().getTabs();
        ASSERT_EQ (tabs.getNumTabs(), 4);
        EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "SLICER", "FX", "GROOVE", "TABLE/ACC" }));
        EXPECT_EQ (tabs.getCurrentTabIndex(), shown) << stored;
        h.close();
    }
}

TEST (MainTabs, OpenTabSurvivesClosingAndReopening)
{
    EditorHarness h;
    h.showTab (3);
    h.close();
    // Closing writes the shown tab into the UI state tree, where the next open finds it.
    EXPECT_EQ ((int) h.proc().getUiStateTree().getProperty ("tab_panel"), 3);
    h.open();
    EXPECT_EQ (h.mainPanel().getTabs().getCurrentTabIndex(), 3);
    h.showTab (1);
    h.close();
    h.open();
    EXPECT_EQ (h.mainPanel().getTabs().getCurrentTabIndex(), 1);

    // The open tab is not part of the saved plug-in state.
    juce::MemoryBlock chunk;
    h.proc().getStateInformation (chunk);
    // The tab index lives only in the UI state tree, which the plug-in state chunk does not
    // include.
    EXPECT_FALSE (chunk.toString().contains ("tab_panel"));
}

TEST (MainTabs, TabBarDepthFollowsThePanelHeight)
{
    EditorHarness h;
    EXPECT_EQ (h.mainPanel().getTabs().getTabBarDepth(), 27); // trunc (0.045 x 609)
    h.ed().setSize (588, 369);
    // After a resize the depth is recomputed from the new panel height with the same truncating
    // cast.
    EXPECT_EQ (h.mainPanel().getTabs().getTabBarDepth(), (int) (0.045f * (float) h.mainPanel().getHeight()));
}

TEST (MainTabs, SlicerPageLayout)
{
    EditorHarness h;
    auto& page = h.slicerPage();
    // At 1000 x 600 the wave band starts at y 7 and is 155 high. The slice editor sits 7 in from
    // each side (7 + 986 + 7 = 1000). The grid starts 3 below the band (7 + 155 + 3 = 165) and
    // sits 10 in from each side. The control panel takes the bottom 35 (600 - 35 = 565) with the
    // separator at y 564. The arranger fills from the band's bottom (162) down to 564, the grid's
    // area.
    page.setSize (1000, 600);
    EXPECT_EQ (page.waveBandRect, juce::Rectangle<int> (0, 7, 1000, 155));
    EXPECT_EQ (page.sliceEditor->getBounds(), juce::Rectangle<int> (7, 7, 986, 155));
    EXPECT_EQ (page.gridSeq->getBounds(), juce::Rectangle<int> (10, 165, 980, 397));
    EXPECT_EQ (page.seqCtrlPanel.getBounds(), juce::Rectangle<int> (0, 565, 1000, 35));
    EXPECT_EQ (page.sliceArranger->getBounds(), juce::Rectangle<int> (0, 162, 1000, 402));
    EXPECT_EQ (page.separator.getBounds(), juce::Rectangle<float> (0.0f, 564.0f, 1000.0f, 0.0f));
    // The LED row is never given a size.
    EXPECT_TRUE (page.stepLed.getBounds().isEmpty());
}

TEST (MainTabs, ArrangerAndGridAreNeverVisibleTogether)
{
    EditorHarness h;
    auto& page = h.slicerPage();
    EXPECT_FALSE (page.isArrangerOpen());
    // true appears twice in a row, checking that a repeated open keeps the arranger shown and the
    // grid hidden.
    for (const bool open : { true, false, true, true, false })
    {
        page.openCloseSliceArranger (open);
        EXPECT_EQ (page.sliceArranger->isVisible(), open);
        // A closed arranger is also disabled, so it takes no input while hidden.
        EXPECT_EQ (page.sliceArranger->isEnabled(), open);
        EXPECT_EQ (page.gridSeq->isVisible(), ! open);
    }
}

TEST (MainTabs, StepSliceEditsReachTheParametersInOrder)
{
    EditorHarness h;
    auto& page = h.slicerPage();
    auto& p = h.proc();
    // Reads one step's slice parameter from the processor's value tree, truncated to int.
    const auto slice = [&p] (int step)
    {
        float v = -1.0f;
        p.getValueFromValueTree (v, Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, step));
        return (int) v;
    };

    // Three pairs in one turn; the last one wins for the repeated step.
    page.stepSliceHasChanged (2, 5);
    page.stepSliceHasChanged (7, 1);
    page.stepSliceHasChanged (2, 11);
    // The queue keeps all three pairs rather than merging the two for step 2. None has reached the
    // parameters yet, so step 2 still reads its earlier value.
    EXPECT_EQ (page.getQueuedSliceEdits(), 3u);
    EXPECT_EQ (slice (2), 35);
    EXPECT_TRUE (pumpUntil ([&page] { return ! page.isTimerRunning(); })); // the queue's 1 ms timer
    EXPECT_EQ (page.getQueuedSliceEdits(), 0u);
    // Draining in call order applies 5 and then 11 to step 2, so the later edit is the one that
    // remains.
    EXPECT_EQ (slice (2), 11);
    EXPECT_EQ (slice (7), 1);

    // Without an editor above it the pairs wait in the queue.
    Vandra_UnitPanel lonely (p.getValueTreeState(), p.getStepPosSrc(), p.sliceData, p.samplePath, [] { return std::vector<float>(); },
                             p.onsetDetector);
    // This panel has no editor above it, so its timer stops while the pair stays queued and the
    // parameter keeps its value.
    lonely.stepSliceHasChanged (0, 3);
    EXPECT_TRUE (pumpUntil ([&lonely] { return ! lonely.isTimerRunning(); }));
    EXPECT_EQ (lonely.getQueuedSliceEdits(), 1u);
    EXPECT_EQ (slice (0), 35);
}

TEST (MainTabs, StepToolSettingsGoToTheStepControlTree)
{
    EditorHarness h;
    // Step-tool settings are written as plain properties into the processor's step control tree.
    h.mainPanel().stepCtrlStateHasChanged ("rndtarget_pitch", 1.0f);
    h.mainPanel().stepCtrlStateHasChanged ("rndrange", 0.25f);
    auto tree = h.proc().getStepCtrlTree();
    EXPECT_EQ ((double) tree.getProperty ("rndtarget_pitch"), 1.0);
    EXPECT_EQ ((double) tree.getProperty ("rndrange"), 0.25);
    // Not an undo step.
    EXPECT_FALSE (h.proc().getUndoManager().canUndo() && h.proc().getUndoManager().getUndoDescription().contains ("rnd"));
}

TEST (MainTabs, PageColoursAsPainted)
{
    EditorHarness h;
    h.showTab (0);
    const auto image = h.snapshot();
    auto& theme = *h.ed().theme;
    // The waveform band (outside the waveform view's inset) and the grid margin of the page.
    const auto page = h.ed().getLocalArea (&h.slicerPage(), h.slicerPage().getLocalBounds());
    // The probe sits 2 pixels in from the page's left edge, inside the 7-pixel inset before the
    // slice editor, at the vertical centre of the wave band.
    EXPECT_TRUE (vxtestPixelNear (image, page.getX() + 2, page.getY() + h.slicerPage().waveBandRect.getCentreY(),
                                  theme.colours[6].darker (0.1f)));
    // Side strips.
    EXPECT_TRUE (vxtestPixelNear (image, 3, 400, juce::Colour (0xff78848a).darker (0.3f)));
}

TEST (MainTabs, StepToolsBoxHasTheEditorsCallOutColours)
{
    // The page sits inside the tabs, whose look has no bubble colours of its own.
    EditorHarness h;
    h.showTab (0);
    h.slicerPage().openRndPanel();
    auto* box = vxed::find<juce::CallOutBox> (h.slicerPage());
    ASSERT_NE (box, nullptr);
    const auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_EQ (box->findColour (juce::BubbleComponent::backgroundColourId),
               look.findColour (juce::BubbleComponent::backgroundColourId));
    // Besides matching the default look, the background must be fully opaque, so the only
    // see-through comes from the box's 0.8 alpha.
    EXPECT_TRUE (box->findColour (juce::BubbleComponent::backgroundColourId).isOpaque());
    EXPECT_EQ (box->findColour (juce::BubbleComponent::outlineColourId),
               look.findColour (juce::BubbleComponent::outlineColourId));
    EXPECT_FLOAT_EQ (box->getAlpha(), 0.8f);
}
