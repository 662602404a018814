/*
 * Draws the chooser controls of the step grid: pop-up buttons that show a wave-shape icon, a
 * division icon or a slice text, and drop-down boxes that show the chosen item inside a rounded,
 * shaded box. Each button look paints in two stages. drawButtonBackground first stores the
 * button's bounds in cachedBounds, and drawButtonText then lays out its icon or text from that
 * rectangle, so both calls must come from the same paint. The drop-down looks refresh boxRect from
 * the box size on each drawComboBox. They pick an icon by the selected item index from waveData or
 * divData paths. getComboBoxFont and positionComboBoxText size and place the box's editable label.
 */
#include "gui/base/VxCLAF_Choosers.h"
#include "gui/base/VxIconData.h"

namespace
{
using TB = juce::TextButton;
using CB = juce::ComboBox;

juce::Font font (const char* face, float points) { return vxBoldFontAtPoints (face, points); }

juce::Colour col (juce::Component& c, int id) { return c.findColour (id); }

// Off: nothing; highlighted: a 2-pixel frame in the text colour; on: filled over it.
void outlinedChooserBackground (juce::Graphics& g, juce::Button& button, bool highlighted, juce::Rectangle<int>& cached)
{
    // Stored in the caller's cache so the later drawButtonText call can lay out its content
    // without the button's bounds being passed again.
    cached = button.getLocalBounds();
    if (highlighted)
    {
        g.setColour (col (button, TB::textColourOffId));
        g.drawRect (cached, 2);
    }
    if (button.getToggleState())
        g.fillAll (col (button, TB::buttonOnColourId));
}

// Strokes a copy of the path, so the shared icon data keeps its original coordinates. With
// keepProportions the icon keeps its aspect ratio and is centred in area; without it the icon is
// stretched to fill area. Nothing is drawn when area or icon is empty.
void strokeIconFitted (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> area, bool keepProportions,
                       float thickness)
{
    if (area.isEmpty() || icon.isEmpty())
        return;
    auto p = icon;
    p.applyTransform (p.getTransformToScaleToFit (area, keepProportions));
    g.strokePath (p, juce::PathStrokeType (thickness));
}

// The rounded box of the step grid's choosers: a dark frame and a shaded inner box.
void paintStepBox (juce::Graphics& g, juce::Rectangle<float> r, int height, juce::ComboBox& box)
{
    juce::Path outer;
    outer.addRoundedRectangle (r, 4.0f);
    g.setColour (juce::Colour (0xff303030u));
    g.fillPath (outer);

    auto inner = outer;
    // Shrinks the frame about the box centre to 93 % of its width and 86 % of its height, leaving
    // a rim of the dark outer fill. For a 100 x 30 box the inner shape is 93 x 25.8, about 3.5 px
    // in from the sides and 2.1 px from top and bottom.
    inner.applyTransform (juce::AffineTransform::scale (0.93f, 0.86f, r.getCentreX(), r.getCentreY()));

    const auto b = col (box, CB::backgroundColourId);
    const float h = (float) height;
    // Vertical gradient from a brightened background at y 0 to a darkened one at the full height.
    g.setGradientFill (juce::ColourGradient (b.brighter (0.2f), 0.0f, 0.0f, b.darker (0.25f), 0.0f, h, false));
    g.fillPath (inner);

    // The highlight fades with the background's alpha and with the square of its brightness. An
    // opaque background of brightness 0.5 gives alpha 0.4 x 0.25 = 0.1, so dark backgrounds get
    // almost no highlight.
    g.setColour (juce::Colours::white.withAlpha (0.4f * b.getFloatAlpha() * b.getBrightness() * b.getBrightness()));
    // Moves the highlight one pixel down and squeezes it by (h - 1.6) / h, about 0.92 for h = 20,
    // so it does not coincide with the black outline stroked next.
    g.strokePath (inner, juce::PathStrokeType (1.0f),
                  juce::AffineTransform::translation (0.0f, 1.0f).scaled (1.0f, (h - 1.6f) / h));

    g.setColour (juce::Colours::black.withAlpha (0.4f * b.getFloatAlpha()));
    g.strokePath (inner, juce::PathStrokeType (1.0f));
}

// Two triangles across 18 %-82 % of the button width. The upper one has its apex at 29 % of the
// height and its base at 45 %; the lower one mirrors it, with the apex at 71 % and the base at 55
// %.
void paintStepBoxArrows (juce::Graphics& g, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // The x origin is buttonX scaled by 0.93 and truncated to a whole pixel, e.g. buttonX 80 gives
    // 74.
    const float bx = (float) (int) (0.93f * (float) buttonX), by = (float) buttonY;
    const float bw = (float) buttonW, bh = (float) buttonH;
    juce::Path arrows;
    arrows.addTriangle (bx + 0.5f * bw, by + 0.29f * bh, bx + 0.82f * bw, by + 0.45f * bh, bx + 0.18f * bw, by + 0.45f * bh);
    arrows.addTriangle (bx + 0.5f * bw, by + 0.71f * bh, bx + 0.82f * bw, by + 0.55f * bh, bx + 0.18f * bw, by + 0.55f * bh);
    // Drawn at half the text alpha when enabled and 0.3 when disabled.
    g.setColour (col (box, CB::textColourId).withMultipliedAlpha (box.isEnabled() ? 0.5f : 0.3f));
    g.fillPath (arrows);
}

juce::Rectangle<float> innerBox (juce::ComboBox& box)
{
    // The box inset by one pixel on every side. Width and height are clamped at zero, so a box
    // under 2 px gives an empty rectangle rather than a negative one.
    return { 1.0f, 1.0f, (float) juce::jmax (0, box.getWidth() - 2), (float) juce::jmax (0, box.getHeight() - 2) };
}

// Box label fonts are given by point height (a font height that size would draw the glyphs 28 % small).
juce::Font boxFont (float pointHeight)
{
    return vxBoldFontAtPoints ("Bold", pointHeight);
}

void placeLabel (juce::ComboBox& box, juce::Label& label, juce::Rectangle<int> bounds, juce::Font f, juce::Justification j)
{
    label.setBounds (bounds);
    label.setFont (f);
    label.setJustificationType (j);
    // Lets a long text be squeezed to a tenth of its width before the label truncates it.
    label.setMinimumHorizontalScale (0.1f);
    juce::ignoreUnused (box);
}

// The icon boxes' label font: as high as the box's zero proportion, in points.
juce::Font iconBoxFont (juce::ComboBox& box)
{
    return boxFont ((float) box.proportionOfHeight (0.0f));
}

void placeIconBoxLabel (juce::ComboBox& box, juce::Label& label, juce::Font f)
{
    // Label starts 4 % in from the left and 16 % down, and is 75 % of the box width wide. For a
    // 100 x 40 box that is x 4, y 6, width 75, height 39 (proportionOfHeight rounds 1.2 to 1).
    placeLabel (box, label,
                { box.proportionOfWidth (0.04f), box.proportionOfHeight (0.16f), box.getWidth() - box.proportionOfWidth (0.25f),
                  box.getHeight() - box.proportionOfHeight (0.03f) },
                f, juce::Justification::topLeft);
}

// "Random", "Table1" and "Table2" stand in for the shape codes 49 to 51.
const char* shapeWord (int index)
{
    // Any other index returns null, and callers then draw the icon path for that index instead.
    switch (index)
    {
        case 49: return "Random";
        case 50: return "Table1";
        case 51: return "Table2";
        default: return nullptr;
    }
}
} // namespace

