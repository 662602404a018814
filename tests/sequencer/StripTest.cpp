/*
 * Checks the SLICER page's control strip against the processor's parameters and UI state. Host
 * writes show in the direction buttons and choosers without being written back, clicks and choices
 * write their parameters, the start and size window reaches the grid, and the stored mono mode is
 * pushed to the engine once without marking the preset. StripRig finds the unit panel, the strip
 * and the grid in the editor; built without an editor, it needs open and then find before use.
 */
#include "SequencerRig.h"
#include "gui/sequencer/SeqCtrlPanel.h"
#include "engine/Vandra_MainEngine.h"
#include "gui/editor/Vandra_UnitPanel.h"

using namespace vxseq;

namespace
{
// The strip of the editor's SLICER page.
struct StripRig : EditorRig
{
    explicit StripRig (bool openEditor = true) : EditorRig (openEditor)
    {
        if (openEditor)
            find();
    }

    // Needs an open editor, since it dereferences the unit panel found in it.
    void find()
    {
        unit = findDeep<Vandra_UnitPanel> (*editor);
        strip = &unit->seqCtrlPanel;
        grid = unit->gridSeq.get();
    }

    Vandra_UnitPanel* unit = nullptr;
    SeqCtrlPanel* strip = nullptr;
    Vandra_GridSeqMain* grid = nullptr;
};
} // namespace

TEST (SeqStrip, DirectionFollowsTheHostWithoutWritingBack)
{
    StripRig rig;
    struct Counter : juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged (const juce::String&, float) override { ++count; }
        int count = 0;
    } counter;
    rig.state().addParameterListener ("seq_dir", &counter);
    rig.setRaw ("seq_dir", 3);
    pumpMessages (30);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (rig.strip->direction.getButton (i).getToggleState(), i == 3) << i;
    EXPECT_EQ (rig.strip->direction.getButton (3).getButtonText(), "><2");
    // One notification, the host's own write; the buttons echo nothing back.
    EXPECT_EQ (counter.count, 1);

    // A click writes the parameter; clicking the one already on changes nothing.
    rig.strip->direction.getButton (4).triggerClick();
    pumpMessages (30);
    EXPECT_EQ (rig.raw ("seq_dir"), 4.0f);
    rig.strip->direction.getButton (4).triggerClick();
    pumpMessages (30);
    EXPECT_EQ (rig.raw ("seq_dir"), 4.0f);
    // Count 2: the first click wrote once, and the repeat click on the button already on wrote
    // nothing.
    EXPECT_EQ (counter.count, 2);
    rig.state().removeParameterListener ("seq_dir", &counter);
}

TEST (SeqStrip, ChoosersWriteTheirParametersAndTheWindow)
{
    StripRig rig;
    rig.strip->sizeChooser.setSelectedItemIndex (15, juce::sendNotificationSync);
    EXPECT_EQ (rig.raw ("seq_size"), 15.0f);
    // Size item 1 with start item 4 gives a window of steps 5 and 6, indices 4 and 5.
    rig.setRaw ("seq_size", 1);
    rig.setRaw ("seq_strt", 4);
    EXPECT_EQ (rig.strip->startChooser.getSelectedItemIndex(), 4);
    EXPECT_EQ (rig.strip->startChooser.getText(), "Strt 5");
    // The grid shows the window: steps 5 and 6.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (rig.grid->sliceRow.getCell (k)->isEnabled(), k == 4 || k == 5) << k;
    rig.strip->speedChooser.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (rig.raw ("seq_spd"), 3.0f);
}

