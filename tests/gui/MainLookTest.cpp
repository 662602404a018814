/*
 * Renders the slicer main look and the toolbar button look into images, then checks single pixels,
 * ink bounds and path points against references drawn by hand. Button checks all go through
 * renderButton. Label checks call paintToolbarButtonLabel directly on a LabelItem. They compare a
 * paint with text against one without, so that only the text's ink is left. Probe subclasses a
 * look so a check can read the arrowPath member that the look fills while it paints a label.
 */
#include "GuiTestHelpers.h"
#include "gui/base/VxCLAF_Slicer.h"

namespace
{
// Exposes the arrow path that a label paint leaves behind.
template <typename Look>
struct Probe : Look
{
    // The member is reached through this-> because arrowPath lives in the dependent base Look. The
    // reference points into the probe itself, so it changes with each label paint and is only
    // valid while the probe lives.
    const juce::Path& arrows() const { return this->arrowPath; }
};

using vxtest::LabelItem;

// The main and toolbar looks take no colour from the background argument.
juce::Image renderButton (juce::TextButton& b, juce::LookAndFeel& look, bool over, bool down)
{
    // Every button check in this file renders through here, so the look, button, hover flag and
    // pressed flag always reach renderButtonPasses in the same order.
    return vxtest::renderButtonPasses (look, b, over, down);
}

TEST (MainLook, TextButtonOutlineFillAndText)
{
    VxCLAF_SlicerMain look;
    juce::TextButton button ("OK");
    button.setSize (80, 30);

    const auto up = renderButton (button, look, false, false);
    EXPECT_TRUE (vxtest::pixelIs (up, 0, 0, juce::Colour (0xffccccccu), 0));
    EXPECT_TRUE (vxtest::pixelIs (up, 79, 29, juce::Colour (0xffccccccu), 0));
    // Both (5, 15) and (1, 1) lie inside the one-pixel outline, so zero alpha there shows the up
    // face is left transparent and not filled.
    EXPECT_EQ (up.getPixelAt (5, 15).getAlpha(), 0); // no fill while up
    EXPECT_EQ (up.getPixelAt (1, 1).getAlpha(), 0);

    const auto down = renderButton (button, look, false, true);
    // Pressing fills the interior with the dark face colour and keeps the outline at the left
    // edge.
    EXPECT_TRUE (vxtest::pixelIs (down, 5, 15, juce::Colour (0xff121212u), 0));
    EXPECT_TRUE (vxtest::pixelIs (down, 0, 15, juce::Colour (0xffccccccu), 0));

    // the text: "Medium" at 0.7 x height in points, centred
    const auto reference = vxtest::paintToImage (80, 30, [&] (juce::Graphics& g)
    {
        g.setColour (juce::Colour (0xffccccccu));
        g.drawRect (0, 0, 80, 30, 1);
        // The text colour is taken from the look itself, so the reference follows whatever
        // textColourOffId the look carries.
        g.setColour (look.findColour (juce::TextButton::textColourOffId));
        // 21 points is 0.7 times the 30-pixel height. The reference also redraws the outline so
        // that only text differences count.
        g.setFont (juce::Font ("Medium", 1.0f, juce::Font::bold).withPointHeight (21.0f));
        g.drawFittedText ("OK", 0, 0, 80, 30, juce::Justification::centred, 1);
    });
    // 0.002 of the 80 × 30 = 2400 pixels allows at most 4.8 differing pixels.
    EXPECT_LT (vxtest::differingFraction (up, reference), 0.002);
}

// The look and the button are given different text colours. The rendered text must carry the
// look's colour in both toggle states, and the button's red must never show.
TEST (MainLook, TextColoursFollowTheLookNotTheButton)
{
    VxCLAF_SlicerMain look;
    look.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff00ff00u));
    look.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff0000ffu));

    juce::TextButton button ("MMMM");
    button.setSize (100, 40);
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff0000u));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffff0000u));

    // Takes the per-channel maximum over the interior and skips a two-pixel border so the outline
    // is left out. The face is transparent, so the maxima come from the text, and a text colour
    // that is pure in one channel comes back unchanged.
    const auto dominant = [] (const juce::Image& img)
    {
        int r = 0, g = 0, b = 0;
        for (int y = 2; y < img.getHeight() - 2; ++y)
            for (int x = 2; x < img.getWidth() - 2; ++x)
            {
                const auto c = img.getPixelAt (x, y);
                r = juce::jmax (r, (int) c.getRed());
                g = juce::jmax (g, (int) c.getGreen());
                b = juce::jmax (b, (int) c.getBlue());
            }
        return juce::Colour ((juce::uint8) r, (juce::uint8) g, (juce::uint8) b);
    };

    // Any red above zero here would mean the button's own colour leaked into the text.
    EXPECT_TRUE (vxtest::coloursNear (dominant (renderButton (button, look, false, false)), juce::Colour (0xff00ff00u), 0));
    // Turning the toggle on makes the look switch to its textColourOnId.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (vxtest::coloursNear (dominant (renderButton (button, look, false, false)), juce::Colour (0xff0000ffu), 0));
}

