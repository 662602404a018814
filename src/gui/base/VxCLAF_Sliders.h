#pragma once

#include "gui/base/VxCLAF_Base.h"
#include "gui/base/VxStepWaveData.h"

// Number boxes: a filled box with a text (or a shape icon) chosen by the slider's name and value.
class VxCLAF_NumbBoxSlider : public VxCLAF_Base
{
public:
    VxCLAF_NumbBoxSlider();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // The box's text for a slider name and value (0 to 1); empty for "Shape", which shows an icon.
    juce::String getBoxText (const juce::String& name, double value, float& heightFactor) const;

    juce::StringArray sliceNames;
    juce::StringArray divisionNames;
    juce::SharedResourcePointer<VxStepWaveData> waveData;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxCLAF_NumbBoxSlider)
};

// The step grid's pitch sliders, drawn as a bar around the centre value 48.
class VxCLAF_StepPitchKnob : public VxCLAF_Base
{
public:
    VxCLAF_StepPitchKnob();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    int lastWidth = 0, lastHeight = 0;
    juce::Rectangle<int> bar;
    double positions[99];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxCLAF_StepPitchKnob)
};

// The step grid's value rows (vertical bars; "LEV" is drawn around the centre value 1).
class VxCLAF_GridSlider : public VxCLAF_Base
{
public:
    VxCLAF_GridSlider() = default;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
};

// Vertical bars of the accent editor and the slice and shape tables.
class VxCLAF_TableSlider : public VxCLAF_Base
{
public:
    VxCLAF_TableSlider() = default;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
};

// The waveform view's zoom range: minimum and maximum are fractions of the width.
class VxCLAF_RangeSlider : public VxCLAF_Base
{
public:
    VxCLAF_RangeSlider() = default;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
};

// The detector-sensitivity slider.
class VxCLAF_SensSlider : public VxCLAF_Base
{
public:
    VxCLAF_SensSlider() = default;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
};

// The waveform view's scroll bar: a pill thumb.
class VxCLAF_Scrollbar : public VxCLAF_Base
{
public:
    VxCLAF_Scrollbar() = default;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
};
