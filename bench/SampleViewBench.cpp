#include <benchmark/benchmark.h>

#include "core/PluginProcessor.h"
#include "gui/editor/VxAudioThumb.h"
#include "BenchSamples.h"

#include <cmath>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// 120 s of tone hits, made once per process.
ToneHitsWav& longStereoSample()
{
    static ToneHitsWav sample ("vandra-bench-view", 120, { 5, 500, 9000, 100.0, 3000.0, 0.7f, 2000.0f, -0.6f });
    return sample;
}

// Runs the message loop until the view's thumbnail holds the whole file.
bool waitUntilLoaded (VxSliceEditor& view)
{
    auto& thumb = view.getThumbnailComponent().thumbnail;
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (! (thumb.getNumChannels() > 0 && thumb.isFullyLoaded()))
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

struct ViewModel
{
    SliceData slices;
    VxOnsetDetector detector;
    juce::Value path;
};

// One paint of the whole sample view (waveform, markers, control row) at 1160 x 190, the SLICER page's size.
void BM_SampleViewPaint (benchmark::State& state)
{
    const double zoom = (double) state.range (0);
    ViewModel model;
    model.path = longStereoSample().file.getFullPathName();
    VxSliceEditor view (model.slices, model.path, [] { return std::vector<float> { 0.2f, 0.6f }; }, model.detector);
    view.setBounds (0, 0, 1160, 190);
    view.zoomLabel.setText (juce::String (zoom), juce::sendNotificationSync);
    if (! waitUntilLoaded (view))
    {
        state.SkipWithError ("thumbnail did not load");
        return;
    }

    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_SampleViewPaint)->Arg (1)->Arg (50)->Unit (benchmark::kMillisecond);

// From a new sample path to a drawn waveform: a fresh view (its own empty thumbnail cache) reads the whole
// 120 s file and paints once.
void BM_SamplePathToDrawnThumbnail (benchmark::State& state)
{
    const auto file = longStereoSample().file;
    ViewModel model;
    juce::Image image (juce::Image::ARGB, 1160, 190, true);
    for (auto _ : state)
    {
        state.PauseTiming();
        model.path = juce::String();
        auto view = std::make_unique<VxSliceEditor> (model.slices, model.path, [] { return std::vector<float>(); },
                                                     model.detector);
        view->setBounds (0, 0, 1160, 190);
        state.ResumeTiming();

        model.path = file.getFullPathName();
        if (! waitUntilLoaded (*view))
        {
            state.SkipWithError ("thumbnail did not load");
            return;
        }
        juce::Graphics g (image);
        view->paintEntireComponent (g, false);

        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_SamplePathToDrawnThumbnail)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
