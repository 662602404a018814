/*
 * Exercises the sample loader from file to engine-rate buffer. Each test writes an audio file into
 * a fresh temporary folder, sets the engine rate through setSpec, and points the loader at the
 * file with setFile. It then calls load (or run) and reads the buffer back under the loader's
 * buffer lock. Files come from JUCE's format writers or from a hand-built WAV header, and signals
 * are sines or seeded noise. A zero-crossing measure checks frequency and level after resampling.
 * Refused files are checked to leave the previous sample, the detector's onsets and the rebuild
 * flag unchanged.
 */
#include <gtest/gtest.h>
#include "LameEncoder.h"
#include "TestFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/SampleLoader.h"

#include <cmath>
#include <sys/stat.h>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Channel ch gets frequency freq × (ch + 1), so a stereo 500 Hz buffer holds 500 Hz on channel 0
// and 1000 Hz on channel 1, which the container test expects.
juce::AudioBuffer<float> makeSine (int channels, int length, double rate, double freq, float amp)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, amp * (float) std::sin (twoPi * freq * (ch + 1) * i / rate));
    return b;
}

bool writeAudio (juce::AudioFormat& format, const juce::File& f, const juce::AudioBuffer<float>& buf, double rate,
                 int bits, int quality = 0)
{
    // Deleted first so the output stream does not start at the end of an earlier file's data.
    f.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (f);
    if (! stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) buf.getNumChannels(), bits, {}, quality));
    if (writer == nullptr)
        return false;

    // From here the writer owns the stream and deletes it. Releasing the unique_ptr stops a second
    // delete; on the failure paths above the unique_ptr still owns and closes it.
    stream.release();
    // The writer is destroyed on return, so the file is finished before any test reads it.
    return writer->writeFromAudioSampleBuffer (buf, 0, buf.getNumSamples());
}

// A plain PCM WAV header, written by hand so that damaged and unusual headers can be made too.
void writeRawWav (const juce::File& f, int channels, juce::uint32 rate, int bits, juce::uint32 dataBytes,
                  int actualDataBytes)
{
    juce::MemoryOutputStream m;
    // Bytes per frame. Nine 16-bit channels give 18, so the byte rate written below is 44100 × 18
    // = 793800.
    const int blockAlign = channels * bits / 8;
    m.write ("RIFF", 4);
    // The RIFF size is 36 header bytes plus the claimed data, clamped to 32 bits: 36 + 0xfffffff0
    // overflows and is written as 0xffffffff.
    m.writeInt ((int) std::min<juce::uint64> (36u + (juce::uint64) dataBytes, 0xffffffffu));
    m.write ("WAVEfmt ", 8);
    // A 16-byte fmt chunk with format tag 1, integer PCM.
    m.writeInt (16);
    m.writeShort (1);
    m.writeShort ((short) channels);
    m.writeInt ((int) rate);
    m.writeInt ((int) (rate * (juce::uint32) blockAlign));
    m.writeShort ((short) blockAlign);
    m.writeShort ((short) bits);
    m.write ("data", 4);
    // dataBytes is only what the header claims; actualDataBytes is what follows it. The two can
    // disagree, as in the huge-claim file: 0xfffffff0 claimed, 100 written.
    m.writeInt ((int) dataBytes);
    // A fixed seed makes the filler bytes the same on every run.
    juce::Random random (7);
    for (int i = 0; i < actualDataBytes; ++i)
        m.writeByte ((char) random.nextInt (256));
    f.replaceWithData (m.getData(), m.getDataSize());
}

// Frequency from interpolated rising zero crossings, and RMS, of x[from, to).
struct SineMeasure
{
    double freq = 0.0, rms = 0.0;
};

