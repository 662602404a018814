#include "fx/VxFxNode_Reverb.h"

VxFxNode_Reverb::VxFxNode_Reverb()
{
    // Registration order is the parameter index the chain addresses.
    addParameter (new FloatParameter ("fx_rev_onoff", "Reverb On/Off", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_rev_pre", "Reverb Pre", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_rev_size", "Reverb Size", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_rev_dec", "Reverb Decay", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_rev_damp", "Reverb Damp", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_rev_gain", "Reverb Gain", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_rev_mix", "Reverb Mix", 0.0f, 1.0f, 0.5f, *this));
}

VxFxNode_Reverb::~VxFxNode_Reverb() = default;

void VxFxNode_Reverb::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    spec = { sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 };
}

void VxFxNode_Reverb::reset() {}

void VxFxNode_Reverb::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    juce::MidiBuffer midi;
    processBlock (block, midi);
}

void VxFxNode_Reverb::processBlock (juce::dsp::AudioBlock<float>&, juce::MidiBuffer&) {}

void VxFxNode_Reverb::parameterChanged (const juce::String&, float) {}

void VxFxNode_Reverb::clearDelayBuf() {}
