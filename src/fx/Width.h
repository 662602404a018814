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
        juce::ignoreUnused (blockSize);
        ramp.reset ((int) std::floor ((double) 0.0004f * sampleRate));
    }

    void reset() {}

    void process (const juce::dsp::ProcessContextReplacing<SampleType>& context)
    {
        ramp.applyTarget();
        const auto w = ramp.getNextValue();
        midCoef = (SampleType) 1 / (SampleType) juce::jmax (2.0f, w + 1.0f);
        sideCoef = midCoef * (SampleType) w;

        auto& block = context.getOutputBlock();
        if (w == 1.0f || block.getNumChannels() != 2 || context.isBypassed)
            return;

        const auto n = block.getNumSamples();
        auto* l = block.getChannelPointer (0);
        auto* r = block.getChannelPointer (1);
        const auto mc = midCoef, sc = sideCoef;

        for (size_t i = 0; i < n; ++i)
        {
            const auto mid = (l[i] + r[i]) * mc;
            const auto side = (r[i] - l[i]) * sc;
            l[i] = mid - side;
            r[i] = mid + side;
        }
    }

    float getCurrentWidth() const noexcept { return ramp.getCurrentValue(); }

    SampleType midCoef = 1, sideCoef = 1;

private:
    VxSharedRamp ramp { 1.0f };
};