// Scans x[from, to), summing squares and locating each negative-to-non-negative step by linear
// interpolation between the two samples.
SineMeasure measure (const float* x, int from, int to, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    double sumSq = 0.0;
    for (int i = from; i < to; ++i)
    {
        sumSq += (double) x[i] * x[i];
        if (i > from && x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Example: x[i-1] = -0.2 and x[i] = 0.6 put the crossing a quarter of the way along,
            // at (i - 1) + 0.25.
            const double t = (i - 1) + (double) -x[i - 1] / ((double) x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    SineMeasure m;
    // Between the first and last crossing lie crossings - 1 periods. Example: 3 crossings at 10.0
    // and 106.0 at 48 kHz give 2 × 48000 / 96 = 1000 Hz. Fewer than two crossings give 0.
    m.freq = crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
    // For a sine of amplitude 0.5 this is 0.5/√2 ≈ 0.354, the reference the tests divide by.
    m.rms = std::sqrt (sumSq / (to - from));
    return m;
}

// A ratio of 1 is 0 dB, the level the tests expect after resampling.
double toDb (double ratio) { return 20.0 * std::log10 (ratio); }

// Each test gets a new format manager, onset detector and loader, plus an empty temporary folder
// that TearDown deletes.
class SampleLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The loader decodes through this manager, so only the basic formats are available to it.
        formats.registerBasicFormats();
        folder = uniqueTempFolder ("vandra-loader");
        // A failed assertion here ends SetUp, and the test body is skipped.
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Engine spec: the given rate, blocks of 512 samples, two channels. Rate 0 is used below to
    // provoke badEngineRate.
    void setRate (double rate) { loader.setSpec ({ rate, 512, 2 }); }

    SampleLoader::Result loadFile (const juce::File& f)
    {
        loader.setFile (f);
        return loader.load();
    }

    // Defaults to 32-bit WAV, which stores floats, at amplitude 0.5. EXPECT is used because
    // gtest's fatal assertions need a void function.
    juce::File writeWavSine (const juce::String& name, int channels, int length, double rate, double freq,
                             int bits = 32, float amp = 0.5f)
    {
        auto f = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        EXPECT_TRUE (writeAudio (wav, f, makeSine (channels, length, rate, freq, amp), rate, bits));
        return f;
    }

    std::vector<float> copyChannel (int ch)
    {
        // The block is read and copied under the loader's buffer lock, so the vector is a
        // consistent snapshot.
        const juce::ScopedLock sl (loader.getBufferLock());
        auto block = loader.getSampleBlock();
        // Gives an empty vector when no buffer is handed out (for instance, after a rate change)
        // or when the channel does not exist.
        if (block.getNumSamples() == 0 || (size_t) ch >= block.getNumChannels())
            return {};
        auto* p = block.getChannelPointer ((size_t) ch);
        return std::vector<float> (p, p + block.getNumSamples());
    }

    juce::AudioFormatManager formats;
    VxOnsetDetector detector;
    // Declared after formats and detector, so both exist when the loader is constructed with
    // references to them.
    SampleLoader loader { formats, detector };
    juce::File folder;
};
} // namespace

// A 44.1 kHz sine loaded at 44.1 kHz is read unchanged; at 48 kHz it keeps frequency, level and phase.
TEST_F (SampleLoaderTest, SameRateIsBitIdenticalAndResamplingKeepsTheSine)
{
    const int length = 44100;
    auto source = makeSine (1, length, 44100.0, 1000.0, 0.5f);
    auto f = folder.getChildFile ("sine.wav");
    juce::WavAudioFormat wav;
    // 32-bit float WAV keeps the sine's values exactly, so a same-rate load can be compared bit
    // for bit.
    ASSERT_TRUE (writeAudio (wav, f, source, 44100.0, 32));

    setRate (44100.0);
    ASSERT_EQ (loadFile (f), SampleLoader::Result::loaded);
    auto same = copyChannel (0);
    ASSERT_EQ ((int) same.size(), length);
    for (int i = 0; i < length; ++i)
        ASSERT_EQ (same[(size_t) i], source.getSample (0, i)) << i;

    setRate (48000.0);
    ASSERT_EQ (loadFile (f), SampleLoader::Result::loaded);
    auto up = copyChannel (0);
    // One second of source at 44.1 kHz becomes 48000 samples at 48 kHz.
    ASSERT_EQ ((int) up.size(), 48000);

    // 100 samples are skipped at each end, where the interpolator sees the zeros around the file.
    const auto m = measure (up.data(), 100, 47900, 48000.0);
    EXPECT_NEAR (m.freq, 1000.0, 0.01);
    EXPECT_NEAR (toDb (m.rms / (0.5 / std::sqrt (2.0))), 0.0, 0.01);

    // Output j sits at input position j * ratio, two input samples late (the interpolator's latency).
    const double ratio = 44100.0 / 48000.0;
    double maxErr = 0.0;
    // Samples 10 to 47989 only, away from both edges.
    for (int j = 10; j < 47990; ++j)
    {
        const double expected = 0.5 * std::sin (twoPi * 1000.0 * (j * ratio - 2.0) / 44100.0);
        maxErr = std::max (maxErr, std::abs (up[(size_t) j] - expected));
    }
    EXPECT_LT (maxErr, 1.0e-4);
}

// Both directions, at a low and a high frequency, measured against the source's own sine.
TEST_F (SampleLoaderTest, ResamplingKeepsFrequencyAndLevelBothWays)
{
    struct Case
    {
        double fileRate, engineRate, freq, maxFreqError, maxDbError;
        int expectedLength;
    };
    // 48000 / (48000 / 44100) comes out just below 44100 and is truncated.
    const Case cases[] = {
        { 44100.0, 48000.0, 1000.0, 0.01, 0.01, 48000 },
        { 48000.0, 44100.0, 1000.0, 0.01, 0.01, 44099 },
        { 44100.0, 48000.0, 5000.0, 0.01, 0.05, 48000 },
        { 48000.0, 44100.0, 5000.0, 0.01, 0.05, 44099 },
        { 22050.0, 96000.0, 440.0, 0.01, 0.01, 192000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fileRate) + " -> " + juce::String (c.engineRate) + " at " + juce::String (c.freq));
        // Two seconds for the 22050 → 96000 case, one second otherwise: 44100 input samples there
        // give 192000 output samples.
        const int length = (int) c.fileRate * (c.engineRate == 96000.0 ? 2 : 1);
        auto f = writeWavSine ("r.wav", 1, length, c.fileRate, c.freq);
        setRate (c.engineRate);
        ASSERT_EQ (loadFile (f), SampleLoader::Result::loaded);
        auto out = copyChannel (0);
        ASSERT_EQ ((int) out.size(), c.expectedLength);

        // 200 samples are left out at each end so edge effects do not enter the measure.
        const auto m = measure (out.data(), 200, (int) out.size() - 200, c.engineRate);
        EXPECT_NEAR (m.freq, c.freq, c.maxFreqError);
        EXPECT_NEAR (toDb (m.rms / (0.5 / std::sqrt (2.0))), 0.0, c.maxDbError);
    }
}

