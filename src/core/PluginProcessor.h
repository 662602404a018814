#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <vector>
#include <array>

#include "fx/vxFxMainEngine.h"
#include "fx/Vandra_MainOutProc.h"
#include "core/VxParamBase.h"
#include "core/PluginSettingState.h"
#include "core/VxMeter.h"
#include "engine/SliceData.h"
#include "engine/Vandra_TrigSeq.h"
#include "engine/VxOnsetDetector.h"
#include "engine/VxAudioProcBase.h"
#include "core/VxPreviewPlayer.h"

// The object the host talks to: assembles the model, prepares the engines and runs each audio block.
class VandraAudioProcessor : public juce::AudioProcessor,
                             public vxFxMainEngine,
                             public VxParamBase,
                             public PluginSettingState,
                             public juce::MidiKeyboardState::Listener
{
public:
    // Numbered timers of the multi-timer.
    enum TimerId
    {
        timerUndoTransaction = 0,
        timerPresetTweaked = 2,
        timerCheckSampleFile = 5,
        timerFirstLoadEnd = 6,
        timerChainReset = 7,
        timerGuiRefresh = 9,
        timerSnapshotSwitch = 10,
        timerMidiPatternWrite = 11,
        timerSnapshotReapply = 12
    };

    // How long a save on a host thread gives a waiting pattern choice to be shown first, at most.
    static constexpr int waitingChoiceBoundMs = 50;
    // The timers of a pattern choice not yet shown, in the order they run: a MIDI choice first writes the
    // pattern parameter and starts the switch; a paste re-applies last.
    static constexpr std::array<int, 3> patternChoiceTimers { timerMidiPatternWrite, timerSnapshotSwitch,
                                                              timerSnapshotReapply };

    VandraAudioProcessor();
    ~VandraAudioProcessor() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Vandra"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.5; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // The one program has a name: validators and hosts list programs by name.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback (int timerID) override;
    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override {}
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}

    int processMidiInput (juce::MidiBuffer& midi);
    juce::Value getStepPosSrc();

    // GUI-side modes (message thread).
    // markEdited false re-sends a stored mode without marking the preset as edited.
    void setMonoMode (bool mono, bool markEdited = true);
    void setMidiTrigOnOff (float onOff);
    void setMidiTrigMode (float mode);
    void setDetOnOff (float onOff);
    void setDetSens (float sensitivity);

    // Samples (message thread).
    // True when the file became the sample (the engine took it); a refused file changes nothing.
    bool loadingNewSample (juce::File file);
    void samplePreview (juce::File file);
    void cancelFilePreview();
    void checkSampleFileExistence();

    // The plug-in state as XML: host chunk, clipboard text and preset content.
    void saveStateToXML (juce::XmlElement& element);
    void loadStateFromXML (const juce::XmlElement* element);
    void getStateAsText (juce::String& text);
    void setStateFromText (const juce::String& text);
    juce::XmlElement getXmlStateForSaveingPreset();

    // Host detection is read once at construction; tests replace it to act as a particular host.
    static std::function<bool()>& hostNeedsBeatWaitOverride();

    //==============================================================================
    juce::MidiKeyboardState keyboardState;
    juce::dsp::ProcessSpec processSpec { 1000.0, 5, 2 };
    juce::AudioFormatManager formatManager;
    VxPreviewPlayer previewPlayer { formatManager };
    juce::Value samplePath;
    VxMeter meterL, meterR;
    juce::Value stepPosFallback;
    std::unique_ptr<Vandra_MainOutProc> mainOutProc;
    SliceData sliceData;
    std::atomic<bool> midiPatternPending { false };
    juce::Value patternIndex;
    juce::Value chainPosition;
    VxEngineEventQueue engineEventQueue;
    VxOnsetDetector onsetDetector;
    std::atomic<bool> chainResetRequested { false };
    std::atomic<bool> midiTrigOn { false };
    juce::String missingSampleName;
    // The full path of the missing or refused sample, so a chooser can start beside it.
    juce::File missingSampleFile;
    std::atomic<bool> sampleMissing { false };
    juce::Value guiRefresh;
    std::atomic<int> targetPattern { -1 };
    std::atomic<bool> midiPatternSelect { false };

