/*
 * Declares the look-and-feel classes for the main tab bar and for each kind of label, all derived
 * from VxCLAF_Base. The tab look overrides width, button, text and behind-the-front-tab painting,
 * and adds a static helper for the text layout. Two macros stamp out the label looks, each
 * declaring only a drawLabel override. The second macro also reports the label's own font from
 * getLabelFont. Both macros are undefined after use, so they stay local to this header.
 */
#pragma once

#include "gui/base/VxCLAF_Base.h"

// The main tab bar.
class VxCLAF_TabbedComp : public VxCLAF_Base
{
public:
    VxCLAF_TabbedComp() = default;

    // No padding is reserved around a tab's image.
    int getTabButtonSpaceAroundImage() override { return 0; }
    // Returns -1 for every depth; getTabButtonBestWidth adds twice this, so each tab's width
    // shrinks by 2 pixels.
    int getTabButtonOverlap (int) override { return -1; }
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;

    // Static, so it touches no look state; length is the wrap width and depth sets the font
    // height.
    static void createTabTextLayout (const juce::TabBarButton&, float length, float depth, juce::Colour, juce::TextLayout&);
};

// Declares a label look whose only override is drawLabel, defined in the .cpp.
#define VX_LABEL_LOOK(ClassName)                                                                                 \
    class ClassName : public VxCLAF_Base                                                                         \
    {                                                                                                            \
    public:                                                                                                      \
        ClassName() = default;                                                                                   \
        void drawLabel (juce::Graphics&, juce::Label&) override;                                                 \
    };

// Like VX_LABEL_LOOK, but getLabelFont returns the font set on the label itself rather than one
// chosen by the look.
#define VX_LABEL_LOOK_WITH_FONT(ClassName)                                                                       \
    class ClassName : public VxCLAF_Base                                                                         \
    {                                                                                                            \
    public:                                                                                                      \
        ClassName() = default;                                                                                   \
        void drawLabel (juce::Graphics&, juce::Label&) override;                                                 \
        juce::Font getLabelFont (juce::Label& label) override { return label.getFont(); }                        \
    };

VX_LABEL_LOOK (VxCLAF_ZoomFactorLabel)
VX_LABEL_LOOK (VxCLAF_InfoLabel)
VX_LABEL_LOOK_WITH_FONT (VxCLAF_TooltipLabel)
VX_LABEL_LOOK_WITH_FONT (VxCLAF_SampleNameLabel)
VX_LABEL_LOOK (VxCLAF_InfoSvgLabel)
VX_LABEL_LOOK_WITH_FONT (VxCLAF_LogoLabel)
VX_LABEL_LOOK (VxCLAF_StepPosLabel)
VX_LABEL_LOOK (VxCLAF_ParamNameLabel)
VX_LABEL_LOOK (VxCLAF_SectionLabel)
VX_LABEL_LOOK (VxCLAF_MidiTrigDescripLabel)
VX_LABEL_LOOK (VxCLAF_StepLedLabel)
VX_LABEL_LOOK (VxCLAF_StepLedLabel2)

#undef VX_LABEL_LOOK
#undef VX_LABEL_LOOK_WITH_FONT

// The icons at the head of the step grid's rows, chosen by the label's text.
class VxCLAF_StepParamSvgLabel : public VxCLAF_Base
{
public:
    VxCLAF_StepParamSvgLabel() = default;
    void drawLabel (juce::Graphics&, juce::Label&) override;

private:
    // Refreshed from the label at the start of each drawLabel.
    juce::Rectangle<int> bounds;
    // iconArea and iconPath persist across paints and are passed to vxPaintRowIconCell on each
    // drawLabel.
    juce::Rectangle<float> iconArea;
    juce::Path iconPath;
};
