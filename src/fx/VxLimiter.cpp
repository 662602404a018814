#include "fx/VxLimiter.h"

#include <emmintrin.h>

EnvDetectorForLimiter::EnvDetectorForLimiter (float timeConstant, float sampleRate)
    : sr (sampleRate > 0.0f ? sampleRate : 44100.0f), tc (timeConstant)
{
    EnvDetectorForLimiter::setCoef();
}

void EnvDetectorForLimiter::setTc (float seconds)
{
    tc = seconds;
    setCoef();
}

void EnvDetectorForLimiter::setSampleRate (float rate)
{
    sr = rate;
    setCoef();
}

void EnvDetectorForLimiter::setCoef()
{
    const auto c = std::exp (-1.0 / ((double) tc * (double) sr));
    coef = std::isfinite (c) ? (float) c : 0.97f;
}

void VxLimiter::FastEnvelope::setCoef()
{
    const auto c = std::pow (0.01f, 1.0f / (tc * sr));
    coef = std::isfinite (c) ? c : 0.009f;
}

//==============================================================================
VxLimiter::VxLimiter()
{
    initialize();
}

void VxLimiter::initialize()
{
    spec = { 1000.0, 10, 2 };
    attackEnv.setSampleRate (1000.0f);
    releaseEnv.setSampleRate (1000.0f);
    setAtkSec (0.001f);
    setRelSec (0.01f);
    reset();
}

void VxLimiter::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    attackEnv.setSampleRate ((float) spec.sampleRate);
    releaseEnv.setSampleRate ((float) spec.sampleRate);
    reset();
}

void VxLimiter::setAtkSec (float seconds)
{
    attackSamples = lookAheadSamples (attackEnv.getSampleRate(), seconds);
    attackEnv.setTc (seconds);
    resetDetector();
}

int VxLimiter::lookAheadSamples (float sampleRate, float seconds) noexcept
{
    // The ring holds 1024 samples, so the look-ahead stays within 1 to 1023 samples.
    const auto n = sampleRate * seconds;
    return std::isfinite (n) ? juce::jlimit (1, maxLookAhead, (int) n) : 1;
}

void VxLimiter::setRelSec (float seconds)
{
    releaseEnv.setTc (seconds);
}

void VxLimiter::setThreshDB (float db)
{
    threshDB = db;
    threshold = juce::Decibels::decibelsToGain (db, -100.0f);
    resetDetector();
}

void VxLimiter::reset()
{
    for (auto& ch : delayLine)
        ch.fill (0.0f);
    writeIdx = 0;
    resetDetector();
}

void VxLimiter::resetDetector()
{
    heldPeak = threshold;
    env = threshold;
    peakHead = 0;
    peakCount = 0;
    sampleCount = 0;
    gainRing.fill (1.0f);
    gainIdx = 0;
    gainSum = (double) (attackSamples + 1);
    notUnity = 0;
}

float VxLimiter::getCurrentGain() const noexcept
{
    return notUnity == 0 ? 1.0f : (float) (gainSum / (double) (attackSamples + 1));
}

void VxLimiter::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto& block = context.getOutputBlock();
    const auto numChannels = juce::jmin (block.getNumChannels(), delayLine.size());
    if (numChannels == 0)
        return;

    process (block.getChannelPointer (0), numChannels > 1 ? block.getChannelPointer (1) : nullptr,
             (int) block.getNumSamples(), context.isBypassed);
}

void VxLimiter::process (float* ch0, float* ch1, int total, bool bypassed) noexcept
{
    if (ch0 == nullptr || threshold <= 0.0f)
        return;

    // A state left non-finite starts again at unity rather than with a jump in gain.
    if (! std::isfinite (env) || ! std::isfinite (gainSum) || env < threshold)
        resetDetector();

    if (total < 8)
    {
        processShort (ch0, ch1, total, ! bypassed);
        return;
    }

    // Pieces short enough that writing a piece into the delay ring never overwrites a sample the same
    // piece still has to read.
    const int pieceLength = juce::jmin (piece, ringSize - attackSamples);
    for (int start = 0; start < total; start += pieceLength)
    {
        const int n = juce::jmin (pieceLength, total - start);
        processPiece (ch0 + start, ch1 != nullptr ? ch1 + start : nullptr, n, ! bypassed);
    }
}

