#include "core/PluginProcessor.h"
#include "engine/Vandra_MainEngine.h"
#include "gui/editor/PluginEditor.h"

namespace
{
bool detectBeatWaitHost()
{
    const juce::PluginHostType host;
    return host.isLogic() || host.isSteinberg();
}
} // namespace

std::function<bool()>& VandraAudioProcessor::hostNeedsBeatWaitOverride()
{
    static std::function<bool()> overrideFn;
    return overrideFn;
}

VandraAudioProcessor::VandraAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      VxParamBase (static_cast<juce::AudioProcessor&> (*this))
{
    samplePath.setValue (juce::String());
    formatManager.registerBasicFormats();
    processSpec = { 1000.0, 5, 2 };

    mainOutProc = std::make_unique<Vandra_MainOutProc>();

    engine = std::make_unique<Vandra_MainEngine> (formatManager, sliceData, chainPosition, patternIndex, onsetDetector);
    engine->trigSeq.pausePublishing();

    const auto& overrideFn = hostNeedsBeatWaitOverride();
    if (overrideFn != nullptr ? overrideFn() : detectBeatWaitHost())
        engine->setCubaseFlag();

    // The output is late by the limiter's look-ahead. Until a host prepares us, report it at the most common
    // rate, so a host that asks before activating is already right there.
    setLatencySamples (Vandra_MainOutProc::latencySamplesAt (44100.0));

    paramsReady = false;
    makeMyParamState();
    paramsReady = true;

    getSettingFile();

    // A host's save from another thread may come at once.
    publishState();

    engine->trigSeq.resumePublishing();
    startTimerRequestPoll();
    requestTimer (timerFirstLoadEnd, 1000);
    requestTimer (timerGuiRefresh, 150);
    startParameterTreeFlush();
}

VandraAudioProcessor::~VandraAudioProcessor()
{
    choiceSettler.cancelPendingUpdate();
    updateAndSaveSettingFile();
    stopAllNumberedTimers();
    dropHandedOverLoad();
}

//==============================================================================
bool VandraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The block road writes exactly two output channels.
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    const auto in = layouts.getMainInputChannelSet();
    return in.isDisabled() || in == juce::AudioChannelSet::stereo();
}

void VandraAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto blockSize = (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock);
    if (sampleRate == processSpec.sampleRate && processSpec.maximumBlockSize >= blockSize)
        return;

    processSpec.sampleRate = sampleRate;
    processSpec.maximumBlockSize = juce::jmax (processSpec.maximumBlockSize, blockSize);
    processSpec.numChannels = (juce::uint32) getTotalNumOutputChannels();

    if (engine != nullptr)
        engine->prepare (processSpec);

    // Bypass ramp, chain and node play configurations, chain preparation.
    const auto block = (int) processSpec.maximumBlockSize;
    prepareFxEngine (processSpec.sampleRate, block);

    mainOutProc->prepareToPlay (sampleRate, block);

    // Reported here, before the host's first process call, so a host can compensate the look-ahead.
    setLatencySamples (mainOutProc->getLatencySamples());
}

int VandraAudioProcessor::processMidiInput (juce::MidiBuffer& midi)
{
    int pattern = -1, offset = -1;
    for (const auto metadata : midi)
    {
        const auto msg = metadata.getMessage();
        if (msg.isNoteOn() && msg.getVelocity() > 0)
        {
            const auto note = msg.getNoteNumber();
            if (note >= 24 && note <= 47)
            {
                pattern = note - 24;
                offset = metadata.samplePosition;
            }
        }
    }

    if (pattern >= 0)
    {
        targetPattern = pattern;
        midiPatternPending = true;
        requestTimer (timerMidiPatternWrite, 5);
    }
    return offset;
}

void VandraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numIn = getTotalNumInputChannels();
    const auto numOut = getTotalNumOutputChannels();
    for (auto ch = numIn; ch < numOut; ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    if (! playHeadPassed.load())
    {
        playHeadPassed = true;
        if (engine != nullptr)
            engine->setPlayHead (getPlayHead());
    }

    const bool previewActive = previewPlayer.update();

    if (buffer.getNumSamples() == 0)
        return;

    int midiSampleOffset = -1;
    if (midiPatternSelect.load() && ! midi.isEmpty())
        midiSampleOffset = processMidiInput (midi);

    double bpm = 0.0;
    bool restarted = false;
    if (engine != nullptr)
        engine->setNonRealtime (isNonRealtime());

    if (previewActive)
    {
        buffer.clear();
        if (engine != nullptr)
            engine->processBlock (buffer, midi, bpm, engineEventQueue, restarted, targetPattern.load(), midiSampleOffset);
        buffer.clear();
        previewPlayer.render (buffer, std::pow (juce::jmax (0.0f, prevVolCache.load()), 0.8f));
    }
    else
    {
        // While MIDI trigger is off the keyboard state is left alone: it was cleared on the message thread
        // when the trigger went off, and clearing it here would take its lock 128 times every block.
        if (midiTrigOn.load())
            keyboardState.processNextMidiBuffer (midi, 0, buffer.getNumSamples(), false);

        buffer.clear();
        if (engine != nullptr)
            engine->processBlock (buffer, midi, bpm, engineEventQueue, restarted, targetPattern.load(), midiSampleOffset);

        runEffectChain (buffer, midi, bpm, restarted);

        // Read first: an exchange is a locked write, every block.
        if (chainResetRequested.load (std::memory_order_relaxed) && chainResetRequested.exchange (false))
            chain.reset();

        mainOutProc->processBlock (buffer, midi);
    }

    if (buffer.getNumChannels() > 0)
        meterL.copySamples (buffer.getReadPointer (0), buffer.getNumSamples());
    if (buffer.getNumChannels() > 1)
        meterR.copySamples (buffer.getReadPointer (1), buffer.getNumSamples());

    if (midiPatternPending.load (std::memory_order_relaxed) && midiPatternPending.exchange (false))
        patternIndexToPublish = targetPattern.load();
}

