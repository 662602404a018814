// The processor's GUI-side modes, sample handling and its state as XML.
#include "core/PluginProcessor.h"
#include "engine/Vandra_MainEngine.h"
#include "engine/SampleLoader.h"
#include "core/VxXmlReader.h"
#include "core/VxModelAccess.h"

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
    // A decode can take seconds: a host's save or load waits for it rather than give up on the message thread.
    const VxModelAccess::ScopedBusy busy;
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
    // A load on the message thread (a preset, a paste) is marked work: a host's save waits for its end.
    const VxModelAccess::ScopedBusy busy;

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
    hostReadsEveryValue();

    if (samplePath.toString().isNotEmpty())
    {
        // An offline render started right away waits for this load rather than rendering silence.
        if (engine != nullptr)
            engine->expectSampleLoad();
        requestTimer (timerCheckSampleFile, 10);
    }
}

void VandraAudioProcessor::settleWaitingPatternSwitch()
{
    // A MIDI choice first writes the pattern parameter and starts the switch; a paste re-applies last.
    for (auto id : { timerMidiPatternWrite, timerSnapshotSwitch, timerSnapshotReapply })
        runTimerNowIfWaiting (id);
    // A host value that arrived after a switch told the host otherwise: the host reads what the state holds.
    reportChangedSinceSwitch();
}

std::vector<std::pair<int, float>> VandraAudioProcessor::valuesAfterWaitingPatternSwitch() const
{
    if (! isTimerWaiting (timerMidiPatternWrite) && ! isTimerWaiting (timerSnapshotSwitch)
        && ! isTimerWaiting (timerSnapshotReapply) && ! midiPatternPending.load())
        return {};

    // The pattern those timers will show, as they choose it.
    float named = 0.0f;
    getValueFromValueTree (named, Vandra_ParamProfile::idxPatternSnap);
    const auto target = targetPattern.load();
    auto values = valuesShowingPattern (target >= 0 ? target : (int) named);
    // As a save reads them back from the parameters.
    for (auto& [index, value] : values)
        if (auto* param = getParameterAt (index))
            value = param->convertFrom0to1 (param->convertTo0to1 (value));
    return values;
}

void VandraAudioProcessor::writeStateTo (juce::MemoryBlock& destData, bool switchStillWaiting)
{
    juce::XmlElement xml (stateTag);
    saveStateToXML (xml);
    // A switch the message thread could not run yet is written as it will leave the parameters, so the state
    // holds one pattern's index and steps, and what the host reads once it has run.
    if (switchStillWaiting)
        for (const auto& [index, value] : valuesAfterWaitingPatternSwitch())
            xml.setAttribute (getParamIdAt (index), (double) value);
    copyXmlToBinary (xml, destData);
}

void VandraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Written while audio runs: a host's auto-save must not drop audio.
    //
    // A pattern switch still waiting for its timer would rewrite the step parameters just after the save, so
    // the host would read values the state does not hold. Where the message thread can run, the switch is
    // applied there first, where its parameter changes reach the host at once. The state is then written on
    // the calling thread while the message thread stays parked (VxModelAccess), so nothing changes the model
    // meanwhile; a message thread held by the host leaves the switch to later and the state is written as the
    // switch will leave it.
    const auto serial = serialiseStateCall();
    const VxModelAccess access ([this] { settleWaitingPatternSwitch(); });
    writeStateTo (destData, ! access.ranOnMessageThread());
}

void VandraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A damaged or hand-edited project must not take the host down: the chunk is checked before it is parsed.
    const auto xml = VxXmlReader::parseHostChunk (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // Applied on the calling thread while the message thread is parked or held, so the load is whole when
    // this returns and nothing of it runs later but the timers it starts.
    const auto serial = serialiseStateCall();
    const VxModelAccess access;
    suspendProcessing (true);
    loadStateFromXML (xml.get());
    suspendProcessing (false);
    requestTimer (timerGuiRefresh, 250);
}

std::unique_lock<std::mutex> VandraAudioProcessor::serialiseStateCall()
{
    // Host threads take turns; the message thread never waits here (a caller may be waiting for it).
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && mm->isThisTheMessageThread())
        return {};
    return std::unique_lock<std::mutex> (stateCallMutex);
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
