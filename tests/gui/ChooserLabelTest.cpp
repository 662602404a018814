/*
 * Exercises the combo-box, label and tab looks by calling their drawing and layout methods
 * directly on standalone components, then checks painted pixels, label layout, font heights and
 * size results. makeBox builds a numbered combo box with a grey background, white text, an
 * optional selection and an optional name; paintBox calls drawComboBox with a 20-pixel arrow area
 * at the right edge. Two further helpers measure the height of painted text ink and sort the
 * straight edges of an icon path, so that row icons can be checked for orientation. Several looks
 * choose their drawing by the box's name, the label's text or the selected index, and the tests
 * vary each of these.
 */
#include "GuiTestHelpers.h"
#include "gui/base/VxCLAF_Choosers.h"
#include "gui/base/VxCLAF_Labels.h"
#include "gui/base/VxCLAF_IconButtons.h"

namespace
{
using CB = juce::ComboBox;

// Items carry ids 1..items with their number as text; selectedIndex is zero-based, and a negative
// value leaves the box unselected.
std::unique_ptr<juce::ComboBox> makeBox (int w, int h, int items, int selectedIndex, const juce::String& name = {})
{
    auto box = std::make_unique<juce::ComboBox> (name);
    for (int i = 1; i <= items; ++i)
        box->addItem (juce::String (i), i);
    if (selectedIndex >= 0)
        box->setSelectedItemIndex (selectedIndex, juce::dontSendNotification);
    box->setSize (w, h);
    box->setColour (CB::backgroundColourId, juce::Colour (0xff808080u));
    box->setColour (CB::textColourId, juce::Colour (0xffffffffu));
    return box;
}

juce::Image paintBox (juce::ComboBox& box, juce::LookAndFeel& look)
{
    return vxtest::paintToImage (box.getWidth(), box.getHeight(), [&] (juce::Graphics& g)
    {
        // The arrow area is the rightmost 20 pixels at full height, and the button is not pressed.
        look.drawComboBox (g, box.getWidth(), box.getHeight(), false, box.getWidth() - 20, 0, 20, box.getHeight(), box);
    });
}

TEST (Choosers, ShapeBoxShowsWordsForTheLastThreeItems)
{
    VxCLAF_WaveMenu look;
    const auto word = [&] (int index)
    {
        auto box = makeBox (120, 40, 52, index);
        return paintBox (*box, look);
    };
    // item 50 (index 49) shows "Random": text in the content area, not a thin stroked curve
    const auto random = word (49);
    const auto table2 = word (51);
    const auto icon = word (0);
    // Item 50 is compared with item 52 (index 51) and item 1 (index 0); with tolerance 40, more
    // than 1 % of pixels must differ in each case.
    EXPECT_GT (vxtest::differingFraction (random, table2, 40), 0.01);
    EXPECT_GT (vxtest::differingFraction (random, icon, 40), 0.01);
}

TEST (Choosers, ShapeAndDivisionBoxesHideTheirLabelText)
{
    VxCLAF_WaveMenu wave;
    VxCLAF_DivMenu div;
    // The casts give the initializer list a single element type, so both looks run through the
    // same checks.
    for (juce::LookAndFeel* look : { (juce::LookAndFeel*) &wave, (juce::LookAndFeel*) &div })
    {
        auto box = makeBox (100, 30, 8, 2);
        juce::Label label;
        look->positionComboBoxText (*box, label);
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (4, 5, 75, 29));
        EXPECT_LT (label.getFont().getHeight(), 1.0f); // raised by the framework to its smallest height
        EXPECT_EQ (label.getJustificationType(), juce::Justification::topLeft);
        EXPECT_FLOAT_EQ (label.getMinimumHorizontalScale(), 0.1f);
    }
}

