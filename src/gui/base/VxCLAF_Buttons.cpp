/*
 * Implements the text and toggle button looks, each reading the button's size, toggle, hover,
 * focus, name and text at paint time and colouring from the TextButton and ToggleButton colour
 * ids. The flat and pattern looks share three helpers in the anonymous namespace: flatOutline
 * builds a rounded outline, paintFlatFace strokes or fills it, and paintFlatText sizes the label
 * from the height. Several looks choose texts, font sizes or labels by matching the button text or
 * component name against fixed strings, so renaming a button changes how it is drawn. Only the
 * arranger look keeps state between paints: a gradient cached against the last bounds.
 */
#include "gui/base/VxCLAF_Buttons.h"
#include "gui/base/VxIconData.h"

namespace
{
using TB = juce::TextButton;
using namespace VxButtonPaint;

// Builds the outline shared by the flat and pattern faces; connected sides get square corners so
// neighbouring buttons join flush.
juce::Path flatOutline (juce::Button& button)
{
    juce::Path p;
    const int w = button.getWidth(), h = button.getHeight();
    // With a width or height of 1 or less the inner rectangle would not be positive, so the path
    // stays empty and nothing is drawn.
    if (w - 1 > 0 && h - 1 > 0)
    {
        const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
        const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
        // The flags are top-left, top-right, bottom-left, bottom-right: a corner is curved only
        // when neither side meeting there is connected, so a button connected on the left squares
        // both left corners. The half-pixel offset centres a 1-pixel stroke on pixel rows.
        p.addRoundedRectangle (0.5f, 0.5f, (float) (w - 1), (float) (h - 1), 4.0f, 4.0f,
                               ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
    }
    return p;
}

// The flat face: the outline stroked or filled in the background colour (shifted while over or down, half
// transparent button colour while disabled), and a light outline over it while the mouse is over.
void paintFlatFace (juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool over, bool down,
                    bool filled)
{
    // The true argument counts focus on a child as well; focus raises the saturation by 30 %.
    auto base = background.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 1.0f);
    // contrasting moves the colour towards black or white by 0.2 while down and 0.1 while only
    // hovered; down wins when both are set.
    if (over || down)
        base = base.contrasting (down ? 0.2f : 0.1f);

    const auto p = flatOutline (button);
    // A disabled button ignores the background and the focus and hover shifts and uses the button
    // colour at half alpha.
    g.setColour (button.isEnabled() ? base : col (button, TB::buttonColourId).withMultipliedAlpha (0.5f));
    // The pattern look fills the outline; the flat look only strokes it at 1 pixel.
    if (filled)
        g.fillPath (p);
    else
        g.strokePath (p, juce::PathStrokeType (1.0f));

    // The hover ring is drawn last and thicker, so it shows over both the stroked and the filled
    // variant.
    if (over)
    {
        g.setColour (col (button, TB::buttonOnColourId).brighter (0.3f).withAlpha (0.7f));
        g.strokePath (p, juce::PathStrokeType (1.5f));
    }
}

// The flat text: bold at heightFactor of the inner height, brighter while the mouse is over; none while disabled.
void paintFlatText (juce::Graphics& g, juce::Button& button, const juce::String& text, float heightFactor)
{
    // The text area loses 2 pixels at each side and 1 at top and bottom, so a 24-pixel-high button
    // has an inner height of 22.
    const auto r = button.getLocalBounds().reduced (2, 1);
    // The point height is truncated to an integer: factor 0.6 on an inner height of 22 gives 13.2,
    // drawn at 13 points.
    g.setFont (font ("Bold", (float) (int) ((float) r.getHeight() * heightFactor)));
    // Toggled-on text keeps the plain on colour; only off text brightens by 0.3, and hover is read
    // from the component, not from a paint argument.
    g.setColour (button.getToggleState() ? textColour (button, true)
                                         : textColour (button, false).brighter (button.isMouseOver() ? 0.3f : 0.0f));
    // One line only; the text may be squeezed horizontally to 30 % before it is truncated.
    g.drawFittedText (text, r, juce::Justification::centred, 1, 0.3f);
}
} // namespace

//==============================================================================
void VxCLAF_FlatButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                              bool over, bool down)
{
    paintFlatFace (g, button, background, over, down, false);
}

