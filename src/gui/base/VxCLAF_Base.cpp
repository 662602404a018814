/*
 * Supplies a custom look for the editor. Fonts are embedded typefaces chosen by typeface name,
 * each built from binary data on its first request and then shared. It also draws alert windows
 * with a gradient box and drawn icons, bubble and callout backgrounds, and popup menu items sized
 * from one 17-point font. Popup-menu parent lookup and window preparation wrap the LookAndFeel_V4
 * defaults and also notify VxMenuTracker.
 */
#include "gui/base/VxCLAF_Base.h"
#include "gui/base/VxMenuTracker.h"

#include <BinaryData.h>

namespace
{
juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    // The typeface is built from font bytes held in memory, not from an installed font.
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

juce::Typeface::Ptr VxCLAF_Base::getThinFont()
{
    // As a function-local static it is built once on the first call, with C++ guaranteeing single
    // initialisation, and every later call returns the same pointer.
    static const juce::Typeface::Ptr tf = makeTypeface (BinaryData::SairaThin_ttf, BinaryData::SairaThin_ttfSize);
    return tf;
}

juce::Typeface::Ptr VxCLAF_Base::getLightFont()
{
    static const juce::Typeface::Ptr tf = makeTypeface (BinaryData::SairaLight_ttf, BinaryData::SairaLight_ttfSize);
    return tf;
}

juce::Typeface::Ptr VxCLAF_Base::getRegFont()
{
    static const juce::Typeface::Ptr tf = makeTypeface (BinaryData::SairaRegular_ttf, BinaryData::SairaRegular_ttfSize);
    return tf;
}

juce::Typeface::Ptr VxCLAF_Base::getMedFont()
{
    static const juce::Typeface::Ptr tf = makeTypeface (BinaryData::SairaMedium_ttf, BinaryData::SairaMedium_ttfSize);
    return tf;
}

juce::Typeface::Ptr VxCLAF_Base::getSemiBoldFont()
{
    static const juce::Typeface::Ptr tf = makeTypeface (BinaryData::SairaSemiBold_ttf, BinaryData::SairaSemiBold_ttfSize);
    return tf;
}

juce::Typeface::Ptr VxCLAF_Base::getBoldFont()
{
    static const juce::Typeface::Ptr tf = makeTypeface (BinaryData::SairaBold_ttf, BinaryData::SairaBold_ttfSize);
    return tf;
}

juce::Typeface::Ptr VxCLAF_Base::getBlackFont()
{
    static const juce::Typeface::Ptr tf = makeTypeface (BinaryData::SairaBlack_ttf, BinaryData::SairaBlack_ttfSize);
    return tf;
}

juce::Typeface::Ptr VxCLAF_Base::getLogoFont()
{
    static const juce::Typeface::Ptr tf = makeTypeface (BinaryData::KaushanScriptRegular_otf,
                                                        BinaryData::KaushanScriptRegular_otfSize);
    return tf;
}

juce::Typeface::Ptr VxCLAF_Base::getTypefaceForFont (const juce::Font& font)
{
    // The typeface name is compared exactly, so "bold" in lower case does not match "Bold".
    const auto name = font.getTypefaceName();

    if (name == "Thin")     return getThinFont();
    if (name == "Light")    return getLightFont();
    if (name == "Regular")  return getRegFont();
    if (name == "Medium")   return getMedFont();
    if (name == "SemiBold") return getSemiBoldFont();
    if (name == "Bold")     return getBoldFont();
    if (name == "Black")    return getBlackFont();
    if (name == "Euro")     return getLogoFont();

    // Any other name, including the default sans-serif name, falls back to the medium weight.
    return getMedFont();
}

//==============================================================================
std::vector<VxCLAF_Base::AlertButton> VxCLAF_Base::getAlertButtons (const juce::String& button1,
                                                                    const juce::String& button2,
                                                                    const juce::String& button3, int numButtons)
{
    const juce::KeyPress escape (juce::KeyPress::escapeKey), ret (juce::KeyPress::returnKey);

    // With one button, the result is 0 and either Escape or Return closes the window.
    if (numButtons == 1)
        return { { button1, 0, escape, ret } };

    // Zero or more than three buttons give an empty list, so the window gets no buttons.
    if (numButtons != 2 && numButtons != 3)
        return {};

    const auto firstLetterKey = [] (const juce::String& text)
    {
        // The shortcut is the lower-cased first character, with modifiers and text character 0.
        return juce::KeyPress ((int) juce::CharacterFunctions::toLowerCase (text[0]), 0, 0);
    };

    const auto shortcut1 = firstLetterKey (button1);
    auto shortcut2 = firstLetterKey (button2);
    // "Save" and "Skip" both give 's', so the second button loses its letter key; only buttons 1
    // and 2 are compared.
    if (shortcut1 == shortcut2)
        shortcut2 = juce::KeyPress();

    // With two buttons, the first returns 1 on Return or its letter, and the second returns 0 on
    // Escape or its letter.
    if (numButtons == 2)
        return { { button1, 1, ret, shortcut1 }, { button2, 0, escape, shortcut2 } };

    // Three buttons return 1, 2 and 0; Return is not bound, and only the third answers Escape.
    return { { button1, 1, shortcut1, {} }, { button2, 2, shortcut2, {} }, { button3, 0, escape, {} } };
}

juce::AlertWindow* VxCLAF_Base::createAlertWindow (const juce::String& title, const juce::String& message,
                                                   const juce::String& button1, const juce::String& button2,
                                                   const juce::String& button3, juce::MessageBoxIconType iconType,
                                                   int numButtons, juce::Component* associatedComponent)
{
    // The window is heap-allocated and handed to the caller.
    auto* aw = new juce::AlertWindow (title, message, iconType, associatedComponent);
    // Both button fill colours have alpha 0, so buttons draw no fill of their own whether on or
    // off.
    aw->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000u));
    aw->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000u));

    for (const auto& b : getAlertButtons (button1, button2, button3, numButtons))
        aw->addButton (b.text, b.result, b.key1, b.key2);

    return aw;
}

