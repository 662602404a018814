#pragma once

#include <atomic>
#include "fx/VxInPlaceNode.h"

// Feed-forward peak compressor with a linked stereo detector, make-up gain and a linear dry/wet mix.
class VxFxNode_Comp : public VxInPlaceNode
{
public:
    VxFxNode_Comp();
    ~VxFxNode_Comp() override = default;

    const juce::String getName() const override { return "Compressor"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void reset() override;

    void parameterChanged (const juce::String& id, float value) override;

    // Parameter value 0..1 to threshold (linear), ratio, attack and release (ms).
    static float thresholdForValue (float value) noexcept;
    static float ratioForValue (float value) noexcept;
    static float attackMsForValue (float value) noexcept;
    static float releaseMsForValue (float value) noexcept;

    // x^p for x > 0 and p in (-1, 0] as the gain computer works it (std::pow's value to the last place).
    static float powPositive (float x, float p) noexcept;

private:
    using Ramp = vxfx::Ramp;

    void initialize();
    void pullParameters() noexcept;
    void updateCoefficients() noexcept;
    void processChunk (juce::dsp::AudioBlock<float>& block) noexcept;
    void processShortFused (juce::dsp::AudioBlock<float>& block) noexcept;
    void processInPlace (juce::dsp::AudioBlock<float>& block) noexcept override;

    // Written by whichever thread changes a parameter, read by the audio thread once per block.
    std::atomic<float> thresholdTarget { 1.0f }, ratioTarget { 1.0f };
    std::atomic<float> attackMsTarget, releaseMsTarget;
    std::atomic<float> makeupTarget { 1.0f };
    std::atomic<float> mixTarget { 1.0f };   // wet share; dry is 1 - wet

    // Gain computer, owned by the audio thread (and prepareToPlay).
    float threshold = 1.0f, ratio = 1.0f, invRatio = 1.0f, exponent = 0.0f, kneeFactor = 1.0f;
    float attackMs = 0.0f, releaseMs = 0.0f;
    double coefficientRate = 0.0;
    float attackCoeff = 0.0f, releaseCoeff = 0.0f, detectorCoeff = 0.0f;

    float env = 0.0f;
    float gainState = 1.0f;

    Ramp makeup, dryGain, wetGain;

    juce::AudioBuffer<float> detectorBuffer, dryBuffer;

    double sampleRate = 44100.0;
    int maxBlock = 512;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxFxNode_Comp)
};