inline float VxLimiter::detectorStep (float p, float e, float release, juce::int64 oldest, int& head, int& count,
                                     juce::int64& now) noexcept
{
    // Largest peak of the window: drop peaks that can no longer be the largest, then those that left the
    // window.
    while (count > 0 && peakVal[(size_t) ((head + count - 1) & mask)] <= p)
        --count;
    const auto slot = (size_t) ((head + count) & mask);
    peakPos[slot] = now;
    peakVal[slot] = p;
    ++count;

    while (peakPos[(size_t) head] <= now - oldest)
    {
        head = (head + 1) & mask;
        --count;
    }
    const auto held = peakVal[(size_t) head];
    ++now;

    // The envelope rises at once to the held peak and releases towards it, never below it.
    return held >= e ? held : held + (e - held) * release;
}

// Short blocks: the same steps sample by sample, without the set-up of the passes.
void VxLimiter::processShort (float* ch0, float* ch1, int n, bool applyGain) noexcept
{
    const float thr = threshold;
    const auto release = releaseEnv.getCoef();
    const auto window = attackSamples + 1;
    const auto oldest = (juce::int64) window;
    float e = env;
    int head = peakHead, count = peakCount, gIdx = gainIdx, away = notUnity, w = writeIdx;
    double sum = gainSum;
    juce::int64 now = sampleCount;

    for (int i = 0; i < n; ++i)
    {
        const auto x0 = ch0[i];
        const auto x1 = ch1 != nullptr ? ch1[i] : 0.0f;

        auto p = thr;
        if (std::isfinite (x0))
            p = juce::jmax (p, std::abs (x0));
        if (std::isfinite (x1))
            p = juce::jmax (p, std::abs (x1));

        e = detectorStep (p, e, release, oldest, head, count, now);

        const auto target = thr / e;
        const auto old = gainRing[(size_t) gIdx];
        gainRing[(size_t) gIdx] = target;
        gIdx = gIdx + 1 >= window ? 0 : gIdx + 1;
        sum += (double) target - (double) old;
        away += (target != 1.0f ? 1 : 0) - (old != 1.0f ? 1 : 0);
        if (away == 0)
            sum = (double) window;
        const auto gain = away == 0 ? 1.0f : juce::jmin (1.0f, (float) (sum / (double) window));

        const auto r = (size_t) ((w - attackSamples) & mask);
        auto y0 = delayLine[0][r];
        auto y1 = delayLine[1][r];
        delayLine[0][(size_t) w] = x0;
        if (ch1 != nullptr)
            delayLine[1][(size_t) w] = x1;
        w = (w + 1) & mask;

        if (applyGain)
        {
            y0 = juce::jlimit (-thr, thr, y0 * gain);
            y1 = juce::jlimit (-thr, thr, y1 * gain);
        }

        ch0[i] = y0;
        if (ch1 != nullptr)
            ch1[i] = y1;
    }

    env = e;
    peakHead = head;
    peakCount = count;
    gainIdx = gIdx;
    notUnity = away;
    gainSum = sum;
    sampleCount = now;
    writeIdx = w;
}

