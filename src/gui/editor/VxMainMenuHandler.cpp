/*
 * Builds the plug-in menu and the preset menu, gives both the handler's own look, and shows them
 * asynchronously with a size taken from the editor area. A chosen id above zero goes to the
 * virtual menuItemSelected, which a deriving class overrides to act on it. Preset listing, the
 * lookup of a preset file by id and arrow stepping are all handed to presetList. A folder string
 * reaches presetList as a File only when it is an absolute path.
 */
#include "gui/editor/VxMainMenuHandler.h"

const char* const VxMainMenuHandler::webAddresses[3] = { "https://quenta.example/vandra",
                                                         "https://quenta.example/vandra/manual",
                                                         "https://quenta.example/contact" };

VxMainMenuHandler::VxMainMenuHandler()
{
    // The menus' own look carries the colours the editor gives the default look.
    menuLook.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff242021));
    menuLook.setColour (juce::PopupMenu::textColourId, juce::Colour (0xffeae8d3));
    menuLook.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffeae8d3));
    menuLook.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff242021));
}

// Only cornerResizerOn is used, as the tick on the corner-resizer item; the other flags and the
// int are ignored.
juce::PopupMenu VxMainMenuHandler::getMyPluginPopupMenu (bool, bool, bool, bool cornerResizerOn, int)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLook);
    menu.addItem (idSave, "Save");
    menu.addItem (idSaveAs, "Save as...");
    menu.addItem (idCopy, "Copy to Clipboard");
    menu.addItem (idPaste, "Paste From Clipboard");
    menu.addSeparator();
    menu.addItem (idInitialize, "Initialize All Param Values");
    menu.addSeparator();
    menu.addItem (idSetPresetFolder, "Set Preset Folder Location");
    menu.addItem (idOpenPresetFolder, "Open Preset Folder");
    menu.addSeparator();
    menu.addItem (idCornerResizer, "Use Corner Resizer", true, cornerResizerOn);

    juce::PopupMenu resize;
    resize.setLookAndFeel (&menuLook);
    // Each id past idScaleFirst adds 10 %, so idScaleFirst shows 50 % and idScaleLast, 15 ids
    // later, shows 200 %: 16 items in all.
    for (int id = idScaleFirst; id <= idScaleLast; ++id)
        resize.addItem (id, juce::String (50 + 10 * (id - idScaleFirst)) + "%");
    menu.addSubMenu ("Resize", resize);
    menu.addSeparator();
    menu.addItem (idResetWindowSize, "Reset Window Size");
    menu.addSeparator();
    menu.addItem (idVisitSite, "Visit Quenta");
    menu.addItem (idManual, "Go to Manual Page");
    menu.addItem (idBugReport, "Bug Report");
    menu.addSeparator();
    menu.addItem (idAbout, "About");
    return menu;
}

juce::Point<int> VxMainMenuHandler::menuSizeFor (const juce::Rectangle<int>& area, bool presetMenu)
{
    const auto w = (float) area.getWidth(), h = (float) area.getHeight();
    // Over a 1000 x 600 area the plug-in menu is at least 240 wide with 21-high items, and the
    // preset menu at least 220 wide; the floors of 20 and 10 only apply to very small areas.
    return { juce::jmax (20, (int) ((presetMenu ? 0.22f : 0.24f) * w)), juce::jmax (10, (int) (0.035f * h)) };
}

void VxMainMenuHandler::showMenu (juce::PopupMenu& menu, const juce::Rectangle<int>& area, juce::Button* button,
                                  juce::Component* parent, bool presetMenu)
{
    const auto size = menuSizeFor (area, presetMenu);
    // The preset menu may spread over up to 8 columns and the plug-in menu over up to 16.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (button)
                             .withParentComponent (parent)
                             .withMinimumWidth (size.x)
                             .withStandardItemHeight (size.y)
                             .withMaximumNumColumns (presetMenu ? 8 : 16);
    // The handler lives as long as the editor it is a base of, which is the parent.
    juce::Component::SafePointer<juce::Component> safeParent (parent);
    // A null parent also gives a null SafePointer, so hadParent is what tells "never had a parent"
    // apart from "parent deleted while the menu was open"; in the second case the choice is
    // dropped.
    const bool hadParent = parent != nullptr;
    menu.showMenuAsync (options, [this, safeParent, hadParent] (int id) {
        // Id 0 means the menu was dismissed without a choice.
        if (id > 0 && (! hadParent || safeParent != nullptr))
            menuItemSelected (id);
    });
}

void VxMainMenuHandler::openMyPluginMenu (const juce::Rectangle<int>& area, juce::Button* button, bool, bool, bool,
                                          bool cornerResizerOn, int, juce::Component* parent)
{
    // The menu is built fresh on each opening, so the resizer tick matches the state passed in
    // now.
    auto menu = getMyPluginPopupMenu (false, false, false, cornerResizerOn, 0);
    showMenu (menu, area, button, parent, false);
}

juce::PopupMenu VxMainMenuHandler::getMyPresetPopupMenu (juce::String& folder, juce::String& currentPresetPath)
{
    // An empty or relative folder string becomes a default File rather than a path relative to the
    // working directory.
    auto menu = presetList.build (juce::File::isAbsolutePath (folder) ? juce::File (folder) : juce::File(),
                                  currentPresetPath);
    menu.setLookAndFeel (&menuLook);
    return menu;
}

void VxMainMenuHandler::openMyPresetMenu (const juce::Rectangle<int>& area, juce::Button* button,
                                          juce::String& presetFolder, juce::String& currentPresetPath,
                                          juce::Component* parent)
{
    // With no preset folder set, no menu opens at all.
    if (presetFolder.isEmpty())
        return;
    auto menu = getMyPresetPopupMenu (presetFolder, currentPresetPath);
    showMenu (menu, area, button, parent, true);
}

juce::File VxMainMenuHandler::getFileForLoadingPreset (int id, juce::String& pathOut)
{
    const auto file = presetList.fileForId (id);
    // An id with no preset file gives a default File, and pathOut keeps its old value.
    if (file != juce::File())
        pathOut = file.getFullPathName();
    return file;
}

int VxMainMenuHandler::presetSelectArrow (bool next, juce::String& currentPresetPath, juce::String& folder)
{
    return presetList.stepArrow (next, currentPresetPath,
                                 juce::File::isAbsolutePath (folder) ? juce::File (folder) : juce::File());
}
