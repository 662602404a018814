/*
 * Paints buttons drawn mostly from SVG icons, each loaded through vxLoadIcon and fitted into a
 * share of the button's bounds. The button text usually selects what is drawn, such as "<", ">",
 * "Undo", "Menu" or a step-row key, and text without an icon falls back to fitted text. Toggle,
 * hover and down states pick icons, colours, frames or tints. vxRowIcon maps a row key to a fitted
 * path and area, and vxPaintRowIconCell paints that into a cell. VxCLAF_PowerTileLook fills
 * outerRect and innerRect in drawButtonBackground, which the power and limiter text painters read,
 * so the background must be painted first.
 */
#include "gui/base/VxCLAF_IconButtons.h"
#include "gui/base/VxIconData.h"

namespace
{
using TB = juce::TextButton;
namespace I = VxIconData;
using namespace VxButtonPaint;

// Parses the icon data on every call and fits it into r with its proportions kept, centred.
juce::Path icon (const unsigned char* data, int size, juce::Rectangle<float> r)
{
    auto p = vxLoadIcon (data, size);
    p.scaleToFit (r.getX(), r.getY(), r.getWidth(), r.getHeight(), true);
    return p;
}

// Pastes the name and name##Size, so each icon needs a matching size constant in VxIconData.
#define VX_ICON(name, rect) icon (I::name, I::name##Size, (rect))

// Enabled buttons get a solid icon; disabled ones only a 1 px outline in the stroke colour.
void fillIconOrStroke (juce::Graphics& g, const juce::Path& p, bool enabled, juce::Colour fill, juce::Colour stroke)
{
    if (enabled)
    {
        g.setColour (fill);
        g.fillPath (p);
    }
    else
    {
        g.setColour (stroke);
        g.strokePath (p, juce::PathStrokeType (1.0f));
    }
}

juce::Rectangle<float> boundsF (juce::Button& b) { return b.getLocalBounds().toFloat(); }

// The browser arrows for the texts "<" and ">", fitted into area; false for any other text.
bool fillBrowserArrow (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    if (text == "<")
        g.fillPath (VX_ICON (arrowLeftSvgData, area));
    else if (text == ">")
        g.fillPath (VX_ICON (arrowRightSvgData, area));
    else
        return false;
    return true;
}
} // namespace

bool vxRowIcon (const juce::String& key, juce::Rectangle<float> r, bool allowDice, juce::Path& p,
                juce::Rectangle<float>& area)
{
    constexpr float turn = 5.4977875f; // 7 pi / 4
    // Area defaults to r; some keys shrink it. For "div", a 20 x 20 cell becomes 18 x 13.6: 1 px
    // off each side and 16 % off top and bottom.
    area = r;
    float rotation = 0.0f;

    const auto load = [&p] (const unsigned char* data, int size) { p = vxLoadIcon (data, size); };

    if (key == "slice")      load (I::pizzaSvgData, I::pizzaSvgDataSize);
    else if (key == "onoff") { load (I::switchSvgData, I::switchSvgDataSize); area = r.reduced (1.0f); }
    else if (key == "div")   { load (I::divSvgData, I::divSvgDataSize); area = r.reduced (1.0f, 0.16f * r.getHeight()); }
    else if (key == "shape") load (I::shapeSvgData, I::shapeSvgDataSize);
    else if (key == "rev")   { load (I::revSvgData, I::revSvgDataSize); area = r.reduced (2.0f); }
    else if (key == "pitch") load (I::scoreSvgData, I::scoreSvgDataSize);
    else if (key == "prob")  { load (I::proSvg2Data, I::proSvg2DataSize); area = r.reduced (1.0f, 2.0f); }
    else if (key == "atk")   { load (I::openSvgData, I::openSvgDataSize); rotation = turn; }
    else if (key == "gate")  { load (I::closeSvgData, I::closeSvgDataSize); rotation = turn; }
    else if (key == "lev")   { load (I::volSvgData, I::volSvgDataSize); rotation = turn; }
    else if (key == "lock")  load (I::lockSvgData, I::lockSvgDataSize);
    else if (key == "dice" && allowDice) { load (I::diceSvgData, I::diceSvgDataSize); area = r.reduced (2.0f); }
    else return false;

    // Rotating before scaleToFit lets the fit use the rotated shape's bounds, so the turned icon
    // still fills area.
    if (rotation != 0.0f)
        p.applyTransform (juce::AffineTransform::rotation (rotation));
    p.scaleToFit (area.getX(), area.getY(), area.getWidth(), area.getHeight(), true);
    return true;
}

