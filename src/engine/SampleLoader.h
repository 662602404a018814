#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <functional>
#include <memory>

#include "engine/VxOnsetDetector.h"

// Reads the engine's sample: decodes the file, resamples it to the engine rate with five-point Lagrange
// interpolation and runs onset detection on the result. The thread itself runs once, when its owner starts
// it with no file set; every real load runs on the thread that asks for it (never the audio thread).
class SampleLoader : public juce::Thread
{
public:
    enum class Result
    {
        loaded,
        noFile,             // no file set, or it does not exist
        notRegularFile,     // a folder, a pipe, a device...
        unsupportedType,    // not one of the accepted extensions
        cannotDecode,       // no format reads it, or the read failed
        badFormat,          // no channels, more than 8, or an unusable sample rate
        tooLong,            // more than 120 seconds
        empty,              // decodes to no samples
        badEngineRate,      // the engine rate is not a usable number
        stopped             // the decoding thread was asked to exit before the read ended
    };

    static constexpr double maxSeconds = 120.0;
    static constexpr int maxChannels = 8;
    // Frame counts above this come only from damaged headers (120 s at 384 kHz).
    static constexpr juce::int64 maxFrames = (juce::int64) 120 * 384000;

    SampleLoader (juce::AudioFormatManager& formatManager, VxOnsetDetector& onsetDetector);
    ~SampleLoader() override;

    // The file to load next.
    void setFile (const juce::File& newFile);
    juce::File getFile() const;

    // A copy of the engine's sample rate, block size and channel count. The buffer of an earlier rate is
    // no longer handed out (it would play at the wrong pitch) until a load at the new rate succeeds.
    void setSpec (const juce::dsp::ProcessSpec& newSpec);
    juce::dsp::ProcessSpec getSpec() const;

    // Loads the file set last. On any refusal the current sample and the onsets stay as they were.
    Result load();

    // The thread's entry point; the engine also calls it directly on its own thread.
    void run() override;

    // A view of the loaded sample at the engine rate; empty before the first load and after a rate change
    // that no load has followed. Valid while getBufferLock() is held or until the next load.
    juce::dsp::AudioBlock<float> getSampleBlock();

    // The loaded sample itself, shared rather than copied: one zero sample longer than the sample, so
    // interpolation past the end reads silence. Null when getSampleBlock would be empty.
    std::shared_ptr<juce::AudioBuffer<float>> getSharedSample();

    // True when the buffer was made for `rate` (a prepare at that rate needs no new decode).
    bool hasSampleAtRate (double rate) const;
    const juce::CriticalSection& getBufferLock() const noexcept { return bufferLock; }

    static bool hasAcceptedExtension (const juce::File& f);
    // A regular file (not a folder, pipe or device, which could block or never end) with a sample extension.
    static bool isRegularFile (const juce::File& f);
    static bool isUsableSampleFile (const juce::File& f) { return isRegularFile (f) && hasAcceptedExtension (f); }

    // Decodes `source` and converts it to `rate` into `out`, which holds the sample (followed by
    // `zeroPadding` zero samples) only when the result is `loaded`. The browser preview decodes with it too.
    // With `exitWith`, the read stops between blocks once that thread is asked to exit.
    static Result decodeFile (juce::AudioFormatManager& formatManager, const juce::File& source, double rate,
                              juce::AudioBuffer<float>& out, int zeroPadding = 0, const juce::Thread* exitWith = nullptr);

    // Frames read at once: a stop request is seen between them.
    static constexpr int readBlockFrames = 16384;

    // Called on the loading thread after each successful load, with the new sample's view (the engine keeps
    // it and starts its rebuild timer).
    std::function<void (juce::dsp::AudioBlock<float>)> onLoaded;

    // Set when a loaded sample waits for the synthesiser rebuild.
    std::atomic<bool> rebuildRequest { false };

private:

    juce::AudioFormatManager& formatManager;

    // Serialises loads from the message thread and the host's preparing thread.
    juce::CriticalSection loadLock;
    // Guards the sample buffer against a rebuild reading it while a load swaps it.
    juce::CriticalSection bufferLock;

    // The engine's rate until the first prepare.
    juce::dsp::ProcessSpec loaderSpec { 48000.0, 10, 2 };
    juce::File file;
    std::shared_ptr<juce::AudioBuffer<float>> sampleBuffer; // the sample and one zero sample
    int sampleLength = 0;
    double bufferRate = 0.0;  // the rate sampleBuffer was made for
    double specRate = 48000.0; // loaderSpec's rate, readable under bufferLock alone
    VxOnsetDetector& onsetDetector;

    JUCE_DECLARE_NON_COPYABLE (SampleLoader)
};
