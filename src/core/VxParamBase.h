#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <functional>
#include <utility>
#include <vector>
#include <atomic>
#include <memory>

#include "core/Vandra_ParamProfile.h"
#include "engine/VxDeferredTimers.h"
#include "core/VxParamRandomizer.h"
#include "engine/SnapshotParams.h"

class Vandra_MainEngine;

// Owns the value-tree state, the undo history, the parameter table and the slice engine.
class VxValueTreeHandler
{
public:
    VxValueTreeHandler (juce::AudioProcessor& processor);
    virtual ~VxValueTreeHandler();

    virtual juce::AudioProcessorValueTreeState& getValueTreeState() = 0;

    // Plain value, undoable, clamped and snapped by the parameter; listeners run on the calling thread.
    void setValueToValueTree (int index, float value);
    void getValueFromValueTree (float& out, int index) const;
    void getRawValueFromValueTree (float& out, int index) const;

    const juce::String& getParamIdAt (int index) const { return indexToId.getReference (index); }
    // The same as an identifier, for XML attributes without a look-up in the string pool.
    const juce::Identifier& getParamIdentifierAt (int index) const { return paramIdentifiers[(size_t) index]; }
    // Any thread, without allocating; -1 for an unknown id.
    int getParamIndexOf (const juce::String& id) const { return idToIndex.contains (id) ? idToIndex[id] : -1; }
    juce::RangedAudioParameter* getParameterAt (int index) const;

    // The value-tree state flushes parameters into its tree on a message-thread timer, which it starts at once;
    // it waits until the parameters and the tree are complete.
    void startParameterTreeFlush();

    // Declared first so it is destroyed last, after the value-tree state and its listeners.
    std::unique_ptr<Vandra_MainEngine> engine;

protected:
    juce::UndoManager undoManager { 30000, 30 };
    juce::AudioProcessorValueTreeState valueTreeState;
    Vandra_ParamProfile paramProfile;
    std::atomic<bool> paramsReady { false };
    juce::StringArray indexToId;
    juce::HashMap<juce::String, int> idToIndex;
    std::vector<juce::Identifier> paramIdentifiers;
    std::vector<juce::RangedAudioParameter*> paramsByIndex;
    juce::CriticalSection handlerLock;

    JUCE_DECLARE_NON_COPYABLE (VxValueTreeHandler)
};

// The parameter state the processor derives from: parameters by index, undo, the GUI-side state children
// and the numbered timers. Timers may be asked for from any thread; off the message thread the request is
// parked in atomics and started by a message-thread poll, keeping the interval the caller asked for.
class VxParamBase : public VxValueTreeHandler,
                    public juce::MultiTimer,
                    public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numTimerIds = 16;

    explicit VxParamBase (juce::AudioProcessor& processor);
    ~VxParamBase() override;

    juce::AudioProcessorValueTreeState& getValueTreeState() override { return valueTreeState; }
    void timerCallback (int) override {}

    void makeMyParamState();
    void initializeAllParamValues();
    void setNewTransaction();
    void undo();
    void redo();
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    const Vandra_ParamProfile& getParamProfile() const noexcept { return paramProfile; }
    bool areParamsReady() const noexcept { return paramsReady.load(); }

    void setTabPanelState (float v);
    void setFooterPanelState (float v);
    void setPrevVol (float v);
    float getPrevVol() const;
    void setGrvRndRangeVal (float v);
    void setGrvStepLockState (int step, bool locked);

    // Pattern snapshots (message thread). A switch is its own undo step; undoing it shows the previous
    // pattern again from the store, so undo and redo never write one pattern's steps into another.
    void changeSnapshot (int pattern, bool force);
    void copyPasteSnapshot (int from, int to);
    int getCurrentSnapshot() const noexcept { return currentSnapshot; }
    // The state reader brackets its parameter writes and pattern loads with these, so undoing a load
    // brings back the patterns from before it and redo those of the load.
    void beginPatternStoreLoad();
    void endPatternStoreLoad (int loadedPattern);

    // Step editing tools (message thread); each one but setStepSliceIndex is one undo step.
    void stepRndRst (int mode);
    void stepRndRst (int target, int mode);
    void setAll (int target, float value);
    void rotateStepValues (int direction);
    void dupStepState (int numSteps);
    void SliceInOrder();
    void setStepSliceIndex (int step, int slice);
    void updateActiveTargetList (bool randomiseKeys);
    // Tests: makes randomise repeatable.
    void setToolRandomSeed (juce::int64 seed) { randomizer.setSeed (seed); }

    juce::ValueTree getStepCtrlTree() const { return valueTreeState.state.getChildWithName ("stepctrl"); }
    juce::ValueTree getUiStateTree() const { return valueTreeState.state.getChildWithName ("uistate"); }
    juce::ValueTree getGrooveTree() const { return valueTreeState.state.getChildWithName ("groove"); }

    // Starts (or restarts) numbered timer `id` from any thread without locking or allocating off the message thread.
    void requestTimer (int id, int intervalMs);
    void stopAllNumberedTimers();
    // Message thread: stops numbered timer `id` and drops a request for it still waiting for the poll.
    void cancelTimer (int id);
    // Runs on the message thread for the object's life and starts what other threads asked for.
    void startTimerRequestPoll();
    // Message thread: if numbered timer `id` is running or asked for, runs its callback now instead of later.
    void runTimerNowIfWaiting (int id);
    // Any thread: numbered timer `id` is running or asked for.
    bool isTimerWaiting (int id) const;

    // Any thread: drops a request for numbered timer `id` still waiting for the poll (a running timer is
    // stopped by the message thread).
    void dropParkedTimer (int id);

    // Count rewrites on the message thread, odd while one runs: of the pattern parameters (a pattern switch, and
    // everything below) and of the whole state (a load, an undo step, a reset). A reader on another thread that
    // sees the same even count before and after reading the parameters read them whole.
    juce::uint32 getPatternRewrites() const noexcept { return patternRewrites.load(); }
    juce::uint32 getStateRewrites() const noexcept { return stateRewrites.load(); }
    // The pattern whose stored steps the step parameters show.
    int getShownPattern() const noexcept
    {
        const int shown = currentSnapshot.load();
        return shown >= 0 ? shown : (int) paramProfile.getDefVal (Vandra_ParamProfile::idxPatternSnap);
    }

    juce::String sampleFolder;
    juce::Value lastDir { juce::var (juce::String()) };
    juce::Value sampleName { juce::var (juce::String ("--------")) };
    std::atomic<bool> outLock { false };
    juce::String fxPresetName;
    juce::String groovePresetName;

