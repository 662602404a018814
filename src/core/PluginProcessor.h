#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "fx/vxFxMainEngine.h"
#include "fx/Vandra_MainOutProc.h"
#include "core/VxParamBase.h"
#include "core/PluginSettingState.h"
#include "core/VxMeter.h"
#include "engine/SliceData.h"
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
    // Message thread: applies a pattern switch that is still waiting for its timer, so a save that follows
    // holds the parameters the host will read.
    void settleWaitingPatternSwitch();
    // The parameter values a waiting switch will set; empty when none waits.
    std::vector<std::pair<int, float>> valuesAfterWaitingPatternSwitch() const;
    void writeStateTo (juce::MemoryBlock& destData, bool switchStillWaiting);
    std::unique_lock<std::mutex> serialiseStateCall();
    std::mutex stateCallMutex;

    void runEffectChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, double bpm, bool restarted);
    void handleAudioThreadHandOver() override;

    // Pattern index handed from the audio thread to the GUI value.
    std::atomic<int> patternIndexToPublish { -1 };
    void reportMissingSample (const juce::File& file);
    void keepPlayingSampleNamed();
    friend class VandraAudioProcessorEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VandraAudioProcessor)
};
