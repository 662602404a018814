/*
 * Declares the footer's PATTERN page and the three button strips it holds. PatternButtonPanel and
 * PatternSectionButtonPanel each pair visible buttons with a hidden juce::Slider, whose
 * SliderAttachment is made by setAttachment. Each keeps its chosen index in an int that a getter
 * returns. PatternChainerStepLed holds a juce::Value for the chainer position and remembers the
 * last step it showed. Vandra_Footer_PatternPanel owns one of each, plus power, sync and MIDI
 * buttons, increment, start and size choosers and 64 step choosers, and exposes them all through
 * getters.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>

#include "gui/base/Vandra_GuiBase.h"
#include "gui/base/VxCLAF_Buttons.h"
#include "gui/base/VxCLAF_Choosers.h"
#include "gui/base/VxCLAF_IconButtons.h"
#include "gui/base/VxCLAF_Labels.h"
#include "gui/sequencer/VxComboBox.h"

// One of the 24 pattern buttons: a pop-up click opens the pattern copy menu instead of selecting.
class PatternButton : public juce::TextButton
{
public:
    int patternIndex = 0;
    void mouseDown (const juce::MouseEvent&) override;
};

// The 24 pattern buttons in two joined rows over a hidden slider bound to ptrn_snap.
class PatternButtonPanel : public Vandra_GuiBase
{
public:
    // Sizes both buttons and buttonRects and bounds getButton's clamp, so valid indices run 0 to
    // 23.
    static constexpr int numPatterns = 24;

    explicit PatternButtonPanel (juce::AudioProcessorValueTreeState& state);
    ~PatternButtonPanel() override;

    void setAttachment (juce::AudioProcessorValueTreeState& state);

    void sliderValueChanged (juce::Slider*) override {}
    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    int getCurrentPattern() const noexcept { return currentPattern; }
    // Out-of-range indices are clamped, not rejected: getButton (30) returns buttons[23] and
    // getButton (-1) returns buttons[0].
    PatternButton& getButton (int i) noexcept { return buttons[(size_t) juce::jlimit (0, numPatterns - 1, i)]; }

private:
    void patternClicked (int index);
    void hiddenValueChanged();

    // Every holder of this SharedResourcePointer type shares one look object, made on first use
    // and deleted with the last holder.
    juce::SharedResourcePointer<VxCLAF_PatternButton> look;
    int currentPattern = 0;
    // Its origin of -1 differs from any local bounds, because JUCE always places those at 0,0.
    juce::Rectangle<int> lastBounds { -1, -1, -1, -1 };
    std::array<juce::Rectangle<int>, numPatterns> buttonRects;
    std::array<PatternButton, numPatterns> buttons;
    juce::Slider hiddenSlider;
    // Declared after hiddenSlider, so the attachment is destroyed before the slider it binds.
    // Moving it above would leave it pointing at a destroyed slider while the panel is torn down.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternButtonPanel)
};

// The four chainer section buttons over a hidden slider bound to ptrn_chn_sec.
class PatternSectionButtonPanel : public Vandra_GuiBase
{
public:
    PatternSectionButtonPanel();
    ~PatternSectionButtonPanel() override;

    void setAttachment (juce::AudioProcessorValueTreeState& state);

    void paint (juce::Graphics&) override {}
    void resized() override;
    void resize_guiBounds() override;

    int getCurrentSection() const noexcept { return currentSection; }
    // Clamps to the four sections: getButton (9) returns buttons[3].
    juce::TextButton& getButton (int i) noexcept { return buttons[(size_t) juce::jlimit (0, 3, i)]; }

private:
    void sectionClicked (int index);
    void hiddenValueChanged();
    void refreshPage();

    juce::SharedResourcePointer<VxCLAF_PatternButton> look;
    int currentSection = 0;
    juce::Rectangle<int> lastBounds { -1, -1, -1, -1 };
    std::array<juce::Rectangle<int>, 4> buttonRects;
    std::array<juce::TextButton, 4> buttons;
    juce::Slider hiddenSlider;
    // Declared after hiddenSlider for the same reason: it must be destroyed first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternSectionButtonPanel)
};

// The LED over the sixteen step cells that follows the running chainer's position.
class PatternChainerStepLed : public Vandra_GuiBase
{
public:
    explicit PatternChainerStepLed (const juce::Value& chainerPosition);
    ~PatternChainerStepLed() override;

    void valueChanged (juce::Value&) override;
    void handleAsyncUpdate() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    // Clamps to 0 to 3, so setSection (5) stores 3.
    void setSection (int s) noexcept { section = juce::jlimit (0, 3, s); }
    // Sets lastStep back to -1, outside the 0 to 15 cell range.
    void resetLastStep() noexcept { lastStep = -1; }
    int getLastStep() const noexcept { return lastStep; }
    juce::Label& getLed() noexcept { return led; }
    // Clamped to the 16 cells: getCellBounds (20) returns cells[15].
    juce::Rectangle<int> getCellBounds (int i) const { return cells[(size_t) juce::jlimit (0, 15, i)]; }

private:
    juce::SharedResourcePointer<VxCLAF_StepLedLabel2> look;
    std::array<juce::Rectangle<int>, 16> cells;
    juce::Value position;
    int lastStep = -1;
    int section = 0;
    juce::Label led;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternChainerStepLed)
};

// The footer's PATTERN page: pattern selection, pattern selection by MIDI and the pattern chainer.
class Vandra_Footer_PatternPanel : public Vandra_GuiBase
{
public:
    // Sizes stepBoxes and bounds getStepBox's clamp to 0 to 63.
    static constexpr int numChainSteps = 64;

    Vandra_Footer_PatternPanel (juce::AudioProcessorValueTreeState& state, const juce::Value& chainerPosition);
    ~Vandra_Footer_PatternPanel() override;

    // Binds (again) every control to its parameter, which it then shows.
    void setAttachments (juce::AudioProcessorValueTreeState& state);
    void updateStepMenuVisible();
    // The section panel's refresh after its section changed.
    void sectionChanged (int section);

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    // Pattern selection by MIDI names notes in the host's octave numbering.
    static juce::String midiNoteLabelText (int octaveOffset);

    PatternButtonPanel& getPatternButtons() noexcept { return patternButtons; }
    PatternSectionButtonPanel& getSectionPanel() noexcept { return sectionPanel; }
    PatternChainerStepLed& getLed() noexcept { return stepLed; }
    juce::TextButton& getPowerButton() noexcept { return powerButton; }
    juce::ToggleButton& getSyncButton() noexcept { return syncButton; }
    juce::TextButton& getMidiButton() noexcept { return midiButton; }
    juce::Label& getMidiNoteLabel() noexcept { return midiNoteLabel; }
    VxComboBox& getIncrementBox() noexcept { return incrementBox; }
    VxComboBox& getStartBox() noexcept { return startBox; }
    VxComboBox& getSizeBox() noexcept { return sizeBox; }
    // getStepBox (64) returns stepBoxes[63], and negative indices return stepBoxes[0].
    VxComboBox& getStepBox (int index) noexcept { return stepBoxes[(size_t) juce::jlimit (0, numChainSteps - 1, index)]; }
    // Clamps i to 0 to 15, so getNumberCell (16) returns cellRects[15].
    juce::Rectangle<int> getNumberCell (int i) const { return cellRects[(size_t) juce::jlimit (0, 15, i)]; }

private:
    void powerClicked();
    void chainWindowChanged();
    void setChainAttachments (juce::AudioProcessorValueTreeState& state);

    // Each look is one instance, shared through SharedResourcePointer by every component holding
    // the same type.
    juce::SharedResourcePointer<VxCLAF_SectionLabel> sectionLook;
    juce::SharedResourcePointer<VxCLAF_PowerButton> powerLook;
    juce::SharedResourcePointer<VxCLAF_StartSizeMenu> menuLook;
    juce::SharedResourcePointer<VxCLAF_ChainerStepMenu> stepMenuLook;
    juce::SharedResourcePointer<VxCLAF_TickButton> tickLook;
    juce::SharedResourcePointer<VxCLAF_ParamNameLabel> nameLook;
    juce::SharedResourcePointer<VxCLAF_MidiCtrlButton> midiLook;

    juce::Rectangle<int> lastBounds { -1, -1, -1, -1 };
    juce::Rectangle<int> patternPanelRect, captionRect, powerRect, ledRect, sectionRect, syncRect, midiRect, noteRect;
    std::array<juce::Rectangle<int>, 3> chooserRects;
    std::array<juce::Rectangle<int>, 32> cellRects;
    juce::Path cellPath;

    juce::Label caption;
    PatternButtonPanel patternButtons;
    juce::TextButton powerButton;
    juce::ToggleButton syncButton;
    VxComboBox incrementBox, startBox, sizeBox;
    std::array<VxComboBox, numChainSteps> stepBoxes;
    PatternSectionButtonPanel sectionPanel;
    juce::TextButton midiButton;
    juce::Label midiNoteLabel;
    PatternChainerStepLed stepLed;

    // Declared after all the controls, so these attachments are destroyed before the buttons and
    // choosers they bind. The OwnedArrays delete every attachment they hold.
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboAttachments;
    // The MIDI button's binding is held apart from buttonAttachments and is likewise destroyed
    // before the controls declared above.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> midiAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandra_Footer_PatternPanel)
};
