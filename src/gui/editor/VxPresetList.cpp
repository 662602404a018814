#include "gui/editor/VxPresetList.h"

#include <climits>
#include <cstdlib>

namespace
{
juce::String realPathOf (const juce::File& f)
{
    char resolved[PATH_MAX];
    if (::realpath (f.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8 (resolved);
}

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
    juce::StringArray branch;
    if (folder.getFullPathName().isNotEmpty())
        addFolder (menu, folder, currentPath, 0, branch);
    return menu;
}

void VxPresetList::addFolder (juce::PopupMenu& menu, const juce::File& folder, const juce::String& currentPath,
                              int depth, juce::StringArray& branch)
{
    const auto real = realPathOf (folder);
    if (real.isEmpty() || branch.contains (real) || ! folder.isDirectory())
        return;
    branch.add (real);

    if (depth < maxDepth)
    {
        auto folders = folder.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false);
        sortByPathIgnoringCase (folders);
        for (const auto& sub : folders)
        {
            if (paths.size() >= maxPresets)
                break;
            juce::PopupMenu subMenu;
            addFolder (subMenu, sub, currentPath, depth + 1, branch);
            menu.addSubMenu (sub.getFileName(), subMenu, subMenu.getNumItems() > 0);
        }
    }

    auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false);
    sortByPathIgnoringCase (files);
    for (const auto& f : files)
    {
        if (paths.size() >= maxPresets)
            break;
        if (! f.getFileExtension().equalsIgnoreCase (".zip"))
            continue;
        const auto path = f.getFullPathName();
        const bool tick = ! currentFound && path == currentPath;
        currentFound = currentFound || tick;
        menu.addItem (paths.size() + 1, f.getFileNameWithoutExtension(), true, tick);
        paths.add (path);
    }

    branch.removeString (real);
}

int VxPresetList::stepArrow (bool next, const juce::String& currentPath, const juce::File& folder)
{
    if (currentPath.isEmpty())
        return 0;
    build (folder, currentPath);
    const int n = paths.size();
    if (n == 0)
        return 0;

    if (const auto found = paths.indexOf (currentPath); found >= 0)
        arrowPosition = found;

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
    return f.existsAsFile() ? f : juce::File();
}
