// Renders the slice engine alone with all eight voices busy and reports the real-time factor.
#include <benchmark/benchmark.h>
#include "core/PluginProcessor.h"
#include "engine/Vandra_MainEngine.h"
#include "../tests/common/MessagePump.h"
#include "../tests/common/TestFiles.h"

namespace
{
// A play head fixed at 174 BPM and always playing. It reports whatever ppq the loop last stored.
struct Transport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (174.0);
        info.setIsPlaying (true);
        info.setPpqPosition (ppq);
        return info;
    }
    double ppq = 0.0;
};
} // namespace

static void BM_EngineEightVoices60s (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int block = 64;
    // The loop file is created inside this TempFolder object.
    TempFolder tmp;
    const auto wav = tmp.file ("loop.wav");
    // 4 * 48000 = 192000 samples per channel. Channel 1's phase advances twice as fast as channel
    // 0's.
    writeWav (wav, rate, 2, (int) (4 * rate), [] (int c, int i) { return 0.4f * std::sin (0.01f * (float) i * (float) (c + 1)); });

    VandraAudioProcessor p;
    p.prepareToPlay (rate, block);
    auto& engine = *p.engine;
    p.loadingNewSample (wav);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double bpm = 0.0;
    bool restarted = false;
    VxEngineEventQueue queue;
    // Runs blocks and pumps messages until the loaded sample is ready, for at most 200 rounds. If
    // it is still not ready after that, the benchmark goes on anyway.
    for (int i = 0; i < 200 && ! engine.isReady(); ++i)
    {
        engine.processBlock (buffer, midi, bpm, queue, restarted, -1, -1);
        pumpMessages (2);
    }

    // Long notes that overlap: sub-divided steps, two octaves down, gates full, mono off.
    for (int n = 1; n <= 16; ++n)
        p.sliceData.slicePoints.setProperty (SliceData::sliceKey (n), (n - 1) / 16.0, nullptr);
    // Settings go to all 16 steps, with step s playing slice s.
    for (int s = 0; s < 16; ++s)
    {
        p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSubDiv, s), 3.0f);
        p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, s), (float) s);
        p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindShape, s), (float) (s * 3 % 36));
        p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindPitch, s), 24.0f); // slower, longer notes
    }
    engine.setMonoMode (false);

    Transport transport;
    // Without this, the engine would have no transport to follow.
    engine.setPlayHead (&transport);
    // 60 * 48000 / 64 = 45000 blocks per iteration.
    const int blocks = (int) (60.0 * rate) / block;
    int busiest = 0;

    for (auto _ : state)
    {
        // Reset so that each iteration replays the same 60 seconds from the start.
        transport.ppq = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            engine.processBlock (buffer, midi, bpm, queue, restarted, -1, -1);
            // Quarter notes per block: 64 * 174 / (60 * 48000) ≈ 0.00387.
            transport.ppq += block * 174.0 / (60.0 * rate);
        }
        // Counts the voices still sounding after the last block. busiest keeps the largest count
        // over all iterations.
        int active = 0;
        for (int v = 0; v < engine.getNumVoices(); ++v)
            active += engine.synth.getVoice (v)->isVoiceActive() ? 1 : 0;
        busiest = std::max (busiest, active);
    }
    state.counters["voices_active_at_end"] = busiest;
    // Each iteration renders 60 s of audio. As a rate against wall time, this gives seconds of
    // audio per second.
    state.counters["realtime_factor"] = benchmark::Counter (60.0 * (double) state.iterations(),
                                                            benchmark::Counter::kIsRate);
    // Seconds per rendered sample, shown by the framework as a time per sample.
    state.counters["time_per_sample"] = benchmark::Counter ((double) state.iterations() * blocks * block,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Two iterations of 60 s each, measured in real time.
BENCHMARK (BM_EngineEightVoices60s)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
