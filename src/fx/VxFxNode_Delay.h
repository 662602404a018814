#pragma once

#include "fx/OrletProcBase.h"

// Stereo delay with free or tempo-synced times.
class VxFxNode_Delay : public OrletProcBase
{
public:
    VxFxNode_Delay();
    ~VxFxNode_Delay() override;

    const juce::String getName() const override { return "Delay"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi) override;
    using OrletProcBase::processBlock;
    void parameterChanged (const juce::String& id, float value) override;
    void setBpm (float newBpm) override;
    void clearDelayBuf() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxFxNode_Delay)
};
