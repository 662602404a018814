/*
 * Checks the base look by rendering into offscreen images and probing pixels, ink bounds or path
 * points, so no display is needed. It covers how font names pick the embedded typefaces and that
 * each face is one shared object; the alert window's fonts, buttons and painted box; popup menu
 * sizes and item painting; the slider popup font; the focus mark path; and the bubble, lasso and
 * call-out painting. Tests whose fonts resolve through the framework's default look install a look
 * with ScopedDefaultLook, which also empties the typeface cache on entry and exit so no face
 * cached under another look can answer.
 */
#include "GuiTestHelpers.h"
#include "gui/base/VxCLAF_Base.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
using Holder = juce::Typeface::Ptr (*)();

// One row of the typeface table: the font name to resolve, the static getter whose face must come
// back, and the family and style that face must report.
struct FaceCase
{
    const char* name;
    // Compared by pointer identity, so the look must return the very face this getter holds, not
    // an equal copy built anew.
    Holder holder;
    const char* family;
    const char* style;
};

TEST (Typefaces, NameMapsToEmbeddedFace)
{
    // Name matching is case-sensitive: only the eight exact names get their own face, so "bold"
    // and "MEDIUM" fall through to Medium just like an unknown family, the empty name and the
    // framework's sans-serif placeholder.
    const FaceCase cases[] = {
        { "Thin", &VxCLAF_Base::getThinFont, "Saira", "Thin" },
        { "Light", &VxCLAF_Base::getLightFont, "Saira", "Light" },
        { "Regular", &VxCLAF_Base::getRegFont, "Saira", "Regular" },
        { "Medium", &VxCLAF_Base::getMedFont, "Saira", "Medium" },
        { "SemiBold", &VxCLAF_Base::getSemiBoldFont, "Saira", "SemiBold" },
        { "Bold", &VxCLAF_Base::getBoldFont, "Saira", "Bold" },
        { "Black", &VxCLAF_Base::getBlackFont, "Saira", "Black" },
        { "Euro", &VxCLAF_Base::getLogoFont, "Kaushan Script", "Regular" },
        // anything else is Saira Medium
        { "bold", &VxCLAF_Base::getMedFont, "Saira", "Medium" },
        { "MEDIUM", &VxCLAF_Base::getMedFont, "Saira", "Medium" },
        { "Arial", &VxCLAF_Base::getMedFont, "Saira", "Medium" },
        { "", &VxCLAF_Base::getMedFont, "Saira", "Medium" },
        { "<Sans-Serif>", &VxCLAF_Base::getMedFont, "Saira", "Medium" },
    };

    VxCLAF_Base look;
    for (const auto& c : cases)
    {
        // Each name is tried plain, bold and bold italic with the same expected face, so the style
        // flags must never change which face is chosen; only the name does.
        for (int style : { (int) juce::Font::plain, (int) juce::Font::bold, juce::Font::bold | juce::Font::italic })
        {
            const juce::Font font (c.name, 14.0f, style);
            const auto face = look.getTypefaceForFont (font);
            // ASSERT ends the test on a null face before the dereferences below.
            ASSERT_NE (face, nullptr) << c.name;
            EXPECT_EQ (face.get(), c.holder().get()) << c.name << " style " << style;
            EXPECT_EQ (face->getName(), c.family) << c.name;
            EXPECT_EQ (face->getStyle(), c.style) << c.name;
        }
    }

    // A font made from a height alone carries the framework's default sans-serif name, which must
    // also land on Medium.
    EXPECT_EQ (look.getTypefaceForFont (juce::Font (12.0f)).get(), VxCLAF_Base::getMedFont().get());
}

TEST (Typefaces, EachFaceIsMadeOncePerProcess)
{
    // Two calls per getter returning one pointer shows each face is built once and then held.
    for (Holder h : { &VxCLAF_Base::getThinFont, &VxCLAF_Base::getLightFont, &VxCLAF_Base::getRegFont,
                      &VxCLAF_Base::getMedFont, &VxCLAF_Base::getSemiBoldFont, &VxCLAF_Base::getBoldFont,
                      &VxCLAF_Base::getBlackFont, &VxCLAF_Base::getLogoFont })
        EXPECT_EQ (h().get(), h().get());

    // two looks, and so two editors, share the faces
    VxCLAF_Base a, b;
    // Two separate look instances, different heights and style flags, one name: the same object is
    // expected, so faces are shared across looks rather than owned by one.
    EXPECT_EQ (a.getTypefaceForFont (juce::Font ("Bold", 10.0f, 0)).get(),
               b.getTypefaceForFont (juce::Font ("Bold", 20.0f, juce::Font::bold)).get());
}

