/*
 * Checks chosen pixels of images painted by several button looks. Each test sets a TextButton's
 * colours, text, size and state, then compares the result with a reference drawing, with itself in
 * another state, or with known positions. paint renders a look over a button through the helper's
 * button passes, with optional hover and pressed flags. setColours gives a blue off fill, a green
 * on fill and white text, so the tests can tell the parts apart by colour channel.
 */
#include "GuiTestHelpers.h"
#include "gui/base/VxCLAF_Buttons.h"
#include "gui/base/VxCLAF_IconButtons.h"

namespace
{
using TB = juce::TextButton;

juce::Image paint (juce::LookAndFeel& look, juce::TextButton& b, bool over = false, bool down = false)
{
    return vxtest::renderButtonPasses (look, b, over, down);
}

void setColours (juce::TextButton& b)
{
    b.setColour (TB::buttonColourId, juce::Colour (0xff0000ffu));
    b.setColour (TB::buttonOnColourId, juce::Colour (0xff00ff00u));
    b.setColour (TB::textColourOffId, juce::Colour (0xffffffffu));
    b.setColour (TB::textColourOnId, juce::Colour (0xffffffffu));
}

TEST (FlatButton, OnOffTextDisabledAndTinyButtons)
{
    VxCLAF_FlatButton look;
    juce::TextButton b ("On/Off");
    b.setSize (80, 24);
    setColours (b);

    // Reference text in white bold at 13 points (22 x 0.6 = 13.2, truncated by the int cast),
    // fitted into the 76 x 22 area at (2, 1) on one line with a minimum horizontal scale of 0.3.
    const auto reference = [] (const char* text)
    {
        return vxtest::paintToImage (80, 24, [text] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            g.setFont (vxBoldFontAtPoints ("Bold", (float) (int) (22.0f * 0.6f)));
            g.drawFittedText (text, { 2, 1, 76, 22 }, juce::Justification::centred, 1, 0.3f);
        });
    };
    // Only drawButtonText is called, so background and outline stay out of the comparison; the
    // lambda toggles the shared button before each paint.
    const auto textOnly = [&] (bool on)
    {
        b.setToggleState (on, juce::dontSendNotification);
        return vxtest::paintToImage (80, 24, [&] (juce::Graphics& g) { look.drawButtonText (g, b, false, false); });
    };
    // The button's text is On/Off, yet the painted text must match ON when toggled and OFF
    // otherwise, with fewer than 0.2 % of pixels differing.
    EXPECT_LT (vxtest::differingFraction (textOnly (true), reference ("ON")), 0.002);
    EXPECT_LT (vxtest::differingFraction (textOnly (false), reference ("OFF")), 0.002);

    // disabled: only the outline, in the button colour at half alpha
    b.setEnabled (false);
    const auto disabled = paint (look, b);
    // The area from (3, 3) to (76, 20) lies inside the outline, so any ink there would be fill or
    // text.
    EXPECT_TRUE (vxtest::inkBounds (disabled.getClippedImage ({ 3, 3, 74, 18 }), 0).isEmpty());
    EXPECT_NEAR (disabled.getPixelAt (40, 0).getAlpha(), 128, 8); // the 1-pixel line covers row 0 at half alpha
    // Blue above 200 shows that the outline uses the blue button colour set by setColours.
    EXPECT_GT (disabled.getPixelAt (40, 0).getBlue(), 200);

    // 1 pixel wide: no outline at all
    b.setEnabled (true);
    b.setButtonText ({});
    // A 1-pixel-wide button with no text must leave the image entirely transparent.
    b.setSize (1, 24);
    EXPECT_TRUE (vxtest::inkBounds (paint (look, b), 0).isEmpty());
}

TEST (FlatButton, FocusAndPressShiftTheOutlineColour)
{
    VxCLAF_FlatButton look;
    juce::TextButton b;
    b.setSize (60, 20);
    const juce::Colour base (0xff6080a0u);
    const auto outline = [&] (bool down)
    {
        const auto img = vxtest::paintToImage (60, 20, [&] (juce::Graphics& g) { look.drawButtonBackground (g, b, base, false, down); });
        // Alpha is forced to 255 so that only the RGB of the top-row outline is compared, whatever
        // share of the pixel the line covers.
        return img.getPixelAt (30, 0).withAlpha ((juce::uint8) 255);
    };
    EXPECT_TRUE (vxtest::coloursNear (outline (false), base, 3));
    // With the pressed flag set, the outline becomes base.contrasting (0.2), within 3 per channel.
    EXPECT_TRUE (vxtest::coloursNear (outline (true), base.contrasting (0.2f), 3));
}

TEST (OnOffSwitch, CircleAndTextSideFollowTheState)
{
    VxCLAF_FxOnOffButton look;
    juce::TextButton b;
    b.setSize (70, 26);
    b.setColour (TB::buttonColourId, juce::Colour (0xffffffffu));
    // r = (1, 1, 68, 24); circle diameter 24 - 2 x 3.12 = 17.76 at x = 0.07 x 68 (off) or 69 - 17.76 - 4.76 (on)
    const auto off = paint (look, b);
    // (13, 13) lies inside the off circle near the left edge, and (55, 6) is above the text on the
    // right.
    EXPECT_GT (off.getPixelAt (13, 13).getAlpha(), 200);
    EXPECT_LT (off.getPixelAt (55, 6).getAlpha(), 100); // above the text, where the on circle would be
    b.setToggleState (true, juce::dontSendNotification);
    const auto on = paint (look, b);
    EXPECT_GT (on.getPixelAt (55, 6).getAlpha(), 200);
    // When on, the circle has moved to the right, and (13, 6) on the left stays mostly clear.
    EXPECT_LT (on.getPixelAt (13, 6).getAlpha(), 100);
}

