#include "SampleViewFixture.h"

using namespace sampleview;

namespace
{
juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

std::vector<int> whiteColumns (const juce::Image& image)
{
    std::vector<int> cols;
    const int y = image.getHeight() / 2;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y).getAlpha() > 250 && image.getPixelAt (x, y).getBrightness() > 0.99f)
            cols.push_back (x);
    return cols;
}
} // namespace

TEST (PlayPositionOverlay, DrawsNothingForASecondThenOneColumnPerVoice)
{
    std::vector<float> positions { 0.1f, 0.5f, 0.75f };
    int polls = 0;
    PlaybackPosOverlay overlay ([&] { ++polls; return positions; });
    overlay.setBounds (0, 0, 1000, 100);

    pumpMessages (300);
    EXPECT_FALSE (overlay.hasStarted());
    EXPECT_EQ (polls, 0);
    EXPECT_TRUE (whiteColumns (render (overlay)).empty());

    pumpMessages (900);
    ASSERT_TRUE (overlay.hasStarted());
    EXPECT_GT (polls, 0);
    EXPECT_EQ (whiteColumns (render (overlay)), (std::vector<int> { 100, 500, 750 }));
    // Lines run from 1 % to 99 % of the height.
    const auto image = render (overlay);
    EXPECT_EQ (image.getPixelAt (500, 0).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (500, 50).getAlpha(), 250);

    // The lines follow the width (the zoomed content) and each poll.
    overlay.setBounds (0, 0, 3000, 100);
    positions = { 0.3333f, std::numeric_limits<float>::quiet_NaN(), 1.5f };
    overlay.timerCallback();
    EXPECT_EQ (whiteColumns (render (overlay)), (std::vector<int> { (int) (3000.0 * (double) 0.3333f) }));

    positions.clear();
    overlay.timerCallback();
    EXPECT_TRUE (overlay.getLinePath().isEmpty());
    EXPECT_TRUE (whiteColumns (render (overlay)).empty());
}

TEST (PlayPositionOverlay, ViewDestroyedWithinTheFirstSecondIsSafe)
{
    for (int i = 0; i < 3; ++i)
    {
        ViewRig rig;
        rig.positions = { 0.5f };
        pumpMessages (50);
    }
    pumpMessages (1100);

    ViewRig rig;
    rig.positions = { 0.25f, 0.5f };
    pumpMessages (1150);
    auto& o = rig.view->getPlayPosOverlay();
    ASSERT_TRUE (o.hasStarted());
    EXPECT_EQ (whiteColumns (render (o)),
               (std::vector<int> { (int) (o.getWidth() * (double) 0.25f), (int) (o.getWidth() * (double) 0.5f) }));
}
