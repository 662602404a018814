#pragma once

#include "fx/OrletProcBase.h"

// Modulated comb delay.
class VxFxNode_ModFX : public OrletProcBase
{
public:
    VxFxNode_ModFX();
    ~VxFxNode_ModFX() override;

    const juce::String getName() const override { return "Comb"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi) override;
    using OrletProcBase::processBlock;
    void parameterChanged (const juce::String& id, float value) override;
    void clearDelayBuf() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxFxNode_ModFX)
};
