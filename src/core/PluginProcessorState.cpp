// The processor's GUI-side modes, sample handling and its state as XML.
#include "core/PluginProcessor.h"
#include "engine/Vandra_MainEngine.h"
#include "engine/SampleLoader.h"
#include "core/VxXmlReader.h"
#include "engine/Vandra_ParamMaps.h"

#include <array>
#include <limits>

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
// State calls and threads
//
// The model (the value trees, the pattern store's trees, names and paths) belongs to the message thread. A host
// may save or load on any thread. A state call on a thread other than the message thread never waits for the
// message thread (no message-manager lock, no guess whether that thread runs), with one exception: a save that
// finds a pattern choice waiting asks the message thread to show it at once and waits for that, at most
// waitingChoiceBoundMs, holding no lock. It calls nothing in the host, never takes a lock another thread may hold
// while it calls the host (no host notification, gesture or listener broadcast of a parameter), and reads or
// writes only what no other thread changes meanwhile:
// - The message thread publishes a copy of the whole state after each change of the model: at once after a
//   pattern switch or a load, just before it rewrites the whole state (a load, an undo step, a paste), otherwise
//   at its next poll. A save on another thread writes that copy with the parameters' present values and what
//   each pattern stored since, each atomic by itself, read under a generation check: while the message thread
//   rewrites the whole state, the copy is written as it is. The pattern index and its steps always come from
//   one view: the pattern chosen, with what it stores. A switch still waiting when the bound runs out is
//   written as it will land; the switch, with what it tells the host, is left to the message thread.
// - A load on another thread sets the parameters' values (with the plug-in's own listeners) and the engine's
//   pattern data on the calling thread, publishes the loaded state at once and hands the rest (trees, names,
//   paths, effect order) to the message thread, which applies it before it next touches the model.
// Host threads take turns (a mutex the message thread never takes).
//
// The host's latest pattern choice and the latest load win. A pattern switch's own writes are echoes of the
// store and of a choice already made: they never change which pattern is chosen, never write into a pattern's
// store or tree, and stop once a load or a newer choice has overtaken the switch (VxParamBaseSnapshots.cpp).

struct VandraAudioProcessor::StateHead
{
    juce::String presetName, presetFolder;
    bool outLock = false;
    std::array<float, 7> ui {}; // in the order of uiStateKeys
    float grooveRange = 1.0f;
    std::array<float, 15> grooveLocks {};
    juce::String groovePresetName, samplePath;
    std::array<double, SliceData::maxSlices> slices {};
    double sliceEnd = 1.0;
    juce::String fxOrder, fxPresetName, lastDir;

    bool operator== (const StateHead&) const = default;
};

struct VandraAudioProcessor::HandedOverLoad
{
    StateHead head;
};

namespace
{
bool xmlHasChild (const juce::XmlElement& xml, int k) { return k < xml.getNumChildElements(); }

// A parameter's normalised value for a plain one, as the parameter holds it.
float normalisedFor (const juce::RangedAudioParameter& param, float plain)
{
    const auto& range = param.getNormalisableRange();
    return param.convertTo0to1 (range.snapToLegalValue (juce::jlimit (range.start, range.end, plain)));
}
} // namespace

struct VandraAudioProcessor::Published
{
    std::shared_ptr<const juce::XmlElement> state;
    StateHead head;
    juce::uint32 loadSerial = 0; // host-thread loads begun when the copy was made
    juce::uint32 treeEdits = 0;  // pattern tree edits the copy holds
    std::vector<Vandra_TrigSeq::StoredWrite> stored; // what the engine had stored when the copy's trees were read
};

namespace
{
// The host-thread load running on this thread, if any: its parameter changes switch nothing.
thread_local const void* loadingHere = nullptr;

bool isMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}
} // namespace

bool VandraAudioProcessor::isLoadingOnThisThread() const noexcept { return loadingHere == this; }

//==============================================================================
VandraAudioProcessor::StateHead VandraAudioProcessor::readModelHead() const
{
    StateHead h;
    h.presetName = presetName.toString();
    h.presetFolder = presetFilePath;
    h.outLock = outLock.load();

    const auto ui = getUiStateTree();
    for (size_t k = 0; k < h.ui.size(); ++k)
        h.ui[k] = treeFloat (ui, uiStateKeys[k]);

    const auto groove = getGrooveTree();
    h.grooveRange = treeFloat (groove, "grv_rndrange");
    for (int n = 1; n <= 15; ++n)
        h.grooveLocks[(size_t) n - 1] = treeFloat (groove, "grv_steplock" + juce::String (n));

    h.groovePresetName = groovePresetName;
    h.samplePath = samplePath.toString();

    const auto& points = sliceData.slicePoints;
    for (int n = 1; n <= SliceData::maxSlices; ++n)
        h.slices[(size_t) n - 1] = (double) points.getProperty (SliceData::sliceKey (n), -1.0);
    h.sliceEnd = (double) points.getProperty ("sliceEnd", 1.0);

    h.fxOrder = fxOrder.toString();
    h.fxPresetName = fxPresetName;
    h.lastDir = lastDir.toString();
    return h;
}

