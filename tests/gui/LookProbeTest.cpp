// Pixel probes of the icon-button, knob and slider looks at the points their drawing rules fix, grouped in
// tables, and the knob geometry cache at a new size.
#include "GuiTestHelpers.h"
#include "LookPainting.h"
#include "gui/base/VxCLAF_IconButtons.h"
#include "gui/base/VxCLAF_Knobs.h"
#include "gui/base/VxCLAF_Labels.h"
#include "gui/base/VxCLAF_Sliders.h"

namespace
{
using TB = juce::TextButton;

const juce::Colour buttonColour (0xff204080u), buttonOnColour (0xff80c040u), textOff (0xffe0e0e0u), textOn (0xffff2020u);

std::unique_ptr<juce::TextButton> makeButton (const juce::String& text, int w, int h, bool on = false, bool enabled = true)
{
    auto b = std::make_unique<juce::TextButton> (text);
    b->setSize (w, h);
    b->setColour (TB::buttonColourId, buttonColour);
    b->setColour (TB::buttonOnColourId, buttonOnColour);
    b->setColour (TB::textColourOffId, textOff);
    b->setColour (TB::textColourOnId, textOn);
    b->setToggleState (on, juce::dontSendNotification);
    b->setEnabled (enabled);
    return b;
}

juce::Colour over (juce::Colour base, juce::Colour layer, float alpha) { return base.overlaidWith (layer.withAlpha (alpha)); }

struct Probe
{
    const char* what;
    std::function<juce::LookAndFeel&()> look;
    const char* text;
    int w, h;
    bool on, isOver, isDown, enabled;
    int x, y;
    juce::Colour expected;
};

// One look instance per class for the whole table.
template <typename Look>
juce::LookAndFeel& shared()
{
    static Look look;
    return look;
}
} // namespace

