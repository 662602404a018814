#include "fx/VxFxNode_Drive.h"

VxFxNode_Drive::VxFxNode_Drive()
{
    // Registration order is the parameter index the chain addresses.
    addParameter (new FloatParameter ("fx_drive_onoff", "Drive On/Off", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_drive_drive", "Drive Drive", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_drive_dw", "Drive Dry/Wet", 0.0f, 1.0f, 1.0f, *this));
    addParameter (new FloatParameter ("fx_drive_hp", "Drive HP", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_drive_lp", "Drive LP", 0.0f, 1.0f, 1.0f, *this));
}

VxFxNode_Drive::~VxFxNode_Drive() = default;

void VxFxNode_Drive::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    spec = { sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 };
}

void VxFxNode_Drive::reset() {}

void VxFxNode_Drive::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    juce::MidiBuffer midi;
    processBlock (block, midi);
}

void VxFxNode_Drive::processBlock (juce::dsp::AudioBlock<float>&, juce::MidiBuffer&) {}

void VxFxNode_Drive::parameterChanged (const juce::String&, float) {}