void VxCLAF_FlatButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // A disabled flat button shows no text, only the half-transparent outline from the background
    // pass.
    if (! button.isEnabled())
        return;

    auto text = button.getButtonText();
    // A button labelled On/Off shows its toggle state instead of its label.
    if (text == "On/Off")
        text = button.getToggleState() ? "ON" : "OFF";

    // These exact labels get larger text than the 0.6 default; any other label, including the ON
    // and OFF replacements, stays at 0.6.
    float f = 0.6f;
    if (text == "Slur" || text == "Mute")
        f = 0.91f;
    else if (text == "Slice")
        f = 0.98f;
    else if (text == "Delete All")
        f = 0.82f;

    paintFlatText (g, button, text, f);
}

//==============================================================================
void VxCLAF_PatternButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                                 bool over, bool down)
{
    paintFlatFace (g, button, background, over, down, true);
}

void VxCLAF_PatternButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    if (! button.isEnabled())
        return;

    // The factor is chosen by the component name, not the visible text: a button named section
    // gets 0.85 of the inner height.
    paintFlatText (g, button, button.getButtonText(), button.getName() == "section" ? 0.85f : 0.6f);
}

//==============================================================================
void VxCLAF_FlatButton2::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over,
                                               bool down)
{
    // The background colour argument is ignored; the face comes only from the colour ids.
    paintFramedFace (g, button, over, down);
}

void VxCLAF_FlatButton2::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const int h = button.getHeight();
    // Here the font scales with the full height and is not truncated: a 20-pixel-high button gets
    // 11 points.
    g.setFont (font ("Bold", 0.55f * (float) h));
    // The text colour follows the pressed state, not the toggle state.
    g.setColour (textColour (button, button.isDown()));
    drawTextBelowTop (g, button, button.getButtonText());
}

//==============================================================================
void VxCLAF_GridButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const int w = button.getWidth(), h = button.getHeight();
    const bool on = button.getToggleState();
    // A 2-pixel gap at both sides keeps adjacent cells apart; widths under 4 clamp the cell width
    // to zero.
    const juce::Rectangle<float> r (2.0f, 0.0f, (float) juce::jmax (w - 4, 0), (float) h);
    // An off cell shrinks by 15 % of the height on all four sides: a 20-pixel-high cell loses 3
    // pixels all round and becomes 14 high, while an on cell fills the whole strip.
    const float inset = on ? 0.0f : 0.15f * (float) h;
    const auto cell = r.reduced (inset);

    g.setColour (faceColour (button));
    // Hover, read from the component, only rounds the corners; the colour stays the same.
    if (button.isMouseOver())
        g.fillRoundedRectangle (cell, 8.0f);
    else
        g.fillRect (cell);
}

//==============================================================================
void VxCLAF_GridRevButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    g.setColour (faceColour (button));
    // The same 2-pixel side gaps as the grid cells, without the off-state inset.
    g.fillRect (2, 0, juce::jmax (button.getWidth() - 4, 0), button.getHeight());
}

void VxCLAF_GridRevButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The height minus 2 pixels, times 1.05; the jmax stops a button under 2 pixels high from
    // giving a negative size.
    g.setFont (font ("Bold", (float) (juce::jmax (button.getHeight(), 2) - 2) * 1.05f));
    g.setColour (textColour (button, button.getToggleState()));
    // The button's own text is ignored: this look always draws Rev.
    g.drawFittedText ("Rev", button.getLocalBounds().reduced (1), juce::Justification::centred, 1, 0.3f);
}

//==============================================================================
void VxCLAF_LofiModeButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over,
                                                  bool)
{
    if (button.getToggleState())
    {
        g.setColour (col (button, TB::buttonOnColourId));
        g.fillRect (button.getLocalBounds());
    }
    else
    {
        g.setColour (col (button, TB::buttonColourId));
        // An off button is only outlined at 1 pixel, so its inside is left unpainted.
        g.drawRect (button.getLocalBounds(), 1);
    }
    // The darkening veil covers the whole button in both states.
    if (over)
        g.fillAll (juce::Colours::black.withAlpha (0.1f));
}

void VxCLAF_LofiModeButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (font ("Bold", 0.65f * (float) button.getHeight()));
    // the mode buttons invert the usual pairing: on shows the off text colour
    g.setColour (textColour (button, ! button.getToggleState()));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 0.3f);
}