TEST (LimiterSwitch, IconOnlyForLimiter)
{
    VxCLAF_LimBypButton look;
    const auto render = [&] (const juce::String& text)
    {
        juce::TextButton b (text);
        b.setSize (100, 28);
        b.setColour (TB::buttonColourId, juce::Colour (0xff000000u));
        b.setColour (TB::textColourOffId, juce::Colour (0xffffffffu));
        return paint (look, b);
    };
    // Counts pixels with a brightness above 0.8 inside r; against the black fill, only the white
    // text or icon ink passes.
    const auto bright = [] (const juce::Image& img, juce::Rectangle<int> r)
    {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += img.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
        return n;
    };
    // inner rectangle: 100 x 28 reduced by 2.24; text area about (2, 3, 96, 23); icon box 19 wide at x = 5
    EXPECT_GT (bright (render ("Limiter"), { 5, 4, 19, 20 }), 20);
    // For any other text, the 12-wide strip from x = 5 must hold no bright pixel, so no icon is
    // drawn there.
    EXPECT_EQ (bright (render ("FX BYP"), { 5, 4, 12, 20 }), 0);
}

TEST (ArrangerButton, GradientOfTheFirstCellPaintedAtASize)
{
    VxCLAF_ArrangerButton look;
    juce::TextButton first, second;
    first.setSize (30, 30);
    second.setSize (30, 30);
    first.setColour (TB::buttonColourId, juce::Colour (0xffff0000u));
    second.setColour (TB::buttonColourId, juce::Colour (0xff0000ffu));
    const auto a = paint (look, first);
    const auto b = paint (look, second);
    // Red and blue buttons of the same size paint exactly the same centre pixel, so the gradient
    // built for the first button is reused while the size is unchanged.
    EXPECT_TRUE (vxtest::coloursNear (a.getPixelAt (15, 15), b.getPixelAt (15, 15), 0));

    second.setSize (30, 31); // a new size makes a new gradient
    const auto c = paint (look, second);
    // After the size changes, the gradient is rebuilt from the second button's blue colour, so
    // blue now outweighs red at the centre.
    EXPECT_GT (c.getPixelAt (15, 15).getBlue(), c.getPixelAt (15, 15).getRed());
}

TEST (LofiModeButton, OnDrawsTheOffTextColour)
{
    VxCLAF_LofiModeButton look;
    juce::TextButton b ("MMM");
    b.setSize (60, 24);
    b.setToggleState (true, juce::dontSendNotification);
    // A transparent on colour removes the fill, so only the text can colour the image.
    b.setColour (TB::buttonOnColourId, juce::Colour (0x00000000u));
    b.setColour (TB::textColourOffId, juce::Colour (0xffff0000u));
    b.setColour (TB::textColourOnId, juce::Colour (0xff0000ffu));
    const auto img = paint (look, b);
    int red = 0, blue = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 60; ++x)
        {
            red = juce::jmax (red, (int) img.getPixelAt (x, y).getRed());
            blue = juce::jmax (blue, (int) img.getPixelAt (x, y).getBlue());
        }
    EXPECT_GT (red, 200);
    // The peak red and blue over every pixel show that the toggled button uses the red off-text
    // colour and never the blue on colour.
    EXPECT_EQ (blue, 0);
}

TEST (DiceButton, OnlyTheFrameWhilePressed)
{
    VxCLAF_DiceButton look;
    juce::TextButton b ("slice");
    b.setSize (30, 30);
    b.setColour (TB::buttonColourId, juce::Colour (0xff0000ffu));
    b.setColour (TB::textColourOffId, juce::Colour (0xffffffffu));
    const auto up = paint (look, b);
    const auto down = paint (look, b, false, true);
    EXPECT_GT (up.getPixelAt (10, 15).getAlpha(), 0);
    // While pressed, the inside at (10, 15) is empty, yet the edge pixel (0, 15) still carries the
    // frame.
    EXPECT_EQ (down.getPixelAt (10, 15).getAlpha(), 0);
    EXPECT_GT (down.getPixelAt (0, 15).getAlpha(), 0);

    // "onoff" and "rev" fit the die into the whole button, others into bounds reduced by 0.13 of the width
    const auto reducedInk = vxtest::inkBounds (up.getClippedImage ({ 1, 1, 28, 28 }));
    juce::TextButton full ("onoff");
    full.setSize (30, 30);
    // A transparent button colour leaves only the die's ink, so the ink bounds measure the die
    // alone.
    full.setColour (TB::buttonColourId, juce::Colour (0x00000000u));
    full.setColour (TB::textColourOffId, juce::Colour (0xffffffffu));
    const auto fullInk = vxtest::inkBounds (paint (look, full));
    EXPECT_NEAR (fullInk.getWidth(), 30, 1);
    // 3.9 is 0.13 x 30 on each side, so the reduced die is about 22.2 pixels wide.
    EXPECT_NEAR (reducedInk.getWidth(), 30 - 2 * 3.9, 1.5);
}
} // namespace
