/*
 * Paints the tab bar and a set of label looks. The helpers in the anonymous namespace choose the
 * text transform and alpha for each orientation and state. drawTabButton and drawTabButtonText
 * both swap length and depth for vertical tabs and transform the Graphics context before drawing
 * text at the origin. Each label look's drawLabel uses the label's own background and text
 * colours. It draws text at a size proportional to the label height, or an icon or outline
 * instead. The shared helpers plainLabel, valueTextLabel and infoIcon keep several looks identical
 * apart from font size.
 */
#include "gui/base/VxCLAF_Labels.h"
#include "gui/base/VxCLAF_IconButtons.h"
#include "gui/base/VxIconData.h"

namespace
{
using L = juce::Label;

juce::Font font (const char* face, float points) { return vxBoldFontAtPoints (face, points); }

// Left and right bars stack tabs vertically, so callers swap the text area's width and height
// before laying out text.
bool isVertical (juce::TabbedButtonBar::Orientation o)
{
    return o == juce::TabbedButtonBar::TabsAtLeft || o == juce::TabbedButtonBar::TabsAtRight;
}

// Moves the origin to the text area so text can be drawn at (0, 0) in a length-by-depth box. For
// TabsAtRight it first turns a quarter-turn clockwise and then shifts to the area's top-right
// corner, so horizontally laid-out text runs down the tab. TabsAtLeft and any other value get the
// identity transform.
juce::AffineTransform tabTextTransform (juce::TabbedButtonBar::Orientation o, juce::Rectangle<float> textArea)
{
    switch (o)
    {
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
            return juce::AffineTransform::translation (textArea.getX(), textArea.getY());
        case juce::TabbedButtonBar::TabsAtRight:
            return juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi)
                .translated (textArea.getRight(), textArea.getY());
        case juce::TabbedButtonBar::TabsAtLeft:
        default:
            return {};
    }
}

// Text opacity is 0.3 for a disabled tab whatever the mouse does, full when hovered or pressed,
// and 0.8 otherwise.
float tabAlpha (juce::TabBarButton& button, bool over, bool down)
{
    if (! button.isEnabled())
        return 0.3f;
    return (over || down) ? 1.0f : 0.8f;
}

// Background, then the text fitted on one line.
void plainLabel (juce::Graphics& g, juce::Label& label, const juce::Font* f)
{
    g.fillAll (label.findColour (L::backgroundColourId));
    g.setColour (label.findColour (L::textColourId));
    // A null font leaves the context's current font in place.
    if (f != nullptr)
        g.setFont (*f);
    // One line only; the glyphs may be squeezed down to 30 % of their width before the text is
    // truncated.
    g.drawFittedText (label.getText(), label.getLocalBounds(), juce::Justification::centred, 1, 0.3f);
}

void infoIcon (juce::Graphics& g, juce::Label& label)
{
    // The icon is parsed on every paint; a label with no area returns after loading and draws
    // nothing.
    auto icon = vxLoadIcon (VxIconData::infoSvgData, VxIconData::infoSvgDataSize);
    if (label.getWidth() <= 0 || label.getHeight() <= 0)
        return;
    // At the label's left end: the tooltip line that follows starts one icon width further on.
    icon.applyTransform (icon.getTransformToScaleToFit (label.getLocalBounds().toFloat(), true,
                                                        juce::Justification::centredLeft));
    g.setColour (juce::Colour (0xffccccccu));
    g.fillPath (icon);
}
} // namespace

//==============================================================================
int VxCLAF_TabbedComp::getTabButtonBestWidth (juce::TabBarButton& button, int depth)
{
    // Width is the trimmed text measured in a font 1.2 times the tab depth, plus twice the
    // overlap; with this look's overlap of -1 that takes 2 pixels off.
    auto width = juce::Font (1.2f * (float) depth).getStringWidthFloat (button.getButtonText().trim())
               + 2.0f * (float) getTabButtonOverlap (depth);

    // An extra component adds its size along the tab's length: its height on left and right bars,
    // its width on top and bottom ones.
    if (auto* extra = button.getExtraComponent())
        width += (float) (isVertical (button.getTabbedButtonBar().getOrientation()) ? extra->getHeight() : extra->getWidth());

    // Clamped to between 2 and 30 tab depths, e.g. depth 20 allows widths from 40 to 600 pixels.
    return juce::jlimit (2 * depth, 30 * depth, (int) width);
}

