#include "fx/VxFxNode_ModFX.h"

VxFxNode_ModFX::VxFxNode_ModFX()
{
    // Registration order is the parameter index the chain addresses.
    addParameter (new FloatParameter ("fx_comb_onoff", "Comb On/Off", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_comb_rate", "Comb Rate", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_comb_wave", "Comb Wave", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_comb_dep", "Comb Depth", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_comb_wid", "Comb Width", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_comb_del", "Comb Delay", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_comb_fb", "Comb FB", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_comb_fbp", "Comb FB Pol", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_comb_dw", "Comb Dry/Wet", 0.0f, 1.0f, 0.5f, *this));
}

VxFxNode_ModFX::~VxFxNode_ModFX() = default;

void VxFxNode_ModFX::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    spec = { sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 };
}

void VxFxNode_ModFX::reset() {}

void VxFxNode_ModFX::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    juce::MidiBuffer midi;
    processBlock (block, midi);
}

void VxFxNode_ModFX::processBlock (juce::dsp::AudioBlock<float>&, juce::MidiBuffer&) {}

void VxFxNode_ModFX::parameterChanged (const juce::String&, float) {}

void VxFxNode_ModFX::clearDelayBuf() {}