// The background rules of the icon buttons, probed where no icon or text lies.
TEST (IconButtonProbes, BackgroundsFillsFramesAndOverlays)
{
    const juce::Colour black5 (0xff050505u), teal (0xff539388u), grey (0xffaaaaaau), clear (0x00000000u);
    const auto power = [] (juce::Colour c) { return c.brighter (0.4f); };

    const Probe probes[] {
        // Power tile 60 x 25: dark rim, a light edge one pixel wide along the top and left of the inner tile, the face.
        { "power rim", shared<VxCLAF_PowerButton>, "", 60, 25, false, false, false, true, 30, 1, black5 },
        { "power top edge", shared<VxCLAF_PowerButton>, "", 60, 25, false, false, false, true, 12, 2, power (buttonColour) },
        { "power left edge", shared<VxCLAF_PowerButton>, "", 60, 25, false, false, false, true, 2, 12, power (buttonColour) },
        { "power face", shared<VxCLAF_PowerButton>, "", 60, 25, false, false, false, true, 10, 12, buttonColour },
        { "power face on", shared<VxCLAF_PowerButton>, "", 60, 25, true, false, false, true, 10, 12, buttonOnColour },
        { "power face over", shared<VxCLAF_PowerButton>, "", 60, 25, false, true, false, true, 10, 12,
          over (buttonColour, buttonColour.brighter (0.35f), 0.5f) },
        // Direction 40 x 30: light frame 3 pixels wide, the face, a 2-pixel frame in the on colour when on.
        { "direction frame", shared<VxCLAF_SeqDirButton>, ">", 40, 30, false, false, false, true, 1, 15, juce::Colour (0xffe1e1d6u) },
        { "direction face", shared<VxCLAF_SeqDirButton>, ">", 40, 30, false, false, false, true, 5, 5, buttonColour },
        { "direction on frame", shared<VxCLAF_SeqDirButton>, ">", 40, 30, true, false, false, true, 1, 15, buttonOnColour },
        { "direction on face", shared<VxCLAF_SeqDirButton>, ">", 40, 30, true, false, false, true, 5, 5, buttonOnColour },
        // Step tools 40 x 20.
        { "tools", shared<VxCLAF_RndRstButton>, "Rnd", 40, 20, false, false, false, true, 1, 1, buttonColour },
        { "tools down", shared<VxCLAF_RndRstButton>, "Rnd", 40, 20, false, false, true, true, 1, 1, buttonOnColour },
        { "tools over", shared<VxCLAF_RndRstButton>, "Rnd", 40, 20, false, true, false, true, 1, 1,
          over (buttonColour, buttonColour.brighter (0.5f), 0.35f) },
        // Browse 60 x 24: the on frame is trunc(0.17 x 24) = 4 pixels wide.
        { "browse", shared<VxCLAF_BrowserButton>, "", 60, 24, false, false, false, true, 1, 12, buttonColour },
        { "browse down", shared<VxCLAF_BrowserButton>, "", 60, 24, false, false, true, true, 1, 12, buttonOnColour },
        { "browse over", shared<VxCLAF_BrowserButton>, "", 60, 24, false, true, false, true, 1, 12, over (buttonColour, juce::Colours::white, 0.12f) },
        { "browse on frame", shared<VxCLAF_BrowserButton>, "", 60, 24, true, false, false, true, 3, 12, teal },
        { "browse on inside", shared<VxCLAF_BrowserButton>, "", 60, 24, true, false, false, true, 5, 12, buttonColour },
        // Groove control 60 x 24: a rounded face inset by 1, the same frame when on.
        { "groove outside", shared<VxCLAF_GrooveCtrlButton>, "", 60, 24, false, false, false, true, 0, 12, clear },
        { "groove face", shared<VxCLAF_GrooveCtrlButton>, "", 60, 24, false, false, false, true, 8, 12, buttonColour },
        { "groove down", shared<VxCLAF_GrooveCtrlButton>, "", 60, 24, false, false, true, true, 8, 12, buttonOnColour },
        { "groove over", shared<VxCLAF_GrooveCtrlButton>, "", 60, 24, false, true, false, true, 8, 12, over (buttonColour, juce::Colours::white, 0.12f) },
        { "groove on frame", shared<VxCLAF_GrooveCtrlButton>, "", 60, 24, true, false, false, true, 2, 12, teal },
        // Preset bar: as the browse buttons.
        { "preset", shared<VxCLAF_PresetButton>, "", 60, 24, false, false, false, true, 1, 12, buttonColour },
        { "preset on frame", shared<VxCLAF_PresetButton>, "", 60, 24, true, false, false, true, 3, 12, teal },
        { "preset over", shared<VxCLAF_PresetButton>, "", 60, 24, false, true, false, true, 1, 12, over (buttonColour, juce::Colours::white, 0.12f) },
        // In-order 40 x 30 and reload 30 x 30.
        { "in-order", shared<VxCLAF_InOrderButton>, "", 40, 30, false, false, false, true, 1, 1, buttonColour },
        { "in-order over", shared<VxCLAF_InOrderButton>, "", 40, 30, false, true, false, true, 1, 1, over (buttonColour, juce::Colours::white, 0.15f) },
        { "reload edge", shared<VxCLAF_ReloadButton>, "", 30, 30, false, false, false, true, 0, 15, buttonColour },
        { "reload over edge", shared<VxCLAF_ReloadButton>, "", 30, 30, false, true, false, true, 0, 15, grey },
        { "reload over inside", shared<VxCLAF_ReloadButton>, "", 30, 30, false, true, false, true, 1, 1, buttonColour },
    };

    for (const auto& p : probes)
    {
        auto b = makeButton (p.text, p.w, p.h, p.on, p.enabled);
        const auto img = vxtest::renderButtonPasses (p.look(), *b, p.isOver, p.isDown);
        EXPECT_TRUE (vxtest::pixelIs (img, p.x, p.y, p.expected, 3)) << p.what;
    }
}