void VxCLAF_TabbedComp::createTabTextLayout (const juce::TabBarButton& button, float length, float depth, juce::Colour colour,
                                             juce::TextLayout& layout)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    // Text height is 78 % of the depth; length is the wrap width, so for vertical tabs the caller
    // passes the swapped value.
    s.append (button.getButtonText().trim(), juce::Font (0.78f * depth), colour);
    layout.createLayout (s, length);
}

void VxCLAF_TabbedComp::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool over, bool down)
{
    const auto area = button.getActiveArea().toFloat();
    const auto bkg = button.getTabBackgroundColour();
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    const bool front = button.getToggleState();

    // The front tab gets a flat fill in its own colour; the others get a gradient from slightly to
    // more darkened, whose direction depends on the bar's side.
    if (front)
    {
        g.setColour (bkg);
        g.fillRect (area);
    }
    else
    {
        juce::Point<float> p1, p2;
        switch (orientation)
        {
            case juce::TabbedButtonBar::TabsAtTop:    p1 = area.getTopLeft();    p2 = area.getBottomLeft(); break;
            case juce::TabbedButtonBar::TabsAtRight:  p1 = area.getTopRight();   p2 = area.getTopLeft(); break;
            case juce::TabbedButtonBar::TabsAtBottom:
            case juce::TabbedButtonBar::TabsAtLeft:
            default:                                  p1 = area.getBottomLeft(); p2 = area.getTopLeft(); break;
        }
        g.setGradientFill (juce::ColourGradient (bkg.darker (0.1f), p1, bkg.darker (0.35f), p2, false));
        g.fillRect (area);
    }

    // The default text colour contrasts with the tab background and is faded by tabAlpha. A colour
    // set on the bar for the front or tab text id wins, then one set on this look. Either override
    // replaces the faded default outright, so it is drawn without the state alpha.
    auto colour = bkg.contrasting (1.0f).withMultipliedAlpha (tabAlpha (button, over, down));
    const int id = front ? juce::TabbedButtonBar::frontTextColourId : juce::TabbedButtonBar::tabTextColourId;
    auto* bar = button.findParentComponentOfClass<juce::TabbedButtonBar>();
    if (bar != nullptr && bar->isColourSpecified (id))
        colour = bar->findColour (id);
    else if (isColourSpecified (id))
        colour = findColour (id);

    const auto textArea = button.getTextArea().toFloat();
    float length = textArea.getWidth(), depth = textArea.getHeight();
    // Length runs along the tab, so for vertical tabs the text area's height becomes the layout
    // width.
    if (isVertical (orientation))
        std::swap (length, depth);

    juce::TextLayout layout;
    createTabTextLayout (button, length, depth, colour, layout);

    // The saved state restores the transform when the function returns, so the rotation does not
    // carry into later painting.
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (tabTextTransform (orientation, textArea));
    // Drawn at the origin because the transform already places and turns the text area.
    layout.draw (g, { 0.0f, 0.0f, length, depth });
}

void VxCLAF_TabbedComp::drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool over, bool down)
{
    const auto textArea = button.getTextArea().toFloat();
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    float length = textArea.getWidth(), depth = textArea.getHeight();
    if (isVertical (orientation))
        std::swap (length, depth);

    const int front = juce::TabbedButtonBar::frontTextColourId, tab = juce::TabbedButtonBar::tabTextColourId;
    juce::Colour colour;
    // Front tabs use the front text colour only when the button or this look specifies it.
    // Otherwise the tab text colour is tried, then the contrast of the tab background.
    if (button.getToggleState() && (button.isColourSpecified (front) || isColourSpecified (front)))
        colour = findColour (front);
    else if (button.isColourSpecified (tab) || isColourSpecified (tab))
        colour = findColour (tab);
    else
        colour = button.getTabBackgroundColour().contrasting (1.0f);
    // The state alpha applies to whichever colour was chosen, including an explicitly set one.
    colour = colour.withMultipliedAlpha (tabAlpha (button, over, down));

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (tabTextTransform (orientation, textArea));
    g.setColour (colour);
    // Font height is 90 % of the unswapped text area height.
    g.setFont (juce::Font ("Bold", 0.9f * textArea.getHeight(), juce::Font::bold));
    // Fitted into the swapped length-by-depth box at the transformed origin, on one line, down to
    // 50 % horizontal scale.
    g.drawFittedText (button.getButtonText().trim(), 0, 0, (int) length, (int) depth, juce::Justification::centred, 1, 0.5f);
}