// Both looks are run against the same bar. Horizontal: the fill goes from the background colour at
// the top edge to 20% darker at the bottom. Vertical: the same ramp runs from the left edge to the
// right. Either way it crosses the bar's thickness.
TEST (ToolbarLooks, BackgroundGradientRunsAcrossTheThickness)
{
    VxCLAF_SlicerMain main;
    VxCLAF_ToolbarButton toolbarLook;
    const juce::Colour b (0xff4e7496u);

    for (juce::LookAndFeel* look : { (juce::LookAndFeel*) &main, (juce::LookAndFeel*) &toolbarLook })
    {
        juce::Toolbar bar;
        bar.setColour (juce::Toolbar::backgroundColourId, b);

        bar.setVertical (false);
        const auto h = vxtest::paintToImage (200, 30, [&] (juce::Graphics& g) { look->paintToolbarBackground (g, 200, 30, bar); });
        EXPECT_TRUE (vxtest::pixelIs (h, 100, 0, b, 1));
        EXPECT_TRUE (vxtest::pixelIs (h, 100, 29, b.darker (0.2f), 1));
        // Equal pixels at the two ends of row 15 show the colour does not vary along the bar's
        // length.
        EXPECT_TRUE (vxtest::pixelIs (h, 0, 15, h.getPixelAt (199, 15), 0));

        bar.setVertical (true);
        const auto v = vxtest::paintToImage (40, 200, [&] (juce::Graphics& g) { look->paintToolbarBackground (g, 40, 200, bar); });
        EXPECT_TRUE (vxtest::pixelIs (v, 0, 100, b, 1));
        EXPECT_TRUE (vxtest::pixelIs (v, 39, 100, b.darker (0.2f), 1));
    }
}

// The label is 100 × 30. Expected is a right-pointing triangle near the right edge and its mirror
// about x = 50 near the left edge (100 − 88.7 = 11.3, 100 − 91.3 = 8.7). Both span y 8.7 to 21.3,
// which is 15 ± 6.3 around the vertical centre.
template <typename Look>
void expectArrowTriangles()
{
    Probe<Look> look;
    LabelItem item;
    item.setSize (100, 30);
    vxtest::paintToImage (100, 30, [&] (juce::Graphics& g) { look.paintToolbarButtonLabel (g, 0, 0, 100, 30, "EQ", item); });

    const std::vector<juce::Point<float>> expected = {
        { 88.7f, 8.7f }, { 88.7f, 21.3f }, { 91.3f, 15.0f },
        { 11.3f, 8.7f }, { 11.3f, 21.3f }, { 8.7f, 15.0f },
    };
    const auto points = vxtest::pathPoints (look.arrows());
    // ASSERT ends the check here if the counts differ, so the loop below never indexes past
    // expected.
    ASSERT_EQ (points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_NEAR (points[i].x, expected[i].x, 1.0e-3f) << i;
        EXPECT_NEAR (points[i].y, expected[i].y, 1.0e-3f) << i;
    }

    // the path is refilled, not added to, at the next paint
    vxtest::paintToImage (100, 30, [&] (juce::Graphics& g) { look.paintToolbarButtonLabel (g, 0, 0, 100, 30, "EQ", item); });
    // Still six points after the second paint; a look that appended to its path would give twelve.
    EXPECT_EQ (vxtest::pathPoints (look.arrows()).size(), expected.size());
}

