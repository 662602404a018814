#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own dispatcher of one message; the plug-in is built without modal loops, so tests drive it directly.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Delivers what is already posted (a click, an async update, and what those post in turn), without waiting for
// time to pass.
inline void dispatchPosted()
{
    for (int n = 0; n < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++n)
    {
    }
}

// Runs the message loop on this (the message) thread for about `ms` milliseconds: timers and async updates fire.
// What was already posted (a click, an async update) is always delivered, even when this thread got no time
// to run before the deadline on a loaded machine.
inline void pumpMessages (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    dispatchPosted();
}

// The bound of a wait for a condition, also under a sanitizer on a loaded machine.
constexpr int defaultWaitMs = 30000;

// Runs the message loop until `done()` holds or `timeoutMs` passes; the outcome of `done()` at the end. The
// deadline is generous on purpose: a loaded machine may be slow, a fault never gets there.
template <typename Condition>
bool pumpUntil (Condition&& done, int timeoutMs = defaultWaitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return done();
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}
