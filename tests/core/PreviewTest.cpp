#include <gtest/gtest.h>
#include "core/PluginProcessor.h"
#include "TestFiles.h"
#include "engine/SampleLoader.h"

namespace
{
struct PreviewRig
{
    PreviewRig (double rate = 44100.0)
    {
        p.prepareToPlay (rate, 512);
    }

    // Queues the file, waits for the background decode, then renders `blocks` blocks.
    std::vector<juce::AudioBuffer<float>> play (const juce::File& f, int blocks)
    {
        p.samplePreview (f);
        EXPECT_TRUE (p.previewPlayer.waitUntilDecoded (10000));
        std::vector<juce::AudioBuffer<float>> out;
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            out.push_back (buffer);
        }
        return out;
    }

    VandraAudioProcessor p;
};

int zeroCrossings (const std::vector<juce::AudioBuffer<float>>& blocks, int channel)
{
    int count = 0;
    float prev = 0.0f;
    for (const auto& b : blocks)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const auto v = b.getSample (channel, i);
            if ((prev < 0.0f && v >= 0.0f) || (prev >= 0.0f && v < 0.0f))
                ++count;
            prev = v;
        }
    return count;
}
} // namespace

TEST (Preview, MonoFilePlaysOnBothChannelsAtFullVolume)
{
    TempFolder tmp;
    const auto f = tmp.file ("mono.wav");
    ASSERT_TRUE (writeWav (f, 44100.0, 1, 2048, [] (int, int i) { return 0.5f * std::sin (0.1f * (float) i); }));
    PreviewRig rig;
    const auto out = rig.play (f, 5);
    EXPECT_TRUE (rig.p.previewPlayer.isPlaying() == false);
    for (int i = 0; i < 512; ++i)
    {
        EXPECT_NEAR (out[0].getSample (0, i), 0.5f * std::sin (0.1f * (float) i), 1e-4);
        EXPECT_EQ (out[0].getSample (0, i), out[0].getSample (1, i));
    }
    // 2048 samples: the fifth block is the normal road again, silent with no sample loaded.
    EXPECT_GT (out[3].getMagnitude (0, 511), 0.1f);
    EXPECT_EQ (out[4].getMagnitude (0, 512), 0.0f);
}

TEST (Preview, OtherRateIsConvertedToTheHostRate)
{
    TempFolder tmp;
    const auto f = tmp.file ("tone48k.wav");
    const int length = 48000;
    // 1 kHz at 48 kHz
    ASSERT_TRUE (writeWav (f, 48000.0, 2, length, [] (int, int i) {
        return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 48000.0);
    }));
    PreviewRig rig (44100.0);
    const auto blocks = rig.play (f, 86); // 44032 samples of the 44100 it becomes
    // 1 kHz at the host rate: 2 crossings per cycle, 44032 samples
    const auto expected = 2.0 * 1000.0 * 44032.0 / 44100.0;
    EXPECT_NEAR (zeroCrossings (blocks, 0), expected, 3.0);
    EXPECT_TRUE (rig.p.previewPlayer.isPlaying());
    juce::AudioBuffer<float> last (2, 512);
    juce::MidiBuffer midi;
    rig.p.processBlock (last, midi); // the remaining 68 samples, then the end
    EXPECT_FALSE (rig.p.previewPlayer.isPlaying());
    EXPECT_GT (last.getMagnitude (0, 0, 60), 0.3f);
    EXPECT_EQ (last.getMagnitude (0, 70, 400), 0.0f);
}

TEST (Preview, VolumeLawAndChannelCounts)
{
    TempFolder tmp;
    const auto f = tmp.file ("dc.wav");
    ASSERT_TRUE (writeWav (f, 44100.0, 2, 4096, [] (int, int) { return 0.5f; }));

    const std::pair<float, float> cases[] = { { 1.0f, 0.5f }, { 0.5f, 0.5f * 0.574349f }, { 0.0f, 0.0f } };
    for (auto [vol, level] : cases)
    {
        PreviewRig rig;
        rig.p.setPrevVol (vol);
        const auto out = rig.play (f, 1);
        EXPECT_NEAR (out[0].getSample (1, 100), level, 1e-4) << vol;
    }

    const auto quad = tmp.file ("quad.wav");
    ASSERT_TRUE (writeWav (quad, 44100.0, 4, 1000, [] (int, int) { return 0.5f; }));
    PreviewRig rig;
    const auto out = rig.play (quad, 3);
    EXPECT_EQ (out[0].getMagnitude (0, 512), 0.0f);
    EXPECT_FALSE (rig.p.previewPlayer.isPlaying());
}

