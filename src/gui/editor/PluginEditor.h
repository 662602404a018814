#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "gui/base/VxCLAF_Slicer.h"
#include "gui/base/Vandra_Theme.h"

class VandraAudioProcessor;
class VxMeter;
class VxOnsetDetector;

// The editor window: the hub the panels reach the model through.
class VandraAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   private juce::Value::Listener
{
public:
    static constexpr int baseWidth = 1176;
    static constexpr int baseHeight = 738;

    VandraAudioProcessorEditor (VandraAudioProcessor& processor, VxMeter& meterL, VxMeter& meterR,
                                VxOnsetDetector& detector, const juce::Value& guiRefreshValue);
    ~VandraAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    VandraAudioProcessor& getProcessor() noexcept { return audioProcessor; }
    int getRefreshCount() const noexcept { return refreshCount; }

private:
    void valueChanged (juce::Value&) override;
    void refreshFromModel();

    juce::SharedResourcePointer<VxCLAF_SlicerMain> mainLook;
    juce::SharedResourcePointer<Vandra_Theme> theme;
    VandraAudioProcessor& audioProcessor;
    VxMeter& meterL;
    VxMeter& meterR;
    VxOnsetDetector& onsetDetector;
    juce::Value guiRefresh;
    juce::Value stepPosition, patternIndex, samplePath, chainPosition, fxOrder;
    int refreshCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VandraAudioProcessorEditor)
};
