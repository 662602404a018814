/*
 * Checks preset storage. VxPresetFile maps a typed name to an archive and entry name, writes one
 * state into a zip that replaces any old archive, and reads back the first entry only when it
 * parses as a state with the expected tag. VxPresetList walks a preset folder into a popup menu of
 * subfolders and numbered presets, and steps through those presets with arrows that wrap. The
 * write checks cover replacement, a file-size limit and a read-only folder, and each must leave
 * exactly one archive behind.
 */
#include <gtest/gtest.h>

#include "gui/editor/VxPresetFile.h"
#include "gui/editor/VxPresetList.h"
#include "TestFiles.h"
#include "FileSizeCap.h"
#include "ReadOnlyFolder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A minimal state: the tag that the read calls here expect, a presetName and one parameter.
juce::XmlElement makeState (const juce::String& name, const juce::String& tag = "VANDRA")
{
    juce::XmlElement xml (tag);
    xml.setAttribute ("presetName", name);
    xml.setAttribute ("fx_delay_fb", 0.25);
    return xml;
}

// A zip with the given entries, written directly (tests make foreign archives this way).
void writeZip (const juce::File& f, const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries,
               int level = 9)
{
    // Each entry is stamped with the current time, and level sets the compression for all of them.
    juce::ZipFile::Builder b;
    // The streams read the entries in place (the builder goes first): JUCE's copy of an empty block would hand
    // memcpy null pointers.
    for (const auto& e : entries)
        b.addEntry (new juce::MemoryInputStream (e.second, false), level, e.first, juce::Time::getCurrentTime());
    // JUCE's FileOutputStream appends to an existing file, so deleting first makes the zip start
    // empty.
    f.deleteFile();
    juce::FileOutputStream out (f);
    // ASSERT in a void helper only returns from the helper; the calling check carries on.
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (b.writeToStream (out, nullptr));
}

juce::MemoryBlock textBlock (const juce::String& s)
{
    // Uses the UTF-8 byte count and not the character count; no terminating zero is stored.
    return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8());
}

juce::StringArray namesIn (const juce::File& dir)
{
    juce::StringArray names;
    // Lists one level only and does not follow links. The case-sensitive sort lets the result be
    // compared with a fixed StringArray.
    for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

struct MenuEntry
{
    juce::String text;
    int id;
    bool ticked, enabled, isSub;
};

// Flattens only the top level of a menu. Separators are dropped, and a submenu becomes one entry
// with isSub set, whose own items need a separate call.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        out.push_back ({ item.text, item.itemID, item.isTicked, item.isEnabled, item.subMenu != nullptr });
    }
    return out;
}
} // namespace

// A trailing .zip in lower case or .vxpreset in any case is taken as the extension. Any other
// ending, .ZIP included, stays part of the name and gains both extensions. For example, "Bass.ZIP"
// gives Bass.ZIP.zip holding Bass.ZIP.vxpreset. The entry always stays in the chosen folder.
TEST (PresetFile, ChosenNamesGiveTheirArchiveAndEntry)
{
    const juce::File dir ("/tmp/presets");
    struct Case
    {
        const char* typed;
        const char* zip;
        const char* entry;
    } cases[] = {
        { "Bass", "Bass.zip", "Bass.vxpreset" },
        { "Bass.zip", "Bass.zip", "Bass.vxpreset" },
        { "Bass.VXPRESET", "Bass.zip", "Bass.VXPRESET" },
        { "Bass.ZIP", "Bass.ZIP.zip", "Bass.ZIP.vxpreset" },
        { "Bass.txt", "Bass.txt.zip", "Bass.txt.vxpreset" },
    };
    for (const auto& c : cases)
    {
        const auto entry = VxPresetFile::entryFileForChosenFile (dir.getChildFile (c.typed));
        EXPECT_EQ (entry.getFileName(), c.entry) << c.typed;
        EXPECT_EQ (VxPresetFile::zipFileFor (entry).getFileName(), c.zip) << c.typed;
        EXPECT_EQ (entry.getParentDirectory(), dir);
    }
}