// The loader's own resampling loop gives bit for bit what JUCE's Lagrange interpolator gives, up and down,
// for lengths shorter than the interpolator's five points, across the blocks the file is read in and past
// the end of the file.
TEST_F (SampleLoaderTest, ResamplingMatchesJuceLagrangeExactly)
{
    struct Case
    {
        double fileRate, engineRate;
        int length;
    };
    const Case cases[] = {
        { 44100.0, 48000.0, 1 },    { 44100.0, 48000.0, 4 },     { 44100.0, 48000.0, 3001 },
        { 48000.0, 44100.0, 7 },    { 48000.0, 44100.0, 3001 },  { 22050.0, 192000.0, 900 },
        { 192000.0, 22050.0, 9000 }, { 96000.0, 44100.0, 2500 }, { 11025.0, 48000.0, 3 },
        // Longer than the blocks the file is read in.
        { 44100.0, 48000.0, 40000 }, { 192000.0, 22050.0, 50001 }, { 22050.0, 96000.0, 33000 },
    };

    // Seeded, so the noise and therefore the expected output are the same each run.
    juce::Random random (31);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fileRate) + " -> " + juce::String (c.engineRate) + ", " + juce::String (c.length));
        juce::AudioBuffer<float> source (2, c.length);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.length; ++i)
                source.setSample (ch, i, random.nextFloat() * 1.8f - 0.9f);

        auto f = folder.getChildFile ("noise.wav");
        juce::WavAudioFormat wav;
        ASSERT_TRUE (writeAudio (wav, f, source, c.fileRate, 32));
        setRate (c.engineRate);
        ASSERT_EQ (loadFile (f), SampleLoader::Result::loaded);

        const double ratio = c.fileRate / c.engineRate;
        // Truncated like the loader's length. Example: 1 sample from 44.1 to 48 kHz gives (int) (1
        // / 0.91875) = 1.
        const int outLength = (int) ((double) c.length / ratio);
        for (int ch = 0; ch < 2; ++ch)
        {
            std::vector<float> in (source.getReadPointer (ch), source.getReadPointer (ch) + c.length);
            // The reference is given one zero after the file's samples; exact equality means the
            // loader feeds the same zero past the end.
            in.push_back (0.0f);
            std::vector<float> expected ((size_t) outLength);
            juce::LagrangeInterpolator interpolator;
            interpolator.process (ratio, in.data(), expected.data(), outLength, (int) in.size(), 0);
            EXPECT_EQ (copyChannel (ch), expected) << "channel " << ch;
        }
    }
}

