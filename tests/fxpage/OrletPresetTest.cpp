/*
 * Tests for the effects page's .orlet preset files. A save writes an fxchain document: its root
 * holds the chain order and preset name, and one child per effect holds that effect's parameters.
 * A load from the preset menu brings them back into the host parameters. Each test builds an
 * FxPageRig and records dialogs, calls the page's menu and save handlers directly, and pumps
 * messages so timers finish before checking values. getMyPresetMenu must run before
 * presetMenuItemChosen or the arrows, because it fills presetFiles, which those calls index. The
 * tests also cover folder scanning, bad files, failed writes, and opening the folder.
 */
#include "FxPageRig.h"
#include "gui/fx/VxPresetFiles.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Makes a folder unwritable, for root too (the immutable flag binds where permissions do not).
struct ReadOnlyFolder
{
    // Root ignores permission bits, so for root the immutable flag is what actually blocks writes.
    // It is only tried when the effective user is root.
    explicit ReadOnlyFolder (const juce::File& f) : path (f.getFullPathName().toStdString())
    {
        ::chmod (path.c_str(), 0555);
        if (::geteuid() == 0)
            immutable = setImmutable (true);
    }
    // Clears the flag before restoring mode 0755, and only if this object set it, so the temporary
    // folder can be deleted afterwards.
    ~ReadOnlyFolder()
    {
        if (immutable)
            setImmutable (false);
        ::chmod (path.c_str(), 0755);
    }
    // Reads the directory's inode flags, then sets or clears only the immutable bit and writes
    // them back. It returns false if the open or either ioctl fails, and the descriptor is closed
    // once the open has succeeded.
    bool setImmutable (bool on)
    {
        const int fd = ::open (path.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close (fd);
        return ok;
    }
    // A non-root user is blocked by mode 0555 alone. Root is blocked only if the immutable flag
    // took effect, so a false result means the test must be skipped.
    bool works() const { return ::geteuid() != 0 || immutable; }
    std::string path;
    // True only when this object set the flag itself, so the destructor never clears a flag it did
    // not set.
    bool immutable = false;
};

// Creates the parent first so nested paths such as "A/B/inB.orlet" can be written. A failed
// ASSERT_TRUE here returns from this helper only, not from the calling test.
void writeText (const juce::File& f, const juce::String& text)
{
    f.getParentDirectory().createDirectory();
    ASSERT_TRUE (f.replaceWithText (text));
}

// Names are kept in the element's stored order, so comparing the arrays checks both which
// attributes exist and their order.
juce::StringArray attributeNames (const juce::XmlElement& e)
{
    juce::StringArray names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));
    return names;
}

// The iterator is recursive, so submenu headers and their items appear in one flat list.
// Separators become "-". Ids are collected only for items with no submenu, so the folder entries
// "A" and "B" add text but no id.
juce::StringArray menuTexts (const juce::PopupMenu& menu, std::vector<int>* ids = nullptr)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();
        texts.add (item.isSeparator ? "-" : item.text);
        if (ids != nullptr && item.subMenu == nullptr && ! item.isSeparator)
            ids->push_back (item.itemID);
    }
    return texts;
}
} // namespace