TEST (PresetFile, WriteLeavesOneArchiveWithOneEntryAndOverwriteReplacesIt)
{
    TempFolder tmp;
    const auto zip = tmp.file ("Bass.zip");
    ASSERT_TRUE (VxPresetFile::write (zip, "Bass.vxpreset", makeState ("Bass")).wasOk());
    EXPECT_EQ (namesIn (tmp.dir), juce::StringArray ("Bass.zip"));

    {
        juce::ZipFile z (zip);
        // Exactly one entry, under the name passed to write, stored as XML with a UTF-8 header.
        ASSERT_EQ (z.getNumEntries(), 1);
        EXPECT_EQ (z.getEntry (0)->filename, "Bass.vxpreset");
        std::unique_ptr<juce::InputStream> in (z.createStreamForEntry (0));
        const auto text = in->readEntireStreamAsString();
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    }

    std::unique_ptr<juce::XmlElement> loaded;
    ASSERT_TRUE (VxPresetFile::read (zip, "VANDRA", loaded).wasOk());
    EXPECT_EQ (loaded->getStringAttribute ("presetName"), "Bass");

    // A much smaller state over a big one: the archive is replaced, not appended to.
    auto big = makeState ("Big");
    // 2000 attributes with values seeded by i make the state large, so leftovers from appending
    // would show in the size.
    for (int i = 0; i < 2000; ++i)
        big.setAttribute ("k" + juce::String (i), (double) juce::Random (i).nextInt());
    ASSERT_TRUE (VxPresetFile::write (zip, "Bass.vxpreset", big).wasOk());
    const auto bigSize = zip.getSize();
    ASSERT_TRUE (VxPresetFile::write (zip, "Bass.vxpreset", makeState ("Small")).wasOk());
    // Under a quarter of the big archive's size shows its old bytes are gone.
    EXPECT_LT (zip.getSize(), bigSize / 4);
    ASSERT_TRUE (VxPresetFile::read (zip, "VANDRA", loaded).wasOk());
    EXPECT_EQ (loaded->getStringAttribute ("presetName"), "Small");
    EXPECT_EQ (namesIn (tmp.dir), juce::StringArray ("Bass.zip"));
}

// The disk fills up in the middle of the write (a file-size limit makes every write past it fail, also for
// root): the old archive stays byte for byte and no temporary file is left.
TEST (PresetFile, FailedWriteKeepsTheOldArchive)
{
    TempFolder tmp;
    const auto zip = tmp.file ("Bass.zip");
    ASSERT_TRUE (VxPresetFile::write (zip, "Bass.vxpreset", makeState ("Old")).wasOk());
    juce::MemoryBlock before;
    ASSERT_TRUE (zip.loadFileAsData (before));

    auto big = makeState ("New");
    for (int i = 0; i < 5000; ++i)
        big.setAttribute ("k" + juce::String (i), juce::String::toHexString (juce::Random (i).nextInt64()));

    // Caps the file size at 4096 bytes; the 5000 random hex values make a new archive well past
    // that.
    FileSizeCap cap (4096);
    ASSERT_TRUE (cap.ok);
    const auto result = VxPresetFile::write (zip, "Bass.vxpreset", big);
    // Restored straight after the write, before any assertion that could end the check with the
    // cap still in place.
    cap.restore();

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Bass.zip"));
    juce::MemoryBlock after;
    ASSERT_TRUE (zip.loadFileAsData (after));
    // Byte-for-byte equality, and no stray temporary file next to the archive.
    EXPECT_EQ (before, after);
    EXPECT_EQ (namesIn (tmp.dir), juce::StringArray ("Bass.zip"));
}

TEST (PresetFile, ReadOnlyFolderKeepsTheOldArchive)
{
    TempFolder tmp;
    const auto zip = tmp.file ("Bass.zip");
    ASSERT_TRUE (VxPresetFile::write (zip, "Bass.vxpreset", makeState ("Old")).wasOk());
    juce::Result result = juce::Result::ok();
    {
        // The scope ends before the assertions, so the folder is writable again when they run.
        ScopedReadOnlyFolder readOnly (tmp.dir);
        if (! readOnly.isReadOnly())
            GTEST_SKIP() << "this file system cannot make the folder read-only";
        result = VxPresetFile::write (zip, "Bass.vxpreset", makeState ("New"));
    }
    EXPECT_TRUE (result.failed());
    std::unique_ptr<juce::XmlElement> loaded;
    ASSERT_TRUE (VxPresetFile::read (zip, "VANDRA", loaded).wasOk());
    EXPECT_EQ (loaded->getStringAttribute ("presetName"), "Old");
    EXPECT_EQ (namesIn (tmp.dir), juce::StringArray ("Bass.zip"));
}

