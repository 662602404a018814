#include "gui/base/VxCLAF_ButtonLook.h"

void VxButtonPaint::paintFramedFace (juce::Graphics& g, juce::Button& button, bool over, bool down)
{
    g.fillAll (col (button, down ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId));
    if (over)
        g.fillAll (juce::Colours::white.withAlpha (0.12f));
    if (button.getToggleState())
    {
        g.setColour (juce::Colour (0xff539388u));
        g.drawRect (button.getLocalBounds(), juce::jmax (1, (int) (0.17f * (float) button.getHeight())));
    }
}
