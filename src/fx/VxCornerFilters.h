#pragma once

#include <atomic>
#include "fx/VxNodeHelpers.h"
#include "fx/VxStereoIir.h"
#include "fx/VxFxKernels.h"

// First-order high-pass then low-pass, each corner set by a control value 0..1 that glides one ramp step
// per block. The controls may be set from any thread; everything else belongs to the audio thread
// (and to preparation).
class VxCornerFilters
{
public:
    // Any thread.
    void setHighPass (float control) noexcept { highPassTarget.store (control); controlsChanged.fetch_add (1, std::memory_order_release); }
    void setLowPass (float control) noexcept { lowPassTarget.store (control); controlsChanged.fetch_add (1, std::memory_order_release); }

    // Construction: fully open at the processing spec's rate.
    void initialise (const juce::dsp::ProcessSpec& spec, int steps)
    {
        sampleRate = spec.sampleRate;
        vxfx::startRamps (steps, { { &lowPassControl, 1.0f }, { &highPassControl, 0.0f } });

        updateHighPass (0.0f);
        updateLowPass (1.0f);
        filters.prepare (spec.numChannels);
    }

    // Preparation: the corners jump to their latest controls.
    void prepare (const juce::dsp::ProcessSpec& spec, int steps)
    {
        sampleRate = spec.sampleRate;
        filters.prepare (spec.numChannels);

        pullTargets();
        vxfx::resetRamps (steps, { &lowPassControl, &highPassControl });

        updateHighPass (highPassControl.getCurrentValue());
        updateLowPass (lowPassControl.getCurrentValue());
        highPassChanged = lowPassChanged = false;
    }

    // Audio thread, once per block: takes the latest controls over and moves each moving corner one ramp step.
    void followControls() noexcept
    {
        // The targets are looked at only after a control changed.
        if (const auto changes = controlsChanged.load (std::memory_order_acquire); changes != controlsSeen)
        {
            controlsSeen = changes;
            pullTargets();
        }

        if (highPassChanged || highPassControl.isSmoothing())
        {
            highPassChanged = false;
            updateHighPass (highPassControl.getNextValue());
        }

        if (lowPassChanged || lowPassControl.isSmoothing())
        {
            lowPassChanged = false;
            updateLowPass (lowPassControl.getNextValue());
        }
    }

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
    {
        auto block = context.getOutputBlock();
        filters.processBlock (block, block.getNumChannels());
    }

    // Channels 0..numChannels-1 in place, at most the prepared channels.
    void process (float* const* channels, size_t numChannels, size_t numSamples) noexcept
    {
        filters.process (channels, numChannels, numSamples);
    }

    // Filters channels 0..numChannels-1 in place and mixes each with its dry copy as vxfx::mixInDry does:
    // once the wet gain reaches 1 (one step taken to see) the wet signal stands alone, else every sample
    // becomes wet x wetGain + dry x dryGain, both ramps one step per sample. The scratch buffers hold
    // numSamples each. Both forms of the block hold numChannels channels, at most the prepared ones.
    void processAndMix (float* const* wet, const float* const* dry, size_t numChannels, size_t numSamples,
                        vxfx::Ramp& wetGain, vxfx::Ramp& dryGain, float* wetScratch, float* dryScratch) noexcept
    {
        if (wetGain.getNextValue() >= 1.0f)
        {
            filters.process (wet, numChannels, numSamples);
            return;
        }

        const auto w = vxfx::kernels::takeRamp (wetGain, wetScratch, numSamples);
        const auto d = vxfx::kernels::takeRamp (dryGain, dryScratch, numSamples);

        if (w.values == nullptr && d.values == nullptr)
        {
            const auto wetFactor = _mm_set1_ps (w.constant), dryFactor = _mm_set1_ps (d.constant);

            filters.process (wet, numChannels, numSamples, [&] (__m128 y, size_t c, size_t i, auto stereo)
            {
                const auto dryFrame = vxfx::iir_detail::loadFrame (dry[c], stereo ? dry[c + 1] : nullptr, i, stereo);
                return _mm_add_ps (_mm_mul_ps (y, wetFactor), _mm_mul_ps (dryFrame, dryFactor));
            });
            return;
        }

        filters.process (wet, numChannels, numSamples, [&] (__m128 y, size_t c, size_t i, auto stereo)
        {
            const auto dryFrame = vxfx::iir_detail::loadFrame (dry[c], stereo ? dry[c + 1] : nullptr, i, stereo);
            return _mm_add_ps (_mm_mul_ps (y, _mm_set1_ps (w.at (i))), _mm_mul_ps (dryFrame, _mm_set1_ps (d.at (i))));
        });
    }

    void reset() noexcept
    {
        filters.reset();
    }

private:
    static constexpr size_t highPassSection = 0, lowPassSection = 1;

    void pullTargets() noexcept
    {
        // A changed corner is marked, so that a ramp of 0 steps, which jumps without counting, still reaches
        // the coefficients.
        lowPassChanged = vxfx::retarget (lowPassControl, lowPassTarget.load (std::memory_order_relaxed)) || lowPassChanged;
        highPassChanged = vxfx::retarget (highPassControl, highPassTarget.load (std::memory_order_relaxed)) || highPassChanged;
    }

    void updateHighPass (float control) noexcept
    {
        // Filter states stay and nothing is allocated.
        filters.setCoefficients (highPassSection, vxfx::FirstOrderCoefficients::fromArray (
            juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderHighPass (
                sampleRate, vxfx::clampFirstOrderCutoff (vxfx::firstOrderHighPassHz (control), sampleRate))));
    }

    void updateLowPass (float control) noexcept
    {
        filters.setCoefficients (lowPassSection, vxfx::FirstOrderCoefficients::fromArray (
            juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderLowPass (
                sampleRate, vxfx::clampFirstOrderCutoff (vxfx::firstOrderLowPassHz (control, sampleRate), sampleRate))));
    }

    // High-pass then low-pass, both channels at once.
    vxfx::StereoIirCascade<2, false> filters;
    vxfx::Ramp lowPassControl, highPassControl;
    std::atomic<float> lowPassTarget { 1.0f }, highPassTarget { 0.0f };
    std::atomic<unsigned int> controlsChanged { 0 };
    unsigned int controlsSeen = 0;
    bool highPassChanged = false, lowPassChanged = false;
    double sampleRate = 44100.0;
};
