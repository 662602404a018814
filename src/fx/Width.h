#pragma once

#include <juce_dsp/juce_dsp.h>
#include "fx/VxSharedRamp.h"

// Stereo width by mid/side matrix; the width glides one ramp step per block.
template <typename SampleType>
class Width
{
public:
    Width() { ramp.setCurrentAndTargetValue (1.0f); }

    // Any thread: 0 (mono) to 1.99; 1 leaves the signal untouched.
    void setWidth (float w) noexcept
    {
        if (std::isfinite (w))
            ramp.setTargetValue (juce::jlimit (0.0f, 1.99f, w));
    }

    void prepare (double sampleRate, int blockSize)
    {
        scratch.setSize (2, juce::jmax (1, blockSize));
        scratch.clear();
        ramp.reset ((int) std::floor ((double) 0.0004f * sampleRate));
    }

    void reset() { scratch.clear(); }

    void process (const juce::dsp::ProcessContextReplacing<SampleType>& context)
    {
        ramp.applyTarget();
        const auto w = ramp.getNextValue();
        midCoef = (SampleType) 1 / (SampleType) juce::jmax (2.0f, w + 1.0f);
        sideCoef = midCoef * (SampleType) w;

        auto& block = context.getOutputBlock();
        if (w == 1.0f || block.getNumChannels() != 2 || context.isBypassed)
            return;

        // Blocks larger than the scratch are done in pieces.
        const auto total = block.getNumSamples();
        const auto chunk = (size_t) scratch.getNumSamples();
        for (size_t start = 0; start < total; start += chunk)
        {
            const auto n = (int) juce::jmin (chunk, total - start);
            auto* l = block.getChannelPointer (0) + start;
            auto* r = block.getChannelPointer (1) + start;
            auto* mid = scratch.getWritePointer (0);
            auto* side = scratch.getWritePointer (1);

            juce::FloatVectorOperations::add (mid, l, r, n);
            juce::FloatVectorOperations::multiply (mid, midCoef, n);
            juce::FloatVectorOperations::subtract (side, r, l, n);
            juce::FloatVectorOperations::multiply (side, sideCoef, n);
            juce::FloatVectorOperations::subtract (l, mid, side, n);
            juce::FloatVectorOperations::add (r, mid, side, n);
        }
    }

    float getCurrentWidth() const noexcept { return ramp.getCurrentValue(); }

    SampleType midCoef = 1, sideCoef = 1;

private:
    VxSharedRamp ramp { 1.0f };
    juce::AudioBuffer<SampleType> scratch;
};