TEST (Choosers, ZeroSizeBoxesDrawOnlyArrows)
{
    VxCLAF_WaveMenu wave;
    VxCLAF_DivMenu div;
    VxCLAF_SliceMenu slice;
    VxCLAF_TableMenu table;
    for (juce::LookAndFeel* look : { (juce::LookAndFeel*) &wave, (juce::LookAndFeel*) &div, (juce::LookAndFeel*) &slice,
                                     (juce::LookAndFeel*) &table })
    {
        auto box = makeBox (0, 0, 8, 2, "shape");
        // nothing of the box, and no crash
        const auto img = vxtest::paintToImage (20, 20, [&] (juce::Graphics& g) { look->drawComboBox (g, 0, 0, false, 0, 0, 20, 20, *box); });
        EXPECT_EQ (img.getPixelAt (1, 1).getAlpha(), 0);

        // the arrows are drawn also without a box
        auto sized = makeBox (100, 30, 8, 2, "shape");
        // Passing width and height 0 together with a real button area from x = 80 to 100 isolates
        // what the look draws for the arrows.
        const auto arrowsOnly = vxtest::paintToImage (100, 30, [&] (juce::Graphics& g) { look->drawComboBox (g, 0, 0, false, 80, 0, 20, 30, *sized); });
        // The table look is left out of the arrows check; only the other three must leave ink.
        if (look != &table)
            EXPECT_FALSE (vxtest::inkBounds (arrowsOnly).isEmpty());
    }
}

TEST (Choosers, DisabledArrowAlpha)
{
    VxCLAF_WaveMenu look;
    auto box = makeBox (100, 30, 8, 2);
    const auto alphaOfArrows = [&]
    {
        const auto img = vxtest::paintToImage (100, 30, [&] (juce::Graphics& g) { look.drawComboBox (g, 0, 0, false, 80, 0, 20, 30, *box); });
        int maxAlpha = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 100; ++x)
                maxAlpha = juce::jmax (maxAlpha, (int) img.getPixelAt (x, y).getAlpha());
        return maxAlpha;
    };
    // Enabled arrows peak near alpha 128 (half opacity), and disabled ones near 77, about 0.3 of
    // full.
    EXPECT_NEAR (alphaOfArrows(), 128, 3);
    box->setEnabled (false);
    EXPECT_NEAR (alphaOfArrows(), 77, 3);
}

TEST (Choosers, StartSizeBoxSquareInsideAChoiceProperty)
{
    VxCLAF_StartSizeMenu look;
    auto box = makeBox (60, 20, 4, 0);
    box->setColour (CB::outlineColourId, juce::Colour (0xffff0000u));
    box->setColour (CB::backgroundColourId, juce::Colour (0x00000000u));
    const auto rounded = paintBox (*box, look);
    // On its own, the box leaves its corner pixel (0, 0) with alpha below 200, as a rounded
    // outline does.
    EXPECT_LT (rounded.getPixelAt (0, 0).getAlpha(), 200);

    struct Property : juce::ChoicePropertyComponent
    {
        Property() : juce::ChoicePropertyComponent ("Start") {}
    } property;
    // Once the box is a child of a ChoicePropertyComponent, the look draws a square outline that
    // reaches the corner.
    property.addAndMakeVisible (*box);
    const auto square = paintBox (*box, look);
    EXPECT_GT (square.getPixelAt (0, 0).getAlpha(), 100);
    // Detaches the box from the property before either one is destroyed.
    property.removeChildComponent (box.get());
}

TEST (Choosers, TableBoxByName)
{
    VxCLAF_TableMenu look;
    auto slice = makeBox (100, 30, 8, 2, "slice");
    auto other = makeBox (100, 30, 8, 2, "other");
    // Only the box named "slice" gets a real font, whose point height equals the integer
    // proportionOfHeight (0.65); any other name gets a height below 1.
    EXPECT_NEAR (look.getComboBoxFont (*slice).getHeightInPoints(), (float) slice->proportionOfHeight (0.65f), 1.0e-3f);
    EXPECT_LT (look.getComboBoxFont (*other).getHeight(), 1.0f);

    auto shape = makeBox (100, 30, 8, 2, "shape");
    const auto withIcon = paintBox (*shape, look);
    const auto withoutIcon = paintBox (*other, look);
    // The area where the "shape" box differs from the "other" box is where the icon appears; it
    // must be non-empty and end left of x = 72.
    const auto iconInk = vxtest::differenceBounds (withIcon, withoutIcon, 40);
    ASSERT_FALSE (iconInk.isEmpty());
    EXPECT_LT (iconInk.getRight(), 72); // the arrow area is the same in both
}

