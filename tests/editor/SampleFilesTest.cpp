// Samples chosen in the editor: drops, the previous/next arrows and the missing-sample window.
#include "EditorHarness.h"
#include <gtest/gtest.h>

using namespace vxed;

namespace
{
// Writes a mono 44.1 kHz WAV of `length` frames holding a sine at 0.25 amplitude, so the default
// 4410 frames last a tenth of a second. It returns writeWav's result so each caller can assert
// that the file exists before using it.
bool writeSample (const juce::File& f, int length = 4410)
{
    return writeWav (f, 44100.0, 1, length, [] (int, int i) { return 0.25f * std::sin ((float) i * 0.05f); });
}

// Reads the processor's samplePath as text. When a load is refused or nothing was loaded, it still
// shows the earlier path, or an empty string.
juce::String pathOf (EditorHarness& h) { return h.proc().samplePath.toString(); }
} // namespace

TEST (SampleFiles, ArrowsWalkTheFolderAndWrapBothWays)
{
    TempFolder tmp;
    // 02.WAV checks that an upper-case extension still counts as a sample when the folder is
    // listed.
    for (auto* name : { "01.wav", "02.WAV", "03.wav" })
        ASSERT_TRUE (writeSample (tmp.file (name)));
    // Neither the text file nor the directory named 04.wav may ever be reached by the arrows; the
    // folder list size checked at the end confirms that only the three WAVs are listed.
    tmp.file ("notes.txt").replaceWithText ("not a sample");
    tmp.file ("04.wav").createDirectory(); // a folder that looks like a sample

    EditorHarness h;
    h.proc().loadingNewSample (tmp.file ("01.wav"));
    ASSERT_EQ (pathOf (h), tmp.file ("01.wav").getFullPathName());

    // Each pair is (use the previous button, file expected after the click). Three nexts from 01
    // give 02, 03, then wrap to 01; three previous clicks from 01 wrap to 03, then give 02 and 01.
    const std::pair<bool, const char*> steps[] = { { false, "02.WAV" }, { false, "03.wav" }, { false, "01.wav" },
                                                   { true, "03.wav" },  { true, "02.WAV" },  { true, "01.wav" } };
    for (const auto& [previous, expected] : steps)
    {
        h.click (previous ? h.ed().prevSampleButton : h.ed().nextSampleButton);
        EXPECT_EQ (pathOf (h), tmp.file (expected).getFullPathName()) << (previous ? "previous to " : "next to ") << expected;
        // sampleName keeps the file name only, with the case it has on disk.
        EXPECT_EQ (h.proc().sampleName.toString(), expected);
    }
    EXPECT_EQ (h.ed().folderList.size(), 3);
}

TEST (SampleFiles, ArrowsInAFolderWithOneSampleReloadIt)
{
    TempFolder tmp;
    ASSERT_TRUE (writeSample (tmp.file ("only.wav")));
    EditorHarness h;
    h.proc().loadingNewSample (tmp.file ("only.wav"));
    // With one sample in the folder, both arrows land on that same file.
    for (auto* button : { &h.ed().nextSampleButton, &h.ed().prevSampleButton })
    {
        // The name is overwritten before each click so that seeing "only.wav" again proves the
        // click really reloaded the file.
        h.proc().sampleName.setValue ("changed");
        h.click (*button);
        EXPECT_EQ (pathOf (h), tmp.file ("only.wav").getFullPathName());
        EXPECT_EQ (h.proc().sampleName.toString(), "only.wav"); // loaded again
    }
}

TEST (SampleFiles, ArrowsDoNothingWhenTheCurrentFileIsNotListed)
{
    TempFolder tmp;
    ASSERT_TRUE (writeSample (tmp.file ("a.wav")));
    ASSERT_TRUE (writeSample (tmp.file ("b.wav")));
    EditorHarness h;
    // Each path has no entry among the folder's listed samples: a deleted file, an empty path, a
    // relative path and a file in a folder that does not exist.
    const auto cases = { tmp.file ("gone.wav").getFullPathName(), juce::String(), juce::String ("relative/a.wav"),
                         tmp.file ("nofolder/x.wav").getFullPathName() };
    for (const auto& path : cases)
    {
        h.proc().samplePath.setValue (path);
        h.click (h.ed().nextSampleButton);
        h.click (h.ed().prevSampleButton);
        EXPECT_EQ (pathOf (h), path);
        // The arrows must neither change the path nor raise the missing-sample flag for such
        // paths.
        EXPECT_FALSE (h.proc().sampleMissing.load());
    }
}

