#pragma once

#include "gui/base/Vandra_GuiBase.h"
#include "gui/base/VxCLAF_Labels.h"
#include "gui/editor/Vandra_UnitPanel.h"
#include "gui/sequencer/Vandra_TableAcc_MainPanel.h"
#include "gui/fx/VxFxPanel_Slicer.h"
#include "gui/fx/Pellom_MainPanel.h"

// The tab component of the main panel: paints the page area and tells the pages when the tab changes.
class CustomTabbedComp : public juce::TabbedComponent
{
public:
    using juce::TabbedComponent::TabbedComponent;

    void paint (juce::Graphics&) override;
    void currentTabChanged (int newIndex, const juce::String& name) override;
};

// The main panel: the four pages SLICER, FX, GROOVE and TABLE/ACC.
class Vandra_MainPanel : public Vandra_GuiBase
{
public:
    enum Tab { tabSlicer = 0, tabFx = 1, tabGroove = 2, tabTableAcc = 3 };

    Vandra_MainPanel (juce::AudioProcessorValueTreeState& state, juce::Value stepPosition, SliceData& slices,
                      juce::Value patternIndex, juce::Value samplePath,
                      std::function<std::vector<float>()> playPositions, int tabIndex, juce::Value effectOrder,
                      juce::String fxPresetFolder, juce::String groovePresetFolder, VxOnsetDetector& detector);
    ~Vandra_MainPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;
    void timerCallback() override;
    void valueChanged (juce::Value&) override;

    void updateSampleWaveformDisp();
    void newPresetIsLoaded();
    void loadAudioFile (juce::File file);
    void presetIsChanged (juce::AudioProcessorValueTreeState&);
    // Binds (again) every control of every page to its parameter, which it then shows: after a load on a host
    // thread, which sets the parameters without telling their controls.
    void setAttachments (juce::AudioProcessorValueTreeState&);
    void childTabHasUpdated();
    void stepCtrlStateHasChanged (juce::String name, float value);

    Vandra_UnitPanel* getSlicerPage() const noexcept { return slicerPage.get(); }
    CustomTabbedComp& getTabs() noexcept { return tabs; }

    juce::SharedResourcePointer<VxCLAF_TabbedComp> tabLook;
    CustomTabbedComp tabs { juce::TabbedButtonBar::TabsAtTop };
    // Pages; deleted before the tab component, which never owns them.
    std::unique_ptr<Vandra_UnitPanel> slicerPage;
    std::unique_ptr<VxFxPanel_Slicer> fxPage;
    std::unique_ptr<Pellom_MainPanel> groovePage;
    std::unique_ptr<Vandra_TableAcc_MainPanel> tableAccPage;
    juce::Value patternValue;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;

    // What the pages are built from.
    juce::Value effectOrderSrc;
    juce::String fxPresetFolder, groovePresetFolder;

private:
    struct OneShot : juce::Timer
    {
        std::function<void()> action;
        void timerCallback() override
        {
            stopTimer();
            if (action)
                action();
        }
    };
    OneShot fxPresetNameCall;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandra_MainPanel)
};
