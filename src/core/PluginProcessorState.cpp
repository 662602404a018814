// The processor's GUI-side modes, sample handling and its state as XML.
#include "core/PluginProcessor.h"
#include "engine/Vandra_MainEngine.h"
#include "engine/SampleLoader.h"
#include "core/VxXmlReader.h"

namespace
{
const char* const uiStateKeys[] = { "monomode", "prevvol", "miditrig_onoff", "miditrig_mode",
                                    "detector_onoff", "detector_sens", "footer_panel" };

float treeFloat (const juce::ValueTree& tree, const juce::Identifier& key)
{
    return tree.getProperty (key).toString().getFloatValue();
}

// A number from a stored state, or `fallback` when it is missing or not finite.
double readNumber (const juce::XmlElement& xml, const juce::String& key, double fallback)
{
    if (! xml.hasAttribute (key))
        return fallback;
    const auto v = xml.getDoubleAttribute (key, fallback);
    return std::isfinite (v) ? v : fallback;
}
} // namespace

//==============================================================================
void VandraAudioProcessor::setMonoMode (bool mono, bool markEdited)
{
    if (engine != nullptr)
        engine->setMonoMode (mono);
    getUiStateTree().setProperty ("monomode", mono ? 1.0 : 0.0, nullptr);
    if (markEdited)
        requestTimer (timerPresetTweaked, 300);
}

void VandraAudioProcessor::setMidiTrigOnOff (float onOff)
{
    getUiStateTree().setProperty ("miditrig_onoff", (double) onOff, nullptr);
    if (engine != nullptr)
        engine->midiTrig.setTrigOn (onOff > 0.0f);
    midiTrigOn = onOff > 0.0f;
    if (onOff <= 0.0f)
        keyboardState.allNotesOff (1);
    requestTimer (timerPresetTweaked, 300);
}

void VandraAudioProcessor::setMidiTrigMode (float mode)
{
    getUiStateTree().setProperty ("miditrig_mode", (double) mode, nullptr);
    if (engine != nullptr)
        engine->midiTrig.setTrigMode ((int) mode);
    requestTimer (timerPresetTweaked, 300);
}

void VandraAudioProcessor::setDetOnOff (float onOff) { getUiStateTree().setProperty ("detector_onoff", (double) onOff, nullptr); }
void VandraAudioProcessor::setDetSens (float sensitivity) { getUiStateTree().setProperty ("detector_sens", (double) sensitivity, nullptr); }

//==============================================================================
bool VandraAudioProcessor::loadingNewSample (juce::File file)
{
    if (engine != nullptr)
    {
        // Only a regular audio file is ever opened; anything else is reported like a missing file. A refused
        // file changes nothing: the sample that plays keeps its path and name on screen.
        const bool loaded = SampleLoader::isUsableSampleFile (file) && engine->setNewSample (file);
        if (! loaded)
        {
            reportMissingSample (file);
            return false;
        }
        sampleMissing = false;
        startTimer (timerChainReset, 50);
    }
    samplePath.setValue (file.getFullPathName());
    sampleFolder = file.getParentDirectory().getFullPathName();
    if (file.getFileName().isNotEmpty())
        sampleName.setValue (file.getFileName());
    return true;
}

void VandraAudioProcessor::checkSampleFileExistence()
{
    const juce::File file (samplePath.toString());
    if (juce::File::isAbsolutePath (samplePath.toString()) && SampleLoader::isUsableSampleFile (file))
    {
        sampleName.setValue (file.getFileName());
        sampleMissing = false;
        if (engine != nullptr)
        {
            auto f = file;
            if (engine->setNewSample (f))
                engine->sampleMissing = false;
            else
            {
                reportMissingSample (file);
                keepPlayingSampleNamed();
            }
        }
        return;
    }
    reportMissingSample (file);
    if (engine != nullptr)
        engine->cancelExpectedLoad();
}

void VandraAudioProcessor::keepPlayingSampleNamed()
{
    // A file the engine refused leaves the previous sample playing; the state names that one, so the project
    // reopens with the sound it had rather than silent.
    if (engine == nullptr || engine->getSampleFile() == juce::File())
        return;
    const auto playing = engine->getSampleFile();
    samplePath.setValue (playing.getFullPathName());
    sampleName.setValue (playing.getFileName());
}

