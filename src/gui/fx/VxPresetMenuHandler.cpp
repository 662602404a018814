/*
 * Runs the preset menu for one preset format; subclasses supply the XML content, its application,
 * the saved-as name and the chooser title. Each build of the menu rescans the folder into
 * presetFiles, whose positions map to menu ids counting up from idFirstFile. presetMenuHandler
 * sends a chosen id to the save, folder or load path. Save and folder choices open asynchronous
 * dialogs whose callbacks end in overwriteAnswered, saveAsFileChosen or presetFolderChosen, and
 * each callback drops its answer when the parent it was given has been deleted. Every user message
 * goes through tellUser, which the static override can take over.
 */
#include "gui/fx/VxPresetMenuHandler.h"
#include "gui/fx/VxPresetFiles.h"
#include "gui/editor/VxProcessLauncher.h"

VxPresetMenuHandler::VxPresetMenuHandler (juce::String defaultFolder, juce::String fileExtension)
    : presetFolder (std::move (defaultFolder)), extension (std::move (fileExtension))
{
}

// The chooser is released first, since its pending callback captures this.
VxPresetMenuHandler::~VxPresetMenuHandler()
{
    fileChooser.reset();
}

// A function-local static: one seam shared by every handler, empty by default, so real dialogs
// open unless one is set.
VxPresetMenuHandler::Question& VxPresetMenuHandler::questionOverride()
{
    static Question q;
    return q;
}

VxPresetMenuHandler::Message& VxPresetMenuHandler::messageOverride()
{
    static Message m;
    return m;
}

void VxPresetMenuHandler::tellUser (juce::Component* parent, const juce::String& text)
{
    if (auto& m = messageOverride())
    {
        m (parent, text);
        return;
    }
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {}, text, "OK", parent);
}

juce::PopupMenu VxPresetMenuHandler::getMyPresetMenu()
{
    juce::PopupMenu menu;
    menu.addItem (idSave, "Save", true);
    menu.addItem (idSaveAs, "Save as...", true);
    menu.addSeparator();
    addFilesToMenu (&menu, presetFolder);
    menu.addSeparator();
    menu.addItem (idOpenFolder, "Open Preset Folder");
    menu.addItem (idSetFolder, "Set Preset Folder");
    return menu;
}

// presetFiles is cleared even for an empty folder, so old indices cannot load a file from an
// earlier listing. Ids run through the groups and then the top files, in the same order as
// presetFiles. For example, a group of 2 files takes ids 1004 and 1005, and the first top file
// takes 1006 at index 2. A null menu only rebuilds the list.
void VxPresetMenuHandler::addFilesToMenu (juce::PopupMenu* menu, juce::String folder)
{
    presetFiles.clear();
    if (folder.isEmpty())
        return;

    const auto listing = vxpreset::scanFolder (juce::File (folder), extension);
    int id = idFirstFile;
    for (const auto& group : listing.groups)
    {
        juce::PopupMenu sub;
        for (const auto& f : group.files)
        {
            sub.addItem (id++, f.getFileNameWithoutExtension());
            presetFiles.add (f.getFullPathName());
        }
        if (menu != nullptr)
            menu->addSubMenu (group.name, sub);
    }
    for (const auto& f : listing.topFiles)
    {
        if (menu != nullptr)
            menu->addItem (id, f.getFileNameWithoutExtension());
        // The id advances even without a menu, so ids stay aligned with presetFiles.
        ++id;
        presetFiles.add (f.getFullPathName());
    }
}

bool VxPresetMenuHandler::presetMenuHandler (int id, juce::Component* parent)
{
    if (id == idSave || id == idSaveAs)
    {
        presetSaveHandler (id, parent);
        // Only a load returns true; saving reports nothing to the caller.
        return false;
    }

    if (id == idOpenFolder)
    {
        const juce::File folder (presetFolder);
        if (presetFolder.isEmpty() || ! folder.isDirectory())
            tellUser (parent, "Preset folder not found");
        else if (! VxProcessLauncher::openFolder (folder))
            tellUser (parent, "The preset folder could not be opened.");
        return false;
    }

    if (id == idSetFolder)
    {
        // The chooser opens one level above the current folder.
        const auto start = juce::File (presetFolder).getParentDirectory();
        fileChooser = std::make_unique<juce::FileChooser> ("Select Preset Folder", start);
        juce::Component::SafePointer<juce::Component> safeParent (parent);
        fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                  [this, safeParent, hadParent = parent != nullptr] (const juce::FileChooser& fc)
                                  {
                                      // The answer is dropped only when a parent was given and has
                                      // since been deleted; with no parent at all, it is still
                                      // applied.
                                      if (hadParent && safeParent == nullptr)
                                          return;
                                      presetFolderChosen (fc.getResult());
                                  });
        return false;
    }

    // The id maps back to a presetFiles index, and an index outside the last listing does nothing.
    const int index = id - idFirstFile;
    if (index >= 0 && index < presetFiles.size())
        return presetLoadHandler (index);
    return false;
}

void VxPresetMenuHandler::presetFolderChosen (const juce::File& folder)
{
    // only an existing folder is taken
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return;
    presetFolder = folder.getFullPathName();
    updatePresetFolderPath();
}