TEST (SampleFiles, DropsTakeTheFirstRegularAudioFile)
{
    TempFolder tmp;
    ASSERT_TRUE (writeSample (tmp.file ("KICK.WAV")));
    ASSERT_TRUE (writeSample (tmp.file ("snare.wav")));
    ASSERT_TRUE (writeSample (tmp.file ("Loop.Aif.wav")));
    tmp.file ("notes.txt").replaceWithText ("text");
    tmp.file ("folder.wav").createDirectory();

    const auto f = [&tmp] (const char* name) { return tmp.file (name).getFullPathName(); };
    // Each case pairs the dropped paths with the path expected afterwards, empty when nothing may
    // load. The first regular audio file wins: snare before KICK gives snare; text, folder, then
    // KICK gives KICK; the relative path is skipped, and Loop.Aif.wav counts by its last
    // extension.
    const std::pair<juce::StringArray, juce::String> cases[] = {
        { { f ("KICK.WAV") }, f ("KICK.WAV") },
        { { f ("notes.txt") }, {} },
        { { tmp.dir.getFullPathName() }, {} },
        { { f ("folder.wav") }, {} },
        { { f ("missing.wav") }, {} },
        { { f ("snare.wav"), f ("KICK.WAV") }, f ("snare.wav") },
        { { f ("notes.txt"), tmp.dir.getFullPathName(), f ("KICK.WAV"), f ("snare.wav") }, f ("KICK.WAV") },
        { { "relative.wav", f ("Loop.Aif.wav") }, f ("Loop.Aif.wav") },
    };
    for (const auto& [files, expected] : cases)
    {
        // A fresh harness per case keeps an earlier case's load from standing in for the expected
        // path.
        EditorHarness h;
        // Interest is claimed even for lists that load nothing, so the filtering happens only in
        // filesDropped.
        EXPECT_TRUE (h.ed().isInterestedInFileDrag (files));
        h.ed().filesDropped (files, 10, 10);
        EXPECT_EQ (pathOf (h), expected) << files.joinIntoString (", ");
        EXPECT_EQ (h.ed().getSampleMissingWindow(), nullptr);
    }
}

TEST (SampleFiles, ARefusedSampleIsNotShownAsLoaded)
{
    TempFolder tmp;
    ASSERT_TRUE (writeSample (tmp.file ("good.wav")));
    const auto broken = tmp.file ("broken.wav");
    // The file starts with "RIFF" and carries a .wav name, so it passes the drop filter and can
    // only be refused when it is read.
    broken.replaceWithText ("RIFF but nothing after it");

    EditorHarness h;
    h.ed().filesDropped ({ tmp.file ("good.wav").getFullPathName() }, 0, 0);
    ASSERT_EQ (pathOf (h), tmp.file ("good.wav").getFullPathName());

    h.ed().filesDropped ({ broken.getFullPathName() }, 0, 0);
    // Path and name stay those of the sample that plays; the window says what happened.
    EXPECT_EQ (pathOf (h), tmp.file ("good.wav").getFullPathName());
    EXPECT_EQ (h.proc().sampleName.toString(), "good.wav");
    auto* window = h.ed().getSampleMissingWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->message.startsWith ("broken.wav could not be loaded"));
    EXPECT_TRUE (window->isVisible());
    // The window covers the editor's whole local bounds.
    EXPECT_EQ (window->getBounds(), h.ed().getLocalBounds());
}

namespace
{
// A state naming a sample that is not there, restored as a host restores it.
void restoreStateNaming (EditorHarness& h, const juce::File& sample)
{
    // Takes the current state as XML, replaces only samplepath and packs it in JUCE's binary XML
    // form, so setStateInformation gets the same kind of chunk a host would pass.
    juce::String text;
    h.proc().getStateAsText (text);
    auto xml = juce::parseXML (text);
    xml->setAttribute ("samplepath", sample.getFullPathName());
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
    h.proc().setStateInformation (chunk.getData(), (int) chunk.getSize());
    // The file check runs on a timer after the load: wait for its verdict on the (missing) file.
    pumpUntil ([&] { return h.proc().sampleMissing.load(); });
}
} // namespace

