#pragma once

#include "fx/OrletProcBase.h"

// The last stage of the signal path: width, gain, limiter and level.
class Vandra_MainOutProc : public OrletProcBase
{
public:
    Vandra_MainOutProc() = default;

    const juce::String getName() const override { return "Main Output"; }
    void prepareToPlay (double sampleRate, int blockSize) override
    {
        spec = { sampleRate, (juce::uint32) blockSize, 2 };
    }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using OrletProcBase::processBlock;
    void reset() override {}
    void parameterChanged (const juce::String&, float) override {}
};
