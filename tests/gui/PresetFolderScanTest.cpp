#include <gtest/gtest.h>

#include "gui/base/VxFolderScan.h"
#include "gui/editor/VxPresetList.h"
#include "gui/fx/VxPresetFiles.h"
#include "TestFiles.h"

namespace
{
void touch (const juce::File& f)
{
    f.getParentDirectory().createDirectory();
    ASSERT_TRUE (f.replaceWithText ("x"));
}

// Real folders F1..Fn beside the preset folder; the preset folder and each Fi below Fn hold three links to the
// next one, and Fn holds one preset of each kind, so 3^n paths lead to the same two files.
juce::File makeLinkFanOut (const TempFolder& tmp, int levels)
{
    const auto root = tmp.file ("presets");
    root.createDirectory();
    auto from = root;
    for (int i = 1; i <= levels; ++i)
    {
        const auto real = tmp.file ("real/F" + juce::String (i));
        real.createDirectory();
        for (auto* name : { "l1", "l2", "l3" })
            EXPECT_TRUE (real.createSymbolicLink (from.getChildFile (name), true));
        from = real;
    }
    touch (from.getChildFile ("p.zip"));
    touch (from.getChildFile ("p.orlet"));
    return root;
}

int filesIn (const vxpreset::Listing& listing)
{
    int n = listing.topFiles.size();
    for (const auto& g : listing.groups)
        n += g.files.size();
    return n;
}
} // namespace

TEST (PresetFolderScan, LinksThatFanOutListEachPresetOnce)
{
    TempFolder tmp;
    const auto root = makeLinkFanOut (tmp, 6);

    VxPresetList list;
    const auto menu = list.build (root, {});
    juce::String path = root.getFullPathName();
    for (int i = 0; i < 6; ++i)
        path << "/l1";
    EXPECT_EQ (list.getPaths().size(), 1);
    EXPECT_EQ (list.getPaths()[0], path + "/p.zip");

    // the other links show as empty entries
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text + (it.getItem().isEnabled ? "+" : "-"));
    EXPECT_EQ (texts.joinIntoString (" "), "l1+ l2- l3-");

    EXPECT_EQ (filesIn (vxpreset::scanFolder (root, ".orlet")), 1);
}

// A tree with more folders than the scan enters is listed as far as the cap, each folder with its presets.
TEST (PresetFolderScan, FolderCapEndsTheListingWithWhatItHas)
{
    TempFolder tmp;
    const int folders = VxFolderScan::maxFolders + 20;
    for (int i = 0; i < folders; ++i)
    {
        const auto dir = tmp.file ("f" + juce::String (i).paddedLeft ('0', 5));
        touch (dir.getChildFile ("a.zip"));
        touch (dir.getChildFile ("a.orlet"));
    }

    // the preset folder itself is the first folder entered
    const int listed = VxFolderScan::maxFolders - 1;
    VxPresetList list;
    const auto menu = list.build (tmp.dir, {});
    int subMenus = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        EXPECT_TRUE (it.getItem().subMenu != nullptr && it.getItem().isEnabled);
        ++subMenus;
    }
    EXPECT_EQ (subMenus, listed);
    EXPECT_EQ (list.getPaths().size(), listed);

    const auto listing = vxpreset::scanFolder (tmp.dir, ".orlet");
    EXPECT_EQ ((int) listing.groups.size(), listed);
    EXPECT_EQ (filesIn (listing), listed);
}

TEST (PresetFolderScan, EntryCapEndsReading)
{
    TempFolder tmp;
    for (int i = 0; i < VxFolderScan::maxEntries + 5; ++i)
        touch (tmp.file ("n" + juce::String (i) + ".txt"));

    VxFolderScan scan;
    ASSERT_TRUE (scan.enter (tmp.dir));
    EXPECT_FALSE (scan.enter (tmp.dir));
    EXPECT_EQ ((int) scan.read (tmp.dir).size(), VxFolderScan::maxEntries);
    EXPECT_TRUE (scan.entriesFull());
    EXPECT_TRUE (scan.read (tmp.dir).empty());
}
