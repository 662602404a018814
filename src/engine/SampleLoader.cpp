#include "engine/SampleLoader.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

SampleLoader::SampleLoader (juce::AudioFormatManager& fm, VxOnsetDetector& detector)
    : juce::Thread ("Sample Loader"), formatManager (fm), onsetDetector (detector)
{
}

SampleLoader::~SampleLoader()
{
    // Never killed: a thread killed in the host's process aborts it, and on a loaded machine a second can pass
    // before it runs at all.
    stopThread (-1);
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

    // One buffer, shared with the engine's sound rather than copied into it.
    auto decoded = std::make_shared<juce::AudioBuffer<float>>();
    const auto result = decodeFile (formatManager, file, loaderSpec.sampleRate, *decoded, 1);

    // A refused file leaves a rebuild asked for by an earlier good load in place: that sample still gets its voices.
    if (result != Result::loaded)
        return result;
    rebuildRequest = false;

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
static void clampDecoded (juce::AudioBuffer<float>& buffer, int start, int count) noexcept
{
    constexpr float bound = 64.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* d = buffer.getWritePointer (ch, start);
        for (int i = 0; i < count; ++i)
            d[i] = std::isnan (d[i]) ? 0.0f : juce::jlimit (-bound, bound, d[i]);
    }
}

static void clampDecoded (juce::AudioBuffer<float>& buffer) noexcept
{
    clampDecoded (buffer, 0, buffer.getNumSamples());
}

namespace
{
// Five-point Lagrange resampling of a stream of input blocks. Gives bit for bit what juce::LagrangeInterpolator
// gives from its reset state over the whole input followed by silence (the same read positions, the same float
// operations in the same order), but works out the weights once per output sample for all channels, in
// passes the compiler vectorises, with no call and no ring buffer per sample: the interpolator alone took
// about a third of a long load.
class LagrangeResampler
{
public:
    explicit LagrangeResampler (double speedRatio) noexcept : ratio (speedRatio) {}

    // Input samples before this many behind the end of one block can be dropped before the next.
    static constexpr int history = 5;

    // Writes outputs [done, outLength) for as long as the samples each one reads are in `in` (channel
    // pointers to input samples [inStart, inEnd)), below zero or at or past `available` (both silence).
    // Returns the new number of outputs written.
    int process (const float* const* in, int numChannels, juce::int64 inStart, juce::int64 inEnd,
                 juce::int64 available, float* const* out, int done, int outLength) noexcept
    {
        // Each pass below runs over a chunk of outputs with no dependence between them; every output still
        // sees the same float operations in the same order as one at a time.
        constexpr int chunk = 256;
        alignas (16) float offsets[chunk];
        alignas (16) float weights[20][chunk]; // four factors per point, in the interpolator's order
        alignas (16) float points[5][chunk];
        juce::int64 oldest[chunk]; // input index of the first of the five samples each output reads

        const juce::int64 readable = juce::jmin (inEnd, available);

        while (done < outLength)
        {
            const int wanted = juce::jmin (chunk, outLength - done);
            int count = 0;
            for (; count < wanted; ++count)
            {
                double p = pos;
                juce::int64 next = pushed;
                while (p >= 1.0)
                {
                    ++next;
                    p -= 1.0;
                }
                if (juce::jmin (next, available) > inEnd)
                    break; // reads a sample of a later block

                pos = p;
                pushed = next;
                offsets[count] = (float) pos;
                oldest[count] = pushed - 5;
                pos += ratio;
            }

            // Point k is scaled by (j - 2 - offset) / (j - k) for every other point j, in order of j.
            for (int i = 0; i < count; ++i)
            {
                const float offset = offsets[i];
                const float b0 = -2.0f - offset, b1 = -1.0f - offset, b2 = 0.0f - offset, b3 = 1.0f - offset,
                            b4 = 2.0f - offset;
                weights[0][i] = b1 * (1.0f / 1.0f);
                weights[1][i] = b2 * (1.0f / 2.0f);
                weights[2][i] = b3 * (1.0f / 3.0f);
                weights[3][i] = b4 * (1.0f / 4.0f);
                weights[4][i] = b0 * (1.0f / -1.0f);
                weights[5][i] = b2 * (1.0f / 1.0f);
                weights[6][i] = b3 * (1.0f / 2.0f);
                weights[7][i] = b4 * (1.0f / 3.0f);
                weights[8][i] = b0 * (1.0f / -2.0f);
                weights[9][i] = b1 * (1.0f / -1.0f);
                weights[10][i] = b3 * (1.0f / 1.0f);
                weights[11][i] = b4 * (1.0f / 2.0f);
                weights[12][i] = b0 * (1.0f / -3.0f);
                weights[13][i] = b1 * (1.0f / -2.0f);
                weights[14][i] = b2 * (1.0f / -1.0f);
                weights[15][i] = b4 * (1.0f / 1.0f);
                weights[16][i] = b0 * (1.0f / -4.0f);
                weights[17][i] = b1 * (1.0f / -3.0f);
                weights[18][i] = b2 * (1.0f / -2.0f);
                weights[19][i] = b3 * (1.0f / -1.0f);
            }

            for (int ch = 0; ch < numChannels; ++ch)
            {
                const float* block = in[ch];

                for (int i = 0; i < count; ++i)
                {
                    const juce::int64 first = oldest[i];
                    if (first >= inStart && first + 5 <= readable)
                    {
                        const float* src = block + (first - inStart);
                        for (int k = 0; k < 5; ++k)
                            points[k][i] = src[k];
                    }
                    else
                    {
                        for (int k = 0; k < 5; ++k)
                        {
                            const juce::int64 index = first + k;
                            points[k][i] = index >= 0 && index < readable ? block[index - inStart] : 0.0f;
                        }
                    }
                }

                float* o = out[ch] + done;
                for (int i = 0; i < count; ++i)
                {
                    float result = 0.0f;
                    result += (((points[0][i] * weights[0][i]) * weights[1][i]) * weights[2][i]) * weights[3][i];
                    result += (((points[1][i] * weights[4][i]) * weights[5][i]) * weights[6][i]) * weights[7][i];
                    result += (((points[2][i] * weights[8][i]) * weights[9][i]) * weights[10][i]) * weights[11][i];
                    result += (((points[3][i] * weights[12][i]) * weights[13][i]) * weights[14][i]) * weights[15][i];
                    result += (((points[4][i] * weights[16][i]) * weights[17][i]) * weights[18][i]) * weights[19][i];
                    o[i] = result;
                }
            }

            done += count;
            if (count < wanted)
                break;
        }

        return done;
    }

private:
    double ratio;
    double pos = 1.0;        // as the interpolator's sub-sample position
    juce::int64 pushed = 0;  // input samples the interpolator would have taken in
};
} // namespace

