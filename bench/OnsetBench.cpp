#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/SampleLoader.h"
#include "engine/Vandra_MainEngine.h"
#include "BenchSamples.h"

#include <cmath>

namespace
{
// 120 s of tone hits, made once per process.
ToneHitsWav& longSample()
{
    static ToneHitsWav sample ("vandra-bench-long", 120, { 11, 1000, 11025, 200.0, 4000.0, 0.6f, 1500.0f, 0.8f });
    return sample;
}
} // namespace

// Decode, resample 44.1 -> 48 kHz and detect onsets: the whole load of the longest accepted sample.
static void BM_LoadLongSampleAt48k (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    VxOnsetDetector detector;
    SampleLoader loader (formats, detector);
    loader.setSpec ({ 48000.0, 512, 2 });
    loader.setFile (longSample().file);

    for (auto _ : state)
    {
        const auto result = loader.load();
        if (result != SampleLoader::Result::loaded)
            state.SkipWithError ("load failed");
        benchmark::DoNotOptimize (result);
    }
    state.counters["onsets"] = (double) detector.getOnsetList().size();
}
BENCHMARK (BM_LoadLongSampleAt48k)->Unit (benchmark::kMillisecond)->Iterations (3);

namespace
{
// A field of /proc/self/status in kB (VmRSS, VmHWM), or -1.
double statusKb (const char* field)
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    for (auto line : juce::StringArray::fromLines (status))
        if (line.startsWith (field))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
    return -1.0;
}
} // namespace

// The whole engine load of the longest accepted sample (decode, resample 44.1 -> 48 kHz, onsets, voices
// rebuilt) with the memory it holds afterwards and at its peak, in MB. The 120 s stereo sample at 48 kHz is
// 46 MB; the engine keeps it once.
static void BM_EngineLoadLongSampleMemory (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    VxOnsetDetector detector;
    SliceData slices;
    juce::Value chain, pattern;
    auto file = longSample().file;

    double held = 0.0, peak = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Peak resident memory counts from here (Linux: writing 5 to clear_refs resets VmHWM).
        juce::File ("/proc/self/clear_refs").replaceWithText ("5");
        const double before = statusKb ("VmRSS:");
        state.ResumeTiming();

        {
            Vandra_MainEngine engine (formats, slices, chain, pattern, detector);
            juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };
            engine.prepare (spec);
            if (! engine.setNewSample (file))
                state.SkipWithError ("load failed");
            engine.loadNewSample();
            held = (statusKb ("VmRSS:") - before) / 1024.0;
            peak = (statusKb ("VmHWM:") - before) / 1024.0;
        }
    }
    state.counters["held_MB"] = held;
    state.counters["peak_MB"] = peak;
}
BENCHMARK (BM_EngineLoadLongSampleMemory)->Unit (benchmark::kMillisecond)->Iterations (1);

// Onset detection alone on 120 s of stereo at 48 kHz.
static void BM_OnsetDetection120s (benchmark::State& state)
{
    juce::AudioBuffer<float> b (2, 48000 * 120);
    juce::Random random (5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, (i % 12000) < 2000 ? random.nextFloat() - 0.5f : 0.0f);

    VxOnsetDetector detector;
    juce::dsp::AudioBlock<float> block (b);
    juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };

    for (auto _ : state)
        detector.process (block, spec);

    state.counters["onsets"] = (double) detector.getOnsetList().size();
}
BENCHMARK (BM_OnsetDetection120s)->Unit (benchmark::kMillisecond)->Iterations (3);
