// The header bar: layout, preset name, undo and redo, the save confirmation.
#include "EditorHarness.h"
#include "ProcessorWaits.h"
#include <gtest/gtest.h>

using namespace vxed;

namespace
{
// Clicks Save and stops running the message loop once the confirmation box is up: headless, the process is never
// in front, so the box closes itself 200 ms on, which a fixed time can pass on a loaded machine.
juce::CallOutBox* openConfirmation (EditorHarness& h)
{
    // The click's own handler, run at once and not through the message loop: JUCE closes a call-out box 200 ms
    // after it opened when no window of this process has the focus (as in these tests), and a loaded machine can
    // spend that long in one turn of the loop, so a box waited for may be gone before it is seen.
    h.ed().getHeaderBar().saveButton.onClick();
    return h.first<juce::CallOutBox>();
}
} // namespace

TEST (HeaderBar, ButtonRangesAtWidth1000)
{
    VxPluginMenuPanel bar;
    bar.setSize (1000, 24);
    const std::tuple<juce::TextButton*, int, int> expected[] = {
        { &bar.versionLabel, 27, 127 }, { &bar.menuButton, 249, 317 }, { &bar.presetButton, 323, 588 },
        { &bar.presetLeft, 592, 615 },  { &bar.presetRight, 619, 642 }, { &bar.saveButton, 648, 712 },
        { &bar.saveAsButton, 718, 803 }, { &bar.undoButton, 853, 911 }, { &bar.redoButton, 917, 975 },
    };
    for (const auto& [button, left, right] : expected)
    {
        EXPECT_EQ (button->getX(), left) << button->getButtonText();
        EXPECT_EQ (button->getRight(), right) << button->getButtonText();
    }
    EXPECT_EQ (bar.presetButton.getY(), 1);
    EXPECT_EQ (bar.presetButton.getHeight(), 22);
    EXPECT_EQ (bar.undoButton.getY(), 2);
    EXPECT_EQ (bar.undoButton.getHeight(), 21);

    // The right arrow is the left one mirrored about its own centre, so it points right.
    EXPECT_EQ (bar.presetRight.getButtonText(), "<");
    const auto t = bar.presetRight.getTransform();
    EXPECT_FLOAT_EQ (t.mat00, -1.0f);
    bool self = true, children = true;
    bar.versionLabel.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
}

TEST (HeaderBar, ButtonsCarryTheirIdsTextsAndTooltips)
{
    VxPluginMenuPanel bar;
    const std::tuple<juce::TextButton*, const char*, const char*, const char*> expected[] = {
        { &bar.versionLabel, "ver 1.5.1", "", "" },
        { &bar.menuButton, "Menu", "menu", "Menu  :  opens the plugin menu" },
        { &bar.presetButton, "Preset", "preset", "Preset  :  " },
        { &bar.presetLeft, "<", "preset_left", "Preset Select Arrow  :  " },
        { &bar.presetRight, "<", "preset_right", "Preset Select Arrow  :  " },
        { &bar.saveButton, "Save", "save", "Save  :  overwrites current active preset" },
        { &bar.saveAsButton, "Save as", "saveas", "Save as  :  creats a preset with a new name" },
        { &bar.undoButton, "Undo", "undo", "Undo  :  negates the last edit" },
        { &bar.redoButton, "Redo", "redo", "Redo  :  negates the last redo" },
    };
    for (const auto& [button, text, id, tip] : expected)
    {
        EXPECT_EQ (button->getButtonText(), text);
        EXPECT_EQ (button->getComponentID(), id);
        EXPECT_EQ (button->getTooltip(), tip);
        EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff3a3a3a));
    }
}

TEST (HeaderBar, PresetNameFollowsItsValue)
{
    EditorHarness h;
    auto& bar = h.ed().getHeaderBar();
    EXPECT_EQ (bar.presetButton.getButtonText(), "Preset");
    h.proc().presetName.setValue ("Bass");
    h.pump (20);
    EXPECT_EQ (bar.presetButton.getButtonText(), "Bass");
    h.proc().presetName.setValue ("");
    h.pump (20);
    EXPECT_EQ (bar.presetButton.getButtonText(), "Bass");
    h.proc().presetName.setValue ("Bass*");
    h.pump (20);
    EXPECT_EQ (bar.presetButton.getButtonText(), "Bass*");

    // A parameter edit marks the preset as tweaked 300 ms later.
    h.proc().presetName.setValue ("Lead");
    h.pump (20);
    h.proc().setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindPitch, 1), 50.0f);
    EXPECT_TRUE (pumpUntil ([&bar] { return bar.presetButton.getButtonText() == "Lead*"; }));
    EXPECT_EQ (bar.presetButton.getButtonText(), "Lead*");
}

TEST (HeaderBar, UndoAndRedoButtonsUndoAndRedoAParameterChange)
{
    EditorHarness h;
    auto& p = h.proc();
    const auto index = Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindPitch, 4);
    ASSERT_TRUE (pumpUntilSettled (p));
    p.setNewTransaction();
    p.setValueToValueTree (index, 70.0f);
    // The undo step closes 60 ms after the change.
    ASSERT_TRUE (pumpUntilTimersRan (p, { VandraAudioProcessor::timerUndoTransaction }));
    float v = 0.0f;
    auto& bar = h.ed().getHeaderBar();
    h.slicerPage().openCloseSliceArranger (true);

    h.click (bar.undoButton);
    p.getValueFromValueTree (v, index);
    EXPECT_EQ (v, 48.0f);
    h.click (bar.redoButton);
    p.getValueFromValueTree (v, index);
    EXPECT_EQ (v, 70.0f);
}

