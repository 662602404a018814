#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <limits>

#include "engine/Chainer.h"
#include "engine/MasterClock.h"
#include "engine/ProbTable.h"
#include "engine/SliceData.h"
#include "engine/StepCurves.h"
#include "engine/StepData.h"
#include "engine/Vandra_ParamMaps.h"
#include "engine/VxSeqEngineBase.h"
#include "engine/VxMessagePoll.h"

// The engine's 16-step sequencer. Once per block it runs the clock, finds the sample at which a new step
// begins, picks the step from the pattern's direction, start and size, handles sub-division retriggers and
// the pattern chainer, and writes the slice notes into a MidiBuffer for the voices, each at its own sample
// (several per block when the block holds several step starts or retriggers). It also ends notes after
// their computed length. The result does not depend on how the host cuts its blocks.
//
// Real time: processBlock allocates nothing (fixed-capacity note list and queues, phase buffer sized in
// prepare). The audio thread never touches a juce::Value or a ValueTree: the step position, the chain
// position and pattern-index and tree writes made off the message thread are handed over through atomics
// and copied on the message thread by a timer.
class Vandra_TrigSeq : public VxSeqEngineBase,
                       public juce::ValueTree::Listener,
                       private juce::Value::Listener
{
public:
    struct SubDivRow
    {
        std::array<bool, 3> slots;
        int retriggers; // after the first slot
        double interval; // fraction of a sixteenth note
    };
    static const std::array<SubDivRow, 8> subDivTable;

    static constexpr int maxSoundingNotes = 256;

    Vandra_TrigSeq (juce::Value& chainPosition, StepData& store, SliceData& slicePoints, juce::Value& patternIndex,
                    ProbTable& shapeTable1, ProbTable& shapeTable2);
    ~Vandra_TrigSeq() override;

    void init();

    void setBpm (float bpm) override;
    void prepare (juce::dsp::ProcessSpec& spec) override;

    // Audio thread, once per block. startStepQueueRef is not read. Returns the step that reached note
    // emission last in this call, or -1.
    int processBlock (juce::MidiBuffer& midi, VxEngineEventQueue& startStepQueueRef, const VxTrigState& triggerState,
                      const VxStartStepQueue& startSteps, bool hostSynced, double sampleLength, int releaseSamples,
                      int loopRestartOffset, bool holdStep, int midiPattern, int midiPatternOffset,
                      int numSamples) override;

    // Any thread. IDs outside the engine's 288 are ignored.
    void parameterChanged (const juce::String& id, float value) override;

    void reset() override;
    void syncToHost (double ppq) override;
    void chainerSyncToHostSongPos (double ppq);

    int getCurStepSize() const;
    int getCurSliceSize() const noexcept { return sliceCount.load (std::memory_order_relaxed); }
    void getSnapTree (int pattern, juce::ValueTree& out);
    void copyPasteSnapshot (int from, int to);

    // Slice points changed (the writer's thread).
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    // Message thread: copies what the audio thread published into the Values and applies deferred tree
    // writes. A timer calls it; tests may call it directly.
    void publishToMessageThread();
    // Message thread: the tree writes made off the message thread, applied now.
    void applyDeferredTreeWrites();
    // While the processor around the engine is built (possibly on a host thread), the message thread leaves
    // the engine's trees alone. Built off the message thread, the engine starts paused, so no poll begins
    // before its owner is ready.
    void pausePublishing() { publishingPaused = true; }
    void resumePublishing() { publishingPaused = false; }

    // Any thread: drops the pattern choice and tree writes still waiting for publishToMessageThread
    // (a state load replaces everything they would write).
    void discardDeferredWrites();
    // Any thread: drops only the tree writes, of every pattern or of one (a loaded pattern replaces what they
    // would write).
    void discardDeferredTreeWrites();
    void discardDeferredTreeWrites (int pattern);

    // Any thread: the 24 pattern trees of a state loaded off the message thread (the caller no longer uses
    // them). Their values already play; the message thread makes them the store's trees before it next reads
    // or writes one, and before any tree write that came after the load.
    void handOverPatternTrees (std::array<juce::ValueTree, StepData::numPatterns>&& trees);
    // Message thread: takes over trees handed over by a load, if any.
    void adoptHandedOverPatternTrees();

    // The value a pattern tree holds for parameter `index` (of the engine's map) set to `value`; void for
    // parameters that no pattern holds.
    static juce::var treeValueFor (int index, float value);

    // What pattern `pattern` last stored of a setting (`index` of the engine's map): the value, and a count of
    // its stores there (wrapping), read whole on any thread. A save off the message thread puts what each
    // pattern stored since its copy into that pattern.
    struct StoredWrite
    {
        float value = 0.0f;
        juce::uint32 count = 0;
    };
    StoredWrite getStored (int pattern, int index) const noexcept;

    // Where, inside the next block, a held step (holdStep) begins to hold: the clock starts no step from
    // this offset on. The engine sets it from the loop end before each block.
    void setHoldOffset (int offset) noexcept { holdFrom.store (offset, std::memory_order_relaxed); }

    // While set, a new note ends all sounding notes. Written by the processor.
    std::atomic<bool> monoMode { true };

    // Inspection.
    MasterClock& getClock() noexcept { return clock; }
    Chainer& getChainer() noexcept { return chainer; }
    ProbTable& getSliceTable (int table) noexcept { return table == 2 ? sliceTable2 : sliceTable1; }
    double getGrooveShift (int step) const noexcept { return grooveShifts[(size_t) (step & 15)].load (std::memory_order_relaxed); }
    float getAccentSlider (int k) const noexcept { return accentSliders[(size_t) (k & 3)].load (std::memory_order_relaxed); }
    int getSpeed() const noexcept { return speed.load (std::memory_order_relaxed); }
    int getSelectedPattern() const noexcept { return selectedPattern.load (std::memory_order_relaxed); }
    int getLastPattern() const noexcept { return lastPattern; }
    int getSamplesPerStep() const noexcept { return samplesPerStep; }
    int getNumSoundingNotes() const noexcept { return numSounding; }
    bool isSubDivActive() const noexcept { return subActive; }
    bool isRunning() const noexcept { return running; }
    int getPhaseCapacity() const noexcept { return phaseCapacity; }

private:
    struct Span; // one pass over (part of) a block
    struct Fire
    {
        bool fired = false;
        bool publish = false;
        int offset = -1;
        int step = -1;
    };
    // A step the trigger held back, remembered for the catch window of a start that follows.
    struct HeldFire
    {
        bool valid = false;
        juce::int64 time = 0;
        Fire fire;
        bool boundary = false;
    };
    struct SoundingNote
    {
        int note;
        juce::int64 endTime; // in samples, counted like spanStart
    };

    int processSpan (Span& span, VxStartStepQueue& steps);
    void fireStartSteps (const Span& span, VxStartStepQueue& steps, int upTo, int& result) noexcept;
    void prepareFire (const Span& span, Fire& fire, int& notePattern, bool& passed) noexcept;
    int emitFire (const Span& span, const Fire& fire, int notePattern, bool passed) noexcept;
    int currentBlockPattern() const noexcept;
    void enterPattern (int pattern) noexcept;
    void clearSubDivision() noexcept;
    void startStep (const StepData::Data& pat, int m, int offset, bool inScan, Fire& fire) noexcept;
    void retriggerAt (int offset, Fire& fire) noexcept;
    void endDueNotes (const Span& span, int before) noexcept;
    void allNotesOff (const Span& span, int offset) noexcept;
    bool emitNote (const Span& span, int m, int offset, int notePattern) noexcept;
    void addSoundingNote (const Span& span, int note, juce::int64 endTime, int offset) noexcept;
    void applyClockSettings() noexcept;
    void recalcTiming() noexcept;

    void writeTree (int pattern, int index, float value);
    void applyTreeWrite (int pattern, int index, float value);
    void valueChanged (juce::Value& v) override;

    MasterClock clock;
    // Own Values and tree handles that share the caller's sources: the processor's Values and slice points
    // may be destroyed before the engine, so nothing here touches those objects after construction.
    juce::Value patternIndex;
    std::atomic<int> selectedPattern { 0 };
    std::atomic<int> pendingPatternIndex { -1 };
    StepData& store;
    std::atomic<int> speed { 0 };
    std::atomic<bool> clockDirty { true };
    bool running = false;
    double previousEndPhase = -1.0; // clock phase at the end of the last synchronised block
    juce::int64 spanStart = 0;      // samples run through the sequencer before the current span
    bool skipNextWrap = false;      // a restart rounded up to the next bar played its step 1 already
    std::atomic<int> holdFrom { 0 };

    juce::HeapBlock<double> phaseData;
    int phaseCapacity = 0;

    juce::SharedResourcePointer<Vandra_ParamMaps> paramMaps;
    std::atomic<int> sliceCount { 0 };
    juce::ValueTree slicePointTree;
    juce::HashMap<juce::String, int> sliceNames;

    std::array<SoundingNote, maxSoundingNotes> sounding {};
    int numSounding = 0;
    // No sounding note ends before this (it may lie below the true earliest end, never above it).
    juce::int64 earliestEnd = std::numeric_limits<juce::int64>::max();

    std::array<std::atomic<double>, 16> grooveShifts;
    juce::SharedResourcePointer<StepCurves> curves;
    ProbTable sliceTable1, sliceTable2;
    ProbTable& shapeTable1;
    ProbTable& shapeTable2;

    // Sub-division state (audio thread).
    bool subActive = false;
    int subCode = 0;
    int retrigLeft = 0;
    int countdown = 0;
    int subStep = 0;
    int samplesPerStep = 0;
    std::array<bool, 3> retrigSlots {};
    int retrigRead = 0, retrigCount = 0;

    std::array<std::atomic<float>, 4> accentSliders;
    Chainer chainer;
    juce::Value chainPosition;
    bool retrigFlag = false;
    int lastPattern = -1;

    // A start by note 48 plays a step the clock placed up to this many samples before the note.
    static constexpr int runStartCatch = 10;
    HeldFire held;

    // Tree writes made off the message thread, one slot per pattern and parameter, latest value wins.
    std::array<std::atomic<juce::uint64>, StepData::numPatterns * Vandra_ParamMaps::numIds> pendingTree;
    std::atomic<bool> anyPendingTree { false };
    // Per pattern and setting: count (32 bits), value (32 bits).
    std::array<std::atomic<juce::uint64>, StepData::numPatterns * Vandra_ParamMaps::numIds> stored {};
    struct HandedOverTrees
    {
        std::array<juce::ValueTree, StepData::numPatterns> trees;
    };
    std::atomic<HandedOverTrees*> handedOverTrees { nullptr };

    struct Publisher : public VxMessagePoll::Client
    {
        explicit Publisher (Vandra_TrigSeq& s) : owner (s) {}
        ~Publisher() override { stopPolling(); }
        void pollMessageThread() override
        {
            if (! owner.publishingPaused.load())
                owner.publishToMessageThread();
        }
        Vandra_TrigSeq& owner;
    };
    std::atomic<bool> publishingPaused { false };
    Publisher publisher { *this };

    JUCE_DECLARE_NON_COPYABLE (Vandra_TrigSeq)
};