void VandraAudioProcessor::writeHead (juce::XmlElement& xml, const StateHead& h)
{
    xml.setAttribute ("pluginVersion", juce::String (JucePlugin_VersionString).getDoubleValue());
    xml.setAttribute ("presetName", h.presetName);
    xml.setAttribute ("lastPresetFolder", h.presetFolder);
    xml.setAttribute ("outlock", h.outLock ? 1 : 0);

    for (size_t k = 0; k < h.ui.size(); ++k)
        xml.setAttribute (uiStateKeys[k], (double) h.ui[k]);

    xml.setAttribute ("grv_rndrange", (double) h.grooveRange);
    for (int n = 1; n <= 15; ++n)
        xml.setAttribute ("grv_steplock" + juce::String (n), (double) h.grooveLocks[(size_t) n - 1]);

    xml.setAttribute ("groovepresetname", h.groovePresetName);
    xml.setAttribute ("samplepath", h.samplePath);

    for (int n = 1; n <= SliceData::maxSlices; ++n)
        xml.setAttribute ("slice" + juce::String (n), h.slices[(size_t) n - 1]);
    xml.setAttribute ("sliceEnd", h.sliceEnd);

    xml.setAttribute ("fxorder", h.fxOrder);
    xml.setAttribute ("fxpresetname", h.fxPresetName);
}

VandraAudioProcessor::StateHead VandraAudioProcessor::headFromDocument (const juce::XmlElement& xml,
                                                                         const StateHead& current,
                                                                         bool firstLoadNow) const
{
    StateHead h;
    h.presetName = xml.getStringAttribute ("presetName", "Preset");
    h.presetFolder = current.presetFolder;

    h.ui[0] = (float) readNumber (xml, "monomode", 0.0);
    h.ui[1] = (float) juce::jlimit (0.0, 1.0, readNumber (xml, "prevvol", 1.0));
    h.ui[2] = (float) readNumber (xml, "miditrig_onoff", 0.0);
    h.ui[3] = (float) juce::jlimit (0.0, 2.0, readNumber (xml, "miditrig_mode", 0.0));
    h.ui[4] = (float) readNumber (xml, "detector_onoff", 0.0);
    h.ui[5] = (float) juce::jlimit (0.0, 1.0, readNumber (xml, "detector_sens", 0.0));
    // A page index outside the three pages (a damaged or foreign state) opens the first page.
    const auto footerPage = readNumber (xml, "footer_panel", 0.0);
    h.ui[6] = (float) (footerPage >= 0.0 && footerPage <= 2.0 ? footerPage : 0.0);

    h.grooveRange = (float) juce::jlimit (0.0, 1.0, readNumber (xml, "grv_rndrange", 1.0));
    for (int n = 1; n <= 15; ++n)
        h.grooveLocks[(size_t) n - 1] = readNumber (xml, "grv_steplock" + juce::String (n), 0.0) > 0.0 ? 1.0f : 0.0f;
    h.groovePresetName = xml.getStringAttribute ("groovepresetname");

    h.samplePath = xml.getStringAttribute ("samplepath");

    // Damaged slice points read as unset; the end stays inside the sample.
    for (int n = 1; n <= SliceData::maxSlices; ++n)
    {
        auto v = readNumber (xml, "slice" + juce::String (n), -1.0);
        h.slices[(size_t) n - 1] = v < 0.0 || v > 1.0 ? -1.0 : v;
    }
    h.sliceEnd = juce::jlimit (0.0, 1.0, readNumber (xml, "sliceEnd", 1.0));

    // An order the effect engine cannot read keeps the order it has.
    h.fxOrder = xml.getStringAttribute ("fxorder", "TB:1 2 3 4 5 6 7");
    if (VxPendingOrder::Order order; ! parseFxOrder (h.fxOrder, order))
        h.fxOrder = current.fxOrder;
    h.fxPresetName = xml.getStringAttribute ("fxpresetname");

    // The output lock and the browser folder come with the first load only.
    h.outLock = firstLoadNow ? xml.getIntAttribute ("outlock", 0) != 0 : current.outLock;
    h.lastDir = firstLoadNow && xml.hasAttribute ("lastdir") ? xml.getStringAttribute ("lastdir") : current.lastDir;
    return h;
}

