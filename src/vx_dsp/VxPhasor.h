/*
 * A phase ramp runs from 0 to 1 and is written sample by sample into up to two channels of a
 * block. setRate starts a linear 10 ms glide toward the new rate. process then takes a fast
 * constant-rate path when no glide is pending, or steps the rate per sample through a scratch
 * buffer when one is. Call prepare first, because it sets the glide length, sizes the scratch,
 * takes over any pending target rate and resets the phase. The phase offset shifts only what is
 * written, never the stored phase, and channel 1 adds the second-channel offset on top of channel
 * 0. Tempo and sync are only stored here for callers to read.
 */
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vx::vxdsp
{

// 0..1 phase ramp with a 10 ms rate glide, a phase offset and a second-channel offset.
// The second-channel offset may be written from another thread, hence atomic.
template <typename T>
class VxPhasor
{
public:
    VxPhasor() = default;
    ~VxPhasor() = default;

    VxPhasor (const VxPhasor&) = delete;
    VxPhasor& operator= (const VxPhasor&) = delete;

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = std::max (static_cast<T> (spec.sampleRate), T (1000));
        invSampleRate = T (1) / sampleRate;
        // Ten milliseconds in samples, e.g. 480 at 48 kHz. The rate floor in prepare keeps this at
        // 10 or more.
        glideLength = static_cast<int> (std::floor (sampleRate * T (0.01)));
        currentRate = targetRate;
        glideCountdown = 0;
        glideStep = T (0);
        // The scratch holds one chunk of glide output, clamped to between 16 and 4096 samples
        // whatever the host's block size is.
        scratch.resize (static_cast<int> (std::clamp<juce::uint32> (spec.maximumBlockSize, 16u, 4096u)));
        // At 48 kHz and 120 bpm this gives 48000 * 60 / 120 = 24000 samples per beat.
        samplesPerBeat = sampleRate * T (60) / tempo;
        phase = T (0);
        prepared = true;
    }

    // New rate in cycles per second; glides over 10 ms.
    void setRate (T f)
    {
        // Repeating the current target does not restart a glide that is already running.
        if (f == targetRate)
            return;

        if (glideLength < 1)
        {
            currentRate = targetRate = f;
            glideCountdown = 0;
            return;
        }

        targetRate = f;
        glideCountdown = glideLength;
        // The rate moves linearly, e.g. from 1 Hz to 2 Hz over 480 samples in steps of 1/480 Hz.
        glideStep = (f - currentRate) / static_cast<T> (glideLength);
    }

    // Sets current and target rate at once, cancelling any glide.
    void jumpToRate (T f)
    {
        currentRate = targetRate = f;
        glideCountdown = 0;
        glideStep = T (0);
    }

    void setTempo (T bpm)
    {
        if (bpm > T (0))
        {
            tempo = bpm;
            samplesPerBeat = sampleRate * T (60) / tempo;
        }
    }

    // Maps a 0..1 parameter value to on or off.
    void setSyncedState (T x) { synced = x > T (0.5); }
    bool isSynced() const noexcept { return synced; }
    bool isPrepared() const noexcept { return prepared; }

    void setPhaseOffset (T offset) { phaseOffset = offset; }
    void setSecondChannelOffset (T offset) { secondOffset.store (offset, std::memory_order_relaxed); }
    T getSecondChannelOffset() const noexcept { return secondOffset.load (std::memory_order_relaxed); }

    void setPhase (T p) { phase = wrap (p); }
    T getPhase() const noexcept { return phase; }
    T getRate() const noexcept { return currentRate; }
    T getTargetRate() const noexcept { return targetRate; }
    T getSampleRate() const noexcept { return sampleRate; }
    T getInverseSampleRate() const noexcept { return invSampleRate; }
    T getSamplesPerBeat() const noexcept { return samplesPerBeat; }
    T getTempo() const noexcept { return tempo; }
    int getGlideLength() const noexcept { return glideLength; }
    int getGlideCountdown() const noexcept { return glideCountdown; }

    // Writes the phases of the next numSamples samples into the block; true when the phase wrapped.
    bool process (juce::dsp::AudioBlock<T>& block, int numSamples)
    {
        const auto numChannels = block.getNumChannels();
        const int n = std::clamp<int> (numSamples, 0, static_cast<int> (block.getNumSamples()));
        // This is kept to report a wrap on return by comparing it with the new phase.
        const T oldPhase = phase;
        const T offset2 = secondOffset.load (std::memory_order_relaxed);

        // With no channel or no samples the phase does not advance.
        if (numChannels == 0 || n == 0)
            return false;

        auto* ch0 = block.getChannelPointer (0);

        if (glideCountdown < 1)
        {
            const T inc = currentRate * invSampleRate;
            T p = phase;

            for (int i = 0; i < n; ++i)
            {
                // The offset shifts only the written value, and the running phase p stays
                // unshifted.
                ch0[i] = phaseOffset != T (0) ? wrap (phaseOffset + p) : p;
                p = wrap (p + inc);
            }

            if (numChannels > 1)
            {
                auto* ch1 = block.getChannelPointer (1);
                for (int i = 0; i < n; ++i)
                    ch1[i] = offset2 != T (0) ? wrap (ch0[i] + offset2) : ch0[i];
            }

            // The stored phase advances in one step rather than from p, e.g. 0.99 + 512 * (2 /
            // 48000) wraps to about 0.0113.
            phase = wrap (inc * static_cast<T> (n) + phase);
        }
        else
        {
            // Sample by sample through the scratch, in chunks the scratch can hold.
            const int chunk = std::max (1, scratch.size());
            T* s = scratch.getRawDataPointer();

            for (int start = 0; start < n; start += chunk)
            {
                const int len = std::min (chunk, n - start);
                // An empty scratch (before prepare) means the ramp is written straight into
                // channel 0.
                T* out = s != nullptr ? s : ch0 + start;

                for (int i = 0; i < len; ++i)
                {
                    out[i] = phaseOffset != T (0) ? wrap (phaseOffset + phase) : phase;

                    if (glideCountdown > 0)
                    {
                        --glideCountdown;
                        // The last glide step lands exactly on the target, so the accumulated
                        // additions of glideStep leave no rounding error.
                        currentRate = glideCountdown == 0 ? targetRate : currentRate + glideStep;
                    }

                    phase = wrap (phase + currentRate * invSampleRate);
                }

                for (size_t c = 0; c < numChannels; ++c)
                {
                    auto* dst = block.getChannelPointer (c) + start;
                    // On this path channel 1 gets the offset only when it is positive, and every
                    // other channel is a copy of the chunk.
                    if (c == 1 && offset2 > T (0))
                        for (int i = 0; i < len; ++i)
                            dst[i] = wrap (out[i] + offset2);
                    else if (dst != out)
                        std::copy (out, out + len, dst);
                }
            }
        }

        // Example: an old phase of 0.9 and a new one of 0.1 gives true. A block advancing more
        // than a full cycle can land above the old phase and report no wrap.
        return oldPhase > phase;
    }

private:
    static T wrap (T x)
    {
        // fmod keeps the sign of x, so negatives are shifted up, e.g. -0.25 becomes 0.75.
        // Non-finite input returns 0.
        T r = std::fmod (x, T (1));
        if (r < T (0))
            r += T (1);
        // A tiny negative remainder rounds up to exactly 1 once shifted.
        return (std::isfinite (r) && r < T (1)) ? r : T (0);
    }

    bool synced { false };
    bool prepared { false };
    // This holds one chunk of glide phases, which are then copied or offset into each channel.
    juce::Array<T> scratch;
    T currentRate { T (0.1) };
    T targetRate { T (0.1) };
    int glideCountdown { 0 };
    T glideStep { T (0) };
    int glideLength { 480 };
    T sampleRate { T (48000) };
    T invSampleRate { T (1) / T (48000) };
    T samplesPerBeat { T (24000) };
    T tempo { T (120) };
    T phase { T (0) };
    T phaseOffset { T (0) };
    std::atomic<T> secondOffset { T (0) };
};

} // namespace vx::vxdsp
