#pragma once

#include <atomic>
#include "fx/OrletProcBase.h"
#include "fx/VxLimiter.h"
#include "fx/Width.h"

// The last stage of the signal path: width, gain, look-ahead limiter and level.
class Vandra_MainOutProc : public OrletProcBase
{
public:
    Vandra_MainOutProc();

    const juce::String getName() const override { return "Main Output"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using OrletProcBase::processBlock;
    void reset() override;

    // Any thread: "out_width", "out_gain", "out_lev" and "out_limit" with their plain values.
    void parameterChanged (const juce::String& id, float value) override;

    // Read by tests.
    float getTargetGain() const noexcept { return targetGain.load(); }
    float getTargetLevel() const noexcept { return targetLevel.load(); }
    bool isLimiterOn() const noexcept { return limiterOn.load(); }
    const VxLimiter& getLimiter() const noexcept { return limiter; }
    const Width<float>& getWidth() const noexcept { return width; }

    static float levelToGain (float value) noexcept;

    // The limiter's look-ahead delays the output, switched on or not: the stage's latency at a rate.
    static constexpr float lookAheadSeconds = 0.001f;
    static int latencySamplesAt (double sampleRate) noexcept;
    int getLatencySamples() const noexcept { return limiter.getAttackSamples(); }

private:
    void applyTargets();
    static void applyGain (juce::dsp::Gain<float>& g, float* const* channels, int numChannels, int start,
                           int n) noexcept;

    Width<float> width;
    juce::dsp::Gain<float> gain;
    VxLimiter limiter;
    juce::dsp::Gain<float> level;
    std::atomic<bool> limiterOn { false };
    std::atomic<float> targetGain { 1.0f }, targetLevel { 1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandra_MainOutProc)
};