TEST (Typefaces, FontsResolveThroughTheDefaultLook)
{
    // A base look of its own as the default, and no face cached through a look an earlier test made default.
    VxCLAF_Base look;
    vxtest::ScopedDefaultLook scoped (look);
    // Here the Font finds its typeface itself through the default look, proving the name mapping
    // reaches ordinary font use; the bold flag again changes nothing.
    EXPECT_EQ (juce::Font ("Black", 20.0f, juce::Font::bold).getTypefacePtr().get(), VxCLAF_Base::getBlackFont().get());
    EXPECT_EQ (juce::Font (20.0f).getTypefacePtr().get(), VxCLAF_Base::getMedFont().get());
}

TEST (LookBase, AlertFontsAndFlags)
{
    VxCLAF_Base look;
    EXPECT_EQ (look.getAlertBoxWindowFlags(), 257);
    EXPECT_EQ (look.getAlertWindowButtonHeight(), 28);

    // The expected heights are fractions of the 28-pixel alert button height: 0.58 × 28 = 16.24,
    // 0.57 × 28 = 15.96 and 0.4 × 28 = 11.2.
    const struct { juce::Font font; float points; } fonts[] = {
        { look.getAlertWindowTitleFont(), 16.24f },
        { look.getAlertWindowMessageFont(), 15.96f },
        { look.getAlertWindowFont(), 11.2f },
    };
    for (const auto& f : fonts)
    {
        // All three alert fonts are expected in the Medium face with the bold flag set.
        EXPECT_EQ (f.font.getTypefaceName(), "Medium");
        EXPECT_TRUE (f.font.isBold());
        EXPECT_NEAR (f.font.getHeightInPoints(), f.points, 1.0e-3f);
    }

    // a look with taller alert buttons gets larger alert fonts
    struct TallButtons : VxCLAF_Base
    {
        int getAlertWindowButtonHeight() override { return 40; }
    } tall;
    // Overriding only the button height moves the title to 0.58 × 40 = 23.2 points, showing the
    // fonts derive from the virtual button height and not from a constant.
    EXPECT_NEAR (tall.getAlertWindowTitleFont().getHeightInPoints(), 0.58f * 40.0f, 1.0e-3f);
}

// A real AlertWindow goes onto the desktop when it is made, so the tests check its parts.
TEST (LookBase, AlertWindowButtonsAndShortcuts)
{
    // A default-constructed KeyPress stands for no shortcut in the expectations below.
    const juce::KeyPress escape (juce::KeyPress::escapeKey), ret (juce::KeyPress::returnKey), none;

    struct Expected { int result; juce::KeyPress key1, key2; };
    // Button texts, the count passed in, and per returned button the expected result code and two
    // keys; an empty list means the count is out of range and nothing comes back.
    struct Case { juce::String b1, b2, b3; int count; std::vector<Expected> buttons; };
    // One button returns 0 on escape and return; with two, the first returns 1 on return or its
    // lowercase first letter and the second 0 on escape; with three, return goes to none, results
    // run 1, 2, 0 and the last takes escape. Counts 0, 4 and -1 give no buttons.
    const Case cases[] = {
        { "OK", {}, {}, 1, { { 0, escape, ret } } },
        { "Yes", "No", {}, 2, { { 1, ret, juce::KeyPress ('y', 0, 0) }, { 0, escape, juce::KeyPress ('n', 0, 0) } } },
        // same first letter in either case: the second button loses its letter
        { "Save", "skip", {}, 2, { { 1, ret, juce::KeyPress ('s', 0, 0) }, { 0, escape, none } } },
        { "Yes", "No", "Cancel", 3, { { 1, juce::KeyPress ('y', 0, 0), none }, { 2, juce::KeyPress ('n', 0, 0), none }, { 0, escape, none } } },
        { "Yes", "yes", "Cancel", 3, { { 1, juce::KeyPress ('y', 0, 0), none }, { 2, none, none }, { 0, escape, none } } },
        { "A", "B", "C", 0, {} },
        { "A", "B", "C", 4, {} },
        { "A", "B", "C", -1, {} },
    };

    for (const auto& c : cases)
    {
        // getAlertButtons is static, so no look instance is needed.
        const auto buttons = VxCLAF_Base::getAlertButtons (c.b1, c.b2, c.b3, c.count);
        ASSERT_EQ (buttons.size(), c.buttons.size()) << c.count;
        // Buttons come back in argument order, so the i-th button carries the i-th text even
        // though the result codes follow another order.
        const juce::String texts[] = { c.b1, c.b2, c.b3 };
        for (size_t i = 0; i < buttons.size(); ++i)
        {
            EXPECT_EQ (buttons[i].text, texts[i]);
            EXPECT_EQ (buttons[i].result, c.buttons[i].result) << c.b1 << " " << i;
            EXPECT_EQ (buttons[i].key1, c.buttons[i].key1) << c.b1 << " " << i;
            EXPECT_EQ (buttons[i].key2, c.buttons[i].key2) << c.b1 << " " << i;
        }
    }
}