TEST (Choosers, AutoSliceItemSizes)
{
    VxCLAF_AutoSliceMenu look;
    int w = 0, h = 0;
    look.getIdealPopupMenuItemSize ("16", false, 20, w, h);
    // A normal item at standard height 20 is 30 tall, at height 0 it is 22 tall, and a separator
    // is 2 tall.
    EXPECT_EQ (h, 30);
    EXPECT_EQ (w, juce::Font (20.0f).getStringWidth ("16") + 60); // measured at the standard height
    look.getIdealPopupMenuItemSize ("16", false, 0, w, h);
    EXPECT_EQ (h, 22);
    look.getIdealPopupMenuItemSize ({}, true, 20, w, h);
    EXPECT_EQ (h, 2);
}

//==============================================================================
TEST (Labels, StepLedFrameThickness)
{
    VxCLAF_StepLedLabel look;
    // Each pair gives a label height and its expected frame thickness; for h = 4 the expectation
    // is capped at h / 2 = 2, because only the upper half is scanned.
    for (const auto [h, thickness] : { std::pair<int, int> { 20, 5 }, std::pair<int, int> { 4, 2 } })
    {
        juce::Label label;
        label.setSize (40, h);
        label.setColour (juce::Label::backgroundColourId, juce::Colour (0xffff0000u));
        const auto img = vxtest::paintToImage (40, h, [&] (juce::Graphics& g) { look.drawLabel (g, label); });
        int rows = 0;
        // Counts the opaque rows in the upper half of the centre column, which is the top frame
        // band.
        for (int y = 0; y < h / 2; ++y)
            rows += img.getPixelAt (20, y).getAlpha() > 200 ? 1 : 0;
        EXPECT_EQ (rows, juce::jmin (thickness, h / 2)) << h;
        // Where the top and bottom bands cannot meet (20 > 2 x 5), the middle row must be empty.
        if (h > 2 * thickness)
            EXPECT_EQ (img.getPixelAt (20, h / 2).getAlpha(), 0);
    }
}

TEST (Labels, RowIconsByText)
{
    VxCLAF_StepParamSvgLabel look;
    const auto render = [&] (const juce::String& text)
    {
        juce::Label label ({}, text);
        label.setSize (40, 30);
        label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff000000u));
        label.setColour (juce::Label::textColourId, juce::Colour (0xffffffffu));
        return vxtest::paintToImage (40, 30, [&] (juce::Graphics& g) { look.drawLabel (g, label); });
    };
    const auto blank = render ("nothing");
    // Each listed text must change more than 3 % of pixels compared with an unrecognised text,
    // which shows that an icon was drawn.
    for (const char* key : { "slice", "onoff", "div", "shape", "rev", "pitch", "prob", "atk", "gate", "lev", "lock" })
        EXPECT_GT (vxtest::differingFraction (render (key), blank, 40), 0.03) << key;
    // With an unrecognised text, the centre pixel stays the black background.
    EXPECT_TRUE (vxtest::pixelIs (blank, 20, 15, juce::Colour (0xff000000u), 0));
    EXPECT_LT (vxtest::differingFraction (render ("dice"), blank, 40), 0.0001); // the label has no die
}

