#pragma once

#include <array>
#include "fx/OrletProcBase.h"

// The seven effect nodes run in a user-chosen order, each with a click-free on/off ramp.
class VxProcChain : public juce::AudioProcessor
{
public:
    static constexpr int numNodes = 7;

    VxProcChain();
    ~VxProcChain() override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    void processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi, double bpm, bool clearTails);
    void reset() override;

    const juce::String getName() const override { return "VxProcChain"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // The node processor at node index i (creation order), or nullptr.
    OrletProcBase* getNodeProcessor (int) const { return nullptr; }

    std::array<int, numNodes> order { 0, 1, 2, 3, 4, 5, 6 };
};
