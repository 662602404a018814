/*
 * Renders audio through the processor with its editor open and checks the output against what the
 * grid, table and accent editors set. HostedRig loads the plateau sample into the
 * PlateauSampleRig, opens the editor at full size and finds its main and unit panels. Each test
 * writes step parameters through setRaw or through the panels, runs the play head from ppq 0,
 * renders, and reads the left channel. Since each slice is a flat level, one sample's value tells
 * which slice sounded and at what gain.
 */
#include <gtest/gtest.h>
#include "PlaybackRig.h"
#include "SequencerRig.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/Vandra_MainPanel.h"
#include "gui/editor/Vandra_UnitPanel.h"
#include "gui/sequencer/Vandra_TableAcc_MainPanel.h"

namespace
{
// Plateaus 0.1 .. 0.4 cut into four slices, the editor open on the playing processor.
struct HostedRig
{
    HostedRig()
    {
        EXPECT_TRUE (rig.loadPlateaus());
        // The editor is made from the same processor that renders, so panel edits and LED updates
        // act on the audio under test.
        editor.reset (dynamic_cast<VandraAudioProcessorEditor*> (rig.p.createEditor()));
        editor->setSize (1176, 738);
        main = vxseq::findDeep<Vandra_MainPanel> (*editor);
        unit = vxseq::findDeep<Vandra_UnitPanel> (*editor);
    }

    ~HostedRig()
    {
        // Deleting the editor first and then pumping messages lets its queued callbacks run while
        // the processor in rig still exists, since members are destroyed only after this body.
        editor.reset();
        pumpMessages (20);
    }