TEST (Labels, SectionLabelKeepsTheContextFontForOtherTexts)
{
    VxCLAF_SectionLabel look;
    const auto render = [&] (const juce::String& text, juce::Font contextFont)
    {
        juce::Label label ({}, text);
        label.setSize (120, 30);
        label.setColour (juce::Label::textColourId, juce::Colour (0xffffffffu));
        return vxtest::paintToImage (120, 30, [&] (juce::Graphics& g) { g.setFont (contextFont); look.drawLabel (g, label); });
    };
    // PAN follows the font set on the graphics context, so the 10 and 24 sizes differ, while
    // OUTPUT barely changes between them.
    EXPECT_GT (vxtest::differingFraction (render ("PAN", juce::Font (10.0f)), render ("PAN", juce::Font (24.0f)), 40), 0.01);
    EXPECT_LT (vxtest::differingFraction (render ("OUTPUT", juce::Font (10.0f)), render ("OUTPUT", juce::Font (24.0f)), 40), 0.0001);
}

TEST (Tabs, BestWidthLimits)
{
    VxCLAF_TabbedComp look;
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.addTab ("  ", juce::Colours::grey, -1); // blank once trimmed (the bar refuses an empty name)
    bar.addTab (juce::String::repeatedString ("W", 200), juce::Colours::grey, -1);
    bar.addTab ("FX", juce::Colours::grey, -1);
    // A blank name gets 60 and the 200-character name gets 120 at depth 4; FX measures its text in
    // a 36-pixel font, minus 2, clamped to 60..900.
    EXPECT_EQ (look.getTabButtonBestWidth (*bar.getTabButton (0), 30), 60);
    EXPECT_EQ (look.getTabButtonBestWidth (*bar.getTabButton (1), 4), 120);
    EXPECT_EQ (look.getTabButtonBestWidth (*bar.getTabButton (2), 30),
               juce::jlimit (60, 900, (int) (juce::Font (36.0f).getStringWidthFloat ("FX") - 2.0f)));
    EXPECT_EQ (look.getTabButtonOverlap (17), -1);
    EXPECT_EQ (look.getTabButtonSpaceAroundImage(), 0);
}

TEST (Tabs, BackTabsDarkenDownwardsAndTheFrontIsFlat)
{
    VxCLAF_TabbedComp look;
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.setLookAndFeel (&look);
    const juce::Colour bkg (0xff808080u);
    bar.addTab ("SLICER", bkg, -1);
    bar.addTab ("FX", bkg, -1);
    bar.setBounds (0, 0, 300, 30);
    // Tab 0 becomes the front tab, which makes tab 1 a back tab.
    bar.setCurrentTabIndex (0, false);

    auto* back = bar.getTabButton (1);
    const auto area = back->getActiveArea();
    const auto img = vxtest::paintToImage (back->getWidth(), back->getHeight(), [&] (juce::Graphics& g) { look.drawTabButton (*back, g, false, false); });
    // The back tab runs from bkg.darker (0.1) on its top row to bkg.darker (0.35) on its bottom
    // row, checked one pixel inside the active area's left edge.
    EXPECT_TRUE (vxtest::pixelIs (img, area.getX() + 1, area.getY(), bkg.darker (0.1f), 3));
    EXPECT_TRUE (vxtest::pixelIs (img, area.getX() + 1, area.getBottom() - 1, bkg.darker (0.35f), 6));

    auto* front = bar.getTabButton (0);
    const auto frontImg = vxtest::paintToImage (front->getWidth(), front->getHeight(), [&] (juce::Graphics& g) { look.drawTabButton (*front, g, false, false); });
    const auto fa = front->getActiveArea();
    // The front tab is the plain background colour at both its top and bottom.
    EXPECT_TRUE (vxtest::pixelIs (frontImg, fa.getX() + 1, fa.getY(), bkg, 1));
    EXPECT_TRUE (vxtest::pixelIs (frontImg, fa.getX() + 1, fa.getBottom() - 1, bkg, 1));
    bar.setLookAndFeel (nullptr);
}

