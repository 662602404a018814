// The editor's plug-in menu, preset menu and preset files.
#include "gui/editor/PluginEditor.h"
#include "gui/editor/VxPresetFile.h"
#include "gui/editor/VxProcessLauncher.h"
#include "core/PluginProcessor.h"

namespace
{
// Gives a file only for an absolute path. A relative or empty path gives the default
// `juce::File()`, which the callers below treat as no file.
juce::File fileOfPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

juce::String VandraAudioProcessorEditor::getAboutText()
{
    return juce::String ("Vandra by Quenta, 2019-2026") + "\n" + " " + "\n"
           + "VST is a trademark of Steinberg Media Technologies GmbH" + "\n" + "Audio Units is a trademark of Apple Inc";
}

// Goes to `alertSink` when one is set. Otherwise an asynchronous message box tied to this editor
// is shown, and the call returns at once.
void VandraAudioProcessorEditor::showAlert (const juce::String& message)
{
    if (alertSink)
    {
        alertSink (message);
        return;
    }
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, {}, message, "ok", this);
}

// Hands the question and its callback to `questionSink` when set. Otherwise it shows an
// asynchronous OK/Cancel box whose OK button reads "Replace". The answer is true for that button
// and false for Cancel.
void VandraAudioProcessorEditor::askQuestion (const juce::String& question, std::function<void (bool)> answer)
{
    if (questionSink)
    {
        questionSink (question, std::move (answer));
        return;
    }
    // The box answers later. The `SafePointer` turns null if the editor is deleted in the
    // meantime, and the answer is then dropped.
    juce::Component::SafePointer<VandraAudioProcessorEditor> safe (this);
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, {}, question, "Replace", "Cancel", this,
                                        juce::ModalCallbackFunction::create ([safe, answer] (int result) {
                                            if (safe != nullptr)
                                                answer (result != 0);
                                        }));
}

//==============================================================================
void VandraAudioProcessorEditor::openPluginMenu (juce::Button* button)
{
    // Passes the current corner-resize setting on to the menu. The button is then put back to
    // normal so it is not left drawn as pressed.
    openMyPluginMenu (getLocalBounds(), button, false, false, false, processor->rightCornerResize, 0, this);
    if (button != nullptr)
        button->setState (juce::Button::buttonNormal);
}

void VandraAudioProcessorEditor::openPresetMenu (juce::Button* button)
{
    // With no preset folder set, no menu opens, but the button is still reset.
    auto folder = processor->presetLocation.toString();
    auto current = processor->presetFilePath;
    if (folder.isNotEmpty())
        openMyPresetMenu (getLocalBounds(), button, folder, current, this);
    if (button != nullptr)
        button->setState (juce::Button::buttonNormal);
}

// Any non-zero direction is passed as true and zero as false. The returned id is acted on only
// inside 1..number of listed preset paths. For example, with 12 presets, ids 0 and 13 are ignored.
// A valid id takes the same path as choosing that item from the menu.
void VandraAudioProcessorEditor::presetArrow (int direction)
{
    auto current = processor->presetFilePath;
    auto folder = processor->presetLocation.toString();
    const auto id = presetSelectArrow (direction != 0, current, folder);
    if (id >= 1 && id <= getPresetList().getPaths().size())
        menuItemSelected (id);
}

void VandraAudioProcessorEditor::menuItemSelected (int itemId)
{
    // Fixed command ids are handled first, then the scale range, and everything else counts as a
    // preset id.
    switch (itemId)
    {
        // Mode 0 writes back to the current preset file; mode 1 always opens the file chooser.
        case idSave:        savePreset (0); return;
        case idSaveAs:      savePreset (1); return;
        case idInitialize:  initializeAllParams(); return;
        case idCopy:        copyStateToClipboard(); return;
        case idPaste:       pasteStateFromClipboard(); return;
        case idCornerResizer:
        {
            // The processor's stored setting is flipped first. The editor then applies the new
            // state and lays itself out again.
            const bool wasOn = processor->rightCornerResize;
            processor->setRightCornerResizeState (! wasOn);
            applyCornerResizer (! wasOn);
            resized();
            return;
        }
        case idOpenPresetFolder:
        {
            const auto location = processor->presetLocation.toString();
            if (location.isEmpty())
                return;
            // Only an existing folder is opened, through the launcher; anything else is "not found".
            if (! VxProcessLauncher::openFolder (fileOfPath (location)))
                showAlert ("Preset folder not found");
            return;
        }
        case idSetPresetFolder: processor->selectPresetFolderLocation(); return;
        case idVisitSite:   VxProcessLauncher::openWebAddress (webAddresses[0]); return;
        case idManual:      VxProcessLauncher::openWebAddress (webAddresses[1]); return;
        case idBugReport:   VxProcessLauncher::openWebAddress (webAddresses[2]); return;
        case idAbout:       showMessageWindow (getAboutText()); return;
        case idResetWindowSize:
            setSize (705, 442);
            // Nothing is stored for this size, also with the corner resizer on.
            stopTimer (timerStoreSize);
            return;
        default:
            break;
    }

    if (itemId >= idScaleFirst && itemId <= idScaleLast)
    {
        // Each scale id is a 0.1 step from 0.5. For example, offset 0 gives 0.5, offset 5 gives
        // 1.0 (the base size) and offset 10 gives 1.5. The `(int)` casts drop fractions of a
        // pixel.
        const auto s = (float) (itemId - idScaleFirst) * 0.1f + 0.5f;
        setSize ((int) ((float) baseWidth * s), (int) ((float) baseHeight * s));
        // The step itself is stored, not the width the corner resizer would derive it from later.
        stopTimer (timerStoreSize);
        processor->setScaleFactor (s);
        return;
    }

    // Ids of no item (100000004, 100000005, 100000017 and the rest of the range) and ids below 1 do nothing.
    if (itemId < 1 || itemId >= idSave)
        return;

    // The refresh at 70 ms and the sample check at 350 ms are started whether or not the load
    // succeeded. The bool from `loadMyPreset` is not looked at here.
    loadMyPreset (itemId);
    startTimer (timerPresetRefresh, 70);
    startTimer (timerSampleCheck, 350);
}

