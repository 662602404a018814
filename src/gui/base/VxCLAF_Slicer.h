#pragma once

#include "gui/base/VxCLAF_Base.h"

// Base of the looks that paint toolbars: the toolbar's gradient and the item labels' fill, arrows and glass.
class VxCLAF_ToolbarLook : public VxCLAF_Base
{
public:
    void paintToolbarBackground (juce::Graphics&, int width, int height, juce::Toolbar&) override;

protected:
    // Fills the item in the toolbar colour, draws text (when the label is more than 4 pixels wide) in a bold
    // font of fontFactor x the item's height into textArea, then the two arrows and the glass lozenge.
    void paintItemLabel (juce::Graphics&, int x, int y, int width, int height, const juce::String& text,
                         juce::ToolbarItemComponent&, float fontFactor, juce::Rectangle<int> textArea);

    juce::Path arrowPath; // refilled at every label paint
};

// The editor's main look (made the framework's default by the editor): plain text buttons,
// toolbar painting and, through the base, menus, alerts and typefaces.
class VxCLAF_SlicerMain : public VxCLAF_ToolbarLook
{
public:
    VxCLAF_SlicerMain() = default;
    ~VxCLAF_SlicerMain() override = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool over,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool over, bool down) override;
    void paintToolbarButtonLabel (juce::Graphics&, int x, int y, int width, int height, const juce::String& text,
                                  juce::ToolbarItemComponent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxCLAF_SlicerMain)
};

// The look of the effect-order toolbar and its items.
class VxCLAF_ToolbarButton : public VxCLAF_ToolbarLook
{
public:
    VxCLAF_ToolbarButton() = default;
    ~VxCLAF_ToolbarButton() override = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool over,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
    void paintToolbarButtonLabel (juce::Graphics&, int x, int y, int width, int height, const juce::String& text,
                                  juce::ToolbarItemComponent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxCLAF_ToolbarButton)
};
