/*
 * Helpers for the effect node tests: prepare a node, set its parameters by index, render a buffer
 * through it block by block, make sine and noise signals, and measure tone amplitude, gain in dB,
 * RMS, finiteness and peak. gainAtDb ties these together: it builds a sine, renders a copy through
 * the node with render, and compares the Goertzel amplitudes of output and input over the last
 * second. The tests call prepare before rendering.
 */
#pragma once

// Rendering and measuring helpers for the effect node tests.

#include <cmath>
#include <functional>
#include <vector>

#include "fx/OrletProcBase.h"

namespace fxkit
{
inline void prepare (OrletProcBase& node, double sampleRate, int blockSize)
{
    // Declares two inputs and two outputs before prepareToPlay, so the node is set up for stereo
    // even when a mono buffer is rendered later.
    node.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    node.prepareToPlay (sampleRate, blockSize);
}

// Sets a node parameter the way the chain does: normalised 0..1 by parameter index.
inline void setParam (OrletProcBase& node, int index, float normalised)
{
    // The index is not checked, so it must be below the node's parameter count.
    node.getParameters()[index]->setValueNotifyingHost (normalised);
}

// Runs the whole buffer through the node in blocks of blockSize samples.
inline void render (OrletProcBase& node, juce::AudioBuffer<float>& buffer, int blockSize,
                    const std::function<void (int blockIndex)>& beforeBlock = {})
{
    juce::MidiBuffer midi;
    int blockIndex = 0;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize, ++blockIndex)
    {
        // beforeBlock, when given, runs before each block with its index, so a caller can change
        // parameters between blocks.
        if (beforeBlock)
            beforeBlock (blockIndex);

        // The last block is shortened: 1000 samples in blocks of 512 gives 512 then 488.
        const auto n = juce::jmin (blockSize, buffer.getNumSamples() - start);
        // The block views the buffer's own channel pointers, so the node processes in place and
        // the buffer ends up holding the output.
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) buffer.getNumChannels(),
                                            (size_t) start, (size_t) n);
        node.processBlock (block, midi);
    }
}

inline juce::AudioBuffer<float> sine (double frequency, double sampleRate, int numSamples, float amplitude, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // The same value goes to every channel, with phase 0 at sample 0.
        const auto v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);

        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, v);
    }

    return buffer;
}

inline juce::AudioBuffer<float> noise (int numSamples, float amplitude, int seed, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    juce::Random random (seed);

    // One seeded generator fills channel 0 first, then channel 1, so the same seed and sizes
    // repeat exactly; values lie in [-amplitude, amplitude).
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

// Amplitude of the component at `frequency` (Hann-windowed Goertzel): a sine of amplitude A reads A.
inline double toneAmplitude (const float* x, int numSamples, double frequency, double sampleRate)
{
    // w is the probe's angle per sample, and coeff = 2 cos w drives the Goertzel recursion s0 = x
    // + coeff * s1 - s2.
    const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const auto coeff = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0, windowSum = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        // The Hann window tapers both ends of the span, which reduces leakage from other
        // components into the probed bin.
        const auto hann = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (numSamples - 1));
        windowSum += hann;
        const auto s0 = hann * x[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }

    // re and im are the bin's real and imaginary parts after the last sample; doubling the
    // magnitude and dividing by windowSum undoes the window's gain and the halving of a
    // single-sided bin.
    const auto re = s1 - s2 * std::cos (w);
    const auto im = s2 * std::sin (w);
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

inline double toDb (double ratio) { return 20.0 * std::log10 (ratio); }

// Steady-state gain in dB of a node at one frequency: a sine runs for `seconds`, the last second is measured.
inline double gainAtDb (OrletProcBase& node, double frequency, double sampleRate, float amplitude = 0.25f,
                        double seconds = 1.5, int blockSize = 512)
{
    const auto total = (int) (seconds * sampleRate);
    // The window is one second, so seconds must be at least 1 for start to stay non-negative; the
    // default 1.5 leaves the first 0.5 s for the node to settle.
    const auto window = (int) sampleRate;
    auto input = sine (frequency, sampleRate, total, amplitude);
    auto output = input;
    render (node, output, blockSize);

    const auto start = total - window;
    const auto in = toneAmplitude (input.getReadPointer (0, start), window, frequency, sampleRate);
    const auto outL = toneAmplitude (output.getReadPointer (0, start), window, frequency, sampleRate);
    const auto outR = toneAmplitude (output.getReadPointer (1, start), window, frequency, sampleRate);
    // Averages both output channels and divides by the input's channel 0, e.g. outputs of 0.125
    // for an input of 0.25 give 20 log10 0.5 ≈ -6.02 dB.
    return toDb (0.5 * (outL + outR) / in);
}

inline double rms (const float* x, int numSamples)
{
    double sum = 0.0;

    for (int i = 0; i < numSamples; ++i)
        sum += (double) x[i] * x[i];

    // jmax keeps an empty span from dividing by zero: 0 samples give 0.
    return std::sqrt (sum / juce::jmax (1, numSamples));
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

// start skips the leading samples on every channel; an empty buffer or span gives 0.
inline float peak (const juce::AudioBuffer<float>& buffer, int start = 0)
{
    float p = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = start; i < buffer.getNumSamples(); ++i)
            p = juce::jmax (p, std::abs (buffer.getSample (ch, i)));

    return p;
}
} // namespace fxkit
