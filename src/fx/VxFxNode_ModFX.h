#pragma once

#include "fx/OrletProcBase.h"
#include "fx/VxDelayRing.h"
#include "fx/VxNodeHelpers.h"
#include "fx/VxOnePoleTpt.h"

#include <atomic>

// Modulated comb: a short stereo delay (0.15 to 15 ms) swept by an LFO, with band-limited feedback.
class VxFxNode_ModFX : public OrletProcBase
{
public:
    VxFxNode_ModFX();
    ~VxFxNode_ModFX() override;

    const juce::String getName() const override { return "Comb"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi) override;
    using OrletProcBase::processBlock;
    void parameterChanged (const juce::String& id, float value) override;
    void clearDelayBuf() override;

    // Replaces the context's block by the wet signal; level has no effect.
    void processComb (const juce::dsp::ProcessContextReplacing<float>& context, float level, float inputGain);
    void makeDelayLine (int numChannels, int ringLength);

    int getRingLength() const noexcept { return ring.getLength(); }
    int getRingSize() const noexcept { return ring.getSize(); }

private:
    enum PendingBits : unsigned
    {
        pendingRate = 1u << 0,
        pendingDepth = 1u << 1,
        pendingWidth = 1u << 2,
        pendingFeedback = 1u << 3,
        pendingPolarity = 1u << 4,
        pendingMix = 1u << 5
    };

    // The LFO's phase, 0..1, with a 10 ms rate glide; run inline, sample by sample, in the comb's loops.
    struct Lfo
    {
        float sampleRate = 48000.0f, invSampleRate = 1.0f / 48000.0f;
        float currentRate = 0.1f, targetRate = 0.1f, glideStep = 0.0f, phase = 0.0f;
        int glideLength = 480, glideCountdown = 0;

        void prepare (double rate);
        void setRate (float f);
        void jumpToRate (float f);
        static float wrap (float x) noexcept;

        // Blocks run on a copy (kept in registers): the phase this sample reads, then the step to the next.
        // A block that starts gliding moves the rate every sample; one that starts without steps by a fixed
        // increment, and the node's phase then ends on increment x block length past the block's start.
        template <bool gliding>
        float next() noexcept
        {
            const float out = phase;
            if constexpr (gliding)
            {
                if (glideCountdown > 0)
                {
                    --glideCountdown;
                    currentRate = glideCountdown == 0 ? targetRate : currentRate + glideStep;
                }
            }
            phase = wrap (phase + currentRate * invSampleRate);
            return out;
        }

        // The second channel's phase for a first-channel phase.
        template <bool gliding>
        static float offsetPhase (float first, float offset) noexcept
        {
            if constexpr (gliding)
                return offset > 0.0f ? wrap (first + offset) : first;
            else
                return offset != 0.0f ? wrap (first + offset) : first;
        }

        // After a block of n samples run on `copy`.
        template <bool gliding>
        void finishBlock (const Lfo& copy, int n) noexcept
        {
            if constexpr (gliding)
                *this = copy;
            else
                phase = wrap (currentRate * invSampleRate * (float) n + phase);
        }
    };

    void allocateBuffers (int numSamples);
    void applyPending();
    void runBlock (juce::dsp::AudioBlock<float>& block, float wetScale);
    void mixChunk (juce::dsp::AudioBlock<float>& block, float wetScale);
    void processStereoChunk (juce::dsp::AudioBlock<float>& block, float wetScale, float& probe);
    template <bool gliding, bool mixing, bool ramping>
    void runStereo (float* left, float* right, int n, float wetScale, float& probe);
    void clearLines();

    using Ramp = vxfx::Ramp;
    Ramp depth, feedback, polarity, width, dryGain, wetGain;
    float delayControl = 0.3f;
    int waveIndex = 0;

    VxDelayRing ring; // N: half a second of samples

    int lfoDelay[2] { 1, 1 };
    alignas (16) float lfoFraction[4] { 0.0f, 0.0f, 0.0f, 0.0f }; // left, right (and two lanes the SSE loop uses)
    int updateCountdown = 0;

    float excursionScale = 44.1f;
    float delayScale = 1323.0f;

    VxOnePoleTpt highPassLp, lowPass;

    // Slewed in double precision: a float slew stalls short of its target (a few samples at 192 kHz).
    VxDelayTimeSlew slide; // one channel
    Lfo lfo;
    // The LFO waves as 128 points over a cycle plus a guard point, filled and read with the arithmetic of
    // juce::dsp::LookupTableTransform (input limited to 0..1, scaled to an index, linear between two points).
    static constexpr int wavePointCount = 128;
    float wavePoints[2][wavePointCount + 1] {};
    float waveScaler = 0.0f, waveOffset = 0.0f;
    float waveAt (int wave, float phase) const noexcept;

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> gainBuffer; // per-sample wet and dry gains while they ramp
    int bufferSize = 0;

    std::atomic<float> rateTarget { 0.1f }, depthTarget { 0.5f }, widthTarget { 0.0f }, feedbackTarget { 0.5f },
        polarityTarget { 2.0f }, delayTarget { 0.3f };
    vxfx::MixHandOver mixTarget { 0.5f, 0.5f };
    std::atomic<int> waveTarget { 0 };
    std::atomic<unsigned> pending { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxFxNode_ModFX)
};
