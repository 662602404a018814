/*
 * Renders each custom look and feel (slide switch, step lock, tick button, MIDI control button,
 * effect and output knobs, number box, pitch bar, grid, table and range sliders, scroll bar) into
 * images through the vxtest helpers and checks pixels at computed positions, ink bounds and
 * differences from reference drawings made with plain Graphics calls. Parts are given strong
 * primary colours so the reddish, bluish and greenish tests can tell them apart. Text is checked
 * by drawing the expected string in the expected font and box and allowing a small fraction of
 * pixels to differ.
 */
#include "GuiTestHelpers.h"
#include "gui/base/VxCLAF_Buttons.h"
#include "gui/base/VxCLAF_IconButtons.h"
#include "gui/base/VxCLAF_Knobs.h"
#include "gui/base/VxCLAF_Sliders.h"

namespace
{
using TB = juce::TextButton;

// One channel must beat the others by more than 40 and alpha must exceed 100, so faint
// anti-aliased edges and transparent pixels match no colour; for example alpha 255, red 200, blue
// 150 is reddish because 200 > 190.
bool reddish (juce::Colour c) { return c.getAlpha() > 100 && c.getRed() > c.getBlue() + 40; }
bool bluish (juce::Colour c) { return c.getAlpha() > 100 && c.getBlue() > c.getRed() + 40; }
bool greenish (juce::Colour c) { return c.getAlpha() > 100 && c.getGreen() > c.getRed() + 40 && c.getGreen() > c.getBlue() + 40; }

juce::Image paintButton (juce::LookAndFeel& look, juce::TextButton& b, bool over = false, bool down = false)
{
    // Passes the hover and pressed flags through so the same button can be drawn in each state.
    return vxtest::renderButtonPasses (look, b, over, down);
}

juce::Image paintSlider (juce::Slider& s, juce::LookAndFeel& look)
{
    return vxtest::renderWithLook (s, look);
}

// A slider of the given size and style without a text box, at value v of the range 0 to max.
void setUpSlider (juce::Slider& s, int w, int h, juce::Slider::SliderStyle style, double max, double v)
{
    s.setSize (w, h);
    s.setSliderStyle (style);
    s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The range is set before the value, so v is clamped against 0 to max and not against the
    // slider's earlier range.
    s.setRange (0.0, max);
    s.setValue (v, juce::dontSendNotification);
}

//==============================================================================
TEST (SlideSwitch, TrackAndKnobAt104x25)
{
    VxCLAF_FxButton look;
    juce::TextButton b;
    b.setSize (104, 25);
    // Blue is the off colour and red the on colour; the checks below find the track blue and the
    // knob red.
    b.setColour (TB::buttonColourId, juce::Colour (0xff0000ffu));
    b.setColour (TB::buttonOnColourId, juce::Colour (0xffff0000u));

    for (bool on : { false, true })
    {
        b.setToggleState (on, juce::dontSendNotification);
        const auto img = paintButton (look, b);

        // track (2, 0, 100, 23): nothing left of x = 2, the track colour inside
        EXPECT_EQ (img.getPixelAt (0, 12).getAlpha(), 0);
        EXPECT_TRUE (bluish (img.getPixelAt (50, 21)));

        // knob of diameter 17.02 at y = 2.99, left edge at 9 (off) or 75.98 (on)
        const float kx = on ? 75.98f : 9.0f;
        const int cy = juce::roundToInt (2.99f + 8.51f);
        EXPECT_TRUE (reddish (img.getPixelAt (juce::roundToInt (kx + 8.51f), cy))) << on;
        // One pixel inside each knob edge must be red, and two pixels outside must not be; on the
        // left that pixel is either the blue track or dark.
        EXPECT_TRUE (reddish (img.getPixelAt ((int) kx + 1, cy))) << on;
        EXPECT_TRUE (bluish (img.getPixelAt ((int) kx - 2, cy)) || img.getPixelAt ((int) kx - 2, cy).getBrightness() < 0.5f) << on;
        EXPECT_FALSE (reddish (img.getPixelAt ((int) kx - 2, cy))) << on;
        EXPECT_FALSE (reddish (img.getPixelAt ((int) (kx + 17.02f) + 2, cy))) << on;
        EXPECT_TRUE (reddish (img.getPixelAt ((int) (kx + 17.02f) - 1, cy))) << on;
    }

    // "none": dashes and no knob
    b.setName ("none");
    b.setToggleState (false, juce::dontSendNotification);
    const auto none = paintButton (look, b);
    // (17, 11) lies where the off knob would be drawn, so no red there shows the knob is absent.
    EXPECT_FALSE (reddish (none.getPixelAt (17, 11)));
}

TEST (SlideSwitch, LabelsByName)
{
    VxCLAF_FxButton look;
    const auto labelInk = [&] (const juce::String& name, bool on)
    {
        juce::TextButton b;
        b.setSize (104, 25);
        b.setName (name);
        b.setToggleState (on, juce::dontSendNotification);
        // Off colour transparent and on colour white, matching the white reference text.
        b.setColour (TB::buttonColourId, juce::Colour (0x00000000u));
        b.setColour (TB::buttonOnColourId, juce::Colour (0xffffffffu));
        return paintButton (look, b);
    };
    const auto reference = [] (const juce::String& text, juce::Justification j, float heightFactor)
    {
        return vxtest::paintToImage (104, 25, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            // The label height is the factor times 21, the height of the label box.
            g.setFont (vxBoldFontAtPoints ("Bold", heightFactor * 21.0f));
            g.drawFittedText (text, { 14, 1, 76, 21 }, j, 1, 0.5f);
        });
    };

