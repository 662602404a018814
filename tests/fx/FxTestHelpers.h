/*
 * A spy node with a fixed linear transfer that counts what the chain calls on it, plus small
 * signal helpers: a sine generator, and the largest step and largest magnitude in a span of
 * samples.
 */
#pragma once

#include <atomic>
#include <cmath>
#include <vector>
#include <juce_dsp/juce_dsp.h>
#include "fx/OrletProcBase.h"

namespace fxtest
{
// A node with a known transfer, y = y * mul + add, that records what the chain asks of it.
class SpyNode : public OrletProcBase
{
public:
    // Registers two parameters, on/off over 0..1 and mode over 0..3.9999, both defaulting to 0.
    explicit SpyNode (float mulIn = 1.0f, float addIn = 0.0f) : mul (mulIn), add (addIn)
    {
        addParameter (new FloatParameter ("spy_onoff", "Spy On/Off", 0.0f, 1.0f, 0.0f, *this));
        addParameter (new FloatParameter ("spy_mode", "Spy Mode", 0.0f, 3.9999f, 0.0f, *this));
    }

    // Counts calls, tracks the largest block and the total samples seen, then maps every sample in
    // place, e.g. mul 2 and add 0.5 turn 0.25 into 1.0.
    void processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer&) override
    {
        ++processCalls;
        maxChunk = juce::jmax (maxChunk, (int) block.getNumSamples());
        samplesSeen += (int) block.getNumSamples();
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        {
            auto* d = block.getChannelPointer (ch);
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                d[i] = d[i] * mul + add;
        }
    }
    using OrletProcBase::processBlock;

    void reset() override { ++resets; }
    void clearDelayBuf() override { ++clears; }
    void setBpm (float b) override
    {
        // The base call comes first so its own bpm handling still runs before the count.
        OrletProcBase::setBpm (b);
        ++bpmCalls;
    }
    void parameterChanged (const juce::String& id, float v) override
    {
        lastId = id;
        lastValue = v;
    }

    float mul, add;
    std::atomic<int> resets { 0 };
    int clears = 0, bpmCalls = 0, processCalls = 0, maxChunk = 0, samplesSeen = 0;
    juce::String lastId;
    // -1 lies outside both parameter ranges.
    float lastValue = -1.0f;
};

inline std::vector<float> sine (int n, double freq, double rate, float amp, double phase = 0.0)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = amp * (float) std::sin (phase + juce::MathConstants<double>::twoPi * freq * i / rate);
    return v;
}

inline float maxJump (const float* d, int n)
{
    float m = 0.0f;
    // Largest change between neighbouring samples; fewer than 2 samples give 0.
    for (int i = 1; i < n; ++i)
        m = juce::jmax (m, std::abs (d[i] - d[i - 1]));
    return m;
}

inline float maxAbs (const float* d, int n)
{
    float m = 0.0f;
    for (int i = 0; i < n; ++i)
        m = juce::jmax (m, std::abs (d[i]));
    return m;
}
} // namespace fxtest
