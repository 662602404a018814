/*
 * Checks by pixel what the browser's look classes paint: a preview button dimmed when disabled, a
 * stop button with only an icon, file rows whose highlight and extra columns depend on x offset
 * and row width, and an auto-preview toggle that ignores its button's text. Each test renders into
 * an image through the shared test helpers, then compares single pixels, ink bounds, or how far
 * pixels have moved towards white.
 */
#include <gtest/gtest.h>

#include "gui/editor/VxCLAF_FileBrowserComp.h"
#include "GuiTestHelpers.h"

namespace
{
// How far a pixel has moved from the background towards white (0 none, 1 white).
float whiteness (juce::Colour pixel, juce::Colour background)
{
    // Uses the green channel alone; e.g. a background green of 105 gives a span of 150, so a pixel
    // green of 180 scores 0.5 and one darker than the background scores below zero.
    const auto span = 255.0f - (float) background.getGreen();
    return ((float) pixel.getGreen() - (float) background.getGreen()) / span;
}

// The strongest whiteness inside an area.
float strongest (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    // Starts at zero, so an area only darker than the background reports 0 rather than a negative
    // value.
    float best = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = juce::jmax (best, whiteness (image.getPixelAt (x, y), background));
    return best;
}

// Builds the tree a row is drawn against, plus the look that draws it, without showing any
// component.
struct RowRig
{
    RowRig()
    {
        // Every row draw is handed this tree, and the highlight set here is the colour the tests
        // compare pixels against.
        tree.setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, highlight);
        tree.setColour (juce::DirectoryContentsDisplayComponent::textColourId, juce::Colours::black);
        tree.setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, juce::Colours::white);
    }

    // Renders one 22-pixel-high row of the given width for the fixed file a.wav with its size and
    // date strings; only width, folder and selection vary between calls.
    juce::Image row (int width, bool directory, bool selected)
    {
        return vxtest::paintToImage (width, 22, [&] (juce::Graphics& g) {
            look.drawFileBrowserRow (g, width, 22, juce::File ("/x/a.wav"), "a.wav", nullptr, "12.3 KB",
                                     "01 Jan '26 10:00", directory, selected, 0, tree);
        });
    }

    const juce::Colour highlight { 0xffdf5514u };
    // Order matters: the list is built on this thread and the tree on the list, since members are
    // constructed top to bottom and destroyed in reverse.
    juce::TimeSliceThread thread { "rows" };
    juce::DirectoryContentsList list { nullptr, thread };
    juce::FileTreeComponent tree { list };
    VxCLAF_FileBrowserComp look;
};
} // namespace

TEST (FileBrowserLooks, DisabledPreviewDrawsIconAndTextAtAThirdOfTheirAlpha)
{
    VxCLAF_BrowserFlatButton look;
    vxtest::ScopedDefaultLook scoped (look);
    const juce::Colour base (0xff626a6au);
    juce::TextButton button ("Preview");
    button.setBounds (0, 0, 104, 32);
    button.setColour (juce::TextButton::buttonColourId, base);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    const auto enabled = vxtest::renderButtonPasses (look, button);
    button.setEnabled (false);
    const auto disabled = vxtest::renderButtonPasses (look, button);

    // Icon in the left third, text in the right part.
    const juce::Rectangle<int> iconArea (0, 0, 34, 30), textArea (40, 0, 64, 30);
    // Dividing disabled by enabled cancels out the brightness of icon and text, so a ratio near
    // 0.3 means each is drawn at about a third of its enabled alpha.
    const auto iconOn = strongest (enabled, iconArea, base), iconOff = strongest (disabled, iconArea, base);
    const auto textOn = strongest (enabled, textArea, base), textOff = strongest (disabled, textArea, base);
    EXPECT_NEAR (iconOn, 0xaa / 255.0f, 0.05f);
    EXPECT_NEAR (iconOff / iconOn, 0.3f, 0.05f);
    EXPECT_GT (textOn, 0.9f);
    EXPECT_NEAR (textOff / textOn, 0.3f, 0.05f);

    // "Stop" shows its icon only, centred, and no text.
    juce::TextButton stop ("Stop");
    stop.setBounds (0, 0, 34, 32);
    stop.setColour (juce::TextButton::buttonColourId, base);
    const auto stopImage = vxtest::renderButtonPasses (look, stop);
    // On a 34-pixel-wide button this area sits around the middle, where the icon alone should
    // show.
    EXPECT_GT (strongest (stopImage, { 12, 12, 10, 8 }, base), 0.5f);
}

