#include <benchmark/benchmark.h>

#include "fx/Vandra_MainOutProc.h"
#include "fx/vxFxMainEngine.h"

#include <cmath>
#include <ctime>

// Cost of the whole effect path as the processor runs it: the chain with all seven nodes on, then the
// output stage with its limiter. Each run reports nanoseconds per sample, the share of one core that
// real-time playback at that rate takes, and the real-time factor (seconds of audio per second of CPU).

namespace
{
const char* const nodeNames[VxProcChain::numNodes] { "eq", "comp", "lofi", "drive", "comb", "delay", "reverb" };

// A few seconds of program-like material (a tone with noise and short bursts) that blocks are cut from.
juce::AudioBuffer<float> makeSource (double sampleRate)
{
    const int n = (int) (2.0 * sampleRate);
    juce::AudioBuffer<float> b (2, n);
    juce::Random rng (17);
    for (int i = 0; i < n; ++i)
    {
        const float burst = (i % (int) (0.25 * sampleRate)) < (int) (0.02 * sampleRate) ? 0.5f : 0.05f;
        for (int c = 0; c < 2; ++c)
        {
            const float tone = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / sampleRate + c);
            b.setSample (c, i, tone + burst * (2.0f * rng.nextFloat() - 1.0f));
        }
    }
    return b;
}

// The effect engine and the output stage, prepared and switched on as a running plug-in has them.
struct FullPath
{
    FullPath (double rate, int blockSize) : sampleRate (rate), source (makeSource (rate)), buffer (2, blockSize)
    {
        for (int k = 0; k < VxProcChain::numNodes; ++k)
            if (auto* node = fx.chain.getNodeProcessor (k))
                node->setPlayConfigDetails (2, 2, rate, blockSize);
        fx.chain.setPlayConfigDetails (2, 2, rate, blockSize);
        fx.prepareFxEngine (rate, blockSize);
        out.prepareToPlay (rate, blockSize);

        // Every node parameter at its default, as a fresh instance's state gives them, then all nodes on.
        for (int k = 0; k < VxProcChain::numNodes; ++k)
            if (auto* node = fx.chain.getNodeProcessor (k))
                for (auto* p : node->getParameters())
                    p->setValueNotifyingHost (p->getDefaultValue());
        for (int k = 0; k < VxProcChain::numNodes; ++k)
            fx.fxChainParameterChanged (fx.paramIds[(size_t) k][0], 1.0f);

        out.parameterChanged ("out_limit", 1.0f);
        out.parameterChanged ("out_width", 1.2f);
        out.parameterChanged ("out_gain", 3.0f);
    }

    // Copies the next block of the source (or silence) into the work buffer.
    void nextInput (bool silent)
    {
        const int n = buffer.getNumSamples();
        if (silent)
        {
            buffer.clear();
            return;
        }
        const int total = source.getNumSamples();
        for (int done = 0; done < n;)
        {
            const int len = juce::jmin (n - done, total - readPos);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, done, source, c, readPos, len);
            done += len;
            readPos = (readPos + len) % total;
        }
    }

    // One block through the chain and the output stage, as the processor's block does it.
    void processBlock()
    {
        juce::ScopedNoDenormals noDenormals;
        juce::dsp::AudioBlock<float> block (buffer);
        fx.processFxEngine (block, midi, 120.0, false);
        out.processBlock (buffer, midi);
    }

    double sampleRate;
    juce::AudioBuffer<float> source;
    int readPos = 0;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    vxFxMainEngine fx;
    Vandra_MainOutProc out;
};

// CPU time of this thread in seconds.
double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1.0e-9 * (double) ts.tv_nsec;
}

// Plain counters from this thread's CPU time, so that a busy machine's preemption does not count.
void reportCost (benchmark::State& state, double cpuSeconds, double samples, double sampleRate)
{
    if (samples <= 0.0 || cpuSeconds <= 0.0)
        return;
    const double audioSeconds = samples / sampleRate;
    state.counters["ns_per_sample"] = 1.0e9 * cpuSeconds / samples;
    state.counters["core_pct"] = 100.0 * cpuSeconds / audioSeconds;
    state.counters["rt_factor"] = audioSeconds / cpuSeconds;
}

// The full path: all seven nodes on, output stage with limiter.
void BM_FullChain (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    FullPath path (rate, blockSize);

    // Past the on ramps and the delay's first duck.
    for (int i = 0; i < (int) (0.5 * rate) / blockSize; ++i)
    {
        path.nextInput (false);
        path.processBlock();
    }

    double samples = 0.0;
    const double start = threadCpuSeconds();
    for (auto _ : state)
    {
        path.nextInput (false);
        path.processBlock();
        benchmark::DoNotOptimize (path.buffer.getReadPointer (0));
        samples += blockSize;
    }
    reportCost (state, threadCpuSeconds() - start, samples, rate);
}

