#pragma once

#include "gui/fx/Orlet_PresetMenuHandler.h"
#include "gui/base/VxCLAF_IconButtons.h"

class VandraAudioProcessor;

// The FX page: the effect-order toolbar with the effect-chain preset bar beside it, and the seven effect
// panels in two rows below.
class VxFxPanel_Slicer : public juce::Component,
                         public Orlet_PresetMenuHandler
{
public:
    VxFxPanel_Slicer (juce::AudioProcessorValueTreeState& state, juce::Value effectOrder, juce::String& presetFolder);
    ~VxFxPanel_Slicer() override;

    // Binds (again) every control to its parameter, which it then shows.
    void setAttachments (juce::AudioProcessorValueTreeState& state);

    // The folder the user chose becomes the processor's effect-chain preset folder and is saved.
    void updatePresetFolderPath() override;
    // The name on the preset button becomes the processor's effect-chain preset name.
    void updateFxPresetName() override;
    // Shows a name on the preset button; an empty name leaves it unchanged.
    void setFxPresetName (juce::String name);

    // The end of the preset menu, and the arrows: both reset the effect chain after a preset was loaded.
    void presetMenuItemChosen (int id);
    void presetArrowClicked (bool next);

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds();

    juce::Rectangle<int> toolbarRect, presetBarRect, previousRect, presetRect, nextRect;
    std::array<juce::Rectangle<int>, 7> panelRects;

private:
    VandraAudioProcessor* findProcessor() const;
    void openPresetMenu();
    void resetEffectChain();

    juce::SharedResourcePointer<VxCLAF_GrooveCtrlButton> presetButtonLook;
    juce::SharedResourcePointer<VxCLAF_ToolbarButton> toolbarButtonLook;
    juce::SharedResourcePointer<Vandra_Theme> theme;
    juce::Rectangle<int> lastBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxFxPanel_Slicer)
};