TEST (OrletPresets, SaveAndLoadRoundTrip)
{
    FxPageRig rig;
    DialogRecorder dialogs;
    auto& page = *rig.page;
    rig.setHost ("fx_eq_onoff", 1.0f);
    rig.setHost ("fx_eq_logain", 0.25f);
    rig.setHost ("fx_drive_hp", 0.2f);
    rig.setHost ("fx_drive_lp", 0.3f);
    rig.setHost ("fx_drive_dw", 0.4f);
    rig.setHost ("fx_lofi_mode", 0.6666f);
    rig.setHost ("fx_delay_fbx", 1.0f);
    rig.processor.fxOrderChanged ("TB:7 6 5 4 3 2 1");
    pumpMessages (30);

    // The name has no extension, so the save appends ".orlet". The next line expects exactly that
    // file.
    page.saveAsFileChosen (rig.presets.file ("Chain One"), &page);
    const auto file = rig.presets.file ("Chain One.orlet");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (page.currentPresetFile, file.getFullPathName());
    EXPECT_EQ (page.presetButton.getButtonText(), "Chain One");
    EXPECT_EQ (rig.processor.fxPresetName, "Chain One");

    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "fxchain");
    // Only the order and name sit on the root; every effect parameter is in a child element.
    EXPECT_EQ (attributeNames (*xml), juce::StringArray ("fxorder", "presetname"));
    EXPECT_EQ (xml->getStringAttribute ("fxorder"), "TB:7 6 5 4 3 2 1");
    EXPECT_EQ (xml->getStringAttribute ("presetname"), "Chain One");
    juce::StringArray children;
    for (auto* c : xml->getChildIterator())
        children.add (c->getTagName());
    // The children stay in this fixed sequence even though the chain order was just set to the
    // reverse "TB:7 6 5 4 3 2 1".
    EXPECT_EQ (children, juce::StringArray ("eq", "comp", "lofi", "drive", "comb", "delay", "reverb"));
    EXPECT_EQ (attributeNames (*xml->getChildByName ("eq")),
               juce::StringArray ("fx_eq_onoff", "fx_eq_logain", "fx_eq_midgain", "fx_eq_higain", "fx_eq_lofreq",
                                  "fx_eq_midfreq", "fx_eq_hifreq"));
    EXPECT_EQ (attributeNames (*xml->getChildByName ("delay")),
               juce::StringArray ("fx_delay_onoff", "fx_delay_timel", "fx_delay_timer", "fx_delay_fb", "fx_delay_hp",
                                  "fx_delay_lp", "fx_delay_gain", "fx_delay_timelsync", "fx_delay_timersync",
                                  "fx_delay_fbx", "fx_delay_mix"));
    // Under the drive element the stored names are shifted from the host ids: 0.2, set on
    // fx_drive_hp, is stored as fx_drive_dw. The load below maps each value back to the id it was
    // set on.
    auto* drive = xml->getChildByName ("drive");
    EXPECT_NEAR (drive->getDoubleAttribute ("fx_drive_dw"), 0.2, 1e-6); // the high-pass knob
    EXPECT_NEAR (drive->getDoubleAttribute ("fx_drive_hp"), 0.3, 1e-6); // the low-pass knob
    EXPECT_NEAR (drive->getDoubleAttribute ("fx_drive_lp"), 0.4, 1e-6); // the dry/wet knob
    // The mode is written as the choice index "2.0", not the normalized 0.6666. The reload still
    // gives 0.6666 within 1e-5.
    EXPECT_EQ (xml->getChildByName ("lofi")->getStringAttribute ("fx_lofi_mode"), "2.0");
    EXPECT_EQ (xml->getChildByName ("eq")->getStringAttribute ("fx_eq_onoff"), "1.0");

    // everything elsewhere, then the file brings it back
    for (auto* id : { "fx_eq_onoff", "fx_eq_logain", "fx_drive_hp", "fx_drive_lp", "fx_drive_dw", "fx_lofi_mode",
                      "fx_delay_fbx" })
        rig.setHost (id, 0.0f);
    rig.processor.fxOrderChanged ("TB:1 2 3 4 5 6 7");
    pumpMessages (30);
    // A different name here means the "Chain One" checked after the load must have come from the
    // file.
    page.presetNameValue = "other";

    page.getMyPresetMenu();
    ASSERT_EQ (page.presetFiles.size(), 1);
    page.presetMenuItemChosen (VxPresetMenuHandler::idFirstFile);
    pumpMessages (30);
    EXPECT_FLOAT_EQ (rig.value ("fx_eq_onoff"), 1.0f);
    EXPECT_NEAR (rig.value ("fx_eq_logain"), 0.25f, 1e-5f);
    EXPECT_NEAR (rig.value ("fx_drive_hp"), 0.2f, 1e-5f);
    EXPECT_NEAR (rig.value ("fx_drive_lp"), 0.3f, 1e-5f);
    EXPECT_NEAR (rig.value ("fx_drive_dw"), 0.4f, 1e-5f);
    EXPECT_NEAR (rig.value ("fx_lofi_mode"), 0.6666f, 1e-5f);
    EXPECT_FLOAT_EQ (rig.value ("fx_delay_fbx"), 1.0f);
    EXPECT_EQ (rig.processor.fxOrder.toString(), "TB:7 6 5 4 3 2 1");
    EXPECT_EQ (page.presetNameValue.toString(), "Chain One");
    EXPECT_TRUE (dialogs.messages.isEmpty());

    // an overwrite asks first and keeps the name
    rig.setHost ("fx_eq_logain", 0.75f);
    // With a current file, idSave overwrites it after one question. The file holds 0.75
    // afterwards, so the save went ahead.
    page.presetSaveHandler (VxPresetMenuHandler::idSave, &page);
    EXPECT_EQ (dialogs.questions, juce::StringArray ("Overwrite existing file?"));
    xml = juce::parseXML (file);
    EXPECT_NEAR (xml->getChildByName ("eq")->getDoubleAttribute ("fx_eq_logain"), 0.75, 1e-6);
    EXPECT_EQ (xml->getStringAttribute ("presetname"), "Chain One");

    // a name already ending in the extension in capitals keeps it
    page.saveAsFileChosen (rig.presets.file ("Loud.ORLET"), &page);
    EXPECT_TRUE (rig.presets.file ("Loud.ORLET").existsAsFile());
    EXPECT_FALSE (rig.presets.file ("Loud.ORLET.orlet").exists());
    EXPECT_EQ (page.presetButton.getButtonText(), "Loud");
}

