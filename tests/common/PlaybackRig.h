#pragma once

#include "core/PluginProcessor.h"
#include "engine/Vandra_MainEngine.h"
#include "ProcessorWaits.h"
#include "TestFiles.h"

#include <cmath>

// A host transport the tests move by hand.
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setPpqPosition (ppq);
        info.setTimeInSamples ((juce::int64) (ppq * 60.0 / bpm * rate));
        info.setIsLooping (looping);
        if (looping)
            info.setLoopPoints (LoopPoints { loopStart, loopEnd });
        return info;
    }

    double bpm = 120.0, rate = 48000.0, ppq = 0.0, loopStart = 0.0, loopEnd = 0.0;
    bool playing = false, looping = false;
};

// The whole processor driven like a host: prepare, a play head, blocks, and the message loop between them.
struct PlaybackRig
{
    explicit PlaybackRig (double sampleRate = 48000.0, int blockSize = 512) : rate (sampleRate), block (blockSize)
    {
        head.rate = rate;
        p.setPlayHead (&head);
        p.prepareToPlay (rate, block);
    }

    // Renders `numSamples` with the transport moving when playing; appends both channels.
    void render (int numSamples, juce::MidiBuffer* midiForFirstBlock = nullptr)
    {
        int done = 0;
        while (done < numSamples)
        {
            const auto n = juce::jmin (block, numSamples - done);
            juce::AudioBuffer<float> buffer (2, n);
            juce::MidiBuffer midi;
            if (midiForFirstBlock != nullptr && done == 0)
                midi = *midiForFirstBlock;
            p.processBlock (buffer, midi);
            for (int i = 0; i < n; ++i)
            {
                left.push_back (buffer.getSample (0, i));
                right.push_back (buffer.getSample (1, i));
            }
            if (head.playing)
            {
                head.ppq += n * head.bpm / (60.0 * rate);
                if (head.looping && head.ppq >= head.loopEnd)
                    head.ppq = head.loopStart + (head.ppq - head.loopEnd);
            }
            done += n;
        }
    }

    // Runs silent blocks and the message loop until the engine is ready; false after `timeoutMs` (generous: a
    // loaded machine may take long, a fault never gets there).
    bool waitUntilReady (int timeoutMs = 30000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! p.engine->isReady())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            pumpMessages (2);
        }
        return true;
    }

    void setSlices (std::initializer_list<double> starts, double end = 1.0)
    {
        int n = 1;
        for (auto s : starts)
            p.sliceData.slicePoints.setProperty (SliceData::sliceKey (n++), s, nullptr);
        p.sliceData.slicePoints.setProperty ("sliceEnd", end, nullptr);
    }

    // Steps 1..count on with slices 0..count-1, the rest off.
    void playStepsInOrder (int count)
    {
        for (int s = 0; s < 16; ++s)
        {
            p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindOnOff, s), s < count ? 1.0f : 0.0f);
            p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, s), (float) (s % 32));
        }
    }

    void clearOutput() { left.clear(); right.clear(); }

    double rate;
    int block;
    FakePlayHead head;
    VandraAudioProcessor p;
    std::vector<float> left, right;
};

// Writes four equal plateaus at 0.1, 0.2, 0.3 and 0.4 (2 s at `rate`).
inline bool writePlateaus (const juce::File& f, double rate)
{
    const int length = (int) (2.0 * rate);
    return writeWav (f, rate, 1, length, [length] (int, int i) { return 0.1f * (float) (1 + (4 * i) / length); });
}

// A 48 kHz rig with the plateau sample in a temp folder of its own.
struct PlateauSampleRig : PlaybackRig
{
    explicit PlateauSampleRig (int blockSize = 512) : PlaybackRig (48000.0, blockSize) {}

    // Writes and loads the plateaus and cuts them into four equal slices; false where the file can't be
    // written or the engine never gets ready.
    bool loadPlateaus()
    {
        if (! writePlateaus (wav, 48000.0))
            return false;
        p.loadingNewSample (wav);
        if (! waitUntilReady())
            return false;
        setSlices ({ 0.0, 0.25, 0.5, 0.75 });
        return true;
    }

    TempFolder tmp;
    juce::File wav = tmp.file ("plateaus.wav");
};

// Writes and loads 2 s of stereo material that differs at every sample (a sweep over a fast sine), so any shift
// in time shows in the output, and cuts it into eight uneven slices. False where the file could not be written
// or the engine never got ready.
inline bool loadSweepMaterial (PlaybackRig& rig, const juce::File& wav)
{
    const bool written = writeWav (wav, 48000.0, 2, 96000, [] (int c, int i) {
        const double t = i / 48000.0;
        return (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + 300.0 * t) * t + c)
                        + 0.1 * std::sin (0.37 * i));
    });
    rig.p.loadingNewSample (wav);
    const bool ready = rig.waitUntilReady();
    rig.setSlices ({ 0.0, 0.1, 0.22, 0.35, 0.5, 0.61, 0.75, 0.9 });
    return written && ready;
}

// What a render gave: both channels and the engine's note-ons at their samples.
struct RenderedNotes
{
    // Appends one processed block of `n` samples that started at sample `start`.
    void append (VandraAudioProcessor& p, const juce::AudioBuffer<float>& buffer, int n, juce::int64 start)
    {
        for (const auto m : p.engine->getLastBlockNotes())
            if (m.getMessage().isNoteOn())
                noteOns.emplace_back (start + m.samplePosition, m.getMessage().getNoteNumber());
        for (int i = 0; i < n; ++i)
        {
            left.push_back (buffer.getSample (0, i));
            right.push_back (buffer.getSample (1, i));
        }
    }

    std::vector<float> left, right;
    std::vector<std::pair<juce::int64, int>> noteOns; // (sample, note)
};