    // the label sits on the side away from the knob; compare the half without the knob
    const auto halfDiff = [] (const juce::Image& a, const juce::Image& b, bool rightHalf)
    {
        // Each half is 52 of the 104 pixels, so the knob side is left out of the comparison.
        const juce::Rectangle<int> half (rightHalf ? 52 : 0, 0, 52, 25);
        return vxtest::differingFraction (a.getClippedImage (half), b.getClippedImage (half), 60);
    };

    // Each name picks its own label: an off switch places it right-aligned, an on switch
    // left-aligned, and "pol" uses plus and minus at the larger 0.9 factor.
    EXPECT_LT (halfDiff (labelInk ("xfb", false), reference ("OFF", juce::Justification::centredRight, 0.58f), true), 0.01);
    EXPECT_LT (halfDiff (labelInk ("timesync", true), reference ("BEAT", juce::Justification::centredLeft, 0.58f), false), 0.01);
    EXPECT_LT (halfDiff (labelInk ("pol", true), reference ("-", juce::Justification::centredLeft, 0.9f), false), 0.01);
    EXPECT_LT (halfDiff (labelInk ("pol", false), reference ("+", juce::Justification::centredRight, 0.9f), true), 0.01);
    EXPECT_LT (halfDiff (labelInk ("wave", true), reference ("SIN", juce::Justification::centredLeft, 0.58f), false), 0.01);
    EXPECT_LT (halfDiff (labelInk ("other", true), reference ("ON", juce::Justification::centredLeft, 0.58f), false), 0.01);
    // "none" has no knob, so the whole image is compared with a centred row of dashes.
    EXPECT_LT (vxtest::differingFraction (labelInk ("none", true), reference ("--------", juce::Justification::centred, 0.58f), 60), 0.01);
}

//==============================================================================
TEST (StepLock, PadlockSlideAndLampAt100x20)
{
    VxCLAF_StepLockButton look;
    juce::TextButton b;
    b.setSize (100, 20);
    b.setColour (TB::buttonColourId, juce::Colour (0xff0000ffu));
    b.setColour (TB::buttonOnColourId, juce::Colour (0xff00ff00u));
    // Red text-on and black text-off colours are set as well.
    b.setColour (TB::textColourOnId, juce::Colour (0xffc00000u));
    b.setColour (TB::textColourOffId, juce::Colour (0xff000000u));

    const auto off = paintButton (look, b);
    // The same light colour shows between padlock and slide, beyond the slide at x 99, and at x 0
    // when disabled.
    EXPECT_TRUE (vxtest::pixelIs (off, 29, 10, juce::Colour (0xffe1e1d6u), 0)); // between padlock and slide
    EXPECT_TRUE (bluish (off.getPixelAt (32, 10)));                            // slide from x = 31
    EXPECT_TRUE (bluish (off.getPixelAt (97, 10)));                            // to 98
    EXPECT_TRUE (vxtest::pixelIs (off, 99, 10, juce::Colour (0xffe1e1d6u), 0));
    // The lamp of diameter 14 centred on x 44 spans roughly x 37 to 51, so x 38 is green, x 35
    // shows the blue slide, and row 1 above the lamp is blue too.
    EXPECT_TRUE (greenish (off.getPixelAt (44, 10)));                          // lamp of diameter 14 at (44, 10)
    EXPECT_TRUE (greenish (off.getPixelAt (38, 10)));
    EXPECT_TRUE (bluish (off.getPixelAt (35, 10)));
    EXPECT_TRUE (bluish (off.getPixelAt (44, 1)));
    EXPECT_TRUE (bluish (off.getPixelAt (9, 17)));                             // padlock body, filled

    b.setToggleState (true, juce::dontSendNotification);
    const auto on = paintButton (look, b);
    // When on, the lamp moves to x 86; x 80 falls inside it and x 77, more than 7 from the centre,
    // is slide again.
    EXPECT_TRUE (reddish (on.getPixelAt (86, 10)));                            // lamp at (86, 10)
    EXPECT_TRUE (reddish (on.getPixelAt (80, 10)));
    EXPECT_TRUE (bluish (on.getPixelAt (77, 10)));
    // The old lamp position now shows slide or green, never red.
    EXPECT_TRUE (bluish (on.getPixelAt (44, 10)) || greenish (on.getPixelAt (44, 10))); // the lamp has moved away
    EXPECT_FALSE (reddish (on.getPixelAt (44, 10)));

    // disabled: the padlock is stroked, not filled, and there is no over frame
    b.setEnabled (false);
    // Hovered but disabled, column 0 must keep the background colour, so no over frame is drawn.
    const auto disabled = paintButton (look, b, true, false);
    EXPECT_FALSE (bluish (disabled.getPixelAt (9, 17)));
    EXPECT_TRUE (vxtest::pixelIs (disabled, 0, 10, juce::Colour (0xffe1e1d6u), 0));
    b.setEnabled (true);
    const auto over = paintButton (look, b, true, false);
    // Enabled and hovered, column 0 must differ from the background by more than 4.
    EXPECT_FALSE (vxtest::coloursNear (over.getPixelAt (0, 10), juce::Colour (0xffe1e1d6u), 4));
}

