#pragma once

#include "gui/base/VxCLAF_Base.h"

// Buttons drawn mainly as vector icons; the button text picks the icon where a look has several.

#define VX_ICON_BUTTON_LOOK(ClassName)                                                                           \
    class ClassName : public VxCLAF_Base                                                                         \
    {                                                                                                            \
    public:                                                                                                      \
        ClassName() = default;                                                                                   \
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool over, \
                                   bool down) override;                                                          \
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool over, bool down) override;                 \
    };

#define VX_ICON_BACKGROUND_LOOK(ClassName)                                                                       \
    class ClassName : public VxCLAF_Base                                                                         \
    {                                                                                                            \
    public:                                                                                                      \
        ClassName() = default;                                                                                   \
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool over, \
                                   bool down) override;                                                          \
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}                         \
    };

VX_ICON_BACKGROUND_LOOK (VxCLAF_StepLockButton)
VX_ICON_BACKGROUND_LOOK (VxCLAF_ScaleButton)
VX_ICON_BACKGROUND_LOOK (VxCLAF_SeqDirButton)
VX_ICON_BACKGROUND_LOOK (VxCLAF_OutLockButton)
VX_ICON_BACKGROUND_LOOK (VxCLAF_GrvLockButton)

VX_ICON_BUTTON_LOOK (VxCLAF_RndRstButton)
VX_ICON_BUTTON_LOOK (VxCLAF_BrowserButton)
VX_ICON_BUTTON_LOOK (VxCLAF_GrooveCtrlButton)
VX_ICON_BUTTON_LOOK (VxCLAF_PresetButton)
VX_ICON_BUTTON_LOOK (VxCLAF_InOrderButton)
VX_ICON_BUTTON_LOOK (VxCLAF_ReloadButton)
VX_ICON_BUTTON_LOOK (VxCLAF_MidiCtrlButton)

// A raised tile with a power symbol; the background pass leaves the tile's rectangles for the text pass.
class VxCLAF_PowerButton : public VxCLAF_Base
{
public:
    VxCLAF_PowerButton() = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool over, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool over, bool down) override;

protected:
    juce::Rectangle<float> outerRect, innerRect;
};

// The power tile with a label ("Limiter" also gets the power symbol).
class VxCLAF_LimBypButton : public VxCLAF_Base
{
public:
    VxCLAF_LimBypButton() = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool over, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool over, bool down) override;

protected:
    juce::Rectangle<float> outerRect, innerRect;
};

// The step grid's row buttons: the row's icon on the button colour.
class VxCLAF_StepParamSvgButton : public VxCLAF_Base
{
public:
    VxCLAF_StepParamSvgButton() = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool over, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

protected:
    juce::Rectangle<int> bounds;
    juce::Rectangle<float> iconArea;
    juce::Path iconPath;
};

// The step grid's dice buttons.
class VxCLAF_DiceButton : public VxCLAF_Base
{
public:
    VxCLAF_DiceButton() = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool over, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

protected:
    juce::Rectangle<int> bounds;
    juce::Rectangle<float> iconArea;
    juce::Path iconPath;
};

// The row icons by row key ("slice", "onoff", ..., "lock"; the button look also knows "dice"): the icon and
// its area within r. False for a key without an icon.
bool vxRowIcon (const juce::String& key, juce::Rectangle<float> r, bool allowDice, juce::Path& icon,
                juce::Rectangle<float>& area);