void VandraAudioProcessor::reportMissingSample (const juce::File& file)
{
    missingSampleName = file.getFileName();
    missingSampleFile = file;
    sampleMissing = true;
    if (engine != nullptr)
        engine->sampleMissing = true;
}

void VandraAudioProcessor::samplePreview (juce::File file)
{
    const auto rate = processSpec.sampleRate > 1000.0 ? processSpec.sampleRate : 44100.0;
    previewPlayer.queue (file, rate);
}

void VandraAudioProcessor::cancelFilePreview() { previewPlayer.cancel(); }

//==============================================================================
void VandraAudioProcessor::saveStateToXML (juce::XmlElement& xml)
{
    xml.setAttribute ("pluginVersion", juce::String (JucePlugin_VersionString).getDoubleValue());
    xml.setAttribute ("presetName", presetName.toString());
    xml.setAttribute ("lastPresetFolder", presetFilePath);
    xml.setAttribute ("outlock", outLock.load() ? 1 : 0);

    const auto ui = getUiStateTree();
    for (auto key : uiStateKeys)
        xml.setAttribute (key, (double) treeFloat (ui, key));

    const auto groove = getGrooveTree();
    xml.setAttribute ("grv_rndrange", (double) treeFloat (groove, "grv_rndrange"));
    for (int n = 1; n <= 15; ++n)
        xml.setAttribute ("grv_steplock" + juce::String (n), (double) treeFloat (groove, "grv_steplock" + juce::String (n)));

    xml.setAttribute ("groovepresetname", groovePresetName);
    xml.setAttribute ("samplepath", samplePath.toString());

    const auto& points = sliceData.slicePoints;
    for (int n = 1; n <= SliceData::maxSlices; ++n)
        xml.setAttribute ("slice" + juce::String (n), (double) points.getProperty (SliceData::sliceKey (n), -1.0));
    xml.setAttribute ("sliceEnd", (double) points.getProperty ("sliceEnd", 1.0));

    xml.setAttribute ("fxorder", fxOrder.toString());
    xml.setAttribute ("fxpresetname", fxPresetName);

    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
    {
        float v = 0.0f;
        getValueFromValueTree (v, i);
        xml.setAttribute (getParamIdAt (i), (double) v);
    }

    if (engine != nullptr)
        for (int k = 0; k < 24; ++k)
            if (auto tree = engine->getSnapTree (k); tree.isValid())
                if (auto child = tree.createXml())
                    xml.addChildElement (child.release());

    xml.setAttribute ("lastdir", lastDir.toString());
}

