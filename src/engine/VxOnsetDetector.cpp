#include "engine/VxOnsetDetector.h"

#include <algorithm>
#include <cmath>

VxOnsetDetector::VxOnsetDetector()
{
    spectrum.clear();
    prevSpectrum.clear();
    frameBuf.clear();
}

VxOnsetDetector::OnsetList VxOnsetDetector::getOnsetList() const
{
    const juce::SpinLock::ScopedLockType lock (onsetLock);
    return onsets;
}

void VxOnsetDetector::process (const juce::dsp::AudioBlock<float>& block, const juce::dsp::ProcessSpec& spec)
{
    sampleRate = juce::jmax (1000.0f, (float) spec.sampleRate);
    inverseSampleRate = 1.0f / sampleRate;

    hpState[0] = hpState[1] = 0.0f;
    hpCutoff = 300.0f;
    // tan (pi * 300 / rate), in the single-precision steps of the original prewarp.
    const float g = std::tan (1884.9557f * inverseSampleRate * 0.5f) * (2.0f * sampleRate) * inverseSampleRate * 0.5f;
    hpCoef = g / (1.0f + g);

    const auto n = (int) block.getNumSamples();
    analysedLength = (double) n;

    if (n <= 0)
        return;

    // The rate for positions and gaps; an unusable rate falls back to the clamped one.
    float r = (float) spec.sampleRate;
    if (! std::isfinite (r) || r <= 0.0f)
        r = sampleRate;

    // Mono mix.
    std::vector<float> x ((size_t) n);
    const auto numChannels = block.getNumChannels();

    if (numChannels == 0)
    {
        std::fill (x.begin(), x.end(), 0.0f);
    }
    else if (numChannels == 2)
    {
        const auto* l = block.getChannelPointer (0);
        const auto* rr = block.getChannelPointer (1);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = 0.707f * l[i] + 0.707f * rr[i];
    }
    else
    {
        const auto* l = block.getChannelPointer (0);
        const float gain = numChannels == 1 ? 1.0f : 0.707f;
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = gain * l[i];
    }

    // One-pole trapezoidal high-pass.
    {
        float s = hpState[0];
        for (auto& v : x)
        {
            const float d = (v - s) * hpCoef;
            const float lp = s + d;
            s = lp + d;
            v = v - lp;
        }
        hpState[0] = s;

        for (auto& st : hpState)
            if (std::abs (st) <= 1.0e-8f)
                st = 0.0f;
    }

    // Spectral flux per frame; frame 0 is compared with silence.
    const int numFrames = (n + frameSize - 1) / frameSize;
    std::vector<float> flux ((size_t) numFrames, 0.0f);

    spectrum.clear();
    prevSpectrum.clear();

    auto* spec0 = spectrum.getWritePointer (0);
    auto* prev0 = prevSpectrum.getWritePointer (0);
    auto* frame0 = frameBuf.getWritePointer (0);

    for (int k = 0; k < numFrames; ++k)
    {
        if (k > 0)
            std::copy (spec0, spec0 + frameSize, prev0);

        const int start = k * frameSize;
        const int count = std::min (frameSize, n - start);
        std::copy (x.begin() + start, x.begin() + start + count, frame0);
        std::fill (frame0 + count, frame0 + frameSize, 0.0f);

        std::copy (frame0, frame0 + frameSize, spec0);
        std::fill (spec0 + frameSize, spec0 + 2 * frameSize, 0.0f);
        window.multiplyWithWindowingTable (spec0, (size_t) frameSize);
        fft.performFrequencyOnlyForwardTransform (spec0);

        float sum = 0.0f;
        for (int b = 0; b < frameSize; ++b)
            sum += std::max (0.0f, spec0[b] - prev0[b]);

        // A damaged sample must not poison the thresholds of its neighbours.
        flux[(size_t) k] = std::isfinite (sum) ? sum : 0.0f;
    }

    OnsetList found;

    // A single frame has no neighbour to average over and can never be a peak.
    if (numFrames >= 2)
    {
        std::vector<float> detection ((size_t) numFrames, 0.0f);

        for (int k = 0; k < numFrames; ++k)
        {
            const int first = std::max (k - 10, 0);
            const int last = std::min (k + 10, numFrames - 1);
            float windowSum = 0.0f;
            for (int j = first; j <= last; ++j)
                windowSum += flux[(size_t) j];

            const float threshold = 0.3f * windowSum / (float) (last - first);
            const float f = flux[(size_t) k];
            detection[(size_t) k] = f >= threshold ? f - threshold : 0.0f;
        }

        for (int k = 0; k + 1 < numFrames; ++k)
        {
            const float d = detection[(size_t) k];
            const float peak = d > detection[(size_t) k + 1] ? d : 0.0f;

            if (peak > 0.0f && std::isfinite (peak))
            {
                int position = 0;
                if (k > 0)
                {
                    const float t = ((float) k * (1024.0f / r)) * r;
                    position = std::min ((int) t + 50, n - 1);
                }
                found.emplace_back (peak, position);
            }
        }

        std::stable_sort (found.begin(), found.end(),
                          [] (const Onset& a, const Onset& b) { return a.second < b.second; });

        // Minimum gap of 30 ms, always measured from the entry just before.
        const int gap = (int) (r * 0.03);
        for (size_t i = found.size(); i-- > 1;)
            if (found[i].second - found[i - 1].second < gap)
                found[i].first = 0.0f;

        found.erase (std::remove_if (found.begin(), found.end(), [] (const Onset& o) { return o.first == 0.0f; }),
                     found.end());

        // Move loud onsets back to a quiet point before the attack, at most 30 ms.
        const int hold = (int) ((double) r * 30.0 * 0.001);
        for (auto& onset : found)
        {
            const int p = onset.second;
            if (p <= hold || std::abs (x[(size_t) p]) <= 0.08f)
                continue;

            float minimum = 1.0f;
            int candidate = p - hold;
            for (int i = p - 1; i >= p - hold; --i)
            {
                const float a = std::abs (x[(size_t) i]);
                if (a < minimum)
                {
                    minimum = a;
                    candidate = i;
                    if (a < 0.05f)
                        break;
                }
            }
            onset.second = candidate;
        }

        std::sort (found.begin(), found.end(), [] (const Onset& a, const Onset& b)
        {
            if (a.first != b.first)
                return a.first > b.first;
            return a.second > b.second;
        });
    }

    const juce::SpinLock::ScopedLockType lock (onsetLock);
    onsets.swap (found);
}