TEST (Tabs, AreaBehindFrontButton)
{
    VxCLAF_TabbedComp look;
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.setColour (juce::TabbedButtonBar::tabOutlineColourId, juce::Colour (0xffff0000u));
    const auto img = vxtest::paintToImage (200, 40, [&] (juce::Graphics& g) { look.drawTabAreaBehindFrontButton (bar, g, 200, 40); });
    EXPECT_TRUE (vxtest::pixelIs (img, 100, 39, juce::Colour (0xffff0000u), 0)); // line along the bottom edge
    // In a 40-pixel height the lowest 15 % is rows 34 to 39, so row 30 stays clear and row 37 is
    // shaded.
    EXPECT_EQ (img.getPixelAt (100, 30).getAlpha(), 0);                         // shadow only over the lowest 15 %
    EXPECT_GT (img.getPixelAt (100, 37).getAlpha(), 0);
}
} // namespace

namespace
{
// Height in pixels of the ink a label's text leaves when drawn in its own font and bounds.
int digitInkHeight (const juce::Label& label, const juce::String& text)
{
    const auto img = vxtest::paintToImage (label.getWidth(), label.getHeight(), [&] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        g.setFont (label.getFont());
        // Draws with the label's own font, bounds and justification and without ellipses, so the
        // ink sits where the label's text would.
        g.drawText (text, label.getLocalBounds(), label.getJustificationType(), false);
    });
    return vxtest::inkBounds (img, 100).getHeight();
}
} // namespace

// The text boxes' labels are set at the point height the look gives (a font height of that size left the
// digits 28 % small: 5-pixel digits in a 22-pixel box).
TEST (Choosers, BoxTextIsBuiltAtItsPointHeight)
{
    VxCLAF_SliceMenu slice;
    VxCLAF_TableMenu table;
    VxCLAF_StartSizeMenu startSize;
    VxCLAF_ChainerStepMenu chainer;
    VxCLAF_AutoSliceMenu autoSlice;

    struct Case { const char* look; juce::LookAndFeel* lf; const char* name; float proportion; };
    // Each case gives the look, the box name that selects its text font, and the share of box
    // height expected as the point height; the table look needs the name "slice" to get a real
    // font.
    const Case cases[] {
        { "slice", &slice, "", 0.5f },         { "table", &table, "slice", 0.65f }, { "start/size", &startSize, "", 0.49f },
        { "chainer", &chainer, "", 0.49f },    { "auto-slice", &autoSlice, "", 0.7f },
    };

    for (const auto& c : cases)
    {
        for (int h : { 22, 40 })
        {
            SCOPED_TRACE (testing::Message() << c.look << " at height " << h);
            auto box = makeBox (120, h, 16, 7, c.name);
            juce::Label label;
            c.lf->positionComboBoxText (*box, label);

            // For example, h = 22 with 0.5 gives 11 points, and h = 40 with 0.7 gives 28.
            const float points = (float) box->proportionOfHeight (c.proportion);
            EXPECT_NEAR (label.getFont().getHeightInPoints(), points, 0.01f);
            // Both the label font from positionComboBoxText and getComboBoxFont must carry that
            // point height, not a pixel height of the same size.
            EXPECT_NEAR (c.lf->getComboBoxFont (*box).getHeightInPoints(), points, 0.01f);

            // Saira's digits stand about 0.7 of the point height tall.
            const int ink = digitInkHeight (label, "8");
            // At 11 points the ink must be at least 6 pixels ((int) 6.82) and at most 10 (ceil 8.8
            // + 1).
            EXPECT_GE (ink, (int) (0.62f * points)) << "digits " << ink << " px";
            EXPECT_LE (ink, (int) std::ceil (0.8f * points) + 1);
        }
    }
}

