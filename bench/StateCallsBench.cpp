// Thirty instances saved and loaded from a host thread, each with a pattern switch waiting, while the message
// thread is held for good (it waits for the host thread) or polls every millisecond beside eight busy threads.
// A load never waits for the message thread; a save gives a waiting switch a bounded chance.
//
// And how long one save from a host thread takes, the wait included: with no pattern choice waiting, with one
// waiting while the message thread runs its loop (it shows the choice, then the save writes), and with one
// waiting while the message thread is held (the save waits out its bound).
#include <benchmark/benchmark.h>
#include "core/PluginProcessor.h"

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int instances = 30;

void pump (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// A pattern chosen by automation on the audio thread: the switch waits for the message thread.
void chooseOnAudioThread (VandraAudioProcessor& p, int pattern)
{
    std::thread audio ([&p, pattern] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        if (auto* param = p.getParameterAt (Vandra_ParamProfile::idxPatternSnap))
            param->setValueNotifyingHost (param->convertTo0to1 ((float) pattern));
        p.processBlock (buffer, midi);
    });
    audio.join();
}

void saveAndLoadAll (benchmark::State& state, bool polling)
{
    std::vector<std::unique_ptr<VandraAudioProcessor>> procs;
    for (int i = 0; i < instances; ++i)
    {
        procs.push_back (std::make_unique<VandraAudioProcessor>());
        procs.back()->prepareToPlay (48000.0, 256);
    }
    pump (50);

    std::atomic<bool> stopBusy { false };
    std::vector<std::thread> busy;
    if (polling)
        for (int t = 0; t < 8; ++t)
            busy.emplace_back ([&stopBusy] {
                volatile double x = 1.0;
                while (! stopBusy.load())
                    x = x * 1.0000001 + 1e-9;
            });

    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < instances; ++i)
            chooseOnAudioThread (*procs[(size_t) i], (i + round) % 24);
        ++round;
        state.ResumeTiming();

        auto work = std::async (std::launch::async, [&procs] {
            juce::MemoryBlock chunk;
            for (auto& p : procs)
            {
                p->getStateInformation (chunk);
                p->setStateInformation (chunk.getData(), (int) chunk.getSize());
            }
        });
        if (polling)
            while (work.wait_for (std::chrono::seconds (0)) != std::future_status::ready)
                pump (1);
        work.get(); // held: this (the message) thread runs nothing until the calls are done

        state.PauseTiming();
        pump (40);
        state.ResumeTiming();
    }

    stopBusy = true;
    for (auto& t : busy)
        t.join();
    procs.clear();
    pump (20);
}

void BM_StateCallsMessageThreadHeld (benchmark::State& state) { saveAndLoadAll (state, false); }
void BM_StateCallsMessageThreadPollingBesideBusyThreads (benchmark::State& state) { saveAndLoadAll (state, true); }

enum class Choice { none, waitingMessageThreadFree, waitingMessageThreadHeld };

void hostThreadSave (benchmark::State& state, Choice choice)
{
    VandraAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    pump (50);
    int pattern = 0;
    for (auto _ : state)
    {
        if (choice != Choice::none)
            chooseOnAudioThread (p, pattern = (pattern + 7) % 24);
        std::atomic<double> took { 0.0 };
        std::atomic<bool> done { false };
        std::thread host ([&] {
            juce::MemoryBlock chunk;
            const auto start = juce::Time::getMillisecondCounterHiRes();
            p.getStateInformation (chunk);
            took = juce::Time::getMillisecondCounterHiRes() - start;
            done = true;
        });
        if (choice == Choice::waitingMessageThreadHeld)
            host.join();
        else
        {
            while (! done.load())
                if (! juce::dispatchNextMessageOnSystemQueue (true))
                    std::this_thread::yield();
            host.join();
        }
        state.SetIterationTime (took.load() / 1000.0);
        pump (choice == Choice::none ? 1 : 40);
    }
}

void BM_HostThreadSaveNoChoiceWaiting (benchmark::State& state) { hostThreadSave (state, Choice::none); }
void BM_HostThreadSaveChoiceWaitingMessageThreadFree (benchmark::State& state) { hostThreadSave (state, Choice::waitingMessageThreadFree); }
void BM_HostThreadSaveChoiceWaitingMessageThreadHeld (benchmark::State& state) { hostThreadSave (state, Choice::waitingMessageThreadHeld); }
} // namespace

BENCHMARK (BM_StateCallsMessageThreadHeld)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_StateCallsMessageThreadPollingBesideBusyThreads)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_HostThreadSaveNoChoiceWaiting)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (40);
BENCHMARK (BM_HostThreadSaveChoiceWaitingMessageThreadFree)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (40);
BENCHMARK (BM_HostThreadSaveChoiceWaitingMessageThreadHeld)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (20);
