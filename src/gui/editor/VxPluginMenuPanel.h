#pragma once

#include "gui/base/Vandra_GuiBase.h"
#include "gui/base/VxCLAF_IconButtons.h"
#include "gui/base/VxCLAF_Buttons.h"

// The header bar: version, plug-in menu, preset name and arrows, save, save as, undo and redo.
class VxPluginMenuPanel : public Vandra_GuiBase
{
public:
    VxPluginMenuPanel();
    ~VxPluginMenuPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override {}
    void valueChanged (juce::Value&) override;

    void setPresetNameSrc (juce::Value source);
    void openOverWritePresetWndw();
    void calcGuiBaseStuff();

    juce::SharedResourcePointer<VxCLAF_PresetButton> buttonLook;
    juce::Rectangle<int> versionRect, menuRect, presetRect, leftRect, rightRect, saveRect, saveAsRect, undoRect,
        redoRect;
    juce::Value presetNameSrc;
    juce::TextButton versionLabel, menuButton, presetButton, presetLeft, presetRight, saveButton, saveAsButton,
        undoButton, redoButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxPluginMenuPanel)
};

// The call-out's two buttons: the box's look, with both texts set in one size that fits each button with a margin
// (the header's text size would squeeze "Save as new" sideways to the button's edges).
class VxCLAF_CallOutButton : public VxCLAF_PresetButton
{
public:
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
};

// Asks before "Save" overwrites the current preset; lives in a call-out box that owns it.
class VxOverWritePresetWndw : public Vandra_GuiBase
{
public:
    VxOverWritePresetWndw (VxPluginMenuPanel& owner, juce::String message, juce::Colour c1, juce::Colour c2,
                           juce::Colour c3, juce::Colour c4, juce::Colour c5, juce::Colour c6);
    ~VxOverWritePresetWndw() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override {}
    void calcGuiBaseStuff();
    void exitWndw (juce::Button* button);

    // The text of both buttons: one size, no horizontal squeeze, clear of each side by the margin.
    juce::Font getButtonFont() const;
    int getButtonTextMargin() const;

    juce::SharedResourcePointer<VxCLAF_FlatButton> flatLook;
    juce::SharedResourcePointer<VxCLAF_CallOutButton> buttonTextLook;
    juce::Rectangle<int> overwriteRect, saveAsNewRect, textRect;
    juce::String message;
    juce::Colour c1, c2, c3, c4, c5, c6;
    juce::TextButton overwriteButton { "Overwrite" }, saveAsNewButton { "Save as new" };
    VxPluginMenuPanel& owner;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxOverWritePresetWndw)
};
