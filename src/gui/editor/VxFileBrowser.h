#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/editor/VxCLAF_FileBrowserComp.h"
#include "gui/editor/VxFileBrowserTheme.h"

class VandraAudioProcessorEditor;

// The side panel's sample browser: a folder tree of audio files below a chosen root, a root bar, a name bar,
// preview with volume, "Auto Prev", "Load" and folder bookmarks. It reaches the plug-in through the editor
// it sits in; without one its actions do nothing.
class VxFileBrowser : public juce::Component,
                      public juce::FileBrowserListener
{
public:
    // Menu ids of the browser menu and of the file tree's right-click menu.
    enum MenuId
    {
        idBookmarkNone = 1,
        idAddBookmark = 2,
        idChangeRoot = 3,
        idPreviewSample = 4,
        idLoadSample = 5,
        idBookmarkBase = 1000,
        idDeleteBookmarkBase = 10000
    };

    // Audio files by extension, any case (file names are case-sensitive here: KICK.WAV is a sample too).
    class AudioFileFilter : public juce::FileFilter
    {
    public:
        AudioFileFilter() : juce::FileFilter ("Audio file") {}
        bool isFileSuitable (const juce::File& file) const override { return isAudioFile (file); }
        bool isDirectorySuitable (const juce::File&) const override { return true; }
    };

    static bool isAudioFile (const juce::File& file);

    VxFileBrowser (float prevVol, juce::ValueTree& bookmarks, juce::Value rootFolder, bool autoPreview);
    ~VxFileBrowser() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void selectionChanged() override;
    void fileClicked (const juce::File& file, const juce::MouseEvent& e) override;
    void fileDoubleClicked (const juce::File& file) override;
    void browserRootChanged (const juce::File&) override {}

    void updateRootDisp (bool storeRoot);
    void openBrowserMenu();
    void handleBrowserMenu (int itemId);
    void updateBookmarkPathList();
    // 0 previews, 1 loads, 2 cancels the preview of the selected file.
    void PrevLoadButtonClicked (int action);
    void resize_guiBounds();

    // The menus as they would open, and what a choice in them does (menus cannot be clicked headless).
    juce::PopupMenu getBrowserMenu();
    juce::PopupMenu getFileMenu (const juce::File& file) const;
    void handleFileMenu (const juce::File& file, int itemId);
    // The end of the "Change Root" chooser.
    void rootFolderChosen (const juce::File& folder);
    // Makes a folder the root (folders and files shown) and stores it.
    void setRoot (const juce::File& folder);

    juce::File getRoot() const { return contents.getDirectory(); }
    juce::File getSelectedFile() const { return tree.getSelectedFile(); }
    const juce::String& getSelectedName() const noexcept { return selectedName; }
    const juce::StringArray& getBookmarkPaths() const noexcept { return bookmarkPaths; }
    juce::FileTreeComponent& getTree() noexcept { return tree; }
    juce::DirectoryContentsList& getContents() noexcept { return contents; }

    // Layout rectangles (filled by resize_guiBounds).
    juce::Rectangle<int> treePanelRect, treeRect, menuRect, rootLabelRect, upRect, nameBarRect, bottomRowRect,
        previewRect, stopRect, knobRect, autoPrevRect, loadRect;

    juce::TextButton previewButton { "Preview" }, loadButton { "Load" }, stopButton { "Stop" }, upButton { "Up" },
        menuButton { "Menu" }, autoPrevButton { "Auto Prev" };
    juce::Slider volumeKnob;
    juce::Label rootLabel;

private:
    VandraAudioProcessorEditor* findEditor() const;
    void previewFile (const juce::File& file);
    void loadFile (const juce::File& file);
    void cancelPreview();
    void autoPreviewToggled();
    void upClicked();
    void showFolder (const juce::File& folder);
    void addBookmark();
    void setButtonsEnabled (bool enabled);

    juce::SharedResourcePointer<VxCLAF_ChangeRootButton> changeRootLook;
    juce::SharedResourcePointer<VxCLAF_VolKnob> volKnobLook;
    juce::SharedResourcePointer<VxCLAF_FileBrowserComp> treeLook;
    juce::SharedResourcePointer<VxCLAF_BrowserFlatButton> flatButtonLook;
    juce::SharedResourcePointer<VxCLAF_RootDirLabel> rootLabelLook;
    juce::SharedResourcePointer<VxCLAF_AutoPrevButton> autoPrevLook;

    juce::String selectedName;
    juce::TimeSliceThread scanThread { "audio file preview" };
    AudioFileFilter filter;
    juce::DirectoryContentsList contents { nullptr, scanThread };
    juce::FileTreeComponent tree { contents };
    juce::SharedResourcePointer<VxFileBrowserTheme3> colours;
    juce::ValueTree& bookmarks;
    juce::StringArray bookmarkPaths;
    juce::Value rootFolder;
    std::unique_ptr<juce::FileChooser> rootChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxFileBrowser)
};
