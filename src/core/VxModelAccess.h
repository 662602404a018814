#pragma once

#include <juce_events/juce_events.h>
#include <functional>
#include <optional>

// The model (value trees, pattern store, names and paths) belongs to the message thread. A host may save or
// load from any thread; for the length of that call this object gives the calling thread the model:
//
// - On the message thread, or holding the message manager's lock, it already has it.
// - Otherwise it posts a request that, when the message thread takes it, runs `onMessageThread` there (work
//   whose parameter changes must reach the host at once) and then parks the message thread until this object
//   is gone, so nothing there reads or changes the model meanwhile. The caller waits for that without a time
//   limit while the message thread is busy (inside work marked with ScopedBusy, or parked for another caller).
// - A message thread that takes nothing for parkedGraceMs while not busy, and does not run at all meanwhile,
//   is held by the host (typically its UI thread waiting for this very call): the caller then goes on alone. The request stays queued and does
//   nothing when it is finally taken; marked work on the message thread waits until the caller is done.
//
// Nothing is left running when the object is gone: work posted to the message thread either ran before the
// caller went on, or never runs.
class VxModelAccess
{
public:
    static constexpr int parkedGraceMs = 100;

    explicit VxModelAccess (std::function<void()> onMessageThread = {});
    ~VxModelAccess();

    // True when `onMessageThread` ran (on the message thread or, as the message thread, here).
    bool ranOnMessageThread() const noexcept { return mode != Mode::alone && ! heldLock; }

    // Message thread: records which thread it is, so a waiting caller can tell whether it runs at all. Called
    // by the marked work below (the processor's hand-over after every shared poll is such work).
    static void noteMessageThread();

    // Message thread: marks work that may take long or call into the host (a sample decode, a pattern switch,
    // a preset load). A waiting caller never gives up on a busy message thread; and while a caller works
    // alone, marked work waits for it before it starts. Does nothing on other threads.
    class ScopedBusy
    {
    public:
        ScopedBusy();
        ~ScopedBusy();

    private:
        bool counted = false;
        JUCE_DECLARE_NON_COPYABLE (ScopedBusy)
    };

private:
    enum class Mode
    {
        messageThread, // the caller is the message thread, or holds the message manager's lock
        granted,       // the message thread is parked for the caller
        alone          // the message thread is held elsewhere; the caller goes on without it
    };
    struct Request;
    Mode mode = Mode::messageThread;
    bool heldLock = false;
    juce::ReferenceCountedObjectPtr<Request> request;
    // On the message thread a state call is marked work for its whole length.
    std::optional<ScopedBusy> busyHere;

    JUCE_DECLARE_NON_COPYABLE (VxModelAccess)
};
