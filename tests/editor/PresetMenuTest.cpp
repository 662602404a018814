/*
 * Tests saving, loading, stepping and pasting presets through the editor's menu handlers against a
 * fresh temporary preset folder. Each preset is a zip with one .vxpreset entry whose XML root is
 * VANDRA, read back with VxPresetFile::read. PresetRig routes the editor's alert and question
 * sinks into string arrays and answers every question at once with replaceAnswer, so no dialog
 * waits on a user. Loads and pastes finish on editor and processor timers, and edits mark the
 * preset name only after the tweak timer, so checks wait on loadDone or editsMarked first. Failure
 * cases check that the old file, path and name stay as they were and that exactly the expected
 * alerts appear.
 */
#include <gtest/gtest.h>

#include "EditorHarness.h"
#include "ProcessorWaits.h"
#include "gui/editor/VxPresetFile.h"
#include "FileSizeCap.h"
#include "ReadOnlyFolder.h"

namespace
{
// An editor whose preset folder is a fresh folder, past the first-load window, recording what the user is told
// and answering questions as set.
struct PresetRig
{
    // The location is set before passing the first-load window, so every later menu build lists
    // only this rig's folder.
    PresetRig()
    {
        h.proc().presetLocation = folder.dir.getFullPathName();
        h.ed().alertSink = [this] (const juce::String& m) { alerts.add (m); };
        // The answer is given inside the sink, so a save that asks has its outcome decided by
        // replaceAnswer at the moment of asking.
        h.ed().questionSink = [this] (const juce::String& q, std::function<void (bool)> answer) {
            questions.add (q);
            answer (replaceAnswer);
        };
        h.passFirstLoadWindow();
    }

    float param (const juce::String& id) { return h.proc().getValueTreeState().getParameter (id)->getValue(); }
    void setParam (const juce::String& id, float normalised)
    {
        h.proc().getValueTreeState().getParameter (id)->setValueNotifyingHost (normalised);
    }

    // The menu id of a preset file in a fresh build of the preset menu.
    int idOf (const juce::File& f)
    {
        // The menu is rebuilt first so the editor's preset list matches the files now in the
        // folder. A file missing from the list gives index -1 and so id 0.
        auto location = h.proc().presetLocation.toString();
        auto current = h.proc().presetFilePath;
        h.ed().getMyPresetPopupMenu (location, current);
        return h.ed().getPresetList().getPaths().indexOf (f.getFullPathName()) + 1;
    }

    void load (const juce::File& f)
    {
        h.ed().menuItemSelected (idOf (f));
        EXPECT_TRUE (loadDone());
    }

    // Until what a load or a paste left to timers has run: the preset name's refresh, the check for a missing
    // sample.
    bool loadDone()
    {
        using E = VandraAudioProcessorEditor;
        // All three must hold at once: the editor's refresh and sample-check timers have stopped
        // and the processor's sample-file check has run.
        return pumpUntil ([this] {
            return ! h.ed().isTimerRunning (E::timerPresetRefresh) && ! h.ed().isTimerRunning (E::timerSampleCheck)
                && timersHaveRun (h.proc(), { VandraAudioProcessor::timerCheckSampleFile });
        });
    }

    // Until the edits' "*" has come (300 ms after the last one).
    bool editsMarked() { return pumpUntilTimersRan (h.proc(), { VandraAudioProcessor::timerPresetTweaked }); }