void VxCLAF_Base::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& textLayout)
{
    // The icon is kept within the text height when the window has extra components or three or
    // more buttons.
    paintAlertBox (g, alert.getLocalBounds(), alert.getAlertType(),
                   alert.containsAnyExtraComponents() || alert.getNumButtons() >= 3,
                   alert.findColour (juce::AlertWindow::textColourId), textArea, textLayout);
}

void VxCLAF_Base::paintAlertBox (juce::Graphics& g, juce::Rectangle<int> bounds, juce::MessageBoxIconType iconType,
                                 bool limitIconToText, juce::Colour textColour, const juce::Rectangle<int>& textArea,
                                 juce::TextLayout& textLayout)
{
    // Opaque black goes down first, and then the gradient covers the same bounds.
    g.fillAll (juce::Colour (0xff000000u));

    const auto midY = (float) (bounds.getY() + bounds.getHeight() / 2);
    // The gradient runs horizontally along the vertical middle, from the left edge to 1.2 times
    // the width. At width 400 it ends at x = 480, so the right edge gets only 400/480 of the way
    // to the second colour.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff141e30u), (float) bounds.getX(), midY,
                                             juce::Colour (0xff243b55u), (float) (int) (1.2f * (float) bounds.getWidth()),
                                             midY, false));
    g.fillRect (bounds);

    // Height 200 gives min(130, 220) = 130; with the text limit and a 40-pixel text area it
    // becomes min(130, 90) = 90.
    int iconSize = juce::jmin (130, bounds.getHeight() + 20);
    if (limitIconToText)
        iconSize = juce::jmin (iconSize, textArea.getHeight() + 50);

    int iconSpace = 0;

    if (iconType != juce::MessageBoxIconType::NoIcon)
    {
        // The icon square starts a tenth of its size above and left of the origin, at (-13, -13)
        // for size 130, so its top-left part is clipped.
        const juce::Rectangle<int> iconRect (iconSize / -10, iconSize / -10, iconSize, iconSize);
        const auto r = iconRect.toFloat();
        juce::Path icon;
        juce::uint32 colour;
        char character;

        if (iconType == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle (r.getX() + 0.5f * r.getWidth(), r.getY(), r.getRight(), r.getBottom(), r.getX(), r.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
            colour = 0x55ff5555u;
            character = '!';
        }
        else
        {
            icon.addEllipse (r);
            const bool info = iconType == juce::MessageBoxIconType::InfoIcon;
            colour = info ? 0x605555ffu : 0x40b69900u;
            character = info ? 'i' : '?';
        }

        juce::GlyphArrangement glyphs;
        // The character is fitted bold into the same square at 0.9 of its height, centred on one
        // line.
        glyphs.addFittedText (juce::Font (0.9f * r.getHeight(), juce::Font::bold),
                              juce::String::charToString ((juce::juce_wchar) (juce::uint8) character),
                              r.getX(), r.getY(), r.getWidth(), r.getHeight(), juce::Justification::centred, 1);
        glyphs.createPath (icon);
        // createPath added the glyph outline to the shape's path, so with the even-odd rule the
        // character is cut out of the filled triangle or circle.
        icon.setUsingNonZeroWinding (false);

        g.setColour (juce::Colour (colour));
        g.fillPath (icon);
        // The text shifts right by 80 pixels only when an icon was drawn.
        iconSpace = 80;
    }

    g.setColour (textColour);
    textLayout.draw (g, textArea.withTrimmedLeft (iconSpace).toFloat());
}