TEST (SampleFiles, MissingSampleWindowOpensWithTheEditorAndCancelClearsTheFlag)
{
    TempFolder tmp;
    // The flag is raised before open(), so the window can only come from the editor's check when
    // it opens.
    EditorHarness h (false);
    restoreStateNaming (h, tmp.file ("gone.wav"));
    ASSERT_TRUE (h.proc().sampleMissing.load());

    h.open();
    auto* window = h.ed().getSampleMissingWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->message, "gone.wav is missing. Please select it manually.");
    EXPECT_EQ (window->getBounds(), h.ed().getLocalBounds());
    EXPECT_EQ (window->c1, juce::Colour (0xff242021));
    EXPECT_EQ (window->c2, juce::Colour (0xffeae8d3));

    // Clicks beside the buttons do nothing.
    clickOn (*window, { 5.0f, 5.0f });
    EXPECT_EQ (h.ed().getSampleMissingWindow(), window);

    // A SafePointer turns null once its component is deleted, so the check below proves that
    // cancel deleted the window rather than hiding it.
    juce::Component::SafePointer<juce::Component> gone (window);
    h.click (window->cancelButton);
    EXPECT_EQ (h.ed().getSampleMissingWindow(), nullptr);
    EXPECT_EQ (gone, nullptr);
    EXPECT_FALSE (h.proc().sampleMissing.load());
    EXPECT_EQ (h.ed().getMissingSampleChooser(), nullptr);

    // It does not come back until a state load finds a file missing again.
    h.close();
    h.open();
    EXPECT_EQ (h.ed().getSampleMissingWindow(), nullptr);
}

TEST (SampleFiles, SelectOpensTheChooserAndAChosenFileLoads)
{
    TempFolder tmp;
    ASSERT_TRUE (writeSample (tmp.file ("found.wav")));
    EditorHarness h;
    // Here the editor is already open, so the window arrives through timers and must be pumped
    // for.
    restoreStateNaming (h, tmp.file ("gone.wav"));
    // The GUI refresh (250 ms) and timer 4 (250 ms more) open the window.
    pumpUntil ([&] { return h.ed().getSampleMissingWindow() != nullptr; });
    auto* window = h.ed().getSampleMissingWindow();
    ASSERT_NE (window, nullptr);

    h.click (window->selectButton);
    EXPECT_EQ (h.ed().getSampleMissingWindow(), nullptr);
    EXPECT_FALSE (h.proc().sampleMissing.load()); // cleared before anything is picked
    auto* chooser = h.ed().getMissingSampleChooser();
    ASSERT_NE (chooser, nullptr);

    // The chooser's continuation: a file that is not there is ignored, a found one loads.
    h.ed().missingSampleFileChosen (tmp.file ("still-gone.wav"));
    EXPECT_EQ (pathOf (h), tmp.file ("gone.wav").getFullPathName());
    h.ed().missingSampleFileChosen ({});
    h.ed().missingSampleFileChosen (tmp.file ("found.wav"));
    EXPECT_EQ (pathOf (h), tmp.file ("found.wav").getFullPathName());
    EXPECT_EQ (h.proc().sampleName.toString(), "found.wav");
    EXPECT_EQ (h.ed().getSampleMissingWindow(), nullptr);

    // Closing the editor with the chooser open leaves nothing behind.
    h.close();
    // Pumping after close lets deferred cleanup run; zero modal components means the chooser did
    // not outlive the editor.
    h.pump (50);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

// The start folder is the missing file's parent if it exists, else the folder of the last loaded
// sample, else the home folder.
TEST (SampleFiles, MissingSampleChooserStartsBesideTheMissingFile)
{
    TempFolder tmp;
    tmp.file ("samples").createDirectory();
    ASSERT_TRUE (writeSample (tmp.file ("samples/loaded.wav")));
    EditorHarness h;

    // The missing file's folder exists.
    h.proc().missingSampleFile = tmp.file ("gone.wav");
    EXPECT_EQ (h.ed().missingSampleStartFolder(), tmp.dir);

    // It does not, and no sample was ever loaded: home.
    h.proc().missingSampleFile = tmp.file ("nowhere/gone.wav");
    EXPECT_EQ (h.ed().missingSampleStartFolder(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));

    // It does not, but a sample was loaded from a folder: that folder.
    h.proc().loadingNewSample (tmp.file ("samples/loaded.wav"));
    // The missing file is set after the load, so the case checked is the fallback to the loaded
    // sample's folder.
    h.proc().missingSampleFile = tmp.file ("nowhere/gone.wav");
    EXPECT_EQ (h.ed().missingSampleStartFolder(), tmp.file ("samples"));
}