//==============================================================================
struct RecordingTick : VxCLAF_TickButton
{
    // Records the box it is given, then delegates, so painting is unchanged.
    void drawTickBox (juce::Graphics& g, juce::Component& c, float x, float y, float w, float h, bool ticked, bool enabled,
                      bool over, bool down) override
    {
        box = { x, y, w, h };
        VxCLAF_TickButton::drawTickBox (g, c, x, y, w, h, ticked, enabled, over, down);
    }
    juce::Rectangle<float> box;
};

TEST (TickButton, BoxAndFontSizes)
{
    struct Case { const char* text; float box, points; };
    // Two labels with different expected box sizes and font points.
    for (const Case c : { Case { "SyncToHostPos", 10.8f, 9.0f }, Case { "Slice", 15.4f, 14.0f } })
    {
        RecordingTick look;
        juce::ToggleButton b (c.text);
        b.setSize (200, 20);
        b.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
        // Tick colours are transparent so only the label ink is compared with the reference.
        b.setColour (juce::ToggleButton::tickColourId, juce::Colours::transparentBlack);
        b.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colours::transparentBlack);
        const auto img = vxtest::paintToImage (200, 20, [&] (juce::Graphics& g) { look.drawToggleButton (g, b, false, false); });

        EXPECT_NEAR (look.box.getX(), 4.0f, 1.0e-4f);
        EXPECT_NEAR (look.box.getWidth(), c.box, 1.0e-4f) << c.text;
        EXPECT_NEAR (look.box.getHeight(), c.box, 1.0e-4f);
        // The box is centred vertically; for the 10.8 box that is (20 - 10.8) / 2 = 4.6.
        EXPECT_NEAR (look.box.getY(), (20.0f - c.box) / 2.0f, 1.0e-4f);

        const auto reference = vxtest::paintToImage (200, 20, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            g.setFont (vxBoldFontAtPoints ("Medium", c.points));
            // Text starts 10 pixels after the rounded box width: roundToInt (10.8) + 10 = 21 for
            // the first case, 15 + 10 = 25 for the second.
            const int start = juce::roundToInt (c.box) + 10;
            g.drawFittedText (c.text, { start, 0, 196 - start, 20 }, juce::Justification::centredLeft, 1, 0.3f);
        });
        EXPECT_LT (vxtest::differingFraction (img, reference), 0.002) << c.text;
    }

    // the tick itself is drawn in the tick colour inside the box
    VxCLAF_TickButton look;
    juce::ToggleButton b ("Slice");
    b.setSize (100, 20);
    b.setToggleState (true, juce::dontSendNotification);
    // Red tick with transparent text, so the ink bounds cover the tick alone.
    b.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xffff0000u));
    b.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0x00000000u));
    b.setColour (juce::ToggleButton::textColourId, juce::Colour (0x00000000u));
    const auto ticked = vxtest::paintToImage (100, 20, [&] (juce::Graphics& g) { look.drawToggleButton (g, b, false, false); });
    const auto ink = vxtest::inkBounds (ticked);
    ASSERT_FALSE (ink.isEmpty());
    // The ink must stay between x 4 and x 21.
    EXPECT_GE (ink.getX(), 4);
    EXPECT_LE (ink.getRight(), 4 + 16 + 1);
}

