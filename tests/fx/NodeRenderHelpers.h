/*
 * Header-only helpers for node tests: setting a parameter by its ID, making and filling buffers,
 * running a buffer through processBlock in blocks of a fixed size, and measuring the result
 * (energy, peak position, finiteness, magnitude, silence). settle is render applied to a cleared
 * stereo buffer.
 */
#pragma once

#include "fx/OrletProcBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Driving an effect node the way the chain does, and measuring what comes out.
namespace noderender
{
// Linear search over parameters that carry an ID, stopping at the first match. An unknown ID
// records a non-fatal test failure and changes nothing.
inline void setParam (OrletProcBase& node, const juce::String& id, float normalised)
{
    for (auto* p : node.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            if (withId->paramID == id)
            {
                p->setValueNotifyingHost (normalised);
                return;
            }
    ADD_FAILURE() << "no parameter " << id;
}

inline juce::AudioBuffer<float> makeBuffer (int channels, int samples)
{
    juce::AudioBuffer<float> b (channels, samples);
    b.clear();
    return b;
}

// Fills [start, end) on every channel. A length of -1 means up to the buffer's end, and end is
// clamped to the buffer's length. Channels draw in turn from one seeded generator, so they differ
// from each other but repeat for the same seed.
inline void fillNoise (juce::AudioBuffer<float>& b, float level, int seed, int start = 0, int length = -1)
{
    juce::Random rng (seed);
    const int end = length < 0 ? b.getNumSamples() : juce::jmin (b.getNumSamples(), start + length);
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = start; i < end; ++i)
            b.setSample (c, i, level * (2.0f * rng.nextFloat() - 1.0f));
}

// Runs the buffer through the node in place, in blocks of blockSize.
inline void render (OrletProcBase& node, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    juce::dsp::AudioBlock<float> all (buffer);
    // The last block is the remainder: 1000 samples at blockSize 512 run as 512 and then 488.
    // blockSize must be above zero for the loop to advance.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        auto sub = all.getSubBlock ((size_t) start, (size_t) juce::jmin (blockSize, buffer.getNumSamples() - start));
        node.processBlock (sub, midi);
    }
}

// Feeds silence for a while so that slews and ramps settle.
inline void settle (OrletProcBase& node, double seconds, double sampleRate, int blockSize = 512)
{
    // The length is truncated: 0.5 s at 44100 Hz gives 22050 stereo samples of silence.
    auto silence = makeBuffer (2, (int) (seconds * sampleRate));
    render (node, silence, blockSize);
}

inline double energy (const juce::AudioBuffer<float>& b, int channel, int start, int end)
{
    double e = 0.0;
    const auto* d = b.getReadPointer (channel);
    // The range is clamped to the buffer, so an empty or inverted range gives 0.
    for (int i = juce::jmax (0, start); i < juce::jmin (end, b.getNumSamples()); ++i)
        e += (double) d[i] * d[i];
    return e;
}

inline int peakIndex (const juce::AudioBuffer<float>& b, int channel, int start, int end)
{
    const auto* d = b.getReadPointer (channel);
    int best = start;
    // start is not clamped here. On ties the earlier index wins, and an empty range returns start.
    for (int i = start; i < juce::jmin (end, b.getNumSamples()); ++i)
        if (std::abs (d[i]) > std::abs (d[best]))
            best = i;
    return best;
}

inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

inline float maxAbs (const juce::AudioBuffer<float>& b)
{
    float m = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        m = juce::jmax (m, b.getMagnitude (c, 0, b.getNumSamples()));
    return m;
}

inline bool allZero (const juce::AudioBuffer<float>& b, int channel, int start, int end)
{
    const auto* d = b.getReadPointer (channel);
    for (int i = juce::jmax (0, start); i < juce::jmin (end, b.getNumSamples()); ++i)
        if (d[i] != 0.0f)
            return false;
    return true;
}

inline int firstNonZero (const juce::AudioBuffer<float>& b, int channel, int start)
{
    const auto* d = b.getReadPointer (channel);
    for (int i = start; i < b.getNumSamples(); ++i)
        if (d[i] != 0.0f)
            return i;
    // -1 when every sample from start to the end is zero.
    return -1;
}

inline float fastSin (float x) { return juce::dsp::FastMathApproximations::sin (x); }
inline float fastCos (float x) { return juce::dsp::FastMathApproximations::cos (x); }
} // namespace noderender
