// Loading the longest accepted sample as the user does (decode, resample to the engine rate, onsets, voices
// rebuilt), against a reference: sox resampling the same file to the engine rate plus aubioonset on the same
// file, both run as child processes. Wall clock, interleaved rounds, median and best of each. Skipped when
// either tool is not on PATH.
#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/Vandra_MainEngine.h"
#include "BenchSamples.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr double engineRate = 48000.0;
constexpr int rounds = 5;

// The first executable of this name in PATH, or empty.
std::string findInPath (const std::string& name)
{
    const char* path = std::getenv ("PATH");
    if (path == nullptr)
        return {};

    for (auto dir : juce::StringArray::fromTokens (path, ":", ""))
    {
        if (dir.isEmpty())
            continue;
        const auto candidate = (dir + "/" + juce::String (name)).toStdString();
        if (::access (candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Runs `argv` (no shell) with stdout to `stdoutFile` and stderr discarded; the wall time in seconds, or a
// negative value when it could not start or did not exit with 0.
double runTimed (const std::vector<std::string>& argv, const std::string& stdoutFile)
{
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back (const_cast<char*> (a.c_str()));
    args.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int err = posix_spawn (&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (err != 0)
        return -1.0;

    int status = 0;
    while (::waitpid (pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1.0;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? elapsed.count() : -1.0;
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

double best (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); }
} // namespace

static void BM_LoadVsSoxAubio (benchmark::State& state)
{
    const auto sox = findInPath ("sox");
    const auto aubio = findInPath ("aubioonset");
    if (sox.empty() || aubio.empty())
    {
        state.SkipWithError ("sox or aubioonset not found on PATH: reference comparison skipped");
        return;
    }

    // 120 s of stereo 44.1 kHz tone hits every 250 ms: the load resamples to 48 kHz.
    ToneHitsWav sample ("vandra-bench-load", 120, { 23, 1000, 11025, 200.0, 4000.0, 0.6f, 1500.0f, 0.8f });
    const auto path = sample.file.getFullPathName().toStdString();
    const auto aubioOut = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("vandra-bench-aubio", ".txt");
    const auto aubioOutPath = aubioOut.getFullPathName().toStdString();

    // sox decodes and resamples to the engine rate (its default, high-quality rate effect) into the null
    // output, so it pays no write; aubioonset runs its default detector on the file as it stands.
    const std::vector<std::string> soxArgs { sox, "--no-show-progress", path, "-n", "rate",
                                             std::to_string ((int) engineRate) };
    const std::vector<std::string> aubioArgs { aubio, "-i", path };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    VxOnsetDetector detector;
    SliceData slices;
    juce::Value chain, pattern;
    Vandra_MainEngine engine (formats, slices, chain, pattern, detector);
    juce::dsp::ProcessSpec spec { engineRate, 512, 2 };
    engine.prepare (spec);

    auto file = sample.file;
    auto loadOurs = [&]() -> double {
        const auto start = std::chrono::steady_clock::now();
        if (! engine.setNewSample (file))
            return -1.0;
        engine.loadNewSample();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count();
    };

    std::vector<double> ours, soxTimes, aubioTimes;
    for (auto _ : state)
    {
        ours.clear();
        soxTimes.clear();
        aubioTimes.clear();

        // One unmeasured round brings the file and the programs into the page cache.
        for (int r = 0; r <= rounds; ++r)
        {
            const double o = loadOurs();
            const double s = runTimed (soxArgs, "/dev/null");
            const double a = runTimed (aubioArgs, aubioOutPath);
            if (o < 0.0 || s < 0.0 || a < 0.0)
            {
                state.SkipWithError (o < 0.0 ? "Vandra's load failed" : "a reference tool failed");
                aubioOut.deleteFile();
                return;
            }
            if (r == 0)
                continue;
            ours.push_back (o);
            soxTimes.push_back (s);
            aubioTimes.push_back (a);
        }
        state.SetIterationTime (median (ours));
    }

    const double reference = median (soxTimes) + median (aubioTimes);
    state.counters["ours_ms"] = 1000.0 * median (ours);
    state.counters["sox_ms"] = 1000.0 * median (soxTimes);
    state.counters["aubio_ms"] = 1000.0 * median (aubioTimes);
    state.counters["ratio"] = median (ours) / reference;
    state.counters["ratio_best"] = best (ours) / (best (soxTimes) + best (aubioTimes));
    state.counters["onsets"] = (double) detector.getOnsetList().size();
    state.counters["aubio_onsets"] = (double) juce::StringArray::fromLines (aubioOut.loadFileAsString().trim()).size();
    aubioOut.deleteFile();
}
BENCHMARK (BM_LoadVsSoxAubio)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