protected:
    // Called on the message thread by the poll after the parked timers have been started.
    virtual void handleAudioThreadHandOver() {}
    // Message thread, just before a rewrite of the whole state (a load, an undo step, a reset) begins, and just
    // before it is counted as ended.
    virtual void wholeStateRewriteBegins() {}
    virtual void wholeStateRewriteEnds() {}

    // The preview reads it on the audio thread, so it is mirrored in an atomic.
    std::atomic<float> prevVolCache { 1.0f };

    // Pattern snapshots and step tools.
    juce::SharedResourcePointer<SnapshotParams> snapshotParams;
    juce::Random toolRandom;
    VxParamRandomizer randomizer;
    std::array<float, 64> toolBuffer {};
    std::array<bool, 16> stepLocks {};
    std::array<bool, 10> activeTargets {};
    static constexpr std::array<const char*, 11> rndKeys { "rndtarget_slice", "rndtarget_onoff", "rndtarget_div",
                                                           "rndtarget_shape", "rndtarget_rev", "rndtarget_pitch",
                                                           "rndtarget_prob", "rndtarget_atk", "rndtarget_gate",
                                                           "rndtarget_lev", "rndrange" };
    static constexpr std::array<int, 10> toolKindBases { 0, 16, 32, 48, 64, 80, 96, 112, 128, 144 };
    static constexpr std::array<const char*, 10> rotKeys { "rot_slice", "rot_onoff", "rot_div", "rot_shape", "rot_rev",
                                                           "rot_pitch", "rot_prob", "rot_atk", "rot_gate", "rot_lev" };
    static constexpr std::array<int, 11> rotKindBases { 0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160 };
    juce::CriticalSection snapshotLock;
    // Written by the message thread (and by a state load on a host thread); read on any thread.
    std::atomic<int> currentSnapshot { -1 };

    // Marks a rewrite of the pattern parameters, or of the whole state, for its length (message thread).
    class ScopedModelRewrite
    {
    public:
        ScopedModelRewrite (VxParamBase& o, bool wholeState) : owner (o), whole (wholeState)
        {
            if (whole)
                owner.wholeStateRewriteBegins();
            ++owner.patternRewrites;
            if (whole)
                ++owner.stateRewrites;
        }
        ~ScopedModelRewrite()
        {
            if (whole)
            {
                owner.wholeStateRewriteEnds();
                ++owner.stateRewrites;
            }
            ++owner.patternRewrites;
        }

    private:
        VxParamBase& owner;
        const bool whole;
        JUCE_DECLARE_NON_COPYABLE (ScopedModelRewrite)
    };
    std::atomic<juce::uint32> patternRewrites { 0 }, stateRewrites { 0 };
    // State loads on other threads, begun and still running (each counted as running first, then as begun): a
    // switch that sees one running, or the count of those begun change, stops, as the load wins.
    std::atomic<juce::uint32> offThreadLoads { 0 };

    std::atomic<int> offThreadLoadsInFlight { 0 };
    // A switch's value that landed after a load on another thread had set its own: the load's value goes back.
    virtual void putBackWhatALoadSet (int) {}
    // Any thread: a pattern other than `pattern` has been chosen since a switch to `pattern` began.
    virtual bool hasNewerPatternChoiceThan (int) const { return false; }
    // On the thread of the change: the change of parameter `id` is a switch's echo of what it shows (message
    // thread only), not input.
    bool isSwitchEcho (const juce::String& id) const;

private:
    class SnapshotSwitchAction;
    class PatternStoreLoadAction;
    // Shows stored pattern `pattern`: selects it and copies it into the parameters, outside the undo history.
    // `choosing`: an undo or redo, whose selection is a choice; otherwise every value is an echo.
    void showStoredPattern (int pattern, bool choosing);
protected:
    // The parameter values (by index) showing stored pattern `pattern` gives them, the selection first, as
    // the parameters will hold them. Empty for a pattern out of range.
    std::vector<std::pair<int, float>> valuesShowingPattern (int pattern) const;
    // The same from a stored pattern read through `stored` (the text of a property; none: only the selection).
    using StoredValue = std::function<juce::String (const juce::String& id)>;
    std::vector<std::pair<int, float>> valuesShowing (int pattern, const StoredValue& stored) const;
    // Sets a parameter's legal value through the tree, outside the undo history; the host is told.
    void setValueWithoutUndo (int index, float value);
    // `value` as parameter `index` holds it (clamped and snapped).
    float legalValue (int index, float value) const;
private:
    void readStepLocks();
    int toolStepCount() const;
    void randomiseOrReset (int firstTarget, int lastTarget, bool useKeys, int mode);
    int patternLoadDepth = 0;
    int patternLoadFrom = 0;
    std::array<juce::ValueTree, 24> patternsBeforeLoad;

    VxDeferredTimers deferredTimers { *this, [this] { handleAudioThreadHandOver(); } };
};
