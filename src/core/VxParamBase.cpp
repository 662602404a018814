/*
 * Builds the parameter table and the value-tree state, reads and writes parameters by index, and
 * routes the numbered timers through the deferred timers. makeMyParamState fills indexToId,
 * idToIndex, paramIdentifiers and paramsByIndex together in index order, so position i in each
 * refers to parameter i; every by-index call depends on that. The value-tree state's own flush
 * timer stays stopped from construction until startParameterTreeFlush. A reset, undo or redo is
 * wrapped in a ScopedModelRewrite over the whole state, so readers on other threads see the
 * rewrite counters go odd while it runs.
 */
#include "core/VxParamBase.h"
#include "engine/Vandra_MainEngine.h"

// The header declares undoManager before valueTreeState, so it is already constructed when its
// address is passed here.
VxValueTreeHandler::VxValueTreeHandler (juce::AudioProcessor& processor)
    : valueTreeState (processor, &undoManager)
{
    // Its timer (a private base) would walk the parameters while they are being added on the host's thread.
    ((juce::Timer&) valueTreeState).stopTimer();
}

void VxValueTreeHandler::startParameterTreeFlush() { ((juce::Timer&) valueTreeState).startTimerHz (10); }

VxValueTreeHandler::~VxValueTreeHandler() = default;

juce::RangedAudioParameter* VxValueTreeHandler::getParameterAt (int index) const
{
    // Out-of-range indices, including any index before makeMyParamState has run, give nullptr;
    // every caller here checks for that.
    if (! juce::isPositiveAndBelow (index, (int) paramsByIndex.size()))
        return nullptr;
    return paramsByIndex[(size_t) index];
}

void VxValueTreeHandler::setValueToValueTree (int index, float value)
{
    if (! juce::isPositiveAndBelow (index, indexToId.size()))
        return;
    // The tree gets the value the parameter will hold; an unsnapped one would be snapped by a later flush, in an undo
    // step of its own.
    if (auto* p = getParameterAt (index); p != nullptr && std::isfinite (value))
    {
        const auto& range = p->getNormalisableRange();
        // The value is clamped before it is snapped, so on a range of 0 to 10 a request of 12
        // becomes 10 first. Non-finite values skip this step.
        value = range.snapToLegalValue (juce::jlimit (range.start, range.end, value));
    }
    auto v = valueTreeState.getParameterAsValue (indexToId[index]);
    v.setValue (value);

    // The tree takes a host's change of the parameter only at the value-tree state's next flush; until then
    // writing the value the tree still holds changes nothing, and the host's value would stay. The
    // parameter itself is made to hold the value written.
    if (auto* p = getParameterAt (index))
    {
        // The round trip through plain and normalised values gives exactly what the parameter
        // stores after its own snapping, so the comparison with getValue finds no difference when
        // nothing changed, and the host is not told.
        const auto wanted = p->convertTo0to1 (p->convertFrom0to1 (p->convertTo0to1 (value)));
        if (std::isfinite (wanted) && p->getValue() != wanted)
            p->setValueNotifyingHost (wanted);
    }
}

void VxValueTreeHandler::getValueFromValueTree (float& out, int index) const
{
    // out is left as it was for an unknown index.
    if (auto* p = getParameterAt (index))
        out = p->convertFrom0to1 (p->getValue());
}

void VxValueTreeHandler::getRawValueFromValueTree (float& out, int index) const
{
    auto* p = getParameterAt (index);
    if (p == nullptr)
        return;
    // Reads the tree's text rather than the parameter, so a host change the tree has not yet
    // flushed is not seen. The value is normalised linearly from start and end, ignoring any skew:
    // on -12 to 12 a value of 0 gives 0.5. A zero span gives 0.
    const auto v = valueTreeState.getParameterAsValue (indexToId[index]).toString().getFloatValue();
    const auto& range = p->getNormalisableRange();
    const auto span = range.end - range.start;
    out = span > 0.0f ? juce::jlimit (0.0f, 1.0f, (v - range.start) / span) : 0.0f;
}

