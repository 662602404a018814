#pragma once

#include "fx/OrletProcBase.h"

// Bit-depth reducer with gain, filters and dry/wet mix.
class VxFxNode_Lofi : public OrletProcBase
{
public:
    VxFxNode_Lofi();
    ~VxFxNode_Lofi() override;

    const juce::String getName() const override { return "Lofi"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi) override;
    using OrletProcBase::processBlock;
    void parameterChanged (const juce::String& id, float value) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxFxNode_Lofi)
};
