/*
 * Tests the editor's main plug-in menu: the items and ids it builds, the Resize submenu, and what
 * choosing an id does to the editor size, the processor's scale factor and the settings file on
 * disk. Each choice goes straight through menuItemSelected, using the ids that the first test pins
 * to each item text, so the later tests depend on that mapping. A size change reaches the settings
 * file only after the 300 ms store timer, so every check of the file first waits on sizeStored.
 * Folder and web-link launches are caught by a RecordingLauncher, and alerts by the editor's
 * alertSink.
 */
#include <gtest/gtest.h>

#include "EditorHarness.h"

namespace
{
// A flattened menu entry: a separator is recorded with the text "--", and isSub marks an entry
// that carries a submenu.
struct Item
{
    juce::String text;
    int id;
    bool ticked, isSub;
};

std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> out;
    // The iterator walks only the top level by default, so submenu entries are read by calling
    // itemsOf again on the submenu.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        out.push_back ({ i.isSeparator ? juce::String ("--") : i.text, i.itemID, i.isTicked, i.subMenu != nullptr });
    }
    return out;
}

// Until no resize waits to be stored: a resize stores the size 300 ms after the last one.
bool sizeStored (vxed::EditorHarness& h)
{
    return pumpUntil ([&h] { return ! h.ed().isTimerRunning (VandraAudioProcessorEditor::timerStoreSize); });
}

juce::String settingsText()
{
    return PluginSettingState::getSettingsFileLocation().loadFileAsString();
}

// A value of the settings file as it is on disk.
juce::String storedSetting (const juce::String& key)
{
    // Each child element of the settings XML is a name/val pair. A missing file, unparsable text
    // or absent key all give an empty string.
    if (auto xml = juce::parseXML (settingsText()))
        for (auto* e : xml->getChildIterator())
            if (e->getStringAttribute ("name") == key)
                return e->getStringAttribute ("val");
    return {};
}
} // namespace

TEST (PluginMenu, ItemsSubMenuAndResizerTick)
{
    vxed::EditorHarness h;
    for (const bool on : { true, false })
    {
        // The fourth flag is the corner-resizer state. It ticks only that one item, and the scale
        // entries in the submenu stay unticked either way.
        const auto menu = h.ed().getMyPluginPopupMenu (false, false, false, on, 0);
        const auto items = itemsOf (menu);
        juce::StringArray texts;
        for (const auto& i : items)
            texts.add (i.text);
        EXPECT_EQ (texts.joinIntoString ("|"),
                   "Save|Save as...|Copy to Clipboard|Paste From Clipboard|--|Initialize All Param Values|--|"
                   "Set Preset Folder Location|Open Preset Folder|--|Use Corner Resizer|Resize|--|Reset Window Size|--|"
                   "Visit Quenta|Go to Manual Page|Bug Report|--|About");
        // Zero marks a separator or the Resize submenu, whose id is not checked. Every other id
        // lines up with the text at the same index.
        const std::vector<int> ids { 100000001, 100000002, 100000015, 100000016, 0, 100000003, 0, 100000006, 100000007,
                                     0, 100000018, 0, 0, 100000014, 0, 100000008, 100000009, 100000010, 0, 100000013 };
        for (size_t k = 0; k < items.size() && k < ids.size(); ++k)
            if (ids[k] != 0)
                EXPECT_EQ (items[k].id, ids[k]) << items[k].text;
        for (const auto& i : items)
            EXPECT_EQ (i.ticked, on && i.text == "Use Corner Resizer") << i.text;

        juce::PopupMenu::MenuItemIterator it (menu);
        while (it.next() && it.getItem().text != "Resize") {}
        ASSERT_NE (it.getItem().subMenu, nullptr);
        const auto scale = itemsOf (*it.getItem().subMenu);
        ASSERT_EQ (scale.size(), 16u);
        for (int k = 0; k < 16; ++k)
        {
            // Sixteen steps of 10 from 50 % to 200 %, with ids counting up from 100000019, so 100
            // % is 100000024 and 200 % is 100000034.
            EXPECT_EQ (scale[(size_t) k].text, juce::String (50 + 10 * k) + "%");
            EXPECT_EQ (scale[(size_t) k].id, 100000019 + k);
            EXPECT_FALSE (scale[(size_t) k].ticked);
        }
    }
}

