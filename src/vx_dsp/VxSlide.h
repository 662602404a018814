#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace vx::vxdsp
{

// Slew limiter with separate rise and fall times; one-pole per channel, two channels of state.
template <typename T>
class VxSlide
{
public:
    VxSlide() = default;

    void prepare (const juce::dsp::ProcessSpec& spec) { sampleRate = static_cast<T> (spec.sampleRate); }

    void setSlideUp (T seconds) { riseCoef = coefficientFor (seconds); }
    void setSlideDown (T seconds) { fallCoef = coefficientFor (seconds); }

    void reset() { state[0] = state[1] = T (0); }

    void processBlock (juce::dsp::AudioBlock<T>& block, int numSamples)
    {
        const auto channels = std::min<size_t> (block.getNumChannels(), 2);
        const auto n = static_cast<size_t> (std::clamp<int> (numSamples, 0, static_cast<int> (block.getNumSamples())));

        for (size_t c = 0; c < channels; ++c)
        {
            auto* data = block.getChannelPointer (c);
            T s = state[c];

            for (size_t i = 0; i < n; ++i)
            {
                const T x = data[i];
                const T k = x > s ? riseCoef : fallCoef;
                s += (x - s) * k;
                data[i] = s;
            }

            // Idle states would otherwise decay into denormals.
            state[c] = std::abs (s) <= T (1.0e-8) ? T (0) : s;
        }
    }

    T getSampleRate() const noexcept { return sampleRate; }
    T getRiseCoefficient() const noexcept { return riseCoef; }
    T getFallCoefficient() const noexcept { return fallCoef; }
    T getState (int channel) const noexcept { return state[channel & 1]; }

private:
    T coefficientFor (T seconds) const
    {
        const T samples = seconds * sampleRate;
        // The 10-sample floor keeps a zero time from becoming a jump (and NaN times from passing through).
        return T (1) / (samples > T (10) ? samples : T (10));
    }

    T sampleRate { T (1000) };
    T state[2] { T (0), T (0) };
    T riseCoef { T (0.001) };
    T fallCoef { T (0.001) };
};

} // namespace vx::vxdsp
