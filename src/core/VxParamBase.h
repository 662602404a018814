#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <memory>

#include "core/Vandra_ParamProfile.h"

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
    juce::RangedAudioParameter* getParameterAt (int index) const;

    // Declared first so it is destroyed last, after the value-tree state and its listeners.
    std::unique_ptr<Vandra_MainEngine> engine;

protected:
    juce::UndoManager undoManager { 30000, 30 };
    juce::AudioProcessorValueTreeState valueTreeState;
    Vandra_ParamProfile paramProfile;
    std::atomic<bool> paramsReady { false };
    juce::StringArray indexToId;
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

    juce::ValueTree getStepCtrlTree() const { return valueTreeState.state.getChildWithName ("stepctrl"); }
    juce::ValueTree getUiStateTree() const { return valueTreeState.state.getChildWithName ("uistate"); }
    juce::ValueTree getGrooveTree() const { return valueTreeState.state.getChildWithName ("groove"); }

    // Starts (or restarts) numbered timer `id` from any thread without locking or allocating off the message thread.
    void requestTimer (int id, int intervalMs);
    void stopAllNumberedTimers();
    // Runs on the message thread for the object's life and starts what other threads asked for.
    void startTimerRequestPoll();

    juce::String sampleFolder;
    juce::Value lastDir { juce::var (juce::String()) };
    juce::Value sampleName { juce::var (juce::String ("--------")) };
    std::atomic<bool> outLock { false };
    juce::String fxPresetName;
    juce::String groovePresetName;

protected:
    // Called on the message thread by the poll after the parked timers have been started.
    virtual void handleAudioThreadHandOver() {}

    // The preview reads it on the audio thread, so it is mirrored in an atomic.
    std::atomic<float> prevVolCache { 1.0f };

private:
    class TimerRequestPoll : public juce::Timer
    {
    public:
        explicit TimerRequestPoll (VxParamBase& o) : owner (o) {}
        void timerCallback() override { owner.startRequestedTimers(); }
    private:
        VxParamBase& owner;
    };

    void startRequestedTimers();

    struct PendingTimer
    {
        std::atomic<juce::uint32> requestedAt { 0 };
        std::atomic<int> interval { -1 }; // -1: nothing pending
    };
    std::array<PendingTimer, numTimerIds> pendingTimers;
    TimerRequestPoll requestPoll { *this };
};
