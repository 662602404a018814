#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <array>
#include <atomic>

#include "engine/VxAudioProcBase.h"
#include "engine/SliceData.h"
#include "engine/VxOnsetDetector.h"
#include "engine/VxMidiTrig.h"
#include "engine/StepData.h"
#include "engine/ProbTable.h"
#include "engine/SampleLoader.h"
#include "engine/Vandra_TrigSeq.h"
#include "engine/Vandra_SlicerEngine.h"
#include "engine/Vandra_ParamMaps.h"
#include "engine/WaveTables.h"
#include "vx_dsp/VxPhasor.h"
#include "engine/VxDeferredTimers.h"

// The slice engine: turns the sample, the host transport, MIDI and the engine parameters into the audio of up
// to eight slice voices. Timers asked for from the audio or a loading thread are parked in atomics and started
// by a message-thread poll, so those threads never lock or allocate for them.
class Vandra_MainEngine : public VxAudioProcBase, public juce::MultiTimer
{
public:
    enum TimerId { timerReady = 0, timerRebuildRequest = 1, timerRebuild = 2 };

    Vandra_MainEngine (juce::AudioFormatManager& formatManager, SliceData& sliceData, juce::Value& chainPosition,
                       juce::Value& patternIndex, VxOnsetDetector& onsetDetector);
    ~Vandra_MainEngine() override;

    void initialize() override {}
    void prepare (juce::dsp::ProcessSpec& newSpec) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, double& bpmOut,
                       VxEngineEventQueue& queue, bool& restarted, int midiPattern, int midiPatternOffset) override;
    using VxAudioProcBase::processBlock;
    void parameterChanged (const juce::String& id, float value) override;
    void timerCallback (int timerID) override;

    // Message thread. Reads, resamples and analyses `file`; false when it was refused or could not be read.
    bool setNewSample (juce::File& file);
    // Message thread (timer 2): rebuilds the synthesiser from the loaded sample.
    void loadNewSample();

    juce::Value getStepPosSrc() { return trigSeq.getStepPosSource(); }
    int getCurStepSize() const { return trigSeq.getCurStepSize(); }
    int getCurSliceSize() const { return trigSeq.getCurSliceSize(); }

    void setMonoMode (bool mono) noexcept { trigSeq.monoMode = mono; }
    bool getMonoMode() const noexcept { return trigSeq.monoMode.load(); }

    // The value tree of pattern 0..23 (the same tree, not a copy); invalid when out of range.
    juce::ValueTree getSnapTree (int pattern);
    // Loads a stored pattern tree into pattern 0..23; values are clamped to their ranges.
    void loadSnapStateFromValueTree (int pattern, juce::ValueTree& tree);
    // Any thread, with trees no other thread uses: the patterns of a state loaded off the message thread play
    // at once (invalid trees keep their pattern); their trees, cleaned, are then handed to the message thread
    // (Vandra_TrigSeq::handOverPatternTrees).
    void loadPatternValues (std::array<juce::ValueTree, StepData::numPatterns>& trees);
    void copyPasteSnapshot (int from, int to);

    bool isReady() const noexcept { return ready.load(); }

    // Offline rendering (set by the processor from the host's non-realtime flag before each block): a block
    // that finds a sample load in progress waits for it, up to maxOfflineWaitMs, instead of rendering
    // silence. In real time nothing waits.
    // Written and read by the audio thread before each block: a plain store, not a locked exchange.
    void setNonRealtime (bool isOffline) noexcept { offline.store (isOffline, std::memory_order_relaxed); }
    // A sample is about to be loaded (a state naming one was set); offline blocks wait for it.
    void expectSampleLoad() noexcept { loadPending.store (true); }
    // The expected load will not come (the file is missing or was refused).
    void cancelExpectedLoad() noexcept { loadPending.store (false); }
    bool isLoadPending() const noexcept { return loadPending.load(); }
    static constexpr int maxOfflineWaitMs = 5000;
    // Message thread (inspection): the synthesiser's sound plays the loader's own buffer, not a copy.
    bool soundSharesLoadedSample();
    // The notes the sequencer wrote for the last block (audio thread; for inspection after the block).
    const juce::MidiBuffer& getLastBlockNotes() const noexcept { return noteBuffer; }
    static constexpr int maxVoices = 8;
    int getNumVoices() { return synth.getNumVoices(); }
    // Any thread: the voices now playing (0..8) and their read positions as fractions of the sample;
    // entries 0 .. count - 1 belong to playing voices, idle voices are not listed.
    int getNumVoicesPlaying() const noexcept { return voicesPlaying.load(); }
    // Any thread: copies the positions of the voices now playing, taken together from one publication, and
    // returns their count. Only the count says which entries play: 0 is a position like any other.
    int copyVoicePositions (std::array<float, 8>& out) const noexcept;
    float getVoicePosition (int voice) const noexcept
    {
        return juce::isPositiveAndBelow (voice, maxVoices) ? voicePos[(size_t) voice].load() : 0.0f;
    }
    double getSampleLength() const noexcept { return sampleLength.load(); }
    const juce::File& getSampleFile() const noexcept { return sampleFile; }

    juce::File sampleFile;
    std::atomic<double> sampleLength { 0.0 };
    double soundAttackSeconds = 0.0035;
    double soundReleaseSeconds = 0.005;
    std::atomic<int> releaseSamples { 0 };
    std::atomic<bool> sampleMissing { false };

    Slicer synth;
    StepData stepData;
    ProbTable shapeTable1, shapeTable2;
    Vandra_TrigSeq trigSeq;
    VxMidiTrig midiTrig;

