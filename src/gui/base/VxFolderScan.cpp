#include "gui/base/VxFolderScan.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

bool VxFolderScan::enter (const juce::File& folder)
{
    if (foldersFull())
        return false;

    char resolved[PATH_MAX];
    if (::realpath (folder.getFullPathName().toRawUTF8(), resolved) == nullptr || ! folder.isDirectory())
        return false;
    if (! entered.insert (resolved).second)
        return false;

    ++foldersEntered;
    return true;
}

std::vector<VxFolderScan::Entry> VxFolderScan::read (const juce::File& folder)
{
    std::vector<Entry> entries;
    if (entriesFull())
        return entries;

    // Read directly: the entry's type comes with it, so only links (and file systems that give no type) cost
    // a stat, where the framework's iterator asks for every attribute of every entry.
    auto* dir = ::opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return entries;

    while (const auto* e = ::readdir (dir))
    {
        const auto name = juce::String::fromUTF8 (e->d_name);
        if (name.containsOnly ("."))
            continue;

        const auto file = folder.getChildFile (name);
        bool isFolder = e->d_type == DT_DIR;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN)
        {
            struct stat info {};
            isFolder = ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
        }
        entries.push_back ({ file, isFolder, name.startsWithChar ('.') });
        if (++entriesRead >= maxEntries)
            break;
    }
    ::closedir (dir);
    return entries;
}
