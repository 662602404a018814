#include "fx/VxLimiter.h"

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
    // The ring holds 1024 samples, so the look-ahead stays within 1 to 1023 samples.
    const auto n = attackEnv.getSampleRate() * seconds;
    attackSamples = std::isfinite (n) ? juce::jlimit (1, maxLookAhead, (int) n) : 1;
    attackEnv.setTc (seconds);
    resetDetector();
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

void VxLimiter::pushPeak (float p)
{
    // Drop peaks that can no longer be the largest, then those that left the window.
    while (peakCount > 0 && peakVal[(size_t) ((peakHead + peakCount - 1) & mask)] <= p)
        --peakCount;
    const auto slot = (size_t) ((peakHead + peakCount) & mask);
    peakPos[slot] = sampleCount;
    peakVal[slot] = p;
    ++peakCount;

    while (peakPos[(size_t) peakHead] <= sampleCount - (attackSamples + 1))
    {
        peakHead = (peakHead + 1) & mask;
        --peakCount;
    }
    heldPeak = peakVal[(size_t) peakHead];
    ++sampleCount;
}

void VxLimiter::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto& block = context.getOutputBlock();
    const auto numSamples = block.getNumSamples();
    const auto numChannels = juce::jmin (block.getNumChannels(), delayLine.size());
    if (numChannels == 0 || threshold <= 0.0f)
        return;

    // A state left non-finite starts again at unity rather than with a jump in gain.
    if (! std::isfinite (env) || ! std::isfinite (gainSum) || env < threshold)
        resetDetector();

    const auto applyGain = ! context.isBypassed;
    const auto release = releaseEnv.getCoef();
    const auto window = attackSamples + 1;
    float* ch0 = block.getChannelPointer (0);
    float* ch1 = numChannels > 1 ? block.getChannelPointer (1) : nullptr;

    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto x0 = ch0[i];
        const auto x1 = ch1 != nullptr ? ch1[i] : 0.0f;

        // Non-finite input is passed on but ignored by the detector.
        auto p = threshold;
        if (std::isfinite (x0))
            p = juce::jmax (p, std::abs (x0));
        if (std::isfinite (x1))
            p = juce::jmax (p, std::abs (x1));

        pushPeak (p);

        // The envelope rises at once to the held peak and releases towards it, never below it.
        env = heldPeak >= env ? heldPeak : heldPeak + (env - heldPeak) * release;

        // Averaging the target over the window makes every term at most the gain the outgoing sample
        // needs, so the ceiling holds while the gain glides over the look-ahead.
        const auto target = threshold / env;
        const auto old = gainRing[(size_t) gainIdx];
        gainRing[(size_t) gainIdx] = target;
        gainIdx = gainIdx + 1 >= window ? 0 : gainIdx + 1;
        gainSum += (double) target - (double) old;
        notUnity += (target != 1.0f ? 1 : 0) - (old != 1.0f ? 1 : 0);
        if (notUnity == 0)
            gainSum = (double) window;
        const auto gain = notUnity == 0 ? 1.0f : juce::jmin (1.0f, (float) (gainSum / (double) window));

        const auto r = (writeIdx - attackSamples) & mask;
        auto y0 = delayLine[0][(size_t) r];
        auto y1 = delayLine[1][(size_t) r];
        delayLine[0][(size_t) writeIdx] = x0;
        if (ch1 != nullptr)
            delayLine[1][(size_t) writeIdx] = x1;
        writeIdx = (writeIdx + 1) & mask;

        if (applyGain)
        {
            // Rounding of the running mean must not lift a peak past the ceiling.
            y0 = juce::jlimit (-threshold, threshold, y0 * gain);
            y1 = juce::jlimit (-threshold, threshold, y1 * gain);
        }

        ch0[i] = y0;
        if (ch1 != nullptr)
            ch1[i] = y1;
    }
}
