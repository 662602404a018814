#pragma once

#include "gui/base/VxCLAF_Base.h"

// Rotary knob geometry that the knob looks keep per slider size.
struct VxKnobGeometry
{
    int width = 0, height = 0;
    juce::Rectangle<int> bounds, labelStrip;
    float cx = 0.0f, cy = 0.0f, radius = 0.0f;
    juce::Path track, focus, centreMark;

    bool needsUpdate (int w, int h) const noexcept { return w != width || h != height; }
};

// The effect knobs' drawing and their per-size geometry; bipolar knobs have a gap at the top and a centre mark.
class VxFxKnobPainter
{
public:
    explicit VxFxKnobPainter (bool isBipolar) : bipolar (isBipolar) {}

    void paint (VxCLAF_Base& look, juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                float rotaryStartAngle, float rotaryEndAngle, juce::Slider&);

    // The knob cap: a radial shade and a gloss over the ellipse of area.
    static void drawCap (juce::Graphics&, juce::Rectangle<int>& area, juce::Colour base, float shade);

private:
    void updateGeometry (VxCLAF_Base& look, int x, int width, int height, juce::Slider&);
    void paintTrackAndArc (juce::Graphics&, float angle, juce::Slider&);

    bool bipolar;
    VxKnobGeometry geo;
    juce::Rectangle<int> outerCap, innerCap;
    juce::Path capShadow;
    std::unique_ptr<juce::DropShadow> shadow;
};

// Base of the effect knobs: one painter, unipolar or bipolar.
class VxCLAF_FxKnobLook : public VxCLAF_Base
{
public:
    explicit VxCLAF_FxKnobLook (bool isBipolar) : painter (isBipolar) {}

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos, float start, float end,
                           juce::Slider& slider) override
    {
        painter.paint (*this, g, x, y, width, height, pos, start, end, slider);
    }

    void drawButtonShape (juce::Graphics& g, juce::Rectangle<int>& area, juce::Colour base, float shade)
    {
        VxFxKnobPainter::drawCap (g, area, base, shade);
    }

private:
    VxFxKnobPainter painter;
};

// Unipolar effect knob with name label, cap and pointer.
class VxCLAF_FxKnob : public VxCLAF_FxKnobLook
{
public:
    VxCLAF_FxKnob() : VxCLAF_FxKnobLook (false) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxCLAF_FxKnob)
};

// Bipolar effect knob: a gap at the top, a centre mark, and an arc from the centre.
class VxCLAF_FxKnobBi : public VxCLAF_FxKnobLook
{
public:
    VxCLAF_FxKnobBi() : VxCLAF_FxKnobLook (true) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxCLAF_FxKnobBi)
};

// Bipolar groove knob without label: filled track, rounded pointer.
class VxCLAF_AdjKnob : public VxCLAF_Base
{
public:
    VxCLAF_AdjKnob() = default;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    VxKnobGeometry geo;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxCLAF_AdjKnob)
};

// The horizontal sliders' drawing, shared by the two slider looks.
struct VxTabSliderVariant
{
    float markInset, thumbFactor;
    bool dryWet;
};
void vxPaintTabSlider (juce::Graphics&, juce::LookAndFeel_V4& look, int x, int y, int width, int height, float sliderPos,
                       juce::Slider&, const VxTabSliderVariant&);

// Base of the horizontal tab sliders: one drawing, one variant each.
class VxCLAF_TabSliderLook : public VxCLAF_Base
{
public:
    explicit VxCLAF_TabSliderLook (const VxTabSliderVariant& v) : variant (v) {}

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                           juce::Slider::SliderStyle, juce::Slider& slider) override
    {
        vxPaintTabSlider (g, *this, x, y, width, height, sliderPos, slider, variant);
    }

private:
    VxTabSliderVariant variant;
};

// Horizontal slider with a hanging tab thumb and end labels chosen by the slider's name.
class VxCLAF_OutKnob : public VxCLAF_TabSliderLook
{
public:
    VxCLAF_OutKnob() : VxCLAF_TabSliderLook ({ 0.37f, 0.65f, false }) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxCLAF_OutKnob)
};

// The comb panel's dry/wet slider.
class VxCLAF_DryWetSlider : public VxCLAF_TabSliderLook
{
public:
    VxCLAF_DryWetSlider() : VxCLAF_TabSliderLook ({ 0.4f, 0.8f, true }) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxCLAF_DryWetSlider)
};