TEST (PresetFile, DamagedOrForeignArchivesAreRefused)
{
    TempFolder tmp;
    // 100 MB of state-like text: small once compressed, refused by its declared size.
    juce::MemoryBlock huge (100 * 1024 * 1024, true);
    {
        const juce::String head ("<VANDRA presetName=\"x\" a=\"");
        huge.copyFrom (head.toRawUTF8(), 0, (size_t) head.length());
        // The 'a' fill leaves exactly head.length() bytes in front and 3 at the back, so the three
        // pieces cover the block with no gap and form one complete element.
        std::memset (static_cast<char*> (huge.getData()) + head.length(), 'a', huge.getSize() - (size_t) head.length() - 3);
        huge.copyFrom ("\"/>", huge.getSize() - 3, 3);
    }
    writeZip (tmp.file ("huge.zip"), { { "huge.vxpreset", huge } }, 1);
    // Frees the 100 MB once the archive is written.
    huge.reset();

    // The same archive with a central directory that declares a small size: still never a state.
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (tmp.file ("huge.zip").loadFileAsData (data));
        auto* bytes = static_cast<unsigned char*> (data.getData());
        bool patched = false;
        // At each occurrence of the four-byte marker, the four bytes at offset 24 are rewritten as
        // little-endian 0x00000400, which is 4 × 256 = 1024. The i + 46 bound keeps all those
        // writes inside the data.
        for (size_t i = 0; i + 46 < data.getSize(); ++i)
            if (bytes[i] == 0x50 && bytes[i + 1] == 0x4b && bytes[i + 2] == 0x01 && bytes[i + 3] == 0x02)
            {
                bytes[i + 24] = 0x00; bytes[i + 25] = 0x04; bytes[i + 26] = 0; bytes[i + 27] = 0; // 1024 bytes
                patched = true;
            }
        ASSERT_TRUE (patched);
        ASSERT_TRUE (tmp.file ("liar.zip").replaceWithData (data.getData(), data.getSize()));
    }

    // text has no markup, cut stops mid-tag, foreign has another root tag, and the next two have
    // an empty entry or no entry.
    writeZip (tmp.file ("text.zip"), { { "a.vxpreset", textBlock ("just some words, no markup") } });
    writeZip (tmp.file ("cut.zip"), { { "a.vxpreset", textBlock ("<?xml version=\"1.0\"?>\n<VANDRA presetName=\"x\" fx_delay_fb=\"0.3\"") } });
    writeZip (tmp.file ("foreign.zip"), { { "a.vxpreset", textBlock ("<fxchain name=\"x\"/>") } });
    writeZip (tmp.file ("empty-entry.zip"), { { "a.vxpreset", juce::MemoryBlock() } });
    writeZip (tmp.file ("no-entries.zip"), {});
    juce::MemoryBlock noise (5000);
    juce::Random r (7);
    // Seed 7 gives the same noise on every run.
    r.fillBitsRandomly (noise.getData(), noise.getSize());
    ASSERT_TRUE (tmp.file ("noise.zip").replaceWithData (noise.getData(), noise.getSize()));
    // A named pipe under a .zip name; the check only finishes if reading it does not wait for a
    // writer.
    ASSERT_EQ (::mkfifo (tmp.file ("fifo.zip").getFullPathName().toRawUTF8(), 0600), 0);

    // missing.zip is never created, which covers a file that does not exist.
    for (auto* name : { "huge.zip", "liar.zip", "text.zip", "cut.zip", "foreign.zip", "empty-entry.zip", "no-entries.zip",
                        "noise.zip", "fifo.zip", "missing.zip" })
    {
        std::unique_ptr<juce::XmlElement> state;
        const auto result = VxPresetFile::read (tmp.file (name), "VANDRA", state);
        EXPECT_TRUE (result.failed()) << name;
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty()) << name;
        // On every failure the out pointer is left null.
        EXPECT_EQ (state, nullptr) << name;
    }

    // Any first entry that is a state loads, whatever its name.
    writeZip (tmp.file ("other.zip"), { { "whatever.xml", textBlock ("<VANDRA presetName=\"Other\"/>") },
                                        { "b.vxpreset", textBlock ("<VANDRA presetName=\"B\"/>") } });
    std::unique_ptr<juce::XmlElement> state;
    ASSERT_TRUE (VxPresetFile::read (tmp.file ("other.zip"), "VANDRA", state).wasOk());
    // Only the first entry is read, even though the second one has the .vxpreset ending.
    EXPECT_EQ (state->getStringAttribute ("presetName"), "Other");
}