// Which icon, its colour and its fill by text and state.
TEST (IconButtonProbes, IconsByTextAndState)
{
    const auto paint = [] (juce::LookAndFeel& look, const juce::String& text, bool on = false, bool isOver = false,
                           bool isDown = false, bool enabled = true, int w = 30, int h = 30)
    {
        auto b = makeButton (text, w, h, on, enabled);
        return vxtest::renderButtonPasses (look, *b, isOver, isDown);
    };
    const auto inkCount = [] (const juce::Image& img, juce::Colour c)
    {
        int n = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                n += vxtest::coloursNear (img.getPixelAt (x, y), c, 60) ? 1 : 0;
        return n;
    };

    // Zoom: "Up" the magnifier with the plus, any other text the one with the minus.
    auto& scale = shared<VxCLAF_ScaleButton>();
    EXPECT_GT (vxtest::differingFraction (paint (scale, "Up"), paint (scale, "Down"), 40), 0.005);
    EXPECT_LT (vxtest::differingFraction (paint (scale, "Down"), paint (scale, "anything"), 40), 0.0001);
    // Filled in the button colour, in the on colour while down; stroked (far less ink) while disabled; a frame on over.
    EXPECT_GT (inkCount (paint (scale, "Up"), buttonColour), 100);
    EXPECT_GT (inkCount (paint (scale, "Up", false, false, true), buttonOnColour), 100);
    EXPECT_LT (inkCount (paint (scale, "Up", false, false, false, false), buttonColour),
               inkCount (paint (scale, "Up"), buttonColour) * 2 / 3);
    EXPECT_TRUE (vxtest::pixelIs (paint (scale, "Up", false, true), 0, 0, buttonColour.withMultipliedAlpha (0.8f), 3));

    // Direction: an arrow for ">" and "<" (mirror images), the text itself for any other.
    auto& dir = shared<VxCLAF_SeqDirButton>();
    const auto right = vxtest::inkBounds (paint (dir, ">", true), 250);
    const auto left = vxtest::inkBounds (paint (dir, "<", true), 250);
    EXPECT_GT (vxtest::differingFraction (paint (dir, ">"), paint (dir, "<"), 40), 0.01);
    EXPECT_GT (vxtest::differingFraction (paint (dir, ">"), paint (dir, "Pend"), 40), 0.01);
    EXPECT_NEAR (right.getCentreX(), left.getCentreX(), 2);

    // Output lock: closed padlock in the on colour when on, open one in the button colour when off; over and
    // down change nothing.
    auto& outLock = shared<VxCLAF_OutLockButton>();
    EXPECT_GT (inkCount (paint (outLock, "", true), buttonOnColour), 50);
    EXPECT_EQ (inkCount (paint (outLock, "", true), buttonColour), 0);
    EXPECT_GT (inkCount (paint (outLock, "", false), buttonColour), 50);
    EXPECT_LT (vxtest::differingFraction (paint (outLock, ""), paint (outLock, "", false, true, true), 0), 1.0e-9);

    // Groove lock: the same padlocks; stroked when disabled; a 2-pixel frame in the on text colour on over.
    auto& grvLock = shared<VxCLAF_GrvLockButton>();
    EXPECT_GT (inkCount (paint (grvLock, "", true), buttonOnColour), 50);
    EXPECT_LT (inkCount (paint (grvLock, "", false, false, false, false), textOff),
               inkCount (paint (grvLock, ""), buttonColour) * 2 / 3);
    EXPECT_TRUE (vxtest::pixelIs (paint (grvLock, "", false, true), 0, 0, textOn.withMultipliedAlpha (0.8f), 3));
    EXPECT_EQ (paint (grvLock, "", false, true, false, false).getPixelAt (0, 0).getAlpha(), 0) << "no frame when disabled";

    // Preset bar: undo and redo are mirror images of each other; arrows for "<" and ">".
    auto& preset = shared<VxCLAF_PresetButton>();
    const auto undo = vxtest::inkBounds (paint (preset, "Undo"), 200);
    const auto redo = vxtest::inkBounds (paint (preset, "Redo"), 200);
    EXPECT_GT (vxtest::differingFraction (paint (preset, "Undo"), paint (preset, "Redo"), 40), 0.01);
    EXPECT_NEAR (undo.getWidth(), redo.getWidth(), 1);
    EXPECT_GT (vxtest::differingFraction (paint (preset, "<"), paint (preset, ">"), 40), 0.01);

    // In-order and reload draw their icon, never their text, in the off text colour.
    for (auto* look : { &shared<VxCLAF_InOrderButton>(), &shared<VxCLAF_ReloadButton>() })
    {
        EXPECT_GT (inkCount (paint (*look, "Text"), textOff), 20);
        EXPECT_LT (vxtest::differingFraction (paint (*look, "Text"), paint (*look, "Other"), 0), 1.0e-9);
    }
}

namespace
{
std::unique_ptr<juce::Slider> makeSlider (int w, int h, juce::Slider::SliderStyle style, double v, bool enabled = true)
{
    auto s = std::make_unique<juce::Slider>();
    s->setSize (w, h);
    s->setSliderStyle (style);
    s->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    s->setRange (0.0, 1.0);
    s->setValue (v, juce::dontSendNotification);
    s->setEnabled (enabled);
    s->setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff808080u));
    s->setColour (juce::Slider::trackColourId, juce::Colour (0xff20c0ffu));
    s->setColour (juce::Slider::thumbColourId, juce::Colour (0xffff8000u));
    s->setColour (juce::Slider::backgroundColourId, juce::Colour (0xff30d030u));
    s->setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffffffffu));
    return s;
}

int countNear (const juce::Image& img, juce::Colour c, int tolerance, juce::Rectangle<int> area = {})
{
    if (area.isEmpty())
        area = img.getBounds();
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += vxtest::coloursNear (img.getPixelAt (x, y), c, tolerance) ? 1 : 0;
    return n;
}
} // namespace

