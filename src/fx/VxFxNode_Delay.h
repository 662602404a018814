#pragma once

#include "fx/OrletProcBase.h"
#include "fx/VxDelayRing.h"
#include "fx/VxNodeHelpers.h"
#include "fx/VxOnePoleTpt.h"

#include <atomic>

// Stereo delay with free or tempo-synced times up to 1 s, gliding time changes, ping-pong cross-feed
// and a band-limited, soft-clipped feedback path.
class VxFxNode_Delay : public OrletProcBase
{
public:
    VxFxNode_Delay();
    ~VxFxNode_Delay() override;

    const juce::String getName() const override { return "Delay"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi) override;
    using OrletProcBase::processBlock;
    void parameterChanged (const juce::String& id, float value) override;
    void setBpm (float newBpm) override;
    void clearDelayBuf() override;

    // Audio thread: recomputes one side's target time from its control value and ducks the feed.
    void updateDelayTime (float value, bool left);
    void makeDelayLine (int numChannels, int ringLength);
    // Replaces the block by the wet signal.
    void processPingPongDelay (juce::dsp::AudioBlock<float>& block, double sampleRate, float inputGain, int numSamples);

    // Seconds for a time control value: free, or synced to the tempo (limited to 0..1 s).
    static float freeTimeFor (float v);
    static float syncedTimeFor (float v, float tempo);

    float getTargetTime (bool left) const noexcept { return left ? timeL : timeR; }
    int getRingLength() const noexcept { return ring.getLength(); }
    int getRingSize() const noexcept { return ring.getSize(); }

private:
    enum PendingBits : unsigned
    {
        pendingTimeL = 1u << 0,
        pendingTimeR = 1u << 1,
        pendingFeedback = 1u << 2,
        pendingCross = 1u << 3,
        pendingHighPass = 1u << 4,
        pendingLowPass = 1u << 5,
        pendingGain = 1u << 6,
        pendingMix = 1u << 7
    };

    void allocateBuffers (int numSamples);
    void applyPending();
    void processChunk (juce::dsp::AudioBlock<float>& block);
    void processStereoChunk (juce::dsp::AudioBlock<float>& block, float& probe);
    enum Glide : int
    {
        timesAtRest,      // both glides on their targets: read points fixed
        timesInOneSample, // gliding, but within one whole sample: only the fractions move
        timesGliding
    };
    template <int glide, bool ramping>
    void runStereo (float* left, float* right, int n, float& probe);
    void clearLines();
    float highPassCutoff (float h) const;
    float lowPassCutoff (float l) const;

    bool syncL = false, syncR = false;
    float valueL = 0.5f, valueR = 0.5f;
    float timeL = 0.3f, timeR = 0.3f;
    float tempo = 120.0f;

    VxDelayRing ring; // N: one second of samples

    // Slewed in double precision: a float slew stalls short of its target (by over a sample at 44.1 kHz,
    // hundreds at 192 kHz), so synced echoes would drift off the beat.
    VxDelayTimeSlew slide;
    bool timesStill = false; // both glides at rest on their targets (to the last bit)
    int restCheckCountdown = 0;
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> gainBuffer; // per-sample output, wet and dry gains while they ramp
    int bufferSize = 0;

    using Ramp = vxfx::Ramp;
    Ramp duck, outGain, feedback, cross, dryGain, wetGain, highPass, lowPass;

    VxOnePoleTpt highPassLp, lowPassLp;

    std::atomic<bool> syncTargetL { false }, syncTargetR { false };
    std::atomic<float> valueTargetL { 0.5f }, valueTargetR { 0.5f }, tempoTarget { 120.0f };
    std::atomic<float> feedbackTarget { 0.5f }, crossTarget { 0.0f }, highPassTarget { 0.0f }, lowPassTarget { 1.0f },
        gainTarget { 1.0f };
    vxfx::MixHandOver mixTarget { 0.0f, 0.0f };
    std::atomic<unsigned> pending { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxFxNode_Delay)
};
