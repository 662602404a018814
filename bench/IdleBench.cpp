// What idle instances cost: prepared, no editor, no audio. Reports the process's CPU use and how often the
// message thread wakes while the instances sit there.
#include <benchmark/benchmark.h>

#include "core/PluginProcessor.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace juce
{
// JUCE's own dispatcher of one message (the library is built without modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
double cpuSeconds()
{
    rusage u {};
    getrusage (RUSAGE_SELF, &u);
    return (double) u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6 + (double) u.ru_stime.tv_sec + u.ru_stime.tv_usec * 1e-6;
}

// Voluntary context switches of the calling thread: each one is the thread going to sleep, so each wake-up
// is counted once.
// Runs the message loop for `ms`, sleeping while nothing is due as a host's message thread does.
void runMessageLoop (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

long wakeUpsOfThisThread()
{
    const auto tid = (long) syscall (SYS_gettid);
    const auto status = juce::File ("/proc/self/task/" + juce::String (tid) + "/status").loadFileAsString();
    for (auto line : juce::StringArray::fromLines (status))
        if (line.startsWith ("voluntary_ctxt_switches:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return 0;
}
} // namespace

static void BM_IdleInstances (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    std::vector<std::unique_ptr<VandraAudioProcessor>> instances;
    for (int i = 0; i < count; ++i)
    {
        instances.push_back (std::make_unique<VandraAudioProcessor>());
        instances.back()->prepareToPlay (48000.0, 512);
    }
    // Past the start-up timers.
    runMessageLoop (1500);

    double cpu = 0.0, seconds = 0.0;
    long wakeUps = 0;
    for (auto _ : state)
    {
        const auto c0 = cpuSeconds();
        const auto w0 = wakeUpsOfThisThread();
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        runMessageLoop (2000);
        seconds += (juce::Time::getMillisecondCounterHiRes() - t0) * 0.001;
        wakeUps += wakeUpsOfThisThread() - w0;
        cpu += cpuSeconds() - c0;
    }
    state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / seconds;
    state.counters["message_thread_wakeups_per_s"] = (double) wakeUps / seconds;
    instances.clear();
}
BENCHMARK (BM_IdleInstances)->Arg (1)->Arg (16)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