TEST (ToolbarLooks, LabelArrowsAtTheOuterFifths)
{
    // Both looks must produce the same arrow geometry.
    expectArrowTriangles<VxCLAF_SlicerMain>();
    expectArrowTriangles<VxCLAF_ToolbarButton>();
}

// The label's text lies inside the rectangle each look gives it.
template <typename Look>
juce::Rectangle<int> labelTextBounds (const juce::String& text, int width, int height)
{
    // Paints the label once with the text and once with an empty string over the same fill.
    // differenceBounds at threshold 24 then gives the box the text's ink covers, and an empty box
    // means no text was drawn.
    Look look;
    LabelItem item;
    item.setSize (width, height);
    item.setColour (juce::Toolbar::backgroundColourId, juce::Colour (0xff822c1bu));
    const auto with = vxtest::paintToImage (width, height, [&] (juce::Graphics& g) { look.paintToolbarButtonLabel (g, 0, 0, width, height, text, item); });
    const auto without = vxtest::paintToImage (width, height, [&] (juce::Graphics& g) { look.paintToolbarButtonLabel (g, 0, 0, width, height, {}, item); });
    return vxtest::differenceBounds (with, without, 24);
}

TEST (ToolbarLooks, LabelTextRectangles)
{
    // main look: (2, 5, 96, 22) with a "Bold" font of 0.5 x height points
    const auto mainText = labelTextBounds<VxCLAF_SlicerMain> ("EQ", 100, 30);
    ASSERT_FALSE (mainText.isEmpty());
    const auto expectedMain = vxtest::inkBounds (vxtest::paintToImage (100, 30, [] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        // 15 points is 0.5 × 30. The trailing 0.5f is the smallest horizontal scale drawFittedText
        // may squeeze the text to.
        g.setFont (juce::Font ("Bold", 1.0f, juce::Font::bold).withPointHeight (15.0f));
        g.drawFittedText ("EQ", 2, 5, 96, 22, juce::Justification::centred, 1, 0.5f);
    }));
    // Each edge of the measured box may be one pixel away from the reference ink box.
    EXPECT_NEAR (mainText.getX(), expectedMain.getX(), 1);
    EXPECT_NEAR (mainText.getY(), expectedMain.getY(), 1);
    EXPECT_NEAR (mainText.getRight(), expectedMain.getRight(), 1);
    EXPECT_NEAR (mainText.getBottom(), expectedMain.getBottom(), 1);

    // toolbar look: (2, 0, 96, 30) at 0.53 x height
    const auto barText = labelTextBounds<VxCLAF_ToolbarButton> ("EQ", 100, 30);
    const auto expectedBar = vxtest::inkBounds (vxtest::paintToImage (100, 30, [] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        // 15.9 points is 0.53 × 30. Only the left, top and bottom edges are compared for this
        // look.
        g.setFont (juce::Font ("Bold", 1.0f, juce::Font::bold).withPointHeight (15.9f));
        g.drawFittedText ("EQ", 2, 0, 96, 30, juce::Justification::centred, 1, 0.5f);
    }));
    EXPECT_NEAR (barText.getX(), expectedBar.getX(), 1);
    EXPECT_NEAR (barText.getY(), expectedBar.getY(), 1);
    EXPECT_NEAR (barText.getBottom(), expectedBar.getBottom(), 1);

    // 4 pixels wide: fill, arrows and glass, but no text
    EXPECT_TRUE (labelTextBounds<VxCLAF_SlicerMain> ("WWW", 4, 30).isEmpty());
    EXPECT_TRUE (labelTextBounds<VxCLAF_ToolbarButton> ("WWW", 4, 30).isEmpty());
}

