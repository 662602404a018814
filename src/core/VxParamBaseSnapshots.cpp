// Pattern snapshot switching, pattern copy and paste, and the undo steps that keep the pattern store whole.
//
// The step parameters are shared by all 24 patterns: whatever is written to them lands in the pattern the
// engine has selected. If a switch were recorded as plain parameter writes, undoing it would write the old
// pattern's values while the new pattern is still selected and so overwrite it. Instead a switch is one undo
// step of its own that, in both directions, selects a pattern and shows it from the store, without recording
// the copies. The parameters thus always show the selected pattern's stored values, and the recorded edits
// around a switch are undone and redone on the pattern they were made on.
//
// What a switch writes is an echo of the store and of a choice already made (the rule is with the state calls,
// PluginProcessorState.cpp): the host and the controls hear it, but no listener takes it as input, so it chooses,
// stores and marks nothing. Only an undo or redo chooses the pattern it shows.
#include "core/VxParamBase.h"
#include "engine/Vandra_MainEngine.h"
#include "engine/Vandra_ParamMaps.h"

#include <cmath>

namespace
{
constexpr int numPatterns = 24;
constexpr int lastCopiedEntry = SnapshotParams::idxSeqSpeed; // list entries 0..163 are walked

juce::String switchDescription (int pattern)
{
    return "Pattern " + juce::String (pattern + 1);
}

bool onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}

// The switch writing an echo on this thread, and the parameter it writes. A host writing meanwhile does so on
// another thread, so its change is never taken for the echo.
thread_local const VxParamBase* echoingSwitch = nullptr;
thread_local int echoIndex = -1;

struct ScopedEcho
{
    ScopedEcho (const VxParamBase& owner, int index, bool active)
    {
        if (active)
        {
            echoingSwitch = &owner;
            echoIndex = index;
        }
    }
    ~ScopedEcho()
    {
        echoingSwitch = nullptr;
        echoIndex = -1;
    }
    JUCE_DECLARE_NON_COPYABLE (ScopedEcho)
};
} // namespace

//==============================================================================
class VxParamBase::SnapshotSwitchAction : public juce::UndoableAction
{
public:
    SnapshotSwitchAction (VxParamBase& o, int fromPattern, int toPattern) : owner (o), from (fromPattern), to (toPattern) {}

    bool perform() override
    {
        // The first time the choice is already made; a redo makes it again.
        owner.showStoredPattern (to, ! firstPerform);
        firstPerform = false;
        return true;
    }

    bool undo() override
    {
        owner.showStoredPattern (from, true);
        return true;
    }

private:
    VxParamBase& owner;
    const int from, to;
    bool firstPerform = true;
};

// Recorded at the end of a state load, after its parameter writes. Undone first, it puts back the patterns
// from before the load and selects the pattern shown then, so the load's step values are undone into that
// pattern; redone last, it puts back the loaded patterns over whatever the redone writes left.
class VxParamBase::PatternStoreLoadAction : public juce::UndoableAction
{
public:
    PatternStoreLoadAction (VxParamBase& o, std::array<juce::ValueTree, numPatterns> beforeTrees,
                            std::array<juce::ValueTree, numPatterns> afterTrees, int fromPattern, int toPattern)
        : owner (o), before (std::move (beforeTrees)), after (std::move (afterTrees)), from (fromPattern), to (toPattern)
    {
    }

    bool perform() override
    {
        if (! firstPerform)
            restore (after);
        firstPerform = false;
        owner.currentSnapshot = to;
        return true;
    }

    bool undo() override
    {
        restore (before);
        owner.showStoredPattern (from, true);
        return true;
    }

    int getSizeInUnits() override { return 200; }

private:
    void restore (const std::array<juce::ValueTree, numPatterns>& trees)
    {
        if (owner.engine == nullptr)
            return;
        // The store takes a tree over as its own, so each restore gets a fresh copy.
        for (int k = 0; k < numPatterns; ++k)
            if (trees[(size_t) k].isValid())
            {
                auto copy = trees[(size_t) k].createCopy();
                owner.engine->loadSnapStateFromValueTree (k, copy);
            }
    }