TEST (TickButton, WidthToFitText)
{
    VxCLAF_TickButton look;
    juce::ToggleButton b ("Rotate slices");
    b.setSize (10, 10);
    look.changeToggleButtonWidthToFitText (b);
    // At height 10 the width is the text width at 9 points plus 24; the height is unchanged.
    EXPECT_EQ (b.getWidth(), juce::Font (9.0f).getStringWidth ("Rotate slices") + 24);
    EXPECT_EQ (b.getHeight(), 10);

    b.setSize (10, 40); // s is capped at 15
    look.changeToggleButtonWidthToFitText (b);
    // At height 40 the font is 15 points and the extra is roundToInt (16.5) plus 14.
    EXPECT_EQ (b.getWidth(), juce::Font (15.0f).getStringWidth ("Rotate slices") + juce::roundToInt (16.5f) + 14);
}

//==============================================================================
TEST (MidiCtrlButton, ReduceProperty)
{
    VxCLAF_MidiCtrlButton look;
    juce::TextButton b;
    b.setSize (60, 31);
    b.setColour (TB::buttonColourId, juce::Colour (0x00000000u));
    b.setColour (TB::textColourOffId, juce::Colour (0xffffffffu));

    // without "reduce": the keyboard fits the bounds reduced by 1 (29 high)
    const auto full = vxtest::inkBounds (paintButton (look, b), 100);
    EXPECT_NEAR (full.getY(), 1, 1);
    EXPECT_NEAR (full.getBottom(), 30, 1);

    // "reduce" 0.2 on 31 pixels: reduced by 1 + 0.2 x 29 = 6.8
    b.getProperties().set ("reduce", "0.2");
    const auto reduced = vxtest::inkBounds (paintButton (look, b), 100);
    // Reduced by 6.8 on each side, the ink spans about y 7 to 31 - 6.8 = 24.2 and stays centred on
    // x 30 of 60.
    EXPECT_NEAR (reduced.getY(), 7, 1);
    EXPECT_NEAR (reduced.getBottom(), 24, 1);
    EXPECT_NEAR (reduced.getCentreX(), 30, 1);
}

//==============================================================================
std::unique_ptr<juce::Slider> makeKnob (double value, const juce::String& name, bool enabled)
{
    auto knob = std::make_unique<juce::Slider>();
    auto& s = *knob;
    s.setSize (70, 80);
    s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The effect-knob setup comes from the shared helper; the colours below then make the arc red,
    // the outline black and the label white.
    vxtest::setUpEffectKnob (s, value, name, enabled);
    s.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff000000u));
    s.setColour (juce::Slider::trackColourId, juce::Colour (0xffff0000u));
    s.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffffffffu));
    return knob;
}

TEST (Knobs, DisabledEffectKnobHasNoArcNorPointer)
{
    VxCLAF_FxKnob look;
    // 70 x 80: label strip 18 high, centre (35, 50), r = 29.6, arc radius 28.12
    auto enabledKnob = makeKnob (1.0, "", true);
    auto disabledKnob = makeKnob (1.0, "", false);
    const auto on = paintSlider (*enabledKnob, look);
    const auto off = paintSlider (*disabledKnob, look);

    // Centre x 35 minus arc radius 28.12 gives x 7 at the height of the centre, where the value
    // arc passes.
    EXPECT_TRUE (reddish (on.getPixelAt (7, 50)));   // value arc at 1.5 pi
    EXPECT_EQ (off.getPixelAt (7, 50).getAlpha(), 0);
    // At value 1 the pointer crosses (41, 59) in the colour e7e7e7; on the disabled knob that
    // pixel is far from it.
    EXPECT_TRUE (vxtest::pixelIs (on, 41, 59, juce::Colour (0xffe7e7e7u), 2)); // pointer at 0.8 pi
    EXPECT_FALSE (vxtest::coloursNear (off.getPixelAt (41, 59), juce::Colour (0xffe7e7e7u), 40));
    // The centre cap is drawn the same whether enabled or not.
    EXPECT_TRUE (vxtest::coloursNear (off.getPixelAt (35, 50), on.getPixelAt (35, 50), 2)); // the cap stays
}

TEST (Knobs, BipolarKnobAtCentreAndJustBelow)
{
    VxCLAF_FxKnobBi look;
    auto centre = makeKnob (0.5, "", true);
    auto below = makeKnob (0.49, "", true);
    const auto atCentre = paintSlider (*centre, look);
    const auto atBelow = paintSlider (*below, look);

    // centre mark (35, 25.2), (32.9, 16.2), (37.1, 16.2): filled at exactly 0.5
    EXPECT_TRUE (reddish (atCentre.getPixelAt (35, 19)));
    EXPECT_FALSE (reddish (atBelow.getPixelAt (35, 19)));

    // the arc from the gap's left edge (1.94 pi) down to 0.49's angle (1.984 pi); none at 0.5
    EXPECT_TRUE (reddish (atBelow.getPixelAt (32, 22)));
    EXPECT_FALSE (reddish (atCentre.getPixelAt (32, 22)));
    EXPECT_FALSE (reddish (atBelow.getPixelAt (38, 22))); // right of the top: nothing
}

