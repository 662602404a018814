#pragma once

#include <atomic>
#include "fx/OrletProcBase.h"
#include "fx/VxCornerFilters.h"

// Bit-depth reducer with four quantisers (rounding, two first-order delta-sigma variants that hold their
// output at high rates, rounding with dither), then gain, first-order high-pass and low-pass, linear dry/wet.
class VxFxNode_Lofi : public OrletProcBase
{
public:
    VxFxNode_Lofi();
    ~VxFxNode_Lofi() override = default;

    const juce::String getName() const override { return "Lofi"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void clearMemory() override;

    using OrletProcBase::processBlock;
    using Ramp = vxfx::Ramp;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi) override;
    void parameterChanged (const juce::String& id, float value) override;

    // The quantiser stage of a block: clears the modulators after a mode change, scales by 0.7, quantises
    // by mode and scales by 1.4. At most two channels and the prepared block size.
    // The context entry scales by 0.5 and 2 instead, and only around the dithered modes 2 and 3.
    // With gainAfter the stage ends with that ramp's gain, as AudioBlock::multiplyBy (ramp) applies it.
    void processQuantiserStage (float* const* channels, int numChannels, int numSamples,
                                bool contextScaling = false, Ramp* gainAfter = nullptr) noexcept;

    void processBlock_DeltaSigmaQuantizer1 (float* const* channels, int numChannels, int numSamples) noexcept;
    void processBlock_NormalQuantizer2 (float* const* channels, int numChannels, int numSamples) noexcept;
    void processBlock_DeltaSigmaQuantizer2 (float* const* channels, int numChannels, int numSamples) noexcept;

    // Corner frequencies in Hz for a filter control value 0..1 at a sample rate.
    static float highPassHz (float control) noexcept;
    static float lowPassHz (float control, double sampleRate) noexcept;

private:
    static constexpr int stateChannels = 2;
    static constexpr float leak = 0.95f;
    static constexpr int startBits = 16;   // beyond the parameter's 2..14, with its own dither of 0.001

    void initialize();
    void pullTargets() noexcept;
    void fillDither (int numSamples, float amount) noexcept;
    // Limits a quantiser call to what the work buffers hold and fills its dither; returns the dither.
    const float* startDithered (int& numChannels, int& numSamples, float amount) noexcept;
    // The delta-sigma loop: modulate (x, channel, index) gives each output, held for `hold` samples.
    template <typename Modulator>
    void runHeldModulator (float* const* channels, int numChannels, int numSamples, Modulator&& modulate) noexcept;
    void processChunk (juce::dsp::AudioBlock<float>& block, bool contextScaling) noexcept;
    void processAll (juce::dsp::AudioBlock<float>& block, bool contextScaling) noexcept;

    // Written by whichever thread changes a parameter, read by the audio thread.
    std::atomic<int> modeTarget { 0 };
    std::atomic<bool> modeChanged { false };
    std::atomic<int> bitsTarget { startBits };
    std::atomic<float> mixTarget { 1.0f };   // wet share; dry is 1 - wet
    std::atomic<float> gainTarget { 1.0f };
    // Counts gain and mix changes; the audio thread remembers the count it last took over.
    std::atomic<unsigned int> targetsChanged { 0 };
    unsigned int targetsSeen = 0;

    // Quantiser, owned by the audio thread. levels and dither are taken once per block.
    int mode = 0;
    float levels = 65535.0f, dither = 0.001f;
    float invLevels = 1.0f / 65535.0f;
    int levelsBits = startBits;   // the bit setting levels, invLevels and dither were worked out for
    float integrator[stateChannels] = {};
    float previous[stateChannels] = {};
    float held = 0.0f;
    int hold = 1;

    float (*fRound) (float) = [] (float x) { return std::floor (x + 0.5f); };

    juce::AudioBuffer<float> signBuffer, magnitudeBuffer, ditherBuffer, dryBuffer;
    // Per-sample values of the gain and mix ramps while they move.
    juce::AudioBuffer<float> rampScratch;
    Ramp gain, dryGain, wetGain;
    juce::Random random;
    VxCornerFilters filters;

    int maxBlock = 512;
    int preparedChannels = 2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxFxNode_Lofi)
};
