/*
 * Declares the chooser looks, all derived from VxCLAF_Base: three looks for pop-up buttons and
 * seven for drop-down boxes. Button looks keep cachedBounds, written by drawButtonBackground and
 * read by drawButtonText. The drop-down looks keep boxRect, refreshed on each drawComboBox. Looks
 * that draw icons hold VxStepWaveData or VxStepDivData, whose paths are indexed by item position.
 * The table menu instead shares one wave data instance through a SharedResourcePointer. A local
 * macro declares the three drop-down overrides in each menu class and is undefined at the end.
 */
#pragma once

#include "gui/base/VxCLAF_Base.h"
#include "gui/base/VxStepWaveData.h"

// Buttons of the choosers' pop-ups: shape icons, division icons and slice texts.
class VxCLAF_WaveButton : public VxCLAF_Base
{
public:
    VxCLAF_WaveButton();
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

private:
    // Bounds of the button painted most recently, valid only between its background and text
    // calls.
    juce::Rectangle<int> cachedBounds;
    VxStepWaveData waveData;
    // Strings "1" to "100"; a button text's position here is its wave path index.
    juce::StringArray items;
};

class VxCLAF_DivButton : public VxCLAF_Base
{
public:
    VxCLAF_DivButton();
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

private:
    juce::Rectangle<int> cachedBounds;
    VxStepDivData divData;
    // Strings "1" to "8"; a button text's position here is its division path index.
    juce::StringArray items;
};

class VxCLAF_SliceButton : public VxCLAF_Base
{
public:
    VxCLAF_SliceButton() = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

private:
    juce::Rectangle<int> cachedBounds;
};

// Drop-down boxes.
#define VX_COMBO_LOOK_MEMBERS                                                                                    \
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,     \
                       int buttonW, int buttonH, juce::ComboBox&) override;                                      \
    juce::Font getComboBoxFont (juce::ComboBox&) override;                                                       \
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

class VxCLAF_WaveMenu : public VxCLAF_Base
{
public:
    VxCLAF_WaveMenu() = default;
    VX_COMBO_LOOK_MEMBERS

private:
    juce::Rectangle<float> boxRect;
    VxStepWaveData waveData;
};

class VxCLAF_DivMenu : public VxCLAF_Base
{
public:
    VxCLAF_DivMenu() = default;
    VX_COMBO_LOOK_MEMBERS

private:
    juce::Rectangle<float> boxRect;
    VxStepDivData divData;
};

class VxCLAF_SliceMenu : public VxCLAF_Base
{
public:
    VxCLAF_SliceMenu() = default;
    VX_COMBO_LOOK_MEMBERS

private:
    juce::Rectangle<float> boxRect;
};

class VxCLAF_TableMenu : public VxCLAF_Base
{
public:
    VxCLAF_TableMenu() = default;
    VX_COMBO_LOOK_MEMBERS

private:
    juce::Rectangle<float> boxRect;
    // One instance shared by all table menus while any of them exists.
    juce::SharedResourcePointer<VxStepWaveData> waveData;
};

class VxCLAF_StartSizeMenu : public VxCLAF_Base
{
public:
    VxCLAF_StartSizeMenu() = default;
    VX_COMBO_LOOK_MEMBERS
};

class VxCLAF_ChainerStepMenu : public VxCLAF_Base
{
public:
    VxCLAF_ChainerStepMenu() = default;
    VX_COMBO_LOOK_MEMBERS
};

class VxCLAF_AutoSliceMenu : public VxCLAF_Base
{
public:
    VxCLAF_AutoSliceMenu() = default;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    VX_COMBO_LOOK_MEMBERS
};

#undef VX_COMBO_LOOK_MEMBERS
