#pragma once

#include <array>
#include "gui/fx/VxFxPanelBase.h"

// The comb (modulated delay) panel: four knobs over four switches and a dry/wet slider across the bottom.
class VxFxPanel_ModFX : public VxFxPanelBase
{
public:
    VxFxPanel_ModFX();
    ~VxFxPanel_ModFX() override;

    void resized() override;
    void resize_guiBounds() override;

    VxCLAF_DryWetSlider dryWetLook;
    juce::RectangleList<int> switchCells;
    juce::Rectangle<int> dryWetRect;
    juce::Slider rate, depth, delay, feedback;
    // the third switch is a placeholder: attached to nothing and not saved
    juce::TextButton waveform, width, placeholder, polarity;
    juce::Slider dryWet;
};
