#include <gtest/gtest.h>
#include "EditorHarness.h"
#include "gui/fx/Pellom_MainPanel.h"

namespace
{
Pellom_MainPanel& groovePage (vxed::EditorHarness& h)
{
    auto* page = h.byId<Pellom_MainPanel> ("groove-page");
    EXPECT_NE (page, nullptr);
    return *page;
}

juce::File writeGrooveMidi (const juce::File& f)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    juce::MidiMessageSequence notes;
    for (int k = 0; k < 16; ++k)
        notes.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), k * 120.0 + (k % 2 == 1 ? 30.0 : 0.0));
    file.addTrack (notes);
    f.deleteFile();
    juce::FileOutputStream out (f);
    file.writeTo (out, 1);
    return f;
}
} // namespace

TEST (GroovePageInEditor, IsTheGrooveTabAndRecallsTheStoredName)
{
    vxed::EditorHarness h;
    h.proc().groovePresetName = "Stored Groove";
    h.showTab (Vandra_MainPanel::tabGroove);
    auto& page = groovePage (h);
    EXPECT_TRUE (page.isVisible());
    EXPECT_EQ (page.presetBar.presetButton.getButtonText(), "Stored Groove");
    // everything on the page lies inside it
    for (auto* c : page.getChildren())
        EXPECT_TRUE (page.getLocalBounds().contains (c->getBounds())) << c->getName();
}

TEST (GroovePageInEditor, ImportMovesTheParametersAndLocksAndRangeFollowAStateLoad)
{
    vxed::EditorHarness h;
    h.showTab (Vandra_MainPanel::tabGroove);
    auto& page = groovePage (h);
    TempFolder tmp;

    page.midiFileChosen (writeGrooveMidi (tmp.file ("swing.MID")));
    h.pump (50);
    auto& state = h.proc().getValueTreeState();
    // 30 ticks late at 480 per quarter is 60 at 960: a quarter of a step
    EXPECT_NEAR (state.getParameter ("grv_adj2")->getValue(), 0.75f, 1e-6f);
    EXPECT_NEAR (state.getParameter ("grv_adj3")->getValue(), 0.5f, 1e-6f);

    // locks and range through the page reach the groove state
    h.click (page.locks[5]);
    page.rangeKnob.setValue (0.4);
    page.rangeKnob.onDragEnd();
    auto groove = h.proc().getGrooveTree();
    EXPECT_DOUBLE_EQ ((double) groove["grv_steplock6"], 1.0);
    EXPECT_NEAR ((double) groove["grv_rndrange"], 0.4, 1e-6);

    // a host state restore brings its own; the page shows them
    juce::MemoryBlock saved;
    h.proc().getStateInformation (saved);
    h.click (page.locks[5]);
    page.locks[8].setToggleState (true, juce::sendNotification);
    page.rangeKnob.setValue (0.9);
    page.rangeKnob.onDragEnd();
    h.proc().setStateInformation (saved.getData(), (int) saved.getSize());
    // The page hears of the load on the editor's refresh, a timer.
    EXPECT_TRUE (pumpUntil ([&page] {
        return page.locks[5].getToggleState() && ! page.locks[8].getToggleState()
            && std::abs (page.rangeKnob.getValue() - 0.4) < 1e-6;
    }));
    EXPECT_TRUE (page.locks[5].getToggleState());
    EXPECT_FALSE (page.locks[8].getToggleState());
    EXPECT_NEAR (page.rangeKnob.getValue(), 0.4, 1e-6);
}