VandraAudioProcessor::StateHead VandraAudioProcessor::headOfCopy (const juce::XmlElement& copy)
{
    // A copy is written by this plug-in: read back whole.
    StateHead h;
    h.presetName = copy.getStringAttribute ("presetName");
    h.presetFolder = copy.getStringAttribute ("lastPresetFolder");
    h.outLock = copy.getIntAttribute ("outlock") != 0;
    for (size_t k = 0; k < h.ui.size(); ++k)
        h.ui[k] = (float) copy.getDoubleAttribute (uiStateKeys[k]);
    h.grooveRange = (float) copy.getDoubleAttribute ("grv_rndrange");
    for (int n = 1; n <= 15; ++n)
        h.grooveLocks[(size_t) n - 1] = (float) copy.getDoubleAttribute ("grv_steplock" + juce::String (n));
    h.groovePresetName = copy.getStringAttribute ("groovepresetname");
    h.samplePath = copy.getStringAttribute ("samplepath");
    for (int n = 1; n <= SliceData::maxSlices; ++n)
        h.slices[(size_t) n - 1] = copy.getDoubleAttribute ("slice" + juce::String (n));
    h.sliceEnd = copy.getDoubleAttribute ("sliceEnd");
    h.fxOrder = copy.getStringAttribute ("fxorder");
    h.fxPresetName = copy.getStringAttribute ("fxpresetname");
    h.lastDir = copy.getStringAttribute ("lastdir");
    return h;
}

void VandraAudioProcessor::applyHeadAtomics (const StateHead& h)
{
    // What the audio thread reads: safe from any thread.
    if (engine != nullptr)
    {
        engine->setMonoMode (h.ui[0] > 0.0f);
        engine->midiTrig.setTrigOn (h.ui[2] > 0.0f);
        engine->midiTrig.setTrigMode ((int) h.ui[3]);
    }
    midiTrigOn = h.ui[2] > 0.0f;
    if (! midiTrigOn.load())
        keyboardState.allNotesOff (1);
    prevVolCache = h.ui[1];
    outLock = h.outLock;
}

void VandraAudioProcessor::applyHeadModel (const StateHead& h)
{
    presetName.setValue (h.presetName);

    auto ui = getUiStateTree();
    for (size_t k = 0; k < h.ui.size(); ++k)
        ui.setProperty (uiStateKeys[k], (double) h.ui[k], nullptr);

    samplePath.setValue (h.samplePath);
    if (h.samplePath.isNotEmpty() && juce::File::isAbsolutePath (h.samplePath))
        if (const auto folder = juce::File (h.samplePath).getParentDirectory(); folder.isDirectory())
            sampleFolder = folder.getFullPathName();

    auto points = sliceData.slicePoints;
    for (int n = 1; n <= SliceData::maxSlices; ++n)
        points.setProperty (SliceData::sliceKey (n), h.slices[(size_t) n - 1], nullptr);
    points.setProperty ("sliceEnd", h.sliceEnd, nullptr);

    auto groove = getGrooveTree();
    groove.setProperty ("grv_rndrange", (double) h.grooveRange, nullptr);
    for (int n = 1; n <= 15; ++n)
        groove.setProperty ("grv_steplock" + juce::String (n), (double) h.grooveLocks[(size_t) n - 1], nullptr);
    groovePresetName = h.groovePresetName;

    lastDir.setValue (h.lastDir);
    fxOrderChanged (h.fxOrder);
    fxPresetName = h.fxPresetName;
}

std::vector<float> VandraAudioProcessor::parameterValuesFrom (const juce::XmlElement& xml, bool firstLoadNow) const
{
    // A missing or damaged parameter takes its default, so an older or partial state never silences anything.
    std::vector<float> values ((size_t) Vandra_ParamProfile::numParams);
    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
        values[(size_t) i] = paramProfile.getDefVal (i);
    // One walk over the attributes (a state has hundreds; looking each parameter up by name would walk them
    // again for every one).
    for (int n = 0; n < xml.getNumAttributes(); ++n)
    {
        const int index = getParamIndexOf (xml.getAttributeName (n));
        if (index < 0)
            continue;
        const auto v = xml.getAttributeValue (n).getDoubleValue();
        if (std::isfinite (v))
            values[(size_t) index] = (float) v;
    }
    if (! firstLoadNow && outLock.load())
        for (int i = Vandra_ParamProfile::idxOutWidth; i <= Vandra_ParamProfile::idxOutFxBypass; ++i)
            values[(size_t) i] = std::numeric_limits<float>::quiet_NaN();
    return values;
}