//==============================================================================
namespace
{
void touchZip (const juce::File& f)
{
    // Makes the parent folder first, then writes a preset whose entry is named after the archive.
    f.getParentDirectory().createDirectory();
    ASSERT_TRUE (VxPresetFile::write (f, f.getFileNameWithoutExtension() + ".vxpreset", makeState ("x")).wasOk());
}
} // namespace

TEST (PresetList, FoldersFirstThenPresetsWithIdsInListingOrder)
{
    TempFolder tmp;
    touchZip (tmp.file ("A/a.zip"));
    touchZip (tmp.file ("B/b.zip"));
    touchZip (tmp.file ("r.zip"));
    touchZip (tmp.file (".hidden.zip"));
    touchZip (tmp.file (".secret/s.zip"));
    tmp.file ("notes.txt").replaceWithText ("x");
    tmp.file ("C").createDirectory();

    VxPresetList list;
    // Giving b.zip's full path as current ticks its item and sets wasCurrentFound.
    const auto menu = list.build (tmp.dir, tmp.file ("B/b.zip").getFullPathName());
    const auto top = entriesOf (menu);
    // Folders A, B and C come first, then the preset r. Dot-prefixed files and folders and the
    // .txt are left out. C holds no presets and appears as a disabled submenu.
    ASSERT_EQ (top.size(), 4u);
    EXPECT_EQ (top[0].text, "A");
    EXPECT_TRUE (top[0].isSub && top[0].enabled);
    EXPECT_EQ (top[1].text, "B");
    EXPECT_EQ (top[2].text, "C");
    EXPECT_TRUE (top[2].isSub);
    EXPECT_FALSE (top[2].enabled);
    EXPECT_EQ (top[3].text, "r");
    EXPECT_EQ (top[3].id, 3);
    EXPECT_FALSE (top[3].ticked);

    // Walks the top level again to reach the A and B submenus, in that order.
    juce::PopupMenu::MenuItemIterator it (menu);
    it.next();
    const auto a = entriesOf (*it.getItem().subMenu);
    it.next();
    const auto b = entriesOf (*it.getItem().subMenu);
    ASSERT_EQ (a.size(), 1u);
    ASSERT_EQ (b.size(), 1u);
    EXPECT_EQ (a[0].text, "a");
    // Ids follow listing order across submenus: a is 1, b is 2 and r is 3.
    EXPECT_EQ (a[0].id, 1);
    EXPECT_FALSE (a[0].ticked);
    EXPECT_EQ (b[0].id, 2);
    EXPECT_TRUE (b[0].ticked);
    EXPECT_TRUE (list.wasCurrentFound());

    EXPECT_EQ (list.getPaths().size(), 3);
    EXPECT_EQ (list.fileForId (3), tmp.file ("r.zip"));
    // Ids start at 1; 0 and any id past the count both give an empty File.
    EXPECT_EQ (list.fileForId (0), juce::File());
    EXPECT_EQ (list.fileForId (4), juce::File());
    tmp.file ("r.zip").deleteFile();
    // fileForId checks the disk, so a deleted archive maps to an empty File without the list being
    // rebuilt.
    EXPECT_EQ (list.fileForId (3), juce::File());
}

