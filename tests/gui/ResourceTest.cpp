/*
 * Parses each SVG icon compiled into BinaryData and paints it, centred, into a 64 by 64 image
 * through the shared test helpers, then measures where its ink lands.
 */
#include "GuiTestHelpers.h"

#include <BinaryData.h>

namespace
{
// The SVG icons the panels parse at run time: each gives a drawable with visible white content.
TEST (Resources, EmbeddedSvgIconsParse)
{
    const struct { const char* data; int size; } icons[] = {
        { BinaryData::folder_svg_svg, BinaryData::folder_svg_svgSize },
        { BinaryData::file_svg_svg, BinaryData::file_svg_svgSize },
        { BinaryData::hammer_svg_svg, BinaryData::hammer_svg_svgSize },
    };
    for (const auto& icon : icons)
    {
        // The table keeps each size as int, so it is cast for the size_t parameter.
        auto drawable = juce::Drawable::createFromImageData (icon.data, (size_t) icon.size);
        ASSERT_NE (drawable, nullptr);
        const auto img = vxtest::paintToImage (64, 64, [&] (juce::Graphics& g)
        {
            drawable->drawWithin (g, { 0.0f, 0.0f, 64.0f, 64.0f }, juce::RectanglePlacement::centred, 1.0f);
        });
        const auto ink = vxtest::inkBounds (img);
        EXPECT_GT (ink.getWidth(), 20);
        EXPECT_GT (ink.getHeight(), 20);
        // Samples one pixel just inside the top edge of the ink at its centre column and one just
        // inside its left edge at its centre row; the summed brightness is above zero only if at
        // least one of them is not black.
        EXPECT_GT (img.getPixelAt (ink.getCentreX(), ink.getY() + 1).getBrightness() + img.getPixelAt (ink.getX() + 1, ink.getCentreY()).getBrightness(), 0.0f);
    }
}
} // namespace
