#pragma once

#include <array>
#include "gui/fx/VxPresetMenuHandler.h"
#include "gui/base/Vandra_GuiBase.h"
#include "gui/base/VxCLAF_IconButtons.h"

// The GROOVE page's preset bar: "Midi Import", "<", "Preset", ">", "Save", "Save as".
class GrooveCtrlMenuPanel : public Vandra_GuiBase
{
public:
    GrooveCtrlMenuPanel();
    ~GrooveCtrlMenuPanel() override;

    // Shows the processor's groove preset name, also when it is empty.
    void recallPresetName();
    // Shows a name and stores it as the processor's groove preset name.
    void setPresetNameDisp (juce::String name);

    void paint (juce::Graphics&) override {}
    void resized() override;
    void resize_guiBounds() override;

    juce::SharedResourcePointer<VxCLAF_GrooveCtrlButton> look;
    juce::TextButton midiImportButton, previousButton, presetButton, nextButton, saveButton, saveAsButton;
    std::array<juce::Rectangle<int>, 7> slots;

private:
    juce::Rectangle<int> lastBounds;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrooveCtrlMenuPanel)
};

// Groove presets (".pellom": root "groove" with each step's shift from neutral and the name), the preset bar
// and the page's 16 step values.
class Pellom_PresetMenuHandler : public VxPresetMenuHandler
{
public:
    Pellom_PresetMenuHandler();
    ~Pellom_PresetMenuHandler() override;

    // Hook: sets the knobs from a loaded groove and shows its name (the page implements it).
    virtual void loadPresetFromVt (juce::ValueTree&) {}

    GrooveCtrlMenuPanel presetBar;
    // Each step's shift from neutral (knob value - 0.5).
    std::array<double, 16> stepValues {};
    juce::CriticalSection stepValuesLock;

protected:
    std::unique_ptr<juce::XmlElement> makePresetXml() override;
    bool applyPresetXml (const juce::XmlElement& xml, juce::String& reason) override;
    void savedAsName (const juce::String& name) override { presetBar.setPresetNameDisp (name); }
    juce::String saveChooserTitle() const override { return "Save preset as..."; }
};