TEST (Knobs, EffectKnobLabelUnlessBal)
{
    VxCLAF_FxKnob look;
    auto named = makeKnob (0.3, "DECAY", true);
    auto bal = makeKnob (0.3, "bal", true);
    auto unnamed = makeKnob (0.3, "", true);
    const auto a = paintSlider (*named, look);
    const auto b = paintSlider (*bal, look);
    const auto c = paintSlider (*unnamed, look);
    // A name adds a label only in the top 18-pixel strip; "bal" draws the same as no name.
    EXPECT_FALSE (vxtest::differenceBounds (a, c).isEmpty());
    EXPECT_TRUE (vxtest::differenceBounds (b, c).isEmpty());
    EXPECT_LE (vxtest::differenceBounds (a, c).getBottom(), 18);
}

TEST (Knobs, GeometryIsCachedPerSize)
{
    VxCLAF_FxKnob look;
    auto small = makeKnob (0.3, "", true);
    auto big = makeKnob (0.3, "", true);
    // Painting a bigger knob between two paints of the small one must leave the small one pixel
    // for pixel unchanged, so cached geometry follows the size.
    big->setSize (140, 160);
    const auto first = paintSlider (*small, look);
    paintSlider (*big, look);
    const auto again = paintSlider (*small, look);
    EXPECT_TRUE (vxtest::differenceBounds (first, again, 0).isEmpty());
}

TEST (Knobs, OutputSliderLabelsAndFrame)
{
    VxCLAF_OutKnob look;
    const auto render = [&] (const juce::String& name, bool enabled)
    {
        juce::Slider s;
        s.setSize (160, 40);
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        s.setName (name);
        s.setEnabled (enabled);
        // Green background and red thumb separate the centre line from the thumb.
        s.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff00ff00u));
        s.setColour (juce::Slider::thumbColourId, juce::Colour (0xffff0000u));
        s.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffffffffu));
        return paintSlider (s, look);
    };

    // "width" has a centre line from y = 22 down (x = 80); "gain" has none
    const auto width = render ("width", true);
    const auto gain = render ("gain", true);
    // Either of columns 79 and 80 may carry the line at x 80.
    EXPECT_TRUE (greenish (width.getPixelAt (79, 24)) || greenish (width.getPixelAt (80, 24)));
    EXPECT_FALSE (greenish (gain.getPixelAt (79, 24)) || greenish (gain.getPixelAt (80, 24)));

    // end labels in the bottom 30 %: "0dB" left and "12dB" right
    const auto other = render ("other", true);
    // "gain" and "other" differ only in their end labels; y 28 is where the bottom 30 % of the
    // 40-pixel height begins, and the labels reach within 3 pixels of each side.
    const auto labels = vxtest::differenceBounds (gain, other, 40);
    ASSERT_FALSE (labels.isEmpty());
    EXPECT_GE (labels.getY(), 28);
    EXPECT_LE (labels.getX(), 3);
    EXPECT_GE (labels.getRight(), 157);

    // disabled: no thumb
    const auto disabled = render ("gain", false);
    // Every pixel is scanned, so any trace of the red thumb would fail the check.
    int red = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 160; ++x)
            red += reddish (disabled.getPixelAt (x, y)) ? 1 : 0;
    EXPECT_EQ (red, 0);
}

//==============================================================================
struct BoxCase
{
    const char* name;
    double value;
    const char* text;
    float heightFactor;
};

