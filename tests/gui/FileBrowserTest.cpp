/*
 * Drives the file browser inside a real processor and editor over a temporary folder, pumping the
 * message loop so scans, selections and clicks take effect. The tests check the layout at one
 * size, which files are listed and enable the buttons, loading and previewing through the
 * processor, when auto preview writes the settings file, how bookmarks are keyed and refused,
 * folder navigation, the file menu, and how missing start folders or damaged bookmarks are
 * handled. Each test builds its own rig, so files and settings do not carry from one test to the
 * next.
 */
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/VxFileBrowser.h"
#include "GuiTestHelpers.h"
#include "MessagePump.h"
#include "TestFiles.h"

namespace
{
// Counts the changes a value reports (listeners run on the message loop).
struct ChangeCounter : juce::Value::Listener
{
    // A copy of a juce::Value shares the original's underlying source, so listening on the copy
    // counts every change made to the processor's value.
    explicit ChangeCounter (juce::Value v) : value (v) { value.addListener (this); }
    // Unregisters before the held value is destroyed, so no callback reaches a dead counter.
    ~ChangeCounter() override { value.removeListener (this); }
    void valueChanged (juce::Value&) override { ++count; }
    juce::Value value;
    int count = 0;
};

// A private settings folder: other test processes write the shared one.
struct ScopedConfigHome
{
    // Saves the old variable before pointing it at a temporary folder; the destructor puts the
    // saved value back.
    ScopedConfigHome() : old (std::getenv ("XDG_CONFIG_HOME"))
    {
        ::setenv ("XDG_CONFIG_HOME", folder.dir.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedConfigHome() { ::setenv ("XDG_CONFIG_HOME", old.toRawUTF8(), 1); }
    TempFolder folder;
    juce::String old;
};

// A processor, its editor and a browser inside it, over a folder with a.wav, KICK.WAV, sub/ and notes.txt.
struct BrowserRig
{
    // a.wav lasts one second, KICK.WAV a tenth and sub/inner.wav a hundredth at 44100 Hz, each a
    // sine peaking at 0.5; notes.txt exists only to be filtered out.
    BrowserRig()
    {
        auto sine = [] (int, int i) { return 0.5f * std::sin (0.05f * (float) i); };
        EXPECT_TRUE (writeWav (tmp.file ("a.wav"), 44100.0, 1, 44100, sine));
        EXPECT_TRUE (writeWav (tmp.file ("KICK.WAV"), 44100.0, 1, 4410, sine));
        tmp.file ("sub").createDirectory();
        EXPECT_TRUE (writeWav (tmp.file ("sub/inner.wav"), 44100.0, 1, 441, sine));
        tmp.file ("notes.txt").replaceWithText ("x");

        // The processor is prepared before the editor exists, and the default look is captured
        // before createEditor can replace it.
        p.prepareToPlay (44100.0, 512);
        previousLook = &juce::LookAndFeel::getDefaultLookAndFeel();
        editor.reset (dynamic_cast<VandraAudioProcessorEditor*> (p.createEditor()));
        // Set after the editor is made but before the browser, which is given lastDir and starts
        // in that folder.
        p.lastDir.setValue (tmp.dir.getFullPathName());
        makeBrowser();
    }

    ~BrowserRig()
    {
        // The browser is a child of the editor, so it goes first, and both are gone before the
        // default look is restored.
        browser.reset();
        editor.reset();
        // The editor hands the framework's own look back when it closes: the look these tests share comes
        // back, with no font resolved through the editor's look left in the cache.
        juce::LookAndFeel::setDefaultLookAndFeel (previousLook);
        juce::Typeface::clearTypefaceCache();
    }

    void makeBrowser()
    {
        // Drops any earlier browser first so only one is ever a child of the editor.
        browser.reset();
        browser = std::make_unique<VxFileBrowser> (p.getPrevVol(), p.bookmarks, p.lastDir, p.autoPreview);
        editor->addAndMakeVisible (*browser);
        // 393 by 680 is the size the layout test checks its rectangles against.
        browser->setBounds (0, 0, 393, 680);
        waitForScan();
    }

    void waitForScan()
    {
        // Waits for the background directory scan to finish, then gives the updates it queued
        // another 20 messages to land.
        pumpUntil ([this] { return ! browser->getContents().isStillLoading(); });
        pumpMessages (20);
    }

    void select (const juce::String& name)
    {
        // Pumping afterwards lets the selection callbacks that enable buttons or start a preview
        // run.
        browser->getTree().setSelectedFile (tmp.file (name));
        pumpMessages (10);
    }

    bool buttonsEnabled() const
    {
        return browser->previewButton.isEnabled() && browser->loadButton.isEnabled() && browser->stopButton.isEnabled();
    }

    // Declared first, so the private settings folder is in place before the processor and editor
    // are built and is restored only after they are destroyed.
    ScopedConfigHome config;
    TempFolder tmp;
    juce::LookAndFeel* previousLook = nullptr;
    VandraAudioProcessor p;
    std::unique_ptr<VandraAudioProcessorEditor> editor;
    std::unique_ptr<VxFileBrowser> browser;
};

juce::StringArray textsOf (const juce::PopupMenu& menu, bool enabledOnly = false)
{
    juce::StringArray out;
    // The true flag makes the iterator walk into submenus, so their items follow the entry that
    // opens them; separators are skipped and, with enabledOnly, disabled items too.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (! it.getItem().isSeparator && (! enabledOnly || it.getItem().isEnabled))
            out.add (it.getItem().text);
    return out;
}
} // namespace

TEST (FileBrowser, LayoutAt393x680)
{
    BrowserRig rig;
    auto& b = *rig.browser;
    EXPECT_EQ (b.treePanelRect, juce::Rectangle<int> (11, 44, 371, 547));
    EXPECT_EQ (b.menuButton.getBounds(), juce::Rectangle<int> (22, 10, 42, 24));
    EXPECT_EQ (b.rootLabel.getBounds(), juce::Rectangle<int> (73, 10, 247, 24));
    EXPECT_EQ (b.upButton.getBounds(), juce::Rectangle<int> (329, 10, 42, 24));
    EXPECT_EQ (b.nameBarRect, juce::Rectangle<int> (11, 602, 371, 26));
    EXPECT_EQ (b.previewButton.getBounds(), juce::Rectangle<int> (9, 638, 104, 32));
    EXPECT_EQ (b.stopButton.getBounds(), juce::Rectangle<int> (122, 638, 34, 32));
    EXPECT_EQ (b.volumeKnob.getBounds(), juce::Rectangle<int> (164, 638, 32, 32));
    EXPECT_EQ (b.autoPrevButton.getBounds(), juce::Rectangle<int> (213, 644, 56, 20));
    EXPECT_EQ (b.loadButton.getBounds(), juce::Rectangle<int> (280, 638, 104, 32));
    // The tree loses 1 % of the panel's height at the top and bottom.
    EXPECT_EQ (b.getTree().getBounds(), juce::Rectangle<int> (11, 49, 371, 537));

    // Tiny sizes never give negative rectangles.
    b.setBounds (0, 0, 10, 10);
    // At 10 by 10 every child must still get a width of zero or more.
    for (auto* c : b.getChildren())
        EXPECT_GE (c->getWidth(), 0);
}

TEST (FileBrowser, AudioFilesOfAnyCaseEnableTheButtonsAndShowTheirName)
{
    BrowserRig rig;
    EXPECT_EQ (rig.browser->rootLabel.getText(), rig.tmp.dir.getFileName());
    EXPECT_FALSE (rig.buttonsEnabled());

    // notes.txt is not listed at all; sub is a folder.
    EXPECT_EQ (rig.browser->getContents().getNumFiles(), 3);
    for (auto* name : { "a.wav", "KICK.WAV" })
    {
        rig.select (name);
        EXPECT_TRUE (rig.buttonsEnabled()) << name;
        EXPECT_EQ (rig.browser->getSelectedName(), name);
    }
    rig.select ("sub");
    EXPECT_FALSE (rig.buttonsEnabled());
    // Selecting a folder disables the buttons and clears the shown name.
    EXPECT_EQ (rig.browser->getSelectedName(), "");

    // The selection logic itself refuses what is not audio.
    EXPECT_FALSE (VxFileBrowser::isAudioFile (rig.tmp.file ("notes.txt")));
    // Mixed case in the extension still counts as audio.
    EXPECT_TRUE (VxFileBrowser::isAudioFile (juce::File ("/x/Loop.FlAc")));
}

TEST (FileBrowser, LoadSetsTheSamplePathOnceAndAutoPrevPreviewsOnSelection)
{
    BrowserRig rig;
    // Waits until the processor's first-load flag clears, so the load below counts as an ordinary
    // change.
    pumpUntil ([&] { return ! rig.p.firstLoad.load(); }); // past the first-load window
    ChangeCounter paths (rig.p.samplePath);
    rig.select ("a.wav");
    rig.browser->loadButton.triggerClick();
    pumpMessages (50);
    // Exactly one change: a single load sets the sample path once.
    EXPECT_EQ (paths.count, 1);
    EXPECT_EQ (rig.p.samplePath.toString(), rig.tmp.file ("a.wav").getFullPathName());

    // Auto Prev off: selecting does not preview.
    auto playsAfterABlock = [&] {
        // Waits for decoding to finish before one block runs, so isPlaying then shows whether the
        // selection started a preview.
        EXPECT_TRUE (rig.p.previewPlayer.waitUntilDecoded (10000));
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        rig.p.processBlock (buffer, midi);
        return rig.p.previewPlayer.isPlaying();
    };
    rig.select ("KICK.WAV");
    // With Auto Prev off, selecting KICK.WAV leaves the player idle.
    EXPECT_FALSE (playsAfterABlock());

    rig.browser->autoPrevButton.triggerClick();
    pumpMessages (20);
    EXPECT_TRUE (rig.p.autoPreview);
    rig.select ("a.wav");
    EXPECT_TRUE (playsAfterABlock());
    // Stop ends the preview that the selection started.
    rig.browser->stopButton.triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (playsAfterABlock());
}

// Preview level follows the knob: render the preview and measure its peak at two knob settings.
TEST (FileBrowser, PreviewPlaysAtTheKnobsGain)
{
    BrowserRig rig;
    rig.select ("a.wav");
    auto peakAt = [&] (double knob) {
        // Sent synchronously so the new gain is in place before the preview button is clicked.
        rig.browser->volumeKnob.setValue (knob, juce::sendNotificationSync);
        rig.browser->previewButton.triggerClick();
        pumpMessages (20);
        EXPECT_TRUE (rig.p.previewPlayer.waitUntilDecoded (10000));
        float peak = 0.0f;
        // Eight blocks of 512 cover the first 4096 samples, many sine periods, so the peak is sure
        // to appear.
        for (int block = 0; block < 8; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            rig.p.processBlock (buffer, midi);
            peak = juce::jmax (peak, buffer.getMagnitude (0, 0, 512));
        }
        // Cancels the preview and runs one more block so the next measurement starts from a
        // stopped player.
        rig.p.cancelFilePreview();
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        rig.p.processBlock (buffer, midi);
        return peak;
    };
    const auto full = peakAt (1.0);
    const auto quarter = peakAt (0.25);
    // The processor keeps the raw knob value; only the measured level follows the curve.
    EXPECT_NEAR (rig.p.getPrevVol(), 0.25f, 1e-6f);
    EXPECT_NEAR (full, 0.5f, 0.01f);
    // The level follows the knob to the power 0.8: 0.25^0.8 is about 0.33, so with full at 0.5 the
    // quarter setting peaks near 0.165.
    EXPECT_NEAR (quarter / full, std::pow (0.25f, 0.8f), 0.01f);
}

TEST (FileBrowser, AutoPrevWritesTheSettingsOnlyOnAChange)
{
    BrowserRig rig;
    const auto settings = PluginSettingState::getSettingsFileLocation();
    // Settings must land in the private folder, or writes from other test processes could change
    // what the checks see.
    ASSERT_TRUE (settings.isAChildOf (rig.config.folder.dir));
    // The editor stores its size once it has been laid out; that write is not the button's.
    ASSERT_TRUE (pumpUntil ([&rig] { return ! rig.editor->isTimerRunning (VandraAudioProcessorEditor::timerStoreSize); }));
    auto& b = rig.browser->autoPrevButton;
    EXPECT_FALSE (b.getToggleState());

    // The first click turns auto preview on and writes the file with value 1.
    b.triggerClick();
    pumpMessages (20);
    EXPECT_TRUE (rig.p.autoPreview);
    ASSERT_TRUE (settings.existsAsFile());
    EXPECT_TRUE (settings.loadFileAsString().contains ("name=\"autopreview\" val=\"1\""));

    // Hovering and pressing without a click write nothing: a deleted file stays deleted.
    ASSERT_TRUE (settings.deleteFile());
    b.setState (juce::Button::buttonOver);
    b.setState (juce::Button::buttonDown);
    b.setState (juce::Button::buttonNormal);
    pumpMessages (20);
    EXPECT_FALSE (settings.existsAsFile());

    // The second click turns auto preview off and writes value 0.
    b.triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (rig.p.autoPreview);
    ASSERT_TRUE (settings.existsAsFile());
    EXPECT_TRUE (settings.loadFileAsString().contains ("name=\"autopreview\" val=\"0\""));
}

TEST (FileBrowser, BookmarksAddRefuseDuplicatesUseTheFilesFolderAndDelete)
{
    BrowserRig rig;
    // Starts from an empty bookmark store so the keys below are predictable.
    rig.p.bookmarks.removeAllProperties (nullptr);
    auto& b = *rig.browser;

    auto menu = b.getBrowserMenu();
    EXPECT_EQ (textsOf (menu), juce::StringArray ("Bookmark", "Add Bookmark", "Delete Bookmark", "Change Root"));
    // With no bookmarks, only adding and changing the root are enabled.
    EXPECT_EQ (textsOf (menu, true), juce::StringArray ("Add Bookmark", "Change Root"));

    // Nothing selected: the root.
    b.handleBrowserMenu (VxFileBrowser::idAddBookmark);
    // In an empty store the first key is bookmark2; adding the same folder again is refused and
    // the count stays 1.
    EXPECT_EQ (rig.p.bookmarks.getProperty ("bookmark2").toString(), rig.tmp.dir.getFullPathName());
    b.handleBrowserMenu (VxFileBrowser::idAddBookmark);
    EXPECT_EQ (rig.p.bookmarks.getNumProperties(), 1);

    // A selected file bookmarks its folder, which is already there.
    rig.select ("a.wav");
    // The folder of a.wav is the root, already stored, so nothing is added.
    b.handleBrowserMenu (VxFileBrowser::idAddBookmark);
    EXPECT_EQ (rig.p.bookmarks.getNumProperties(), 1);

    // A folder chosen through the file menu.
    rig.select ("sub");
    b.handleFileMenu (rig.tmp.file ("sub"), VxFileBrowser::idAddBookmark);
    EXPECT_EQ (rig.p.bookmarks.getProperty ("bookmark3").toString(), rig.tmp.file ("sub").getFullPathName());

    TempFolder other;
    b.setRoot (other.dir);
    b.getTree().clearSelectedItems();
    b.handleBrowserMenu (VxFileBrowser::idAddBookmark);
    EXPECT_EQ (rig.p.bookmarks.getProperty ("bookmark4").toString(), other.dir.getFullPathName());

    // Deleting the first and adding again gives a new key; no bookmark is replaced.
    b.handleBrowserMenu (VxFileBrowser::idDeleteBookmarkBase + 0);
    EXPECT_EQ (rig.p.bookmarks.getNumProperties(), 2);
    b.setRoot (rig.tmp.dir);
    b.getTree().clearSelectedItems();
    b.handleBrowserMenu (VxFileBrowser::idAddBookmark);
    EXPECT_EQ (rig.p.bookmarks.getNumProperties(), 3);
    EXPECT_EQ (rig.p.bookmarks.getProperty ("bookmark5").toString(), rig.tmp.dir.getFullPathName());
    EXPECT_EQ (rig.p.bookmarks.getProperty ("bookmark3").toString(), rig.tmp.file ("sub").getFullPathName());

    menu = b.getBrowserMenu();
    // Bookmarks appear by folder name, once to choose and once under Delete Bookmark, in key order
    // bookmark3, bookmark4, bookmark5.
    EXPECT_EQ (textsOf (menu), juce::StringArray ("My Bookmark", "sub", other.dir.getFileName(), rig.tmp.dir.getFileName(),
                                                    "Add Bookmark", "Delete Bookmark", "sub", other.dir.getFileName(),
                                                    rig.tmp.dir.getFileName(), "Change Root"));

    // Choosing a bookmark makes it the root and stores it.
    b.handleBrowserMenu (VxFileBrowser::idBookmarkBase + 1);
    EXPECT_EQ (b.getRoot(), other.dir);
    EXPECT_EQ (rig.p.lastDir.toString(), other.dir.getFullPathName());
}

TEST (FileBrowser, UpStopsAtTheFileSystemRootAndChangeRootIgnoresNonFolders)
{
    BrowserRig rig;
    auto& b = *rig.browser;
    b.upButton.triggerClick();
    pumpMessages (10);
    EXPECT_EQ (b.getRoot(), rig.tmp.dir.getParentDirectory());
    EXPECT_EQ (rig.p.lastDir.toString(), rig.tmp.dir.getParentDirectory().getFullPathName());

    // At the file system root Up has no parent to go to and leaves the root unchanged.
    b.setRoot (juce::File ("/"));
    b.upButton.triggerClick();
    pumpMessages (10);
    EXPECT_EQ (b.getRoot(), juce::File ("/"));

    // A file, a missing path and an empty File are all ignored; only an existing folder becomes
    // the root.
    b.rootFolderChosen (rig.tmp.file ("a.wav"));
    b.rootFolderChosen (rig.tmp.file ("missing"));
    b.rootFolderChosen (juce::File());
    EXPECT_EQ (b.getRoot(), juce::File ("/"));
    b.rootFolderChosen (rig.tmp.dir);
    EXPECT_EQ (b.getRoot(), rig.tmp.dir);

    // A double click on a folder enters it.
    b.fileDoubleClicked (rig.tmp.file ("sub"));
    EXPECT_EQ (b.getRoot(), rig.tmp.file ("sub"));
    EXPECT_EQ (b.rootLabel.getText(), "sub");
}

TEST (FileBrowser, FileMenuPreviewsAndLoads)
{
    BrowserRig rig;
    pumpUntil ([&] { return ! rig.p.firstLoad.load(); });
    auto& b = *rig.browser;
    // An audio file offers preview and load, while a folder offers only a bookmark.
    EXPECT_EQ (textsOf (b.getFileMenu (rig.tmp.file ("a.wav"))), juce::StringArray ("Preview Sample", "Load Sample"));
    EXPECT_EQ (textsOf (b.getFileMenu (rig.tmp.file ("sub"))), juce::StringArray ("Add Bookmark"));
    b.handleFileMenu (rig.tmp.file ("KICK.WAV"), VxFileBrowser::idLoadSample);
    EXPECT_EQ (rig.p.samplePath.toString(), rig.tmp.file ("KICK.WAV").getFullPathName());
    b.handleFileMenu (rig.tmp.file ("a.wav"), VxFileBrowser::idPreviewSample);
    EXPECT_TRUE (rig.p.previewPlayer.waitUntilDecoded (10000));
}

TEST (FileBrowser, StartFolderOfAMissingRootLeavesTheTreeEmpty)
{
    BrowserRig rig;
    // Rebuilds the browser after pointing lastDir at a folder that does not exist.
    rig.p.lastDir.setValue (rig.tmp.file ("gone").getFullPathName());
    rig.makeBrowser();
    EXPECT_EQ (rig.browser->getContents().getNumFiles(), 0);
    EXPECT_EQ (rig.browser->rootLabel.getText(), "--------");
}

TEST (FileBrowser, DamagedBookmarksChangeNothing)
{
    BrowserRig rig;
    rig.p.bookmarks.removeAllProperties (nullptr);
    rig.p.bookmarks.setProperty ("bookmark2", "relative/folder", nullptr);
    // Three damaged entries: a relative path, a missing folder, and a key whose suffix is not a
    // number but which names a real folder.
    rig.p.bookmarks.setProperty ("bookmark9", rig.tmp.file ("gone").getFullPathName(), nullptr);
    rig.p.bookmarks.setProperty ("bookmarkX", rig.tmp.file ("sub").getFullPathName(), nullptr);
    auto& b = *rig.browser;
    EXPECT_EQ (b.getBrowserMenu().getNumItems(), 4);
    for (int i = 0; i < 3; ++i)
    {
        // Indices follow key order: the relative and missing entries leave the root alone, and
        // index 2, bookmarkX, enters sub.
        b.handleBrowserMenu (VxFileBrowser::idBookmarkBase + i);
        if (i < 2)
            EXPECT_EQ (b.getRoot(), rig.tmp.dir) << i;
    }
    EXPECT_EQ (b.getRoot(), rig.tmp.file ("sub"));

    // A new key goes above the highest number, whatever else is stored.
    b.setRoot (rig.tmp.dir);
    b.getTree().clearSelectedItems();
    b.handleBrowserMenu (VxFileBrowser::idAddBookmark);
    // The next key is one above the highest numeric suffix, 9, giving bookmark10; bookmarkX does
    // not count.
    EXPECT_EQ (rig.p.bookmarks.getProperty ("bookmark10").toString(), rig.tmp.dir.getFullPathName());
    EXPECT_EQ (rig.p.bookmarks.getNumProperties(), 4);

    // A relative path is no bookmark even where it would name a folder (the working directory).
    rig.p.bookmarks.removeAllProperties (nullptr);
    rig.p.bookmarks.setProperty ("bookmark1", ".", nullptr);
    // "." would name the working directory, yet it is refused and the root stays where it was.
    b.handleBrowserMenu (VxFileBrowser::idBookmarkBase);
    EXPECT_EQ (b.getRoot(), rig.tmp.dir);
}