//==============================================================================
void VxCLAF_PanelSelButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    g.fillAll (faceColour (button));
}

void VxCLAF_PanelSelButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (font ("SemiBold", 0.7f * (float) button.getHeight()));
    g.setColour (textColour (button, button.getToggleState()));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 0.3f);
}

//==============================================================================
void VxCLAF_ArrangerButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    // The rebuild is keyed to the bounds alone; the button colour is read only when rebuilding.
    const auto b = button.getLocalBounds();
    // the stored bounds start empty: a first cell of that size must still get its gradient
    if (b != lastBounds || gradient.getNumColours() == 0)
    {
        lastBounds = b;
        const auto c = col (button, TB::buttonColourId);
        // The centre x is truncated and used for both ends, so the gradient runs straight down: a
        // 45-pixel-wide cell gives cx 22.
        const float cx = (float) (int) ((float) b.getWidth() / 2.0f);
        // Top is the button colour brightened by 0.9, bottom darkened by 0.9; false makes the
        // gradient linear rather than radial.
        gradient = juce::ColourGradient (c.brighter (0.9f), cx, 0.0f, c.darker (0.9f), cx, (float) b.getHeight(), false);
    }
    g.setGradientFill (gradient);
    g.fillAll();
}

//==============================================================================
void VxCLAF_ArrangerOpenButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                      bool over, bool down)
{
    g.fillAll (col (button, down ? TB::buttonOnColourId : TB::buttonColourId));
    // On hover a darkened button colour is painted over the held-down or normal fill.
    if (over)
        g.fillAll (col (button, TB::buttonColourId).darker (0.12f));
    // While toggled on, the on colour is painted last, over any hover shading.
    if (button.getToggleState())
    {
        g.setColour (col (button, TB::buttonOnColourId));
        g.fillRect (button.getLocalBounds());
    }
}

void VxCLAF_ArrangerOpenButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const int h = button.getHeight();
    auto text = button.getButtonText();
    // Only the labels arranger and rnd are replaced with longer captions and get a 0.41-height
    // font; for any other text no font is set here, so the context's current font is used.
    if (text == "arranger" || text == "rnd")
    {
        text = text == "arranger" ? "Step Slice Arranger" : "Rnd/SetAll/Rot/Dup";
        g.setFont (font ("Bold", 0.41f * (float) h));
    }
    // The on text colour is used while toggled on or while held down.
    g.setColour (textColour (button, button.getToggleState() || button.isDown()));
    drawTextBelowTop (g, button, text);
}

//==============================================================================
void VxCLAF_MonoButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over, bool)
{
    g.fillAll (faceColour (button));
    // The hover veil here is 20 % white, stronger than the framed face's 12 %.
    if (over)
        g.fillAll (juce::Colours::white.withAlpha (0.2f));
}

void VxCLAF_MonoButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const int h = button.getHeight();
    g.setFont (font ("SemiBold", 0.6f * (float) h));
    g.setColour (textColour (button, button.getToggleState()));
    drawTextBelowTop (g, button, button.getButtonText());
}

//==============================================================================
void VxCLAF_DetOnOffButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto r = button.getLocalBounds().toFloat();
    const bool on = button.getToggleState();
    g.setColour (faceColour (button));
    // The outline is drawn in both states; when on, a fill of the same radius is added over it.
    g.drawRoundedRectangle (r, 2.0f, 1.0f);
    if (on)
        g.fillRoundedRectangle (r, 2.0f);
    // The hover ring is 2 pixels wide in the on colour and drawn over the fill.
    if (button.isMouseOver())
    {
        g.setColour (col (button, TB::buttonOnColourId));
        g.drawRoundedRectangle (r, 2.0f, 2.0f);
    }
    // This look's text pass paints nothing, so the label is drawn here: always Detector whatever
    // the button text, squeezable to 50 % width.
    g.setFont (font ("SemiBold", 0.83f * (float) button.getHeight()));
    g.setColour (textColour (button, on));
    g.drawFittedText ("Detector", button.getLocalBounds(), juce::Justification::centred, 1, 0.5f);
}

