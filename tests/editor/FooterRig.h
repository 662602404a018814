#pragma once

#include <gtest/gtest.h>

#include "EditorHarness.h"
#include "ProcessorWaits.h"
#include "gui/sequencer/Vandra_FooterPanelMain.h"

namespace vxfooter
{
inline juce::ValueTree uiState (VandraAudioProcessor& p) { return p.getUiStateTree(); }

inline float paramValue (VandraAudioProcessor& p, const juce::String& id)
{
    return p.getValueTreeState().getRawParameterValue (id)->load();
}

inline void setParam (VandraAudioProcessor& p, const juce::String& id, float plain)
{
    auto* param = p.getValueTreeState().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

// Clicks a button as the user does and lets the click reach its handler.
inline void click (juce::Button& b)
{
    b.triggerClick();
    pumpMessages (5);
}

// The editor as a host opens it, with the footer it builds.
struct FooterRig
{
    FooterRig() { footer = harness.ed().getFooter(); }

    void openEditor()
    {
        harness.open();
        footer = harness.ed().getFooter();
    }

    void closeEditor()
    {
        footer = nullptr;
        harness.close();
    }

    // Runs the message loop past the processor's first-load window, so later loads are preset loads.
    void passFirstLoadWindow() { harness.passFirstLoadWindow(); }

    // Loads a state as a clipboard paste does: the processor reads it while audio runs, and the editor's
    // refresh reaches the footer.
    void loadState (const std::function<void (juce::XmlElement&)>& edit)
    {
        auto xml = p.getXmlStateForSaveingPreset();
        edit (xml);
        p.loadStateFromXML (&xml);
        harness.ed().timerCallback (VandraAudioProcessorEditor::timerPresetRefresh);
        pumpMessages (20);
    }

    vxed::EditorHarness harness;
    VandraAudioProcessor& p { harness.proc() };
    Vandra_FooterPanelMain* footer = nullptr;
};
} // namespace vxfooter

inline bool vxtestColoursNear (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
