#pragma once

#include <array>
#include "gui/fx/VxFxPanelBase.h"

// The EQ, compressor, lo-fi, drive and reverb panels of the FX page; the comb and delay panels have files of their own.

class VxFxPanel_EQ : public VxFxPanelBase
{
public:
    VxFxPanel_EQ();
    ~VxFxPanel_EQ() override;

    SnapSlider_Center lowGain, midGain, highGain;
    juce::Slider lowFreq, midFreq, highFreq;
};

class VxFxPanel_Comp : public VxFxPanelBase
{
public:
    VxFxPanel_Comp();
    ~VxFxPanel_Comp() override;

    juce::Slider threshold, ratio, gain, attack, release;
    SnapSlider_Center dryWet;
};

// The lo-fi mode: four radio buttons over a hidden slider that is attached to the mode parameter.
class LofiModeButton : public Vandra_GuiBase
{
public:
    LofiModeButton();
    ~LofiModeButton() override;

    void setAttachment (juce::AudioProcessorValueTreeState& state, juce::String id);
    // Switches the button of a mode index on with notification, so the parameter follows.
    void selectMode (int index);
    int getModeIndex() const noexcept { return modeIndex; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void handleAsyncUpdate() override;

    VxCLAF_LofiModeButton look;
    int modeIndex = 0;
    juce::StringArray modeTexts { "1", "2", "3", "4" };
    juce::Rectangle<int> labelRect;
    std::array<juce::Rectangle<int>, 4> buttonRects;
    juce::Slider hiddenSlider;
    std::array<juce::TextButton, 4> buttons;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    static int indexForValue (double v) { return juce::jlimit (0, 3, (int) (v * 3.9999)); }
};

class VxFxPanel_Lofi : public VxFxPanelBase
{
public:
    VxFxPanel_Lofi();
    ~VxFxPanel_Lofi() override;

    LofiModeButton modeSelector;
    juce::Slider bit, gain, highPass, lowPass;
    SnapSlider_Center dryWet;

protected:
    void attachExtra (juce::AudioProcessorValueTreeState& state) override;
};

class VxFxPanel_Drive : public VxFxPanelBase
{
public:
    VxFxPanel_Drive();
    ~VxFxPanel_Drive() override;

    void resize_guiBounds() override;

    juce::Slider drive;
    SnapSlider_Center dryWet;
    juce::Slider highPass, lowPass;
};

class VxFxPanel_Reverb : public VxFxPanelBase
{
public:
    VxFxPanel_Reverb();
    ~VxFxPanel_Reverb() override;

    void paint (juce::Graphics&) override;

    juce::Slider preDelay, decay, damping, gain;
    SnapSlider_Center mix;
};
