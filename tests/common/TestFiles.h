#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <functional>

// A folder name no other test process picks at the same moment (ctest runs tests as parallel processes).
inline juce::File uniqueTempFolder (const juce::String& prefix)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    return base.getNonexistentChildFile (prefix + "-" + juce::String (juce::Time::getHighResolutionTicks())
                                             + "-" + juce::String::toHexString (juce::Random().nextInt64()),
                                         "", false);
}

// A fresh folder under the system temp folder, removed with the object.
struct TempFolder
{
    TempFolder() : dir (uniqueTempFolder ("vandra-test"))
    {
        dir.createDirectory();
    }
    ~TempFolder() { dir.deleteRecursively(); }
    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }
    juce::File dir;
};

// Writes a WAV file whose sample i of channel c is `fn (c, i)`.
inline bool writeWav (const juce::File& f, double rate, int channels, int length,
                      const std::function<float (int, int)>& fn)
{
    f.deleteFile();
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, fn (c, i));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> out (f.createOutputStream().release());
    if (out == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (out.get(), rate, (unsigned int) channels, 24, {}, 0));
    if (writer == nullptr)
        return false;
    out.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, length);
}
