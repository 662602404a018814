#include "core/VxModelAccess.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// Shared by every instance: they all have the one message thread.
std::atomic<int> busyCount { 0 };     // marked work running on the message thread
std::atomic<int> grantingCount { 0 }; // the message thread parked for a caller
std::atomic<int> aloneCount { 0 };    // callers working without the message thread
// When the oldest request the message thread has not taken yet was posted (0: none), and when marked work
// last ended: a message thread counts as held only after parkedGraceMs of neither.
std::atomic<juce::uint32> oldestUntakenPost { 0 };
std::atomic<juce::uint32> lastBusyEnd { 0 };

// The message thread as last seen running our code, so its CPU time can be read from another thread.
std::atomic<juce::Thread::ThreadID> knownMessageThread { nullptr };
std::atomic<long> knownMessageThreadTid { 0 };
// The message thread's run time as waiting callers last saw it start to hold still, and when.
std::atomic<juce::int64> steadyRunTime { -1 };
std::atomic<juce::uint32> steadySince { 0 };

// How far the message thread has run (nanoseconds) and whether it is running or waiting for a CPU now; a run
// time of -1 when that cannot be told (not seen yet, or no /proc).
struct RunState
{
    juce::int64 runTimeNs = -1;
    bool runnable = false;
};

bool readFile (const char* path, char* buffer, size_t size)
{
    auto* f = std::fopen (path, "r");
    if (f == nullptr)
        return false;
    const auto n = std::fread (buffer, 1, size - 1, f);
    std::fclose (f);
    buffer[n] = 0;
    return n > 0;
}

RunState messageThreadRunState()
{
    RunState state;
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    const auto tid = knownMessageThreadTid.load();
    if (mm == nullptr || tid == 0 || mm->getCurrentMessageThread() != knownMessageThread.load())
        return state;

    char path[64], text[512];
    std::snprintf (path, sizeof (path), "/proc/self/task/%ld/stat", tid);
    if (! readFile (path, text, sizeof (text)))
        return state;
    // "tid (name) S ...": the name may hold anything, so the state follows the last parenthesis.
    if (const auto* close = std::strrchr (text, ')'); close != nullptr && close[1] == ' ')
        state.runnable = close[2] == 'R';

    std::snprintf (path, sizeof (path), "/proc/self/task/%ld/schedstat", tid);
    long long ns = -1;
    if (readFile (path, text, sizeof (text)) && std::sscanf (text, "%lld", &ns) == 1)
        state.runTimeNs = ns;
    return state;
}

juce::uint32 nowMs() noexcept
{
    // 0 means "none" above.
    return juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter());
}

bool onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

bool messageThreadLooksHeld()
{
    const auto now = nowMs();
    const auto grace = (juce::uint32) VxModelAccess::parkedGraceMs;

    // A thread that is running (painting a large editor, say) is busy, not held: held, it does not run at all.
    // Every waiting caller watches its run time; it must hold still for the whole grace period.
    // One that only waits for a CPU on a loaded machine is runnable, not held.
    bool runsNow = false;
    if (const auto state = messageThreadRunState(); state.runTimeNs >= 0)
    {
        const auto steady = steadyRunTime.load();
        if (state.runnable || steady < 0 || state.runTimeNs - steady > 2'000'000)
        {
            steadyRunTime = state.runTimeNs;
            steadySince = now;
        }
        runsNow = now - steadySince.load() < grace;
    }

    if (runsNow || busyCount.load() > 0 || grantingCount.load() > 0)
        return false;
    const auto posted = oldestUntakenPost.load();
    return posted != 0 && now - posted >= grace && now - lastBusyEnd.load() >= grace;
}

} // namespace

//==============================================================================
struct VxModelAccess::Request : public juce::MessageManager::MessageBase
{
    enum Stage
    {
        queued,
        running,
        granted,
        abandoned
    };

    explicit Request (std::function<void()> work) : onMessageThread (std::move (work)) {}

    void messageCallback() override
    {
        VxModelAccess::noteMessageThread();
        oldestUntakenPost = 0;

        // Exactly one side moves the request out of `queued`: the message thread here, or a caller that
        // went on alone, after which this does nothing (the caller may be long gone).
        int expected = queued;
        if (! stage.compare_exchange_strong (expected, running))
            return;

        ++grantingCount;
        if (onMessageThread)
        {
            const ScopedBusy busy;
            onMessageThread();
        }
        stage = granted;
        grantedEvent.signal();
        releaseEvent.wait();
        --grantingCount;
    }

    std::atomic<int> stage { queued };
    juce::WaitableEvent grantedEvent, releaseEvent;
    std::function<void()> onMessageThread;
};

//==============================================================================
VxModelAccess::VxModelAccess (std::function<void()> work)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        busyHere.emplace();
        if (work)
            work();
        return;
    }
    // The message thread is parked under this thread's lock: it can run nothing until we return.
    if (mm->currentThreadHasLockedMessageManager())
    {
        heldLock = true;
        return;
    }

    request = new Request (std::move (work));
    juce::uint32 none = 0;
    oldestUntakenPost.compare_exchange_strong (none, nowMs());

    if (request->post())
    {
        for (;;)
        {
            if (request->grantedEvent.wait (2))
            {
                mode = Mode::granted;
                return;
            }
            if (! messageThreadLooksHeld())
                continue;

            // Claim the model before the request can be taken; marked work that started meanwhile wins.
            ++aloneCount;
            if (busyCount.load() > 0 || grantingCount.load() > 0)
            {
                --aloneCount;
                continue;
            }
            int expected = Request::queued;
            if (request->stage.compare_exchange_strong (expected, Request::abandoned))
            {
                mode = Mode::alone;
                return;
            }
            // Taken just now: the message thread is ours after all.
            --aloneCount;
            request->grantedEvent.wait (-1);
            mode = Mode::granted;
            return;
        }
    }

    // No message loop to post to (shutting down): nothing runs there.
    request = nullptr;
    ++aloneCount;
    mode = Mode::alone;
}

VxModelAccess::~VxModelAccess()
{
    if (mode == Mode::granted && request != nullptr)
        request->releaseEvent.signal();
    else if (mode == Mode::alone)
        --aloneCount;
}

void VxModelAccess::noteMessageThread()
{
    const auto self = juce::Thread::getCurrentThreadId();
    if (knownMessageThread.load() == self)
        return;
    knownMessageThread = nullptr;
    knownMessageThreadTid = (long) ::syscall (SYS_gettid);
    knownMessageThread = self;
}

//==============================================================================
VxModelAccess::ScopedBusy::ScopedBusy()
{
    if (! onMessageThread())
        return;
    noteMessageThread();
    // Counted first, then checked: a caller either sees the count and waits, or is already alone and is
    // waited for here.
    for (;;)
    {
        ++busyCount;
        if (aloneCount.load() == 0)
            break;
        --busyCount;
        lastBusyEnd = nowMs();
        while (aloneCount.load() > 0)
            juce::Thread::sleep (1);
    }
    counted = true;
}

VxModelAccess::ScopedBusy::~ScopedBusy()
{
    if (! counted)
        return;
    lastBusyEnd = nowMs();
    --busyCount;
}
