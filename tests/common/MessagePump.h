#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own dispatcher of one message; the plug-in is built without modal loops, so tests drive it directly.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Runs the message loop on this (the message) thread for about `ms` milliseconds: timers and async updates fire.
inline void pumpMessages (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
