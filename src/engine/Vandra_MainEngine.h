#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>

#include "engine/VxAudioProcBase.h"
#include "engine/SliceData.h"
#include "engine/VxOnsetDetector.h"
#include "engine/VxMidiTrig.h"

// The slice engine: turns the sample, the host transport, MIDI and the engine parameters into audio.
class Vandra_MainEngine : public VxAudioProcBase, public juce::MultiTimer
{
public:
    Vandra_MainEngine (juce::AudioFormatManager& formatManager, SliceData& sliceData, juce::Value& chainPosition,
                       juce::Value& patternIndex, VxOnsetDetector& onsetDetector);
    ~Vandra_MainEngine() override;

    void initialize() override {}
    void prepare (juce::dsp::ProcessSpec& newSpec) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, double& bpmOut,
                       VxEngineEventQueue& queue, bool& restarted, int midiPattern, int midiPatternOffset) override;
    using VxAudioProcBase::processBlock;
    void parameterChanged (const juce::String& id, float value) override;
    void timerCallback (int) override {}

    juce::Value& getStepPosSrc() { return stepPosition; }

    // Message thread. Reads, resamples and analyses `file`; false when it was refused or could not be read.
    bool setNewSample (juce::File& file);
    void setMonoMode (bool mono) noexcept { monoMode = mono; }
    bool getMonoMode() const noexcept { return monoMode.load(); }

    // The value tree of pattern 0..23 (the same tree, not a copy); invalid when out of range.
    juce::ValueTree getSnapTree (int pattern);
    // Loads a stored pattern tree into pattern 0..23; values are clamped to their ranges.
    void loadSnapStateFromValueTree (int pattern, juce::ValueTree& tree);

    VxMidiTrig midiTrig;
    std::atomic<bool> sampleMissing { false };

private:
    juce::AudioFormatManager& formatManager;
    SliceData& sliceData;
    juce::Value& chainPosition;
    juce::Value& patternIndex;
    VxOnsetDetector& onsetDetector;
    juce::Value stepPosition;
    juce::File sampleFile;
    std::atomic<bool> monoMode { true };
};
