#pragma once

#include "gui/base/Vandra_GuiBase.h"
#include "gui/base/VxCLAF_IconButtons.h"

// Draws a message over a black backdrop: the panel in c1, the text in c2, fitted on at most ten lines.
void vxPaintMessagePanel (juce::Graphics&, juce::Rectangle<int> window, juce::Rectangle<int> panel,
                          juce::Rectangle<int> text, int fontBase, const juce::String& message, juce::Colour c1,
                          juce::Colour c2);

// A plain message over the whole editor (the About text); a click hides it.
class VxMessageWindow : public Vandra_GuiBase
{
public:
    VxMessageWindow (juce::String message, juce::Colour c1, juce::Colour c2, juce::Colour c3, juce::Colour c4,
                     juce::Colour c5, juce::Colour c6);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    juce::Rectangle<int> panelRect, textRect;
    int fontBase = 0;
    juce::String message;
    juce::Colour c1, c2, c3, c4, c5, c6;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxMessageWindow)
};

// Tells that the sample of a restored state is missing; "Select" looks for it, "Cancel" gives up.
class VxSampleMissingWindow : public Vandra_GuiBase
{
public:
    VxSampleMissingWindow (juce::String message, juce::Colour c1, juce::Colour c2, juce::Colour c3, juce::Colour c4,
                           juce::Colour c5, juce::Colour c6);
    ~VxSampleMissingWindow() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override {}
    void calcGuiBaseStuff();

    juce::SharedResourcePointer<VxCLAF_GrooveCtrlButton> buttonLook;
    juce::Rectangle<int> panelRect, textRect, selectRect, cancelRect;
    int fontBase = 0;
    juce::String message;
    juce::Colour c1, c2, c3, c4, c5, c6;
    juce::TextButton selectButton { "Select" }, cancelButton { "Cancel" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxSampleMissingWindow)
};
