#include <gtest/gtest.h>
#include "core/PluginProcessor.h"
#include "TestFiles.h"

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