void VandraAudioProcessor::loadStateFromXML (const juce::XmlElement* xmlPtr)
{
    if (xmlPtr == nullptr || ! xmlPtr->getTagName().equalsIgnoreCase (stateTag))
        return;
    const auto& xml = *xmlPtr;

    stateLoading = true;

    // Work that changes made before the load left waiting (a pattern switch, a MIDI pattern choice, tree
    // writes of automation) would land after it and undo part of it: the load wins, so it is dropped. So are
    // an edit's pending edited mark (a "*" on the loaded name) and its pending undo step (after the load's own).
    for (auto id : { timerSnapshotSwitch, timerMidiPatternWrite, timerSnapshotReapply, timerPresetTweaked,
                     timerUndoTransaction })
        cancelTimer (id);
    midiPatternPending = false;
    patternIndexToPublish = -1;
    if (engine != nullptr)
        engine->trigSeq.discardDeferredWrites();

    // A load is its own undo step, never part of the user's open one; undoing it brings back all 24 patterns.
    setNewTransaction();
    beginPatternStoreLoad();

    presetName.setValue (xml.getStringAttribute ("presetName", "Preset"));

    auto ui = getUiStateTree();
    const auto mono = (float) readNumber (xml, "monomode", 0.0);
    ui.setProperty ("monomode", (double) mono, nullptr);
    if (engine != nullptr)
        engine->setMonoMode (mono > 0.0f);

    const auto trigOn = (float) readNumber (xml, "miditrig_onoff", 0.0);
    const auto trigMode = (float) juce::jlimit (0.0, 2.0, readNumber (xml, "miditrig_mode", 0.0));
    midiTrigOn = trigOn > 0.0f;
    if (! midiTrigOn.load())
        keyboardState.allNotesOff (1);
    ui.setProperty ("miditrig_onoff", (double) trigOn, nullptr);
    ui.setProperty ("miditrig_mode", (double) trigMode, nullptr);
    ui.setProperty ("detector_onoff", (double) (float) readNumber (xml, "detector_onoff", 0.0), nullptr);
    ui.setProperty ("detector_sens", (double) (float) juce::jlimit (0.0, 1.0, readNumber (xml, "detector_sens", 0.0)), nullptr);
    // A page index outside the three pages (a damaged or foreign state) opens the first page.
    const auto footerPage = readNumber (xml, "footer_panel", 0.0);
    ui.setProperty ("footer_panel", (double) (float) (footerPage >= 0.0 && footerPage <= 2.0 ? footerPage : 0.0), nullptr);
    if (engine != nullptr)
    {
        engine->midiTrig.setTrigOn (trigOn > 0.0f);
        engine->midiTrig.setTrigMode ((int) trigMode);
    }

    setPrevVol ((float) juce::jlimit (0.0, 1.0, readNumber (xml, "prevvol", 1.0)));

    const auto path = xml.getStringAttribute ("samplepath");
    samplePath.setValue (path);
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        if (const auto folder = juce::File (path).getParentDirectory(); folder.isDirectory())
            sampleFolder = folder.getFullPathName();

    // Damaged slice points read as unset; the end stays inside the sample.
    auto points = sliceData.slicePoints;
    for (int n = 1; n <= SliceData::maxSlices; ++n)
    {
        auto v = readNumber (xml, "slice" + juce::String (n), -1.0);
        if (v < 0.0 || v > 1.0)
            v = -1.0;
        points.setProperty (SliceData::sliceKey (n), v, nullptr);
    }
    points.setProperty ("sliceEnd", juce::jlimit (0.0, 1.0, readNumber (xml, "sliceEnd", 1.0)), nullptr);

    auto groove = getGrooveTree();
    groove.setProperty ("grv_rndrange", juce::jlimit (0.0, 1.0, readNumber (xml, "grv_rndrange", 1.0)), nullptr);
    for (int n = 1; n <= 15; ++n)
    {
        const auto key = "grv_steplock" + juce::String (n);
        groove.setProperty (key, readNumber (xml, key, 0.0) > 0.0 ? 1.0 : 0.0, nullptr);
    }
    groovePresetName = xml.getStringAttribute ("groovepresetname");

    // A missing or damaged parameter takes its default, so an older or partial state never silences anything.
    auto readParam = [&] (int index) {
        const auto v = readNumber (xml, getParamIdAt (index), (double) paramProfile.getDefVal (index));
        setValueToValueTree (index, (float) v);
    };

    readParam (Vandra_ParamProfile::idxPatternSnap);

    const bool first = firstLoad.load();
    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
    {
        if (i == Vandra_ParamProfile::idxPatternSnap)
            continue;
        if (! first && outLock.load() && i >= Vandra_ParamProfile::idxOutWidth && i <= Vandra_ParamProfile::idxOutFxBypass)
            continue;
        readParam (i);
    }
    if (first)
    {
        if (xml.hasAttribute ("lastdir"))
            lastDir.setValue (xml.getStringAttribute ("lastdir"));
        outLock = xml.getIntAttribute ("outlock", 0) != 0;
    }

    fxOrderChanged (xml.getStringAttribute ("fxorder", "TB:1 2 3 4 5 6 7"));
    fxPresetName = xml.getStringAttribute ("fxpresetname");

    if (engine != nullptr)
    {
        for (int k = 0; k < 24 && k < xml.getNumChildElements(); ++k)
        {
            auto tree = juce::ValueTree::fromXml (*xml.getChildElement (k));
            if (tree.isValid())
                engine->loadSnapStateFromValueTree (k, tree);
        }
    }

    // The pattern the load names is the one now playing; later selections compare against it.
    float snap = 0.0f;
    getValueFromValueTree (snap, Vandra_ParamProfile::idxPatternSnap);
    targetPattern = (int) snap;
    endPatternStoreLoad ((int) snap);

    setNewTransaction();
    firstLoad = false;
    stateLoading = false;

    if (samplePath.toString().isNotEmpty())
    {
        // An offline render started right away waits for this load rather than rendering silence.
        if (engine != nullptr)
            engine->expectSampleLoad();
        startTimer (timerCheckSampleFile, 10);
    }
}