// Paints the static alert box over the whole image with white as the text colour; limitIcon goes
// straight through and selects the smaller icon.
juce::Image renderAlert (juce::MessageBoxIconType icon, int w, int h, juce::Rectangle<int> textArea, juce::TextLayout& layout,
                         bool limitIcon = false)
{
    return vxtest::paintToImage (w, h, [&] (juce::Graphics& g)
    {
        VxCLAF_Base::paintAlertBox (g, { 0, 0, w, h }, icon, limitIcon, juce::Colours::white, textArea, layout);
    });
}

TEST (LookBase, AlertBoxGradientAndIcons)
{
    const int w = 300, h = 150;
    // An empty layout draws no text, so any change between renders comes from the gradient and the
    // icon alone.
    juce::TextLayout empty;

    const auto plain = renderAlert (juce::MessageBoxIconType::NoIcon, w, h, { 20, 20, 260, 60 }, empty);
    // The left edge shows the gradient's start colour.
    EXPECT_TRUE (vxtest::pixelIs (plain, 0, 75, juce::Colour (0xff141e30u), 3));
    // the gradient ends at 1.2 x width, so the right edge is 299/360 of the way
    const auto end = juce::Colour (0xff141e30u).interpolatedWith (juce::Colour (0xff243b55u), 299.0f / 360.0f);
    EXPECT_TRUE (vxtest::pixelIs (plain, w - 1, 75, end, 3));
    // Full alpha at the top-right pixel shows the fill reaches the corner.
    EXPECT_EQ (plain.getPixelAt (w - 1, 0).getAlpha(), 255); // no rounded corner, no outline

    // an info icon: a bluish circle of side min(130, h + 20) at (-13, -13)
    const auto info = renderAlert (juce::MessageBoxIconType::InfoIcon, w, h, { 20, 20, 260, 60 }, empty);
    // With h = 150 the side is 130, so the circle is centred at (52, 52) with radius 65 and
    // reaches x = 117 on row 52: x = 10 and 114 lie inside and turn bluer, x = 120 lies outside
    // and matches the plain render.
    EXPECT_GT (info.getPixelAt (10, 52).getBlue(), plain.getPixelAt (10, 52).getBlue() + 20);
    EXPECT_TRUE (vxtest::coloursNear (info.getPixelAt (120, 52), plain.getPixelAt (120, 52)));
    EXPECT_GT (info.getPixelAt (114, 52).getBlue(), plain.getPixelAt (114, 52).getBlue() + 20);

    // with three buttons or extra components the icon shrinks to the text height + 50
    const auto small = renderAlert (juce::MessageBoxIconType::InfoIcon, w, h, { 20, 20, 260, 30 }, empty, true);
    // With a 30-pixel text area the side is 80, centred at (27, 27) with radius 40: (10, 30) lies
    // inside, (10, 75) outside and unchanged.
    EXPECT_TRUE (vxtest::coloursNear (small.getPixelAt (10, 75), plain.getPixelAt (10, 75)));
    EXPECT_GT (small.getPixelAt (10, 30).getBlue(), plain.getPixelAt (10, 30).getBlue() + 20);

    const auto warning = renderAlert (juce::MessageBoxIconType::WarningIcon, w, h, { 20, 20, 260, 60 }, empty);
    EXPECT_GT (warning.getPixelAt (52, 100).getRed(), plain.getPixelAt (52, 100).getRed() + 20);
    // The warning icon adds red at (52, 100) but leaves the point near the top-left corner
    // untouched.
    EXPECT_TRUE (vxtest::coloursNear (warning.getPixelAt (2, 10), plain.getPixelAt (2, 10)));

    const auto question = renderAlert (juce::MessageBoxIconType::QuestionIcon, w, h, { 20, 20, 260, 60 }, empty);
    EXPECT_GT (question.getPixelAt (10, 52).getRed(), plain.getPixelAt (10, 52).getRed() + 10);
}

