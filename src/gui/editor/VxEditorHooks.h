#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The editor's few contacts with the world outside the window, each behind a function that tests replace.
namespace VxEditorHooks
{
// Whether Shift is held right now (real-time modifier query).
bool isShiftDown();
std::function<bool()>& shiftQuery();

// Folders and web addresses are opened through VxProcessLauncher (no shell; tests replace its runner).

// Regular files with a sample extension, compared without regard to case (KICK.WAV is a sample too).
bool isAudioFile (const juce::File& f);
} // namespace VxEditorHooks
