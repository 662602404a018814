#pragma once

#include "fx/OrletProcBase.h"

// 3-band EQ: low peak, mid peak and high shelf.
class VxFxNode_3BandEQ : public OrletProcBase
{
public:
    VxFxNode_3BandEQ();
    ~VxFxNode_3BandEQ() override;

    const juce::String getName() const override { return "3 Band EQ"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi) override;
    using OrletProcBase::processBlock;
    void parameterChanged (const juce::String& id, float value) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxFxNode_3BandEQ)
};
