#include "fx/VxFxNode_3BandEQ.h"

VxFxNode_3BandEQ::VxFxNode_3BandEQ()
{
    // Registration order is the parameter index the chain addresses.
    addParameter (new FloatParameter ("fx_eq_onoff", "EQ On/Off", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_eq_logain", "EQ Lo Gain", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_eq_midgain", "EQ Mid Gain", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_eq_higain", "EQ Hi Gain", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_eq_lofreq", "EQ Lo Freq", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_eq_midfreq", "EQ Mid Freq", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_eq_hifreq", "EQ Hi Freq", 0.0f, 1.0f, 0.5f, *this));
}

VxFxNode_3BandEQ::~VxFxNode_3BandEQ() = default;

void VxFxNode_3BandEQ::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    spec = { sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 };
}

void VxFxNode_3BandEQ::reset() {}

void VxFxNode_3BandEQ::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    juce::MidiBuffer midi;
    processBlock (block, midi);
}

void VxFxNode_3BandEQ::processBlock (juce::dsp::AudioBlock<float>&, juce::MidiBuffer&) {}

void VxFxNode_3BandEQ::parameterChanged (const juce::String&, float) {}