// Every accepted container loads through the basic formats, stereo and in its own sample rate.
TEST_F (SampleLoaderTest, LoadsWavAiffFlacAndOgg)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Case
    {
        juce::AudioFormat* format;
        const char* name;
        int bits, quality;
        bool lossy;
    };
    // Upper-case .WAV and both .aif and .aiff are included, so those extension spellings are
    // accepted.
    const Case cases[] = {
        { &wav, "s16.wav", 16, 0, false },  { &wav, "s24.WAV", 24, 0, false },  { &aiff, "s.aiff", 16, 0, false },
        { &aiff, "s.aif", 24, 0, false },   { &flac, "s.flac", 24, 0, false },  { &ogg, "s.ogg", 16, 8, true },
    };

    const int length = 44100;
    auto source = makeSine (2, length, 44100.0, 500.0, 0.5f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto f = folder.getChildFile (c.name);
        ASSERT_TRUE (writeAudio (*c.format, f, source, 44100.0, c.bits, c.quality));

        setRate (44100.0);
        ASSERT_EQ (loadFile (f), SampleLoader::Result::loaded);
        {
            const juce::ScopedLock sl (loader.getBufferLock());
            auto block = loader.getSampleBlock();
            ASSERT_EQ (block.getNumChannels(), 2u);
            ASSERT_EQ ((int) block.getNumSamples(), length);
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            auto x = copyChannel (ch);
            if (! c.lossy)
            {
                // Lossless: the decoded values are the source within its quantisation.
                const float step = 1.0f / (float) (1 << (c.bits - 1));
                // Every seventh sample, to keep the loop short.
                for (int i = 0; i < length; i += 7)
                    ASSERT_NEAR (x[(size_t) i], source.getSample (ch, i), step) << i;
            }
            const auto m = measure (x.data(), 2000, length - 2000, 44100.0);
            EXPECT_NEAR (m.freq, 500.0 * (ch + 1), 0.05);
            // The lossy Ogg case gets 0.2 dB of tolerance instead of 0.01.
            EXPECT_NEAR (toDb (m.rms / (0.5 / std::sqrt (2.0))), 0.0, c.lossy ? 0.2 : 0.01);
        }
    }
}