void VxCLAF_TabbedComp::drawTabAreaBehindFrontButton (juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h)
{
    // Draws a soft shadow strip 15 % of the bar's depth deep and a 1-pixel outline line, both on
    // the same edge of the bar. The shadow is half as dark when the bar is disabled.
    const auto shadowColour = juce::Colours::black.withAlpha (bar.isEnabled() ? 0.08f : 0.04f);
    const float fw = (float) w, fh = (float) h;
    juce::Point<float> p1, p2;
    juce::Rectangle<int> shadow, line;

    // TabsAtBottom puts the strip at the bar's top, TabsAtRight at its left, and top, left or any
    // other orientation at its bottom. E.g. h 30 in the default case gives a strip from y 25 that
    // is 5 high, with the gradient fading from the bottom edge up to y 25.5.
    switch (bar.getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtBottom:
            p1 = { 0.0f, 0.0f };
            p2 = { 0.0f, 0.15f * fh };
            shadow = { 0, 0, w, (int) (0.15f * fh) };
            line = { 0, 0, w, 1 };
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            p1 = { 0.0f, 0.0f };
            p2 = { 0.15f * fw, 0.0f };
            shadow = { 0, 0, (int) (0.15f * fw), h };
            line = { 0, 0, 1, h };
            break;
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtLeft:
        default:
            p1 = { 0.0f, fh };
            p2 = { 0.0f, 0.85f * fh };
            shadow = { 0, (int) (0.85f * fh), w, h - (int) (0.85f * fh) };
            line = { 0, h - 1, w, 1 };
            break;
    }

    g.setGradientFill (juce::ColourGradient (shadowColour, p1, juce::Colours::transparentBlack, p2, false));
    // Expanded by 2 pixels on every side so the gradient also covers the strip's edges.
    g.fillRect (shadow.expanded (2));
    g.setColour (bar.findColour (juce::TabbedButtonBar::tabOutlineColourId));
    g.fillRect (line);
}

//==============================================================================
void VxCLAF_ZoomFactorLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (L::backgroundColourId));
    // While editing, only the background is painted, so the label's text does not show beneath the
    // editor.
    if (label.isBeingEdited())
        return;
    g.setColour (label.findColour (L::textColourId));
    // Medium face at 60 % of the label height.
    g.setFont (font ("Medium", 0.6f * (float) label.getHeight()));
    g.drawFittedText (label.getText(), label.getLocalBounds(), juce::Justification::centred, 1, 0.3f);
}

// Both info looks draw only the icon; the label's background and text are not painted.
void VxCLAF_InfoLabel::drawLabel (juce::Graphics& g, juce::Label& label) { infoIcon (g, label); }
void VxCLAF_InfoSvgLabel::drawLabel (juce::Graphics& g, juce::Label& label) { infoIcon (g, label); }

namespace
{
// Shared by the tooltip and logo looks. The text comes from the label's text value and is drawn
// one pixel in from each edge with the label's own justification. It may shrink to 10 % width
// before truncating. proportion sets the font as a fraction of the label height, which
// proportionOfHeight rounds to whole pixels.
void valueTextLabel (juce::Graphics& g, juce::Label& label, float proportion)
{
    g.fillAll (label.findColour (L::backgroundColourId));
    g.setColour (label.findColour (L::textColourId));
    g.setFont (font ("Bold", (float) label.proportionOfHeight (proportion)));
    g.drawFittedText (label.getTextValue().toString(), label.getLocalBounds().reduced (1), label.getJustificationType(), 1, 0.1f);
}
} // namespace