TEST (HeaderBar, ButtonsWithoutAnEditorDoNothing)
{
    VxPluginMenuPanel bar;
    bar.setSize (800, 24);
    for (auto* b : { &bar.menuButton, &bar.presetButton, &bar.presetLeft, &bar.presetRight, &bar.saveButton,
                     &bar.saveAsButton, &bar.undoButton, &bar.redoButton })
        b->triggerClick();
    pumpMessages (30);
    EXPECT_EQ (vxed::find<juce::CallOutBox> (bar), nullptr);
}

TEST (HeaderBar, SaveAsksForConfirmationInACallOutBox)
{
    EditorHarness h;
    auto* box = openConfirmation (h);
    ASSERT_NE (box, nullptr);
    auto* window = vxed::find<VxOverWritePresetWndw> (*box);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWidth(), 223);  // trunc (0.19 x 1176)
    EXPECT_EQ (window->getHeight(), 117); // trunc (0.1 x 1176)
    EXPECT_EQ (window->message, "Overwrite existing file?");

    // Layout of the window's text and buttons.
    EXPECT_EQ (window->textRect, juce::Rectangle<int> (17, 24, 189, 18));
    const auto d = 24 + 18 + 1, hh = 117 - 1 - d, l = (int) (0.3f * (float) hh), h2 = hh - 2 * l, m = (int) (0.1f * (float) h2);
    const auto o = (int) (0.1f * 223.0f), w = (int) (0.41f * (float) (223 - 2 * o));
    EXPECT_EQ (window->overwriteButton.getBounds(), juce::Rectangle<int> (o, d + l + m, w, h2 - m));
    EXPECT_EQ (window->saveAsNewButton.getBounds(), juce::Rectangle<int> (223 - o - w, d + l + m, w, h2 - m));
    EXPECT_EQ (window->overwriteButton.getCommandID(), 0);
    EXPECT_EQ (window->saveAsNewButton.getCommandID(), 1);

    // A choice closes the box.
    window->exitWndw (&window->saveAsNewButton);
    EXPECT_TRUE (pumpUntil ([&h] { return h.first<juce::CallOutBox>() == nullptr; }));
}

TEST (HeaderBar, ClosingTheEditorWithTheConfirmationOpenLeavesNothingBehind)
{
    EditorHarness h;
    ASSERT_NE (openConfirmation (h), nullptr);
    h.close();
    h.pump (50);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

namespace
{
// The pixels a button's text covers: the button drawn with and without it.
juce::Rectangle<int> textInk (juce::TextButton& button)
{
    auto shot = [&button] { return button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f); };
    const auto with = shot();
    const auto text = button.getButtonText();
    button.setButtonText ({});
    const auto without = shot();
    button.setButtonText (text);
    juce::Rectangle<int> ink;
    for (int y = 0; y < with.getHeight(); ++y)
        for (int x = 0; x < with.getWidth(); ++x)
        {
            const auto a = with.getPixelAt (x, y), b = without.getPixelAt (x, y);
            if (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) > 90)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        }
    return ink;
}
} // namespace

// "Overwrite" and "Save as new" sit inside their buttons with a margin on both sides, in one text size, at every
// window size from 0.4 to 8 times the base (the menu's 50 to 200 % among them).
TEST (HeaderBar, ConfirmationButtonTextsFitWithAMarginAtEveryScale)
{
    for (const float scale : { 0.4f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 4.0f, 8.0f })
    {
        SCOPED_TRACE (scale);
        EditorHarness h (true, (int) (1176.0f * scale), (int) (738.0f * scale));
        auto* box = openConfirmation (h);
        ASSERT_NE (box, nullptr);
        auto* window = vxed::find<VxOverWritePresetWndw> (*box);
        ASSERT_NE (window, nullptr);

        int inkHeights[2] {};
        int i = 0;
        for (auto* button : { &window->overwriteButton, &window->saveAsNewButton })
        {
            SCOPED_TRACE (button->getButtonText());
            const auto ink = textInk (*button);
            const auto w = button->getWidth(), bh = button->getHeight();
            ASSERT_FALSE (ink.isEmpty());
            const auto margin = juce::jmax (1, (int) (0.1f * (float) bh));
            EXPECT_GE (ink.getX(), margin) << "text touches the left edge of a " << w << " x " << bh << " button";
            EXPECT_LE (ink.getRight(), w - margin) << "text touches the right edge of a " << w << " x " << bh << " button";
            EXPECT_GE (ink.getY(), 1);
            EXPECT_LE (ink.getBottom(), bh - 1);
            // Still legible: not shrunk to a line.
            EXPECT_GE (ink.getHeight(), juce::jmax (3, (int) (0.2f * (float) bh)));
            inkHeights[i++] = ink.getHeight();
        }
        EXPECT_LE (std::abs (inkHeights[0] - inkHeights[1]), juce::jmax (1, inkHeights[0] / 10)) << "one text size";
        h.close();
        h.pump (30);
    }
}
