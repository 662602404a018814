#include "engine/VxOnsetDetector.h"

#include <algorithm>
#include <cmath>

VxOnsetDetector::VxOnsetDetector()
{
    spectrum.clear();
    prevSpectrum.clear();
    frameBuf.clear();

    // The window's factors all come out as exactly 1; multiplying by them is then skipped.
    auto* ones = frameBuf.getWritePointer (0);
    std::fill (ones, ones + frameSize, 1.0f);
    window.multiplyWithWindowingTable (ones, (size_t) frameSize);
    windowIsIdentity = std::all_of (ones, ones + frameSize, [] (float f) { return f == 1.0f; });
    frameBuf.clear();
}

// Frames of finite values far from overflow go through the exact transform; others (only a damaged sample
// fed in directly) through the library's, which handles NaN and infinite products its own way.
static bool isPlainFrame (const float* frame) noexcept
{
    bool plain = true;
    for (int i = 0; i < VxOnsetDetector::frameSize; ++i)
        plain &= std::abs (frame[i]) <= 1.0e30f;
    return plain;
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

    // The mono mix through a one-pole trapezoidal high-pass. It runs frame by frame straight into the
    // transform's buffer; the state where each frame starts is kept, so that the few stretches the onsets
    // need again later are worked out again, bit for bit, instead of keeping the whole filtered sample.
    const auto numChannels = block.getNumChannels();
    const auto* left = numChannels > 0 ? block.getChannelPointer (0) : nullptr;
    const auto* right = numChannels == 2 ? block.getChannelPointer (1) : nullptr;
    const float monoGain = numChannels == 1 ? 1.0f : 0.707f;
    const float c = hpCoef;

    // Filters samples [from, to) into out, from state s; returns the state at `to`.
    auto highPass = [left, right, monoGain, c] (int from, int to, float s, float* out) noexcept
    {
        for (int i = from; i < to; ++i)
        {
            const float v = left == nullptr ? 0.0f
                          : right != nullptr ? 0.707f * left[i] + 0.707f * right[i]
                                             : monoGain * left[i];
            const float d = (v - s) * c;
            const float lp = s + d;
            s = lp + d;
            *out++ = v - lp;
        }
        return s;
    };

    // Spectral flux per frame; frame 0 is compared with silence.
    const int numFrames = (n + frameSize - 1) / frameSize;
    std::vector<float> flux ((size_t) numFrames, 0.0f);
    std::vector<float> frameStates ((size_t) numFrames, 0.0f);

    spectrum.clear();
    prevSpectrum.clear();

    auto* spec0 = spectrum.getWritePointer (0);
    auto* prev0 = prevSpectrum.getWritePointer (0);
    alignas (16) float magnitudes[frameSize];
    alignas (16) float re[frameSize];
    alignas (16) float im[frameSize];

    float state = hpState[0];
    for (int k = 0; k < numFrames; ++k)
    {
        const int start = k * frameSize;
        const int count = std::min (frameSize, n - start);
        frameStates[(size_t) k] = state;
        state = highPass (start, start + count, state, spec0);
        std::fill (spec0 + count, spec0 + 2 * frameSize, 0.0f);
        if (! windowIsIdentity)
            window.multiplyWithWindowingTable (spec0, (size_t) frameSize);

        if (isPlainFrame (spec0))
        {
            exactFft.perform (spec0, re, im);
        }
        else
        {
            fft.performRealOnlyForwardTransform (spec0);
            for (int b = 0; b < frameSize; ++b)
            {
                re[b] = spec0[2 * b];
                im[b] = spec0[2 * b + 1];
            }
        }
        // |re + i im| as std::abs (std::complex<float>) gives it through glibc's hypotf, which for finite
        // values is the square root of the sum of squares worked out in double (vectorised here); anything
        // non-finite goes to the library itself.
        for (int b = 0; b < frameSize; ++b)
        {
            const double x = re[b], y = im[b];
            magnitudes[b] = (float) std::sqrt (x * x + y * y);
        }

        // Each magnitude against the previous frame's, which it then replaces.
        float sum = 0.0f;
        for (int b = 0; b < frameSize; ++b)
        {
            float m = magnitudes[b];
            if (! std::isfinite (m))
                m = std::hypot (re[b], im[b]);
            sum += std::max (0.0f, m - prev0[b]);
            prev0[b] = m;
        }

        // A damaged sample must not poison the thresholds of its neighbours.
        flux[(size_t) k] = std::isfinite (sum) ? sum : 0.0f;
    }

    hpState[0] = state;
    for (auto& st : hpState)
        if (std::abs (st) <= 1.0e-8f)
            st = 0.0f;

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

        // Move loud onsets back to a quiet point before the attack, at most 30 ms. The filtered samples
        // from the start of the frame that holds p - hold up to p are worked out again.
        const int hold = (int) ((double) r * 30.0 * 0.001);
        std::vector<float> stretch;
        for (auto& onset : found)
        {
            const int p = onset.second;
            if (p <= hold)
                continue;

            const int frame = (p - hold) / frameSize;
            const int from = frame * frameSize;
            stretch.resize ((size_t) (p + 1 - from));
            highPass (from, p + 1, frameStates[(size_t) frame], stretch.data());
            auto x = [&stretch, from] (int i) { return stretch[(size_t) (i - from)]; };

            if (std::abs (x (p)) <= 0.08f)
                continue;

            float minimum = 1.0f;
            int candidate = p - hold;
            for (int i = p - 1; i >= p - hold; --i)
            {
                const float a = std::abs (x (i));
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