SampleLoader::Result SampleLoader::decodeFile (juce::AudioFormatManager& formatManager, const juce::File& source,
                                               double rate, juce::AudioBuffer<float>& out, int zeroPadding,
                                               const juce::Thread* exitWith)
{
    // A long read on a slow or dead disk must not hold up whoever closes the thread.
    const auto exitAsked = [exitWith] { return exitWith != nullptr && exitWith->threadShouldExit(); };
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
        for (int done = 0; done < inLength; done += readBlockFrames)
        {
            if (exitAsked())
                return Result::stopped;
            if (! reader->read (&out, done, juce::jmin (readBlockFrames, inLength - done), done, true, true))
                return Result::cannotDecode;
        }
    }
    else
    {
        const double outLengthExact = (double) length / ratio;
        if (outLengthExact > (double) maxFrames)
            return Result::tooLong;

        const int outLength = (int) outLengthExact;
        if (outLength <= 0)
            return Result::empty;

        out.setSize (numChannels, outLength + zeroPadding);
        if (zeroPadding > 0)
            out.clear (outLength, zeroPadding);

        // The file is read in blocks that stay in cache, each after the last few samples of the one before;
        // no copy of the whole file at its own rate is made.
        constexpr int blockSize = readBlockFrames;
        constexpr int keepMax = LagrangeResampler::history;
        juce::AudioBuffer<float> input (numChannels, keepMax + blockSize);
        std::vector<const float*> inputPointers ((size_t) numChannels);
        std::vector<float*> outputPointers ((size_t) numChannels);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            inputPointers[(size_t) ch] = input.getReadPointer (ch);
            outputPointers[(size_t) ch] = out.getWritePointer (ch);
        }

        LagrangeResampler resampler (ratio);
        juce::int64 inStart = 0, inEnd = 0; // input holds file samples [inStart, inEnd)
        int done = 0;
        while (done < outLength)
        {
            if (inEnd < length)
            {
                if (exitAsked())
                    return Result::stopped;
                const int keep = (int) juce::jmin ((juce::int64) keepMax, inEnd - inStart);
                const int held = (int) (inEnd - inStart);
                for (int ch = 0; ch < numChannels; ++ch)
                {
                    auto* d = input.getWritePointer (ch);
                    std::copy (d + held - keep, d + held, d);
                }
                inStart = inEnd - keep;

                const int count = (int) juce::jmin ((juce::int64) blockSize, length - inEnd);
                if (! reader->read (&input, keep, count, inEnd, true, true))
                    return Result::cannotDecode;
                if (reader->usesFloatingPointData)
                    clampDecoded (input, keep, count);
                inEnd += count;
            }

            done = resampler.process (inputPointers.data(), numChannels, inStart, inEnd, length,
                                      outputPointers.data(), done, outLength);
            if (inEnd >= length)
                break; // with the whole file read, the last call wrote every output
        }
        jassert (done == outLength);
    }

    if (reader->usesFloatingPointData)
        clampDecoded (out);

    return Result::loaded;
}