//==============================================================================
VxCLAF_WaveButton::VxCLAF_WaveButton()
{
    // Texts "1" to "100". A button's text is looked up here to get a zero-based index into
    // waveData.paths, so text "7" selects path 6.
    for (int i = 1; i <= 100; ++i)
        items.add (juce::String (i));
}

void VxCLAF_WaveButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool highlighted, bool)
{
    const bool on = button.getToggleState();
    cachedBounds = button.getLocalBounds();
    // Base fill follows the toggle state; hovering adds a translucent white wash, and the on state
    // adds a 1 px frame in the on colour.
    g.fillAll (col (button, on ? TB::buttonOnColourId : TB::buttonColourId));
    if (highlighted)
        g.fillAll (juce::Colours::white.withAlpha (0.15f));
    if (on)
    {
        g.setColour (col (button, TB::buttonOnColourId));
        g.drawRect (cachedBounds, 1);
    }
}

void VxCLAF_WaveButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    // Margin of 12 % of the width on every side, taken from the width for both axes. A 50 x 30
    // button gives m 6 and a 38 x 18 area; the size is clamped at zero for tiny buttons.
    const int m = (int) (0.12f * (float) cachedBounds.getWidth());
    const juce::Rectangle<int> area (cachedBounds.getX() + m, cachedBounds.getY() + m,
                                     juce::jmax (0, cachedBounds.getWidth() - 2 * m), juce::jmax (0, cachedBounds.getHeight() - 2 * m));
    const bool on = button.getToggleState();
    // The off colour is brightened by 0.7 while hovered; the on colour stays unchanged.
    g.setColour (on ? col (button, TB::textColourOnId) : col (button, TB::textColourOffId).brighter (highlighted ? 0.7f : 0.0f));

    const auto text = button.getButtonText();
    // Texts "50" to "52" sit at item indices 49 to 51, the same indices shapeWord names for the
    // menus, and show a word instead of an icon. The word is set at 77 % of the area height on one
    // line, which can be squeezed to 30 %.
    if (text == "50" || text == "51" || text == "52")
    {
        g.setFont (font ("Bold", 0.77f * (float) area.getHeight()));
        g.drawFittedText (text == "50" ? "Random" : (text == "51" ? "Table1" : "Table2"), area, juce::Justification::centred, 1, 0.3f);
        return;
    }

    // a text outside the list has no icon
    const int index = items.indexOf (text);
    // Also skips texts whose index is beyond the number of loaded paths.
    if (index >= 0 && index < (int) waveData.paths.size())
        strokeIconFitted (g, waveData.paths[(size_t) index], area.toFloat(), true, 2.5f);
}