    void setRaw (const juce::String& id, float v)
    {
        auto* p = rig.p.getValueTreeState().getParameter (id);
        // Takes a plain value: convertTo0to1 maps it into the parameter's range before the
        // host-style write. The id must name an existing parameter.
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    // 48000 samples per second times 0.5 s per beat, divided into four sixteenths, gives 6000
    // samples per step.
    static constexpr double stepLength = 48000.0 * 60.0 / 120.0 / 4.0; // a sixteenth at 120 bpm

    PlateauSampleRig rig;
    std::unique_ptr<VandraAudioProcessorEditor> editor;
    Vandra_MainPanel* main = nullptr;
    Vandra_UnitPanel* unit = nullptr;
};
} // namespace

TEST (HostedRender, TheLitLedIsTheStepThatSounds)
{
    HostedRig h;
    for (int s = 0; s < 16; ++s)
    {
        h.setRaw ("grid_onoffstep" + juce::String (s + 1), 1.0f);
        h.setRaw ("grid_slicestep" + juce::String (s + 1), (float) (s % 4));
    }
    auto& led = h.unit->gridSeq->stepLed;
    h.rig.head.playing = true;
    h.rig.head.ppq = 0.0;
    for (int s = 0; s < 20; ++s)
    {
        h.rig.clearOutput();
        // Each block runs from the rounded start of step s to the rounded start of step s+1, so
        // rounding never adds up over the blocks; 20 steps also cross the wrap from step 15 back
        // to 0.
        h.rig.render ((int) std::lround ((s + 1) * HostedRig::stepLength) - (int) std::lround (s * HostedRig::stepLength));
        pumpUntil ([&] { return led.getLitStep() == s % 16; });
        // Read 200 samples before the block's end, inside the step, the plateau level maps to a
        // slice: 0.3 gives roundToInt (3.0) - 1 = 2.
        const float level = h.rig.left[h.rig.left.size() - 200];
        const int sounding = juce::roundToInt (level * 10.0f) - 1; // the slice now sounding
        EXPECT_EQ (led.getLitStep(), s % 16) << "step " << s;
        // Slice steps were set to s % 4, so the lit step modulo 4 must match the slice that is
        // heard.
        EXPECT_EQ (led.getLitStep() % 4, sounding) << "step " << s << " level " << level;
    }
}

TEST (HostedRender, ATable1StepPlaysTheOnlyWeightedEntry)
{
    HostedRig h;
    h.main->getTabs().setCurrentTabIndex (Vandra_MainPanel::tabTableAcc);
    auto& table = h.main->tableAccPage->sliceTable1;
    // Entry 3 weighted alone, choosing slice 3 (the 0.3 plateau); the others point elsewhere with no weight.
    for (int n = 0; n < 4; ++n)
        table.getChooser (n).setSelectedItemIndex (n == 2 ? 3 : 1, juce::sendNotificationSync);
    // Only entry 3's weight is raised, to 100, so its chooser's pick is the only choice the table
    // can make.
    table.bars.getBar (2).setValue (100.0, juce::sendNotificationSync);
    for (int s = 0; s < 16; ++s)
        h.setRaw ("grid_onoffstep" + juce::String (s + 1), s % 2 == 0 ? 1.0f : 0.0f);
    for (int s = 0; s < 16; s += 2)
        h.setRaw ("grid_slicestep" + juce::String (s + 1), 33.0f); // "Table1"
    pumpMessages (20);

    h.rig.head.playing = true;
    h.rig.head.ppq = 0.0;
    // 32 steps plus 100 samples play the 16-step sequence twice, so every mid-step sample read
    // below stays inside the buffer.
    h.rig.render ((int) (32 * HostedRig::stepLength) + 100);
    for (int s = 0; s < 32; s += 2)
        EXPECT_NEAR (h.rig.left[(size_t) ((s + 0.5) * HostedRig::stepLength)], 0.3f, 1e-3) << "step " << s;
}

TEST (HostedRender, AnAccentOfZeroWithFullAmountPlaysAtATenth)
{
    HostedRig h;
    h.main->getTabs().setCurrentTabIndex (Vandra_MainPanel::tabTableAcc);
    auto& panel = h.main->tableAccPage->accent.panel;
    for (int s = 0; s < 16; ++s)
    {
        h.setRaw ("grid_onoffstep" + juce::String (s + 1), 1.0f);
        h.setRaw ("grid_slicestep" + juce::String (s + 1), (float) (s % 4));
    }
    // Bar 1 drawn to the bottom through the accent editor, the amount full on the strip.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Two pixels above the panel's bottom edge, at bar 1's centre, is the bar's zero; pressing and
    // releasing at one point makes no drag.
    const juce::Point<float> bottom ((float) panel.getBar (0).getBounds().getCentreX(), (float) panel.getHeight() - 2.0f);
    const juce::MouseEvent press (source, bottom, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &panel,
                                  &panel, juce::Time::getCurrentTime(), bottom, juce::Time::getCurrentTime(), 1, false);
    panel.mouseDown (press);
    panel.mouseUp (press);
    ASSERT_FLOAT_EQ (h.rig.p.getValueTreeState().getRawParameterValue ("acc_slider1")->load(), 0.0f);
    // With the amount full and bar 1 at zero, the loop below expects steps 0, 4, 8 and 12 at a
    // tenth: step 4's 0.1 plateau gives 0.01.
    h.unit->seqCtrlPanel.accentKnob.setValue (1.0, juce::sendNotificationSync);
    pumpMessages (20);

    h.rig.head.playing = true;
    h.rig.head.ppq = 0.0;
    h.rig.render ((int) (16 * HostedRig::stepLength) + 100);
    for (int s = 0; s < 16; ++s)
    {
        const float plain = 0.1f * (float) (s % 4 + 1);
        const float expected = s % 4 == 0 ? 0.1f * plain : plain;
        EXPECT_NEAR (h.rig.left[(size_t) ((s + 0.5) * HostedRig::stepLength)], expected, 2e-3) << "step " << s;
    }
}

TEST (HostedRender, InOrderGivesTheStepsTheSlicesInUseInTurn)
{
    HostedRig h;
    pumpMessages (50);
    h.unit->openCloseSliceArranger (true);
    auto& arranger = *h.unit->sliceArranger;
    arranger.getInOrderButton().triggerClick();
    pumpMessages (30);
    for (int s = 0; s < 16; ++s)
    {
        EXPECT_EQ (h.rig.p.getValueTreeState().getRawParameterValue ("grid_slicestep" + juce::String (s + 1))->load(), (float) (s % 4)) << s;
        // With four slices in use, step s gets slice s % 4 both as a parameter and as the
        // arranger's row.
        EXPECT_EQ (arranger.getStepRow (s), s % 4) << s;
    }
}