TEST (OrletPresets, MenuListsNestedFoldersAndArrowsWrap)
{
    FxPageRig rig;
    DialogRecorder dialogs;
    auto& page = *rig.page;

    // No preset files exist yet, so only the fixed actions show.
    auto menu = page.getMyPresetMenu();
    // the framework folds the two separators around an empty listing into one
    EXPECT_EQ (menuTexts (menu).joinIntoString ("|"), "Save|Save as...|-|Open Preset Folder|Set Preset Folder");

    const char* chain = "<fxchain fxorder=\"TB:1 2 3 4 5 6 7\" presetname=\"x\"/>";
    writeText (rig.presets.file ("A/inA.orlet"), chain);
    writeText (rig.presets.file ("A/B/inB.orlet"), chain);
    writeText (rig.presets.file ("Bass.ORLET"), chain);
    writeText (rig.presets.file ("notes.txt"), "x");
    // The text file and the hidden file must not be listed. "Bass.ORLET" must be, because the
    // extension is matched without regard to case.
    writeText (rig.presets.file (".hidden.orlet"), chain);

    std::vector<int> ids;
    menu = page.getMyPresetMenu();
    const auto texts = menuTexts (menu, &ids);
    // Folders become submenus ahead of the top-level files, and B is nested inside A. This gives
    // the file order inA, inB, Bass.
    EXPECT_EQ (texts.joinIntoString ("|"), "Save|Save as...|-|A|inA|B|inB|Bass|-|Open Preset Folder|Set Preset Folder");
    // Save and Save as take 1000 and 1001, Open and Set take 1002 and 1003, and the three files
    // follow from 1004 in menu order.
    EXPECT_EQ (ids, (std::vector<int> { 1000, 1001, 1004, 1005, 1006, 1002, 1003 }));
    ASSERT_EQ (page.presetFiles.size(), 3);
    EXPECT_TRUE (page.presetFiles[2].endsWith ("Bass.ORLET"));

    // arrows wrap both ways; with no current file "<" takes the first
    EXPECT_EQ (page.presetSelectArrow (false, {}), 0);
    EXPECT_EQ (page.presetSelectArrow (true, page.presetFiles[2]), 0);
    EXPECT_EQ (page.presetSelectArrow (false, page.presetFiles[0]), 2);
    EXPECT_EQ (page.presetSelectArrow (true, page.presetFiles[0]), 1);
    // A current file that is not in the list behaves as if before the start when going forward and
    // past the end when going back, so next gives 0 and previous gives 2.
    EXPECT_EQ (page.presetSelectArrow (true, "/gone.orlet"), 0);
    EXPECT_EQ (page.presetSelectArrow (false, "/gone.orlet"), 2);

    // No current file is set, so ">" takes index 0. Then "<" from index 0 wraps to index 2.
    page.presetArrowClicked (true);
    EXPECT_EQ (page.currentPresetFile, page.presetFiles[0]);
    page.presetArrowClicked (false);
    EXPECT_EQ (page.currentPresetFile, page.presetFiles[2]);
}