TEST (SeqStrip, StoredMonoShowsAtOnceAndIsPushedOnceWithoutMarkingThePreset)
{
    for (bool deleteFirst : { false, true })
    {
        StripRig rig (false);
        // The stored mode is on while the engine is off, so only a push from the strip can turn
        // the engine on; the editor opens afterwards so the strip reads the stored value as it is
        // built.
        rig.processor->getUiStateTree().setProperty ("monomode", 1.0, nullptr);
        rig.processor->engine->setMonoMode (false);
        rig.open();
        // A delayed call as long as the strip's push, started after it, comes after it.
        const auto pushDue = std::make_shared<bool> (false);
        // The shared pointer keeps the flag alive for the delayed call, whenever it runs.
        juce::Timer::callAfterDelay (SeqCtrlPanel::monoPushDelayMs, [pushDue] { *pushDue = true; });
        rig.find();
        EXPECT_TRUE (rig.strip->monoButton.getToggleState());
        if (deleteFirst)
            rig.editor.reset();
        pumpUntil ([&] { return deleteFirst || rig.processor->engine->getMonoMode(); });
        EXPECT_TRUE (pumpUntil ([pushDue] { return *pushDue; }));
        // Waits for the processor's preset-tweaked timer, so any mark the push set would already
        // show in the name.
        EXPECT_TRUE (pumpUntilTimersRan (*rig.processor, { VandraAudioProcessor::timerPresetTweaked }));
        EXPECT_EQ (rig.processor->engine->getMonoMode(), ! deleteFirst);
        // The name stays unmarked: pushing a stored mode is not an edit.
        EXPECT_EQ (rig.processor->presetName.toString(), "Preset");
        if (deleteFirst)
            continue;
        // A real change still marks the preset as edited.
        rig.strip->monoButton.triggerClick();
        pumpUntil ([&] { return rig.processor->presetName.toString() == "Preset*"; });
        EXPECT_FALSE (rig.processor->engine->getMonoMode());
        EXPECT_EQ (rig.processor->presetName.toString(), "Preset*");
        // A preset that changes the mode updates the button and pushes nothing.
        rig.processor->getUiStateTree().setProperty ("monomode", 1.0, nullptr);
        // presetIsChanged sets the button from the tree; the engine keeps its off state.
        rig.strip->presetIsChanged (rig.state());
        EXPECT_TRUE (rig.strip->monoButton.getToggleState());
        EXPECT_FALSE (rig.processor->engine->getMonoMode());
    }
}

TEST (SeqStrip, LayoutAtFullWidth)
{
    StripRig rig;
    rig.strip->setBounds (0, 0, 1176, 40);
    ASSERT_EQ (rig.strip->cells.getNumRectangles(), 2);
    // Two 176-pixel cells fill the right end: 823 + 176 = 999, then 1000 + 176 = 1176.
    EXPECT_EQ (rig.strip->cells.getRectangle (0), juce::Rectangle<int> (823, 0, 176, 40));
    EXPECT_EQ (rig.strip->cells.getRectangle (1), juce::Rectangle<int> (1000, 0, 176, 40));
    // The button stands one pixel inside its cell on each side, from 824 to 998.
    EXPECT_EQ (rig.strip->arrangerButton.getBounds(), juce::Rectangle<int> (824, 0, 174, 40));
    EXPECT_EQ (rig.strip->toolsButton.getWidth(), 174);
    // The strip's parts follow one another without overlapping, left of the cells.
    EXPECT_LT (rig.strip->direction.getRight(), rig.strip->startChooser.getX());
    EXPECT_LT (rig.strip->speedChooser.getRight(), rig.strip->grooveKnob.getX());
    EXPECT_LT (rig.strip->monoButton.getRight(), 823);
    // Start and size menus need two columns, speed one.
    EXPECT_EQ (rig.strip->startChooser.getPopupOptions (*rig.editor, 16).getMinimumNumColumns(), 2);
    EXPECT_EQ (rig.strip->speedChooser.getPopupOptions (*rig.editor, 4).getMinimumNumColumns(), 1);
}

TEST (SeqStrip, ArrangerAndToolsButtons)
{
    StripRig rig;
    EXPECT_FALSE (rig.strip->getSliceArrangeButtonState());
    EXPECT_FALSE (rig.unit->isArrangerOpen());
    rig.strip->arrangerButton.triggerClick();
    pumpMessages (10);
    EXPECT_TRUE (rig.unit->isArrangerOpen());
    EXPECT_FALSE (rig.grid->isVisible());
    rig.strip->arrangerButton.triggerClick();
    pumpMessages (10);
    EXPECT_FALSE (rig.unit->isArrangerOpen());
    EXPECT_TRUE (rig.grid->isVisible());
    // Counts call-out boxes placed directly on the unit panel.
    auto boxes = [&rig]
    {
        int n = 0;
        for (auto* c : rig.unit->getChildren())
            n += dynamic_cast<juce::CallOutBox*> (c) != nullptr ? 1 : 0;
        return n;
    };
    rig.strip->toolsButton.triggerClick();
    pumpMessages (10);
    EXPECT_EQ (boxes(), 1);
    // The tools button opens a box but does not stay toggled on.
    EXPECT_FALSE (rig.strip->toolsButton.getToggleState());
}
