/*
 * Widens or narrows a stereo block in place with a mid/side matrix. setWidth only moves the ramp's
 * target. Each process call advances the ramp one step and recomputes the two coefficients when
 * the width has changed. It then rewrites the samples unless the block is bypassed, is not stereo
 * or sits at width 1.
 */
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
        // NaN and infinite values are dropped, and the previous target stays.
        if (std::isfinite (w))
            ramp.setTargetValue (juce::jlimit (0.0f, 1.99f, w));
    }

    void prepare (double sampleRate, int blockSize)
    {
        juce::ignoreUnused (blockSize);
        // At 48 kHz the ramp gets floor(19.2) = 19 steps.
        ramp.reset ((int) std::floor ((double) 0.0004f * sampleRate));
    }

    void reset() {}

    void process (const juce::dsp::ProcessContextReplacing<SampleType>& context)
    {
        auto& block = context.getOutputBlock();
        SampleType* channels[2] = { nullptr, nullptr };
        const auto numChannels = (int) block.getNumChannels();
        for (int c = 0; c < juce::jmin (2, numChannels); ++c)
            channels[c] = block.getChannelPointer ((size_t) c);
        process (channels, numChannels, (int) block.getNumSamples(), context.isBypassed);
    }

    void process (SampleType* const* channels, int numChannels, int n, bool bypassed) noexcept
    {
        ramp.applyTarget();
        const auto w = ramp.getNextValue();
        // The clamp keeps widths at 0 or above, so the starting -1 forces the first call to fill
        // the coefficients.
        if (w != lastWidth)
        {
            lastWidth = w;
            // For w = 0.5, midCoef is 0.5 and sideCoef 0.25. For w = 1.5, they are 0.4 and 0.6, so
            // each output keeps its own input at gain 1 (l' = l - 0.2r).
            midCoef = (SampleType) 1 / (SampleType) juce::jmax (2.0f, w + 1.0f);
            sideCoef = midCoef * (SampleType) w;
        }

        // The ramp has already stepped, so the width keeps gliding while the matrix is skipped.
        if (w == 1.0f || numChannels != 2 || bypassed)
            return;

        auto* l = channels[0];
        auto* r = channels[1];
        const auto mc = midCoef, sc = sideCoef;

        for (int i = 0; i < n; ++i)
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
    float lastWidth = -1.0f;   // the width midCoef and sideCoef belong to (none yet)
};
