#pragma once

#include "gui/base/Vandra_GuiBase.h"

// Stands in for a panel that is not built yet: it takes the panel's place and bounds, and shows its
// name so the window's layout can be checked. Its component ID names the panel it stands for.
class VxPlaceholderPanel : public Vandra_GuiBase
{
public:
    explicit VxPlaceholderPanel (const juce::String& panelId)
    {
        setComponentID (panelId);
        setName (panelId);
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override
    {
        const auto area = getLocalBounds().toFloat().reduced (2.0f);
        g.setColour (juce::Colour (0x22000000));
        g.fillRect (area);
        g.setColour (juce::Colour (0xff8a8a84));
        g.drawRect (area, 1.0f);
        g.setFont (juce::Font ("Medium", juce::jlimit (8.0f, 16.0f, (float) getHeight() * 0.3f), juce::Font::plain));
        g.drawFittedText (getComponentID(), getLocalBounds().reduced (4), juce::Justification::centred, 1, 0.5f);
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxPlaceholderPanel)
};