TEST_F (SampleLoaderTest, LoadsMp3)
{
    Lame lame;
    // The encoder is loaded at run time, so the test is skipped where the library is absent.
    if (lame.lib == nullptr)
        GTEST_SKIP() << "libmp3lame.so.0 is not installed; no MP3 file can be made here";

    auto source = makeSine (1, 44100, 44100.0, 1000.0, 0.5f);
    juce::MemoryBlock mp3;
    ASSERT_TRUE (lame.encode (source.getReadPointer (0), 44100, 44100, mp3, 320));
    auto f = folder.getChildFile ("s.mp3");
    ASSERT_TRUE (f.replaceWithData (mp3.getData(), mp3.getSize()));

    setRate (48000.0);
    ASSERT_EQ (loadFile (f), SampleLoader::Result::loaded);
    auto x = copyChannel (0);
    // Encoder delay and padding add up to a few frames of 1152 samples.
    EXPECT_GE ((int) x.size(), 48000);
    // 1254 is one 1152-sample frame at 44.1 kHz resampled to 48 kHz: 1152 × 48000 / 44100 ≈
    // 1253.9. The bound allows up to four such frames.
    EXPECT_LT ((int) x.size(), 48000 + 4 * 1254);
    // The measure window starts late enough to pass the encoder delay at the start.
    const auto m = measure (x.data(), 6000, 42000, 48000.0);
    EXPECT_NEAR (m.freq, 1000.0, 0.01);
    EXPECT_NEAR (toDb (m.rms / (0.5 / std::sqrt (2.0))), 0.0, 0.05);
}

// At most 120 seconds: 960,000 samples at 8 kHz load, one more is refused and the loaded sample stays.
TEST_F (SampleLoaderTest, RefusesMoreThan120Seconds)
{
    juce::WavAudioFormat wav;
    // One sample longer than 120 s at 8 kHz: 120 × 8000 = 960000.
    juce::AudioBuffer<float> silence (1, 960001);
    silence.clear();
    // A marker that shows whether the buffer kept after the refusal is still the exact-length
    // sample.
    silence.setSample (0, 0, 0.25f);

    auto exact = folder.getChildFile ("exact.wav");
    auto over = folder.getChildFile ("over.wav");
    {
        // A buffer that refers to the first 960000 samples of silence without copying them, so
        // both files share the same opening samples.
        juce::AudioBuffer<float> view (silence.getArrayOfWritePointers(), 1, 960000);
        ASSERT_TRUE (writeAudio (wav, exact, view, 8000.0, 16));
    }
    ASSERT_TRUE (writeAudio (wav, over, silence, 8000.0, 16));

    setRate (8000.0);
    ASSERT_EQ (loadFile (exact), SampleLoader::Result::loaded);
    EXPECT_EQ (copyChannel (0).size(), 960000u);

    // The refusal must leave the loaded buffer in place, marker included.
    EXPECT_EQ (loadFile (over), SampleLoader::Result::tooLong);
    auto kept = copyChannel (0);
    ASSERT_EQ (kept.size(), 960000u);
    EXPECT_EQ (kept[0], 0.25f);

    // The limit is on the file's duration, whatever the engine rate.
    setRate (48000.0);
    EXPECT_EQ (loadFile (over), SampleLoader::Result::tooLong);
    ASSERT_EQ (loadFile (exact), SampleLoader::Result::loaded);
    // 960000 samples at 8 kHz resampled to 48 kHz: 960000 × 6.
    EXPECT_EQ (copyChannel (0).size(), 5760000u);
}

