#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "gui/base/Vandra_Theme.h"
#include "gui/base/VxCLAF_Buttons.h"
#include "gui/base/VxCLAF_Choosers.h"
#include "gui/base/VxCLAF_IconButtons.h"
#include "gui/base/VxCLAF_Sliders.h"

// The strip at the left of the sample view's control row: equal division and delete-all with the detector
// off, onset slicing by sensitivity with it on. The toggle and the sensitivity are stored in "uistate".
class AutoSliceCtrlPanel : public juce::Component, public juce::Timer
{
public:
    static constexpr int debounceMs = 30;

    AutoSliceCtrlPanel();
    ~AutoSliceCtrlPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    void setAttachments (juce::AudioProcessorValueTreeState& state);
    void updateGuiComp();
    void resize_guiBounds();

    // Slice count of chooser item id 1..9 ("--", "4" .. "32").
    static int sliceCountForId (int id);

private:
    void sliceButtonClicked();
    void detectorStateChanged();
    void sensitivityChanged();

    juce::SharedResourcePointer<VxCLAF_FlatButton> flatButtonLook;
    juce::SharedResourcePointer<VxCLAF_AutoSliceMenu> autoSliceMenuLook;
    juce::SharedResourcePointer<VxCLAF_DetOnOffButton> detOnOffLook;
    juce::SharedResourcePointer<VxCLAF_SensSlider> sensSliderLook;
    juce::SharedResourcePointer<VxCLAF_ReloadButton> reloadLook;
    juce::SharedResourcePointer<Vandra_Theme> theme;

public:
    // Children, in the order they are added.
    juce::ComboBox sliceCountChooser;
    juce::TextButton sliceButton { "Slice" }, deleteAllButton { "Delete All" };
    juce::Slider sensSlider;
    juce::TextButton reloadButton { "reload" }, detectorButton { "Detector" };

private:
    juce::Rectangle<int> titleRect, detectorRect, chooserRect, sliceRect, deleteRect, sliderRect, reloadRect;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoSliceCtrlPanel)
};