//==============================================================================
VxCLAF_DivButton::VxCLAF_DivButton()
{
    // Texts "1" to "8", mapping a button's text to a zero-based index into divData.paths.
    for (int i = 1; i <= 8; ++i)
        items.add (juce::String (i));
}

void VxCLAF_DivButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                             bool)
{
    outlinedChooserBackground (g, button, highlighted, cachedBounds);
}

void VxCLAF_DivButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Inset by 10 % of the width left and right and 31 % of the height top and bottom. A 60 x 40
    // button keeps a 48 x 16 area, into which the icon is stretched without keeping proportions.
    const auto area = cachedBounds.reduced ((int) (0.1f * (float) cachedBounds.getWidth()),
                                            (int) (0.31f * (float) cachedBounds.getHeight()));
    g.setColour (col (button, button.getToggleState() ? TB::textColourOnId : TB::textColourOffId));
    const int index = items.indexOf (button.getButtonText());
    if (index >= 0 && index < 8)
        strokeIconFitted (g, divData.paths[index], area.toFloat(), false, 2.0f);
}

//==============================================================================
void VxCLAF_SliceButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool highlighted, bool)
{
    outlinedChooserBackground (g, button, highlighted, cachedBounds);
}

void VxCLAF_SliceButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Inset by 10 % each way; the text is set at 78 % of the remaining height.
    const auto area = cachedBounds.reduced ((int) (0.1f * (float) cachedBounds.getWidth()),
                                            (int) (0.1f * (float) cachedBounds.getHeight()));
    g.setColour (col (button, button.getToggleState() ? TB::textColourOnId : TB::textColourOffId));
    g.setFont (font ("SemiBold", 0.78f * (float) area.getHeight()));
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 1, 0.3f);
}

