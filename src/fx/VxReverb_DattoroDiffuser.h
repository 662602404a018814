#pragma once

#include "fx/VxReverb_DattoroTank.h"
#include "vx_dsp/OnePoleLp.h"

#include <array>

// Integer delay of up to maximumDelay - 1 samples; a delay of 0 passes the signal unchanged.
template <typename T>
class VxSampleDelay
{
public:
    void initialise (int maximumDelay, int numChannels, int delay)
    {
        maxDelay = std::max (1, maximumDelay);
        rings.resize ((size_t) std::max (1, numChannels));
        for (auto& r : rings)
            r.assign ((size_t) maxDelay + 1, T (0));
        writePos = 0;
        currentDelay = 0;
        setDelay (delay);
    }

    // The ring is emptied when the delay returns to 0, so a later delay starts from silence;
    // while the delay stays at 0 nothing is written and the ring stays empty.
    void setDelay (int delay)
    {
        const int d = juce::jlimit (0, maxDelay - 1, delay);
        if (d == 0 && currentDelay != 0)
            reset();
        currentDelay = d;
    }

    void reset()
    {
        for (auto& r : rings)
            std::fill (r.begin(), r.end(), T (0));
        writePos = 0;
    }

    void process (T* data, int numSamples) noexcept
    {
        if (currentDelay == 0 || rings.empty())
            return;

        auto& ring = rings[0];
        const int size = (int) ring.size();
        int w = writePos;

        // In stretches where neither the read nor the write position wraps.
        while (numSamples > 0)
        {
            int r = w - currentDelay;
            if (r < 0)
                r += size;

            const int m = std::min ({ numSamples, size - w, size - r });
            T* rd = ring.data() + r;
            T* wr = ring.data() + w;

            for (int i = 0; i < m; ++i)
            {
                const T x = data[i];
                data[i] = rd[i];
                wr[i] = x;
            }

            w += m;
            if (w >= size)
                w = 0;
            data += m;
            numSamples -= m;
        }

        writePos = w;
    }

    int getDelay() const noexcept { return currentDelay; }
    int getMaximumDelay() const noexcept { return maxDelay; }

private:
    std::vector<std::vector<T>> rings;
    int maxDelay = 1;
    int writePos = 0;
    int currentDelay = 0;
};

// Input side of the plate: pre-delay, a 9.3 kHz low-pass and four fixed all-passes, on one channel.
class VxReverb_DattoroDiffuser
{
public:
    VxReverb_DattoroDiffuser();

    void prepare (const juce::dsp::ProcessSpec& spec, double sampleRate);
    void reset();

    // Safe from any thread: stores the target, the audio thread picks it up at its next block.
    void setPreDelay (float value);

    // Processes the context's first channel in place.
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context);
    void process (float* data, int numSamples) noexcept;

    int getPreDelaySamples() const noexcept { return preDelay.getDelay(); }
    int getMaximumPreDelay() const noexcept { return preDelay.getMaximumDelay(); }
    int getAllPassLength (int i) const noexcept { return allPasses[(size_t) i].getLength(); }

    // Pre-delay in samples for a ramp value x (0..1) at a rate: 0.5 (20^x - 1) / 19 seconds.
    static int preDelaySamplesFor (float x, double sampleRate, int maximumDelay);

    static constexpr int allPassSamples[4] { 142, 107, 379, 277 };
    static constexpr float allPassGains[4] { 0.75f, 0.75f, 0.625f, 0.625f };

private:
    float sampleRate = 44100.0f;
    VxSampleDelay<float> preDelay;
    vx::vxdsp::OnePoleLp<float> lowPass;
    std::array<APF_For_Reverb<float>, 4> allPasses;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> preRamp;

    std::atomic<float> preTarget { 0.0f };
    std::atomic<bool> preChanged { false };
    bool preDelayKnown = false;   // the pre-delay matches the ramp's resting value
};
