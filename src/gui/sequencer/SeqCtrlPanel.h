/*
 * Declares two sequencer controls built on the shared GUI base. SeqDirButton shows six text
 * buttons whose choice is carried by a hidden slider, and only that slider is bound to a
 * parameter, through an attachment held in an owned array. SeqCtrlPanel lays that selector out
 * with knobs, choosers and buttons in precomputed rectangles and keeps its own slider and
 * combo-box attachments, which setAttachment creates once the state exists.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "gui/base/Vandra_GuiBase.h"
#include "gui/base/VxCLAF_Buttons.h"
#include "gui/base/VxCLAF_Choosers.h"
#include "gui/base/VxCLAF_IconButtons.h"
#include "gui/base/VxCLAF_Sliders.h"
#include "gui/sequencer/VxComboBox.h"

// The six running directions as radio buttons over a hidden slider bound to seq_dir.
class SeqDirButton : public Vandra_GuiBase
{
public:
    SeqDirButton();
    ~SeqDirButton() override;

    void setAttachment (juce::AudioProcessorValueTreeState&);
    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void updateCompColor() override {}
    void handleAsyncUpdate() override;

    juce::TextButton& getButton (int i) { return *buttons[i]; }
    int getCurrentIndex() const noexcept { return current; }
    juce::Slider& getHiddenSlider() { return dirSlider; }

private:
    VxCLAF_SeqDirButton look;
    juce::OwnedArray<juce::TextButton> buttons;
    // One label per button, in button order; buttonRects holds six rectangles to match.
    juce::StringArray texts { ">", "<", "><1", "><2", "R1", "R2" };
    int current = 0;
    juce::Slider dirSlider { "Seq Dir" };
    // Declared after dirSlider, and members are destroyed in reverse order, so the attachment goes
    // before the slider it drives.
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> attachments;
    std::array<juce::Rectangle<int>, 6> buttonRects;
    // Starts as a rectangle no real layout produces, so the first bounds seen never compare equal
    // to it.
    juce::Rectangle<int> lastBounds { -1, -1, -1, -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeqDirButton)
};

// Its own type, with all of TextButton's constructors and no behaviour added.
class MonoButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
};

// The SLICER page's strip of sequence controls: direction, window, speed, groove and accent amounts, mono mode,
// and the buttons that open the slice arranger and the step tools.
class SeqCtrlPanel : public Vandra_GuiBase
{
public:
    SeqCtrlPanel();
    ~SeqCtrlPanel() override;

    void setAttachment (juce::AudioProcessorValueTreeState&);
    void presetIsChanged (juce::AudioProcessorValueTreeState&);
    bool getSliceArrangeButtonState() const { return arrangerButton.getToggleState(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    static constexpr int monoPushDelayMs = 300;

    // Each look is one object shared by every holder of the same type, made on first use and
    // deleted when the last holder goes.
    juce::SharedResourcePointer<VxCLAF_NumbBoxSlider> numberLook;
    juce::SharedResourcePointer<VxCLAF_StartSizeMenu> menuLook;
    juce::SharedResourcePointer<VxCLAF_ArrangerOpenButton> openLook;
    juce::SharedResourcePointer<VxCLAF_MonoButton> monoLook;

    juce::Rectangle<int> titleRect, dirRect, startRect, sizeRect, speedRect, grooveRect, accentRect, monoRect;
    juce::RectangleList<int> cells;

    juce::TextButton arrangerButton, toolsButton;
    SeqDirButton direction;
    juce::Slider grooveKnob, accentKnob;
    VxComboBox startChooser, sizeChooser, speedChooser;
    MonoButton monoButton { "Mono" };

private:
    void windowChanged();
    void arrangerToggled();
    void toolsClicked();
    void pushMonoMode();
    // Static, so it works from the given state alone and touches no member of the panel.
    static bool storedMonoMode (juce::AudioProcessorValueTreeState&);

    juce::Path separators;
    // Declared after the controls, so these attachments are destroyed before the sliders and
    // choosers they bind.
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeqCtrlPanel)
};