TEST (LookBase, AlertTextMovesRightOfTheIcon)
{
    // Renders the alert with and without the text layout and returns the box of pixels differing
    // by more than 40, which isolates the text from the gradient and icon.
    const auto textBounds = [] (juce::MessageBoxIconType icon)
    {
        juce::AttributedString s ("Message");
        s.setColour (juce::Colours::white);
        s.setFont (juce::Font (20.0f));
        juce::TextLayout layout, empty;
        layout.createLayout (s, 300.0f);
        return vxtest::differenceBounds (renderAlert (icon, 400, 150, { 20, 30, 300, 40 }, layout),
                                         renderAlert (icon, 400, 150, { 20, 30, 300, 40 }, empty), 40);
    };

    const auto noIcon = textBounds (juce::MessageBoxIconType::NoIcon);
    const auto withIcon = textBounds (juce::MessageBoxIconType::InfoIcon);
    ASSERT_FALSE (noIcon.isEmpty());
    EXPECT_NEAR (noIcon.getX(), 20, 2);
    // Without an icon the text starts at the area's x of 20; with the info icon it is expected at
    // 100, so the look moves the text right when an icon is drawn.
    EXPECT_NEAR (withIcon.getX(), 100, 2);
}

TEST (LookBase, PopupItemIdealSizes)
{
    VxCLAF_Base look;
    int w = 0, h = 0;

    look.getIdealPopupMenuItemSize ("Load", false, 24, w, h);
    EXPECT_EQ (h, 24);
    // At a standard height of 24 the item keeps that height and pads the 17-point text width by
    // 48.
    EXPECT_EQ (w, juce::Font (17.0f).getStringWidth ("Load") + 48); // 17 is under 24 / 1.2
    look.getIdealPopupMenuItemSize ({}, true, 24, w, h);
    // A separator at standard height 24 is 2 high and 50 wide.
    EXPECT_EQ (h, 2);
    EXPECT_EQ (w, 50);

    look.getIdealPopupMenuItemSize ("Load", false, 0, w, h);
    // A standard height of 0 falls back to 22 pixels and the padding drops to 44, so the padding
    // follows the resulting height; a separator then becomes 10 high.
    EXPECT_EQ (h, 22);
    EXPECT_EQ (w, juce::Font (17.0f).getStringWidth ("Load") + 44);
    look.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (h, 10);

    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 17.0f);
}

// Two looks with distinct colours: defaultLook becomes the framework default, drawing is the look
// that paints, so each probe shows which look a drawing step reads its colour from.
class PopupColours : public ::testing::Test
{
protected:
    void SetUp() override
    {
        defaultLook.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff242021u));
        defaultLook.setColour (juce::PopupMenu::textColourId, juce::Colour (0xffeae8d3u));
        defaultLook.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff242021u));
        defaultLook.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffeae8d3u));
        drawing.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff0000ffu));
        drawing.setColour (juce::PopupMenu::textColourId, juce::Colour (0xff00ff00u));
        // drawing leaves its highlighted text colour unset; only the default look defines one.
        drawing.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffff0000u));
    }

    VxCLAF_Base defaultLook, drawing;
};

