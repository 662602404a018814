#pragma once

#include "fx/OrletProcBase.h"

// Sine wave-shaper with filters and dry/wet mix.
class VxFxNode_Drive : public OrletProcBase
{
public:
    VxFxNode_Drive();
    ~VxFxNode_Drive() override;

    const juce::String getName() const override { return "Drive"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi) override;
    using OrletProcBase::processBlock;
    void parameterChanged (const juce::String& id, float value) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxFxNode_Drive)
};