//==============================================================================
bool VandraAudioProcessorEditor::loadMyPreset (int id)
{
    juce::String path;
    // An empty file means no preset matches the id. The processor is touched only after a
    // successful read, so a failed load leaves the current state and path unchanged.
    const auto file = getFileForLoadingPreset (id, path);
    if (file == juce::File())
    {
        showAlert ("Preset file not found");
        return false;
    }

    std::unique_ptr<juce::XmlElement> state;
    // The read is checked against the processor's state tag. Its error message is shown as it
    // comes.
    const auto result = VxPresetFile::read (file, processor->stateTag, state);
    if (result.failed())
    {
        showAlert (result.getErrorMessage());
        return false;
    }

    processor->loadStateFromXML (state.get());
    // This path is the one that a later Save (mode 0) writes back to.
    processor->presetFilePath = file.getFullPathName();
    return true;
}

juce::Result VandraAudioProcessorEditor::writePresetFile (const juce::File& zip, const juce::String& entryName,
                                                          const juce::String& presetName)
{
    // The state for saving gets the preset name stamped on it and is written as the entry
    // `entryName` inside `zip`. The processor's preset name changes only when the write succeeds.
    // A failure is shown to the user and also returned, so that callers can act on success.
    auto state = processor->getXmlStateForSaveingPreset();
    state.setAttribute ("presetName", presetName);
    const auto result = VxPresetFile::write (zip, entryName, state);
    if (result.wasOk())
        processor->presetName.setValue (presetName);
    else
        showAlert ("The preset was not saved. " + result.getErrorMessage());
    return result;
}

void VandraAudioProcessorEditor::savePreset (const int& mode)
{
    // Saves without a dialog. For example, ".../Kick.zip" or ".../Kick.vxpreset" both give the zip
    // ".../Kick.zip", the entry "Kick.vxpreset" and the name "Kick".
    if (mode == 0 && processor->presetFilePath.isNotEmpty())
    {
        const auto current = fileOfPath (processor->presetFilePath);
        const auto entry = current.withFileExtension (".vxpreset");
        writePresetFile (current.withFileExtension (".zip"), entry.getFileName(), entry.getFileNameWithoutExtension());
        return;
    }

    // The chooser starts in the last folder saved to, else in the preset folder. A relative or
    // empty start gives the default file.
    const auto start = processor->lastSaveFolder.isNotEmpty() ? processor->lastSaveFolder
                                                               : processor->presetLocation.toString();
    // The chooser is kept as a member because it must stay alive while its asynchronous dialog is
    // open.
    saveChooser = std::make_unique<juce::FileChooser> ("Save preset as...", fileOfPath (start), "*.vxpreset; *.zip",
                                                       false, false, this);
    // Overwriting is asked about in the continuation, for the file that will really be written.
    juce::Component::SafePointer<VandraAudioProcessorEditor> safe (this);
    saveChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe] (const juce::FileChooser& chooser) {
                                  if (safe != nullptr)
                                      safe->saveAsChosen (chooser.getResult());
                              });
}

void VandraAudioProcessorEditor::saveAsChosen (const juce::File& chosen)
{
    // A cancelled dialog returns the empty file, and nothing is written.
    if (chosen == juce::File())
        return;
    const auto entry = VxPresetFile::entryFileForChosenFile (chosen);
    const auto zip = VxPresetFile::zipFileFor (entry);

    // The last save folder and the current path are updated only after a successful write. The
    // current path then names the zip, not the entry.
    auto write = [this, entry, zip] {
        if (writePresetFile (zip, entry.getFileName(), entry.getFileNameWithoutExtension()).wasOk())
        {
            processor->lastSaveFolder = entry.getParentDirectory().getFullPathName();
            processor->presetFilePath = zip.getFullPathName();
        }
    };

    // A new zip is written at once; an existing one is replaced only after a yes from
    // `askQuestion`.
    if (! zip.exists())
    {
        write();
        return;
    }
    juce::Component::SafePointer<VandraAudioProcessorEditor> safe (this);
    askQuestion ("\"" + zip.getFileName() + "\" already exists. Do you want to replace it?",
                 [safe, write] (bool replace) {
                     if (safe != nullptr && replace)
                         write();
                 });
}

//==============================================================================
void VandraAudioProcessorEditor::copyStateToClipboard()
{
    juce::String text;
    // The whole processor state goes to the clipboard as text, in the form that `setStateFromText`
    // reads back.
    processor->getStateAsText (text);
    juce::SystemClipboard::copyTextToClipboard (text);
}

void VandraAudioProcessorEditor::pasteStateFromClipboard()
{
    processor->setStateFromText (juce::SystemClipboard::getTextFromClipboard());
    // Refreshes the shown preset 60 ms after the new state is set.
    startTimer (timerPresetRefresh, 60);
    // A pasted state can name a sample that is missing here, as a loaded preset can.
    startTimer (timerSampleCheck, 350);
}

void VandraAudioProcessorEditor::initializeAllParams()
{
    processor->initializeAllParamValues();
    // Clearing the path makes the next Save (mode 0) open the chooser. Without that, it would
    // overwrite the preset that was loaded before.
    processor->presetName.setValue ("init*");
    processor->presetFilePath.clear();
}