void VandraAudioProcessor::runEffectChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                           double bpm, bool restarted)
{
    // Order hand-over, master bypass cross-fade and the chain itself.
    juce::dsp::AudioBlock<float> block (buffer);
    processFxEngine (block, midi, bpm, restarted);
}

//==============================================================================
void VandraAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // A switch showing what the store holds for a choice already made: the host and the controls hear it, but it
    // chooses nothing, stores nothing and edits nothing.
    if (isSwitchEcho (parameterID))
        return;

    if (engine != nullptr)
        engine->parameterChanged (parameterID, newValue);

    fxChainParameterChanged (parameterID, newValue);

    if (parameterID == "out_width" || parameterID == "out_gain" || parameterID == "out_lev" || parameterID == "out_limit")
    {
        if (mainOutProc != nullptr)
            mainOutProc->parameterChanged (parameterID, newValue);
    }
    else if (parameterID == "out_fxbyp")
    {
        fxBypassGain.setTargetValue (1.0f - newValue);
    }
    else if (parameterID == "ptrn_snap" && paramsReady.load())
    {
        if (! stateLoading.load() && ! isLoadingOnThisThread())
        {
            const auto p = (int) newValue;
            if (p != targetPattern.load())
            {
                targetPattern = p;
                requestTimer (timerSnapshotSwitch, 5);
            }
        }
    }
    else if (parameterID == "ptrn_snapmidi")
    {
        midiPatternSelect = newValue > 0.5f;
    }

    if (paramsReady.load() && ! stateLoading.load() && ! isLoadingOnThisThread())
    {
        requestTimer (timerPresetTweaked, 300);
        requestTimer (timerUndoTransaction, 60);
    }
}

void VandraAudioProcessor::timerCallback (int timerID)
{
    stopTimer (timerID);
    // A load a host thread made comes first: the edited mark and undo step of changes it replaced are dropped. A
    // pattern switch finds the loaded pattern chosen and shown already, unless the host chose another since.
    if (applyHandedOverLoad() && (timerID == timerPresetTweaked || timerID == timerUndoTransaction))
        return;

    switch (timerID)
    {
        case timerUndoTransaction: setNewTransaction(); break;
        case timerPresetTweaked: presetIsTweaked(); break;
        case timerFirstLoadEnd: firstLoad = false; break;
        case timerChainReset: chainResetRequested = true; break;
        case timerCheckSampleFile: checkSampleFileExistence(); break;
        case timerGuiRefresh:
            if (getActiveEditor() != nullptr)
                guiRefresh.setValue ((int) guiRefresh.getValue() != 0 ? 0 : 1);
            break;
        case timerMidiPatternWrite:
        {
            // A load running on a host thread has chosen its own pattern.
            const ScopedModelRewrite rewrite (*this, false);
            if (offThreadLoadsInFlight.load() == 0)
                setValueToValueTree (Vandra_ParamProfile::idxPatternSnap, (float) targetPattern.load());
        }
            startTimer (timerSnapshotSwitch, 10);
            break;
        case timerSnapshotSwitch:
        {
            // A choice that came back to the pattern shown shows it again: a step the host set while another
            // pattern was chosen went into that one, and the parameter must show this pattern's own value.
            const auto target = targetPattern.load();
            changeSnapshot (target, target == getShownPattern());
            publishState (true);
            break;
        }
        case timerSnapshotReapply:
        {
            // Before any pattern has been chosen the pattern shown is the one the parameter names.
            float named = 0.0f;
            getValueFromValueTree (named, Vandra_ParamProfile::idxPatternSnap);
            const auto target = targetPattern.load();
            changeSnapshot (target >= 0 ? target : (int) named, true);
            publishState (true);
            break;
        }
        default: break;
    }
}

bool VandraAudioProcessor::hasNewerPatternChoiceThan (int pattern) const
{
    // Before any choice the pattern shown is the one the parameter names.
    const auto target = targetPattern.load();
    return target >= 0 && target != pattern;
}

void VandraAudioProcessor::handleAudioThreadHandOver()
{
    applyHandedOverLoad();
    const auto p = patternIndexToPublish.exchange (-1);
    if (p >= 0)
        patternIndex.setValue (p);
    // Changes of the model since the last copy, gathered.
    publishState (true);
}

juce::Value VandraAudioProcessor::getStepPosSrc()
{
    juce::Value v;
    if (engine != nullptr)
        v.referTo (engine->getStepPosSrc());
    else
        v.referTo (stepPosFallback);
    return v;
}

//==============================================================================
juce::AudioProcessorEditor* VandraAudioProcessor::createEditor()
{
    applyHandedOverLoad();
    return new VandraAudioProcessorEditor (*this, meterL, meterR, onsetDetector, guiRefresh);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // A Linux host may build the plug-in on its own thread while the message thread runs: nothing there touches
    // the instance until it is complete (the processor starts its message-thread work last), so no lock is taken.
    return new VandraAudioProcessor();
}
