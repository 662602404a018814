#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "gui/base/Vandra_GuiBase.h"
#include "gui/base/VxCLAF_Buttons.h"
#include "gui/sequencer/Vandra_Footer_DefPanel.h"
#include "gui/sequencer/Vandra_Footer_PatternPanel.h"
#include "gui/sequencer/Vandra_Footer_MidiPanel.h"

// The strip below the main tabs: a column of page buttons (MAIN, PATTERN, MIDI) and the page chosen.
// The page is stored in the state 50 ms after the last click and shown again when the editor reopens.
class Vandra_FooterPanelMain : public Vandra_GuiBase
{
public:
    enum Page { pageMain = 0, pagePattern = 1, pageMidi = 2, numPages = 3 };

    Vandra_FooterPanelMain (juce::AudioProcessorValueTreeState& state, VxMeter& left, VxMeter& right,
                            const juce::Value& chainerPosition, juce::MidiKeyboardState& keyboardState, bool sliceLink);
    ~Vandra_FooterPanelMain() override;

    void setActivePanelIndex (int index);
    // After a preset load, a paste or a host state restore; the page shown does not change.
    void presetIsChanged (juce::AudioProcessorValueTreeState& state);
    // Binds (again) every control of every page to its parameter, which it then shows.
    void setAttachments (juce::AudioProcessorValueTreeState& state);

    void timerCallback() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    // A stored page index as the footer reads it: anything but 0, 1 or 2 shows MAIN.
    static int pageFromState (const juce::var& stored);

    juce::TextButton& getPageButton (int index) noexcept { return pageButtons[juce::jlimit (0, 2, index)]; }
    Vandra_Footer_DefPanel& getDefPanel() noexcept { return defPanel; }
    Vandra_Footer_PatternPanel& getPatternPanel() noexcept { return patternPanel; }
    Vandra_Footer_MidiPanel& getMidiPanel() noexcept { return midiPanel; }

private:
    juce::SharedResourcePointer<VxCLAF_PanelSelButton> pageButtonLook;
    juce::TextButton pageButtons[numPages];
    juce::Rectangle<int> buttonRects[numPages];
    juce::Path separators;
    juce::Rectangle<int> pageArea;

    Vandra_Footer_DefPanel defPanel;
    Vandra_Footer_PatternPanel patternPanel;
    Vandra_Footer_MidiPanel midiPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandra_FooterPanelMain)
};