std::vector<float> VandraAudioProcessor::currentParameterValues() const
{
    std::vector<float> values ((size_t) Vandra_ParamProfile::numParams);
    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
        getValueFromValueTree (values[(size_t) i], i);
    return values;
}

int VandraAudioProcessor::chosenPattern (float patternParameter) const
{
    const auto target = targetPattern.load();
    return juce::jlimit (0, StepData::numPatterns - 1, target >= 0 ? target : (int) patternParameter);
}

void VandraAudioProcessor::putIntoPatternChild (juce::XmlElement& xml, int pattern, int index, float value) const
{
    const juce::SharedResourcePointer<Vandra_ParamMaps> maps;
    auto* child = xml.getChildElement (pattern);
    if (child == nullptr || index < 0 || ! std::isfinite (value))
        return;
    const auto& id = getParamIdAt (index);
    if (const auto v = Vandra_TrigSeq::treeValueFor (maps->indexOf (id), value); ! v.isVoid())
        child->setAttribute (getParamIdentifierAt (index), v.toString());
}

void VandraAudioProcessor::putStepsIntoPatternChildren (juce::XmlElement& xml, int pattern,
                                                        const std::vector<float>& values,
                                                        const std::function<bool (int)>& include) const
{
    // The step values and sequence settings go to the pattern shown, the groove and accent amounts to pattern 1.
    const auto& ids = snapshotParams->idList;
    for (int entry = 0; entry <= SnapshotParams::idxSeqSpeed && entry < ids.size(); ++entry)
        if (const int index = getParamIndexOf (ids[entry]); index >= 0 && include (index))
            putIntoPatternChild (xml, pattern, index, values[(size_t) index]);
    for (auto* id : { "groove_amt", "acc_amt" })
        if (const int index = getParamIndexOf (id); index >= 0 && include (index))
            putIntoPatternChild (xml, 0, index, values[(size_t) index]);
}

std::vector<Vandra_TrigSeq::StoredWrite> VandraAudioProcessor::storedWrites() const
{
    std::vector<Vandra_TrigSeq::StoredWrite> stored;
    if (engine != nullptr)
    {
        stored.reserve ((size_t) (StepData::numPatterns * Vandra_ParamMaps::numIds));
        for (int k = 0; k < StepData::numPatterns; ++k)
            for (int i = 0; i < Vandra_ParamMaps::numIds; ++i)
                stored.push_back (engine->trigSeq.getStored (k, i));
    }
    return stored;
}

void VandraAudioProcessor::writeParameters (juce::XmlElement& xml, const std::vector<float>& values, int pattern) const
{
    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
        xml.setAttribute (getParamIdentifierAt (i), (double) values[(size_t) i]);

    // The pattern index and the steps the pattern stores (what plays, and what a switch shows), from one view.
    const auto* child = xml.getChildElement (pattern);
    const auto shown = valuesShowing (pattern, [child] (const juce::String& id) {
        return child != nullptr ? child->getStringAttribute (id) : juce::String();
    });
    for (const auto& [index, value] : shown)
        xml.setAttribute (getParamIdentifierAt (index), (double) value);
}

//==============================================================================
void VandraAudioProcessor::saveStateToXML (juce::XmlElement& xml)
{
    applyHandedOverLoad();
    // Tree writes made off the message thread are in the patterns the state holds.
    if (engine != nullptr)
        engine->trigSeq.applyDeferredTreeWrites();
    writeHead (xml, readModelHead());

    const auto values = currentParameterValues();
    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
        xml.setAttribute (getParamIdentifierAt (i), (double) values[(size_t) i]);

    if (engine != nullptr)
        for (int k = 0; k < 24; ++k)
            if (auto tree = engine->getSnapTree (k); tree.isValid())
                if (auto child = tree.createXml())
                    xml.addChildElement (child.release());

    xml.setAttribute ("lastdir", lastDir.toString());

    writeParameters (xml, values, chosenPattern (values[(size_t) Vandra_ParamProfile::idxPatternSnap]));
}

