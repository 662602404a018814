/*
 * Declares a fixed-size int queue and an abstract processor base for the slice engine. Each
 * AudioProcessor hook is stubbed out here with fixed answers. Subclasses add their own
 * initialization, preparation and block processing through the extra virtuals, which do nothing by
 * default. Tempo, the processing spec and a few restart flags are held as public fields.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// Fixed-capacity queue of ints passed through every engine block call; never allocates on the audio thread.
struct VxEngineEventQueue
{
    static constexpr int capacity = 64;
    std::array<int, capacity> items {};
    int count = 0;
    // When full (64 items), push drops the value and returns false rather than growing, so callers
    // must check the result to know it was kept.
    bool push (int v) noexcept { if (count >= capacity) return false; items[(size_t) count++] = v; return true; }
    // Only resets the count; stale items stay in the array but lie beyond count and are never
    // read.
    void clear() noexcept { count = 0; }
};

// A private processor base for the slice engine; never shown to a host.
class VxAudioProcBase : public juce::AudioProcessor
{
public:
    VxAudioProcBase() = default;
    ~VxAudioProcBase() override = default;

    virtual void initialize() = 0;
    virtual void prepare (juce::dsp::ProcessSpec&) {}
    // Engine-level block call with outputs passed by reference (tempo, the event queue, a restart
    // flag); the default leaves them all untouched.
    virtual void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, double& /*bpmOut*/,
                               VxEngineEventQueue& /*queue*/, bool& /*restarted*/,
                               int /*midiPattern*/, int /*midiPatternOffset*/) {}
    // The default only stores the tempo; overrides that recompute timing must store it themselves.
    virtual void setBpm (float newBpm) { bpm = newBpm; }
    virtual void setCubaseFlag() { cubaseFlag = true; }
    virtual void parameterChanged (const juce::String&, float) {}
    virtual void setParamValue (int, float) {}
    virtual void makeChildUnits() {}

    const juce::String getName() const override { return "Vandra"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    // Used as-is until a subclass replaces it: 44.1 kHz, 512-sample blocks, two channels.
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    double bpm = 120.001;
    bool awaitingBeat = true;
    bool restartPending = true;
    bool cubaseFlag = false;
    double beatPhaseInc = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxAudioProcBase)
};
