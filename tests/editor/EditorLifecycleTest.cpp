// The editor's reactions to the model, its side panel, tooltip line and a clean close in any state.
#include "EditorHarness.h"
#include <gtest/gtest.h>

using namespace vxed;

TEST (EditorLifecycle, GuiRefreshChecksForAMissingSample)
{
    EditorHarness h;
    h.pump (300);
    ASSERT_EQ (h.ed().getSampleMissingWindow(), nullptr);
    h.proc().missingSampleName = "kick.wav";
    h.proc().missingSampleFile = juce::File ("/nowhere/kick.wav");
    h.proc().sampleMissing = true;

    const auto start = juce::Time::getMillisecondCounter();
    h.proc().guiRefresh.setValue ((int) h.proc().guiRefresh.getValue() == 0 ? 1 : 0);
    h.pump (150);
    if (juce::Time::getMillisecondCounter() - start < 220)
        EXPECT_EQ (h.ed().getSampleMissingWindow(), nullptr); // timer 4 waits 250 ms
    h.pump (250);
    ASSERT_NE (h.ed().getSampleMissingWindow(), nullptr);
    EXPECT_EQ (h.ed().getSampleMissingWindow()->message, "kick.wav is missing. Please select it manually.");

    // A second report replaces the window, never stacks one over another.
    h.ed().startTimer (VandraAudioProcessorEditor::timerSampleCheck, 1);
    h.pump (30);
    EXPECT_EQ (vxed::findAll<VxSampleMissingWindow> (h.ed()).size(), 1u);
}

TEST (EditorLifecycle, EachBrowserClickBuildsANewSidePanel)
{
    EditorHarness h;
    h.click (h.ed().browserButton);
    auto* first = h.ed().getSidePanel();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getName(), "File Browser");
    
    EXPECT_TRUE (first->isPanelOnLeft());
    EXPECT_NE (h.ed().fileBrowser, nullptr);
    EXPECT_EQ (first->getContent(), h.ed().fileBrowser);
    h.pump (400);
    EXPECT_TRUE (first->isPanelShowing());
    EXPECT_EQ (first->getWidth(), 393); // trunc (0.335 x 1176)
    EXPECT_FALSE (h.ed().logoLabel.isVisible());
    EXPECT_FALSE (h.ed().leftWood.isVisible());

    juce::Component::SafePointer<juce::Component> old (first);
    h.click (h.ed().browserButton);
    EXPECT_EQ (old, nullptr);
    auto* second = h.ed().getSidePanel();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (vxed::findAll<juce::SidePanel> (h.ed()).size(), 1u);

    // Hiding the panel brings the logo and the strip back and writes the settings file.
    h.pump (400);
    const auto settings = PluginSettingState::getSettingsFileLocation();
    settings.deleteFile();
    second->showOrHide (false);
    h.pump (400);
    EXPECT_TRUE (h.ed().logoLabel.isVisible());
    EXPECT_TRUE (h.ed().leftWood.isVisible());
    EXPECT_TRUE (settings.existsAsFile());

    // A narrow window still gets a usable panel.
    h.ed().setSize (470, 295);
    h.click (h.ed().browserButton);
    h.pump (400);
    EXPECT_EQ (h.ed().getSidePanel()->getWidth(), 200);
}

TEST (EditorLifecycle, TooltipLineShowsTheTipUnderTheMouse)
{
    EditorHarness h;
    auto& line = h.ed().tooltipLine;
    EXPECT_EQ (line.getName(), "tooltip");
    EXPECT_EQ (line.getTipFor (&h.ed().browserButton), "File Browser  :  opens the browser panel for loading sample file");
    EXPECT_EQ (line.getTipFor (&h.ed().leftWood), "");
    EXPECT_EQ (line.getTipFor (nullptr), "");

    struct Provider : TooltipProvider
    {
        juce::String getTipFor (juce::Component& c) const override { return c.getComponentID() == "browser" ? "own tip" : ""; }
    } provider;
    TooltipComponent withProvider (&provider);
    EXPECT_EQ (withProvider.getTipFor (&h.ed().browserButton), "own tip");
    EXPECT_EQ (withProvider.getTipFor (&h.ed().prevSampleButton), ""); // no tooltip of its own either
    EXPECT_EQ (withProvider.getTipFor (&h.ed().getHeaderBar().menuButton), "Menu  :  opens the plugin menu");
}

TEST (EditorLifecycle, ClosingInAnyStateLeavesNothingBehind)
{
    TempFolder tmp;
    const std::function<void (EditorHarness&)> states[] = {
        [] (EditorHarness& h) { h.click (h.ed().browserButton); },
        [] (EditorHarness& h) { h.ed().showMessageWindow ("About"); },
        [] (EditorHarness& h) { h.click (h.ed().getHeaderBar().saveButton); },
        [] (EditorHarness& h) { h.slicerPage().openRndPanel(); },
        [] (EditorHarness& h) { h.ed().showSnapCopyPastePopMenu (3, h.ed().browserButton); },
        [] (EditorHarness& h) {
            h.proc().missingSampleName = "x.wav";
            h.proc().sampleMissing = true;
            h.ed().checkSampleMissing();
            h.click (h.ed().getSampleMissingWindow()->selectButton);
        },
        [] (EditorHarness& h) {
            // pending timers and queued edits
            h.slicerPage().stepSliceHasChanged (1, 2);
            h.ed().setSize (900, 565);
            h.ed().startTimer (VandraAudioProcessorEditor::timerPresetRefresh, 5);
            h.ed().startTimer (VandraAudioProcessorEditor::timerSampleCheck, 5);
            h.proc().patternIndex.setValue (4);
        },
    };
    int i = 0;
    for (const auto& enter : states)
    {
        EditorHarness h;
        enter (h);
        h.pump (20);
        h.close();
        h.pump (100);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "state " << i;
        EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), false) << "state " << i;
        // The processor is fine afterwards, and a new editor opens as before.
        h.open();
        EXPECT_EQ (h.ed().getWidth(), 1176);
        ++i;
    }
}

TEST (EditorLifecycle, EditorsComeAndGoWhileAudioRuns)
{
    EditorHarness h (false);
    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (running)
        {
            buffer.clear();
            h.proc().processBlock (buffer, midi);
        }
    });
    for (int n = 0; n < 20; ++n)
    {
        h.open();
        h.ed().setSize (470 + n * 40, (int) ((470 + n * 40) / 1.5934959f));
        h.pump (20);
        h.close();
    }
    running = false;
    audio.join();
    SUCCEED();
}
