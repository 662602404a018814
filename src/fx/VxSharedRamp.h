#pragma once

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>

// A linear ramp whose target may be set from any thread. The audio thread picks the latest target up
// with applyTarget() before it advances the ramp, so the ramp itself is only ever touched by one thread.
class VxSharedRamp
{
public:
    explicit VxSharedRamp (float initial = 0.0f) noexcept
    {
        ramp.setCurrentAndTargetValue (initial);
        target.store (initial);
    }

    // Any thread. Non-finite values are ignored.
    void setTargetValue (float newTarget) noexcept
    {
        if (std::isfinite (newTarget))
            target.store (newTarget, std::memory_order_release);
    }

    float getPendingTarget() const noexcept { return target.load (std::memory_order_acquire); }

    // Preparation (no audio running): new length in steps, jumped to the latest target.
    void reset (int numSteps) noexcept
    {
        ramp.reset (juce::jmax (0, numSteps));
        ramp.setCurrentAndTargetValue (getPendingTarget());
    }

    // Audio thread: an unchanged target changes nothing; a new one restarts the ramp from its current value.
    void applyTarget() noexcept
    {
        const auto t = getPendingTarget();
        if (t != ramp.getTargetValue())
            ramp.setTargetValue (t);
    }

    void setCurrentAndTargetValue (float v) noexcept
    {
        target.store (v);
        ramp.setCurrentAndTargetValue (v);
    }

    // Audio thread only.
    bool isSmoothing() const noexcept { return ramp.isSmoothing(); }
    float getNextValue() noexcept { return ramp.getNextValue(); }
    float getCurrentValue() const noexcept { return ramp.getCurrentValue(); }
    float getTargetValue() const noexcept { return ramp.getTargetValue(); }
    void skip (int numSamples) noexcept { ramp.skip (numSamples); }

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> ramp;
    std::atomic<float> target { 0.0f };
};
