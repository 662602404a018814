#pragma once

#include <array>
#include <atomic>
#include "fx/VxInPlaceNode.h"
#include "fx/VxStereoIir.h"

// Low peak, mid peak and high shelf in series; gains and frequencies glide one ramp step per block.
class VxFxNode_3BandEQ : public VxInPlaceNode
{
public:
    VxFxNode_3BandEQ();
    ~VxFxNode_3BandEQ() override = default;

    const juce::String getName() const override { return "3 Band EQ"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void reset() override;

    void parameterChanged (const juce::String& id, float value) override;

    // Value 0..1 of a frequency parameter to Hz, for band 0 (low), 1 (mid) or 2 (high).
    static float frequencyForValue (int band, float value) noexcept;
    // Value 0..1 of a gain parameter to a linear factor (-14 to +14 dB).
    static float gainForValue (float value) noexcept;

private:
    static constexpr int numBands = 3;
    using Ramp = vxfx::Ramp;

    void initialize();
    void pullTargets() noexcept;
    void updateBand (int band, float frequency, float gain) noexcept;
    void processInPlace (juce::dsp::AudioBlock<float>& block) noexcept override;

    // The three bands in series, both channels at once.
    vxfx::StereoIirCascade<numBands, true> bands;
    std::array<Ramp, numBands> gainRamp, freqRamp;
    std::array<bool, numBands> bandChanged {};

    // Targets written by whichever thread changes a parameter, taken over by the audio thread once per block.
    std::array<std::atomic<float>, numBands> gainTarget, freqTarget;
    // Counts target changes; the audio thread remembers the count it last took over.
    std::atomic<unsigned int> targetsChanged { 0 };
    unsigned int targetsSeen = 0;

    double sampleRate = 44100.0;
    int preparedChannels = 2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxFxNode_3BandEQ)
};
