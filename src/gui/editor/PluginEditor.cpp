#include "gui/editor/PluginEditor.h"
#include "core/PluginProcessor.h"

VandraAudioProcessorEditor::VandraAudioProcessorEditor (VandraAudioProcessor& p, VxMeter& left, VxMeter& right,
                                                        VxOnsetDetector& detector, const juce::Value& guiRefreshValue)
    : juce::AudioProcessorEditor (p), audioProcessor (p), meterL (left), meterR (right), onsetDetector (detector)
{
    // The framework resolves typefaces through the default look only, so ours must be it while we draw.
    auto& look = mainLook.get();
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    juce::Typeface::clearTypefaceCache();
    look.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff242021));
    look.setColour (juce::PopupMenu::textColourId, juce::Colour (0xffeae8d3));
    look.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffeae8d3));
    look.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff242021));
    look.setColour (juce::BubbleComponent::backgroundColourId, theme->colours[0]);
    look.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff202020));
    look.setColour (juce::SidePanel::backgroundColour, theme->colours[1]);
    look.setColour (juce::SidePanel::dismissButtonNormalColour, juce::Colour (0xffdddddd));
    look.setColour (juce::SidePanel::dismissButtonOverColour, juce::Colour (0xffdddddd));
    look.setColour (juce::SidePanel::dismissButtonDownColour, juce::Colour (0xffdddddd));

    guiRefresh.referTo (guiRefreshValue);
    guiRefresh.addListener (this);

    // What the panels read at construction.
    stepPosition.referTo (p.getStepPosSrc());
    patternIndex.referTo (p.patternIndex);
    samplePath.referTo (p.samplePath);
    chainPosition.referTo (p.chainPosition);
    fxOrder.referTo (p.fxOrder);

    const auto scale = juce::jlimit (0.4f, 8.0f, p.scaleFactor);
    setSize (juce::roundToInt (baseWidth * scale), juce::roundToInt (baseHeight * scale));
}

VandraAudioProcessorEditor::~VandraAudioProcessorEditor()
{
    guiRefresh.removeListener (this);
    // The last editor hands the framework its own default look back before the shared one goes.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &mainLook.get() && mainLook.getReferenceCount() == 1)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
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
