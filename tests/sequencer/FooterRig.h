#pragma once

#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "gui/editor/PluginEditor.h"
#include "gui/sequencer/Vandra_FooterPanelMain.h"
#include "MessagePump.h"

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

// A processor with an editor window and the footer inside it, at the editor's footer size.
struct FooterRig
{
    FooterRig()
    {
        p.prepareToPlay (48000.0, 512);
        openEditor();
    }

    ~FooterRig() { closeEditor(); }

    void openEditor()
    {
        editor.reset (dynamic_cast<VandraAudioProcessorEditor*> (p.createEditor()));
        footer = std::make_unique<Vandra_FooterPanelMain> (p.getValueTreeState(), p.meterL, p.meterR, p.chainPosition,
                                                           p.keyboardState, p.sliceAddDelToIndex);
        footer->getDefPanel().getLockButton().setToggleState (p.outLock.load(), juce::dontSendNotification);
        editor->addAndMakeVisible (*footer);
        footer->setBounds (8, 640, 1160, 75);
    }

    void closeEditor()
    {
        footer.reset();
        editor.reset();
    }

    // Runs the message loop past the processor's first-load window, so later loads are preset loads.
    void passFirstLoadWindow() { pumpMessages (1100); }

    // Loads a state as a preset load does (message thread, audio running) and refreshes the footer.
    void loadState (const std::function<void (juce::XmlElement&)>& edit)
    {
        auto xml = p.getXmlStateForSaveingPreset();
        edit (xml);
        p.loadStateFromXML (&xml);
        footer->presetIsChanged (p.getValueTreeState());
        pumpMessages (20);
    }

    VandraAudioProcessor p;
    std::unique_ptr<VandraAudioProcessorEditor> editor;
    std::unique_ptr<Vandra_FooterPanelMain> footer;
};
} // namespace vxfooter

inline bool vxtestColoursNear (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
