#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/base/VxCLAF_Slicer.h"
#include "gui/editor/VxPresetList.h"

// Builds the plug-in menu and the preset menu; the editor derives from it and carries out each choice
// in its override of menuItemSelected.
class VxMainMenuHandler
{
public:
    // Ids of the plug-in menu; the preset menu uses 1 .. N.
    enum MenuId
    {
        idSave = 100000001,
        idSaveAs = 100000002,
        idInitialize = 100000003,
        idSetPresetFolder = 100000006,
        idOpenPresetFolder = 100000007,
        idVisitSite = 100000008,
        idManual = 100000009,
        idBugReport = 100000010,
        idAbout = 100000013,
        idResetWindowSize = 100000014,
        idCopy = 100000015,
        idPaste = 100000016,
        idCornerResizer = 100000018,
        idScaleFirst = 100000019, // 50 %
        idScaleLast = 100000034   // 200 %
    };

    VxMainMenuHandler();
    virtual ~VxMainMenuHandler() = default;

    // Called with each chosen menu id above 0.
    virtual void menuItemSelected (int) {}

    juce::PopupMenu getMyPluginPopupMenu (bool, bool, bool, bool cornerResizerOn, int);
    void openMyPluginMenu (const juce::Rectangle<int>& area, juce::Button* button, bool, bool, bool,
                           bool cornerResizerOn, int, juce::Component* parent);

    juce::PopupMenu getMyPresetPopupMenu (juce::String& folder, juce::String& currentPresetPath);
    void openMyPresetMenu (const juce::Rectangle<int>& area, juce::Button* button, juce::String& presetFolder,
                           juce::String& currentPresetPath, juce::Component* parent);

    // The preset file of a preset-menu id (setting pathOut), or an empty file (pathOut unchanged).
    juce::File getFileForLoadingPreset (int id, juce::String& pathOut);
    // The id of the neighbouring preset in a fresh listing of the folder, or 0.
    int presetSelectArrow (bool next, juce::String& currentPresetPath, juce::String& folder);

    // The minimum width and standard item height a menu gets over an editor area.
    static juce::Point<int> menuSizeFor (const juce::Rectangle<int>& area, bool presetMenu);

    // The web addresses of the three link items.
    static const char* const webAddresses[3];

    const VxPresetList& getPresetList() const noexcept { return presetList; }

protected:
    VxCLAF_SlicerMain menuLook;
    VxPresetList presetList;
    const juce::String presetFilePattern { "*.zip" };

private:
    void showMenu (juce::PopupMenu& menu, const juce::Rectangle<int>& area, juce::Button* button,
                   juce::Component* parent, bool presetMenu);

    JUCE_DECLARE_NON_COPYABLE (VxMainMenuHandler)
};
