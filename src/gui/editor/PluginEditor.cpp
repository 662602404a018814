#include "gui/editor/PluginEditor.h"
#include "core/PluginProcessor.h"

VandraAudioProcessorEditor::VandraAudioProcessorEditor (VandraAudioProcessor& p, VxMeter& left, VxMeter& right,
                                                        VxOnsetDetector& detector, const juce::Value& guiRefreshValue)
    : juce::AudioProcessorEditor (p), audioProcessor (p), meterL (left), meterR (right), onsetDetector (detector)
{
    guiRefresh.referTo (guiRefreshValue);
    guiRefresh.addListener (this);

    const auto scale = juce::jlimit (0.4f, 8.0f, p.scaleFactor);
    setSize (juce::roundToInt (baseWidth * scale), juce::roundToInt (baseHeight * scale));
}

VandraAudioProcessorEditor::~VandraAudioProcessorEditor()
{
    guiRefresh.removeListener (this);
}

void VandraAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff242021));
}

void VandraAudioProcessorEditor::resized() {}

void VandraAudioProcessorEditor::valueChanged (juce::Value&)
{
    refreshFromModel();
}

void VandraAudioProcessorEditor::refreshFromModel()
{
    ++refreshCount;
    repaint();
}