TEST (NumberBox, TextByNameAndValue)
{
    VxCLAF_NumbBoxSlider look;
    // getBoxText returns the text and writes the height factor through its third argument; for
    // example "Pitch" maps 0 to 1 onto -48st to 48st, so 0.5 reads 0st, and "Shape" yields an
    // empty string.
    const BoxCase cases[] = {
        { "Slice", 0.0, "Slice 1", 0.65f },      { "Slice", 0.9, "Random", 0.65f },     { "Slice", 1.0, "-------", 0.65f },
        { "Slice", 0.95, "Table 1", 0.65f },     { "Pitch", 0.0, "-48st", 0.65f },      { "Pitch", 0.5, "0st", 0.65f },
        { "Pitch", 1.0, "48st", 0.65f },         { "Division", 0.3, "XO", 0.65f },      { "Division", 1.0, "XXO", 0.65f },
        { "Groove", 0.05, "Groove 005%", 0.55f }, { "Acc", 1.0, "Acc 100%", 0.55f },    { "LFO Rate", 0.0, "0.01Hz", 0.6f },
        { "LFO Rate", 1.0, "20Hz", 0.6f },       { "Smth", 0.42, "Smth 42%", 0.6f },    { "Percent", 0.5, "50%", 0.65f },
        { "RndRange", 0.25, "Range 025%", 0.65f }, { "OnOff", 0.5, "Off", 0.65f },      { "OnOff", 0.51, "On", 0.65f },
        { "Reverse", 0.0, " RevOff", 0.65f },    { "Reverse", 1.0, "Rev On", 0.65f },   { "Prob", 0.57, "57%", 0.65f },
        { "Attack", 0.2, "20", 0.65f },          { "Gate", 0.999, "99", 0.65f },        { "Level", 0.5, "100", 0.65f },
        { "GrvRange", 0.33, "33%", 0.65f },      { "Shape", 0.4, "", 0.65f },           { "Whatever", 0.2, "Whatever", 0.65f },
    };

    for (const auto& c : cases)
    {
        // Out parameter, overwritten by getBoxText.
        float factor = 0.0f;
        EXPECT_EQ (look.getBoxText (c.name, c.value, factor), juce::String (c.text)) << c.name << " " << c.value;
        EXPECT_FLOAT_EQ (factor, c.heightFactor) << c.name;

        // The empty "Shape" text leaves nothing to compare against.
        if (juce::String (c.name) == "Shape")
            continue;

        // the box draws that string in the same font and place
        juce::Slider s;
        setUpSlider (s, 90, 26, juce::Slider::RotaryHorizontalVerticalDrag, 1.0, c.value);
        s.setName (c.name);
        s.setColour (juce::Slider::backgroundColourId, juce::Colour (0x00000000u));
        s.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffffffffu));
        s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000u));
        const auto box = paintSlider (s, look);
        const auto reference = vxtest::paintToImage (90, 26, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            // The point height is the factor times the box height of 26.
            g.setFont (juce::Font().withPointHeight (c.heightFactor * 26.0f));
            g.drawFittedText (c.text, { 0, 0, 90, 26 }, juce::Justification::centred, 1, 0.3f);
        });
        EXPECT_LT (vxtest::differingFraction (box, reference), 0.002) << c.name << " " << c.value;
    }
}

TEST (NumberBox, BracketThicknessFollowsHeight)
{
    VxCLAF_NumbBoxSlider look;
    // Sums alpha down the top half of one column at x = max (1, 0.15 h), which crosses the top arm
    // of the bracket.
    const auto columnAlpha = [&] (int w, int h)
    {
        juce::Slider s;
        s.setSize (w, h);
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        s.setName ("");
        s.setColour (juce::Slider::backgroundColourId, juce::Colour (0x00000000u));
        s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xffffffffu));
        const auto img = paintSlider (s, look);
        int sum = 0;
        for (int y = 0; y < h / 2; ++y)
            sum += img.getPixelAt (1, y).getAlpha() > 0 && y > (int) (0.3f * (float) h) ? 0 : 0;
        // the top arm, half of the stroke inside the box
        for (int y = 0; y < h / 2; ++y)
            sum += img.getPixelAt (juce::jmax (1, (int) (0.15f * (float) h)), y).getAlpha();
        return sum;
    };
    // Half the stroke lies inside the box, so a 1-pixel stroke sums to about half of 255 and a
    // 5-pixel stroke to about 2.5 times 255.
    EXPECT_NEAR (columnAlpha (40, 10), 0.5 * 255, 40);  // 1 pixel thick
    EXPECT_NEAR (columnAlpha (200, 80), 2.5 * 255, 60); // 5 pixels thick (0.1 x 80 = 8, capped)
}

//==============================================================================
std::unique_ptr<juce::Slider> makePitch (double v)
{
    auto pitch = std::make_unique<juce::Slider>();
    auto& s = *pitch;
    // Range 0 to 96, so 48 is the centre.
    setUpSlider (s, 100, 24, juce::Slider::RotaryHorizontalVerticalDrag, 96.0, v);
    s.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff000000u));
    s.setColour (juce::Slider::trackColourId, juce::Colour (0xff00ff00u));
    return pitch;
}

