/*
 * Declares the plate reverb node, whose diffuser and tank are public members. Gain and mix changes
 * reach the audio thread through atomics and pending bits rather than by setting the ramps
 * directly.
 */
#pragma once

#include "fx/OrletProcBase.h"
#include "fx/VxNodeHelpers.h"
#include "fx/VxReverb_DattoroDiffuser.h"
#include "fx/VxReverb_DattoroTank.h"

#include <atomic>

// Plate reverb: the left input through pre-delay and diffusion into the figure-eight tank,
// mixed with the dry signal by an equal-power law after an output gain.
class VxFxNode_Reverb : public OrletProcBase
{
public:
    VxFxNode_Reverb();
    ~VxFxNode_Reverb() override;

    const juce::String getName() const override { return "Reverb"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi) override;
    using OrletProcBase::processBlock;
    void parameterChanged (const juce::String& id, float value) override;
    void clearDelayBuf() override;

    VxReverb_DattoroDiffuser diffuser;
    VxReverb_DattoroTank tank;

private:
    // Set by parameterChanged with fetch_or; applyPending clears them all with one exchange.
    enum PendingBits : unsigned
    {
        pendingMix = 1u << 0,
        pendingGain = 1u << 1
    };

    void allocateBuffers (int numSamples);
    void applyPending();
    void processChunk (juce::dsp::AudioBlock<float>& block);

    juce::AudioBuffer<float> wetBuffer;
    // The longest piece processChunk receives; allocateBuffers keeps it at least 1.
    int bufferSize = 0;
    vxfx::Ramp dryGain, wetGain, outGain;

    // Split into dry and wet gains by applyTo when the mix bit is pending.
    vxfx::MixHandOver mixTarget { 0.5f, 0.5f };
    // The output gain, 1 to 3, for outGain's next target.
    std::atomic<float> gainTarget { 1.0f };
    std::atomic<unsigned> pending { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxFxNode_Reverb)
};
