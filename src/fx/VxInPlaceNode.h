#pragma once

#include "fx/OrletProcBase.h"
#include "fx/VxNodeHelpers.h"

// A node whose work is one in-place pass over a block, the same from either entry: a replacing context
// (its input copied over first when separate) or the chain's block.
class VxInPlaceNode : public OrletProcBase
{
public:
    using OrletProcBase::processBlock;

    void process (const juce::dsp::ProcessContextReplacing<float>& context) override
    {
        auto out = vxfx::replacingOutput (context);
        processInPlace (out);
        silenceIfNonFinite (out);
    }

    void processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer&) override
    {
        processInPlace (block);
        silenceIfNonFinite (block);
    }

protected:
    virtual void processInPlace (juce::dsp::AudioBlock<float>& block) noexcept = 0;
};