void VandraAudioProcessor::dropWorkWaitingForTheLoad (bool onMessageThread)
{
    // Work that changes made before a load left waiting (a pattern switch, a MIDI pattern choice, tree writes of
    // automation) would land after it and undo part of it: the load wins, so it is dropped. So are an edit's
    // pending edited mark (a "*" on the loaded name) and its pending undo step (after the load's own). Another
    // thread can only drop what waits for the message thread's poll.
    for (auto id : { timerSnapshotSwitch, timerMidiPatternWrite, timerSnapshotReapply, timerPresetTweaked,
                     timerUndoTransaction })
    {
        if (onMessageThread)
            cancelTimer (id);
        else
            dropParkedTimer (id);
    }
    midiPatternPending = false;
    patternIndexToPublish = -1;
    if (engine != nullptr)
        engine->trigSeq.discardDeferredWrites();
}

void VandraAudioProcessor::loadStateFromXML (const juce::XmlElement* xmlPtr)
{
    if (xmlPtr == nullptr || ! xmlPtr->getTagName().equalsIgnoreCase (stateTag))
        return;
    const auto& xml = *xmlPtr;

    // A load from a host thread that the message thread has not finished yet comes first.
    applyHandedOverLoad();
    const ScopedModelRewrite rewrite (*this, true);
    stateLoading = true;

    dropWorkWaitingForTheLoad (true);

    // A load is its own undo step, never part of the user's open one; undoing it brings back all 24 patterns.
    setNewTransaction();
    beginPatternStoreLoad();

    const bool first = firstLoad.load();
    const auto head = headFromDocument (xml, readModelHead(), first);
    const auto values = parameterValuesFrom (xml, first);
    applyHeadAtomics (head);
    applyHeadModel (head);

    // The pattern selector first, so the step values land in the pattern it names.
    setValueToValueTree (Vandra_ParamProfile::idxPatternSnap, values[(size_t) Vandra_ParamProfile::idxPatternSnap]);
    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
        if (i != Vandra_ParamProfile::idxPatternSnap && ! std::isnan (values[(size_t) i]))
            setValueToValueTree (i, values[(size_t) i]);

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
        requestTimer (timerCheckSampleFile, 10);
    }
    // The rewrite publishes the loaded state as it ends.
}

