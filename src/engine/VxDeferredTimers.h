#pragma once

#include <juce_events/juce_events.h>
#include <array>
#include <atomic>
#include <functional>

#include "engine/VxMessagePoll.h"

// Starts numbered timers of a multi-timer for any thread. On the message thread the timer starts at once;
// elsewhere (the audio thread, a host's loading thread) the request is parked in atomics and a short
// message-thread poll (shared by every instance, VxMessagePoll) starts it with what is left of its interval,
// so the caller neither locks nor allocates.
class VxDeferredTimers : private VxMessagePoll::Client
{
public:
    static constexpr int maxIds = 16;

    // `afterPoll` runs on the message thread after each poll (for other hand-overs of the owner).
    explicit VxDeferredTimers (juce::MultiTimer& owner, std::function<void()> afterPoll = {})
        : timers (owner), afterEachPoll (std::move (afterPoll))
    {
    }

    ~VxDeferredTimers() override { VxMessagePoll::Client::stopPolling(); }

    void startPolling() { VxMessagePoll::Client::startPolling(); }
    void stopPolling() { VxMessagePoll::Client::stopPolling(); }

    void request (int id, int intervalMs)
    {
        if (! juce::isPositiveAndBelow (id, maxIds))
            return;
        auto& p = pending[(size_t) id];
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm != nullptr && mm->isThisTheMessageThread())
        {
            p.interval = -1;
            timers.startTimer (id, intervalMs);
            return;
        }
        p.requestedAt = juce::Time::getMillisecondCounter();
        p.interval = intervalMs;
    }

    // Any thread: a request for `id` waits for the poll.
    bool isParked (int id) const noexcept
    {
        return juce::isPositiveAndBelow (id, maxIds) && pending[(size_t) id].interval.load() >= 0;
    }

    // Message thread: starts what was parked now, without waiting for the shared poll.
    void pollNow() { pollMessageThread(); }

    // Message thread: drops a parked request for `id` and stops that timer.
    void cancel (int id)
    {
        if (! juce::isPositiveAndBelow (id, maxIds))
            return;
        pending[(size_t) id].interval = -1;
        timers.stopTimer (id);
    }

    // Any thread: drops a parked request for `id` (a timer already started is the message thread's to stop).
    void dropParked (int id) noexcept
    {
        if (juce::isPositiveAndBelow (id, maxIds))
            pending[(size_t) id].interval = -1;
    }

    // Drops every parked request and stops every numbered timer.
    void cancelAll()
    {
        for (int id = 0; id < maxIds; ++id)
        {
            pending[(size_t) id].interval = -1;
            timers.stopTimer (id);
        }
    }

private:
    void pollMessageThread() override
    {
        const auto now = juce::Time::getMillisecondCounter();
        for (int id = 0; id < maxIds; ++id)
        {
            auto& p = pending[(size_t) id];
            const auto interval = p.interval.exchange (-1);
            if (interval >= 0)
                timers.startTimer (id, juce::jmax (1, interval - (int) (now - p.requestedAt.load())));
        }
        if (afterEachPoll)
            afterEachPoll();
    }

    struct Pending
    {
        std::atomic<juce::uint32> requestedAt { 0 };
        std::atomic<int> interval { -1 }; // -1: nothing parked
    };

    juce::MultiTimer& timers;
    std::function<void()> afterEachPoll;
    std::array<Pending, maxIds> pending;
};