// Adjust knob 60 x 80: the centre triangle (apex at 1.05 s, base at 0.05 s, s = trunc(0.12 x 80) = 9) is filled
// in the track colour darkened by 0.1 only at exactly 0.5; the pointer bar in the thumb colour only when enabled.
TEST (KnobProbes, AdjustKnobTriangleAndPointer)
{
    VxCLAF_AdjKnob look;
    const auto paint = [&] (double v, bool enabled)
    {
        auto s = makeSlider (60, 80, juce::Slider::RotaryHorizontalVerticalDrag, v, enabled);
        s->setRotaryParameters (3.7699115f, 8.7964592f, true);
        return vxtest::renderWithLook (*s, look);
    };
    const auto filled = juce::Colour (0xff20c0ffu).darker (0.1f);
    EXPECT_TRUE (vxtest::pixelIs (paint (0.5, true), 30, 4, filled, 3));
    EXPECT_FALSE (vxtest::coloursNear (paint (0.49, true).getPixelAt (30, 4), filled, 20));
    EXPECT_FALSE (vxtest::coloursNear (paint (0.5, false).getPixelAt (30, 4), filled, 20));

    const juce::Colour thumb (0xffff8000u);
    EXPECT_GT (countNear (paint (0.8, true), thumb, 10), 15);
    EXPECT_EQ (countNear (paint (0.8, false), thumb, 10), 0);
    // The value arc (track colour, full alpha) runs from the right of the gap to the value.
    EXPECT_GT (countNear (paint (0.8, true), juce::Colour (0xff20c0ffu), 10), 20);
    EXPECT_EQ (countNear (paint (0.8, false), juce::Colour (0xff20c0ffu), 10), 0);
}

// Dry/wet slider 160 x 40: "DRY" at the left and "WET" at the right of the bottom 30 %, the centre mark in the
// background colour always, the thumb only when enabled.
TEST (KnobProbes, DryWetSliderLabelsMarkAndThumb)
{
    VxCLAF_DryWetSlider look;
    const auto paint = [&] (double v, bool enabled)
    {
        auto s = makeSlider (160, 40, juce::Slider::LinearHorizontal, v, enabled);
        return vxtest::renderWithLook (*s, look);
    };
    const juce::Rectangle<int> labelArea (0, 28, 160, 12);
    const auto img = paint (0.2, true);
    const auto leftInk = countNear (img, juce::Colours::white, 60, labelArea.withWidth (50));
    const auto rightInk = countNear (img, juce::Colours::white, 60, labelArea.withTrimmedLeft (110));
    const auto middleInk = countNear (img, juce::Colours::white, 60, labelArea.withTrimmedLeft (55).withWidth (50));
    EXPECT_GT (leftInk, 10);
    EXPECT_GT (rightInk, 10);
    EXPECT_EQ (middleInk, 0);

    // The centre mark: the vertical line through x = 80 from y = trunc(0.55 x 40) = 22 down by 40 - 2 x 16 = 8.
    // Below the track (which reaches y = 23) only the mark shows, a 1-pixel line on x = 80 (half on 79 and 80).
    const auto markAt = [] (const juce::Image& i, int x)
    {
        const auto c = i.getPixelAt (x, 27);
        return c.getAlpha() > 60 && c.getGreen() > c.getRed() + 60 && c.getGreen() > c.getBlue() + 60;
    };
    EXPECT_TRUE (markAt (img, 79) && markAt (img, 80));
    const auto disabled = paint (0.2, false);
    EXPECT_TRUE (markAt (disabled, 79) && markAt (disabled, 80));
    EXPECT_FALSE (markAt (img, 70) || markAt (img, 90)) << "only the one line";

    // The thumb hangs from the top edge at the value.
    const juce::Colour thumb (0xffff8000u);
    EXPECT_GT (countNear (img, thumb, 90, { 0, 0, 160, 8 }), 10);
    EXPECT_EQ (countNear (paint (0.2, false), thumb, 90), 0);
}