void vxPaintRowIconCell (juce::Graphics& g, const juce::String& key, juce::Rectangle<int> bounds, bool allowDice,
                         juce::Colour background, juce::Colour iconColour, juce::Path& icon, juce::Rectangle<float>& area)
{
    // Cleared first so an unknown key leaves an empty path in the caller's member rather than the
    // previous icon.
    icon.clear();
    const bool hasIcon = vxRowIcon (key, bounds.toFloat(), allowDice, icon, area);

    // Background is filled for every key; the icon only when the key is known.
    g.setColour (background);
    g.fillRect (bounds);
    if (hasIcon)
    {
        g.setColour (iconColour);
        g.fillPath (icon);
    }
}

//==============================================================================
void VxCLAF_StepLockButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over,
                                                  bool)
{
    const int w = button.getWidth(), h = button.getHeight();
    const bool on = button.getToggleState();
    g.fillAll (juce::Colour (0xffe1e1d6u));

    // Padlock in the left quarter, and a slide from 1.25 x its width to 98 % of the button. For
    // 100 x 20: lockW 25, s 3, lamp 14 px. The slide starts at 31 with width 67, the text box runs
    // from 37 with width 55, and the lamp is centred at x 86 when on or 44 when off, at y 10.
    const int lockW = juce::jmax (w - (int) (0.75f * (float) w), 0);
    const int s = (int) (0.15f * (float) h);
    const int lampD = juce::jmax (h - 2 * s, 0);

    const juce::Rectangle<float> lockArea (0.08f * (float) lockW, 0.0f, (float) lockW, (float) h);
    const auto padlock = on ? VX_ICON (lockClose2Data, lockArea) : VX_ICON (lockOpen2Data, lockArea);
    fillIconOrStroke (g, padlock, button.isEnabled(), col (button, TB::buttonColourId),
                      col (button, TB::textColourOffId).withMultipliedAlpha (0.7f));

    int sx = (int) (1.25f * (float) lockW);
    const int right = (int) (0.98f * (float) w);
    const int slideW = juce::jmax (right - sx, 0);
    // On a button too narrow for the slide, the start is pulled back to the right edge and slideW
    // stays 0.
    if (right < sx)
        sx = right;
    g.setColour (col (button, TB::buttonColourId));
    g.fillRoundedRectangle (juce::Rectangle<int> (sx, 0, slideW, h).toFloat(), 4.0f);

    const int m = (int) (0.1f * (float) slideW);
    const int lh = juce::jmax (h - 1, 0);
    g.setColour (col (button, TB::buttonOnColourId));
    g.setFont (font ("Medium", 0.7f * (float) lh));
    // "ON" is left-justified and "OFF" right-justified, each with the lamp on the opposite side.
    g.drawFittedText (on ? "ON" : "OFF", { sx + m, 1, juce::jmax (slideW - 2 * m, 0), lh },
                      on ? juce::Justification::centredLeft : juce::Justification::centredRight, 1, 0.5f);

    g.setColour (on ? col (button, TB::textColourOnId).brighter (0.3f) : col (button, TB::buttonOnColourId));
    const float lampX = (float) (sx + (int) ((on ? 0.83f : 0.2f) * (float) slideW));
    g.fillEllipse (juce::Rectangle<float> ((float) lampD, (float) lampD).withCentre ({ lampX, (float) s + (float) lampD / 2.0f }));

    // The hover frame appears only on enabled buttons.
    if (button.isEnabled() && over)
    {
        g.setColour (col (button, TB::textColourOnId).withAlpha (0.8f));
        g.drawRect (button.getLocalBounds(), 2);
    }
}

//==============================================================================
void VxCLAF_PowerTileLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over,
                                                 bool)
{
    const float h = (float) button.getHeight();
    outerRect = boundsF (button);
    // Inset by 8 % of the height, at least 1 px, e.g. 2 px for a 25 px tile.
    innerRect = outerRect.reduced (juce::jmax (0.08f * h, 1.0f));

    g.setColour (juce::Colour (0xff050505u));
    g.fillRoundedRectangle (outerRect, 4.0f);

    // A brighter inner rim, then the face offset 1 px right and down, which leaves a light edge
    // along the top and left; hovering adds a half-transparent lighter wash.
    const auto c = faceColour (button);
    g.setColour (c.brighter (0.4f));
    g.fillRoundedRectangle (innerRect, 4.0f);
    g.setColour (c);
    g.fillRoundedRectangle ({ innerRect.getX() + 1.0f, innerRect.getY() + 1.0f, juce::jmax (innerRect.getWidth() - 1.0f, 0.0f),
                              juce::jmax (innerRect.getHeight() - 1.0f, 0.0f) }, 4.0f);
    if (over)
    {
        g.setColour (c.brighter (0.35f).withAlpha (0.5f));
        g.fillRoundedRectangle (innerRect, 4.0f);
    }
}

