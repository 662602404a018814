#pragma once

// Painting widgets through a look, shared by the look tests and the contact sheet (which has no test framework).

#include <juce_gui_basics/juce_gui_basics.h>

namespace vxtest
{
// Both passes of a text button in the given mouse state; the background gets the face colour of the toggle state.
inline void paintButtonPasses (juce::Graphics& g, juce::LookAndFeel& look, juce::TextButton& b, bool over, bool down)
{
    look.drawButtonBackground (g, b, b.findColour (b.getToggleState() ? juce::TextButton::buttonOnColourId
                                                                      : juce::TextButton::buttonColourId),
                               over, down);
    look.drawButtonText (g, b, over, down);
}

// Paints a component with a look that is set only for this paint.
inline void paintWithLook (juce::Graphics& g, juce::Component& c, juce::LookAndFeel& look)
{
    c.setLookAndFeel (&look);
    c.paintEntireComponent (g, false);
    c.setLookAndFeel (nullptr);
}

// An effect knob's slider: rotary from 1.2 pi to 2.8 pi over the range 0 to 1.
inline void setUpEffectKnob (juce::Slider& s, double value, const juce::String& name, bool enabled)
{
    s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    s.setRotaryParameters (3.7699115f, 8.7964592f, true);
    s.setRange (0.0, 1.0);
    s.setValue (value, juce::dontSendNotification);
    s.setName (name);
    s.setEnabled (enabled);
}

// A toolbar item that only gives a toolbar look its size and colour, for painting item labels.
struct LabelItem : juce::ToolbarItemComponent
{
    LabelItem() : juce::ToolbarItemComponent (1, "EQ", false) {}
    bool getToolbarItemSizes (int, bool, int& preferred, int& minSize, int& maxSize) override
    {
        preferred = minSize = maxSize = 100;
        return true;
    }
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged (const juce::Rectangle<int>&) override {}
};
} // namespace vxtest