TEST (PluginMenu, MenuSizesFollowTheEditor)
{
    using H = VxMainMenuHandler;
    // At 1176 x 738 the menu is 282 x 25, and smaller editors shrink both sides. Both 470 x 295
    // and 50 x 50 give a height of 10. With the resizer flag set, the width at 1176 drops to 258.
    EXPECT_EQ (H::menuSizeFor ({ 0, 0, 1176, 738 }, false), juce::Point<int> (282, 25));
    EXPECT_EQ (H::menuSizeFor ({ 0, 0, 705, 442 }, false), juce::Point<int> (169, 15));
    EXPECT_EQ (H::menuSizeFor ({ 0, 0, 470, 295 }, false), juce::Point<int> (112, 10));
    EXPECT_EQ (H::menuSizeFor ({ 0, 0, 1176, 738 }, true), juce::Point<int> (258, 25));
    EXPECT_EQ (H::menuSizeFor ({ 0, 0, 50, 50 }, true), juce::Point<int> (20, 10));
}

TEST (PluginMenu, ScaleItemsSetTheSizeAndStoreTheFactorWithTheResizerOnOrOff)
{
    for (const bool resizer : { true, false })
    {
        vxed::EditorHarness h;
        // Id 100000018 toggles the corner resizer, so one selection brings the processor to the
        // case's setting whichever state it started in.
        if (h.proc().rightCornerResize != resizer)
            h.ed().menuItemSelected (100000018);
        struct Case
        {
            int id, w, h;
            float scale;
        } cases[] = { { 100000019, 588, 369, 0.5f }, { 100000020, 705, 442, 0.6f }, { 100000034, 2352, 1476, 2.0f } };
        for (const auto& c : cases)
        {
            h.ed().menuItemSelected (c.id);
            EXPECT_TRUE (sizeStored (h));
            EXPECT_EQ (h.ed().getWidth(), c.w) << resizer;
            EXPECT_EQ (h.ed().getHeight(), c.h) << resizer;
            EXPECT_FLOAT_EQ (h.proc().scaleFactor, c.scale) << resizer;
            EXPECT_FLOAT_EQ (storedSetting ("window_scalefactor").getFloatValue(), c.scale) << resizer;
        }

        // Ids of no item do nothing.
        const auto before = settingsText();
        // None of these ids is in the menu (the item list skips 100000004, 100000005 and
        // 100000017). The size therefore stays at the last case's 2352, and neither the settings
        // file nor the preset path changes.
        for (const int id : { 0, -5, 100000004, 100000005, 100000017 })
            h.ed().menuItemSelected (id);
        EXPECT_TRUE (sizeStored (h));
        EXPECT_EQ (h.ed().getWidth(), 2352);
        EXPECT_EQ (settingsText(), before);
        EXPECT_TRUE (h.proc().presetFilePath.isEmpty());
    }
}

TEST (PluginMenu, ResetWindowSizeStoresNothingWithTheResizerOnOrOff)
{
    for (const bool resizer : { true, false })
    {
        vxed::EditorHarness h;
        if (h.proc().rightCornerResize != resizer)
            h.ed().menuItemSelected (100000018);
        // 110 % is id 100000019 + 6. It sets and stores a factor, so the reset below has something
        // to leave alone.
        h.ed().menuItemSelected (100000025); // 110 %
        EXPECT_TRUE (sizeStored (h));
        const auto before = settingsText();
        const auto scale = h.proc().scaleFactor;
        // Reset returns the editor to 705 x 442, the 60 % size, but keeps the processor's factor
        // and writes nothing to the settings file.
        h.ed().menuItemSelected (100000014);
        EXPECT_TRUE (sizeStored (h));
        EXPECT_EQ (h.ed().getWidth(), 705);
        EXPECT_EQ (h.ed().getHeight(), 442);
        EXPECT_EQ (h.proc().scaleFactor, scale);
        EXPECT_EQ (settingsText(), before) << resizer;
    }
}

TEST (PluginMenu, CornerResizerTogglesAndIsStored)
{
    vxed::EditorHarness h;
    const bool start = h.proc().rightCornerResize;
    h.ed().menuItemSelected (100000018);
    EXPECT_EQ (h.proc().rightCornerResize, ! start);
    EXPECT_EQ (h.ed().isResizable(), ! start);
    // The setting is on disk as "1" or "0" right after the toggle, with no wait on a timer.
    EXPECT_EQ (storedSetting ("resize_rightcorner"), start ? "0" : "1");
    // Top-level item 10 is "Use Corner Resizer". The menu is rebuilt here with the new state so
    // its tick can be seen to follow.
    EXPECT_EQ (itemsOf (h.ed().getMyPluginPopupMenu (false, false, false, h.proc().rightCornerResize, 0))[10].ticked,
               ! start);
    h.ed().menuItemSelected (100000018);
    EXPECT_EQ (h.proc().rightCornerResize, start);
    EXPECT_EQ (h.ed().isResizable(), start);
    EXPECT_EQ (storedSetting ("resize_rightcorner"), start ? "1" : "0");
}

