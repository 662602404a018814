#include <benchmark/benchmark.h>

#include "core/PluginProcessor.h"
#include "engine/Vandra_MainEngine.h"
#include "gui/editor/PluginEditor.h"

#include "../tests/common/AtomicPlayHead.h"

#include <atomic>
#include <cmath>
#include <ctime>
#include <map>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// What an open editor costs while the host plays (playing:1) and with its transport stopped (playing:0, the host still
// calls every block): the sequencer runs a sample, the meters, LEDs and play positions
// move, the window is on screen (run under Xvfb) and nothing is touched. Measured over 10 s with the editor closed
// and 10 s with it open, as shares of one core: the whole process, and the process without the audio thread. The
// difference of the latter two is what the open editor adds (message thread, meter thread, painting).
// For reference, the same is measured for an empty window of the editor's size: the framework's own cost of a window
// on this system (JUCE's Linux window runs a display-rate timer for every window, whatever it shows).
// Per-thread shares of the open phase come from the kernel's scheduler statistics.

namespace
{
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

juce::File writeLoop (const juce::File& folder)
{
    const auto file = folder.getChildFile ("bench-loop.wav");
    const int length = 96000;
    juce::AudioBuffer<float> b (2, length);
    for (int i = 0; i < length; ++i)
    {
        const float env = std::exp (-(float) (i % 12000) / 2000.0f);
        const float v = 0.6f * env * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * i / 48000.0);
        b.setSample (0, i, v);
        b.setSample (1, i, v);
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (out.get(), 48000.0, 2, 24, {}, 0));
    out.release();
    w->writeFromAudioSampleBuffer (b, 0, length);
    return file;
}

// CPU seconds of each live thread of this process, by thread name (threads of one name summed).
std::map<juce::String, double> threadCpuByName()
{
    std::map<juce::String, double> result;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                            juce::File::findDirectories))
    {
        const auto dir = entry.getFile();
        const auto name = dir.getChildFile ("comm").loadFileAsString().trim();
        const auto ns = dir.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);
        result[name] += ns.getLargeIntValue() * 1.0e-9;
    }
    return result;
}

// Context switches of the whole process so far (every thread that still runs): how often its threads woke.
double processWakeups()
{
    double total = 0.0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                            juce::File::findDirectories))
    {
        juce::StringArray lines;
        lines.addLines (entry.getFile().getChildFile ("status").loadFileAsString());
        for (const auto& line : lines)
            if (line.startsWith ("voluntary_ctxt_switches:") || line.startsWith ("nonvoluntary_ctxt_switches:"))
                total += line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
    }
    return total;
}

void pump (double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * seconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false); // waits for the next message, as a host's loop does
}
} // namespace

