#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VxFolderScan;

// The preset folder as a tree of menus: at each level the sub-folders first (as sub-menus), then the ".zip"
// presets, each level sorted by path ignoring case. Preset k of the list (from 0) has the menu id k + 1.
// Hidden entries are skipped and symbolic links are followed, but a folder reached again (through a link)
// shows as an empty entry, and the walk stops at a depth cap and at the folder and entry caps of VxFolderScan,
// so links that loop or fan out, or a huge tree, cannot hold the message thread.
class VxPresetList
{
public:
    static constexpr int maxDepth = 16;
    static constexpr int maxPresets = 20000;

    // Rebuilds the list from `folder` and returns its menu; the preset whose path equals currentPath exactly
    // is ticked (the first one only).
    juce::PopupMenu build (const juce::File& folder, const juce::String& currentPath);

    // The id of the neighbouring preset after a fresh scan, wrapping both ways, or 0 when there is none (no
    // current preset, or an empty folder). From a current preset not in the list, next gives the first and
    // previous the last (or the neighbours of the last position found).
    int stepArrow (bool next, const juce::String& currentPath, const juce::File& folder);

    // The preset file of a menu id; an empty file for an id out of range or a file that no longer exists.
    juce::File fileForId (int id) const;

    const juce::StringArray& getPaths() const noexcept { return paths; }
    bool wasCurrentFound() const noexcept { return currentFound; }

private:
    void addFolder (juce::PopupMenu& menu, VxFolderScan& scan, const juce::File& folder,
                    const juce::String& currentPath, int depth);

    juce::StringArray paths;
    int arrowPosition = -1;
    bool currentFound = false;
};