TEST (PitchBar, BarsAroundTheCentreAndText)
{
    VxCLAF_StepPitchKnob look;
    const auto bars = [&] (double v)
    {
        auto s = makePitch (v);
        // Transparent text leaves only the bars to be checked.
        s->setColour (juce::Slider::textBoxTextColourId, juce::Colour (0x00000000u));
        return paintSlider (*s, look);
    };

    const auto at47 = bars (47.0);
    // 47 is one step below centre, so a bar 1/96 of the width wide fills x 49 in the lower half
    // only.
    EXPECT_TRUE (greenish (at47.getPixelAt (49, 18)));   // 1/96 of the width, left of the centre (50), lower half
    EXPECT_FALSE (greenish (at47.getPixelAt (48, 18)));
    EXPECT_FALSE (greenish (at47.getPixelAt (50, 18)));
    EXPECT_FALSE (greenish (at47.getPixelAt (49, 6)));

    // At the centre value no bar is drawn in either half.
    const auto at48 = bars (48.0);
    for (int x = 2; x < 98; ++x)
    {
        EXPECT_FALSE (greenish (at48.getPixelAt (x, 6)));
        EXPECT_FALSE (greenish (at48.getPixelAt (x, 18)));
    }

    // At 96 the upper half fills from the centre to x 97, and the sides stay 2 pixels in.
    const auto at96 = bars (96.0);
    EXPECT_TRUE (greenish (at96.getPixelAt (50, 6)));    // upper half from the centre to the bar's right edge
    EXPECT_TRUE (greenish (at96.getPixelAt (97, 6)));
    EXPECT_FALSE (greenish (at96.getPixelAt (98, 6)));
    EXPECT_FALSE (greenish (at96.getPixelAt (49, 6)));
    EXPECT_FALSE (greenish (at96.getPixelAt (70, 18)));
    EXPECT_TRUE (vxtest::pixelIs (at96, 1, 10, juce::Colour (0x00000000u), 0)); // sides 2 pixels in

    // The text is the value minus 48 with a sign; 60.7 reads +12st, so the fraction is not shown.
    const struct { double v; const char* text; } texts[] = { { 47.0, "-1st" }, { 48.0, "0st" }, { 96.0, "+48st" },
                                                              { 60.7, "+12st" }, { 41.0, "-7st" } };
    for (const auto& t : texts)
    {
        auto s = makePitch (t.v);
        s->setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffffffffu));
        const auto img = paintSlider (*s, look);
        const auto barsOnly = bars (t.v);
        // The reference paints the bars-only image first and then the text, so only text pixels
        // can differ.
        const auto reference = vxtest::paintToImage (100, 24, [&] (juce::Graphics& g)
        {
            g.drawImageAt (barsOnly, 0, 0);
            g.setColour (juce::Colours::white);
            g.setFont (vxBoldFontAtPoints ("SemiBold", 0.7f * 22.0f));
            g.drawFittedText (t.text, { 2, 2, 96, 22 }, juce::Justification::centred, 1, 0.3f);
        });
        EXPECT_LT (vxtest::differingFraction (img, reference), 0.002) << t.text;
    }
}

juce::Image levelBar (double v, bool enabled = true)
{
    // One static look is shared by every call.
    static VxCLAF_GridSlider look;
    juce::Slider s;
    // 40 by 100 with range 0 to 2, so the value 1 lies at mid height, y 50.
    setUpSlider (s, 40, 100, juce::Slider::LinearBarVertical, 2.0, v);
    s.setName ("LEV");
    s.setEnabled (enabled);
    s.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff000000u));
    s.setColour (juce::Slider::thumbColourId, juce::Colour (0xffff0000u));
    return paintSlider (s, look);
}

TEST (GridSlider, LevelAroundOne)
{
    const auto one = levelBar (1.0);
    // At 1.0 only a 1-pixel line is drawn; 3 pixels above or below it there is no red.
    EXPECT_TRUE (reddish (one.getPixelAt (6, 50)));        // a 1-pixel line across the middle
    EXPECT_FALSE (reddish (one.getPixelAt (6, 47)));
    EXPECT_FALSE (reddish (one.getPixelAt (6, 53)));

    const auto two = levelBar (2.0);
    // At 2.0 the bar runs from the top down to the centre line.
    EXPECT_TRUE (reddish (two.getPixelAt (6, 2)));         // from the top to just below the centre
    EXPECT_TRUE (reddish (two.getPixelAt (6, 50)));
    EXPECT_FALSE (reddish (two.getPixelAt (6, 53)));

    const auto zero = levelBar (0.0);
    EXPECT_FALSE (reddish (zero.getPixelAt (6, 47)));      // from the centre to the bottom
    // At 0.0 only the red channel is tested below the centre, with a lower threshold near the
    // bottom.
    EXPECT_TRUE (zero.getPixelAt (6, 52).getRed() > 60);
    EXPECT_TRUE (zero.getPixelAt (6, 97).getRed() > 20);

    // Just above or below 1 nothing red reaches 5 pixels from the centre.
    const auto above = levelBar (1.02);
    EXPECT_FALSE (reddish (above.getPixelAt (6, 45)));
    EXPECT_FALSE (reddish (above.getPixelAt (6, 55)));
    const auto belowOne = levelBar (0.98);
    EXPECT_FALSE (reddish (belowOne.getPixelAt (6, 45)));
    EXPECT_FALSE (reddish (belowOne.getPixelAt (6, 55)));

    // a disabled bar is grey
    const auto grey = levelBar (2.0, false);
    const auto c = grey.getPixelAt (6, 20);
    // Grey means red and blue within 12 of each other, with red above 40.
    EXPECT_LT (std::abs (c.getRed() - c.getBlue()), 12);
    EXPECT_GT (c.getRed(), 40);
}