//==============================================================================
void VxCLAF_WaveMenu::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY, int buttonW,
                                    int buttonH, juce::ComboBox& box)
{
    // Recomputed from the current box size on each paint.
    boxRect = innerBox (box);
    const auto& r = boxRect;

    // Size checks guard only the box and icon; the arrows are painted even for a zero-size box.
    if (width > 0 && height > 0)
    {
        paintStepBox (g, r, height, box);

        g.setColour (col (box, CB::textColourId));
        // Icon area starts at 15 % of the width and spans 55 %, inset 19 % from top and bottom.
        // For an inner box of 98 x 28 at (1, 1) this is x 14.7, y 6.32, 53.9 x 17.36.
        const juce::Rectangle<float> area (0.15f * r.getWidth(), r.getY() + 0.19f * r.getHeight(),
                                           juce::jmax (0.0f, 0.55f * r.getWidth()), juce::jmax (0.0f, r.getHeight() - 0.38f * r.getHeight()));
        const int i = box.getSelectedItemIndex();
        // Indices 49 to 51 draw a word. Other valid indices stroke the wave icon, and -1 (no
        // selection) draws nothing.
        if (const auto* word = shapeWord (i))
        {
            g.setFont (font ("Bold", 0.7f * area.getHeight()));
            g.drawFittedText (word, area.toNearestInt(), juce::Justification::centred, 1, 0.3f);
        }
        else if (i >= 0 && i < (int) waveData.paths.size())
        {
            strokeIconFitted (g, waveData.paths[(size_t) i], area, true, 2.5f);
        }
    }

    paintStepBoxArrows (g, buttonX, buttonY, buttonW, buttonH, box);
}

juce::Font VxCLAF_WaveMenu::getComboBoxFont (juce::ComboBox& box)
{
    return iconBoxFont (box);
}

void VxCLAF_WaveMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    placeIconBoxLabel (box, label, getComboBoxFont (box));
}

//==============================================================================
void VxCLAF_DivMenu::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY, int buttonW,
                                   int buttonH, juce::ComboBox& box)
{
    boxRect = innerBox (box);
    const auto& r = boxRect;

    if (width > 0 && height > 0)
    {
        paintStepBox (g, r, height, box);

        const int i = box.getSelectedItemIndex();
        // Inset 30 % from top and bottom, leaving 40 % of the height; the icon is stretched to
        // fill it.
        const juce::Rectangle<float> area (0.15f * r.getWidth(), r.getY() + 0.3f * r.getHeight(), 0.55f * r.getWidth(),
                                           r.getHeight() - 0.6f * r.getHeight());
        if (i >= 0 && i < 8 && ! area.isEmpty())
        {
            // Instead of a plain stroke, the path is turned into a filled outline with curved
            // joints and rounded end caps, 2 px thick.
            auto p = divData.paths[i];
            p.applyTransform (p.getTransformToScaleToFit (area, false));
            juce::Path outline;
            juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, p);
            g.setColour (col (box, CB::textColourId));
            g.fillPath (outline);
        }
    }

    paintStepBoxArrows (g, buttonX, buttonY, buttonW, buttonH, box);
}

juce::Font VxCLAF_DivMenu::getComboBoxFont (juce::ComboBox& box)
{
    return iconBoxFont (box);
}

void VxCLAF_DivMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    placeIconBoxLabel (box, label, getComboBoxFont (box));
}

//==============================================================================
void VxCLAF_SliceMenu::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY, int buttonW,
                                     int buttonH, juce::ComboBox& box)
{
    boxRect = innerBox (box);
    // Only the frame and arrows are drawn; the chosen text is shown by the label placed in
    // positionComboBoxText.
    if (width > 0 && height > 0)
        paintStepBox (g, boxRect, height, box);
    paintStepBoxArrows (g, buttonX, buttonY, buttonW, buttonH, box);
}

juce::Font VxCLAF_SliceMenu::getComboBoxFont (juce::ComboBox& box)
{
    return boxFont ((float) box.proportionOfHeight (0.5f));
}

void VxCLAF_SliceMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const int w = box.getWidth(), h = box.getHeight();
    // Centres the label vertically. For h = 30, the 3 % margin rounds to 1, labelH is 29 and y is
    // 15 - 14 = 1.
    const int labelH = h - box.proportionOfHeight (0.03f);
    placeLabel (box, label, { (int) (0.04f * (float) w), h / 2 - labelH / 2, w - box.proportionOfWidth (0.25f), labelH },
                getComboBoxFont (box), juce::Justification::left);
}

