#include "fx/VxFxNode_Lofi.h"

VxFxNode_Lofi::VxFxNode_Lofi()
{
    // Registration order is the parameter index the chain addresses.
    addParameter (new FloatParameter ("fx_lofi_onoff", "Lofi On/Off", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_lofi_mode", "Lofi Mode", 0.0f, 3.9999f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_lofi_bit", "Lofi Bit", 0.0f, 1.0f, 1.0f, *this));
    addParameter (new FloatParameter ("fx_lofi_gain", "Lofi Gain", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_lofi_hp", "Lofi HP", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_lofi_lp", "Lofi LP", 0.0f, 1.0f, 1.0f, *this));
    addParameter (new FloatParameter ("fx_lofi_dw", "Lofi D/W", 0.0f, 1.0f, 1.0f, *this));
}

VxFxNode_Lofi::~VxFxNode_Lofi() = default;

void VxFxNode_Lofi::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    spec = { sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 };
}

void VxFxNode_Lofi::reset() {}

void VxFxNode_Lofi::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    juce::MidiBuffer midi;
    processBlock (block, midi);
}

void VxFxNode_Lofi::processBlock (juce::dsp::AudioBlock<float>&, juce::MidiBuffer&) {}

void VxFxNode_Lofi::parameterChanged (const juce::String&, float) {}
