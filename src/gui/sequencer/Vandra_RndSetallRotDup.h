#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "gui/base/Vandra_GuiBase.h"
#include "gui/base/VxCLAF_Buttons.h"
#include "gui/base/VxCLAF_IconButtons.h"
#include "gui/base/VxCLAF_Sliders.h"
#include "gui/sequencer/VxComboBox.h"

// The ten step kinds in the order the tools number them.
struct VxStepKinds
{
    static const juce::StringArray& texts();
    static const juce::StringArray& rndKeys();
    static const juce::StringArray& rotKeys();
    // The largest value of each kind's parameter (the smallest is 0) and whether it moves in whole steps.
    static float maximum (int kind);
    static bool stepped (int kind);
};

// Base of the four tool panels: a framed panel with a title band.
class VxRndSetallRotDup_Base : public Vandra_GuiBase
{
public:
    void drawPanelFrame (juce::Graphics&, juce::Rectangle<float> frame, juce::Rectangle<float> title, const juce::String& text,
                         juce::Colour frameColour, juce::Colour titleColour);

protected:
    // Computes the frame and title; false when the bounds did not change.
    bool updateFrame();

    juce::Rectangle<int> lastBounds { -1, -1, -1, -1 };
    juce::Rectangle<float> frameRect, titleRect;
};

// RANDOMIZE (random targets, range, Rnd and Reset) and ROTATE (rotate targets, left and right) share a layout.
class Vandra_TargetsPanel : public VxRndSetallRotDup_Base
{
public:
    explicit Vandra_TargetsPanel (bool isRandom);
    ~Vandra_TargetsPanel() override;
    void setState (juce::AudioProcessorValueTreeState&);
    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;
    void handleAsyncUpdate() override;

    juce::OwnedArray<juce::ToggleButton> toggles;
    juce::Slider rangeSlider;
    juce::TextButton leftButton, rightButton;

private:
    bool random;
    juce::SharedResourcePointer<VxCLAF_TickButton> tickLook;
    juce::SharedResourcePointer<VxCLAF_NumbBoxSlider> numberLook;
    juce::SharedResourcePointer<VxCLAF_RndRstButton> buttonLook;
    juce::RectangleList<int> toggleCells, buttonCells;
    juce::Rectangle<int> sliderRect;
};

class Vandra_RndPanel : public Vandra_TargetsPanel
{
public:
    Vandra_RndPanel() : Vandra_TargetsPanel (true) {}
};

class Vandra_RotPanel : public Vandra_TargetsPanel
{
public:
    Vandra_RotPanel() : Vandra_TargetsPanel (false) {}
};

class Vandra_SetallPanel : public VxRndSetallRotDup_Base
{
public:
    Vandra_SetallPanel();
    ~Vandra_SetallPanel() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;
    // The value "Set" writes for the slider's position, in the chosen kind's own range.
    float valueToWrite() const;

    VxComboBox targetChooser;
    juce::Slider valueSlider;
    juce::TextButton setButton { "Set" };

private:
    void targetChosen();
    juce::SharedResourcePointer<VxCLAF_NumbBoxSlider> numberLook;
    juce::SharedResourcePointer<VxCLAF_RndRstButton> buttonLook;
    juce::Rectangle<int> targetLabel, chooserRect, valueLabel, sliderRect, buttonRect;
};

class Vandra_DupPanel : public VxRndSetallRotDup_Base
{
public:
    Vandra_DupPanel();
    ~Vandra_DupPanel() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    VxComboBox sizeChooser;
    juce::TextButton trigButton { "Trig" };

private:
    juce::SharedResourcePointer<VxCLAF_RndRstButton> buttonLook;
    juce::Rectangle<int> sizeLabel, chooserRect, buttonRect;
};

// The step tools: RANDOMIZE, SET ALL, ROTATE and DUPLICATE side by side, opened from the strip in a call-out box.
class Vandra_RndSetallRotDup : public Vandra_GuiBase
{
public:
    explicit Vandra_RndSetallRotDup (juce::AudioProcessorValueTreeState&);
    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    Vandra_RndPanel rndPanel;
    Vandra_SetallPanel setallPanel;
    Vandra_RotPanel rotPanel;
    Vandra_DupPanel dupPanel;

private:
    juce::RectangleList<int> places;
};
