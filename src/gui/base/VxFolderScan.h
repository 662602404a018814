#pragma once

#include <juce_core/juce_core.h>
#include <string>
#include <unordered_set>
#include <vector>

// One walk over a preset folder tree, shared by the preset menus. Every real folder is entered once, however
// many links lead to it, so links that loop or fan out bring nothing new; and the walk ends after a fixed
// number of folders and of folder entries, so no tree can hold the message thread. What was found before a
// cap stays listed. Message thread only.
class VxFolderScan
{
public:
    // Well beyond a real preset library (tens of folders, a few thousand presets), and small enough that a
    // menu reaching them is still built in a few tens of milliseconds.
    static constexpr int maxFolders = 500;
    static constexpr int maxEntries = 10000;

    struct Entry
    {
        juce::File file;
        bool isFolder = false; // links are followed: a link to a folder is a folder
        bool isHidden = false;
    };

    // Enters a folder before it is read: false when it is no folder, was entered before by any path, or the
    // folder cap is reached.
    bool enter (const juce::File& folder);

    // The entries of an entered folder in the file system's order, as many as the entry cap still allows.
    std::vector<Entry> read (const juce::File& folder);

    bool foldersFull() const noexcept { return foldersEntered >= maxFolders; }
    bool entriesFull() const noexcept { return entriesRead >= maxEntries; }

private:
    std::unordered_set<std::string> entered; // real paths
    int foldersEntered = 0;
    int entriesRead = 0;
};
