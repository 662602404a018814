// The editor's reactions to the model, its side panel, tooltip line and a clean close in any state.
#include "EditorHarness.h"
#include "ProcessorWaits.h"
#include "gui/base/VxMenuTracker.h"
#include <gtest/gtest.h>
#include <algorithm>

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
    EXPECT_TRUE (pumpUntil ([&h] { return h.ed().getSampleMissingWindow() != nullptr; }));
    ASSERT_NE (h.ed().getSampleMissingWindow(), nullptr);
    EXPECT_EQ (h.ed().getSampleMissingWindow()->message, "kick.wav is missing. Please select it manually.");

    // A second report replaces the window, never stacks one over another.
    h.ed().startTimer (VandraAudioProcessorEditor::timerSampleCheck, 1);
    EXPECT_TRUE (pumpUntil ([&h] { return ! h.ed().isTimerRunning (VandraAudioProcessorEditor::timerSampleCheck); }));
    EXPECT_EQ (vxed::findAll<VxSampleMissingWindow> (h.ed()).size(), 1u);
}

namespace
{
// The panel slides in or out on the desktop's animator; the editor hears of the end after it.
bool slidDone (EditorHarness& h, juce::Component* panel, bool logoShown)
{
    return pumpUntil ([&h, panel, logoShown] {
        return ! juce::Desktop::getInstance().getAnimator().isAnimating (panel) && h.ed().logoLabel.isVisible() == logoShown
            && h.ed().leftWood.isVisible() == logoShown;
    });
}
} // namespace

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
    EXPECT_TRUE (slidDone (h, first, false));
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
    EXPECT_TRUE (slidDone (h, second, false));
    const auto settings = PluginSettingState::getSettingsFileLocation();
    settings.deleteFile();
    second->showOrHide (false);
    EXPECT_TRUE (slidDone (h, second, true));
    EXPECT_TRUE (h.ed().logoLabel.isVisible());
    EXPECT_TRUE (h.ed().leftWood.isVisible());
    EXPECT_TRUE (settings.existsAsFile());

    // A narrow window still gets a usable panel.
    h.ed().setSize (470, 295);
    h.click (h.ed().browserButton);
    EXPECT_TRUE (slidDone (h, h.ed().getSidePanel(), false));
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

namespace
{
// The framework's open menu windows (each top window is modal while open), with the stand-ins below.
std::vector<juce::Component*> openMenuWindows()
{
    std::vector<juce::Component*> menus;
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* c = modal.getModalComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
            menus.push_back (c);
    return menus;
}

// Stands in for a menu that is a window of its own (attached to a button, or at the mouse): built as the
// framework builds one, through the look, and closed by Escape. A real one needs a window manager's atoms.
struct OwnWindowMenu : juce::Component
{
    OwnWindowMenu (juce::LookAndFeel& look, juce::Component* target) : juce::Component ("menu")
    {
        auto options = juce::PopupMenu::Options();
        if (target != nullptr)
            options = options.withTargetComponent (target);
        look.getParentComponentForMenuOptions (options);
        setVisible (true);
        look.preparePopupMenuWindow (*this);
        enterModalState (false);
    }
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key != juce::KeyPress (juce::KeyPress::escapeKey))
            return false;
        setVisible (false);
        exitModalState (0);
        return true;
    }
};

struct EditorWithMenus
{
    EditorWithMenus()
    {
        // Two menus inside the window, one of them attached to a button; one that is a window of its own.
        h.ed().openPluginMenu (&h.ed().getHeaderBar().menuButton);
        h.ed().showSnapCopyPastePopMenu (2, h.ed().browserButton);
        ownWindow = std::make_unique<OwnWindowMenu> (h.ed().mainLook.get(), &h.ed().getHeaderBar().presetButton);
    }
    EditorHarness h;
    std::unique_ptr<OwnWindowMenu> ownWindow;
};
} // namespace