TEST (PresetList, ExtensionCaseIsIgnoredAndSortingIgnoresCase)
{
    TempFolder tmp;
    touchZip (tmp.file ("b.zip"));
    touchZip (tmp.file ("A.ZIP"));
    touchZip (tmp.file ("c.Zip"));
    VxPresetList list;
    // Archives ending in .ZIP and .Zip are still listed with the extension dropped, and an empty
    // current path matches nothing.
    const auto top = entriesOf (list.build (tmp.dir, {}));
    ASSERT_EQ (top.size(), 3u);
    EXPECT_EQ (top[0].text, "A");
    EXPECT_EQ (top[1].text, "b");
    EXPECT_EQ (top[2].text, "c");
    EXPECT_FALSE (list.wasCurrentFound());
}

TEST (PresetList, LinkLoopsAreSkippedAndDepthIsCapped)
{
    TempFolder tmp;
    touchZip (tmp.file ("A/a.zip"));
    ASSERT_TRUE (tmp.dir.createSymbolicLink (tmp.file ("A/up"), true));
    ASSERT_TRUE (tmp.file ("A").createSymbolicLink (tmp.file ("A/self"), true));
    // up points to the root, self to A itself, and dangling to a target that does not exist.
    // Following up or self would list a.zip again, so a single path shows both are skipped.
    ASSERT_TRUE (tmp.file ("nowhere").createSymbolicLink (tmp.file ("A/dangling"), true));

    // Far deeper than the cap: the preset at the bottom is not reached, and building stays quick.
    auto deep = tmp.file ("D");
    // maxDepth + 4 nested folders put deep.zip below the depth limit.
    for (int i = 0; i < VxPresetList::maxDepth + 4; ++i)
        deep = deep.getChildFile ("d" + juce::String (i));
    touchZip (deep.getChildFile ("deep.zip"));

    VxPresetList list;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    list.build (tmp.dir, {});
    // Two seconds is a loose ceiling that a walk caught in the loops would exceed.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
    EXPECT_EQ (list.getPaths(), juce::StringArray (tmp.file ("A/a.zip").getFullPathName()));

    // A link to a folder that is not on the branch is followed.
    TempFolder other;
    touchZip (other.file ("o.zip"));
    // This link leads into a different temporary folder, off the branch being walked, so its
    // preset is listed under the link's path.
    ASSERT_TRUE (other.dir.createSymbolicLink (tmp.file ("link"), true));
    list.build (tmp.dir, {});
    EXPECT_EQ (list.getPaths().size(), 2);
    EXPECT_EQ (list.getPaths()[1], tmp.file ("link/o.zip").getFullPathName());
}

TEST (PresetList, ArrowsWrapBothWays)
{
    TempFolder tmp;
    for (auto* n : { "a.zip", "b.zip", "c.zip" })
        touchZip (tmp.file (n));
    const auto path = [&] (const char* n) { return tmp.file (n).getFullPathName(); };

    VxPresetList list;
    // With a, b and c as ids 1 to 3: true steps forward, so from c it wraps to 1, and false from a
    // wraps to 3. An empty current path stepped forward gives 0.
    EXPECT_EQ (list.stepArrow (true, {}, tmp.dir), 0);
    EXPECT_EQ (list.stepArrow (true, path ("c.zip"), tmp.dir), 1);
    EXPECT_EQ (list.stepArrow (false, path ("c.zip"), tmp.dir), 2);
    EXPECT_EQ (list.stepArrow (false, path ("a.zip"), tmp.dir), 3);
    EXPECT_EQ (list.stepArrow (true, path ("a.zip"), tmp.dir), 2);

    VxPresetList fresh;
    // A current path that is not in the list goes to the first id when stepping forward and the
    // last id when stepping back.
    EXPECT_EQ (fresh.stepArrow (true, "/not/listed.zip", tmp.dir), 1);
    VxPresetList fresh2;
    EXPECT_EQ (fresh2.stepArrow (false, "/not/listed.zip", tmp.dir), 3);

    TempFolder empty;
    // Each call lists the given folder afresh, so the same list stepping in an empty folder gives
    // 0.
    EXPECT_EQ (list.stepArrow (true, path ("a.zip"), empty.dir), 0);
}