//==============================================================================
VxParamBase::VxParamBase (juce::AudioProcessor& processor)
    : VxValueTreeHandler (processor)
{
}

void VxParamBase::startTimerRequestPoll()
{
    deferredTimers.startPolling();
}

VxParamBase::~VxParamBase()
{
    // Polling stops first, so the poll cannot start a parked request after the timers have been
    // cancelled.
    deferredTimers.stopPolling();
    stopAllNumberedTimers();
}

void VxParamBase::makeMyParamState()
{
    using Parameter = juce::AudioProcessorValueTreeState::Parameter;
    using Attributes = juce::AudioProcessorValueTreeStateParameterAttributes;

    // Clearing the tables lets a repeat call refill them from index 0 without leaving stale
    // entries.
    indexToId.clear();
    indexToId.ensureStorageAllocated (Vandra_ParamProfile::numParams);
    idToIndex.clear();
    paramIdentifiers.clear();
    paramsByIndex.clear();

    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
    {
        const auto id = paramProfile.getParamID (i);
        const auto def = paramProfile.getDefVal (i);
        auto attributes = Attributes().withLabel (paramProfile.getParamLabel (i))
                                      .withMeta (paramProfile.isMetaParam (i))
                                      .withAutomatable (true)
                                      .withDiscrete (false)
                                      .withCategory (juce::AudioProcessorParameter::genericParameter)
                                      .withBoolean (false);

        valueTreeState.createAndAddParameter (std::make_unique<Parameter> (juce::ParameterID { id, 1 },
                                                                           paramProfile.getParamName (i),
                                                                           paramProfile.getValRange (i),
                                                                           def, attributes));
        valueTreeState.addParameterListener (id, this);
        indexToId.add (id);
        idToIndex.set (id, i);
        paramIdentifiers.emplace_back (id);
        paramsByIndex.push_back (valueTreeState.getParameter (id));
        // The listener hears the default directly, because adding the parameter does not call it.
        parameterChanged (id, def);
    }

    // The root tree is set after every parameter exists. The getters find the stepctrl, uistate
    // and groove children by name, so their child positions do not matter to them.
    valueTreeState.state = juce::ValueTree ("VANDRA");
    auto& root = valueTreeState.state;
    root.setProperty ("fxorder", "TB:1 2 3 4 5 6 7", nullptr);

    juce::ValueTree stepCtrl ("stepctrl");
    for (auto key : { "rndtarget_slice", "rndtarget_onoff", "rndtarget_div", "rndtarget_shape", "rndtarget_rev",
                      "rndtarget_pitch", "rndtarget_prob", "rndtarget_atk", "rndtarget_gate", "rndtarget_lev" })
        stepCtrl.setProperty (key, 0.0, nullptr);
    stepCtrl.setProperty ("rndrange", 1.0, nullptr);
    for (auto key : { "rot_slice", "rot_onoff", "rot_div", "rot_shape", "rot_rev",
                      "rot_pitch", "rot_prob", "rot_atk", "rot_gate", "rot_lev" })
        stepCtrl.setProperty (key, 0.0, nullptr);
    root.addChild (stepCtrl, 0, nullptr);

    juce::ValueTree uiState ("uistate");
    uiState.setProperty ("tab_panel", 0.0, nullptr);
    uiState.setProperty ("footer_panel", 0.0, nullptr);
    uiState.setProperty ("monomode", 1.0, nullptr);
    uiState.setProperty ("prevvol", 1.0, nullptr);
    uiState.setProperty ("miditrig_onoff", 0.0, nullptr);
    uiState.setProperty ("miditrig_mode", 0.0, nullptr);
    uiState.setProperty ("detector_onoff", 0.0, nullptr);
    uiState.setProperty ("detector_sens", 0.0, nullptr);
    root.addChild (uiState, 1, nullptr);

    juce::ValueTree groove ("groove");
    groove.setProperty ("grv_rndrange", 1.0, nullptr);
    // The keys are grv_steplock1 to grv_steplock15; setGrvStepLockState adds 1 to a 0-based step
    // to reach them.
    for (int n = 1; n <= 15; ++n)
        groove.setProperty ("grv_steplock" + juce::String (n), 0.0, nullptr);
    root.addChild (groove, 2, nullptr);
}

