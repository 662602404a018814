#pragma once

#include "gui/fx/VxPresetMenuHandler.h"
#include "gui/fx/VxFxPanels.h"
#include "gui/fx/VxFxPanel_Delay.h"
#include "gui/fx/VxFxPanel_ModFX.h"
#include "gui/fx/FxOrderToolBar.h"

// Effect-chain presets (".orlet": root "fxchain" with the effect order, the name and one child per effect),
// and the FX page's content: the seven panels, the order toolbar and the preset-bar buttons.
class Orlet_PresetMenuHandler : public VxPresetMenuHandler
{
public:
    explicit Orlet_PresetMenuHandler (juce::Value effectOrder);
    ~Orlet_PresetMenuHandler() override;

    // Hook: stores the shown name as the processor's effect-chain preset name (the page implements it).
    virtual void updateFxPresetName() {}

    // The tag of the child each panel's settings are saved under, in panel order.
    static const juce::StringArray& childTags();
    std::array<VxFxPanelBase*, 7> panels();

    const juce::String rootTag { "fxchain" };
    VxFxPanel_EQ eqPanel;
    VxFxPanel_Comp compPanel;
    VxFxPanel_Lofi lofiPanel;
    VxFxPanel_Drive drivePanel;
    VxFxPanel_ModFX combPanel;
    VxFxPanel_Delay delayPanel;
    VxFxPanel_Reverb reverbPanel;
    FxOrderToolBar orderToolBar;
    juce::TextButton previousButton, presetButton, nextButton;

protected:
    std::unique_ptr<juce::XmlElement> makePresetXml() override;
    bool applyPresetXml (const juce::XmlElement& xml, juce::String& reason) override;
    void savedAsName (const juce::String& name) override;
    juce::String saveChooserTitle() const override { return "save preset as..."; }

    // Shows a name on the preset button (an empty name leaves it as it is).
    void showPresetName (const juce::String& name);
};
