#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Builds the plug-in menu and the preset menu; the editor derives from it and carries out each choice
// in its override of menuItemSelected.
class VxMainMenuHandler
{
public:
    VxMainMenuHandler() = default;
    virtual ~VxMainMenuHandler() = default;

    // Called with each chosen menu id above 0.
    virtual void menuItemSelected (int) {}

private:
    JUCE_DECLARE_NON_COPYABLE (VxMainMenuHandler)
};