void VxCLAF_PowerButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (textColour (button, button.getToggleState()));
    // Power icon inset by 10 % of the inner height.
    g.fillPath (VX_ICON (onoffSvgData, innerRect.reduced (0.1f * innerRect.getHeight())));
}

//==============================================================================
void VxCLAF_LimBypButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                                bool over, bool down)
{
    // A grey fill behind the tile, showing at its rounded corners.
    g.fillAll (juce::Colour (0xff626a6au));
    VxCLAF_PowerTileLook::drawButtonBackground (g, button, background, over, down);
}

void VxCLAF_LimBypButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto& i = innerRect;
    // Trims at least 1 px from the top of the inner face for the text box.
    const float t = juce::jmax (0.015f * i.getHeight(), 1.0f);
    const auto a = i.withTrimmedTop (t);
    const int ax = juce::roundToInt (a.getX()), ay = juce::roundToInt (a.getY());
    const int aw = juce::roundToInt (a.getWidth()), ah = juce::roundToInt (a.getHeight());

    g.setFont (font ("Bold", 0.63f * i.getHeight()));
    g.setColour (textColour (button, button.getToggleState()));

    if (button.getButtonText() == "Limiter")
    {
        // "Limiter" puts the power icon in the first 20 % of the width and the text in the rest.
        // For an inner face of 100 x 30 at (2, 2): text box (2, 3, 100, 29), icon 20 x 21 at (6,
        // 7), text from x 22 with width 80.
        const int iconW = juce::jmin ((int) (0.2f * (float) aw), aw);
        const int iconH = juce::jmax (ah - 2 * juce::jmax ((int) (0.15f * (float) ah), 1), 0);
        const juce::Rectangle<int> iconBox ((int) (0.3f * (float) iconW), (int) (i.getY() + i.getHeight() / 2.0f) - iconH / 2,
                                            iconW, iconH);
        g.fillPath (VX_ICON (onoffSvgData, iconBox.toFloat()));
        g.drawFittedText (button.getButtonText(), { ax + iconW, ay, aw - iconW, ah }, juce::Justification::centred, 1, 0.3f);
    }
    else
    {
        g.drawFittedText (button.getButtonText(), { ax, ay, aw, ah }, juce::Justification::centred, 1, 0.3f);
    }
}

//==============================================================================
void VxCLAF_ScaleButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over,
                                               bool down)
{
    // "Up" selects one scale icon and any other text the other, filling the whole button. Down
    // uses the on colour, and disabled buttons get only an outline.
    const auto p = button.getButtonText() == "Up" ? VX_ICON (scale1SvgData, boundsF (button))
                                                  : VX_ICON (scale2SvgData, boundsF (button));
    const auto c = col (button, down ? TB::buttonOnColourId : TB::buttonColourId);
    if (button.isEnabled())
    {
        g.setColour (c);
        g.fillPath (p);
        if (over)
        {
            g.setColour (col (button, TB::buttonColourId).withAlpha (0.8f));
            g.drawRect (button.getLocalBounds(), 1);
        }
    }
    else
    {
        g.setColour (col (button, TB::buttonColourId).withMultipliedAlpha (0.7f));
        g.strokePath (p, juce::PathStrokeType (1.0f));
    }
}

//==============================================================================
void VxCLAF_SeqDirButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const int h = button.getHeight();
    const bool on = button.getToggleState();
    g.fillAll (juce::Colour (0xffe1e1d6u));
    // Face inset by 13 % of the height. ">" and "<" draw arrow icons inset 31 %; other text is set
    // at 58 % of the face height. The on state adds a 2 px frame.
    const int m = (int) (0.13f * (float) h);
    g.setColour (faceColour (button));
    g.fillRect (button.getLocalBounds().reduced (m));

    g.setColour (textColour (button, on));
    const auto text = button.getButtonText();
    const auto arrowArea = button.getLocalBounds().reduced ((int) (0.31f * (float) h)).toFloat();
    if (text == ">")
        g.fillPath (VX_ICON (rightArrowData, arrowArea));
    else if (text == "<")
        g.fillPath (VX_ICON (leftArrowData, arrowArea));
    else
    {
        g.setFont (font ("Bold", 0.58f * (float) juce::jmax (h - 2 * m, 0)));
        g.drawFittedText (text, button.getLocalBounds().reduced (m), juce::Justification::centred, 1, 0.3f);
    }

    if (on)
    {
        g.setColour (col (button, TB::buttonOnColourId));
        g.drawRect (button.getLocalBounds(), 2);
    }
}

