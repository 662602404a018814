#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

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
        float probe = 0.0f;
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        {
            const auto* d = block.getChannelPointer (ch);
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                probe += d[i] * 0.0f; // stays 0 unless a sample is NaN or infinite
        }

        if (probe == 0.0f)
            return false;

        block.clear();
        clearMemory();
        return true;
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
