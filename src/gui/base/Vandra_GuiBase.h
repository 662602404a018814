#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/base/Vandra_Theme.h"

// Base of the editor's panels: the framework bases a panel needs, with empty callbacks, a
// reference to the shared palette and one layout hook that each panel's resized() calls first.
class Vandra_GuiBase : public juce::Component,
                       public juce::AsyncUpdater,
                       public juce::Timer,
                       public juce::Slider::Listener,
                       public juce::Button::Listener,
                       public juce::ComboBox::Listener,
                       public juce::Value::Listener
{
public:
    Vandra_GuiBase() = default;
    ~Vandra_GuiBase() override = default;

    void timerCallback() override {}
    void sliderValueChanged (juce::Slider*) override {}
    void buttonClicked (juce::Button*) override {}
    void comboBoxChanged (juce::ComboBox*) override {}
    void valueChanged (juce::Value&) override {}

    // The colour is not kept: panels recolour themselves from their own state.
    virtual void setBaseColor (juce::Colour&) { updateCompColor(); }
    virtual void updateCompColor() {}
    virtual void resize_guiBounds() {}

    void handleAsyncUpdate() override {}

    virtual void makePanelKnob (juce::Slider& slider, juce::LookAndFeel_V4& look, juce::String name,
                                juce::String tooltip, bool unused, juce::Component* unusedComponent);

    juce::Rectangle<int> guiBounds;
    juce::Rectangle<float> guiBoundsF;
    juce::SharedResourcePointer<Vandra_Theme> theme;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandra_GuiBase)
};
