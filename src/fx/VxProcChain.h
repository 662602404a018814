#pragma once

#include <array>
#include <atomic>
#include "fx/OrletProcBase.h"
#include "fx/VxSharedRamp.h"

// The seven effect nodes run in a user-chosen order, each with a click-free on/off cross-fade.
class VxProcChain : public juce::AudioProcessor
{
public:
    static constexpr int numNodes = 7;
    static constexpr int combNode = 4, delayNode = 5, reverbNode = 6;

    // Owns one node processor.
    struct Node : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<Node>;
        explicit Node (OrletProcBase* p) : processor (p) {}
        const std::unique_ptr<OrletProcBase> processor;
    };

    VxProcChain();
    ~VxProcChain() override;

    // Message thread, at construction of the effect engine.
    Node::Ptr addNode (OrletProcBase* node, int index);

    // Any thread; the value is normalised 0 to 1.
    void setParameter (int nodeIndex, int parameterIndex, float value);
    using juce::AudioProcessor::setParameter;

    // Any thread: new on/off target of node k; the node is also marked for one reset when next found off.
    void setOnOffTarget (int nodeIndex, float target);

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override {}
    void processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi, double bpm, bool clearTails);

    // Any thread: the nodes are reset by the audio thread at the start of its next chain block
    // (or at the next preparation), so no lock is shared with the message thread.
    void reset() override;
    bool isResetPending() const noexcept { return resetPending.load(); }

    // Audio thread (or with audio stopped): resets every node now.
    void resetNodes();

    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    double getTailLengthSeconds() const override;

    const juce::String getName() const override { return {}; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool supportsDoublePrecisionProcessing() const override { return false; }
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
    OrletProcBase* getNodeProcessor (int i) const;
    int getNumNodes() const noexcept { return nodes.size(); }

    // The longest piece a block is cut into on its way through the nodes.
    static constexpr int maxPiece = 512;

    // Steps of an on/off ramp at the given rate (0 at 2500 Hz and below).
    static int rampStepsFor (double sampleRate) noexcept;

    // Audio thread; read by tests.
    float getOnOffGain (int nodeIndex) const noexcept { return onOffGain[(size_t) nodeIndex].getCurrentValue(); }
    bool needsResetFlag (int nodeIndex) const noexcept { return needsReset[(size_t) nodeIndex].load(); }

    double lastBpm = 10.0;

    // Processing order as node indices; written by the audio thread between blocks.
    std::array<int, numNodes> order { 0, 1, 2, 3, 4, 5, 6 };

private:
    void processChunk (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi);
    [[gnu::noinline]] void processFading (OrletProcBase& node, VxSharedRamp& ramp, juce::dsp::AudioBlock<float>& block,
                                          juce::MidiBuffer& midi);

    juce::ReferenceCountedArray<Node> nodes;
    std::array<OrletProcBase*, numNodes> processors {};

    // Audio thread: takes over new on/off targets and, while no node fades, lists the nodes that are on,
    // so a block only walks that list.
    void refreshPlan();
    std::atomic<juce::uint32> planGeneration { 1 };
    juce::uint32 plannedGeneration = 0;
    std::array<int, numNodes> plannedOrder {};
    std::array<OrletProcBase*, numNodes> plan {};
    size_t planSize = 0;
    bool planSteady = false;
    std::array<std::atomic<bool>, numNodes> needsReset;
    std::array<VxSharedRamp, numNodes> onOffGain;
    std::atomic<bool> resetPending { false };

    // The signal entering a node while it fades in or out, so wet and dry can cross-fade.
    juce::AudioBuffer<float> dryBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxProcChain)
};
