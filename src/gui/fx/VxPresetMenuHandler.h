#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

// What the effect-chain and groove preset handlers share: the preset folder and its menu, save (overwrite after
// a question, or save as), load, previous/next, and the folder items. Each format says how its XML is made and
// applied. Message thread only.
class VxPresetMenuHandler
{
public:
    enum MenuIds
    {
        idSave = 1000,
        idSaveAs = 1001,
        idOpenFolder = 1002,
        idSetFolder = 1003,
        idFirstFile = 1004
    };

    VxPresetMenuHandler (juce::String defaultFolder, juce::String fileExtension);
    virtual ~VxPresetMenuHandler();

    // The preset menu; building it lists the folder again.
    juce::PopupMenu getMyPresetMenu();
    void addFilesToMenu (juce::PopupMenu* menu, juce::String folder);
    // Carries out a menu choice; parent is where message boxes attach. True when a preset was loaded.
    bool presetMenuHandler (int id, juce::Component* parent);
    // 1000 overwrites the current file (after a question) or saves as when there is none; 1001 saves as.
    void presetSaveHandler (int id, juce::Component* parent);
    // Loads entry index of the last listing. A file that is missing, unreadable or refused changes nothing,
    // is not made current, and the user is told. True when the preset was applied.
    bool presetLoadHandler (int index);
    // The file of a listing entry when it exists as a file; otherwise an empty file.
    juce::File getFileForLoadingPreset (int index, juce::String& pathOut);
    // The list index of the next or previous file (wrapping), or -1.
    int presetSelectArrow (bool next, juce::String currentFile);

    // The ends of the asynchronous dialogs, callable on their own.
    void saveAsFileChosen (const juce::File& chosen, juce::Component* parent);
    void overwriteAnswered (bool ok, juce::Component* parent);
    void presetFolderChosen (const juce::File& folder);

    juce::String presetFolder, currentPresetFile, currentPresetFolder;
    juce::StringArray presetFiles;
    juce::Value presetNameValue;
    std::unique_ptr<juce::FileChooser> fileChooser;
    // Where load messages attach (the page).
    juce::Component* messageParent = nullptr;

    // Hook: the folder was changed by the user; the page stores it in the settings.
    virtual void updatePresetFolderPath() {}

    // Dialog seams: tests answer questions and read messages instead of windows opening.
    using Question = std::function<void (juce::Component* parent, const juce::String& text, std::function<void (bool)> done)>;
    using Message = std::function<void (juce::Component* parent, const juce::String& text)>;
    static Question& questionOverride();
    static Message& messageOverride();

protected:
    // The preset's content without its name; the handler adds "presetname".
    virtual std::unique_ptr<juce::XmlElement> makePresetXml() = 0;
    // Applies a parsed file; false (with a reason) when the file is refused and nothing was changed.
    virtual bool applyPresetXml (const juce::XmlElement& xml, juce::String& reason) = 0;
    // The name of a preset just saved as, to show and store.
    virtual void savedAsName (const juce::String& name) = 0;
    virtual juce::String saveChooserTitle() const = 0;

    void tellUser (juce::Component* parent, const juce::String& text);

    const juce::String extension;

private:
    void writePreset (const juce::File& file, const juce::String& name, juce::Component* parent, bool isSaveAs);
};