private:
    // What a state holds besides the parameters and the patterns (its attributes 1 to 64 and `lastdir`).
    struct StateHead;
    // A load made on a host thread, for the message thread to finish.
    struct HandedOverLoad;
    // A copy of the whole state for host-thread saves (see PluginProcessorState.cpp).
    struct Published;

    StateHead readModelHead() const;
    static void writeHead (juce::XmlElement& xml, const StateHead& head);
    StateHead headFromDocument (const juce::XmlElement& xml, const StateHead& current, bool firstLoadNow) const;
    static StateHead headOfCopy (const juce::XmlElement& copy);
    void applyHeadAtomics (const StateHead& head);
    void applyHeadModel (const StateHead& head);
    // Plain values for every parameter from a document; NaN where a parameter keeps its value.
    std::vector<float> parameterValuesFrom (const juce::XmlElement& xml, bool firstLoadNow) const;
    std::vector<float> currentParameterValues() const;
    // The pattern the state names: the one last chosen (a switch may still wait), else the parameter's.
    int chosenPattern (float patternParameter) const;
    // Writes every parameter from `values`, with the pattern index `pattern` and that pattern's steps: the
    // values themselves when the step parameters show `pattern` (the pattern's child takes them too), else
    // the pattern's stored steps, as the waiting switch will show them.
    void writeParameters (juce::XmlElement& xml, const std::vector<float>& values, int pattern) const;
    // Writes a parameter's value into a pattern's child of a state, as the pattern's tree would hold it.
    void putIntoPatternChild (juce::XmlElement& xml, int pattern, int index, float value) const;
    void putStepsIntoPatternChildren (juce::XmlElement& xml, int pattern, const std::vector<float>& values,
                                      const std::function<bool (int)>& include) const;
    // Any thread: what the engine last stored of each pattern setting, so a save knows what the published copy
    // lacks and which pattern it belongs to.
    std::vector<Vandra_TrigSeq::StoredWrite> storedWrites() const;

    // Message thread: applies a pattern switch that is still waiting for its timer, so a save that follows
    // holds the parameters the host will read.
    void settleWaitingPatternSwitch();
    // Host thread, before a save: a pattern choice still waiting (or being shown) gets a short, bounded chance to
    // be shown by the message thread (which tells the host its steps) before the state is written; true when it was.
    bool giveAWaitingPatternChoiceItsChance();
    bool isPatternChoiceWaiting() const;
    void writeStateOffMessageThread (juce::MemoryBlock& destData);
    void loadStateOffMessageThread (const juce::XmlElement& xml);
    void dropWorkWaitingForTheLoad (bool onMessageThread);
    // Message thread: finishes a load handed over by a host thread; true when there was one.
    bool applyHandedOverLoad();
    void dropHandedOverLoad();
    // Message thread: publishes the state for host-thread saves; `onlyIfChanged` skips it when nothing but
    // parameters changed since the last copy.
    void publishState (bool onlyIfChanged = false);
    void storePublished (std::shared_ptr<const Published> copy);
    // Message thread: the value tree takes the parameters' values without an undo step.
    void syncParameterTreeToParameters();
    bool isLoadingOnThisThread() const noexcept;
    std::unique_lock<std::mutex> serialiseStateCall();

    std::mutex stateCallMutex;
    // A host-thread save's request to the message thread to show a waiting pattern choice now, and its answer.
    struct ChoiceSettler : juce::AsyncUpdater
    {
        explicit ChoiceSettler (VandraAudioProcessor& o) : owner (o) {}
        void handleAsyncUpdate() override;
        VandraAudioProcessor& owner;
        std::mutex mutex;
        std::condition_variable answered;
        std::atomic<juce::uint32> asked { 0 }, done { 0 };
    };
    ChoiceSettler choiceSettler { *this };
    // The last copy published, handed between the message thread and host threads. A plain lock held only for
    // the pointer: GCC 12's atomic shared_ptr releases its internal lock after a load without ordering it, which
    // ThreadSanitizer rightly reports against a later store.
    std::shared_ptr<const Published> loadPublished() const;
    mutable std::mutex publishedMutex;
    std::shared_ptr<const Published> published;
    std::atomic<HandedOverLoad*> handedOverLoad { nullptr };
    // What the latest host-thread load sets each parameter to, out once loadedValuesSerial holds its serial.
    std::array<std::atomic<float>, Vandra_ParamProfile::numParams> loadedValues {};
    std::atomic<juce::uint32> loadedValuesSerial { 0 };
    void putBackWhatALoadSet (int index) override;
    bool hasNewerPatternChoiceThan (int pattern) const override;

    void runEffectChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, double bpm, bool restarted);
    void handleAudioThreadHandOver() override;
    void wholeStateRewriteBegins() override;
    void wholeStateRewriteEnds() override;

    // Pattern index handed from the audio thread to the GUI value.
    std::atomic<int> patternIndexToPublish { -1 };
    void reportMissingSample (const juce::File& file);
    void keepPlayingSampleNamed();
    friend class VandraAudioProcessorEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VandraAudioProcessor)
};
