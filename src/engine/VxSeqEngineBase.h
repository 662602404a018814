#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

#include "engine/VxAudioProcBase.h"
#include "engine/VxMidiTrig.h"

// Base of the step sequencers: sample rate, tempo, current step, the published step position, a shared
// random source and the step-order rules of the six directions.
class VxSeqEngineBase
{
public:
    static constexpr int numSteps = 16;
    static constexpr int orderSize = 64;

    VxSeqEngineBase();
    virtual ~VxSeqEngineBase() = default;

    virtual void setBpm (float bpm) = 0;
    virtual void prepare (juce::dsp::ProcessSpec&) {}
    virtual int processBlock (juce::MidiBuffer& midi, VxEngineEventQueue& startStepQueueRef,
                              const VxTrigState& triggerState, const VxStartStepQueue& startSteps, bool hostSynced,
                              double sampleLength, int releaseSamples, int loopRestartOffset, bool holdStep,
                              int midiPattern, int midiPatternOffset, int numSamples);
    virtual void parameterChanged (const juce::String&, float) {}

    // Refers to the step position (0..15, or -1 while stopped). The audio thread never touches the Value
    // itself: it stores the step in an atomic, which the message thread copies into the Value.
    virtual juce::Value getStepPosSource() { return juce::Value (stepPosition); }
    virtual void reset() {}
    virtual void syncToHost (double) {}

    // The step to play for the count of steps since the start (position + 16 x cycle).
    // size is 1..16, start 0..15; values outside are limited to those ranges.
    virtual int processSeqDirPos (int position, int direction, int start, int size, int cycle,
                                  std::array<int, orderSize>& order);

    // One move of the random walk over the steps start .. start + size - 1 (wrapping at 16).
    virtual int getRndWalkVal (int position, int start, int size, int& walkPosition);

    // The step last published by the audio thread (what the Value will show).
    int getPublishedStepPosition() const noexcept { return publishedStep.load (std::memory_order_relaxed); }

    // Message thread: copies the published step into the step-position Value.
    void updateStepPositionValue();

    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    double getTempo() const noexcept { return tempo.load (std::memory_order_relaxed); }
    int getCurrentStep() const noexcept { return currentStep; }
    int getCycleCount() const noexcept { return cycleCount; }
    int getWalkPosition() const noexcept { return walkPosition; }

protected:
    void publishStepPosition (int step) noexcept { publishedStep.store (step, std::memory_order_relaxed); }

    // Read by parameter changes on other threads, written on the audio thread.
    std::atomic<double> sampleRate { 1000.0 };
    double invSampleRate = 0.001;
    std::atomic<double> tempo { 10.0 };

    int currentStep = -1;
    int cycleCount = 0;
    juce::Value stepPosition { juce::var (-1) };
    std::array<int, orderSize> stepOrder {};
    juce::Random random;

    // Pendulum tables: R(n) = 0 .. n-1 .. 1 (2n - 2 entries, R(1) = {0}); Q(n) = 0 .. n-1, n-1 .. 0 (2n entries).
    std::array<std::array<int, 2 * numSteps>, numSteps + 1> pendulum {};
    std::array<int, numSteps + 1> pendulumLength {};
    std::array<std::array<int, 2 * numSteps>, numSteps + 1> pendulumEnds {};
    std::array<int, numSteps + 1> pendulumEndsLength {};

    int walkPosition = 0;

private:
    std::atomic<int> publishedStep { -1 };

    JUCE_DECLARE_NON_COPYABLE (VxSeqEngineBase)
};