//==============================================================================
void VandraAudioProcessor::loadStateOffMessageThread (const juce::XmlElement& xml)
{
    if (! xml.getTagName().equalsIgnoreCase (stateTag))
        return;

    ++offThreadLoadsInFlight;
    const auto serial = ++offThreadLoads;
    auto rewritesBefore = getPatternRewrites();
    // Switches that start from here on find the loaded pattern already chosen.
    targetPattern = juce::jlimit (0, StepData::numPatterns - 1,
                                  (int) readNumber (xml, "ptrn_snap", (double) paramProfile.getDefVal (Vandra_ParamProfile::idxPatternSnap)));
    const auto base = loadPublished();

    // A switch timer already started finds the loaded pattern chosen and shown; an edited mark or undo step
    // already started is dropped when the message thread finishes the load.
    dropWorkWaitingForTheLoad (false);

    const bool first = firstLoad.exchange (false);
    auto handed = std::make_unique<HandedOverLoad>();
    handed->head = headFromDocument (xml, base != nullptr ? base->head : readModelHead(), first);
    const auto values = parameterValuesFrom (xml, first);
    for (size_t i = 0; i < loadedValues.size() && i < values.size(); ++i)
        loadedValues[i] = values[i];
    loadedValuesSerial = serial;
    applyHeadAtomics (handed->head);

    // The parameters, here and now, so the host reads the loaded values straight after the call. Only their
    // values and the plug-in's own listeners: a parameter's host notification holds that parameter's listener
    // lock while the host is called, and a host that holds its own lock across this call and takes it in its
    // callback (an edit in the open editor, on the UI thread) would then never let either go. The value tree
    // and the editor learn of the values on the message thread when it finishes the load; the host set them.
    // A switch the message thread was running when the load began stops at its next value (it sees the load).
    const bool switchRunning = (rewritesBefore & 1u) != 0;
    loadingHere = this;
    auto setParameter = [&] (int index, float value) {
        if (auto* param = getParameterAt (index); param != nullptr && std::isfinite (value))
            param->setValue (normalisedFor (*param, value));
    };
    const int pattern = juce::jlimit (0, StepData::numPatterns - 1, (int) values[(size_t) Vandra_ParamProfile::idxPatternSnap]);
    setParameter (Vandra_ParamProfile::idxPatternSnap, values[(size_t) Vandra_ParamProfile::idxPatternSnap]);
    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
        if (i != Vandra_ParamProfile::idxPatternSnap)
            setParameter (i, values[(size_t) i]);
    // The message thread may have written a value meanwhile: the switch it had begun, or the value-tree
    // state's flush of a value from before the load. Those are written over again.
    for (int pass = 0; pass < 3; ++pass)
    {
        bool rewritten = false;
        for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
        {
            auto* param = getParameterAt (i);
            const auto wanted = values[(size_t) i];
            if (param != nullptr && std::isfinite (wanted) && param->getValue() != normalisedFor (*param, wanted))
            {
                setParameter (i, wanted);
                rewritten = true;
            }
        }
        if (! rewritten && ! switchRunning && getPatternRewrites() == rewritesBefore)
            break;
        rewritesBefore = getPatternRewrites();
    }

    // The patterns play at once; their trees go to the message thread.
    std::array<juce::ValueTree, StepData::numPatterns> trees;
    std::array<std::unique_ptr<juce::XmlElement>, StepData::numPatterns> children;
    for (int k = 0; k < StepData::numPatterns && k < xml.getNumChildElements(); ++k)
        trees[(size_t) k] = juce::ValueTree::fromXml (*xml.getChildElement (k));
    if (engine != nullptr)
    {
        // The patterns the state holds win over the step values written just now, as in a load on the
        // message thread; a pattern it lacks keeps them.
        for (int k = 0; k < StepData::numPatterns; ++k)
            if (trees[(size_t) k].isValid())
                engine->trigSeq.discardDeferredTreeWrites (k);
        engine->loadPatternValues (trees);
        for (int k = 0; k < StepData::numPatterns; ++k)
            if (trees[(size_t) k].isValid())
                // As the document has it: a later load cleans it the same way (writing the trees out again
                // would cost more than the rest of the load).
                children[(size_t) k] = std::make_unique<juce::XmlElement> (*xml.getChildElement (k));
        engine->trigSeq.handOverPatternTrees (std::move (trees));
    }
    currentSnapshot = pattern;
    targetPattern = pattern;
    loadingHere = nullptr;

    const bool namesASample = handed->head.samplePath.isNotEmpty();
    if (namesASample && engine != nullptr)
        engine->expectSampleLoad();

    // The loaded state is what a save now writes.
    auto copy = std::make_shared<Published>();
    auto state = base != nullptr ? std::make_shared<juce::XmlElement> (*base->state) : std::make_shared<juce::XmlElement> (stateTag);
    writeHead (*state, handed->head);
    state->setAttribute ("lastdir", handed->head.lastDir);
    for (int k = 0; k < StepData::numPatterns; ++k)
        if (children[(size_t) k] != nullptr)
            if (auto* old = state->getChildElement (k))
                state->replaceChildElement (old, children[(size_t) k].release());
    // A pattern the document holds no child for keeps the values the load gave its parameters.
    putStepsIntoPatternChildren (*state, pattern, values, [&] (int index) {
        const bool toFirst = index == getParamIndexOf ("groove_amt") || index == getParamIndexOf ("acc_amt");
        return children[(size_t) (toFirst ? 0 : pattern)] == nullptr && ! xmlHasChild (xml, toFirst ? 0 : pattern);
    });
    copy->stored = storedWrites();
    writeParameters (*state, currentParameterValues(), pattern);
    copy->state = std::move (state);
    copy->head = handed->head;
    copy->loadSerial = serial;
    copy->treeEdits = base != nullptr ? base->treeEdits : 0;
    storePublished (std::move (copy));

    delete handedOverLoad.exchange (handed.release());
    // Only now: the check reads the sample path the hand-over brings, and a slow load may take longer than the
    // check's interval.
    if (namesASample)
        requestTimer (timerCheckSampleFile, 10);
    --offThreadLoadsInFlight;
}

void VandraAudioProcessor::putBackWhatALoadSet (int index)
{
    // Message thread, a switch's value having landed after a host-thread load began. A load whose values are not
    // out yet sets its parameters after it anyway.
    auto* param = getParameterAt (index);
    if (param == nullptr || loadedValuesSerial.load() != offThreadLoads.load())
        return;
    const auto value = loadedValues[(size_t) index].load();
    if (! std::isfinite (value))
        return;
    // As the load set it, told to the host (which was told the switch's value); it switches and marks nothing.
    loadingHere = this;
    setValueWithoutUndo (index, param->convertFrom0to1 (normalisedFor (*param, value)));
    loadingHere = nullptr;
}