//==============================================================================
void VxCLAF_RndRstButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over,
                                                bool down)
{
    // Down uses the on colour; hovering adds a lighter, 35 % alpha wash.
    g.fillAll (col (button, down ? TB::buttonOnColourId : TB::buttonColourId));
    if (over)
        g.fillAll (col (button, TB::buttonColourId).brighter (0.5f).withAlpha (0.35f));
}

void VxCLAF_RndRstButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool over, bool)
{
    g.setFont (font ("Bold", 0.6f * (float) button.getHeight()));
    // Hovering switches the text or arrow to the on colour. Arrows fill the whole button; other
    // text is set at 60 % of the height.
    g.setColour (col (button, over ? TB::textColourOnId : TB::textColourOffId));
    const auto text = button.getButtonText();
    if (text == "<")
        g.fillPath (VX_ICON (leftArrowSvgData, boundsF (button)));
    else if (text == ">")
        g.fillPath (VX_ICON (rightArrowSvgData, boundsF (button)));
    else
        g.drawFittedText (text, button.getLocalBounds(), juce::Justification::centred, 1, 0.3f);
}

//==============================================================================
void VxCLAF_BrowserButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over,
                                                 bool down)
{
    paintFramedFace (g, button, over, down);
}

void VxCLAF_BrowserButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const int h = button.getHeight();
    g.setFont (font ("Bold", 0.49f * (float) h));
    g.setColour (textColour (button, button.isDown()));
    const auto text = button.getButtonText();
    // Arrows are inset by 30 % of the height; any other text goes to drawTextBelowTop.
    const auto arrowArea = button.getLocalBounds().reduced ((int) (0.3f * (float) h)).toFloat();
    if (! fillBrowserArrow (g, text, arrowArea))
        drawTextBelowTop (g, button, text);
}

//==============================================================================
void VxCLAF_GrooveCtrlButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                    bool over, bool down)
{
    const auto r = boundsF (button).reduced (1.0f);
    g.setColour (col (button, down ? TB::buttonOnColourId : TB::buttonColourId));
    g.fillRoundedRectangle (r, 4.0f);
    if (over)
    {
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.fillRoundedRectangle (r, 4.0f);
    }
    if (button.getToggleState())
    {
        g.setColour (juce::Colour (0xff539388u));
        // The toggle outline is 17 % of the height thick, at least 1 px, e.g. 4 px for 24.
        g.drawRoundedRectangle (r, 4.0f, (float) juce::jmax (1, (int) (0.17f * (float) button.getHeight())));
    }
}

void VxCLAF_GrooveCtrlButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const int h = button.getHeight();
    g.setColour (textColour (button, button.isDown()));
    const auto text = button.getButtonText();
    const auto iconArea = button.getLocalBounds().reduced ((int) (0.2f * (float) h)).toFloat();
    // "Menu" draws the menu icon and "<" / ">" draw arrows, all inset 20 % of the height. Other
    // text is set at 50 % of the height for "Preset" and 40 % otherwise.
    if (text == "Menu")
        g.fillPath (VX_ICON (menuSvgData, iconArea));
    else if (! fillBrowserArrow (g, text, iconArea))
    {
        g.setFont (font ("Bold", (text == "Preset" ? 0.5f : 0.4f) * (float) h));
        g.drawFittedText (text, button.getLocalBounds(), juce::Justification::centred, 1, 0.3f);
    }
}

//==============================================================================
void VxCLAF_PresetButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over,
                                                bool down)
{
    paintFramedFace (g, button, over, down);
}

void VxCLAF_PresetButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const int h = button.getHeight();
    g.setFont (font ("Bold", 0.75f * (float) h));
    g.setColour (textColour (button, button.isDown()));
    const auto text = button.getButtonText();
    const auto arrowArea = button.getLocalBounds().reduced ((int) (0.2f * (float) h)).toFloat();
    // Undo and redo icons are inset by 1 % of the height, which truncates to zero below 100 px.
    // Arrows are inset by 20 %.
    const auto undoArea = button.getLocalBounds().reduced ((int) (0.01f * (float) h)).toFloat();
    if (fillBrowserArrow (g, text, arrowArea))
        return;

    if (text == "Undo")
        g.fillPath (VX_ICON (undoSvgData, undoArea));
    else if (text == "Redo")
        g.fillPath (VX_ICON (redoSvgData, undoArea));
    else
        g.drawFittedText (text, button.getLocalBounds(), juce::Justification::centred, 1, 0.3f);
}