void VxCLAF_TooltipLabel::drawLabel (juce::Graphics& g, juce::Label& label) { valueTextLabel (g, label, 0.88f); }
void VxCLAF_LogoLabel::drawLabel (juce::Graphics& g, juce::Label& label) { valueTextLabel (g, label, 0.51f); }

void VxCLAF_SampleNameLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const int w = label.getWidth(), h = label.getHeight();
    const auto background = label.findColour (L::backgroundColourId);
    g.fillAll (background);

    // The left quarter holds the fixed prefix and the rest is the name field; e.g. width 400 gives
    // a 100-pixel prefix and a field from x 101 that is 299 wide.
    const int q = (int) (0.25f * (float) w);
    g.setColour (label.findColour (L::textColourId));
    g.setFont (font ("Medium", (float) label.proportionOfHeight (0.74f)));
    g.drawFittedText ("Sample File  :  ", { 0, 0, q, h }, juce::Justification::centred, 1, 0.1f);

    // jmax keeps the field width at zero rather than negative for a zero-width label.
    const juce::Rectangle<int> field (q + 1, 0, juce::jmax (0, w - q - 1), h);
    g.setColour (background);
    g.fillRoundedRectangle (field.toFloat(), 2.0f);
    g.setColour (label.findColour (L::textColourId));
    g.setFont (font ("SemiBold", (float) label.proportionOfHeight (0.8f)));
    // drawText rather than drawFittedText: a name too long for the field is cut short with an
    // ellipsis instead of being squeezed.
    g.drawText (label.getTextValue().toString(), field, juce::Justification::centred, true);
}

void VxCLAF_StepPosLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Fills just the bounds; the font uses 99 % of the height, the largest of these label looks.
    g.setColour (label.findColour (L::backgroundColourId));
    g.fillRect (label.getLocalBounds());
    g.setColour (label.findColour (L::textColourId));
    g.setFont (font ("Bold", 0.99f * (float) label.getHeight()));
    g.drawFittedText (label.getText(), label.getLocalBounds(), juce::Justification::centred, 1, 0.3f);
}

void VxCLAF_ParamNameLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Bold at 68 % of the label height, drawn through plainLabel.
    const auto f = font ("Bold", 0.68f * (float) label.getHeight());
    plainLabel (g, label, &f);
}

void VxCLAF_SectionLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (L::backgroundColourId));
    g.setColour (label.findColour (L::textColourId));
    // A 1-pixel frame in the text colour is drawn before the text.
    g.drawRect (label.getLocalBounds(), 1);

    const auto text = label.getText();
    const float h = (float) label.getHeight();
    // Three known section titles each get their own font scale; any other text keeps whatever font
    // the context already holds.
    if (text == "OUTPUT")
        g.setFont (font ("Bold", 0.62f * h));
    else if (text == "CHAINER")
        g.setFont (font ("Bold", 0.45f * h));
    else if (text == "MIDI TRIG")
        g.setFont (font ("Bold", 0.6f * h));
    g.drawFittedText (text, label.getLocalBounds(), juce::Justification::centred, 1, 0.3f);
}

void VxCLAF_MidiTrigDescripLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Medium at 22.5 % of the label height, drawn through plainLabel.
    const auto f = font ("Medium", 0.225f * (float) label.getHeight());
    plainLabel (g, label, &f);
}

void VxCLAF_StepLedLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setColour (label.findColour (L::backgroundColourId));
    // Only an outline in the background colour, never a fill. Its thickness is a quarter of the
    // height but at least 2 pixels, e.g. height 12 gives 3 and height 6 gives 2.
    g.drawRect (label.getLocalBounds(), (int) juce::jmax (0.25f * (float) label.getHeight(), 2.0f));
}

void VxCLAF_StepLedLabel2::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Fills the whole label and draws no text.
    g.fillAll (label.findColour (L::backgroundColourId));
}

void VxCLAF_StepParamSvgLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // bounds is refreshed from the label on each paint. It is then passed with iconPath and
    // iconArea to vxPaintRowIconCell, together with the label's text and both of its colours.
    bounds = label.getLocalBounds();
    vxPaintRowIconCell (g, label.getText(), bounds, false, label.findColour (L::backgroundColourId),
                        label.findColour (L::textColourId), iconPath, iconArea);
}