TEST_F (PopupColours, BackgroundAndHighlightComeFromTheDefaultLook)
{
    vxtest::ScopedDefaultLook scoped (defaultLook);

    const auto bg = vxtest::paintToImage (40, 30, [&] (juce::Graphics& g) { drawing.drawPopupMenuBackground (g, 40, 30); });
    // Both corners show the default look's background, not drawing's blue.
    EXPECT_TRUE (vxtest::pixelIs (bg, 0, 0, juce::Colour (0xff242021u), 0));
    EXPECT_TRUE (vxtest::pixelIs (bg, 39, 29, juce::Colour (0xff242021u), 0));

    const auto item = vxtest::paintToImage (100, 20, [&] (juce::Graphics& g)
    {
        // The flags after the area are separator, active, highlighted, ticked and sub-menu: an
        // active highlighted item with no text.
        drawing.drawPopupMenuItem (g, { 0, 0, 100, 20 }, false, true, true, false, false, {}, {}, nullptr, nullptr);
    });
    EXPECT_EQ (item.getPixelAt (0, 0).getAlpha(), 0);     // one pixel inset
    // The highlight fills from x 1 to 98 in the default look's highlight colour, not drawing's
    // red, leaving a one-pixel transparent border.
    EXPECT_TRUE (vxtest::pixelIs (item, 1, 1, juce::Colour (0xffeae8d3u), 0));
    EXPECT_TRUE (vxtest::pixelIs (item, 98, 18, juce::Colour (0xffeae8d3u), 0));
    EXPECT_EQ (item.getPixelAt (99, 19).getAlpha(), 0);
}