// Sensitivity slider 120 x 20: dark fill, a thumb ring in the thumb colour around a black centre, the value
// line in the track colour from the left end to the thumb.
TEST (KnobProbes, SensitivitySliderThumbAndValueLine)
{
    VxCLAF_SensSlider look;
    auto s = makeSlider (120, 20, juce::Slider::LinearHorizontal, 0.5);
    const auto img = vxtest::renderWithLook (*s, look);
    EXPECT_TRUE (vxtest::pixelIs (img, 1, 1, juce::Colour (0xff181820u), 0));

    // The black centre: diameter trunc(0.55 x 20) = 11, within the ring of diameter trunc(0.9 x 20) = 18.
    int blackFrom = -1, blackTo = -1;
    for (int x = 0; x < 120; ++x)
        if (vxtest::coloursNear (img.getPixelAt (x, 10), juce::Colours::black, 8))
        {
            blackFrom = blackFrom < 0 ? x : blackFrom;
            blackTo = x;
        }
    ASSERT_GE (blackFrom, 0);
    EXPECT_NEAR (blackTo - blackFrom + 1, 11, 2);
    const int cx = (blackFrom + blackTo) / 2;
    EXPECT_NEAR (cx, 60, 8); // the value 0.5 sits near the middle (the framework insets the track ends)
    EXPECT_TRUE (vxtest::pixelIs (img, cx + 7, 10, juce::Colour (0xffff8000u), 6));
    EXPECT_TRUE (vxtest::pixelIs (img, cx - 7, 10, juce::Colour (0xffff8000u), 6));
    EXPECT_TRUE (vxtest::pixelIs (img, 20, 10, juce::Colour (0xff20c0ffu), 6)); // value line left of the thumb
    EXPECT_TRUE (vxtest::pixelIs (img, 100, 10, juce::Colour (0xff30d030u), 6)); // bare track right of it
}

// The shared effect knob rebuilds its cached geometry when it paints a knob of another size, and reuses it at
// the same size.
TEST (KnobProbes, EffectKnobGeometryRebuildsAtANewSize)
{
    const auto knob = [] (int w, int h)
    {
        auto s = makeSlider (w, h, juce::Slider::RotaryHorizontalVerticalDrag, 0.3);
        s->setRotaryParameters (3.7699115f, 8.7964592f, true);
        s->setName ("Gain");
        return s;
    };
    auto small = knob (60, 80);
    auto big = knob (120, 160);

    VxCLAF_FxKnob fresh;
    const auto bigAlone = vxtest::renderWithLook (*big, fresh);

    VxCLAF_FxKnob shared;
    const auto smallFirst = vxtest::renderWithLook (*small, shared);
    const auto bigAfterSmall = vxtest::renderWithLook (*big, shared);
    const auto smallAgain = vxtest::renderWithLook (*small, shared);

    EXPECT_TRUE (vxtest::differenceBounds (bigAlone, bigAfterSmall, 0).isEmpty()) << "the big knob used the small geometry";
    EXPECT_TRUE (vxtest::differenceBounds (smallFirst, smallAgain, 0).isEmpty());
    // And the two sizes really differ (the cap grows with the knob).
    EXPECT_GT (vxtest::inkBounds (bigAlone).getWidth(), vxtest::inkBounds (smallFirst).getWidth() + 30);
}

// The sample-name field cuts a long name with an ellipsis at full glyph size instead of squeezing it.
TEST (LabelProbes, SampleNameIsCutWithAnEllipsis)
{
    VxCLAF_SampleNameLabel look;
    const auto render = [&] (const juce::String& name)
    {
        juce::Label label ({}, name);
        label.setSize (400, 20);
        label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff000000u));
        label.setColour (juce::Label::textColourId, juce::Colour (0xffffffffu));
        return vxtest::paintToImage (400, 20, [&] (juce::Graphics& g) { look.drawLabel (g, label); });
    };
    // Starts of the separate glyph runs along the middle row of the name field (q = 100, so from x = 101).
    const auto runStarts = [] (const juce::Image& img)
    {
        std::vector<int> starts;
        bool inInk = false;
        for (int x = 101; x < 400; ++x)
        {
            const bool ink = img.getPixelAt (x, 10).getBrightness() > 0.5f;
            if (ink && ! inInk)
                starts.push_back (x);
            inInk = ink;
        }
        return starts;
    };

    const auto shortRuns = runStarts (render ("I I I"));
    const auto longRuns = runStarts (render (juce::String::repeatedString ("I ", 120) + "end.wav"));
    ASSERT_EQ (shortRuns.size(), 3u);
    ASSERT_GT (longRuns.size(), 3u);
    // Cut, not squeezed: the strokes keep the spacing they have in a short name, and only what fits shows.
    EXPECT_NEAR (longRuns[1] - longRuns[0], shortRuns[1] - shortRuns[0], 1);
    EXPECT_LT (longRuns.size(), 80u);
    EXPECT_GT (longRuns.size(), 20u);
}
