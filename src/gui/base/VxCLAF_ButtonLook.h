#pragma once

#include "gui/base/VxCLAF_Base.h"

// What the text and icon button looks share: how they are declared, their bases and their drawing helpers.

// A look that paints a text button in two passes: the background, then the text.
#define VX_TEXT_BUTTON_LOOK(ClassName)                                                                           \
    class ClassName : public VxCLAF_Base                                                                         \
    {                                                                                                            \
    public:                                                                                                      \
        ClassName() = default;                                                                                   \
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool over, \
                                   bool down) override;                                                          \
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool over, bool down) override;                 \
    };

// A look whose background pass paints everything.
#define VX_BACKGROUND_BUTTON_LOOK(ClassName)                                                                     \
    class ClassName : public VxCLAF_BackgroundButtonLook                                                         \
    {                                                                                                            \
    public:                                                                                                      \
        ClassName() = default;                                                                                   \
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool over, \
                                   bool down) override;                                                          \
    };

// Base of the looks whose background pass paints everything: the text pass paints nothing.
class VxCLAF_BackgroundButtonLook : public VxCLAF_Base
{
public:
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};

namespace VxButtonPaint
{
inline juce::Colour col (juce::Button& b, int id) { return b.findColour (id); }

// The button colour, or the on colour while toggled on.
inline juce::Colour faceColour (juce::Button& b)
{
    return col (b, b.getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
}

inline juce::Colour textColour (juce::Button& b, bool on)
{
    return col (b, on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
}

inline juce::Font font (const char* face, float points) { return vxBoldFontAtPoints (face, points); }

// The text centred on one line, its area trimmed by 3 % of the height at the top.
inline void drawTextBelowTop (juce::Graphics& g, juce::Button& b, const juce::String& text)
{
    g.drawFittedText (text, b.getLocalBounds().withTrimmedTop ((int) (0.03f * (float) b.getHeight())),
                      juce::Justification::centred, 1, 0.3f);
}

// The plain face of the browser-style buttons: the button (or, held down, the on) colour, a light veil while
// the mouse is over and a teal frame while toggled on.
void paintFramedFace (juce::Graphics&, juce::Button&, bool over, bool down);
} // namespace VxButtonPaint
