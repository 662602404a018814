#pragma once

// Bounded waits for the processor's deferred work: its numbered timers and the value-tree state's flush.

#include "core/PluginProcessor.h"
#include "MessagePump.h"

#include <cmath>
#include <initializer_list>

// True when none of `ids`, numbered timers of the processor, waits to run (a request parked for the poll counts
// as waiting): what they were started for has been done.
inline bool timersHaveRun (const VandraAudioProcessor& p, std::initializer_list<int> ids)
{
    for (const auto id : ids)
        if (p.isTimerWaiting (id))
            return false;
    return true;
}

inline bool pumpUntilTimersRan (const VandraAudioProcessor& p, std::initializer_list<int> ids, int timeoutMs = defaultWaitMs)
{
    return pumpUntil ([&p, ids] { return timersHaveRun (p, ids); }, timeoutMs);
}

// True when the parameter tree holds every parameter's value. The value-tree state writes a change made through a
// parameter (by the host or a control) into the tree, and so into the undo history, only on its own timer, which
// slows down to half a second while nothing changes.
inline bool treeHoldsEveryParameter (VandraAudioProcessor& p)
{
    auto& state = p.getValueTreeState();
    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
    {
        const auto& id = p.getParamIdAt (i);
        const auto* param = state.getParameter (id);
        const auto tree = state.state.getChildWithProperty ("id", id);
        if (param == nullptr || ! tree.isValid())
            continue;
        const auto held = param->convertFrom0to1 (param->getValue());
        if (std::abs ((float) tree.getProperty ("value") - held) > 1.0e-6f * juce::jmax (1.0f, std::abs (held)))
            return false;
    }
    return true;
}

// Until every change made so far is in the tree and its undo step has closed: the next change starts a step of its
// own.
inline bool pumpUntilSettled (VandraAudioProcessor& p, int timeoutMs = defaultWaitMs)
{
    return pumpUntil ([&p] { return treeHoldsEveryParameter (p) && timersHaveRun (p, { VandraAudioProcessor::timerUndoTransaction }); },
                      timeoutMs);
}

// Until a pattern choice still waiting (the MIDI choice's write, the switch, a paste's re-apply) has been shown.
inline bool pumpUntilChoiceShown (const VandraAudioProcessor& p, int timeoutMs = defaultWaitMs)
{
    const auto& t = VandraAudioProcessor::patternChoiceTimers;
    return pumpUntilTimersRan (p, { t[0], t[1], t[2] }, timeoutMs);
}

// Until nothing the model left to its timers waits: a pattern choice, the closing of an undo step, the edited mark,
// the check for a missing sample.
inline bool pumpUntilQuiet (const VandraAudioProcessor& p, int timeoutMs = defaultWaitMs)
{
    using P = VandraAudioProcessor;
    return pumpUntilChoiceShown (p, timeoutMs)
        && pumpUntilTimersRan (p, { P::timerUndoTransaction, P::timerPresetTweaked, P::timerCheckSampleFile }, timeoutMs);
}