    VxParamBase& owner;
    const std::array<juce::ValueTree, numPatterns> before, after;
    const int from, to;
    bool firstPerform = true;
};

//==============================================================================
void VxParamBase::changeSnapshot (int pattern, bool force)
{
    if (! juce::isPositiveAndBelow (pattern, numPatterns))
        return;
    if (pattern == currentSnapshot && ! force)
        return;
    // The pattern trees and the parameters belong to the message thread.
    if (! onMessageThread())
    {
        jassertfalse;
        return;
    }

    const int from = getShownPattern();
    currentSnapshot = pattern;
    if (engine == nullptr)
        return;

    // Re-applying the shown pattern (after a paste onto it) changes nothing that undo should revisit.
    if (pattern == from)
    {
        showStoredPattern (pattern, false);
        return;
    }

    // A redone pattern selection is followed by its redone switch, not by a new one that would drop the redo history.
    if (undoManager.canRedo() && undoManager.getRedoDescription() == switchDescription (pattern))
    {
        currentSnapshot = from;
        undoManager.redo();
        return;
    }

    undoManager.beginNewTransaction (switchDescription (pattern));
    undoManager.perform (new SnapshotSwitchAction (*this, from, pattern));
    undoManager.beginNewTransaction();
}

void VxParamBase::showStoredPattern (int pattern, bool choosing)
{
    if (! juce::isPositiveAndBelow (pattern, numPatterns))
        return;

    const juce::ScopedLock sl (snapshotLock);
    const ScopedModelRewrite rewrite (*this, false);
    currentSnapshot = pattern;

    // A state load begun meanwhile on another thread, or a newer choice, wins: the switch stops.
    const auto loads = offThreadLoads.load();
    const bool loadRunning = offThreadLoadsInFlight.load() > 0;
    // What the pattern has stored of each setting, counted before its values are read: a value the host stores
    // from its own thread after that is newer than the switch's echo of it, which then must not hide it.
    const juce::SharedResourcePointer<Vandra_ParamMaps> maps;
    std::array<juce::uint32, Vandra_ParamMaps::numIds> storedBefore {};
    if (engine != nullptr)
        for (int i = 0; i < Vandra_ParamMaps::numIds; ++i)
            storedBefore[(size_t) i] = engine->trigSeq.getStored (pattern, i).count;
    // Values the host wrote from other threads are in the stored pattern first.
    if (engine != nullptr)
        engine->trigSeq.applyDeferredTreeWrites();
    int late = -1;
    bool first = true;
    for (const auto& [index, value] : valuesShowingPattern (pattern))
    {
        // The selection comes first; an undo or redo makes it as a choice of its own, which a choice landing
        // meanwhile follows with its own switch.
        const bool echo = ! (first && choosing);
        first = false;
        if (loadRunning || offThreadLoads.load() != loads || (! choosing && hasNewerPatternChoiceThan (pattern)))
            break;
        {
            const ScopedEcho marked (*this, index, echo);
            setValueWithoutUndo (index, value);
        }
        // A load that began while this value was on its way may have set its own already and never look again.
        if (offThreadLoads.load() != loads)
        {
            late = index;
            break;
        }
        // The host stored a newer value meanwhile: the parameter shows that one, and the host hears it last.
        if (const int setting = maps->indexOf (getParamIdAt (index)); setting >= 0 && engine != nullptr)
            for (int round = 0; round < 4; ++round)
            {
                const auto latest = engine->trigSeq.getStored (pattern, setting);
                if (latest.count == storedBefore[(size_t) setting])
                    break;
                storedBefore[(size_t) setting] = latest.count;
                const ScopedEcho marked (*this, index, true);
                setValueWithoutUndo (index, legalValue (index, latest.value));
            }
    }
    if (late >= 0)
        putBackWhatALoadSet (late);
}

bool VxParamBase::isSwitchEcho (const juce::String& id) const
{
    return echoingSwitch == this && echoIndex >= 0 && echoIndex < indexToId.size() && indexToId.getReference (echoIndex) == id;
}

