#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// A host transport at 120 bpm and 48 kHz that another thread can start, stop and move while the audio thread reads it.
struct AtomicPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (playing.load());
        info.setPpqPosition (ppq.load());
        info.setTimeInSamples ((juce::int64) (ppq.load() * 0.5 * 48000.0));
        return info;
    }
    std::atomic<double> ppq { 0.0 };
    std::atomic<bool> playing { false };
};
