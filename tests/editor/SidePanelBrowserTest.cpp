/*
 * Tests the side-panel file browser: the browser button builds it inside the side panel with its
 * root taken from the processor's lastDir, and a folder chosen by double click is still the root
 * after the editor is closed and reopened. The second test selects a WAV in the tree and checks
 * that the load button writes samplePath exactly once. openBrowser waits for both the slide
 * animation and the folder scan, so sizes and contents are final before they are checked.
 */
#include <gtest/gtest.h>

#include "EditorHarness.h"
#include "gui/editor/VxFileBrowser.h"

namespace
{
// The panel slides in on the desktop's animator; the browser reads its folder on a thread of its own.
VxFileBrowser* openBrowser (vxed::EditorHarness& h)
{
    h.click (h.ed().browserButton);
    // The cast gives null if fileBrowser is not a VxFileBrowser; waiting is then skipped so the
    // caller's ASSERT_NE reports it.
    auto* browser = dynamic_cast<VxFileBrowser*> (h.ed().fileBrowser);
    if (browser != nullptr)
        pumpUntil ([&h, browser] {
            return ! juce::Desktop::getInstance().getAnimator().isAnimating (h.ed().getSidePanel())
                && ! browser->getContents().isStillLoading();
        });
    return browser;
}
} // namespace

TEST (SidePanelBrowser, BrowserButtonShowsTheBrowserAndItsRootSurvivesTheEditor)
{
    vxed::EditorHarness h;
    TempFolder tmp;
    tmp.file ("sub").createDirectory();
    h.proc().lastDir = tmp.dir.getFullPathName();

    auto* browser = openBrowser (h);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getParentComponent(), h.ed().getSidePanel());
    EXPECT_EQ (browser->getRoot(), tmp.dir);
    // The panel takes 33.5% of an 1176-wide editor, (int) 393.96 = 393, with 200 as the floor.
    EXPECT_EQ (h.ed().getSidePanel()->getWidth(), juce::jmax ((int) (0.335f * 1176.0f), 200));
    EXPECT_GT (browser->getWidth(), 300);
    EXPECT_GT (browser->getHeight(), 600);

    browser->fileDoubleClicked (tmp.file ("sub"));
    h.close();
    h.open();
    browser = openBrowser (h);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), tmp.file ("sub"));

    // Each click builds a new browser.
    auto* second = openBrowser (h);
    EXPECT_NE (second, nullptr);
    EXPECT_EQ (h.ed().fileBrowser, second);
}

TEST (SidePanelBrowser, LoadThroughTheEditorSetsTheSampleOnce)
{
    vxed::EditorHarness h;
    h.passFirstLoadWindow();
    TempFolder tmp;
    ASSERT_TRUE (writeWav (tmp.file ("Loop.WAV"), 44100.0, 1, 4410, [] (int, int i) { return 0.3f * std::sin (0.1f * (float) i); }));
    h.proc().lastDir = tmp.dir.getFullPathName();
    auto* browser = openBrowser (h);
    ASSERT_NE (browser, nullptr);
    // The pumps let the tree list Loop.WAV and let the selection enable the load button.
    h.pump (50);
    browser->getTree().setSelectedFile (tmp.file ("Loop.WAV"));
    h.pump (20);
    ASSERT_TRUE (browser->loadButton.isEnabled());

    int changes = 0;
    struct Counter : juce::Value::Listener
    {
        explicit Counter (int& n) : count (n) {}
        void valueChanged (juce::Value&) override { ++count; }
        int& count;
    } counter (changes);
    // This Value shares the processor's samplePath, so the listener counts every write; exactly
    // one change means the load path sets it once.
    juce::Value path (h.proc().samplePath);
    path.addListener (&counter);
    h.click (browser->loadButton, 100);
    path.removeListener (&counter);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (h.proc().samplePath.toString(), tmp.file ("Loop.WAV").getFullPathName());
}