TEST_F (PopupColours, SeparatorSitsAtHalfHeightInTheDefaultTextColour)
{
    vxtest::ScopedDefaultLook scoped (defaultLook);
    const auto sep = vxtest::paintToImage (100, 10, [&] (juce::Graphics& g)
    {
        drawing.drawPopupMenuItem (g, { 0, 0, 100, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    });
    // The separator is a single row at y = 4 in the default look's text colour at 30 % alpha; rows
    // 3 and 5 stay clear.
    EXPECT_TRUE (vxtest::pixelIs (sep, 50, 4, juce::Colour (0xffeae8d3u).withAlpha (0.3f), 4));
    EXPECT_EQ (sep.getPixelAt (50, 3).getAlpha(), 0);
    EXPECT_EQ (sep.getPixelAt (50, 5).getAlpha(), 0);
    EXPECT_EQ (sep.getPixelAt (4, 4).getAlpha(), 0);  // 5 pixels off each side
    EXPECT_GT (sep.getPixelAt (5, 4).getAlpha(), 0);
    EXPECT_EQ (sep.getPixelAt (95, 4).getAlpha(), 0);

    // a separator with no height left draws nothing
    const auto flat = vxtest::paintToImage (100, 4, [&] (juce::Graphics& g)
    {
        drawing.drawPopupMenuItem (g, { 0, 2, 100, 0 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    });
    // A threshold of 0 counts every pixel with any alpha, so nothing at all may be painted.
    EXPECT_TRUE (vxtest::inkBounds (flat, 0).isEmpty());
}

TEST_F (PopupColours, ItemTextIsSetAtTheInnerHeight)
{
    vxtest::ScopedDefaultLook scoped (defaultLook);
    const juce::String text ("Hxg Preset");

    // a 20-pixel item: text 18 high (not 22, nor the popup font's 17), after a square icon area
    const auto item = vxtest::paintToImage (200, 20, [&] (juce::Graphics& g)
    {
        // Not highlighted, so the text takes drawing's green text colour.
        drawing.drawPopupMenuItem (g, { 0, 0, 200, 20 }, false, true, false, false, false, text, {}, nullptr, nullptr);
    });
    const auto reference = vxtest::paintToImage (200, 20, [&] (juce::Graphics& g)
    {
        g.setColour (juce::Colour (0xff00ff00u));
        g.setFont (juce::Font ("Bold", 18.0f, juce::Font::bold));
        // The expected text drawn directly: Bold at 18 in the box from x = 24, y = 1, width 200 -
        // 2 - 10 - 18 - 3 = 167; under 0.2 % differing pixels means the look used this font and
        // placement.
        g.drawFittedText (text, { 24, 1, 200 - 2 - 10 - 18 - 3, 18 }, juce::Justification::centredLeft, 1);
    });
    EXPECT_LT (vxtest::differingFraction (item, reference), 0.002);
    EXPECT_TRUE (vxtest::coloursNear (item.getPixelAt (vxtest::inkBounds (item).getCentreX(), 10).withAlpha ((juce::uint8) 255),
                                      juce::Colour (0xff00ff00u), 255) );

    // an inactive item draws its text at half alpha; a colour passed in wins over the look's
    const auto inactive = vxtest::paintToImage (200, 20, [&] (juce::Graphics& g)
    {
        const juce::Colour red (0xffff0000u);
        // Inactive but highlighted, with red passed in; the scan below expects a peak alpha near
        // 128 and no green, so the passed colour beats drawing's green, is halved in alpha, and no
        // opaque highlight is painted.
        drawing.drawPopupMenuItem (g, { 0, 0, 200, 20 }, false, false, true, false, false, text, {}, nullptr, &red);
    });
    int maxAlpha = 0, green = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const auto c = inactive.getPixelAt (x, y);
            maxAlpha = juce::jmax (maxAlpha, (int) c.getAlpha());
            green = juce::jmax (green, (int) c.getGreen());
        }
    EXPECT_NEAR (maxAlpha, 128, 2);
    EXPECT_EQ (green, 0);
}

TEST_F (PopupColours, TickSubMenuArrowAndShortcut)
{
    vxtest::ScopedDefaultLook scoped (defaultLook);
    // An active, unhighlighted item with no text, so the only ink is the tick, arrow or shortcut
    // under test.
    const auto render = [&] (bool ticked, bool sub, const juce::String& shortcut)
    {
        return vxtest::paintToImage (200, 30, [&] (juce::Graphics& g)
        {
            drawing.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, true, false, ticked, sub, {}, shortcut, nullptr, nullptr);
        });
    };

    // tick: inside the icon square (x 6 .. 34), with a fifth of its width kept clear on each side
    const auto tick = vxtest::inkBounds (render (true, false, {}));
    // The icon square runs from x = 6, 28 wide; a fifth of 28 truncates to 5, so the tick must lie
    // within x 11 to 30.
    ASSERT_FALSE (tick.isEmpty());
    EXPECT_GE (tick.getX(), 6 + 5);
    EXPECT_LE (tick.getRight(), 6 + 28 - 5 + 1);

    // sub-menu arrow: 0.6 x the popup font's ascent, at the right inner edge
    const float arrowH = 0.6f * juce::Font (17.0f).getAscent();
    const auto arrow = vxtest::inkBounds (render (false, true, {}));
    ASSERT_FALSE (arrow.isEmpty());
    // The arrow strip starts at the right edge less the one-pixel inset, a 5-pixel margin and the
    // truncated arrow height; the ink is expected about one pixel left of it, centred on row 15 of
    // the 30-pixel item.
    const int stripX = 200 - 1 - 5 - (int) arrowH;
    EXPECT_NEAR (arrow.getX(), stripX - 1, 1);
    EXPECT_NEAR (arrow.getCentreY(), 15, 1);
    EXPECT_NEAR (arrow.getHeight(), arrowH + 2, 2);

    // shortcut text: right-aligned, pushed down by 30 % of the inner height
    const auto sc = vxtest::inkBounds (render (false, false, "Ctrl+S"));
    ASSERT_FALSE (sc.isEmpty());
    // The shortcut's right edge stays within 200 - 1 - 5 - 3 = 191, and its centre below row 18
    // shows the downward push.
    EXPECT_LE (sc.getRight(), 200 - 1 - 5 - 3);
    EXPECT_GT (sc.getCentreY(), 15 + 3);
}

TEST (LookBase, SliderPopupFont)
{
    VxCLAF_Base look;
    juce::Slider s;
    s.setSize (60, 50);
    // For this 60 × 50 slider the popup font is the Bold face, bold flag set, 14 high.
    const auto f = look.getSliderPopupFont (s);
    EXPECT_EQ (f.getTypefaceName(), "Bold");
    EXPECT_TRUE (f.isBold());
    EXPECT_FLOAT_EQ (f.getHeight(), 14.0f);
}

TEST (LookBase, FocusMarkArmsFollowTheHeight)
{
    VxCLAF_Base look;
    juce::Path p;
    p.addEllipse (0, 0, 5, 5); // replaced, not added to
    // Four corner brackets on the rectangle x 10 to 110, y 20 to 40; every arm, across and down,
    // is 0.25 × the height 20 = 5 pixels, so the corner at (10, 20) gives (10, 25), (10, 20), (15,
    // 20).
    look.drawForcusLinePath (p, { 10.0f, 20.0f, 100.0f, 20.0f }, 0.25f);

    const std::vector<juce::Point<float>> expected = {
        { 10, 25 }, { 10, 20 }, { 15, 20 },   { 10, 35 }, { 10, 40 }, { 15, 40 },
        { 110, 25 }, { 110, 20 }, { 105, 20 }, { 110, 35 }, { 110, 40 }, { 105, 40 },
    };
    // Flattening to the vertices in order also checks the count, which shows the ellipse was
    // discarded.
    const auto points = vxtest::pathPoints (p);
    ASSERT_EQ (points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ (points[i], expected[i]) << i;
}

TEST (LookBase, BubbleLassoAndCallOut)
{
    VxCLAF_Base look;

    juce::BubbleMessageComponent bubble;
    bubble.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xffe1e1d6u));
    bubble.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff202020u));
    const auto b = vxtest::paintToImage (120, 60, [&] (juce::Graphics& g)
    {
        look.drawBubble (g, bubble, { 60.0f, 58.0f }, { 10.0f, 10.0f, 100.0f, 40.0f });
    });
    // The body spans x 10 to 110: its centre shows the background, its left edge the outline, and
    // x = 5 lies outside it.
    EXPECT_TRUE (vxtest::pixelIs (b, 60, 30, juce::Colour (0xffe1e1d6u), 1));
    EXPECT_TRUE (vxtest::pixelIs (b, 10, 30, juce::Colour (0xff202020u), 40)); // 2-pixel outline
    EXPECT_EQ (b.getPixelAt (5, 30).getAlpha(), 0);

    juce::Component lasso;
    lasso.setSize (30, 20);
    // The probes below expect drawLasso to fill with the first of these colours and outline with
    // the second.
    lasso.setColour (0x1000440, juce::Colour (0x80ff0000u));
    lasso.setColour (0x1000441, juce::Colour (0xff0000ffu));
    const auto l = vxtest::paintToImage (30, 20, [&] (juce::Graphics& g) { look.drawLasso (g, lasso); });
    EXPECT_TRUE (vxtest::pixelIs (l, 15, 10, juce::Colour (0x80ff0000u), 2));
    // The outline sits on the outermost pixels, from (0, 10) to the far corner (29, 19), at full
    // colour.
    EXPECT_TRUE (vxtest::pixelIs (l, 0, 10, juce::Colour (0xff0000ffu), 0));
    EXPECT_TRUE (vxtest::pixelIs (l, 29, 19, juce::Colour (0xff0000ffu), 0));

    juce::Component parent, content;
    parent.setSize (300, 300);
    content.setSize (100, 60);
    juce::CallOutBox box (content, { 100, 100, 20, 20 }, &parent);
    box.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xff112233u));
    juce::Path outline;
    outline.addRectangle (20.0f, 20.0f, 60.0f, 40.0f);
    // Passed invalid; the first draw must fill it at the box's size.
    juce::Image cache;
    const auto first = vxtest::paintToImage (box.getWidth(), box.getHeight(), [&] (juce::Graphics& g) { look.drawCallOutBoxBackground (box, g, outline, cache); });
    ASSERT_TRUE (cache.isValid());
    EXPECT_EQ (cache.getWidth(), box.getWidth());
    const auto* pixels = cache.getPixelData();
    vxtest::paintToImage (box.getWidth(), box.getHeight(), [&] (juce::Graphics& g) { look.drawCallOutBoxBackground (box, g, outline, cache); });
    // The same pixel data pointer after a second draw shows the cached shadow image was reused,
    // not rebuilt.
    EXPECT_EQ (cache.getPixelData(), pixels); // the shadow is rendered once
    EXPECT_TRUE (vxtest::pixelIs (first, 50, 40, juce::Colour (0xff112233u), 1));
    // Row 63 lies 3 pixels below the outline's bottom edge at y = 60, where only the shadow can
    // put ink.
    EXPECT_GT (first.getPixelAt (50, 63).getAlpha(), 0); // shadow below
}
} // namespace