int VxCLAF_Base::getAlertBoxWindowFlags()
{
    return juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow;
}

int VxCLAF_Base::getAlertWindowButtonHeight()
{
    // The alert fonts below scale from this height: 0.58, 0.57 and 0.40 of 28 give sizes of 16.24,
    // 15.96 and 11.2.
    return 28;
}

juce::Font VxCLAF_Base::getAlertWindowTitleFont()
{
    return vxBoldFontAtPoints ("Medium", 0.58f * (float) getAlertWindowButtonHeight());
}

juce::Font VxCLAF_Base::getAlertWindowMessageFont()
{
    return vxBoldFontAtPoints ("Medium", 0.57f * (float) getAlertWindowButtonHeight());
}

juce::Font VxCLAF_Base::getAlertWindowFont()
{
    return vxBoldFontAtPoints ("Medium", 0.40f * (float) getAlertWindowButtonHeight());
}

//==============================================================================
void VxCLAF_Base::drawBubble (juce::Graphics& g, juce::BubbleComponent& comp, const juce::Point<float>& tip,
                              const juce::Rectangle<float>& body)
{
    // The inset puts the outline half a pixel inside the body, and width and height are clamped at
    // 0 for bodies under 1 pixel.
    const juce::Rectangle<float> inner (body.getX() + 0.5f, body.getY() + 0.5f,
                                        juce::jmax (0.0f, body.getWidth() - 1.0f),
                                        juce::jmax (0.0f, body.getHeight() - 1.0f));
    juce::Path p;
    // The inner rectangle serves as both body and maximum area, with corner size and arrow base
    // width both 0.
    p.addBubble (inner, inner, tip, 0.0f, 0.0f);

    // An 11% black pass under the background colour darkens the bubble wherever that colour is
    // translucent.
    g.setColour (juce::Colours::black.withAlpha (0.11f));
    g.fillPath (p);
    g.setColour (comp.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (p);
    g.setColour (comp.findColour (juce::BubbleComponent::outlineColourId));
    // The outline is 5% of the body height but at least 1, so a 40-pixel bubble gets 2.
    g.strokePath (p, juce::PathStrokeType (juce::jmax (1.0f, 0.05f * body.getHeight())));
}

void VxCLAF_Base::drawLasso (juce::Graphics& g, juce::Component& lasso)
{
    g.fillAll (lasso.findColour (0x1000440 /* LassoComponent::lassoFillColourId */));
    g.setColour (lasso.findColour (0x1000441 /* LassoComponent::lassoOutlineColourId */));
    // The whole lasso is filled and then framed with a 1-pixel outline.
    g.drawRect (lasso.getLocalBounds(), 1);
}

//==============================================================================
void VxCLAF_Base::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The colour comes from the default LookAndFeel, not from this object.
    g.setColour (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

void VxCLAF_Base::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();

    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // A 9-pixel area leaves r 9 high, round(4.0) = 4 rows are removed, and the 1-pixel line is
        // drawn 4 pixels down.
        r.removeFromTop (juce::jmin (r.getHeight(), juce::roundToInt (0.5f * (float) r.getHeight() - 0.5f)));
        g.setColour (defaultLook.findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // An explicit colour from the menu wins; otherwise this look's own text colour is used, while
    // the highlight colours below come from the default look.
    const auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    if (isActive && isHighlighted)
    {
        g.setColour (defaultLook.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (defaultLook.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        // Inactive items draw at half alpha.
        g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The horizontal inset is width/20 capped at 5, so a 60-pixel item gets 3 pixels.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    // A 24-pixel item gives int(26.4) = 26, which is then capped at r's 22-pixel height.
    juce::Font font ("Bold", (float) (int) (1.1f * (float) area.getHeight()), juce::Font::bold);
    if (font.getHeight() > (float) r.getHeight())
        font.setHeight ((float) r.getHeight());
    g.setFont (font);

    // A square as wide as r is high is always taken from the left, so labels line up whether or
    // not an item has an icon or tick.
    const auto iconArea = r.removeFromLeft (r.getHeight()).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // The tick is scaled, keeping its proportions, into the icon square narrowed by a fifth of
        // its width on each side.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        // The arrow size follows the 17-point popup font, not the item font.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto cy = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.startNewSubPath (x, cy - 0.5f * arrowH);
        arrow.lineTo (x + 0.6f * arrowH, cy);
        // The arrow is a two-segment chevron pointing right, stroked 2 pixels wide.
        arrow.lineTo (x, cy + 0.5f * arrowH);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (font.withHeight (font.getHeight() * 0.75f).withHorizontalScale (0.95f));
        // The shortcut sits right-aligned in the lower 70% of the row, at 75% height and 95%
        // width.
        g.drawText (shortcutKeyText, r.withTrimmedTop ((int) (0.3f * (float) r.getHeight())),
                    juce::Justification::centredRight, true);
    }
}

juce::Font VxCLAF_Base::getPopupMenuFont()
{
    return juce::Font (17.0f);
}

void VxCLAF_Base::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                             int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // A standard height of 25 gives a 2-pixel separator by integer division; with no standard
        // height it is 10.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    if (standardMenuItemHeight > 0)
    {
        // A standard height of 18 caps the font at 15.
        if (font.getHeight() > (float) standardMenuItemHeight / 1.2f)
            font.setHeight ((float) standardMenuItemHeight / 1.2f);
        idealHeight = standardMenuItemHeight;
    }
    else
    {
        // With the 17-point font this is round(22.1) = 22.
        idealHeight = juce::roundToInt (font.getHeight() * 1.3f);
    }

    // The width is the text width plus twice the item height.
    idealWidth = font.getStringWidth (text) + idealHeight * 2;
}

juce::Font VxCLAF_Base::getSliderPopupFont (juce::Slider& slider)
{
    // The popup text is 28% of the slider's height, in the "Bold" typeface.
    return juce::Font ("Bold", (float) slider.proportionOfHeight (0.28f), juce::Font::bold);
}

void VxCLAF_Base::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                            juce::Image& cachedImage)
{
    if (cachedImage.isNull())
    {
        // The shadow is rendered into cachedImage only while it is null; later paints reuse the
        // image and skip the shadow pass.
        cachedImage = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics g2 (cachedImage);
        // The shadow is black, with radius 8 and an offset of 2 pixels down.
        juce::DropShadow (juce::Colour (0xff000000u), 8, { 0, 2 }).drawForPath (g2, path);
    }

    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);

    g.setColour (box.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (path);
    g.setColour (box.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (path, juce::PathStrokeType (2.5f));
}

//==============================================================================
void VxCLAF_Base::drawForcusLinePath (juce::Path& path, juce::Rectangle<float> r, float proportion)
{
    path.clear();
    // Arm length for all four corners comes from the height, even on horizontal arms, so
    // proportion 0.25 on a 40-high rectangle gives 10-pixel arms.
    const auto a = proportion * r.getHeight();
    const auto x = r.getX(), y = r.getY(), right = r.getRight(), bottom = r.getBottom();

    path.startNewSubPath (x, y + a);
    path.lineTo (x, y);
    path.lineTo (x + a, y);

    path.startNewSubPath (x, bottom - a);
    path.lineTo (x, bottom);
    path.lineTo (x + a, bottom);

    path.startNewSubPath (right, y + a);
    path.lineTo (right, y);
    path.lineTo (right - a, y);

    path.startNewSubPath (right, bottom - a);
    path.lineTo (right, bottom);
    path.lineTo (right - a, bottom);
}

//==============================================================================
juce::Component* VxCLAF_Base::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // The tracker sees the options before the default parent lookup runs.
    VxMenuTracker::menuOptionsSeen (options);
    return juce::LookAndFeel_V4::getParentComponentForMenuOptions (options);
}

void VxCLAF_Base::preparePopupMenuWindow (juce::Component& newWindow)
{
    // The default preparation runs first, and then the tracker gets the prepared window.
    juce::LookAndFeel_V4::preparePopupMenuWindow (newWindow);
    VxMenuTracker::menuWindowMade (newWindow);
}