void VxParamBase::initializeAllParamValues()
{
    const juce::ScopedLock sl (handlerLock);
    const ScopedModelRewrite rewrite (*this, true);
    // The reset is its own undo step.
    undoManager.beginNewTransaction();
    // The pattern selection is left out, so a reset keeps the selected pattern while every other
    // parameter returns to its default.
    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
        if (i != Vandra_ParamProfile::idxPatternSnap)
            setValueToValueTree (i, paramProfile.getDefVal (i));
    // Closing the transaction keeps later edits out of the reset's undo step.
    undoManager.beginNewTransaction();
}

void VxParamBase::setNewTransaction() { undoManager.beginNewTransaction(); }

void VxParamBase::undo()
{
    // The rewrite is counted even when there is nothing to undo.
    const ScopedModelRewrite rewrite (*this, true);
    if (undoManager.canUndo())
        undoManager.undo();
}

void VxParamBase::redo()
{
    const ScopedModelRewrite rewrite (*this, true);
    if (undoManager.canRedo())
        undoManager.redo();
}

void VxParamBase::setTabPanelState (float v) { getUiStateTree().setProperty ("tab_panel", (double) v, nullptr); }
void VxParamBase::setFooterPanelState (float v) { getUiStateTree().setProperty ("footer_panel", (double) v, nullptr); }

void VxParamBase::setPrevVol (float v)
{
    getUiStateTree().setProperty ("prevvol", (double) v, nullptr);
    prevVolCache = v;
}

float VxParamBase::getPrevVol() const
{
    // Reads the tree, not the atomic mirror that setPrevVol also updates.
    return getUiStateTree().getProperty ("prevvol").toString().getFloatValue();
}

void VxParamBase::setGrvRndRangeVal (float v) { getGrooveTree().setProperty ("grv_rndrange", (double) v, nullptr); }

void VxParamBase::setGrvStepLockState (int step, bool locked)
{
    getGrooveTree().setProperty ("grv_steplock" + juce::String (step + 1), locked ? 1.0 : 0.0, nullptr);
}

//==============================================================================
void VxParamBase::requestTimer (int id, int intervalMs)
{
    // Ids outside 0 to numTimerIds-1 are ignored, here and in the other numbered-timer calls that
    // check the range.
    if (juce::isPositiveAndBelow (id, numTimerIds))
        deferredTimers.request (id, intervalMs);
}

void VxParamBase::stopAllNumberedTimers() { deferredTimers.cancelAll(); }

void VxParamBase::runTimerNowIfWaiting (int id)
{
    if (! juce::isPositiveAndBelow (id, numTimerIds))
        return;
    // Polling first starts a request parked by another thread, so it then counts as running and
    // its callback runs now. The timer itself keeps running afterwards.
    deferredTimers.pollNow();
    if (isTimerRunning (id))
        timerCallback (id);
}

bool VxParamBase::isTimerWaiting (int id) const
{
    // True for a request still parked for the poll as well as for a timer already started.
    return juce::isPositiveAndBelow (id, numTimerIds) && (deferredTimers.isParked (id) || isTimerRunning (id));
}

void VxParamBase::dropParkedTimer (int id) { deferredTimers.dropParked (id); }

void VxParamBase::cancelTimer (int id)
{
    if (juce::isPositiveAndBelow (id, numTimerIds))
        deferredTimers.cancel (id);
}
