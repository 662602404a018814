// The whole processor as a host runs it: the engine with eight busy voices, all seven effects with settings away
// from their defaults and the output stage with its limiter, at 48 kHz, for several host block sizes. Reports the
// real-time factor (seconds of audio per second of this thread's CPU), nanoseconds per sample and the number of
// voices sounding.
#include <benchmark/benchmark.h>

#include "../tests/common/BusyPattern.h"

#include <ctime>

namespace
{
double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1.0e-9 * (double) ts.tv_nsec;
}

// The measured call, on its own so that a profiler can count just these blocks
// (valgrind --tool=callgrind --toggle-collect='*measuredBlock*').
__attribute__ ((noinline)) void measuredBlock (VandraAudioProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    p.processBlock (buffer, midi);
}

int activeVoices (VandraAudioProcessor& p)
{
    int n = 0;
    for (int v = 0; v < p.engine->getNumVoices(); ++v)
        n += p.engine->synth.getVoice (v)->isVoiceActive() ? 1 : 0;
    return n;
}
} // namespace

static void BM_WholeProcessor (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    const int block = (int) state.range (0);
    PlaybackRig rig (rate, block);
    TempFolder tmp;
    if (! busy_pattern::setUp (rig, tmp.file ("material.wav")))
    {
        state.SkipWithError ("sample did not load");
        return;
    }

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const double beatsPerSample = rig.head.bpm / (60.0 * rate);
    auto runBlock = [&] {
        midi.clear();
        measuredBlock (rig.p, buffer, midi);
        rig.head.ppq += block * beatsPerSample;
    };

    // Past the first bar, so that all voices have notes and the effect tails are running.
    for (int i = 0; i < (int) (2.0 * rate) / block; ++i)
    {
        rig.p.processBlock (buffer, midi);
        rig.head.ppq += block * beatsPerSample;
    }

    double samples = 0.0, voiceSum = 0.0, voiceChecks = 0.0;
    const double start = threadCpuSeconds();
    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        samples += block;
        if (((juce::int64) samples & 4095) < block)
        {
            voiceSum += activeVoices (rig.p);
            voiceChecks += 1.0;
        }
    }
    const double cpu = threadCpuSeconds() - start;
    if (cpu > 0.0 && samples > 0.0)
    {
        state.counters["rt_factor"] = samples / rate / cpu;
        state.counters["ns_per_sample"] = 1.0e9 * cpu / samples;
    }
    if (voiceChecks > 0.0)
        state.counters["mean_voices"] = voiceSum / voiceChecks;
}
BENCHMARK (BM_WholeProcessor)->ArgName ("block")->Arg (1)->Arg (32)->Arg (64)->Arg (512)->Arg (4096)->MinTime (1.0);

// Fixed amounts of audio (0.1 s at block 1, 1 s at block 512) for instruction counts under a profiler.
BENCHMARK (BM_WholeProcessor)->Name ("BM_WholeProcessorFixed")->ArgName ("block")->Arg (1)->Iterations (4800);
BENCHMARK (BM_WholeProcessor)->Name ("BM_WholeProcessorFixed")->ArgName ("block")->Arg (32)->Iterations (1500);
BENCHMARK (BM_WholeProcessor)->Name ("BM_WholeProcessorFixed")->ArgName ("block")->Arg (512)->Iterations (94);
BENCHMARK (BM_WholeProcessor)->Name ("BM_WholeProcessorFixed")->ArgName ("block")->Arg (4096)->Iterations (12);