TEST (OrletPresets, BadFilesChangeNothing)
{
    FxPageRig rig;
    DialogRecorder dialogs;
    auto& page = *rig.page;
    rig.setHost ("fx_eq_logain", 0.3f);
    rig.processor.fxOrderChanged ("TB:2 1 3 4 5 6 7");
    pumpMessages (30);

    // Apart from its size this document is valid, so its rejection can only come from the byte
    // cap.
    juce::String big = "<fxchain fxorder=\"TB:1 2 3 4 5 6 7\"><eq fx_eq_logain=\"0.9\"/>";
    while (big.length() < (int) vxpreset::maxPresetFileBytes + 10)
        big << "<!-- padding padding padding padding padding padding -->";
    big << "</fxchain>";

    struct Case { const char* name; juce::String text; };
    const Case cases[] = {
        { "corrupt.orlet", "<fxchain fxorder=\"TB:1 2 3 4 5 6 7\"><eq fx_eq_logain=\"0.9\"" },
        { "foreign.orlet", "<groove grv_adj1=\"0.1\"><eq fx_eq_logain=\"0.9\"/></groove>" },
        { "oversized.orlet", big },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dialogs.messages.clear();
        writeText (rig.presets.file (c.name), c.text);
        page.getMyPresetMenu();
        const int index = page.presetFiles.indexOf (rig.presets.file (c.name).getFullPathName());
        ASSERT_GE (index, 0);
        // A name no load would set, so a failed load that leaves it untouched is visible.
        page.currentPresetFile = "before";
        page.presetMenuItemChosen (VxPresetMenuHandler::idFirstFile + index);
        pumpMessages (20);
        EXPECT_NEAR (rig.value ("fx_eq_logain"), 0.3f, 1e-6f);
        EXPECT_EQ (rig.processor.fxOrder.toString(), "TB:2 1 3 4 5 6 7");
        EXPECT_EQ (page.currentPresetFile, "before");
        // Each kind of bad file tells the user exactly once.
        EXPECT_EQ (dialogs.messages.size(), 1);
        rig.presets.file (c.name).deleteFile();
    }
}

TEST (OrletPresets, ReorderedAndPartialFilesApplyByName)
{
    FxPageRig rig;
    DialogRecorder dialogs;
    auto& page = *rig.page;
    // These start away from their defaults so that the NaN and the missing value below prove a
    // reset to 0.5, not a kept value.
    rig.setHost ("fx_eq_midgain", 0.2f);
    rig.setHost ("fx_rev_mix", 0.1f);

    // Every step in "TB:1 1 1 1 1 1 1" is 1, which is the broken order the last check expects to
    // be ignored.
    writeText (rig.presets.file ("mixed.orlet"),
               "<fxchain fxorder=\"TB:1 1 1 1 1 1 1\" presetname=\"Mixed\">"
               "<reverb fx_rev_onoff=\"1.0\" fx_rev_pre=\"0.8\" fx_rev_dec=\"0.7\" fx_rev_damp=\"0.6\" fx_rev_gain=\"0.5\"/>"
               "<eq fx_eq_onoff=\"1.0\" fx_eq_logain=\"0.9\" fx_eq_midgain=\"NaN\" fx_eq_higain=\"1e9\"/>"
               "</fxchain>");
    page.getMyPresetMenu();
    page.presetMenuItemChosen (VxPresetMenuHandler::idFirstFile);
    pumpMessages (20);

    EXPECT_NEAR (rig.value ("fx_rev_pre"), 0.8f, 1e-5f); // the first child went to the reverb, by its name
    EXPECT_NEAR (rig.value ("fx_eq_logain"), 0.9f, 1e-5f);
    EXPECT_FLOAT_EQ (rig.value ("fx_eq_midgain"), 0.5f); // NaN: the default
    EXPECT_FLOAT_EQ (rig.value ("fx_eq_higain"), 1.0f);  // clamped
    EXPECT_FLOAT_EQ (rig.value ("fx_rev_mix"), 0.5f);    // missing: the default, not 0
    EXPECT_FLOAT_EQ (rig.value ("fx_eq_lofreq"), 0.5f);
    EXPECT_EQ (rig.processor.fxOrder.toString(), "TB:1 2 3 4 5 6 7"); // a broken order keeps the current one
    EXPECT_EQ (page.presetButton.getButtonText(), "Mixed");
}