// The OPEN, CLOSED and loudspeaker row icons are turned by 7 pi / 4 when drawn; their art is drawn turned the
// other way, so what shows reads upright: its straight edges run level and plumb, not at 45 degrees.
TEST (Labels, TurnedRowIconsReadUpright)
{
    // Share of the long straight edges that run level or plumb, and whether the longest one does.
    struct Edges { double share; bool longestStraight; };
    // Walks the path's elements, tracking the current point and the subpath start, so that
    // closePath is measured as a line back to that start.
    const auto edges = [] (const juce::Path& p)
    {
        int lines = 0, straight = 0;
        float longest = 0.0f;
        bool longestStraight = false;
        // Edges shorter than 5 % of the larger bounds dimension are ignored, which is 3 pixels for
        // a 60-pixel icon.
        const float minLength = 0.05f * juce::jmax (p.getBounds().getWidth(), p.getBounds().getHeight());
        juce::Path::Iterator it (p);
        float x = 0, y = 0, startX = 0, startY = 0;
        while (it.next())
        {
            if (it.elementType == juce::Path::Iterator::startNewSubPath)
            {
                x = startX = it.x1;
                y = startY = it.y1;
                continue;
            }
            float nx = x, ny = y;
            bool isLine = false;
            if (it.elementType == juce::Path::Iterator::lineTo) { nx = it.x1; ny = it.y1; isLine = true; }
            else if (it.elementType == juce::Path::Iterator::closePath) { nx = startX; ny = startY; isLine = true; }
            else if (it.elementType == juce::Path::Iterator::quadraticTo) { nx = it.x2; ny = it.y2; }
            else if (it.elementType == juce::Path::Iterator::cubicTo) { nx = it.x3; ny = it.y3; }

            // Arcs come as many short lines: only the long straight edges count.
            const float dx = std::abs (nx - x), dy = std::abs (ny - y), len = std::hypot (dx, dy);
            // Curves only move the current point; only lines and closing edges longer than
            // minLength are sorted.
            if (isLine && len > minLength)
            {
                // An edge counts as level or plumb when one of its components is below 3 % of its
                // length, about 1.7 degrees off axis.
                const bool levelOrPlumb = dx < 0.03f * len || dy < 0.03f * len;
                ++lines;
                straight += levelOrPlumb ? 1 : 0;
                if (len > longest)
                {
                    longest = len;
                    longestStraight = levelOrPlumb;
                }
            }
            x = nx;
            y = ny;
        }
        // A path with no counted edge yields a share of 0, which fails any positive threshold.
        return Edges { lines > 0 ? (double) straight / lines : 0.0, longestStraight };
    };

    // The signs are all level and plumb strokes; the loudspeaker has its slanted cone and the arcs' ends, but
    // its longest edge, the back of the cone, stands plumb.
    for (auto [key, share] : { std::pair { "atk", 0.8 }, std::pair { "gate", 0.8 }, std::pair { "lev", 0.3 } })
    {
        SCOPED_TRACE (key);
        juce::Path icon;
        juce::Rectangle<float> area;
        // The icon is built for each key inside a 60 x 60 box, and the call must succeed.
        ASSERT_TRUE (vxRowIcon (key, { 0.0f, 0.0f, 60.0f, 60.0f }, false, icon, area));
        const auto e = edges (icon);
        EXPECT_GT (e.share, share);
        EXPECT_TRUE (e.longestStraight);
    }

    // Drawn by the label look: the OPEN and CLOSED signs are wider than tall, as a level sign is (turned by
    // 45 degrees they would fill a square).
    VxCLAF_StepParamSvgLabel look;
    for (const char* key : { "atk", "gate" })
    {
        juce::Label label ({}, key);
        label.setSize (80, 80);
        // A transparent background means the ink bounds cover only the drawn sign.
        label.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000u));
        label.setColour (juce::Label::textColourId, juce::Colour (0xffffffffu));
        const auto ink = vxtest::inkBounds (vxtest::paintToImage (80, 80, [&] (juce::Graphics& g) { look.drawLabel (g, label); }));
        EXPECT_GT ((double) ink.getWidth() / ink.getHeight(), 1.08) << key << " " << ink.toString();
    }
}