// Bad files are refused with a reason; the current sample, its onsets and the rebuild flag stay untouched.
TEST_F (SampleLoaderTest, RefusesBadFilesAndKeepsTheCurrentSample)
{
    setRate (44100.0);
    auto good = writeWavSine ("good.wav", 2, 30000, 44100.0, 440.0);

    int loadedCalls = 0;
    // Counts successful loads; each refused file below must leave the count at 1.
    loader.onLoaded = [&] (juce::dsp::AudioBlock<float> b)
    {
        ++loadedCalls;
        EXPECT_EQ (b.getNumSamples(), 30000u);
    };
    ASSERT_EQ (loadFile (good), SampleLoader::Result::loaded);
    ASSERT_EQ (loadedCalls, 1);
    const auto reference = copyChannel (1);
    // Snapshots of the detector's results, compared after each refusal to show that analysis did
    // not run.
    const auto onsetsBefore = detector.getOnsetList();
    const double analysedBefore = detector.getAnalysedLength();

    auto randomBytes = folder.getChildFile ("noise.wav");
    {
        // 5000 seeded random bytes with a .wav name and no valid header.
        juce::MemoryBlock junk (5000);
        juce::Random r (3);
        r.fillBitsRandomly (junk.getData(), junk.getSize());
        randomBytes.replaceWithData (junk.getData(), junk.getSize());
    }
    auto emptyFile = folder.getChildFile ("zero.wav");
    // A zero-length file.
    emptyFile.create();
    auto noFrames = folder.getChildFile ("noframes.wav");
    // A valid header whose data chunk is empty, expected to load as empty rather than fail to
    // decode.
    writeRawWav (noFrames, 1, 44100, 16, 0, 0);
    auto nineChannels = folder.getChildFile ("nine.wav");
    // Well-formed 16-bit PCM with 1000 frames but nine channels, expected to be refused as
    // badFormat.
    writeRawWav (nineChannels, 9, 44100, 16, 9 * 2 * 1000, 9 * 2 * 1000);
    // A damaged header: 2 GHz and a data chunk claiming 4 GB, in a file of a few bytes.
    auto hugeClaim = folder.getChildFile ("huge.wav");
    writeRawWav (hugeClaim, 1, 2000000000u, 8, 0xfffffff0u, 100);
    auto dirNamedWav = folder.getChildFile ("folder.wav");
    // A directory and a named pipe carry a .wav name but are not regular files.
    dirNamedWav.createDirectory();
    auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    auto wrongExtension = folder.getChildFile ("good.txt");
    // A valid WAV whose extension is not accepted.
    good.copyFileTo (wrongExtension);

    struct Case
    {
        juce::File file;
        SampleLoader::Result expected;
    };
    const Case cases[] = {
        { juce::File(), SampleLoader::Result::noFile },
        { folder.getChildFile ("missing.wav"), SampleLoader::Result::noFile },
        { randomBytes, SampleLoader::Result::cannotDecode },
        { emptyFile, SampleLoader::Result::cannotDecode },
        { noFrames, SampleLoader::Result::empty },
        { nineChannels, SampleLoader::Result::badFormat },
        { dirNamedWav, SampleLoader::Result::notRegularFile },
        { pipe, SampleLoader::Result::notRegularFile },
        { wrongExtension, SampleLoader::Result::unsupportedType },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        // Set before each load so the check after it shows the refusal did not clear the flag.
        loader.rebuildRequest = true;
        EXPECT_EQ (loadFile (c.file), c.expected);
        EXPECT_TRUE (loader.rebuildRequest.load()) << "a refused file cancelled the rebuild of the sample before it";
        EXPECT_EQ (copyChannel (1), reference);
        EXPECT_EQ (detector.getOnsetList(), onsetsBefore);
        EXPECT_EQ (detector.getAnalysedLength(), analysedBefore);
    }

    // Billions of frames claimed for about two seconds: refused, never allocated.
    EXPECT_EQ (loadFile (hugeClaim), SampleLoader::Result::tooLong);
    EXPECT_EQ (copyChannel (1), reference);
    // Still one, so none of the refusals reached onLoaded.
    EXPECT_EQ (loadedCalls, 1);

    // An unusable engine rate is refused too.
    setRate (0.0);
    // A load at rate 0 is refused before the file is read; the buffer reappears once 44.1 kHz is
    // set again.
    EXPECT_EQ (loadFile (good), SampleLoader::Result::badEngineRate);
    setRate (44100.0);
    EXPECT_EQ (copyChannel (1), reference);
}