TEST (OrletPresets, FailedSaveKeepsTheOldFileAndTellsTheUser)
{
    FxPageRig rig;
    DialogRecorder dialogs;
    auto& page = *rig.page;
    page.saveAsFileChosen (rig.presets.file ("Keep"), &page);
    const auto file = rig.presets.file ("Keep.orlet");
    const auto original = file.loadFileAsString();
    ASSERT_TRUE (original.isNotEmpty());

    {
        // The scope ends before the checks, so the folder is writable again when they run, and
        // also when the test is skipped.
        ReadOnlyFolder readOnly (rig.presets.dir);
        if (! readOnly.works())
            GTEST_SKIP() << "no way to make a folder read-only here";
        rig.setHost ("fx_eq_logain", 0.9f);
        // Both the overwrite and the new save fail, one message each, which gives the two messages
        // counted below.
        page.presetSaveHandler (VxPresetMenuHandler::idSave, &page);
        page.saveAsFileChosen (rig.presets.file ("New"), &page);
    }

    EXPECT_EQ (file.loadFileAsString(), original);
    EXPECT_FALSE (rig.presets.file ("New.orlet").exists());
    EXPECT_EQ (page.currentPresetFile, file.getFullPathName());
    EXPECT_EQ (page.presetButton.getButtonText(), "Keep");
    EXPECT_EQ (dialogs.messages.size(), 2);
    // Counting only non-hidden entries, just Keep.orlet is left in the folder.
    EXPECT_EQ (rig.presets.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
}

TEST (OrletPresets, FolderItemsAreSafe)
{
    FxPageRig rig;
    auto& page = *rig.page;
    DialogRecorder dialogs;
    // Through a shell this name would run "touch x" in the current directory, so a stray file x is
    // the sign that a shell saw it.
    const auto odd = rig.presets.dir.getChildFile ("a;touch x");
    odd.createDirectory();
    page.presetFolder = odd.getFullPathName();
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // The current directory is moved here so a shell-run "touch x" would land where the later
    // check looks.
    rig.presets.dir.setAsCurrentWorkingDirectory();
    {
        // the folder goes to the opener as one argument
        LaunchRecorder launcher;
        page.presetMenuItemChosen (VxPresetMenuHandler::idOpenFolder);
        // A recorded launch is the program and its single argument, joined by a newline.
        EXPECT_EQ (launcher.launches, juce::StringArray ("xdg-open\n" + odd.getFullPathName()));
    }
    // and through the real launcher no shell ever sees it
    page.presetMenuItemChosen (VxPresetMenuHandler::idOpenFolder);
    // Gives the real launch time to run before the working directory is restored and the folders
    // are checked for x.
    pumpMessages (300);
    cwd.setAsCurrentWorkingDirectory();
    EXPECT_FALSE (rig.presets.dir.getChildFile ("x").exists());
    EXPECT_FALSE (odd.getChildFile ("x").exists());

    LaunchRecorder launcher;
    dialogs.messages.clear();
    // A folder that does not exist produces a message and no launch.
    page.presetFolder = rig.presets.file ("missing").getFullPathName();
    page.presetMenuItemChosen (VxPresetMenuHandler::idOpenFolder);
    EXPECT_EQ (dialogs.messages, juce::StringArray ("Preset folder not found"));
    EXPECT_TRUE (launcher.launches.isEmpty());

    // only a folder is taken as the preset folder
    const auto before = page.presetFolder;
    writeText (rig.presets.file ("plain.txt"), "x");
    // Neither a plain file nor an empty File is taken as the preset folder.
    page.presetFolderChosen (rig.presets.file ("plain.txt"));
    page.presetFolderChosen (juce::File());
    EXPECT_EQ (page.presetFolder, before);
    page.presetFolderChosen (rig.presets.dir);
    EXPECT_EQ (page.presetFolder, rig.presets.dir.getFullPathName());
    // Choosing a folder also stores it on the processor.
    EXPECT_EQ (rig.processor.presetLocationFxChain, rig.presets.dir.getFullPathName());
}

TEST (OrletPresets, SymlinkLoopsAndDeepFoldersEndTheScan)
{
    TempFolder root;
    root.file ("A").createDirectory();
    // The link points back at the root, so a scan that follows links without limit would never
    // end.
    ASSERT_EQ (::symlink (root.dir.getFullPathName().toRawUTF8(), root.file ("A/loop").getFullPathName().toRawUTF8()), 0);
    auto deep = root.file ("D");
    // Twenty nested levels, deeper than the scan goes, so deep.orlet must not be found.
    for (int i = 0; i < 20; ++i)
        deep = deep.getChildFile ("d" + juce::String (i));
    deep.createDirectory();
    deep.getChildFile ("deep.orlet").replaceWithText ("<fxchain/>");
    root.file ("A/a.Orlet").replaceWithText ("<fxchain/>");
    // A FIFO with a preset extension; trying to read it as a file would block.
    ASSERT_EQ (::mkfifo (root.file ("fifo.orlet").getFullPathName().toRawUTF8(), 0644), 0);

    const auto listing = vxpreset::scanFolder (root.dir, ".orlet");
    EXPECT_LE ((int) listing.groups.size(), 1 + vxpreset::maxFolderDepth);
    int files = 0;
    for (auto& g : listing.groups)
        files += g.files.size();
    EXPECT_EQ (files, 1); // a.Orlet; the deep file lies below the cap
    EXPECT_TRUE (listing.topFiles.isEmpty()); // a FIFO is no preset
}

TEST (OrletPresets, ChooserWildcardsCoverEveryCase)
{
    // Every upper- and lower-case spelling of each extension: 2^3 = 8 for "mid" and 2^4 = 16 for
    // "midi".
    const auto patterns = juce::StringArray::fromTokens (vxpreset::wildcardsIgnoringCase ({ "mid", "midi" }), ";", "");
    EXPECT_EQ (patterns.size(), 8 + 16);
    for (auto* name : { "groove.mid", "GROOVE.MID", "a.Midi", "b.mIdI" })
    {
        bool matched = false;
        // matchesWildcard is called with case-insensitivity off, so each spelling must match one
        // of the generated patterns itself.
        for (const auto& p : patterns)
            matched = matched || juce::String (name).matchesWildcard (p, false);
        EXPECT_TRUE (matched) << name;
    }
    EXPECT_FALSE (juce::String ("x.mdi").matchesWildcard (patterns[0], false));
}

// The disk fills up during an overwrite (a file-size limit makes every write past it fail, also for root,
// where a read-only folder would block the delete of the old file as well): the old file stays byte for byte,
// the user is told, and no temporary file is left.
TEST (OrletPresets, FullDiskDuringAnOverwriteKeepsTheOldFile)
{
    FxPageRig rig;
    DialogRecorder dialogs;
    auto& page = *rig.page;
    page.saveAsFileChosen (rig.presets.file ("Keep"), &page);
    const auto file = rig.presets.file ("Keep.orlet");
    // The value changes after the first save, so the overwrite's content differs from the file on
    // disk, and unchanged bytes show the write never landed.
    rig.setHost ("fx_eq_logain", 0.9f);
    pumpMessages (20);
    expectFullDiskSaveKeepsTheOldFile (page, file, rig.presets.dir, dialogs);
}

// Another editor may save the file with a UTF-8 byte-order mark before the declaration.
TEST (OrletPresets, ByteOrderMarkIsAccepted)
{
    FxPageRig rig;
    DialogRecorder dialogs;
    auto& page = *rig.page;
    rig.setHost ("fx_eq_logain", 0.3f);
    // The byte-order mark, an XML declaration and CRLF line endings all come before and around the
    // root element.
    writeText (rig.presets.file ("Marked.orlet"),
               juce::String::fromUTF8 ("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                       "<fxchain fxorder=\"TB:7 6 5 4 3 2 1\" presetname=\"Marked\">\r\n"
                                       "  <eq fx_eq_onoff=\"1.0\" fx_eq_logain=\"0.9\"/>\r\n</fxchain>\r\n"));
    page.getMyPresetMenu();
    page.presetMenuItemChosen (VxPresetMenuHandler::idFirstFile);
    pumpMessages (20);

    // None of this may raise a message; any message text is printed if it does.
    EXPECT_TRUE (dialogs.messages.isEmpty()) << dialogs.messages.joinIntoString ("|");
    EXPECT_NEAR (rig.value ("fx_eq_logain"), 0.9f, 1e-5f);
    EXPECT_EQ (rig.processor.fxOrder.toString(), "TB:7 6 5 4 3 2 1");
    EXPECT_EQ (page.presetButton.getButtonText(), "Marked");
}
