/*
 * Paints toolbars and their buttons for two looks that share VxCLAF_ToolbarLook.
 * paintToolbarBackground shades the toolbar across its thickness. Each look's
 * paintToolbarButtonLabel only chooses a font factor and a text rectangle, then hands off to
 * paintItemLabel, which reuses the shared arrowPath member. VxCLAF_SlicerMain paints outlined text
 * buttons. VxCLAF_ToolbarButton draws its button text inside drawButtonBackground, under a glass
 * lozenge that brightens on hover.
 */
#include "gui/base/VxCLAF_Slicer.h"

void VxCLAF_ToolbarLook::paintToolbarBackground (juce::Graphics& g, int width, int height, juce::Toolbar& toolbar)
{
    const auto b = toolbar.findColour (juce::Toolbar::backgroundColourId);
    const bool vertical = toolbar.isVertical();
    // A vertical toolbar is shaded left to right and a horizontal one top to bottom, from the
    // toolbar colour to 20 % darker at the last pixel.
    g.setGradientFill (juce::ColourGradient (b, 0.0f, 0.0f, b.darker (0.2f), vertical ? (float) (width - 1) : 0.0f,
                                             vertical ? 0.0f : (float) (height - 1), false));
    g.fillAll();
}

// Fill, text, the two arrow triangles in the outer fifths and a glass lozenge.
void VxCLAF_ToolbarLook::paintItemLabel (juce::Graphics& g, int x, int y, int width, int height, const juce::String& text,
                                         juce::ToolbarItemComponent& item, float fontFactor, juce::Rectangle<int> textArea)
{
    const auto background = item.findColour (juce::Toolbar::backgroundColourId);
    g.fillAll (background);

    // Font height is fontFactor times the item component's height, not the height argument.
    g.setFont (vxBoldFontAtPoints ("Bold", fontFactor * (float) item.getHeight()));
    // Text and arrows share one colour, much brighter than the background.
    const auto colour = background.brighter (3.8f);
    g.setColour (colour);

    if (width > 4)
        g.drawFittedText (text, textArea, juce::Justification::centred, 1, 0.5f);

    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    // f is the left 80 % of the width truncated to whole pixels, and d is the remaining strip.
    // Each arrow is inset by gap, 29 % of the height, inside a d-by-height box. With x 0, width
    // 100 and height 20: f is 80, d is 20 and gap is 5.8. The right arrow then spans 85.8 to 94.2
    // pointing right, and its mirror spans 14.2 to 5.8 pointing left, each 8.4 tall.
    const float f = (float) (int) (0.8f * fw);
    const float d = juce::jmax (fw - f, 0.0f);
    const float gap = 0.29f * fh;
    // jmax keeps the arrows empty rather than inverted when the item is too small for both gaps.
    const float aw = juce::jmax (d - 2.0f * gap, 0.0f);
    const float ah = juce::jmax (fh - 2.0f * gap, 0.0f);
    const float left = fx + f + gap;
    const float right = left + aw;
    const float top = fy + gap;
    const float bottom = top + ah;
    const float mid = top + ah / 2.0f;

    // Cleared first because the member still holds the previous paint's triangles.
    arrowPath.clear();
    arrowPath.addTriangle (left, top, left, bottom, right, mid);
    arrowPath.addTriangle (fx + fw - left, top, fx + fw - left, bottom, fx + fw - right, mid);

    g.setColour (colour);
    g.fillPath (arrowPath);

    // Drawn last, over the text and arrows.
    juce::LookAndFeel_V2::drawGlassLozenge (g, fx, fy, fw, fh, juce::Colour (0x58383838u), 2.0f, 4.0f,
                                            false, false, false, false);
}

//==============================================================================
void VxCLAF_SlicerMain::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                              bool down)
{
    // Only a pressed button gets a dark fill; otherwise nothing is filled, and the 1-pixel outline
    // is drawn in every state.
    if (down)
        g.fillAll (juce::Colour (0xff121212u));

    g.setColour (juce::Colour (0xffccccccu));
    g.drawRect (button.getLocalBounds(), 1);
}

void VxCLAF_SlicerMain::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (vxBoldFontAtPoints ("Medium", 0.7f * (float) button.getHeight()));
    // The colour comes from the look, not from the button, and is chosen by toggle state.
    g.setColour (findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                     : juce::TextButton::textColourOffId));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 0.0f);
}

void VxCLAF_SlicerMain::paintToolbarButtonLabel (juce::Graphics& g, int x, int y, int width, int height,
                                                 const juce::String& text, juce::ToolbarItemComponent& item)
{
    // The vertical inset yi is 30 % of the height capped at 4, e.g. height 20 gives 4 and height
    // 10 gives 3. The text box starts at yi + 1 and is 2 pixels in from each side.
    const int yi = juce::jmin ((int) (0.3f * (float) height), 4);
    paintItemLabel (g, x, y, width, height, text, item, 0.5f, { 2, yi + 1, width - 4, height - 2 * yi });
}

//==============================================================================
void VxCLAF_ToolbarButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                 bool over, bool)
{
    // Both the fill colour and the text colour switch on the toggle state.
    const bool on = button.getToggleState();
    const int w = button.getWidth(), h = button.getHeight();

    // The dark fill stays visible as a 1-pixel frame around the inset fill.
    g.fillAll (juce::Colour (0xff121212u));
    g.setColour (button.findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId));
    g.fillRect (button.getLocalBounds().reduced (1));

    // The text is painted here because this look's drawButtonText does nothing.
    g.setFont (vxBoldFontAtPoints ("Black", 0.5f * (float) h));
    g.setColour (button.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));

    if (w > 4)
    {
        // Same inset rule as the main look's toolbar labels: 30 % of the height, at most 4 pixels.
        const int yi = juce::jmin ((int) (0.3f * (float) h), 4);
        g.drawFittedText (button.getButtonText(), 2, yi + 1, w - 4, h - 2 * yi, juce::Justification::centred, 1, 0.5f);
    }

    // Hovering brightens the glass; pressing does not change it.
    auto glass = juce::Colour (0x58383838u);
    if (over)
        glass = glass.brighter (0.4f);
    juce::LookAndFeel_V2::drawGlassLozenge (g, 0.0f, 0.0f, (float) w, (float) h, glass, 2.0f, 4.0f,
                                            false, false, false, false);
}

void VxCLAF_ToolbarButton::paintToolbarButtonLabel (juce::Graphics& g, int x, int y, int width, int height,
                                                    const juce::String& text, juce::ToolbarItemComponent& item)
{
    // Unlike the main look, the text box covers the full item height from y, with only 2-pixel
    // side insets.
    paintItemLabel (g, x, y, width, height, text, item, 0.53f, { 2, y, width - 4, height });
}