    vxed::EditorHarness h;
    TempFolder folder;
    juce::StringArray alerts, questions;
    bool replaceAnswer = true;
};

// Names are sorted case-sensitively, so upper case comes first: "Bass.ZIP.zip" sorts before
// "Bass.txt.zip", which sorts before "Bass.zip".
juce::StringArray namesIn (const juce::File& dir)
{
    juce::StringArray names;
    for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

// Three parameter ids whose values the tests set and read back across saves, loads and pastes.
const char* const params[] = { "fx_delay_fb", "out_width", "grid_pitchstep3" };
} // namespace

TEST (PresetMenu, SaveAsWritesOneZipAndLoadingByIdBringsTheStateBack)
{
    PresetRig r;
    r.setParam (params[0], 0.2f);
    r.setParam (params[1], 0.3f);
    r.setParam (params[2], 0.7f);
    ASSERT_TRUE (r.editsMarked()); // before the save
    // Typing "Bass" adds the .zip extension and names the single entry Bass.vxpreset. The preset
    // name, file path and last save folder all follow the new file.
    r.h.ed().saveAsChosen (r.folder.file ("Bass"));

    const auto zip = r.folder.file ("Bass.zip");
    EXPECT_EQ (namesIn (r.folder.dir), juce::StringArray ("Bass.zip"));
    {
        juce::ZipFile z (zip);
        ASSERT_EQ (z.getNumEntries(), 1);
        EXPECT_EQ (z.getEntry (0)->filename, "Bass.vxpreset");
    }
    std::unique_ptr<juce::XmlElement> state;
    ASSERT_TRUE (VxPresetFile::read (zip, "VANDRA", state).wasOk());
    EXPECT_EQ (state->getTagName(), "VANDRA");
    EXPECT_EQ (state->getStringAttribute ("presetName"), "Bass");
    EXPECT_EQ (r.h.proc().presetName.toString(), "Bass");
    EXPECT_EQ (r.h.proc().presetFilePath, zip.getFullPathName());
    EXPECT_EQ (r.h.proc().lastSaveFolder, r.folder.dir.getFullPathName());
    EXPECT_TRUE (r.questions.isEmpty());

    r.setParam (params[0], 0.9f);
    r.setParam (params[1], 0.9f);
    r.setParam (params[2], 0.1f);
    ASSERT_TRUE (r.editsMarked());
    r.load (zip);
    EXPECT_NEAR (r.param (params[0]), 0.2f, 1e-4f);
    // out_width is compared more loosely. The stepped grid parameter is compared with 0.7 passed
    // through its own range, since setting it snaps 0.7 to a legal value.
    EXPECT_NEAR (r.param (params[1]), 0.3f, 1e-2f);
    EXPECT_NEAR (r.param (params[2]), r.h.proc().getValueTreeState().getParameter (params[2])->convertTo0to1 (
                                          r.h.proc().getValueTreeState().getParameter (params[2])->convertFrom0to1 (0.7f)),
                 1e-4f);
    EXPECT_EQ (r.h.proc().presetName.toString(), "Bass");
    EXPECT_TRUE (r.alerts.isEmpty());

    // Save overwrites the current preset: the zip is replaced and holds the new state.
    r.setParam (params[0], 0.6f);
    // Id 100000001 is Save. With a current file it writes over that file without asking.
    r.h.ed().menuItemSelected (100000001);
    EXPECT_EQ (namesIn (r.folder.dir), juce::StringArray ("Bass.zip"));
    r.setParam (params[0], 0.0f);
    r.load (zip);
    EXPECT_NEAR (r.param (params[0]), 0.6f, 1e-4f);
}

TEST (PresetMenu, SaveAsNamesAndTheQuestionBeforeReplacing)
{
    PresetRig r;
    // A typed .vxpreset extension, in any case, is replaced by .zip while the entry keeps the
    // typed name. .zip counts only in lower case, so "Bass.ZIP" and "Bass.txt" both gain .zip.
    struct Case
    {
        const char* typed;
        const char* zip;
        const char* entry;
        const char* name;
    } cases[] = { { "Bass.zip", "Bass.zip", "Bass.vxpreset", "Bass" },
                  { "Bass.VXPRESET", "Bass.zip", "Bass.VXPRESET", "Bass" },
                  { "Bass.ZIP", "Bass.ZIP.zip", "Bass.ZIP.vxpreset", "Bass.ZIP" },
                  { "Bass.txt", "Bass.txt.zip", "Bass.txt.vxpreset", "Bass.txt" } };
    for (const auto& c : cases)
    {
        // Deleting the target first means no replace question is asked, which the empty-questions
        // check after the loop relies on.
        r.folder.file (c.zip).deleteFile();
        r.h.ed().saveAsChosen (r.folder.file (c.typed));
        juce::ZipFile z (r.folder.file (c.zip));
        ASSERT_EQ (z.getNumEntries(), 1) << c.typed;
        EXPECT_EQ (z.getEntry (0)->filename, c.entry);
        EXPECT_EQ (r.h.proc().presetName.toString(), c.name);
    }
    EXPECT_EQ (namesIn (r.folder.dir), juce::StringArray ("Bass.ZIP.zip", "Bass.txt.zip", "Bass.zip"));
    EXPECT_TRUE (r.questions.isEmpty());

    // Typing "Bass" while Bass.zip exists asks first; "Cancel" keeps the old file.
    juce::MemoryBlock before;
    ASSERT_TRUE (r.folder.file ("Bass.zip").loadFileAsData (before));
    r.setParam (params[0], 0.77f);
    r.replaceAnswer = false;
    // With replaceAnswer false the question is answered Cancel, and the file keeps its earlier
    // bytes despite the edit to 0.77.
    r.h.ed().saveAsChosen (r.folder.file ("Bass"));
    ASSERT_EQ (r.questions.size(), 1);
    EXPECT_TRUE (r.questions[0].contains ("Bass.zip"));
    juce::MemoryBlock after;
    ASSERT_TRUE (r.folder.file ("Bass.zip").loadFileAsData (after));
    EXPECT_EQ (before, after);

    r.replaceAnswer = true;
    r.h.ed().saveAsChosen (r.folder.file ("Bass"));
    EXPECT_EQ (r.questions.size(), 2);
    std::unique_ptr<juce::XmlElement> state;
    ASSERT_TRUE (VxPresetFile::read (r.folder.file ("Bass.zip"), "VANDRA", state).wasOk());
    EXPECT_NEAR (state->getDoubleAttribute (params[0]), 0.77, 1e-3);

    // A cancelled chooser changes nothing.
    r.h.ed().saveAsChosen (juce::File());
    EXPECT_EQ (r.questions.size(), 2);
}

TEST (PresetMenu, FailedSaveKeepsTheOldFileNameAndPathAndTellsTheUser)
{
    PresetRig r;
    r.h.ed().saveAsChosen (r.folder.file ("Keep"));
    const auto zip = r.folder.file ("Keep.zip");
    juce::MemoryBlock before;
    ASSERT_TRUE (zip.loadFileAsData (before));
    // The edit marker is put on the name by hand, so the check below can see the name kept exactly
    // as it was.
    r.h.proc().presetName = "Keep*";

    // While the cap is in place, both the Save and the Save As fail, as the two alerts show.
    // Restoring it before the checks lets the old file be read back.
    FileSizeCap cap (64);
    ASSERT_TRUE (cap.ok);
    r.h.ed().menuItemSelected (100000001);        // Save over Keep.zip
    r.h.ed().saveAsChosen (r.folder.file ("New")); // and a new one
    cap.restore();

    juce::MemoryBlock after;
    ASSERT_TRUE (zip.loadFileAsData (after));
    EXPECT_EQ (before, after);
    EXPECT_EQ (namesIn (r.folder.dir), juce::StringArray ("Keep.zip"));
    EXPECT_EQ (r.h.proc().presetName.toString(), "Keep*");
    EXPECT_EQ (r.h.proc().presetFilePath, zip.getFullPathName());
    ASSERT_EQ (r.alerts.size(), 2);
    EXPECT_TRUE (r.alerts[0].contains ("not saved"));
}

TEST (PresetMenu, ReadOnlyPresetFolderKeepsTheOldZipAndTellsTheUser)
{
    PresetRig r;
    r.h.ed().saveAsChosen (r.folder.file ("Keep"));
    const auto zip = r.folder.file ("Keep.zip");
    juce::MemoryBlock before;
    ASSERT_TRUE (zip.loadFileAsData (before));
    r.setParam (params[0], 0.9f);
    ASSERT_TRUE (r.editsMarked());
    const auto name = r.h.proc().presetName.toString();
    {
        // The folder is read-only only inside this block, and write access returns when the block
        // ends.
        ScopedReadOnlyFolder readOnly (r.folder.dir);
        if (! readOnly.isReadOnly())
            GTEST_SKIP() << "this file system cannot make the folder read-only";
        r.h.ed().menuItemSelected (100000001);
    }
    juce::MemoryBlock after;
    ASSERT_TRUE (zip.loadFileAsData (after));
    EXPECT_EQ (before, after);
    EXPECT_EQ (namesIn (r.folder.dir), juce::StringArray ("Keep.zip"));
    EXPECT_EQ (r.h.proc().presetName.toString(), name);
    ASSERT_EQ (r.alerts.size(), 1);
    EXPECT_TRUE (r.alerts[0].contains ("Keep.zip"));
}

TEST (PresetMenu, DamagedForeignOrHugePresetsChangeNothing)
{
    PresetRig r;
    r.h.ed().saveAsChosen (r.folder.file ("Good"));
    // This edit is left unsaved, so any load that went through would overwrite 0.4.
    r.setParam (params[0], 0.4f);
    const auto name = r.h.proc().presetName.toString();

    juce::XmlElement foreign ("fxchain");
    // A well-formed preset zip whose root tag is not VANDRA.
    ASSERT_TRUE (VxPresetFile::write (r.folder.file ("foreign.zip"), "foreign.vxpreset", foreign).wasOk());
    r.folder.file ("text.zip").replaceWithText ("not a zip at all");
    {
        juce::ZipFile::Builder b;
        juce::FileOutputStream out (r.folder.file ("empty.zip"));
        b.writeToStream (out, nullptr);
    }
    {
        // A 100 MiB entry of one repeated byte, compressed at level 1, so the zip on disk stays
        // small while its content is huge.
        juce::MemoryBlock huge (100 * 1024 * 1024, true);
        std::memset (huge.getData(), 'a', huge.getSize());
        juce::ZipFile::Builder b;
        b.addEntry (new juce::MemoryInputStream (huge, false), 1, "huge.vxpreset", juce::Time::getCurrentTime());
        juce::FileOutputStream out (r.folder.file ("huge.zip"));
        b.writeToStream (out, nullptr);
    }

    for (auto* bad : { "foreign.zip", "text.zip", "empty.zip", "huge.zip" })
    {
        r.alerts.clear();
        // load() takes the id from the rebuilt menu, so each bad file is chosen as a real menu
        // entry. Each one costs one alert and leaves the value, path and name as they were.
        r.load (r.folder.file (bad));
        EXPECT_NEAR (r.param (params[0]), 0.4f, 1e-4f) << bad;
        EXPECT_EQ (r.h.proc().presetFilePath, r.folder.file ("Good.zip").getFullPathName()) << bad;
        EXPECT_EQ (r.alerts.size(), 1) << bad;
    }
    // startsWith allows the edit marker that the unsaved change may have added to the name.
    EXPECT_TRUE (r.h.proc().presetName.toString().startsWith ("Good"));
    juce::ignoreUnused (name);
}

TEST (PresetMenu, ArrowsWrapOverThreePresets)
{
    PresetRig r;
    for (auto* n : { "a", "b", "c" })
        r.h.ed().saveAsChosen (r.folder.file (n));
    const auto path = [&] (const char* n) { return r.folder.file (n).getFullPathName(); };
    EXPECT_EQ (r.h.proc().presetFilePath, path ("c.zip"));

    // Arrow 1 steps forward and wraps from the last file, c, to the first, a. Arrow 0 steps back
    // and wraps from a to c.
    r.h.ed().presetArrow (1);
    EXPECT_EQ (r.h.proc().presetFilePath, path ("a.zip"));
    EXPECT_EQ (r.h.proc().presetName.toString(), "a");
    r.h.ed().presetArrow (0);
    EXPECT_EQ (r.h.proc().presetFilePath, path ("c.zip"));
    r.h.ed().presetArrow (0);
    EXPECT_EQ (r.h.proc().presetFilePath, path ("b.zip"));

    // The current preset is ticked in the menu.
    auto location = r.h.proc().presetLocation.toString();
    auto current = r.h.proc().presetFilePath;
    const auto menu = r.h.ed().getMyPresetPopupMenu (location, current);
    int ticked = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    // The list is sorted a, b, c and ids are index + 1, so the ticked current file b has id 2.
    EXPECT_EQ (ticked, 2);

    // After "Initialize All Param Values" the arrows do nothing and Save opens the chooser.
    r.h.ed().menuItemSelected (100000003);
    EXPECT_EQ (r.h.proc().presetName.toString(), "init*");
    EXPECT_TRUE (r.h.proc().presetFilePath.isEmpty());
    r.h.ed().presetArrow (1);
    EXPECT_TRUE (r.h.proc().presetFilePath.isEmpty());
    EXPECT_EQ (r.h.ed().saveChooser, nullptr);
    r.h.ed().menuItemSelected (100000001);
    EXPECT_NE (r.h.ed().saveChooser, nullptr);
}

TEST (PresetMenu, CopyAndPasteBringTheStateBackAndJunkChangesNothing)
{
    PresetRig r;
    r.setParam (params[0], 0.25f);
    // 100000015 copies the state to the clipboard and 100000016 pastes it back.
    r.h.ed().menuItemSelected (100000015);
    r.setParam (params[0], 0.75f);
    r.h.ed().menuItemSelected (100000016);
    EXPECT_TRUE (r.loadDone());
    EXPECT_NEAR (r.param (params[0]), 0.25f, 1e-4f);

    juce::String cut;
    r.h.proc().getStateAsText (cut);
    // Cuts the state text one character before the fx_delay_fb attribute, leaving an element that
    // never closes.
    cut = cut.substring (0, cut.indexOf ("fx_delay_fb") - 1);
    // None of these is a complete VANDRA state: nothing, plain text, another root tag holding a
    // known parameter name, a bare opening tag, and a cut-off state. None may move the value from
    // 0.25.
    for (const juce::String junk : { juce::String(), juce::String ("junk text"), juce::String ("<fxchain fx_delay_fb=\"0.9\"/>"),
                                     juce::String ("<VANDRA"), cut })
    {
        juce::SystemClipboard::copyTextToClipboard (junk);
        r.h.ed().menuItemSelected (100000016);
        EXPECT_TRUE (r.loadDone()) << junk;
        EXPECT_NEAR (r.param (params[0]), 0.25f, 1e-4f) << junk;
    }
}

TEST (PresetMenu, PasteOfAStateWithAMissingSampleOpensTheWindow)
{
    PresetRig r;
    juce::String text;
    r.h.proc().getStateAsText (text);
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // Points the sample path into a folder that was never made, so the file cannot exist.
    xml->setAttribute ("samplepath", r.folder.file ("gone/Break.wav").getFullPathName());
    juce::SystemClipboard::copyTextToClipboard (xml->toString());
    r.h.ed().menuItemSelected (100000016);
    // The window comes from a timer after the paste, so the test waits for it to appear.
    EXPECT_TRUE (pumpUntil ([&r] { return r.h.ed().getSampleMissingWindow() != nullptr; }));
    ASSERT_NE (r.h.ed().getSampleMissingWindow(), nullptr);
    EXPECT_TRUE (r.h.ed().getSampleMissingWindow()->isVisible());
}
