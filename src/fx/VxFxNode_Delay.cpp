#include "fx/VxFxNode_Delay.h"

VxFxNode_Delay::VxFxNode_Delay()
{
    // Registration order is the parameter index the chain addresses.
    addParameter (new FloatParameter ("fx_delay_onoff", "Delay On/Off", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_delay_timel", "Delay Time L", 0.0f, 1.0f, 0.35f, *this));
    addParameter (new FloatParameter ("fx_delay_timelsync", "Delay TimeSync L", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_delay_timer", "Delay Time R", 0.0f, 1.0f, 0.35f, *this));
    addParameter (new FloatParameter ("fx_delay_timersync", "Delay TimeR Sync", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_delay_fb", "Delay FB", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_delay_fbx", "Delay FBX", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_delay_hp", "Delay HP", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_delay_lp", "Delay LP", 0.0f, 1.0f, 1.0f, *this));
    addParameter (new FloatParameter ("fx_delay_gain", "Delay Gain", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_delay_mix", "Delay Mix", 0.0f, 1.0f, 0.5f, *this));
}

VxFxNode_Delay::~VxFxNode_Delay() = default;

void VxFxNode_Delay::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    spec = { sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 };
}

void VxFxNode_Delay::reset() {}

void VxFxNode_Delay::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    juce::MidiBuffer midi;
    processBlock (block, midi);
}

void VxFxNode_Delay::processBlock (juce::dsp::AudioBlock<float>&, juce::MidiBuffer&) {}

void VxFxNode_Delay::parameterChanged (const juce::String&, float) {}

void VxFxNode_Delay::setBpm (float newBpm)
{
    bpm = newBpm;
}

void VxFxNode_Delay::clearDelayBuf() {}