TEST (GridSlider, ValueTextReadsPercent)
{
    VxCLAF_GridSlider look;
    const auto text = [&] (double v)
    {
        juce::Slider s;
        setUpSlider (s, 50, 90, juce::Slider::LinearBarVertical, 1.0, v);
        s.setColour (juce::Slider::backgroundColourId, juce::Colour (0x00000000u));
        s.setColour (juce::Slider::thumbColourId, juce::Colour (0x00000000u));
        s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000u)); // the framework's bar frame
        return paintSlider (s, look);
    };
    // The value 0.57 must read "57", drawn bottom-right in white at 0.7 alpha, Bold at 0.41 of the
    // height.
    const auto reference = vxtest::paintToImage (50, 90, [] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white.withAlpha (0.7f));
        g.setFont (vxBoldFontAtPoints ("Bold", 0.41f * 90.0f));
        g.drawFittedText ("57", { 6, 13, 38, 86 }, juce::Justification::bottomRight, 1, 0.3f);
    });
    EXPECT_LT (vxtest::differingFraction (text (0.57), reference), 0.002);
}

TEST (TableSlider, DisabledKeepsHalfSaturation)
{
    VxCLAF_TableSlider look;
    const auto render = [&] (bool enabled)
    {
        juce::Slider s;
        // Value 1 fills the bar, so the probe at (20, 45) lands on thumb colour.
        setUpSlider (s, 40, 90, juce::Slider::LinearBarVertical, 1.0, 1.0);
        s.setEnabled (enabled);
        s.setColour (juce::Slider::thumbColourId, juce::Colour (0xffff0000u));
        return paintSlider (s, look);
    };
    const auto on = render (true).getPixelAt (20, 45);
    const auto off = render (false).getPixelAt (20, 45);
    // The disabled fill keeps about half the enabled saturation.
    EXPECT_NEAR (off.getSaturation(), 0.5f * on.getSaturation(), 0.08f);
}

TEST (RangeSlider, OutsideValuesStopAtTheEdges)
{
    VxCLAF_RangeSlider look;
    juce::Slider s (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    s.setSize (200, 20);
    s.setRange (-1.0, 2.0);
    s.setMinAndMaxValues (-0.5, 1.5, juce::dontSendNotification);
    s.setColour (juce::Slider::thumbColourId, juce::Colour (0xff0000ffu));
    // Ink is checked at the centre and one pixel in from each edge.
    const auto img = paintSlider (s, look);
    EXPECT_GT (img.getPixelAt (100, 10).getAlpha(), 0);
    EXPECT_GT (img.getPixelAt (1, 10).getAlpha(), 0);
    EXPECT_GT (img.getPixelAt (198, 10).getAlpha(), 0);
}

TEST (Scrollbar, ZeroThumbShowsOnlyTheBackground)
{
    VxCLAF_Scrollbar look;
    juce::ScrollBar bar (false);
    bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xff202020u));
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffff0000u));
    // A thumb size of 0 leaves only the background, sampled every 7 pixels along the centre row.
    const auto none = vxtest::paintToImage (200, 14, [&] (juce::Graphics& g) { look.drawScrollbar (g, bar, 0, 0, 200, 14, false, 40, 0, true, false); });
    for (int x = 0; x < 200; x += 7)
        EXPECT_TRUE (vxtest::pixelIs (none, x, 7, juce::Colour (0xff202020u), 0));

    const auto thumb = vxtest::paintToImage (200, 14, [&] (juce::Graphics& g) { look.drawScrollbar (g, bar, 0, 0, 200, 14, false, 40, 60, true, false); });
    EXPECT_TRUE (reddish (thumb.getPixelAt (70, 7)));
    // A 60-pixel thumb from x 40 shows red at x 70; x 41 stays background because the thumb is
    // inset by 0.2 x 14 = 2.8.
    EXPECT_TRUE (vxtest::pixelIs (thumb, 41, 7, juce::Colour (0xff202020u), 0)); // inset 0.2 x 14
}
} // namespace
