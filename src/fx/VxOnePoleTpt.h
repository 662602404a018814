#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// One-pole low-pass in topology-preserving form, two channels of state. The gain comes from tan(), so the
// cutoff stays clearly below half the rate where tan() explodes.
struct VxOnePoleTpt
{
    static constexpr double maxCutoffFraction = 0.49;

    float rate = 44100.0f;
    alignas (16) float state[4] { 0.0f, 0.0f, 0.0f, 0.0f }; // left, right (and two lanes a stereo SSE loop keeps at 0)
    float gain = 0.0f;
    float cutoff = 1000.0f;

    void setRate (double sampleRate)
    {
        rate = (float) juce::jmax (1000.0, sampleRate);
        setCutoff (cutoff);
    }

    void setCutoff (float hz)
    {
        cutoff = hz;
        const double fc = juce::jlimit (0.0, maxCutoffFraction * rate, (double) hz);
        const double t = std::tan (juce::MathConstants<double>::pi * fc / rate);
        gain = (float) (t / (1.0 + t));
    }

    void clear() noexcept { state[0] = state[1] = state[2] = state[3] = 0.0f; }

    // One sample through a low-pass of the given gain; the caller holds the state (kept in a register in hot loops).
    static float step (float x, float& s, float g) noexcept
    {
        const float v = (x - s) * g;
        const float y = v + s;
        s = y + v;
        return y;
    }

    float processSample (float x, int channel) noexcept { return step (x, state[channel], gain); }
};