// One node alone, on the same material, as the chain calls it (after its on ramp).
void BM_Node (benchmark::State& state)
{
    const int index = (int) state.range (0);
    const double rate = (double) state.range (1);
    const int blockSize = (int) state.range (2);
    FullPath path (rate, blockSize);
    auto* node = path.fx.chain.getNodeProcessor (index);
    if (node == nullptr)
    {
        state.SkipWithError ("node missing");
        return;
    }
    state.SetLabel (nodeNames[index]);

    for (int i = 0; i < (int) (0.5 * rate) / blockSize; ++i)
    {
        path.nextInput (false);
        juce::dsp::AudioBlock<float> block (path.buffer);
        node->processBlock (block, path.midi);
    }

    double samples = 0.0;
    const double start = threadCpuSeconds();
    for (auto _ : state)
    {
        path.nextInput (false);
        juce::ScopedNoDenormals noDenormals;
        juce::dsp::AudioBlock<float> block (path.buffer);
        node->processBlock (block, path.midi);
        benchmark::DoNotOptimize (path.buffer.getReadPointer (0));
        samples += blockSize;
    }
    reportCost (state, threadCpuSeconds() - start, samples, rate);
}

// The output stage alone (width, gain, limiter, level).
void BM_OutputStageWithLimiter (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    FullPath path (rate, blockSize);

    double samples = 0.0;
    const double start = threadCpuSeconds();
    for (auto _ : state)
    {
        path.nextInput (false);
        juce::ScopedNoDenormals noDenormals;
        path.out.processBlock (path.buffer, path.midi);
        benchmark::DoNotOptimize (path.buffer.getReadPointer (0));
        samples += blockSize;
    }
    reportCost (state, threadCpuSeconds() - start, samples, rate);
}

// Two seconds of material, then ten seconds of silence: the tails (reverb, delay, comb, filters) decay
// towards zero, where denormal numbers would make every sample far slower. Reports the cost per sample
// while the input plays, over the whole tail and in its slowest second.
void BM_FullChainTenSecondTail (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    const int blocksPerSecond = (int) std::ceil (rate / blockSize);

    double active = 0.0, tail = 0.0, worstSecond = 0.0;
    double activeSamples = 0.0, tailSamples = 0.0;

    for (auto _ : state)
    {
        FullPath path (rate, blockSize);

        const double t0 = threadCpuSeconds();
        for (int i = 0; i < 2 * blocksPerSecond; ++i)
        {
            path.nextInput (false);
            path.processBlock();
        }
        active += threadCpuSeconds() - t0;
        activeSamples += 2.0 * blocksPerSecond * blockSize;

        for (int second = 0; second < 10; ++second)
        {
            const double s0 = threadCpuSeconds();
            for (int i = 0; i < blocksPerSecond; ++i)
            {
                path.nextInput (true);
                path.processBlock();
            }
            const double t = threadCpuSeconds() - s0;
            tail += t;
            worstSecond = juce::jmax (worstSecond, t / (blocksPerSecond * blockSize));
            benchmark::DoNotOptimize (path.buffer.getReadPointer (0));
        }
        tailSamples += 10.0 * blocksPerSecond * blockSize;
    }

    const double activePerSample = active / activeSamples;
    state.counters["active_ns_per_sample"] = 1.0e9 * activePerSample;
    state.counters["tail_ns_per_sample"] = 1.0e9 * tail / tailSamples;
    state.counters["worst_tail_second_ns_per_sample"] = 1.0e9 * worstSecond;
    state.counters["worst_tail_over_active"] = worstSecond / activePerSample;
}
} // namespace

BENCHMARK (BM_FullChain)
    ->ArgNames ({ "rate", "block" })
    ->ArgsProduct ({ { 44100, 48000 }, { 32, 64, 256, 1024 } })
    ->MinTime (0.3);

BENCHMARK (BM_Node)
    ->ArgNames ({ "node", "rate", "block" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6 }, { 44100, 48000 }, { 32, 64, 256, 1024 } })
    ->MinTime (0.1);

BENCHMARK (BM_OutputStageWithLimiter)
    ->ArgNames ({ "rate", "block" })
    ->ArgsProduct ({ { 44100, 48000 }, { 32, 64, 256, 1024 } })
    ->MinTime (0.1);

BENCHMARK (BM_FullChainTenSecondTail)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 48000, 256 })
    ->Iterations (2)
    ->Unit (benchmark::kMillisecond);