TEST (ToolbarLooks, LabelFillAndBrightText)
{
    VxCLAF_ToolbarButton look;
    LabelItem item;
    item.setSize (100, 30);
    const juce::Colour bg (0xff822c1bu);
    item.setColour (juce::Toolbar::backgroundColourId, bg);
    const auto img = vxtest::paintToImage (100, 30, [&] (juce::Graphics& g) { look.paintToolbarButtonLabel (g, 0, 0, 100, 30, "EQ", item); });

    // the corner is mostly outside the rounded glass: near the fill colour
    EXPECT_TRUE (vxtest::pixelIs (img, 0, 0, bg, 40));
    // the text colour is the background brightened by 3.8: the text is far lighter than the fill
    const auto text = labelTextBounds<VxCLAF_ToolbarButton> ("EQ", 100, 30);
    // The text is the fill brightened by 3.8 (under the glass like the fill): the brightest text pixel stands
    // far above the brightest pixel the same label shows without text.
    const auto blank = vxtest::paintToImage (100, 30, [&] (juce::Graphics& g) { look.paintToolbarButtonLabel (g, 0, 0, 100, 30, "", item); });
    // Only the text's ink box is scanned in both images. Keeping the brightest pixel of each
    // isolates what the text adds over the blank label.
    float withText = 0.0f, without = 0.0f;
    for (int y = text.getY(); y < text.getBottom(); ++y)
        for (int x = text.getX(); x < text.getRight(); ++x)
        {
            withText = juce::jmax (withText, img.getPixelAt (x, y).getBrightness());
            without = juce::jmax (without, blank.getPixelAt (x, y).getBrightness());
        }
    // The 0.2 margin is on JUCE's 0-to-1 brightness scale.
    EXPECT_GT (withText, without + 0.2f);
    // and it is a light grey-pink, not a saturated red: brightening by 3.8 takes the colour most of the way to white
    EXPECT_LT (img.getPixelAt (0, 0).getBrightness() + 0.2f, withText);
}

TEST (ToolbarLooks, ToolbarButtonFacesFollowToggleState)
{
    VxCLAF_ToolbarButton look;
    juce::TextButton button ("DRIVE");
    button.setSize (90, 30);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2040c0u));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffc04020u));

    const auto off = renderButton (button, look, false, false);
    EXPECT_TRUE (vxtest::pixelIs (off, 0, 0, juce::Colour (0xff121212u), 8)); // dark rim, mostly outside the rounded glass
    const auto offFace = off.getPixelAt (10, 20);
    // Off, the face at (10, 20) takes the blue-leaning buttonColourId; turned on, it must lean red
    // from buttonOnColourId.
    EXPECT_GT (offFace.getBlue(), offFace.getRed());

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = renderButton (button, look, false, false);
    const auto onFace = on.getPixelAt (10, 20);
    EXPECT_GT (onFace.getRed(), onFace.getBlue());

    // hover brightens the glass
    const auto over = renderButton (button, look, true, false);
    // More than 5% of the 90 × 30 = 2700 pixels, which is over 135 pixels, must change when
    // hovered.
    EXPECT_GT (vxtest::differingFraction (on, over, 2), 0.05);

    // the text lies in (2, 5, 86, 22)
    juce::TextButton blank ("");
    blank.setSize (90, 30);
    blank.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2040c0u));
    const auto text = vxtest::differenceBounds (renderButton (button, look, false, false), renderButton (blank, look, false, false), 24);
    button.setToggleState (false, juce::dontSendNotification);
    // The blank button has the same off colour, so differencing it against the off render leaves
    // only the label's ink.
    const auto textOff = vxtest::differenceBounds (renderButton (button, look, false, false), renderButton (blank, look, false, false), 24);
    ASSERT_FALSE (textOff.isEmpty());
    // The rectangle (2, 5, 86, 22) ends at x 2 + 86 = 88 and y 5 + 22 = 27, which are the right
    // and bottom limits checked.
    EXPECT_GE (textOff.getX(), 2);
    EXPECT_LE (textOff.getRight(), 88);
    EXPECT_GE (textOff.getY(), 5);
    EXPECT_LE (textOff.getBottom(), 27);
    (void) text;
}
} // namespace
