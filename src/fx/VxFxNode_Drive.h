#pragma once

#include <atomic>
#include <cmath>
#include <vector>
#include "fx/VxInPlaceNode.h"
#include "fx/VxCornerFilters.h"

// Sine wave-shaper with level compensation: y = 2 f(a x / 2) / f(c), a = drive x pi / 10, c = clamp(a, 0.01, pi / 2).
template <typename SampleType>
struct SDrive
{
    using Function = SampleType (*) (SampleType);

    Function shaper = [] (SampleType x) { return juce::dsp::FastMathApproximations::sin (x); };
    SampleType k = juce::MathConstants<SampleType>::pi / (SampleType) 10;
    SampleType pi = juce::MathConstants<SampleType>::pi;

    // The approximation only follows the sine within one period and grows like x^7 past it: arguments are
    // wrapped into -pi..pi first, so a hot input folds back like a sine. A bound before the wrap keeps its
    // arithmetic exact enough and infinities out.
    static constexpr SampleType argumentLimit = (SampleType) 4096;

    static SampleType wrapToPeriod (SampleType x) noexcept
    {
        constexpr auto halfTurn = juce::MathConstants<SampleType>::pi;
        if (x >= -halfTurn && x <= halfTurn)
            return x;

        constexpr auto turn = juce::MathConstants<SampleType>::twoPi;
        x = juce::jlimit (-argumentLimit, argumentLimit, x);
        x -= turn * std::nearbyint (x / turn);
        return juce::jlimit (-halfTurn, halfTurn, x);
    }

    void processBlock (const juce::dsp::ProcessContextReplacing<SampleType>& context, SampleType drive) noexcept
    {
        auto block = context.getOutputBlock();
        const auto a = drive * k;
        const auto c = a < (SampleType) 0.01 ? (SampleType) 0.01 : juce::jmin (pi / (SampleType) 2, a);
        const auto s = shaper (c);

        block.multiplyBy ((SampleType) 0.5);
        block.multiplyBy (a);

        if (! context.isBypassed)
        {
            for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
            {
                auto* data = block.getChannelPointer (ch);

                for (size_t i = 0; i < block.getNumSamples(); ++i)
                    data[i] = shaper (wrapToPeriod (data[i]));
            }
        }

        block.multiplyBy ((SampleType) 1 / s);
        block.multiplyBy ((SampleType) 2);
    }
};

// Drive: shaper, output trim, first-order high-pass and low-pass, linear dry/wet.
class VxFxNode_Drive : public VxInPlaceNode
{
public:
    VxFxNode_Drive();
    ~VxFxNode_Drive() override = default;

    const juce::String getName() const override { return "Drive"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void reset() override {}
    void clearMemory() override { filters.reset(); }

    void parameterChanged (const juce::String& id, float value) override;

    // Corner frequencies in Hz for a filter control value 0..1 at a sample rate.
    static float highPassHz (float control) noexcept;
    static float lowPassHz (float control, double sampleRate) noexcept;

private:
    using Ramp = vxfx::Ramp;

    void initialize();
    void pullTargets() noexcept;
    void processChunk (juce::dsp::AudioBlock<float>& block) noexcept;
    void processInPlace (juce::dsp::AudioBlock<float>& block) noexcept override;

    SDrive<float> shaper;

    Ramp drive, trim, dryGain, wetGain;
    // Parameter values (0..1), mapped on the audio thread so that pairs taken from one value stay together.
    std::atomic<float> driveValue { 0.0f }, mixValue { 1.0f };
    // Counts value changes; the audio thread remembers the count it last took over.
    std::atomic<unsigned int> valuesChanged { 0 };
    unsigned int valuesSeen = 0;

    // The drive target is a power of the parameter: worked out again only when the parameter moves.
    float mappedDriveValue = -1.0f, mappedDrive = 1.0f;
    // The shaper's gain a and the level compensation 1 / f(c) that goes with it.
    float shapedA = -1.0f, shapedInvS = 1.0f;

    VxCornerFilters filters;
    juce::AudioBuffer<float> dryBuffer;
    // Per-sample values of the trim and mix ramps while they move.
    juce::AudioBuffer<float> rampScratch;
    std::vector<float*> wetPointers;
    std::vector<const float*> dryPointers;

    int maxBlock = 512;
    int preparedChannels = 2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxFxNode_Drive)
};
