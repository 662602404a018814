#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

// Sine and cosine lookup tables shared by every node.
struct FxChainShared
{
    FxChainShared()
    {
        sinTable.initialise ([] (float x) { return std::sin (x); }, 0.0f, 1.0f, 64);
        cosTable.initialise ([] (float x) { return std::cos (x); }, 0.0f, 1.0f, 64);
    }
    juce::dsp::LookupTableTransform<float> sinTable, cosTable;
};

// Base of every effect node and of the output stage: a private processor no host ever sees.
class OrletProcBase : public juce::AudioProcessor
{
public:
    OrletProcBase() = default;
    ~OrletProcBase() override = default;

    virtual void process (const juce::dsp::ProcessContextReplacing<float>&) {}
    virtual void processBlock (juce::dsp::AudioBlock<float>&, juce::MidiBuffer&) {}
    virtual void parameterChanged (const juce::String&, float) {}
    virtual void setBpm (float newBpm) { bpm = newBpm; }
    virtual void clearDelayBuf() {}

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    const juce::String getName() const override { return {}; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    // Clears everything the node remembers between blocks (lines, filter and envelope states), so that a
    // non-finite value caught in them is gone. The default is reset().
    virtual void clearMemory() { reset(); }

    // Called at the end of a node's block: a non-finite sample in the output means the node's memory holds
    // one, which would otherwise sound (or stay silent) for good. The block goes silent and the memory is
    // cleared, so the next block starts clean. Returns whether it had to.
    bool silenceIfNonFinite (juce::dsp::AudioBlock<float>& block) noexcept
    {
        const auto n = block.getNumSamples();
        bool finite = true;
        if (n < 4)
        {
            // Tiny blocks: one scalar probe over every channel.
            float probe = 0.0f;
            for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
                for (size_t i = 0; i < n; ++i)
                    probe += block.getChannelPointer (ch)[i] * 0.0f;
            finite = probe == 0.0f;
        }
        else
        {
            for (size_t ch = 0; ch < block.getNumChannels() && finite; ++ch)
                finite = allFinite (block.getChannelPointer (ch), n);
        }

        if (finite)
            return false;

        block.clear();
        clearMemory();
        return true;
    }

    // Whether every sample is finite: x * 0 is 0 for finite x and NaN otherwise, and a NaN stays in a sum.
    // Every node checks its whole output, so this runs seven times on every sample: four lanes and two sums,
    // the last few samples as one more (overlapping) group of four, so there is no per-sample tail.
    static bool allFinite (const float* d, size_t n) noexcept
    {
#if defined(__SSE2__) || defined(_M_X64)
        if (n >= 4)
        {
            const auto zero = _mm_setzero_ps();
            auto sumA = _mm_mul_ps (_mm_loadu_ps (d + n - 4), zero);
            auto sumB = zero;
            size_t i = 0;
            for (; i + 8 <= n; i += 8)
            {
                sumA = _mm_add_ps (sumA, _mm_mul_ps (_mm_loadu_ps (d + i), zero));
                sumB = _mm_add_ps (sumB, _mm_mul_ps (_mm_loadu_ps (d + i + 4), zero));
            }
            if (i + 4 <= n)
                sumB = _mm_add_ps (sumB, _mm_mul_ps (_mm_loadu_ps (d + i), zero));
            return _mm_movemask_ps (_mm_cmpneq_ps (_mm_add_ps (sumA, sumB), zero)) == 0;
        }
#endif
        float probe = 0.0f;
        for (size_t i = 0; i < n; ++i)
            probe += d[i] * 0.0f;
        return probe == 0.0f;
    }

    juce::SharedResourcePointer<FxChainShared> shared;
    juce::dsp::ProcessSpec spec { 10000.0, 512, 2 };
    float bpm = 120.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrletProcBase)
};

// A node parameter that reports every change to its node in the parameter's own range.
class FloatParameter : public juce::AudioParameterFloat
{
public:
    FloatParameter (const juce::String& id, const juce::String& displayName, float minValue, float maxValue,
                    float defaultValue, OrletProcBase& ownerNode)
        : juce::AudioParameterFloat (juce::ParameterID { id, 1 }, displayName,
                                     juce::NormalisableRange<float> (minValue, maxValue), defaultValue),
          paramId (id), owner (ownerNode)
    {
    }

    void valueChanged (float newValue) override { owner.parameterChanged (paramId, newValue); }

private:
    const juce::String paramId;
    OrletProcBase& owner;
};
