// The About and sample-missing windows.
#include "EditorHarness.h"
#include <gtest/gtest.h>

using namespace vxed;

TEST (MessageWindows, AboutWindowInsetsAndClickHidesIt)
{
    EditorHarness h;
    h.ed().showMessageWindow ("Vandra\n \nline three");
    auto* about = h.ed().getMessageWindow();
    ASSERT_NE (about, nullptr);
    EXPECT_EQ (about->getBounds(), h.ed().getLocalBounds());
    // The panel is 660 x 222 at x and y 258. The text area is inset 33 from its left, right and
    // top (258 + 33 = 291, 660 - 66 = 594), and fontBase equals the text area's height of 141.
    EXPECT_EQ (about->panelRect, juce::Rectangle<int> (258, 258, 660, 222));
    EXPECT_EQ (about->textRect, juce::Rectangle<int> (291, 291, 594, 141));
    EXPECT_EQ (about->fontBase, 141);
    EXPECT_TRUE (about->isVisible());
    // In front of everything but the corner resizer, which stays on top.
    for (auto* c : h.ed().getChildren())
        if (c != about && ! c->isAlwaysOnTop())
            EXPECT_LT (h.ed().getIndexOfChildComponent (c), h.ed().getIndexOfChildComponent (about));

    const auto image = h.snapshot();
    // (100,100) lies outside the panel and shows the black backdrop. (262,262) is 4 pixels inside
    // the panel's corner and shows its fill.
    EXPECT_TRUE (vxtestPixelNear (image, 100, 100, juce::Colours::black));
    EXPECT_TRUE (vxtestPixelNear (image, 262, 262, juce::Colour (0xff242021)));

    clickOn (*about, { 10.0f, 10.0f });
    EXPECT_FALSE (about->isVisible());
    // A click hides the window and moves it to the back of the editor's children rather than
    // deleting it.
    EXPECT_EQ (h.ed().getChildComponent (0), about);
    // It stays owned until the next one replaces it.
    EXPECT_EQ (h.ed().getMessageWindow(), about);

    juce::Component::SafePointer<juce::Component> old (about);
    h.ed().showMessageWindow ("again");
    // Showing a new message deletes the old window, which the SafePointer then reads as null, and
    // leaves one window in the editor.
    EXPECT_EQ (old, nullptr);
    ASSERT_NE (h.ed().getMessageWindow(), nullptr);
    EXPECT_TRUE (h.ed().getMessageWindow()->isVisible());
    EXPECT_EQ (vxed::findAll<VxMessageWindow> (h.ed()).size(), 1u);
}

TEST (MessageWindows, SampleMissingWindowLayout)
{
    VxSampleMissingWindow w ("kick.wav is missing. Please select it manually.", juce::Colour (0xff242021),
                             juce::Colour (0xffeae8d3), {}, {}, {}, {});
    w.setSize (1176, 738);
    EXPECT_EQ (w.panelRect, juce::Rectangle<int> (258, 258, 660, 222));
    // The panel is the same as About's, but the text moves up to y 260, and the buttons start 2
    // below its bottom (260 + 141 = 401, then 403).
    EXPECT_EQ (w.textRect, juce::Rectangle<int> (291, 260, 594, 141));
    EXPECT_EQ (w.selectButton.getBounds(), juce::Rectangle<int> (381, 403, 148, 42));
    // Select starts 90 in from the text's left (381 - 291) and Cancel ends 90 before its right
    // (885 - 795). The check below compares those two gaps within 1 pixel.
    EXPECT_EQ (w.cancelButton.getBounds(), juce::Rectangle<int> (647, 403, 148, 42));
    EXPECT_EQ (w.selectButton.getButtonText(), "Select");
    EXPECT_EQ (w.cancelButton.getButtonText(), "Cancel");
    EXPECT_EQ (w.selectButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffeae8d3));
    EXPECT_EQ (w.selectButton.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffeae8d3).darker (1.9f));
    // The pair is centred under the text.
    EXPECT_LE (std::abs ((w.selectButton.getX() - w.textRect.getX()) - (w.textRect.getRight() - w.cancelButton.getRight())), 1);

    // A message of more than ten lines stays inside the panel.
    juce::String longText;
    for (int i = 0; i < 30; ++i)
        longText << "line " << i << "\n";
    VxMessageWindow m (longText, juce::Colour (0xff242021), juce::Colour (0xffeae8d3), {}, {}, {}, {});
    m.setSize (1176, 738);
    juce::Image image (juce::Image::ARGB, 1176, 738, true);
    {
        juce::Graphics g (image);
        m.paintEntireComponent (g, false);
    }
    // Rows 250 and 490 lie just above (258) and below (480) the panel. Staying black there shows
    // the thirty lines are clipped to the panel.
    for (int x = 0; x < 1176; x += 3)
    {
        EXPECT_TRUE (vxtestPixelNear (image, x, 250, juce::Colours::black)) << x << " " << image.getPixelAt (x, 250).toDisplayString (true);
        EXPECT_TRUE (vxtestPixelNear (image, x, 490, juce::Colours::black)) << x << " " << image.getPixelAt (x, 490).toDisplayString (true);
    }
}
