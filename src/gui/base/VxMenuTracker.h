#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Which component each open pop-up menu came from, so a window that closes can close its own menus and leave
// those of other windows open (other instances of the plug-in live in the same host process and share the
// framework's list of menus). The looks report every menu window the framework builds with them. Message
// thread only.
namespace VxMenuTracker
{
// From the look, while a menu window is built: first its options, then the window itself.
void menuOptionsSeen (const juce::PopupMenu::Options& options);
void menuWindowMade (juce::Component& window);

// The open menus (top windows; sub-menus close with them) that are parented inside `area` or were opened from
// a component inside it (their target, or the component that was under the mouse).
juce::Array<juce::Component*> openMenusOf (const juce::Component& area);

// Closes those menus as Escape does: each one's callback then gets 0. Returns how many were closed.
int dismissMenusOf (const juce::Component& area);
} // namespace VxMenuTracker