bool VandraAudioProcessor::applyHandedOverLoad()
{
    std::unique_ptr<HandedOverLoad> handed (handedOverLoad.exchange (nullptr));
    if (handed == nullptr)
        return false;

    if (engine != nullptr)
        engine->trigSeq.adoptHandedOverPatternTrees();
    // An edited mark or undo step of changes made before the load is dropped. A waiting pattern switch is not:
    // it finds the loaded pattern shown, unless the host chose another since.
    for (auto id : { timerPresetTweaked, timerUndoTransaction })
        if (isTimerRunning (id))
            cancelTimer (id);

    // What this does to the parameters switches nothing; a host's change made meanwhile on its own thread does.
    loadingHere = this;
    applyHeadModel (handed->head);
    // Not while another load runs on a host thread: the tree's listener would write the values read here
    // back into parameters that load is setting.
    if (offThreadLoadsInFlight.load() == 0)
        syncParameterTreeToParameters();
    // The host replaced the whole state: edits made before it are not undone into it.
    undoManager.clearUndoHistory();
    loadingHere = nullptr;

    // The copy the load published holds what the model now holds; it stands for these changes.
    if (const auto last = loadPublished(); last != nullptr)
    {
        auto same = std::make_shared<Published> (*last);
        same->head = readModelHead();
        same->treeEdits = engine != nullptr ? engine->stepData.getTreeEdits() : 0u;
        storePublished (std::move (same));
    }
    return true;
}

void VandraAudioProcessor::dropHandedOverLoad() { delete handedOverLoad.exchange (nullptr); }

void VandraAudioProcessor::syncParameterTreeToParameters()
{
    static const juce::Identifier idKey ("id"), valueKey ("value");
    // Only the tree follows: the value-tree state would set the value read here back into the parameter, over a
    // value the host set on its own thread since, and tell the host so.
    auto* stateListener = (juce::ValueTree::Listener*) &valueTreeState;
    for (auto child : valueTreeState.state)
        if (const int index = getParamIndexOf (child.getProperty (idKey).toString()); index >= 0)
            if (auto* param = getParameterAt (index))
                child.setPropertyExcludingListener (stateListener, valueKey, param->convertFrom0to1 (param->getValue()), nullptr);
}

//==============================================================================
void VandraAudioProcessor::publishState (bool onlyIfChanged)
{
    // The serial first: a host-thread load that begins after it is seen running, or gives its own copy a later
    // serial than this one, so a copy made in the middle of it never replaces what it publishes.
    const auto serial = offThreadLoads.load();
    if (! paramsReady.load() || offThreadLoadsInFlight.load() > 0)
        return;
    applyHandedOverLoad();

    auto head = readModelHead();
    const auto edits = engine != nullptr ? engine->stepData.getTreeEdits() : 0u;
    if (onlyIfChanged)
        if (const auto last = loadPublished(); last != nullptr && last->head == head && last->treeEdits == edits)
            return;

    auto copy = std::make_shared<Published>();
    copy->stored = storedWrites();
    auto state = std::make_shared<juce::XmlElement> (stateTag);
    saveStateToXML (*state);
    copy->state = std::move (state);
    copy->head = std::move (head);
    copy->loadSerial = serial;
    copy->treeEdits = edits;
    storePublished (std::move (copy));
}

void VandraAudioProcessor::wholeStateRewriteBegins()
{
    // A host-thread save during the rewrite writes this copy as it is: it holds the values of this moment,
    // a change of parameters alone included, not those of the last change of the model.
    publishState (false);
}

void VandraAudioProcessor::wholeStateRewriteEnds()
{
    // Still inside the rewrite, so a save never pairs the copy from its start with the values after it: an undo
    // step puts back pattern trees without counted stores, which only a new copy carries.
    publishState (false);
}

void VandraAudioProcessor::storePublished (std::shared_ptr<const Published> copy)
{
    // A copy made before a host-thread load began never replaces the one that load published.
    std::shared_ptr<const Published> replaced; // let go of outside the lock
    const std::lock_guard<std::mutex> lock (publishedMutex);
    if (published == nullptr || published->loadSerial <= copy->loadSerial)
    {
        replaced = std::move (published);
        published = std::move (copy);
    }
}

std::shared_ptr<const VandraAudioProcessor::Published> VandraAudioProcessor::loadPublished() const
{
    const std::lock_guard<std::mutex> lock (publishedMutex);
    return published;
}

//==============================================================================
void VandraAudioProcessor::settleWaitingPatternSwitch()
{
    for (auto id : patternChoiceTimers)
        runTimerNowIfWaiting (id);
}

bool VandraAudioProcessor::isPatternChoiceWaiting() const
{
    for (auto id : patternChoiceTimers)
        if (isTimerWaiting (id))
            return true;
    // A switch the message thread is running: the steps it has still to show would reach the host after the save.
    return (getPatternRewrites() & 1u) != 0 && (getStateRewrites() & 1u) == 0;
}