void VxPresetMenuHandler::presetSaveHandler (int id, juce::Component* parent)
{
    // "Save" with a current file asks first; without one, it falls through to the save-as path
    // below.
    if (id == idSave && currentPresetFile.isNotEmpty())
    {
        juce::Component::SafePointer<juce::Component> safeParent (parent);
        auto done = [this, safeParent, hadParent = parent != nullptr] (bool ok)
        {
            if (hadParent && safeParent == nullptr)
                return;
            overwriteAnswered (ok, safeParent.getComponent());
        };

        if (auto& q = questionOverride())
            q (parent, "Overwrite existing file?", done);
        else
            juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, {}, "Overwrite existing file?",
                                                {}, {}, parent,
                                                juce::ModalCallbackFunction::create ([done] (int r) { done (r != 0); }));
        return;
    }

    if (id != idSave && id != idSaveAs)
        return;

    // The chooser starts where the last save-as went, and otherwise in the preset folder.
    const auto startFolder = currentPresetFolder.isNotEmpty() ? currentPresetFolder : presetFolder;
    if (startFolder.isEmpty())
    {
        tellUser (parent, "Preset folder not found");
        return;
    }

    // substring (1) drops the leading dot, since the wildcards add "*." themselves.
    fileChooser = std::make_unique<juce::FileChooser> (saveChooserTitle(), juce::File (startFolder),
                                                       vxpreset::wildcardsIgnoringCase ({ extension.substring (1) }));
    juce::Component::SafePointer<juce::Component> safeParent (parent);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [this, safeParent, hadParent = parent != nullptr] (const juce::FileChooser& fc)
                              {
                                  if (hadParent && safeParent == nullptr)
                                      return;
                                  saveAsFileChosen (fc.getResult(), safeParent.getComponent());
                              });
}

void VxPresetMenuHandler::overwriteAnswered (bool ok, juce::Component* parent)
{
    // The current file is checked again because the answer arrives later; the name comes from
    // presetNameValue.
    if (! ok || currentPresetFile.isEmpty())
        return;
    writePreset (juce::File (currentPresetFile), presetNameValue.toString(), parent, false);
}

void VxPresetMenuHandler::saveAsFileChosen (const juce::File& chosen, juce::Component* parent)
{
    // An empty result means the chooser was cancelled.
    if (chosen.getFullPathName().isEmpty())
        return;
    const auto file = vxpreset::withExtension (chosen, extension);
    writePreset (file, file.getFileNameWithoutExtension(), parent, true);
}

void VxPresetMenuHandler::writePreset (const juce::File& file, const juce::String& name, juce::Component* parent,
                                       bool isSaveAs)
{
    auto xml = makePresetXml();
    // When the subclass gives no XML, nothing is written and the user is not told.
    if (xml == nullptr)
        return;
    xml->setAttribute ("presetname", name);

    const auto error = vxpreset::writeXmlSafely (*xml, file);
    if (error.isNotEmpty())
    {
        // the old file, the current file and the name all stay as they were
        tellUser (parent, "The preset could not be saved. " + error);
        return;
    }

    // Only save-as moves the current file, folder and name; an overwrite leaves them as they are.
    if (isSaveAs)
    {
        currentPresetFile = file.getFullPathName();
        currentPresetFolder = file.getParentDirectory().getFullPathName();
        presetNameValue.setValue (name);
        savedAsName (name);
    }
}

juce::File VxPresetMenuHandler::getFileForLoadingPreset (int index, juce::String& pathOut)
{
    if (index < 0 || index >= presetFiles.size())
        return {};
    const juce::File file (presetFiles[index]);
    if (! file.existsAsFile())
        return {};
    pathOut = file.getFullPathName();
    return file;
}

bool VxPresetMenuHandler::presetLoadHandler (int index)
{
    juce::String path;
    const auto file = getFileForLoadingPreset (index, path);
    // An empty path covers both an index outside the listing and a file that has disappeared since
    // the scan.
    if (path.isEmpty())
    {
        tellUser (messageParent, "The preset file was not found.");
        return false;
    }

    juce::String error;
    auto xml = vxpreset::readXmlChecked (file, error);
    if (xml == nullptr || ! applyPresetXml (*xml, error))
    {
        tellUser (messageParent, "The preset \"" + file.getFileNameWithoutExtension() + "\" could not be loaded. " + error);
        return false;
    }

    // The file is made current only after applyPresetXml accepts it.
    currentPresetFile = path;
    return true;
}

// The folder is rescanned first, so the indices match the disk. For example, with n = 3 and the
// current file at index 2, next gives 0; with the current file at 0, previous gives 2. A file
// missing from the list gives -1, so next gives 0 and previous gives n - 1, and no current file
// gives 0.
int VxPresetMenuHandler::presetSelectArrow (bool next, juce::String currentFile)
{
    addFilesToMenu (nullptr, presetFolder);
    const int n = presetFiles.size();
    if (currentFile.isEmpty())
        return n > 0 ? 0 : -1;
    if (n == 0)
        return -1;

    const int i = presetFiles.indexOf (currentFile);
    if (next)
        return (i >= n - 1) ? 0 : i + 1;
    return (i < 1) ? n - 1 : i - 1;
}