// Only an existing folder reaches the launcher, as one argument; everything else is "not found", an empty
// location nothing at all.
TEST (PluginMenu, OpenPresetFolderLaunchesOnlyAFolder)
{
    vxed::EditorHarness h;
    vxed::RecordingLauncher launcher;
    juce::StringArray alerts;
    h.ed().alertSink = [&] (const juce::String& m) { alerts.add (m); };

    TempFolder tmp;
    const auto file = tmp.file ("plain.zip");
    ASSERT_TRUE (file.replaceWithText ("x"));
    // A folder whose name holds a semicolon and a command. It must reach the launcher as a single
    // argument, and the file x named in it must never appear.
    const auto odd = tmp.file ("a;touch x");
    ASSERT_TRUE (odd.createDirectory().wasOk());

    // An empty location does nothing at all: no alert and no launch.
    h.proc().presetLocation = juce::String();
    h.ed().menuItemSelected (100000007);
    EXPECT_TRUE (alerts.isEmpty());
    for (const auto& bad : { tmp.file ("missing").getFullPathName(), file.getFullPathName(), juce::String ("relative/dir") })
    {
        h.proc().presetLocation = bad;
        h.ed().menuItemSelected (100000007);
    }
    EXPECT_EQ (alerts, juce::StringArray ("Preset folder not found", "Preset folder not found", "Preset folder not found"));
    EXPECT_TRUE (launcher.calls.empty());

    h.proc().presetLocation = odd.getFullPathName();
    h.ed().menuItemSelected (100000007);
    ASSERT_EQ (launcher.calls.size(), 1u);
    // The launcher receives the program and the path as two separate strings, so the name is never
    // split at the semicolon.
    EXPECT_EQ (launcher.calls[0], juce::StringArray ("xdg-open", odd.getFullPathName()));
    EXPECT_EQ (alerts.size(), 3);
    EXPECT_FALSE (tmp.file ("x").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("x").exists());
}

TEST (PluginMenu, WebLinksAndAbout)
{
    vxed::EditorHarness h;
    vxed::RecordingLauncher launcher;
    // Ids 100000008 to 100000010 are the three web items, each opening the entry of webAddresses
    // at the same position, in order.
    for (const int id : { 100000008, 100000009, 100000010 })
        h.ed().menuItemSelected (id);
    ASSERT_EQ (launcher.calls.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (launcher.calls[(size_t) k], juce::StringArray ("xdg-open", VxMainMenuHandler::webAddresses[k]));

    h.ed().menuItemSelected (100000013);
    auto* about = h.ed().getMessageWindow();
    ASSERT_NE (about, nullptr);
    EXPECT_TRUE (about->isVisible());
    EXPECT_EQ (about->getBounds(), h.ed().getLocalBounds());
    juce::StringArray lines;
    // The About text has four lines: the second is a single space and the last two are trademark
    // notices.
    lines.addLines (about->message);
    ASSERT_EQ (lines.size(), 4);
    EXPECT_EQ (lines[1], " ");
    EXPECT_EQ (lines[2], "VST is a trademark of Steinberg Media Technologies GmbH");
    EXPECT_EQ (lines[3], "Audio Units is a trademark of Apple Inc");
}

// A menu that is dismissed calls nothing; the handler's menus open inside their parent.
TEST (PluginMenu, DismissedMenusCallNothing)
{
    struct Recorder : VxMainMenuHandler
    {
        // Recording ids instead of acting on them lets the test see whether a dismissed menu
        // selects anything.
        void menuItemSelected (int id) override { ids.push_back (id); }
        std::vector<int> ids;
    } handler;
    juce::Component parent;
    parent.setSize (1176, 738);
    juce::TextButton button ("Menu");
    parent.addAndMakeVisible (button);
    button.setBounds (10, 0, 60, 20);

    // The menu is placed as a child of parent, so parent then holds two children, the button and
    // the menu.
    handler.openMyPluginMenu (parent.getLocalBounds(), &button, false, false, false, true, 0, &parent);
    EXPECT_EQ (parent.getNumChildComponents(), 2);
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (50);

    TempFolder presets;
    ASSERT_TRUE (presets.file ("a.zip").replaceWithText ("x"));
    juce::String folder = presets.dir.getFullPathName(), current;
    handler.openMyPresetMenu (parent.getLocalBounds(), &button, folder, current, &parent);
    juce::String empty;
    handler.openMyPresetMenu (parent.getLocalBounds(), &button, empty, current, &parent); // no folder: no menu
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (50);
    EXPECT_TRUE (handler.ids.empty());
    // The list still holds the one zip from the first call, so the call with no folder did not
    // rebuild it.
    EXPECT_EQ (handler.getPresetList().getPaths().size(), 1);
}
