#pragma once

#include <juce_events/juce_events.h>
#include <atomic>

// Work that the audio thread hands to the message thread (parked timer requests, step and chain positions,
// tree writes) is picked up by polling, as the audio thread may not post messages. One timer per process
// polls every client, so an idle process wakes its message thread 30 times a second however many
// instances it holds.
class VxMessagePoll
{
public:
    static constexpr int intervalMs = 33;

    class Client
    {
    public:
        virtual ~Client() { stopPolling(); }

        // Any thread; the polls run on the message thread. Starting never waits for a poll in progress (a
        // host may build an instance on its own thread); stopping does, so the client is never polled after.
        void startPolling() { hub->add (this); }
        void stopPolling() { hub->remove (this); }

        // Message thread.
        virtual void pollMessageThread() = 0;

    private:
        friend class VxMessagePoll;
        juce::SharedResourcePointer<VxMessagePoll> hub;
        std::atomic<Client*> nextQueued { nullptr };
        std::atomic<bool> queued { false };
    };

    ~VxMessagePoll() { timer.stopTimer(); }

private:
    void add (Client* c)
    {
        if (lock.tryEnter())
        {
            // The timer runs while there are clients; restarting it for every new one would put polls off.
            const bool first = clients.isEmpty();
            clients.addIfNotAlreadyThere (c);
            if (first)
                timer.startTimer (intervalMs);
            lock.exit();
            return;
        }
        if (! c->queued.exchange (true))
        {
            // The message thread is polling (or a client is leaving): the client joins the list at the next poll.
            auto* head = queuedHead.load();
            do
                c->nextQueued = head;
            while (! queuedHead.compare_exchange_weak (head, c));
        }
        timer.startTimer (intervalMs);
    }

    void remove (Client* c)
    {
        const juce::ScopedLock sl (lock);
        takeQueued();
        clients.removeFirstMatchingValue (c);
        if (clients.isEmpty())
        {
            timer.stopTimer();
            // A client queued meanwhile still needs its polls.
            if (queuedHead.load() != nullptr)
                timer.startTimer (intervalMs);
        }
    }

    // With the lock held.
    void takeQueued()
    {
        for (auto* c = queuedHead.exchange (nullptr); c != nullptr;)
        {
            auto* next = c->nextQueued.load();
            c->queued = false;
            clients.addIfNotAlreadyThere (c);
            c = next;
        }
    }

    void poll()
    {
        // A client removed by another client's poll is skipped: the list is read afresh at every index.
        const juce::ScopedLock sl (lock);
        takeQueued();
        for (int i = 0; i < clients.size(); ++i)
            clients.getUnchecked (i)->pollMessageThread();
    }

    struct PollTimer : juce::Timer
    {
        explicit PollTimer (VxMessagePoll& o) : owner (o) {}
        void timerCallback() override { owner.poll(); }
        VxMessagePoll& owner;
    };

    juce::CriticalSection lock;
    juce::Array<Client*> clients;
    std::atomic<Client*> queuedHead { nullptr };
    PollTimer timer { *this };
};
