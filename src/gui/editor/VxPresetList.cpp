/*
 * Builds the preset popup menu by walking the preset folder with VxFolderScan and records each
 * listed archive's full path, so a menu id leads back to its file. build resets the list and the
 * tick flag and starts the walk; addFolder recurses through sub-folders before adding the files of
 * each level. stepArrow rebuilds the list and moves a remembered position one step, wrapping at
 * both ends; fileForId turns an id back into a file.
 */
#include "gui/editor/VxPresetList.h"

#include "gui/base/VxFolderScan.h"

namespace
{
void sortByPathIgnoringCase (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });
}
} // namespace

juce::PopupMenu VxPresetList::build (const juce::File& folder, const juce::String& currentPath)
{
    paths.clear();
    currentFound = false;
    juce::PopupMenu menu;
    VxFolderScan scan;
    // An empty folder path, or a folder the scan refuses to enter, gives an empty menu.
    if (folder.getFullPathName().isNotEmpty() && scan.enter (folder))
        addFolder (menu, scan, folder, currentPath, 0);
    return menu;
}

void VxPresetList::addFolder (juce::PopupMenu& menu, VxFolderScan& scan, const juce::File& folder,
                              const juce::String& currentPath, int depth)
{
    juce::Array<juce::File> folders, files;
    for (const auto& e : scan.read (folder))
        if (! e.isHidden)
            (e.isFolder ? folders : files).add (e.file);

    // At maxDepth the sub-folders of a level are not listed at all, but its files still are.
    if (depth < maxDepth)
    {
        sortByPathIgnoringCase (folders);
        for (const auto& sub : folders)
        {
            // past the caps the menu keeps what it has
            if (paths.size() >= maxPresets || scan.foldersFull())
                break;
            // a folder already listed through another path shows as an empty entry
            juce::PopupMenu subMenu;
            if (scan.enter (sub))
                addFolder (subMenu, scan, sub, currentPath, depth + 1);
            // A sub-folder with nothing listed inside shows disabled.
            menu.addSubMenu (sub.getFileName(), subMenu, subMenu.getNumItems() > 0);
        }
    }

    sortByPathIgnoringCase (files);
    for (const auto& f : files)
    {
        if (paths.size() >= maxPresets)
            break;
        if (! f.getFileExtension().equalsIgnoreCase (".zip"))
            continue;
        const auto path = f.getFullPathName();
        // An exact, case-sensitive path match; after the first tick no later entry is ticked.
        const bool tick = ! currentFound && path == currentPath;
        currentFound = currentFound || tick;
        // The id is taken before the path is added, so the path at index k gets id k + 1.
        menu.addItem (paths.size() + 1, f.getFileNameWithoutExtension(), true, tick);
        paths.add (path);
    }
}

int VxPresetList::stepArrow (bool next, const juce::String& currentPath, const juce::File& folder)
{
    if (currentPath.isEmpty())
        return 0;
    build (folder, currentPath);
    const int n = paths.size();
    if (n == 0)
        return 0;

    // A current preset found in the list sets the position; otherwise the last one is kept,
    // starting at -1.
    if (const auto found = paths.indexOf (currentPath); found >= 0)
        arrowPosition = found;

    // With 5 presets and position -1, next gives 0 (id 1) and previous gives 4 (id 5). A
    // remembered 7 gives 0 for next, and 6 for previous, clamped to 4.
    int position = arrowPosition;
    if (next)
        position = position < n - 1 ? position + 1 : 0;
    else
        position = position <= 0 ? n - 1 : position - 1;
    // A remembered position from a longer list is brought back inside this one.
    position = juce::jlimit (0, n - 1, position);

    arrowPosition = position;
    return position + 1;
}

juce::File VxPresetList::fileForId (int id) const
{
    if (id < 1 || id > paths.size())
        return {};
    const juce::File f (paths[id - 1]);
    // The list may be older than the disk, so a file deleted since the scan yields an empty file.
    return f.existsAsFile() ? f : juce::File();
}