private:
    void requestTimer (int id, int intervalMs) { deferredTimers.request (id, intervalMs); }
    void updateTempo (double hostBpm);
    void syncSequencer (double ppq);

    juce::MidiBuffer noteBuffer;
    // The voices loadNewSample made, for the audio thread's position reads without a cast or the
    // synthesiser's lock: they are only replaced once a block has seen the engine not ready for the newest
    // rebuild request, so no block reads them.
    std::array<SlicerVoice*, maxVoices> slicerVoices {};
    int numSlicerVoices = 0;
    // Audio thread: publishes the first `count` entries of `positions` (null with a count of 0).
    void publishPositions (const float* positions, int count) noexcept;

    std::array<std::atomic<float>, maxVoices> voicePos {};
    std::atomic<int> voicesPlaying { 0 };
    // Odd while the audio thread writes the positions; a reader that sees it change reads again.
    std::atomic<unsigned int> positionsVersion { 0 };
    juce::SharedResourcePointer<Vandra_ParamMaps> paramMaps;
    juce::SharedResourcePointer<WaveTables> waveTables;

    vx::vxdsp::VxPhasor<double> tempoPhasor;
    bool nearLoopEnd = false;
    std::atomic<bool> ready { false };
    double loopExpectedPpq = -1.0; // where the last looping block ended, in quarter notes
    bool chainerSyncPending = true;
    VxStartStepQueue startSteps;
    VxTrigState trigState; // kept, so that a block does not clear its whole change list

    // Voice positions are published at most this many samples apart (at every block from this size up).
    static constexpr int positionInterval = 32;
    int samplesSincePositions = positionInterval;

    void waitForLoadOffline();

    // Every rebuild request that makes the engine not ready starts a new generation; a block that finds the
    // engine not ready (no longer rendering the voices) acknowledges the generation it saw. A block that
    // began while the engine was ready may still run after a new request, so the rebuild waits for that.
    std::atomic<juce::uint32> rebuildGeneration { 0 };
    std::atomic<juce::uint32> acknowledgedGeneration { 0 };
    void newRebuildGeneration() noexcept;
    // Audio thread, while no block renders the voices: takes a pending rebuild request and acknowledges.
    void acknowledgeRebuild() noexcept;

    SampleLoader loader;
    std::atomic<bool> offline { false };
    std::atomic<bool> loadPending { false };
    juce::WaitableEvent readyEvent;

    VxDeferredTimers deferredTimers { *this };

    // While a load waits for the audio thread's hand-over, parked timers are picked up every 2 ms rather than
    // at the shared idle poll, so a new sample sounds as soon as before; it stops once the engine is ready.
    struct LoadPoll : juce::Timer
    {
        explicit LoadPoll (Vandra_MainEngine& e) : engine (e) {}
        void timerCallback() override
        {
            engine.deferredTimers.pollNow();
            if (engine.ready.load() || juce::Time::getMillisecondCounter() - started > 3000)
                stopTimer();
        }
        void begin()
        {
            started = juce::Time::getMillisecondCounter();
            startTimer (2);
        }
        Vandra_MainEngine& engine;
        juce::uint32 started = 0;
    };
    LoadPoll loadPoll { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandra_MainEngine)
};
