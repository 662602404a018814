#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The editor's few contacts with the world outside the window, each behind a function that tests replace.
namespace VxEditorHooks
{
// Whether Shift is held right now (real-time modifier query).
bool isShiftDown();
std::function<bool()>& shiftQuery();

// Starts a program with an argument list (no shell). Returns false when it could not be started.
bool launchProcess (const juce::StringArray& arguments);
std::function<bool (const juce::StringArray&)>& processLauncher();

// Opens a folder in the file manager, or a web address in the browser, through xdg-open.
bool openFolder (const juce::File& folder);
bool openUrl (const juce::URL& url);

// Regular files with a sample extension, compared without regard to case (KICK.WAV is a sample too).
bool isAudioFile (const juce::File& f);
} // namespace VxEditorHooks