// Two instances in one host process: closing one window closes its own menus before it goes and leaves the
// other's open.
TEST (EditorLifecycle, ClosingAWindowClosesOnlyItsOwnMenus)
{
    EditorWithMenus first, second;
    ASSERT_EQ (openMenuWindows().size(), 6u);
    ASSERT_EQ (VxMenuTracker::openMenusOf (first.h.ed()).size(), 3);
    ASSERT_EQ (VxMenuTracker::openMenusOf (second.h.ed()).size(), 3);
    juce::Component::SafePointer<juce::Component> secondsOwnWindow (second.ownWindow.get());

    first.h.close();
    EXPECT_FALSE (first.ownWindow->isVisible());
    const auto after = openMenuWindows();
    ASSERT_EQ (after.size(), 3u);
    const auto seconds = VxMenuTracker::openMenusOf (second.h.ed());
    for (auto* m : after)
        EXPECT_TRUE (seconds.contains (m));
    EXPECT_EQ (std::count_if (after.begin(), after.end(), [&] (auto* m) { return second.h.ed().isParentOf (m); }), 2);
    EXPECT_TRUE (secondsOwnWindow->isVisible());

    second.h.close();
    EXPECT_TRUE (openMenuWindows().empty());
    second.h.pump (50);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

namespace
{
// What every slider, menu and button of the editor shows, in the order of the component tree.
std::vector<double> controlsShown (juce::Component& root)
{
    std::vector<double> shown;
    for (auto* c : findAll<juce::Component> (root))
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (c))
            shown.push_back (slider->getValue());
        else if (auto* box = dynamic_cast<juce::ComboBox*> (c))
            shown.push_back (box->getSelectedId());
        else if (auto* button = dynamic_cast<juce::Button*> (c))
            shown.push_back (button->getToggleState() ? 1.0 : 0.0);
    }
    return shown;
}
} // namespace

// A host's load on one of its own threads sets the parameters without telling their controls (telling them
// would tell the host too); once the message thread has taken the load in, the open editor shows every value
// exactly as it does after the same load made on the message thread.
TEST (EditorLifecycle, AHostThreadLoadShowsInTheOpenEditorAsAMessageThreadLoadDoes)
{
    EditorHarness onMessageThread, onHostThread;
    onMessageThread.passFirstLoadWindow();
    onHostThread.passFirstLoadWindow();

    juce::MemoryBlock chunk;
    {
        VandraAudioProcessor source;
        juce::Random r (61);
        const auto& profile = source.getParamProfile();
        for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
        {
            const auto range = profile.getValRange (i);
            source.setValueToValueTree (i, range.start + r.nextFloat() * (range.end - range.start));
        }
        source.getStateInformation (chunk);
    }
    const auto before = controlsShown (onMessageThread.ed());
    ASSERT_EQ (controlsShown (onHostThread.ed()), before);

    onMessageThread.proc().setStateInformation (chunk.getData(), (int) chunk.getSize());
    std::thread ([&] { onHostThread.proc().setStateInformation (chunk.getData(), (int) chunk.getSize()); }).join();
    // Each editor hears of its load on the processor's refresh, a timer, and checks for a missing sample on one of its
    // own; the host thread's load reaches the processor at the message thread's next poll.
    auto refreshed = [] (EditorHarness& h) {
        using E = VandraAudioProcessorEditor;
        return timersHaveRun (h.proc(), { VandraAudioProcessor::timerGuiRefresh }) && ! h.ed().isTimerRunning (E::timerSampleCheck)
            && ! h.ed().isTimerRunning (E::timerPresetRefresh);
    };
    EXPECT_TRUE (pumpUntil ([&] {
        return refreshed (onMessageThread) && refreshed (onHostThread)
            && controlsShown (onHostThread.ed()) == controlsShown (onMessageThread.ed())
            && controlsShown (onMessageThread.ed()) != before;
    }));
    dispatchPosted();

    const auto expected = controlsShown (onMessageThread.ed()), shown = controlsShown (onHostThread.ed());
    ASSERT_EQ (shown.size(), expected.size());
    int differ = 0, changed = 0;
    for (size_t i = 0; i < shown.size(); ++i)
    {
        changed += expected[i] != before[i] ? 1 : 0;
        if (shown[i] != expected[i] && ++differ <= 5)
            ADD_FAILURE() << "control " << i << " shows " << shown[i] << ", after a load on the message thread " << expected[i];
    }
    EXPECT_EQ (differ, 0) << "controls that show another value, of " << shown.size();
    EXPECT_GT (changed, 50) << "the load changed too little to prove anything";
}
