#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/SampleLoader.h"
#include "engine/Vandra_MainEngine.h"

#include <cmath>

namespace
{
// A 120 s stereo 44.1 kHz WAV of decaying tone hits, made once per process.
struct LongSample
{
    LongSample()
    {
        juce::AudioBuffer<float> b (2, 44100 * 120);
        b.clear();
        juce::Random random (11);
        for (int start = 1000; start < b.getNumSamples(); start += 11025)
        {
            const double freq = 200.0 + random.nextFloat() * 4000.0;
            for (int i = 0; i < 8000 && start + i < b.getNumSamples(); ++i)
            {
                const float v = 0.6f * std::exp (-i / 1500.0f) * (float) std::sin (6.283185307 * freq * i / 44100.0);
                b.setSample (0, start + i, v);
                b.setSample (1, start + i, 0.8f * v);
            }
        }

        file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("vandra-bench-long", ".wav");
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));
        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
        }
    }

    ~LongSample() { file.deleteFile(); }

    juce::File file;
};

LongSample& longSample()
{
    static LongSample sample;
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