TEST (FileBrowserLooks, RowHighlightStartsAt32AndColumnsShowOnlyOnWideFileRows)
{
    RowRig rig;
    const auto selected = rig.row (300, false, true);
    // Pixel 32 is highlighted and 31 is not, so the fill starts exactly at x 32 and reaches the
    // right edge and bottom.
    EXPECT_TRUE (vxtest::pixelIs (selected, 32, 1, rig.highlight));
    EXPECT_TRUE (vxtest::pixelIs (selected, 299, 20, rig.highlight));
    EXPECT_FALSE (vxtest::coloursNear (selected.getPixelAt (31, 1), rig.highlight, 30));
    EXPECT_FALSE (vxtest::coloursNear (selected.getPixelAt (0, 20), rig.highlight, 30));

    // Name only: nothing drawn right of the short name.
    for (auto [width, directory] : { std::pair { 450, false }, std::pair { 600, true } })
    {
        // A 450-wide file row and a 600-wide folder row both keep all ink left of 150, so neither
        // shows size or date.
        const auto ink = vxtest::inkBounds (rig.row (width, directory, false));
        EXPECT_LT (ink.getRight(), 150) << width;
    }

    // Wide file rows: size and date in dark grey, right-aligned up to 8 pixels from the edge.
    const auto wide = rig.row (451, false, false);
    const auto ink = vxtest::inkBounds (wide);
    EXPECT_GT (ink.getRight(), 430);
    // The right edge is exclusive, so 444 allows a last inked column of 443, eight pixels inside
    // the 451-pixel row.
    EXPECT_LE (ink.getRight(), 451 - 8 + 1);
    bool grey = false;
    // Scans the right part of the row for any pixel within 12 of dark grey, which finds the size
    // or date text.
    for (int x = 316; x < 451 && ! grey; ++x)
        for (int y = 0; y < 22 && ! grey; ++y)
            grey = vxtest::coloursNear (wide.getPixelAt (x, y), juce::Colours::darkgrey, 12);
    EXPECT_TRUE (grey);
}

TEST (FileBrowserLooks, AutoPrevAlwaysSaysAutoPrevAndFillsWhenOn)
{
    VxCLAF_AutoPrevButton look;
    vxtest::ScopedDefaultLook scoped (look);
    juce::TextButton a ("Auto Prev"), b ("something else");
    for (auto* button : { &a, &b })
    {
        button->setBounds (0, 0, 56, 20);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff454a4au));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffe1e1d6u));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xffe1e1d6u));
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xff473028u));
    }
    const auto imageA = vxtest::renderButtonPasses (look, a);
    // The second button's text differs, yet the two images must match, so the look draws the same
    // label whatever the button says.
    EXPECT_EQ (vxtest::differingFraction (imageA, vxtest::renderButtonPasses (look, b), 2), 0.0);

    a.setToggleState (true, juce::dontSendNotification);
    const auto on = vxtest::renderButtonPasses (look, a);
    // Once toggled on, a point near the left edge takes the on colour; the earlier off image is
    // almost transparent there.
    EXPECT_TRUE (vxtest::pixelIs (on, 3, 10, juce::Colour (0xffe1e1d6u)));
    EXPECT_LT (imageA.getPixelAt (3, 10).getAlpha(), 10);
}
