#pragma once

#include <juce_events/juce_events.h>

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

        // Any thread; the polls run on the message thread.
        void startPolling() { hub->add (this); }
        void stopPolling() { hub->remove (this); }

        // Message thread.
        virtual void pollMessageThread() = 0;

    private:
        juce::SharedResourcePointer<VxMessagePoll> hub;
    };

    ~VxMessagePoll() { timer.stopTimer(); }

private:
    void add (Client* c)
    {
        const juce::ScopedLock sl (lock);
        clients.addIfNotAlreadyThere (c);
        if (! timer.isTimerRunning())
            timer.startTimer (intervalMs);
    }

    void remove (Client* c)
    {
        const juce::ScopedLock sl (lock);
        clients.removeFirstMatchingValue (c);
        if (clients.isEmpty())
            timer.stopTimer();
    }

    void poll()
    {
        // A client removed by another client's poll is skipped: the list is read afresh at every index.
        const juce::ScopedLock sl (lock);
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
    PollTimer timer { *this };
};
