#include "engine/SampleLoader.h"

#include <cmath>
#include <filesystem>
#include <memory>

SampleLoader::SampleLoader (juce::AudioFormatManager& fm, VxOnsetDetector& detector)
    : juce::Thread ("Sample Loader"), formatManager (fm), onsetDetector (detector)
{
}

SampleLoader::~SampleLoader()
{
    stopThread (1000);
}

void SampleLoader::setFile (const juce::File& newFile)
{
    const juce::ScopedLock sl (loadLock);
    file = newFile;
}

juce::File SampleLoader::getFile() const
{
    const juce::ScopedLock sl (loadLock);
    return file;
}

void SampleLoader::setSpec (const juce::dsp::ProcessSpec& newSpec)
{
    const juce::ScopedLock sl (loadLock);
    loaderSpec = newSpec;

    const juce::ScopedLock bl (bufferLock);
    specRate = newSpec.sampleRate;
}

juce::dsp::ProcessSpec SampleLoader::getSpec() const
{
    const juce::ScopedLock sl (loadLock);
    return loaderSpec;
}

bool SampleLoader::hasAcceptedExtension (const juce::File& f)
{
    for (auto* ext : { ".wav", ".aiff", ".aif", ".mp3", ".flac", ".ogg" })
        if (f.getFileExtension().equalsIgnoreCase (ext))
            return true;

    return false;
}

bool SampleLoader::isRegularFile (const juce::File& f)
{
    std::error_code ec;
    return f.getFullPathName().isNotEmpty()
        && std::filesystem::is_regular_file (std::filesystem::path (f.getFullPathName().toStdString()), ec);
}

void SampleLoader::run()
{
    load();
}

juce::dsp::AudioBlock<float> SampleLoader::getSampleBlock()
{
    const juce::ScopedLock sl (bufferLock);

    // A buffer made for another rate would play at the wrong pitch.
    if (bufferRate != specRate || sampleBuffer == nullptr || sampleLength == 0)
        return {};

    return juce::dsp::AudioBlock<float> (*sampleBuffer).getSubBlock (0, (size_t) sampleLength);
}

std::shared_ptr<juce::AudioBuffer<float>> SampleLoader::getSharedSample()
{
    const juce::ScopedLock sl (bufferLock);
    if (bufferRate != specRate || sampleBuffer == nullptr || sampleLength == 0)
        return {};
    return sampleBuffer;
}

bool SampleLoader::hasSampleAtRate (double rate) const
{
    const juce::ScopedLock sl (bufferLock);
    return sampleBuffer != nullptr && sampleLength > 0 && bufferRate == rate;
}

SampleLoader::Result SampleLoader::load()
{
    const juce::ScopedLock sl (loadLock);
    // Sound that decays into silence passes through denormal values; without flushing them the onset
    // detection runs several times slower.
    juce::ScopedNoDenormals noDenormals;
    rebuildRequest = false;

    // One buffer, shared with the engine's sound rather than copied into it.
    auto decoded = std::make_shared<juce::AudioBuffer<float>>();
    const auto result = decodeFile (formatManager, file, loaderSpec.sampleRate, *decoded, 1);

    if (result != Result::loaded)
        return result;

    const int length = decoded->getNumSamples() - 1;
    juce::dsp::AudioBlock<float> view = juce::dsp::AudioBlock<float> (*decoded).getSubBlock (0, (size_t) length);
    onsetDetector.process (view, loaderSpec);

    {
        const juce::ScopedLock bl (bufferLock);
        std::swap (sampleBuffer, decoded);
        sampleLength = length;
        bufferRate = loaderSpec.sampleRate;
    }
    // The previous sample goes here, outside the lock (the engine's sound may still hold it).
    decoded.reset();

    if (onLoaded)
        onLoaded (view);

    return Result::loaded;
}

// A damaged float file may hold NaN, infinities or values near the float limit; any gain after them gives
// infinities that never leave the voices and effects again. NaN becomes 0 and the rest is kept within a
// bound far above full scale, so loud float files still keep their shape.
static void clampDecoded (juce::AudioBuffer<float>& buffer) noexcept
{
    constexpr float bound = 64.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* d = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            d[i] = std::isnan (d[i]) ? 0.0f : juce::jlimit (-bound, bound, d[i]);
    }
}

SampleLoader::Result SampleLoader::decodeFile (juce::AudioFormatManager& formatManager, const juce::File& source,
                                               double rate, juce::AudioBuffer<float>& out, int zeroPadding)
{
    zeroPadding = juce::jmax (0, zeroPadding);
    if (source == juce::File() || ! source.exists())
        return Result::noFile;

    if (! isRegularFile (source))
        return Result::notRegularFile;

    if (! hasAcceptedExtension (source))
        return Result::unsupportedType;

    const double engineRate = rate;
    if (! std::isfinite (engineRate) || engineRate <= 0.0)
        return Result::badEngineRate;

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (source));
    if (reader == nullptr)
        return Result::cannotDecode;

    const int numChannels = (int) reader->numChannels;
    const double fileRate = reader->sampleRate;
    const juce::int64 length = reader->lengthInSamples;

    if (numChannels < 1 || numChannels > maxChannels || ! std::isfinite (fileRate) || fileRate <= 0.0 || length < 0)
        return Result::badFormat;

    // Exactly 120 seconds is accepted.
    if ((double) length / fileRate > maxSeconds || length > maxFrames)
        return Result::tooLong;

    if (length == 0)
        return Result::empty;

    const double ratio = fileRate / engineRate;
    if (! (ratio > 0.0) || ! std::isfinite (ratio))
        return Result::badEngineRate;

    const int inLength = (int) length;

    if (ratio == 1.0)
    {
        out.setSize (numChannels, inLength + zeroPadding);
        if (zeroPadding > 0)
            out.clear (inLength, zeroPadding);
        if (! reader->read (&out, 0, inLength, 0, true, true))
            return Result::cannotDecode;
    }
    else
    {
        const double outLengthExact = (double) length / ratio;
        if (outLengthExact > (double) maxFrames)
            return Result::tooLong;

        const int outLength = (int) outLengthExact;
        if (outLength <= 0)
            return Result::empty;

        // One extra zero sample feeds the last outputs that reach past the end of the file.
        juce::AudioBuffer<float> input (numChannels, inLength + 1);
        input.clear (inLength, 1);
        if (! reader->read (&input, 0, inLength, 0, true, true))
            return Result::cannotDecode;

        if (reader->usesFloatingPointData)
            clampDecoded (input);

        out.setSize (numChannels, outLength + zeroPadding);
        if (zeroPadding > 0)
            out.clear (outLength, zeroPadding);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            juce::LagrangeInterpolator interpolator;
            interpolator.reset();
            interpolator.process (ratio, input.getReadPointer (ch), out.getWritePointer (ch), outLength,
                                  inLength + 1, 0);
        }
    }

    if (reader->usesFloatingPointData)
        clampDecoded (out);

    return Result::loaded;
}