TEST (Preview, CancelAndRefusedFiles)
{
    TempFolder tmp;
    const auto f = tmp.file ("long.wav");
    ASSERT_TRUE (writeWav (f, 44100.0, 1, 44100, [] (int, int) { return 0.25f; }));
    PreviewRig rig;
    auto out = rig.play (f, 2);
    EXPECT_TRUE (rig.p.previewPlayer.isPlaying());
    rig.p.cancelFilePreview();
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    rig.p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);

    // Not audio, not a regular file, or gone: nothing plays.
    const auto text = tmp.file ("x.wav");
    text.replaceWithText ("this is not a wave file");
    for (const auto& bad : { text, tmp.dir, juce::File ("/dev/zero"), tmp.file ("missing.wav") })
    {
        out = rig.play (bad, 1);
        EXPECT_FALSE (rig.p.previewPlayer.isPlaying()) << bad.getFullPathName();
        EXPECT_FALSE (rig.p.previewPlayer.isPending());
    }
}

namespace
{
// Stands for a long file on a slow disk: the first read waits until the reading thread is asked to exit (at most
// 30 s), later ones return silence at once. It counts the frames asked for.
struct StallingFile
{
    std::atomic<juce::int64> framesAsked { 0 };
    std::atomic<bool> reading { false }, firstReadReturned { false };
};

class StallingReader : public juce::AudioFormatReader
{
public:
    StallingReader (juce::InputStream* in, double rate, StallingFile& f) : juce::AudioFormatReader (in, "Stalling"), file (f)
    {
        sampleRate = rate;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = 2;
        lengthInSamples = (juce::int64) (110.0 * rate);
    }

    bool readSamples (int* const* dest, int numDest, int startOffset, juce::int64, int numSamples) override
    {
        file.framesAsked += numSamples;
        if (! file.reading.exchange (true))
        {
            const auto until = juce::Time::getMillisecondCounter() + 30000;
            while (! juce::Thread::currentThreadShouldExit() && juce::Time::getMillisecondCounter() < until)
                juce::Thread::sleep (1);
            file.firstReadReturned = true;
        }
        for (int ch = 0; ch < numDest; ++ch)
            if (dest[ch] != nullptr)
                std::fill_n (dest[ch] + startOffset, numSamples, 0);
        return true;
    }

private:
    StallingFile& file;
};

class StallingFormat : public juce::AudioFormat
{
public:
    StallingFormat (double rate, StallingFile& f) : juce::AudioFormat ("Stalling", ".wav"), fileRate (rate), file (f) {}
    juce::Array<int> getPossibleSampleRates() override { return { (int) fileRate }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool) override
    {
        return new StallingReader (in, fileRate, file);
    }
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    double fileRate;
    StallingFile& file;
};
} // namespace

// Closing the plug-in while the browser previews a long file on a slow disk: the close returns once the decode has
// seen the exit request, after a block of the file rather than the whole of it, at the host rate and converted, and
// the decoding thread ends by itself (its read returns; nothing is killed).
TEST (Preview, ClosingDuringALongDecodeStopsItAtTheNextBlock)
{
    constexpr double hostRate = 48000.0;
    for (const double fileRate : { hostRate, 44100.0 })
    {
        SCOPED_TRACE (fileRate == hostRate ? "at the host rate" : "converted");
        TempFolder tmp;
        const auto f = tmp.file ("long.wav");
        ASSERT_TRUE (f.replaceWithText ("stands for a long file"));
        StallingFile file;
        juce::AudioFormatManager formats;
        formats.registerFormat (new StallingFormat (fileRate, file), true);

        auto player = std::make_unique<VxPreviewPlayer> (formats);
        player->queue (f, hostRate);
        const auto until = juce::Time::getMillisecondCounter() + 30000;
        while (! file.reading.load() && juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep (1);
        ASSERT_TRUE (file.reading.load()) << "the decode never began";

        player.reset();
        EXPECT_TRUE (file.firstReadReturned.load());
        const auto whole = (juce::int64) (110.0 * fileRate);
        EXPECT_LE (file.framesAsked.load(), 2 * SampleLoader::readBlockFrames) << "of " << whole << " frames in the file";
    }
}
