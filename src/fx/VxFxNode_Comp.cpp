#include "fx/VxFxNode_Comp.h"

VxFxNode_Comp::VxFxNode_Comp()
{
    // Registration order is the parameter index the chain addresses.
    addParameter (new FloatParameter ("fx_comp_onoff", "Comp On/Off", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_comp_thresh", "Comp Thresh", 0.0f, 1.0f, 1.0f, *this));
    addParameter (new FloatParameter ("fx_comp_ratio", "Comp Ratio", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_comp_gain", "Comp Gain", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_comp_atk", "Comp Atk", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_comp_rel", "Comp Rel", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_comp_dw", "Comp D/W", 0.0f, 1.0f, 1.0f, *this));
}

VxFxNode_Comp::~VxFxNode_Comp() = default;

void VxFxNode_Comp::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    spec = { sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 };
}

void VxFxNode_Comp::reset() {}

void VxFxNode_Comp::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    juce::MidiBuffer midi;
    processBlock (block, midi);
}

void VxFxNode_Comp::processBlock (juce::dsp::AudioBlock<float>&, juce::MidiBuffer&) {}

void VxFxNode_Comp::parameterChanged (const juce::String&, float) {}
