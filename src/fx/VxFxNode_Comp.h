#pragma once

#include "fx/OrletProcBase.h"

// Feed-forward peak compressor with make-up gain and dry/wet mix.
class VxFxNode_Comp : public OrletProcBase
{
public:
    VxFxNode_Comp();
    ~VxFxNode_Comp() override;

    const juce::String getName() const override { return "Compressor"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi) override;
    using OrletProcBase::processBlock;
    void parameterChanged (const juce::String& id, float value) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxFxNode_Comp)
};
