#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <atomic>

#include "gui/base/Vandra_GuiBase.h"
#include "gui/base/VxCLAF_Buttons.h"
#include "gui/base/VxCLAF_IconButtons.h"
#include "gui/base/VxCLAF_Labels.h"
#include "engine/VxMessagePoll.h"

// The three MIDI trigger modes as a joined row of radio buttons "1", "2", "3" (modes 0 to 2).
class MidiTrigModeButtonPanel : public Vandra_GuiBase
{
public:
    MidiTrigModeButtonPanel();
    ~MidiTrigModeButtonPanel() override;

    // Shows the stored mode without sending it anywhere.
    void setAttachment (juce::AudioProcessorValueTreeState& state);

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    int getCurrentMode() const noexcept { return currentMode; }
    juce::TextButton& getButton (int i) noexcept { return buttons[juce::jlimit (0, 2, i)]; }

private:
    void modeClicked (int index);

    juce::SharedResourcePointer<VxCLAF_PatternButton> look;
    juce::Rectangle<int> lastBounds { -1, -1, -1, -1 };
    juce::Rectangle<int> buttonRects[3];
    int currentMode = 0;
    juce::TextButton buttons[3];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiTrigModeButtonPanel)
};

// The framework's keyboard with our own white keys. The framework polls its keyboard state 20 times a second
// for the whole life of the component, shown or not; this one takes over that refresh on the process's shared
// message poll (which runs anyway), and only when a note changed while the keyboard is on its shown page.
class CustomKeyboardComp : public juce::MidiKeyboardComponent, private VxMessagePoll::Client
{
public:
    explicit CustomKeyboardComp (juce::MidiKeyboardState& keyboardState);
    ~CustomKeyboardComp() override;

    void drawWhiteNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;

    // The framework's own refresh timer (a private base of its keyboard); it stays stopped.
    const juce::Timer& refreshTimer() const;

private:
    juce::Timer& refreshTimerMutable();
    void pollMessageThread() override;

    // Any thread (the audio thread while MIDI trigger is on): a note changed.
    struct NoteWatch : juce::MidiKeyboardState::Listener
    {
        void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override { changed = true; }
        void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override { changed = true; }
        std::atomic<bool> changed { true };
    };

    juce::MidiKeyboardState& keyState;
    NoteWatch noteWatch;
};

// A 36-key keyboard that lights the notes the processor's keyboard state holds.
class MidiTrigKeyPanel : public Vandra_GuiBase
{
public:
    explicit MidiTrigKeyPanel (juce::MidiKeyboardState& keyboardState);

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    CustomKeyboardComp& getKeyboard() noexcept { return keyboard; }

private:
    juce::Rectangle<int> lastBounds { -1, -1, -1, -1 };
    juce::Rectangle<int> keyboardRect;
    CustomKeyboardComp keyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiTrigKeyPanel)
};

// The footer's MIDI page: MIDI trigger power and mode, which notes the modes listen to, and the keyboard.
class Vandra_Footer_MidiPanel : public Vandra_GuiBase
{
public:
    Vandra_Footer_MidiPanel (juce::AudioProcessorValueTreeState& state, juce::MidiKeyboardState& keyboardState);
    ~Vandra_Footer_MidiPanel() override;

    void presetIsChanged (juce::AudioProcessorValueTreeState& state);

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    // The description for a host octave offset (0 in most hosts).
    static juce::String descriptionText (int octaveOffset);

    juce::TextButton& getPowerButton() noexcept { return powerButton; }
    MidiTrigModeButtonPanel& getModePanel() noexcept { return modePanel; }
    juce::Label& getDescriptionLabel() noexcept { return descriptionLabel; }
    MidiTrigKeyPanel& getKeyPanel() noexcept { return keyPanel; }

private:
    void powerClicked();

    juce::SharedResourcePointer<VxCLAF_SectionLabel> sectionLook;
    juce::SharedResourcePointer<VxCLAF_PowerButton> powerLook;
    juce::SharedResourcePointer<VxCLAF_ParamNameLabel> nameLook;
    juce::SharedResourcePointer<VxCLAF_MidiTrigDescripLabel> descriptionLook;

    juce::Rectangle<int> lastBounds { -1, -1, -1, -1 };
    juce::Rectangle<int> captionRect, powerRect, modeCaptionRect, modePanelRect, descriptionRect, keyPanelRect;

    juce::Label caption;
    juce::TextButton powerButton;
    juce::Label modeCaption;
    MidiTrigModeButtonPanel modePanel;
    juce::Label descriptionLabel;
    MidiTrigKeyPanel keyPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandra_Footer_MidiPanel)
};
