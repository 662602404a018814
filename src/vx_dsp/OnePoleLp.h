/*
 * A one-pole low-pass filter that keeps one state value for each of channels 0 and 1 between
 * calls. prepare and setCutoff both recompute the gain, so the filter can be tuned before or after
 * prepare. process filters the output block in place, or filters a copy of the input block. It
 * passes channels above the second through unfiltered. A bypassed context only gets the copy.
 */
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace vx::vxdsp
{

// Topology-preserving one-pole low-pass for up to two channels, usable inside a juce::dsp::ProcessorChain.
template <typename T>
class OnePoleLp
{
public:
    // The default 1000 Hz cutoff at 48 kHz gives a valid gain before prepare is called.
    OnePoleLp() { updateGain(); }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        // The sample rate has a floor of 1000 Hz, so a zero or missing rate cannot make the tan()
        // argument divide by zero.
        sampleRate = std::max (static_cast<T> (spec.sampleRate), T (1000));
        invSampleRate = T (1) / sampleRate;
        updateGain();
    }

    void reset() { state[0] = state[1] = T (0); }

    void setCutoff (T hz)
    {
        cutoff = hz;
        updateGain();
    }

    T getCutoff() const noexcept { return cutoff; }
    T getGain() const noexcept { return gain; }
    T getSampleRate() const noexcept { return sampleRate; }

    template <typename Context>
    void process (const Context& context)
    {
        auto& block = context.getOutputBlock();
        if (context.isBypassed)
        {
            if (context.usesSeparateInputAndOutputBlocks())
                block.copyFrom (context.getInputBlock());
            return;
        }

        if (context.usesSeparateInputAndOutputBlocks())
            block.copyFrom (context.getInputBlock());

        const auto channels = std::min<size_t> (block.getNumChannels(), 2);
        const auto n = block.getNumSamples();

        for (size_t c = 0; c < channels; ++c)
        {
            auto* data = block.getChannelPointer (c);
            T s = state[c];

            for (size_t i = 0; i < n; ++i)
            {
                // Trapezoidal integrator step, where v is the gain-scaled error. The output is the
                // state plus v, and the new state adds v again. Example: with a 12 kHz cutoff at
                // 48 kHz, t = tan(pi/4) = 1 and gain = 0.5. An input of 1 from rest gives v = 0.5,
                // output 0.5 and state 1.
                const T v = (data[i] - s) * gain;
                const T y = s + v;
                data[i] = y;
                s = y + v;
            }

            // States this close to zero are flushed so a silent tail does not decay into
            // denormals.
            state[c] = std::abs (s) <= T (1.0e-8) ? T (0) : s;
        }
    }

private:
    void updateGain()
    {
        // Above Nyquist tan() turns negative and the filter would blow up, so the cutoff stops at half the rate.
        const double fc = std::clamp (static_cast<double> (cutoff), 0.0, 0.5 * static_cast<double> (sampleRate));
        const double t = std::tan (juce::MathConstants<double>::pi * fc / static_cast<double> (sampleRate));
        // A NaN cutoff passes the clamp and tan(), and then falls back to a gain of 1.
        gain = static_cast<T> (std::isfinite (t) ? t / (1.0 + t) : 1.0);
    }

    T sampleRate { T (48000) };
    T invSampleRate { T (1) / T (48000) };
    T state[2] { T (0), T (0) };
    T gain { T (0) };
    T cutoff { T (1000) };
};

} // namespace vx::vxdsp