//==============================================================================
void VxCLAF_FxOnOffButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto r = button.getLocalBounds().toFloat().reduced (1.0f);
    const auto c = col (button, TB::buttonColourId);
    g.setColour (c);
    g.drawRoundedRectangle (r, 6.0f, 1.5f);

    // The font height is the inner height less 2, rounded: a 22-pixel-high button has an inner
    // height of 20, so fh is 18 and the font about 11.3 points.
    const float fh = (float) juce::roundToInt (juce::jmax (r.getHeight() - 2.0f, 0.0f));
    g.setFont (font ("Bold", 0.63f * fh));

    const float dy = 0.13f * r.getHeight();
    // d is the knob diameter, the inner height less 13 % at top and bottom: an inner height of 20
    // gives 14.8.
    const float d = juce::jmax (r.getHeight() - 2.0f * dy, 0.0f);
    const float dx = 0.15f * r.getWidth();
    // The text area keeps 15 % of the width clear at each side for the knob and is fh high from 1
    // pixel below the top.
    const juce::Rectangle<int> textArea (juce::roundToInt (r.getX() + dx), juce::roundToInt (r.getY() + 1.0f),
                                         juce::roundToInt (juce::jmax (r.getWidth() - 2.0f * dx, 0.0f)), (int) fh);

    if (button.getToggleState())
    {
        // When on, the knob sits at the right, 7 % of the width in from the edge, and ON is
        // left-aligned; off mirrors this. Knob and text use the outline's button colour.
        g.fillEllipse (r.getX() + r.getWidth() - d - 0.07f * r.getWidth(), r.getY() + dy, d, d);
        g.drawFittedText ("ON", textArea, juce::Justification::centredLeft, 1, 0.5f);
    }
    else
    {
        g.fillEllipse (0.07f * r.getWidth(), r.getY() + dy, d, d);
        g.drawFittedText ("OFF", textArea, juce::Justification::centredRight, 1, 0.5f);
    }
}

//==============================================================================
void VxCLAF_FxButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const int w = button.getWidth(), h = button.getHeight();
    const bool on = button.getToggleState();
    const auto name = button.getName();
    // The track has 2-pixel side gaps and 92 % of the height, leaving room below for the outline
    // drawn 1 pixel lower.
    const juce::Rectangle<float> t (2.0f, 0.0f, (float) juce::jmax (w - 4, 0), 0.92f * (float) h);

    const auto c = col (button, TB::buttonColourId);
    g.setColour (c);
    g.fillRoundedRectangle (t, 8.0f);

    // k is the knob's top inset, 13 % of the track height, and d its diameter: a 25-pixel-high
    // button gives a 23-pixel track, k 2.99 and d 17.02.
    const float k = 0.13f * t.getHeight();
    const float d = juce::jmax (t.getHeight() - 2.0f * k, 0.0f);

    // The outline gradient runs from the darkened colour near the top left to the plain colour
    // further down, scaled by the knob diameter.
    g.setGradientFill (juce::ColourGradient (c.darker (0.5f), 0.2f * d, 0.0f, c, 0.8f * d, 1.3f * d, false));
    // This outline is shifted 1 pixel down from the filled track.
    g.drawRoundedRectangle ({ 2.0f, 1.0f, t.getWidth(), t.getHeight() }, 8.0f, 1.0f);

    const int fh = juce::roundToInt (juce::jmax (t.getHeight() - 2.0f, 0.0f));
    g.setFont (font ("Bold", 0.58f * (float) fh));
    const auto a = col (button, TB::buttonOnColourId);

    // A button named none gets no knob, and a row of dashes instead of a state label.
    if (name != "none")
    {
        // When on, the knob's right edge is at 93 % of the track width; when off, it starts 2
        // pixels plus 7 % of the width in.
        const float kx = on ? 0.93f * t.getWidth() - d : 2.0f + 0.07f * t.getWidth();
        const float ky = k;
        juce::Path shadowCircle;
        shadowCircle.addEllipse (kx + 0.1f * d, ky + 0.23f * d, d, d);
        // The shadow follows a circle offset down and right by 0.1 d and 0.23 d, with a 4-pixel
        // radius, and is drawn before the knob so the knob covers it.
        juce::DropShadow (juce::Colour (0x90000000u), 4, { 0, 0 }).drawForPath (g, shadowCircle);
        g.setGradientFill (juce::ColourGradient (a.brighter (0.5f), kx, 0.0f, a.darker (0.3f), kx + 0.9f * d, 3.0f * d, false));
        g.fillEllipse (kx, ky, d, d);
    }

    // The label box is 76 % of the track width and fh high, centred on the track.
    const int labelW = juce::roundToInt (juce::jmax (0.76f * t.getWidth(), 0.0f));
    const juce::Rectangle<int> label ((int) (2.0f + t.getWidth() / 2.0f) - labelW / 2, (int) (t.getHeight() / 2.0f) - fh / 2,
                                      labelW, fh);

    juce::String onText = "ON", offText = "OFF";
    // The component name selects the on and off labels; an unmatched name keeps ON and OFF. pol
    // raises the font to 0.9 of fh for its single-sign labels.
    if (name == "xfb")           { onText = "XFB";   offText = "OFF"; }
    else if (name == "timesync") { onText = "BEAT";  offText = "MS"; }
    else if (name == "pol")      { onText = "-";     offText = "+"; g.setFont (font ("Bold", 0.9f * (float) fh)); }
    else if (name == "width")    { onText = "WIDTH"; offText = "OFF"; }
    else if (name == "wave")     { onText = "SIN";   offText = "TRI"; }

    g.setColour (a);
    // The label is aligned away from the knob: left when on, with the knob at the right, and right
    // when off.
    if (name == "none")
        g.drawFittedText ("--------", label, juce::Justification::centred, 1, 0.5f);
    else
        g.drawFittedText (on ? onText : offText, label, on ? juce::Justification::centredLeft : juce::Justification::centredRight,
                          1, 0.5f);
}