// After a rate change the old buffer is not handed out: it would play at the wrong pitch.
TEST_F (SampleLoaderTest, BufferOfAnotherRateIsNotHandedOut)
{
    auto f = writeWavSine ("a.wav", 1, 4410, 44100.0, 440.0);
    setRate (44100.0);
    ASSERT_EQ (loadFile (f), SampleLoader::Result::loaded);
    ASSERT_EQ (copyChannel (0).size(), 4410u);

    // The 44.1 kHz buffer is withheld as soon as the spec changes, before any new load.
    setRate (48000.0);
    EXPECT_TRUE (copyChannel (0).empty());
    ASSERT_TRUE (f.deleteFile());
    // The failed load at the new rate does not discard the old buffer either.
    EXPECT_EQ (loadFile (f), SampleLoader::Result::noFile);
    EXPECT_TRUE (copyChannel (0).empty());

    setRate (44100.0);
    // Back at the buffer's own rate, it is handed out again unchanged.
    EXPECT_EQ (copyChannel (0).size(), 4410u);
}

// A float file holding NaN and infinities loads with those samples silenced.
TEST_F (SampleLoaderTest, NonFiniteSamplesAreSilenced)
{
    auto buf = makeSine (1, 2000, 44100.0, 440.0, 0.5f);
    // 32-bit float WAV can store NaN and infinity, so these samples reach the loader as they are.
    buf.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buf.setSample (0, 20, std::numeric_limits<float>::infinity());
    auto f = folder.getChildFile ("nan.wav");
    juce::WavAudioFormat wav;
    ASSERT_TRUE (writeAudio (wav, f, buf, 44100.0, 32));

    // Checked at the file's own rate and through resampling.
    for (double rate : { 44100.0, 48000.0 })
    {
        setRate (rate);
        ASSERT_EQ (loadFile (f), SampleLoader::Result::loaded);
        for (float v : copyChannel (0))
            ASSERT_TRUE (std::isfinite (v));
    }
    // Onsets are analysed from the cleaned buffer, so their first values are finite too.
    for (const auto& onset : detector.getOnsetList())
        EXPECT_TRUE (std::isfinite (onset.first));
}

// The loader's thread run finds no file; a run called directly loads and detects onsets at the engine rate.
TEST_F (SampleLoaderTest, RunLoadsOnTheCallingThreadAndDetectsOnsets)
{
    // No file is set here, so the thread's run must end without loading anything within two
    // seconds.
    loader.startThread();
    EXPECT_TRUE (loader.waitForThreadToExit (2000));
    EXPECT_TRUE (copyChannel (0).empty());

    // Clicks every half second in a 44.1 kHz file, analysed after resampling to 48 kHz.
    juce::AudioBuffer<float> clicks (1, 44100 * 2);
    clicks.clear();
    // Single-sample clicks at 3000, 25050, 47100 and 69150 in a two-second 44.1 kHz file.
    for (int i = 0; i < 4; ++i)
        clicks.setSample (0, 3000 + i * 22050, 0.9f);
    auto f = folder.getChildFile ("clicks.wav");
    juce::WavAudioFormat wav;
    ASSERT_TRUE (writeAudio (wav, f, clicks, 44100.0, 32));

    setRate (48000.0);
    loader.setFile (f);
    loader.run();
    // Two seconds at 48 kHz. The detector's analysed length matches, so onsets are detected on the
    // resampled buffer.
    EXPECT_EQ (copyChannel (0).size(), 96000u);
    EXPECT_EQ (detector.getAnalysedLength(), 96000.0);

    auto onsets = detector.getOnsetList();
    ASSERT_EQ (onsets.size(), 4u);
    std::vector<int> positions;
    for (auto& o : onsets)
        positions.push_back (o.second);
    std::sort (positions.begin(), positions.end());
    for (int i = 0; i < 4; ++i)
    {
        // Click position at 48 kHz. Example: the first click at 3000 maps to 3000 × 48000 / 44100
        // ≈ 3265.3.
        const double clickAt48k = (3000 + i * 22050) * 48000.0 / 44100.0;
        // A detected onset may lie up to 1024 samples before its click and at most 51 after it.
        EXPECT_LE (positions[(size_t) i], clickAt48k + 51.0);
        EXPECT_GT (positions[(size_t) i], clickAt48k - 1024.0);
    }
}
