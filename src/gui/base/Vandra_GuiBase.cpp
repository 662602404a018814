/*
 * Sets up one rotary knob on the panel with its name, tooltip, look and a continuous 0 to 1 range;
 * the bool and component parameters are ignored.
 */
#include "gui/base/Vandra_GuiBase.h"

void Vandra_GuiBase::makePanelKnob (juce::Slider& slider, juce::LookAndFeel_V4& look, juce::String name,
                                    juce::String tooltip, bool, juce::Component*)
{
    addAndMakeVisible (slider);
    slider.setName (name);
    slider.setTooltip (tooltip);
    slider.setLookAndFeel (&look);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    // The arc runs from 1.2π to 2.8π, a 288-degree sweep that stops at both ends.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    slider.setRange (0.0, 1.0, 0.0);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff000000u));
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffccccccu));
}