//==============================================================================
void VxCLAF_TickButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool over, bool down)
{
    const float h = (float) button.getHeight();
    // The text SyncToHostPos gets a smaller font and a relatively larger box: at a height of 20 it
    // has s 9 and a 10.8 box, against s 14 and a 15.4 box for other buttons.
    const bool sync = button.getButtonText() == "SyncToHostPos";
    const float s = sync ? 0.45f * h : 0.7f * h;
    const float tick = sync ? 1.2f * s : 1.1f * s;

    // The box starts 4 pixels in and is centred vertically.
    drawTickBox (g, button, 4.0f, (h - tick) / 2.0f, tick, tick, button.getToggleState(), button.isEnabled(), over, down);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (font ("Medium", s));
    // Disabled text is drawn at half opacity of the colour set just before.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // The text starts at the rounded box size plus 10 pixels and ends at 98 % of the width; if
    // that leaves no room the width clamps to zero.
    const int start = juce::roundToInt (tick) + 10;
    const int end = (int) (0.98f * (float) button.getWidth());
    g.drawFittedText (button.getButtonText(), { start, 0, juce::jmax (0, end - start), button.getHeight() },
                      juce::Justification::centredLeft, 1, 0.3f);
}

void VxCLAF_TickButton::drawTickBox (juce::Graphics& g, juce::Component& c, float x, float y, float w, float h,
                                     bool ticked, bool, bool over, bool)
{
    // The frame always uses the tick-disabled colour, enabled or not; hover thickens it from 1 to
    // 2.3.
    g.setColour (c.findColour (juce::ToggleButton::tickDisabledColourId));
    g.drawRoundedRectangle (x, y, w, h, 2.0f, over ? 2.3f : 1.0f);

    if (ticked)
    {
        // The tick is built from the embedded icon data on each ticked paint, then scaled into the
        // box with its proportions kept.
        auto icon = vxLoadIcon (VxIconData::tickSvgData, VxIconData::tickSvgDataSize);
        icon.scaleToFit (x, y, w, h, true);
        g.setColour (c.findColour (juce::ToggleButton::tickColourId));
        g.fillPath (icon);
    }
}

void VxCLAF_TickButton::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    // The width is measured with a default Font whose height is capped at 15: a 10-pixel-high
    // button gives s 9, a 10-pixel box term and 14 pixels of spacing added to the text width.
    const float s = juce::jmin (0.9f * (float) button.getHeight(), 15.0f);
    const juce::Font f (s);
    button.setSize (f.getStringWidth (button.getButtonText()) + juce::roundToInt (1.1f * s) + 14, button.getHeight());
}
