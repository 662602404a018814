#pragma once

#include "gui/base/VxCLAF_ButtonLook.h"

// Text and toggle button looks. Each draws from the button's texts, name and colour ids at paint time.

VX_TEXT_BUTTON_LOOK (VxCLAF_FlatButton)
VX_TEXT_BUTTON_LOOK (VxCLAF_PatternButton)
VX_TEXT_BUTTON_LOOK (VxCLAF_FlatButton2)
VX_TEXT_BUTTON_LOOK (VxCLAF_GridRevButton)
VX_TEXT_BUTTON_LOOK (VxCLAF_LofiModeButton)
VX_TEXT_BUTTON_LOOK (VxCLAF_PanelSelButton)
VX_TEXT_BUTTON_LOOK (VxCLAF_ArrangerOpenButton)
VX_TEXT_BUTTON_LOOK (VxCLAF_MonoButton)

// Looks whose background operation draws everything.
VX_BACKGROUND_BUTTON_LOOK (VxCLAF_GridButton)
VX_BACKGROUND_BUTTON_LOOK (VxCLAF_FxOnOffButton)
VX_BACKGROUND_BUTTON_LOOK (VxCLAF_FxButton)
VX_BACKGROUND_BUTTON_LOOK (VxCLAF_DetOnOffButton)

// The slice arranger's cells: a vertical gradient made once per cell size.
class VxCLAF_ArrangerButton : public VxCLAF_BackgroundButtonLook
{
public:
    VxCLAF_ArrangerButton() = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool over,
                               bool down) override;

private:
    juce::Rectangle<int> lastBounds;
    juce::ColourGradient gradient;
};

// A tick box with text.
class VxCLAF_TickButton : public VxCLAF_Base
{
public:
    VxCLAF_TickButton() = default;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool over, bool down) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                      bool over, bool down) override;
};