//==============================================================================
void VxCLAF_TableMenu::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    boxRect = innerBox (box);
    const auto& r = boxRect;
    const auto text = col (box, CB::textColourId);

    if (width > 0 && height > 0)
    {
        // A flat rounded fill, without the shaded step box.
        g.setColour (col (box, CB::backgroundColourId));
        g.fillRoundedRectangle (r, 2.0f);

        const int i = box.getSelectedItemIndex();
        // Only a box named "shape" shows an icon, placed in the same area the wave menu uses. The
        // path data comes from one VxStepWaveData shared by every table menu through the
        // SharedResourcePointer.
        if (box.getName() == "shape" && i >= 0 && i < (int) waveData->paths.size())
        {
            g.setColour (text);
            strokeIconFitted (g, waveData->paths[(size_t) i],
                              { 0.15f * r.getWidth(), r.getY() + 0.19f * r.getHeight(), 0.55f * r.getWidth(),
                                r.getHeight() - 0.38f * r.getHeight() }, true, 2.5f);
        }
    }

    // Arrow strip runs from 70 % of the width plus one pixel to 92 %. For a width of 100 that is x
    // 71, width 21. Below a width of about 4.5 the left edge is capped at 92 %, and the width
    // clamps to zero.
    const float left = juce::jmin (0.92f * r.getWidth(), 0.7f * r.getWidth() + 1.0f);
    const juce::Rectangle<float> arrowArea (left, r.getY(), juce::jmax (0.0f, 0.92f * r.getWidth() - 0.7f * r.getWidth() - 1.0f),
                                            r.getHeight());
    if (! arrowArea.isEmpty())
    {
        // The arrow SVG is parsed again on each paint, then fitted with its proportions kept.
        auto arrow = vxLoadIcon (VxIconData::downArrowSvgData, VxIconData::downArrowSvgDataSize);
        arrow.scaleToFit (arrowArea.getX(), arrowArea.getY(), arrowArea.getWidth(), arrowArea.getHeight(), true);
        g.setColour (text.withAlpha (0.7f));
        g.fillPath (arrow);
    }
}

juce::Font VxCLAF_TableMenu::getComboBoxFont (juce::ComboBox& box)
{
    // Boxes named "slice" get a label font of 65 % of the box height.
    return boxFont (box.getName() == "slice" ? (float) box.proportionOfHeight (0.65f) : 0.0f);
}

void VxCLAF_TableMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    placeLabel (box, label, { box.proportionOfWidth (0.04f), 0, box.getWidth() - box.proportionOfWidth (0.25f),
                              box.getHeight() - box.proportionOfHeight (0.03f) },
                getComboBoxFont (box), juce::Justification::topLeft);
}

//==============================================================================
namespace
{
void paintFlatBox (juce::Graphics& g, juce::ComboBox& box)
{
    const int w = box.getWidth(), h = box.getHeight();
    g.fillAll (col (box, CB::backgroundColourId));
    // Inside a ChoicePropertyComponent the outline has square corners; elsewhere it has a corner
    // radius of 3.
    const bool square = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr;
    g.setColour (col (box, CB::outlineColourId));
    // Offset by half a pixel so the 1 px outline falls on pixel centres.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1), square ? 0.0f : 3.0f, 1.0f);
}
} // namespace