bool VandraAudioProcessor::giveAWaitingPatternChoiceItsChance()
{
    // Only for a choice waiting: the host has already set the steps of the pattern it chose, and hears them
    // from the switch. The wait is short and holds no lock the message thread or a host callback may need;
    // what is written afterwards is whole whether or not the switch ran in time.
    if (! isPatternChoiceWaiting())
        return false;
    auto& s = choiceSettler;
    const auto ticket = ++s.asked;
    s.triggerAsyncUpdate();
    std::unique_lock<std::mutex> lock (s.mutex);
    return s.answered.wait_for (lock, std::chrono::milliseconds (waitingChoiceBoundMs),
                                [&] { return s.done.load() >= ticket; });
}

void VandraAudioProcessor::ChoiceSettler::handleAsyncUpdate()
{
    const auto ticket = asked.load();
    owner.settleWaitingPatternSwitch();
    {
        const std::lock_guard<std::mutex> lock (mutex);
        done = ticket;
    }
    answered.notify_all();
}

void VandraAudioProcessor::writeStateOffMessageThread (juce::MemoryBlock& destData)
{
    // The copy with the parameters and what each pattern stored as they are now, read between two looks at the
    // whole-state count. While the message thread rewrites the whole state (a load, an undo step, a paste), the
    // copy, which it published whole at the rewrite's start (or end), is written as it is. A rewrite that began
    // or ended during the reading may have left an older copy or values of two documents in hand: read again.
    // The count comes before the copy, so one document's copy never takes another's values; the pattern chosen is
    // read before the count again too, as a load sets it.
    std::shared_ptr<const Published> copy;
    std::vector<float> values;
    std::vector<Vandra_TrigSeq::StoredWrite> stored;
    int pattern = 0;
    for (int attempt = 0;; ++attempt)
    {
        const auto stateBefore = getStateRewrites();
        copy = loadPublished();
        if (copy == nullptr)
            return;
        if ((stateBefore & 1u) != 0 || attempt == 8)
        {
            copyXmlToBinary (*copy->state, destData);
            return;
        }
        values = currentParameterValues();
        stored = storedWrites();
        pattern = chosenPattern (values[(size_t) Vandra_ParamProfile::idxPatternSnap]);
        if (getStateRewrites() == stateBefore)
            break;
    }
    juce::XmlElement xml (*copy->state);

    // What each pattern stored since the copy was made goes into that pattern (a step set before a choice into
    // the pattern shown then, one set after it into the pattern chosen, which a switch still waiting may not
    // show yet).
    const juce::SharedResourcePointer<Vandra_ParamMaps> maps;
    for (size_t n = 0; n < stored.size() && n < copy->stored.size(); ++n)
        if (stored[n].count != copy->stored[n].count)
        {
            const int k = (int) n / Vandra_ParamMaps::numIds, i = (int) n % Vandra_ParamMaps::numIds;
            if (auto* child = xml.getChildElement (k))
                if (const auto v = Vandra_TrigSeq::treeValueFor (i, stored[n].value); ! v.isVoid())
                    child->setAttribute (maps->getId (i), v.toString());
        }

    writeParameters (xml, values, pattern);
    copyXmlToBinary (xml, destData);
}

void VandraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Written while audio runs: a host's auto-save must not drop audio.
    if (! isMessageThread())
    {
        giveAWaitingPatternChoiceItsChance();
        const auto serial = serialiseStateCall();
        writeStateOffMessageThread (destData);
        return;
    }

    // A pattern switch still waiting for its timer would rewrite the step parameters just after the save, so
    // the host would read values the state does not hold: it is applied first, here, where its parameter
    // changes reach the host at once.
    applyHandedOverLoad();
    settleWaitingPatternSwitch();
    juce::XmlElement xml (stateTag);
    saveStateToXML (xml);
    copyXmlToBinary (xml, destData);
}

void VandraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A damaged or hand-edited project must not take the host down: the chunk is checked before it is parsed.
    const auto xml = VxXmlReader::parseHostChunk (data, sizeInBytes);
    if (xml == nullptr)
        return;

    if (! isMessageThread())
    {
        const auto serial = serialiseStateCall();
        suspendProcessing (true);
        loadStateOffMessageThread (*xml);
        suspendProcessing (false);
    }
    else
    {
        suspendProcessing (true);
        loadStateFromXML (xml.get());
        suspendProcessing (false);
    }
    requestTimer (timerGuiRefresh, 250);
}

std::unique_lock<std::mutex> VandraAudioProcessor::serialiseStateCall()
{
    // Host threads take turns; the message thread never takes this.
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
