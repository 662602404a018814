#pragma once

#include "gui/base/VxCLAF_ButtonLook.h"

// Buttons drawn mainly as vector icons; the button text picks the icon where a look has several.

VX_BACKGROUND_BUTTON_LOOK (VxCLAF_StepLockButton)
VX_BACKGROUND_BUTTON_LOOK (VxCLAF_ScaleButton)
VX_BACKGROUND_BUTTON_LOOK (VxCLAF_SeqDirButton)
VX_BACKGROUND_BUTTON_LOOK (VxCLAF_OutLockButton)
VX_BACKGROUND_BUTTON_LOOK (VxCLAF_GrvLockButton)

VX_TEXT_BUTTON_LOOK (VxCLAF_RndRstButton)
VX_TEXT_BUTTON_LOOK (VxCLAF_BrowserButton)
VX_TEXT_BUTTON_LOOK (VxCLAF_GrooveCtrlButton)
VX_TEXT_BUTTON_LOOK (VxCLAF_PresetButton)
VX_TEXT_BUTTON_LOOK (VxCLAF_InOrderButton)
VX_TEXT_BUTTON_LOOK (VxCLAF_ReloadButton)
VX_TEXT_BUTTON_LOOK (VxCLAF_MidiCtrlButton)

// A raised tile with a power symbol; the background pass paints the tile and leaves its rectangles for the
// text pass.
class VxCLAF_PowerTileLook : public VxCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool over, bool down) override;

protected:
    juce::Rectangle<float> outerRect, innerRect;
};

// The power tile with the power symbol.
class VxCLAF_PowerButton : public VxCLAF_PowerTileLook
{
public:
    VxCLAF_PowerButton() = default;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool over, bool down) override;
};

// The power tile with a label ("Limiter" also gets the power symbol).
class VxCLAF_LimBypButton : public VxCLAF_PowerTileLook
{
public:
    VxCLAF_LimBypButton() = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool over, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool over, bool down) override;
};

// The step grid's icon cells: the background pass paints everything and keeps the cell, its icon and the icon's area.
class VxCLAF_IconCellLook : public VxCLAF_BackgroundButtonLook
{
protected:
    juce::Rectangle<int> bounds;
    juce::Rectangle<float> iconArea;
    juce::Path iconPath;
};

// The step grid's row buttons: the row's icon on the button colour.
class VxCLAF_StepParamSvgButton : public VxCLAF_IconCellLook
{
public:
    VxCLAF_StepParamSvgButton() = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool over, bool down) override;
};

// The step grid's dice buttons.
class VxCLAF_DiceButton : public VxCLAF_IconCellLook
{
public:
    VxCLAF_DiceButton() = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool over, bool down) override;
};

// The row icons by row key ("slice", "onoff", ..., "lock"; the button look also knows "dice"): the icon and
// its area within r. False for a key without an icon.
bool vxRowIcon (const juce::String& key, juce::Rectangle<float> r, bool allowDice, juce::Path& icon,
                juce::Rectangle<float>& area);

// A row's head cell: bounds filled in the background colour, then the row's icon (where the key has one) in the
// icon colour; the icon and its area are left in icon and area.
void vxPaintRowIconCell (juce::Graphics&, const juce::String& key, juce::Rectangle<int> bounds, bool allowDice,
                         juce::Colour background, juce::Colour iconColour, juce::Path& icon, juce::Rectangle<float>& area);