void VxCLAF_StartSizeMenu::drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box)
{
    paintFlatBox (g, box);

    const int w = box.getWidth(), h = box.getHeight();
    // Chevron between 78 % and 94 % of the width, inset 3 px at each end, from 2 px above the
    // centre down to 3 px below it. A 100 x 24 box gives the points (81, 10), (86, 15), (91, 10).
    const int ax = (int) (0.78f * (float) w);
    const int aw = juce::jmax (0, (int) (0.94f * (float) w) - ax);
    const int cy = h / 2;
    juce::Path chevron;
    chevron.startNewSubPath ((float) (ax + 3), (float) (cy - 2));
    chevron.lineTo ((float) ax + (float) aw / 2.0f, (float) (cy + 3));
    chevron.lineTo ((float) (ax + aw - 3), (float) (cy - 2));
    // Arrow alpha is 0.9 when enabled and 0.2 when disabled.
    g.setColour (col (box, CB::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (chevron, juce::PathStrokeType (2.0f));
}

juce::Font VxCLAF_StartSizeMenu::getComboBoxFont (juce::ComboBox& box)
{
    return boxFont ((float) box.proportionOfHeight (0.49f));
}

void VxCLAF_StartSizeMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    placeLabel (box, label, { 2, 1, box.getWidth() - box.proportionOfWidth (0.25f), box.getHeight() - box.proportionOfHeight (0.03f) },
                getComboBoxFont (box), juce::Justification::centredLeft);
}

//==============================================================================
void VxCLAF_ChainerStepMenu::drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box)
{
    // A flat framed box with no arrow; the centred label covers almost the whole box.
    paintFlatBox (g, box);
}

juce::Font VxCLAF_ChainerStepMenu::getComboBoxFont (juce::ComboBox& box)
{
    return boxFont ((float) box.proportionOfHeight (0.49f));
}

void VxCLAF_ChainerStepMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    placeLabel (box, label, { 1, 1, box.getWidth() - 1, box.getHeight() - 1 }, getComboBoxFont (box), juce::Justification::centred);
}

//==============================================================================
void VxCLAF_AutoSliceMenu::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standard,
                                                      int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // Separators are a fixed 50 px wide and a tenth of the standard height tall, or 10 px when
        // no standard height is given.
        idealWidth = 50;
        idealHeight = standard > 0 ? standard / 10 : 10;
        return;
    }

    auto f = getPopupMenuFont();
    // With a standard height, a font taller than standard / 1.2 is set to exactly the standard
    // height, and the item is 1.5 x standard tall: 20 gives 30. Without one, the item is 1.3 x the
    // font height.
    if (standard > 0)
    {
        if (f.getHeight() > (float) standard / 1.2f)
            f.setHeight ((float) standard);
        idealHeight = (int) (1.5f * (float) standard);
    }
    else
    {
        idealHeight = juce::roundToInt (f.getHeight() * 1.3f);
    }
    // Adds twice the item height as padding, e.g. 60 px for a 30 px item.
    idealWidth = f.getStringWidth (text) + idealHeight * 2;
}

void VxCLAF_AutoSliceMenu::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                         int buttonW, int buttonH, juce::ComboBox& box)
{
    const juce::Rectangle<int> area (0, 0, width, height);
    g.setColour (col (box, CB::backgroundColourId));
    // Rounded fill followed by a square 1 px outline over the full area.
    g.fillRoundedRectangle (area.toFloat(), 1.0f);
    g.setColour (col (box, CB::outlineColourId));
    g.drawRect (area, 1);

    const float bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    juce::Path arrows;
    // Narrower arrows than the step boxes, across 33 %-67 % of the button width, with apexes at 25
    // % and 75 % of its height.
    arrows.addTriangle (bx + 0.5f * bw, by + 0.25f * bh, bx + 0.67f * bw, by + 0.45f * bh, bx + 0.33f * bw, by + 0.45f * bh);
    arrows.addTriangle (bx + 0.5f * bw, by + 0.75f * bh, bx + 0.67f * bw, by + 0.55f * bh, bx + 0.33f * bw, by + 0.55f * bh);
    g.setColour (col (box, CB::textColourId).withMultipliedAlpha (box.isEnabled() ? 0.6f : 0.3f));
    g.fillPath (arrows);
}

juce::Font VxCLAF_AutoSliceMenu::getComboBoxFont (juce::ComboBox& box)
{
    return boxFont ((float) box.proportionOfHeight (0.7f));
}

void VxCLAF_AutoSliceMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Label from (1, 1), 75 % of the width wide and the full box height tall.
    placeLabel (box, label, { 1, 1, box.getWidth() - box.proportionOfWidth (0.25f), box.getHeight() },
                getComboBoxFont (box), juce::Justification::centredLeft);
}
