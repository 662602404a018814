#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/VxExactFft.h"

#include <atomic>
#include <utility>
#include <vector>

// Spectral-flux onset detection over the loaded sample: mono mix, 300 Hz high-pass, 1024-sample frames,
// peaks of the positive spectral change above a local average, thinned to 30 ms and moved back to a quiet
// point before the attack. Runs on the loading thread, never on the audio thread.
class VxOnsetDetector
{
public:
    using Onset = std::pair<float, int>; // strength, sample position
    using OnsetList = std::vector<Onset>;

    static constexpr int fftOrder = 10;
    static constexpr int frameSize = 1 << fftOrder;

    VxOnsetDetector();

    // Analyses the whole sample (one or two channels) at the processing spec's sample rate and replaces the onset list.
    // An empty block keeps the previous list.
    void process (const juce::dsp::AudioBlock<float>& block, const juce::dsp::ProcessSpec& spec);

    // The onsets of the last analysis, strongest first (equal strengths: later position first).
    OnsetList getOnsetList() const;

    double getAnalysedLength() const noexcept { return analysedLength.load(); }

    // Length in samples of the last analysed block (0 before the first analysis); onset positions count in it.
    std::atomic<double> analysedLength { 0.0 };

private:
    juce::dsp::FFT fft { fftOrder };
    VxExactFft<fftOrder> exactFft;
    juce::AudioBuffer<float> spectrum { 1, 2 * frameSize };
    juce::AudioBuffer<float> prevSpectrum { 1, 2 * frameSize };
    juce::AudioBuffer<float> frameBuf { 1, frameSize };

    // The list is rewritten on the loading thread and copied on the message thread.
    OnsetList onsets;
    mutable juce::SpinLock onsetLock;

    float sampleRate = 1000.0f;
    float inverseSampleRate = 1.0f / 1000.0f;
    float hpState[2] {};
    float hpCoef = 0.0f;
    float hpCutoff = 10.0f;

    // Kaiser with beta 0, normalised: every factor is 1, so frames keep their shape.
    juce::dsp::WindowingFunction<float> window { (size_t) frameSize,
                                                 juce::dsp::WindowingFunction<float>::kaiser, true, 0.0f };
    bool windowIsIdentity = false;

    JUCE_DECLARE_NON_COPYABLE (VxOnsetDetector)
};