static void BM_IdleEditorWhilePlaying (benchmark::State& state)
{
    // A window on screen as in a host. JUCE installs its tolerant X error handlers only for applications, and a bare
    // X server without a window manager lacks some of the atoms it asks for, so this program counts as one.
    const auto previousCreate = juce::JUCEApplicationBase::createInstance;
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("vandra-bench-" + juce::String (juce::Random().nextInt64()));
    folder.createDirectory();

    auto p = std::make_unique<VandraAudioProcessor>();
    AtomicPlayHead head;
    head.playing = state.range (0) != 0; // stopped: the host still calls every block, nothing moves
    p->setPlayHead (&head);
    p->prepareToPlay (48000.0, 512);
    p->loadingNewSample (writeLoop (folder));
    for (int n = 1; n <= 8; ++n)
        p->sliceData.slicePoints.setProperty (SliceData::sliceKey (n), (n - 1) / 8.0, nullptr);
    for (int s = 0; s < 16; ++s)
    {
        p->setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindOnOff, s), 1.0f);
        p->setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, s), (float) (s % 8));
    }
    p->getUiStateTree().setProperty ("footer_panel", 1.0, nullptr); // the pattern page with its LED
    for (auto* id : { "ptrn_chn_onoff", "ptrn_chn_inc" })
        if (auto* param = p->getValueTreeState().getParameter (id))
            param->setValueNotifyingHost (1.0f);

    std::atomic<bool> running { true };
    std::atomic<double> audioCpu { 0.0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        const double blockMs = 512.0 / 48.0;
        auto next = juce::Time::getMillisecondCounterHiRes();
        const double startCpu = threadCpuSeconds();
        while (running.load())
        {
            juce::MidiBuffer midi;
            buffer.clear();
            p->processBlock (buffer, midi);
            if (head.playing.load())
                head.ppq = head.ppq.load() + 512.0 / 24000.0;
            audioCpu = threadCpuSeconds() - startCpu;
            next += blockMs;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0.0)
                std::this_thread::sleep_for (std::chrono::microseconds ((long) (wait * 1000.0)));
        }
    });

    // CPU shares of one core over `seconds` of playing: the whole process, and the process without the audio thread.
    auto measure = [&] (double seconds, double& processShare, double& withoutAudioShare, double& messageShare,
                        double& wakeupsPerSecond) {
        const double processStart = processCpuSeconds(), audioStart = audioCpu.load(), messageStart = threadCpuSeconds();
        const double wakeupsStart = processWakeups();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        pump (seconds);
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
        const double process = processCpuSeconds() - processStart;
        processShare = process / wall;
        withoutAudioShare = (process - (audioCpu.load() - audioStart)) / wall;
        messageShare = (threadCpuSeconds() - messageStart) / wall;
        wakeupsPerSecond = (processWakeups() - wakeupsStart) / wall;
    };

    pump (1.0); // the sample loads
    double closedProcess = 0.0, closedRest = 0.0, closedMessage = 0.0, closedWakeups = 0.0;
    measure (10.0, closedProcess, closedRest, closedMessage, closedWakeups);

    // The framework's floor: an empty window of the editor's size, on screen as the editor will be.
    double emptyProcess = 0.0, emptyRest = 0.0, emptyMessage = 0.0, emptyWakeups = 0.0;
    {
        juce::Component empty;
        empty.setOpaque (true);
        empty.setSize (VandraAudioProcessorEditor::baseWidth, VandraAudioProcessorEditor::baseHeight);
        empty.setVisible (true);
        empty.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        pump (1.0);
        measure (10.0, emptyProcess, emptyRest, emptyMessage, emptyWakeups);
        empty.removeFromDesktop();
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditor());
    editor->setVisible (true);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    pump (1.0); // the window settles

    for (auto _ : state)
    {
        double openProcess = 0.0, openRest = 0.0, openMessage = 0.0, openWakeups = 0.0;
        const auto threadsBefore = threadCpuByName();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        measure (10.0, openProcess, openRest, openMessage, openWakeups);
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
        const auto threadsAfter = threadCpuByName();

        state.counters["open_process_core_share"] = openProcess;
        state.counters["closed_process_core_share"] = closedProcess;
        state.counters["open_without_audio_core_share"] = openRest;
        state.counters["closed_without_audio_core_share"] = closedRest;
        // What the open editor adds: message thread work, the meter thread and painting.
        state.counters["editor_core_share"] = openRest - closedRest;
        // What an empty window of the same size adds (the framework's floor on this system).
        state.counters["empty_window_core_share"] = emptyRest - closedRest;
        state.counters["open_message_thread_core_share"] = openMessage;
        // Thread wake-ups per second that the open editor and the empty window add: on a loaded machine the
        // steadier measure of the two, as each costs a context switch whatever it then does.
        state.counters["editor_wakeups_per_s"] = openWakeups - closedWakeups;
        state.counters["empty_window_wakeups_per_s"] = emptyWakeups - closedWakeups;
        for (const auto& [name, seconds] : threadsAfter)
        {
            const auto before = threadsBefore.find (name);
            const double share = (seconds - (before != threadsBefore.end() ? before->second : 0.0)) / wall;
            if (name == "JUCE Timer")
                state.counters["open_timer_thread_core_share"] = share;
            else if (name == "Meter Thread")
                state.counters["open_meter_thread_core_share"] = share;
        }
        state.counters["meter_level_left"] = p->meterL.getLevel();
    }

    running = false;
    audio.join();
    editor->removeFromDesktop();
    juce::JUCEApplicationBase::createInstance = previousCreate;
    editor.reset();
    p.reset();
    folder.deleteRecursively();
}
BENCHMARK (BM_IdleEditorWhilePlaying)->ArgName ("playing")->Arg (1)->Arg (0)->Iterations (1)->Unit (benchmark::kMillisecond);