void VxLimiter::processPiece (float* ch0, float* ch1, int n, bool applyGain) noexcept
{
    const float thr = threshold;
    float peaks[piece], gains[piece];

    // Non-finite input is passed on but ignored by the detector. A non-finite magnitude counts as 0, and
    // the largest of the threshold and the magnitudes is the same whatever the order of the comparisons.
    {
        const auto lo = _mm_set1_ps (thr);
        const auto largest = _mm_set1_ps (std::numeric_limits<float>::max());
        const auto absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const auto a0 = _mm_and_ps (_mm_loadu_ps (ch0 + i), absMask);
            auto p = _mm_max_ps (lo, _mm_and_ps (a0, _mm_cmple_ps (a0, largest)));
            if (ch1 != nullptr)
            {
                const auto a1 = _mm_and_ps (_mm_loadu_ps (ch1 + i), absMask);
                p = _mm_max_ps (p, _mm_and_ps (a1, _mm_cmple_ps (a1, largest)));
            }
            _mm_storeu_ps (peaks + i, p);
        }
        for (; i < n; ++i)
        {
            auto p = thr;
            if (std::isfinite (ch0[i]))
                p = juce::jmax (p, std::abs (ch0[i]));
            if (ch1 != nullptr && std::isfinite (ch1[i]))
                p = juce::jmax (p, std::abs (ch1[i]));
            peaks[i] = p;
        }
    }

    // The detector, sample by sample with its state in locals: the largest peak of the window and the
    // envelope. What follows from the envelope is done in passes around a short serial loop.
    const auto window = attackSamples + 1;
    float targets[ringSize + piece];   // the window's earlier targets (oldest first), then this piece's
    float* newTargets = targets + window;
    {
        const auto release = releaseEnv.getCoef();
        const auto oldest = (juce::int64) window;
        float e = env;
        int head = peakHead, count = peakCount;
        juce::int64 now = sampleCount;

        for (int i = 0; i < n; ++i)
        {
            e = detectorStep (peaks[i], e, release, oldest, head, count, now);
            newTargets[i] = e;
        }

        heldPeak = peakVal[(size_t) head];
        env = e;
        peakHead = head;
        peakCount = count;
        sampleCount = now;
    }

    // Averaging the target over the window makes every term at most the gain the outgoing sample needs, so
    // the ceiling holds while the gain glides over the look-ahead. The window's targets in order, oldest
    // first: target i leaves the window as target i + window comes in.
    {
        const int g0 = gainIdx;
        std::copy (gainRing.data() + g0, gainRing.data() + window, targets);
        std::copy (gainRing.data(), gainRing.data() + g0, targets + (window - g0));
    }

    for (int i = 0; i < n; ++i)
        newTargets[i] = thr / newTargets[i];

    double delta[piece], sums[piece];
    int changes[piece], aways[piece];
    for (int i = 0; i < n; ++i)
    {
        const auto target = newTargets[i], old = targets[i];
        delta[i] = (double) target - (double) old;
        changes[i] = (target != 1.0f ? 1 : 0) - (old != 1.0f ? 1 : 0);
    }

    {
        double sum = gainSum;
        int away = notUnity;
        const auto full = (double) window;
        for (int i = 0; i < n; ++i)
        {
            sum += delta[i];
            away += changes[i];
            if (away == 0)
                sum = full;
            sums[i] = sum;
            aways[i] = away;
        }
        gainSum = sum;
        notUnity = away;
    }

    for (int i = 0; i < n; ++i)
    {
        const auto mean = (float) (sums[i] / (double) window);
        gains[i] = aways[i] == 0 ? 1.0f : juce::jmin (1.0f, mean);
    }

    // The window's targets back into the ring, oldest first.
    std::copy (targets + n, targets + n + window, gainRing.data());
    gainIdx = 0;

    // The delay: the piece goes into the ring first, then the outputs are read attackSamples behind.
    const int w = writeIdx;
    const int r = (w - attackSamples) & mask;
    writeIdx = (w + n) & mask;
    float* channels[2] = { ch0, ch1 };

    for (int c = 0; c < 2; ++c)
    {
        float* x = channels[c];
        if (x == nullptr)
            continue;

        auto& ring = delayLine[(size_t) c];
        if (n < 8)
        {
            for (int i = 0; i < n; ++i)
                ring[(size_t) ((w + i) & mask)] = x[i];
            for (int i = 0; i < n; ++i)
            {
                const auto y = ring[(size_t) ((r + i) & mask)];
                x[i] = applyGain ? juce::jlimit (-thr, thr, y * gains[i]) : y;
            }
            continue;
        }

        const int first = juce::jmin (n, ringSize - w);
        std::copy (x, x + first, ring.data() + w);
        std::copy (x + first, x + n, ring.data());

        float* __restrict out = x;
        for (int done = 0; done < n;)
        {
            const int from = (r + done) & mask;
            const int m = juce::jmin (n - done, ringSize - from);
            const float* __restrict y = ring.data() + from;

            if (applyGain)
            {
                // Rounding of the running mean must not lift a peak past the ceiling. The clamp as
                // max (-thr, v) then min (thr, v) in this operand order passes NaN on, like jlimit.
                const auto lo = _mm_set1_ps (-thr), hi = _mm_set1_ps (thr);
                int i = 0;
                for (; i + 4 <= m; i += 4)
                {
                    const auto v = _mm_mul_ps (_mm_loadu_ps (y + i), _mm_loadu_ps (gains + done + i));
                    _mm_storeu_ps (out + done + i, _mm_min_ps (hi, _mm_max_ps (lo, v)));
                }
                for (; i < m; ++i)
                    out[done + i] = juce::jlimit (-thr, thr, y[i] * gains[done + i]);
            }
            else
            {
                std::copy (y, y + m, out + done);
            }
            done += m;
        }
    }
}
