#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A drop-down list whose menu opens inside the editor window, scaled by the editor's width, so that it grows and
// shrinks with the window and never opens behind the host. Outside an editor it opens nothing.
class VxComboBox : public juce::ComboBox
{
public:
    explicit VxComboBox (const juce::String& componentName = {}) : juce::ComboBox (componentName) {}
    ~VxComboBox() override = default;

    void showPopup() override;

    // The end of the menu: box is null when the list went while its menu was open; 0 is a dismissed menu.
    static void comboBoxPopupMenuFinishedCallback (int result, juce::ComboBox* box);

    // The menu's options for an editor of the given width and a menu of numItems items.
    juce::PopupMenu::Options getPopupOptions (juce::Component& editor, int numItems);

    // The editor this list sits in, or null.
    juce::Component* findEditor() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxComboBox)
};