//==============================================================================
void VxCLAF_OutLockButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const bool on = button.getToggleState();
    g.setColour (faceColour (button));
    // Closed padlock when on, open when off, filling the whole button.
    g.fillPath (on ? VX_ICON (lockClose2Data, boundsF (button)) : VX_ICON (lockOpen2Data, boundsF (button)));
}

//==============================================================================
void VxCLAF_GrvLockButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over,
                                                 bool)
{
    const bool on = button.getToggleState();
    const auto p = on ? VX_ICON (lockClose2Data, boundsF (button)) : VX_ICON (lockOpen2Data, boundsF (button));
    // Fills the padlock when enabled and outlines it when disabled; the hover frame appears only
    // when enabled.
    fillIconOrStroke (g, p, button.isEnabled(), faceColour (button),
                      col (button, TB::textColourOffId).withMultipliedAlpha (0.7f));
    if (button.isEnabled() && over)
    {
        g.setColour (col (button, TB::textColourOnId).withAlpha (0.8f));
        g.drawRect (button.getLocalBounds(), 2);
    }
}

//==============================================================================
void VxCLAF_StepParamSvgButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                      bool)
{
    bounds = button.getLocalBounds();
    // The button text is the row key, with the dice icon allowed. The path and area produced are
    // kept in this look's members.
    vxPaintRowIconCell (g, button.getButtonText(), bounds, true, col (button, TB::buttonColourId),
                        col (button, TB::textColourOffId), iconPath, iconArea);
}

//==============================================================================
void VxCLAF_DiceButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    bounds = button.getLocalBounds();
    iconArea = bounds.toFloat();
    iconPath.clear();
    const auto text = button.getButtonText();
    // Always the dice icon; it is inset by 13 % of the width except for the texts "onoff" and
    // "rev".
    if (text != "onoff" && text != "rev")
        iconArea = iconArea.reduced (0.13f * iconArea.getWidth());

    iconPath = vxLoadIcon (I::diceSvgData, I::diceSvgDataSize);
    iconPath.scaleToFit (iconArea.getX(), iconArea.getY(), iconArea.getWidth(), iconArea.getHeight(), true);

    g.setColour (col (button, TB::buttonColourId));
    g.drawRect (bounds, 1);
    // The frame is always drawn; the icon is hidden while the button is held down.
    if (! down)
    {
        g.setColour (col (button, TB::textColourOffId));
        g.fillPath (iconPath);
    }
}

//==============================================================================
void VxCLAF_InOrderButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over, bool)
{
    g.fillAll (col (button, TB::buttonColourId));
    if (over)
        g.fillAll (juce::Colours::white.withAlpha (0.15f));
}

void VxCLAF_InOrderButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (textColour (button, button.isDown()));
    // Icon inset by 15 % of the height.
    g.fillPath (VX_ICON (inOrderData, button.getLocalBounds().reduced ((int) (0.15f * (float) button.getHeight())).toFloat()));
}

//==============================================================================
void VxCLAF_ReloadButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over, bool)
{
    g.fillAll (col (button, TB::buttonColourId));
    if (over)
    {
        g.setColour (juce::Colour (0xffaaaaaau));
        g.drawRect (button.getLocalBounds(), 1);
    }
}

void VxCLAF_ReloadButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (textColour (button, button.isDown()));
    // Icon inset by 3 % of the width on every side.
    g.fillPath (VX_ICON (reloadSvgData, boundsF (button).reduced (0.03f * (float) button.getWidth())));
}

//==============================================================================
void VxCLAF_MidiCtrlButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over,
                                                  bool)
{
    g.fillAll (col (button, TB::buttonColourId));
    if (over)
    {
        g.setColour (col (button, TB::buttonOnColourId));
        g.drawRect (button.getLocalBounds(), 1);
    }
}

void VxCLAF_MidiCtrlButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto r = boundsF (button).reduced (1.0f);
    const auto& props = button.getProperties();
    // An optional "reduce" property shrinks the icon by that fraction of the height, e.g. "0.2" on
    // an 18 px area takes 3.6 px off each side.
    if (props.contains ("reduce"))
        r = r.reduced (props["reduce"].toString().getFloatValue() * r.getHeight());
    g.setColour (textColour (button, button.getToggleState()));
    // The macro takes the VxIconData entry named svgKey and its size constant.
    g.fillPath (VX_ICON (svgKey, r));
}
