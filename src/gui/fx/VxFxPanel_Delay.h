#pragma once

#include <array>
#include "gui/fx/VxFxPanelBase.h"

// The stereo delay's panel: two time boxes (milliseconds while free, a note value while synced), seven knobs
// and the sync and cross-feedback switches.
class VxFxPanel_Delay : public VxFxPanelBase
{
public:
    VxFxPanel_Delay();
    ~VxFxPanel_Delay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    // Refreshes one side's time text and repaints its box.
    void delayTimeIsChanged (bool left);
    // The note value a synced time knob value stands for.
    static juce::String getSyncedDelayTime (double value);
    // The free time text: the delay's own time for the knob value, in whole milliseconds.
    static juce::String getFreeDelayTime (double value);

    juce::RectangleList<int> switchCells;
    juce::Rectangle<int> timeBoxLeft, timeBoxRight;
    juce::String timeTextLeft { "0" }, timeTextRight { "0" };
    juce::Slider timeLeft, timeRight, feedback, highPass, lowPass, gain;
    SnapSlider_Center mix;
    juce::TextButton syncLeft, syncRight, crossFeedback;

protected:
    void attachExtra (juce::AudioProcessorValueTreeState&) override;
};
