/*
 * Checks the shared colour palette and the panel base class that holds it. The palette is reached
 * through juce::SharedResourcePointer, so all holders see one instance. The first holder creates
 * it and the last one to go deletes it, and the checks count references to show this.
 * CountingPanel counts updateCompColor calls to show that setBaseColor triggers one. makePanelKnob
 * is checked for each slider property it sets.
 */
#include "GuiTestHelpers.h"
#include "gui/base/Vandra_GuiBase.h"
#include "gui/base/Vandra_Theme.h"

namespace
{
// Compares each of the numColours entries by ARGB value and reports the index of any mismatch.
// Entry 11 is fully transparent, and entries 27 and 28 hold the same value.
TEST (Palette, AllFortyEntries)
{
    const juce::uint32 expected[Vandra_Theme::numColours] = {
        0xffe1e1d6, 0xff272725, 0xff272725, 0xffdbd3d1, 0xff273b3e, 0xff626a6a, 0xff181820, 0xffe5dfd8,
        0xff41a49e, 0xffe88565, 0xfff0b51f, 0x00000000, 0xff736959, 0xff423f3f, 0xffea700b, 0xfffe741c,
        0xffea4061, 0xfff97d75, 0xffffc30b, 0xff476c56, 0xffdca809, 0xffed7170, 0xff9e8ad8, 0xffffffff,
        0xff249696, 0xffcf6648, 0xff5a7e55, 0xff822c1b, 0xff822c1b, 0xffd4282d, 0xfff55b1d, 0xffc2942d,
        0xff4e7496, 0xff2ea08d, 0xff585858, 0xff4e7496, 0xff2ea08d, 0xff585858, 0xff242021, 0xffeae8d3,
    };

    juce::SharedResourcePointer<Vandra_Theme> theme;
    for (int i = 0; i < Vandra_Theme::numColours; ++i)
        EXPECT_EQ (theme->colours[i].getARGB(), expected[i]) << "index " << i;
}

// Once the inner scope drops both holders the count reaches zero. The next pointer then builds a
// new palette with the same values, rechecked here at indices 27 and 11.
TEST (Palette, SharedInstanceIsRecreatedAfterLastHolderGoes)
{
    {
        juce::SharedResourcePointer<Vandra_Theme> a;
        juce::SharedResourcePointer<Vandra_Theme> b;
        EXPECT_EQ (&a.get(), &b.get());
        EXPECT_EQ (a.getReferenceCount(), 2);
    }

    juce::SharedResourcePointer<Vandra_Theme> fresh;
    EXPECT_EQ (fresh.getReferenceCount(), 1);
    EXPECT_EQ (fresh->colours[27].getARGB(), 0xff822c1bu);
    EXPECT_EQ (fresh->colours[11].getARGB(), 0x00000000u);
}

struct CountingPanel : Vandra_GuiBase
{
    // Counts the calls instead of recolouring anything.
    void updateCompColor() override { ++updates; }
    int updates = 0;
};

TEST (PanelBase, FreshPanelHasZeroBoundsAndSharesThePalette)
{
    CountingPanel panel;
    EXPECT_TRUE (panel.guiBounds.isEmpty() && panel.guiBounds.getPosition().isOrigin());
    EXPECT_TRUE (panel.guiBoundsF.isEmpty() && panel.guiBoundsF.getPosition().isOrigin());

    juce::SharedResourcePointer<Vandra_Theme> other;
    EXPECT_EQ (&panel.theme.get(), &other.get());
    // The two holders are the panel's theme member and other.
    EXPECT_EQ (other.getReferenceCount(), 2);

    juce::Colour anything (0xff123456u);
    panel.setBaseColor (anything);
    // One setBaseColor call leads to exactly one updateCompColor call.
    EXPECT_EQ (panel.updates, 1);
}

TEST (PanelBase, LastPanelDeletesThePalette)
{
    {
        auto first = std::make_unique<CountingPanel>();
        auto second = std::make_unique<CountingPanel>();
        EXPECT_EQ (first->theme.getReferenceCount(), 2);
        // Destroying one panel lowers the shared count by one without deleting the palette.
        first.reset();
        EXPECT_EQ (second->theme.getReferenceCount(), 1);
    }
    CountingPanel later;
    // A panel made after every earlier holder is gone starts a new palette with a count of one.
    EXPECT_EQ (later.theme.getReferenceCount(), 1);
}

TEST (PanelBase, MakePanelKnob)
{
    CountingPanel panel;
    juce::LookAndFeel_V4 look;
    juce::Slider knob;
    panel.makePanelKnob (knob, look, "Cutoff", "Cutoff  :  filter cutoff", true, nullptr);

    EXPECT_EQ (knob.getParentComponent(), &panel);
    EXPECT_TRUE (knob.isVisible());
    EXPECT_EQ (knob.getName(), "Cutoff");
    EXPECT_EQ (knob.getTooltip(), "Cutoff  :  filter cutoff");
    EXPECT_EQ (&knob.getLookAndFeel(), &look);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_DOUBLE_EQ (knob.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (knob.getMaximum(), 1.0);
    EXPECT_DOUBLE_EQ (knob.getInterval(), 0.0);

    const auto rotary = knob.getRotaryParameters();
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 3.7699115f);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 8.7964592f);
    // stopAtEnd keeps the knob from wrapping past its end angle when dragged.
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_EQ (knob.findColour (juce::Slider::rotarySliderOutlineColourId).getARGB(), 0xff000000u);
    EXPECT_EQ (knob.findColour (juce::Slider::textBoxTextColourId).getARGB(), 0xffccccccu);
    // Detaches the look so the knob no longer refers to it when the locals are destroyed.
    knob.setLookAndFeel (nullptr);
}
} // namespace
