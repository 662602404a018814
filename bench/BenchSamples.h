#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

// A long stereo 44.1 kHz WAV of decaying tone hits at random pitches, written to a
// temporary file and deleted again with the object.
struct ToneHitsWav
{
    struct Shape
    {
        int seed;
        int firstHit;     // sample of the first hit
        int hitSpacing;   // samples between hits
        double lowestHz;  // pitches lie in [lowestHz, lowestHz + spreadHz)
        double spreadHz;
        float gain;
        float decaySamples;
        float rightGain;  // right channel = rightGain * left
    };

    ToneHitsWav (const char* name, int seconds, const Shape& s)
    {
        juce::AudioBuffer<float> b (2, 44100 * seconds);
        b.clear();
        juce::Random random (s.seed);
        for (int start = s.firstHit; start < b.getNumSamples(); start += s.hitSpacing)
        {
            const double freq = s.lowestHz + random.nextFloat() * s.spreadHz;
            for (int i = 0; i < 8000 && start + i < b.getNumSamples(); ++i)
            {
                const float v = s.gain * std::exp (-i / s.decaySamples) * (float) std::sin (6.283185307 * freq * i / 44100.0);
                b.setSample (0, start + i, v);
                b.setSample (1, start + i, s.rightGain * v);
            }
        }

        file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, ".wav");
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));
        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
        }
    }

    ~ToneHitsWav() { file.deleteFile(); }

    juce::File file;
};