std::vector<std::pair<int, float>> VxParamBase::valuesShowingPattern (int pattern) const
{
    if (engine == nullptr)
        return valuesShowing (pattern, nullptr);
    const auto tree = engine->getSnapTree (pattern);
    if (! tree.isValid())
        return valuesShowing (pattern, nullptr);
    return valuesShowing (pattern, [&tree] (const juce::String& id) { return tree.getProperty (juce::Identifier (id)).toString(); });
}

std::vector<std::pair<int, float>> VxParamBase::valuesShowing (int pattern, const StoredValue& stored) const
{
    std::vector<std::pair<int, float>> values;
    if (! juce::isPositiveAndBelow (pattern, numPatterns))
        return values;

    // As the parameter will hold it, so the tree and the parameter agree and nothing is recorded later.
    auto add = [&] (int index, float value) {
        if (getParameterAt (index) != nullptr)
            values.emplace_back (index, legalValue (index, value));
    };
    add (Vandra_ParamProfile::idxPatternSnap, (float) pattern);

    if (stored == nullptr)
        return values;

    const auto& ids = snapshotParams->idList;
    for (int entry = 0; entry <= lastCopiedEntry && entry < ids.size(); ++entry)
    {
        const int index = indexToId.indexOf (ids[entry]);
        if (index < 0 || index == Vandra_ParamProfile::idxSeqSpeed)
            continue;

        // A missing property reads as 0; a damaged one as the parameter's default.
        auto value = stored (ids[entry]).getFloatValue();
        if (std::isnan (value))
            value = snapshotParams->defaultList[(size_t) entry];
        add (index, value);
    }
    return values;
}

float VxParamBase::legalValue (int index, float value) const
{
    auto* param = getParameterAt (index);
    return param != nullptr ? param->convertFrom0to1 (param->convertTo0to1 (value)) : value;
}

void VxParamBase::setValueWithoutUndo (int index, float legal)
{
    auto* param = getParameterAt (index);
    if (param == nullptr)
        return;

    auto child = valueTreeState.state.getChildWithProperty ("id", param->paramID);
    if (! child.isValid())
        return;

    child.setProperty ("value", legal, nullptr);

    // The tree may already hold the value while the parameter (moved by the host) does not.
    if (param->convertFrom0to1 (param->getValue()) != legal)
        child.sendPropertyChangeMessage ("value");
}

void VxParamBase::copyPasteSnapshot (int from, int to)
{
    if (from < 0 || to < 0 || engine == nullptr)
        return;
    engine->copyPasteSnapshot (from, to);
}

//==============================================================================
void VxParamBase::beginPatternStoreLoad()
{
    if (patternLoadDepth++ > 0 || engine == nullptr)
        return;

    float selected = 0.0f;
    getValueFromValueTree (selected, Vandra_ParamProfile::idxPatternSnap);
    const int shown = currentSnapshot.load();
    patternLoadFrom = shown >= 0 ? shown : (int) selected;

    for (int k = 0; k < numPatterns; ++k)
        patternsBeforeLoad[(size_t) k] = engine->getSnapTree (k).createCopy();
}

void VxParamBase::endPatternStoreLoad (int loadedPattern)
{
    if (patternLoadDepth <= 0)
        return;
    if (--patternLoadDepth > 0)
        return;

    auto before = std::move (patternsBeforeLoad);
    patternsBeforeLoad = {};

    if (! juce::isPositiveAndBelow (loadedPattern, numPatterns))
        loadedPattern = 0;

    if (engine == nullptr)
    {
        currentSnapshot = loadedPattern;
        return;
    }

    std::array<juce::ValueTree, numPatterns> after;
    for (int k = 0; k < numPatterns; ++k)
        after[(size_t) k] = engine->getSnapTree (k).createCopy();

    undoManager.perform (new PatternStoreLoadAction (*this, std::move (before), std::move (after), patternLoadFrom,
                                                     loadedPattern));
}