namespace
{
// The model's trees and values belong to the message thread; a host may get or set the state from its own
// thread while ours runs timers (for example with the editor closed under Linux hosts).
std::unique_ptr<juce::MessageManagerLock> lockMessageThreadIfElsewhere()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && ! mm->isThisTheMessageThread())
        return std::make_unique<juce::MessageManagerLock>();
    return {};
}

// A save handed to the message thread. Exactly one side moves it out of `queued`: the message thread to
// `running` (then `done`), or the waiting caller to `abandoned`, after which the message thread skips it.
struct SaveHandOver
{
    enum Stage { queued, running, done, abandoned };
    std::atomic<int> stage { queued };
    juce::WaitableEvent finished;
    juce::MemoryBlock data;
};
} // namespace

void VandraAudioProcessor::settleWaitingPatternSwitch()
{
    // A MIDI choice first writes the pattern parameter and starts the switch; a paste re-applies last.
    for (auto id : { timerMidiPatternWrite, timerSnapshotSwitch, timerSnapshotReapply })
        runTimerNowIfWaiting (id);
}

void VandraAudioProcessor::writeStateTo (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (stateTag);
    saveStateToXML (xml);
    copyXmlToBinary (xml, destData);
}

void VandraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Written while audio runs: a host's auto-save must not drop audio.
    //
    // A pattern switch still waiting for its timer would rewrite the step parameters just after the save, so
    // the host would read values the state does not hold. The switch is applied first, on the message thread,
    // where its parameter changes reach the host at once; the state is written there too, as the model's
    // trees belong to that thread.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        settleWaitingPatternSwitch();
        writeStateTo (destData);
        return;
    }
    // Holding the message thread's lock, this thread has it parked: nothing there can run until we return.
    if (mm->currentThreadHasLockedMessageManager())
    {
        writeStateTo (destData);
        return;
    }

    // From a host thread the work is handed over and waited for, but never without bound: the message thread
    // may itself be waiting on this thread (a host that holds its UI thread, which may be ours, for the
    // save; a host lock this thread holds that the message thread needs in performEdit). A plain wait or
    // MessageManagerLock would then never return. After the bound the handed-over work is dropped if it has
    // not started, and the state is written here as it stands: the message thread is stuck, so it is not
    // changing the model meanwhile, and the switch follows when it is free again.
    auto handOver = std::make_shared<SaveHandOver>();
    const bool posted = juce::MessageManager::callAsync ([this, handOver] {
        int expected = SaveHandOver::queued;
        if (! handOver->stage.compare_exchange_strong (expected, SaveHandOver::running))
            return; // the caller gave up and has returned; `this` may be gone
        settleWaitingPatternSwitch();
        writeStateTo (handOver->data);
        handOver->stage = SaveHandOver::done;
        handOver->finished.signal();
    });

    if (posted)
    {
        bool finished = handOver->finished.wait (saveHandOverTimeoutMs);
        int expected = SaveHandOver::queued;
        if (! finished && ! handOver->stage.compare_exchange_strong (expected, SaveHandOver::abandoned))
            finished = handOver->finished.wait (saveHandOverTimeoutMs); // started: give it its time to end

        if (finished)
        {
            destData = handOver->data;
            return;
        }
    }

    writeStateTo (destData);
}

void VandraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A damaged or hand-edited project must not take the host down: the chunk is checked before it is parsed.
    const auto xml = VxXmlReader::parseHostChunk (data, sizeInBytes);
    if (xml != nullptr)
    {
        const auto lock = lockMessageThreadIfElsewhere();

        suspendProcessing (true);
        loadStateFromXML (xml.get());
        suspendProcessing (false);
        requestTimer (timerGuiRefresh, 250);
    }
}

void VandraAudioProcessor::getStateAsText (juce::String& text)
{
    juce::XmlElement xml (stateTag);
    saveStateToXML (xml);
    text = xml.toString();
}

void VandraAudioProcessor::setStateFromText (const juce::String& text)
{
    // Whatever the user copied: only a whole document of the shape a state has is parsed.
    if (auto xml = VxXmlReader::parse (text, VxXmlReader::maxStateBytes))
        loadStateFromXML (xml.get());
}

juce::XmlElement VandraAudioProcessor::getXmlStateForSaveingPreset()
{
    juce::XmlElement xml (stateTag);
    saveStateToXML (xml);
    return xml;
}
