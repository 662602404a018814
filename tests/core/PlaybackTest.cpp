#include <gtest/gtest.h>
#include "PlaybackRig.h"
#include <map>

namespace
{
struct PlateauCase { double rate; int block; };
}

class PlateauPlayback : public ::testing::TestWithParam<PlateauCase> {};

TEST_P (PlateauPlayback, EachStepCarriesItsSliceAtItsTime)
{
    const auto [rate, block] = GetParam();
    TempFolder tmp;
    const auto wav = tmp.file ("plateaus.wav");
    ASSERT_TRUE (writePlateaus (wav, 48000.0));

    PlaybackRig rig (rate, block);
    rig.p.loadingNewSample (wav);
    ASSERT_FALSE (rig.p.sampleMissing.load());
    ASSERT_TRUE (rig.waitUntilReady());
    rig.setSlices ({ 0.0, 0.25, 0.5, 0.75 });
    rig.playStepsInOrder (4);

    rig.head.playing = true;
    rig.head.ppq = 0.0;
    const auto stepLength = rate * 60.0 / 120.0 / 4.0; // a sixteenth at 120 bpm
    const auto bar = (int) std::lround (16 * stepLength);
    rig.render (2 * bar + 100);

    for (int cycle = 0; cycle < 2; ++cycle)
        for (int k = 0; k < 4; ++k)
        {
            const auto middle = (size_t) (cycle * bar + (int) ((k + 0.5) * stepLength));
            EXPECT_NEAR (rig.left[middle], 0.1f * (float) (k + 1), 1e-4) << "rate " << rate << " cycle " << cycle << " step " << k;
            EXPECT_NEAR (rig.right[middle], 0.1f * (float) (k + 1), 1e-4);
        }
    // Steps 5 to 16 are off: the rest of the bar is silent.
    const auto quietFrom = (size_t) (5 * stepLength);
    EXPECT_NEAR (rig.left[quietFrom + (size_t) (3 * stepLength)], 0.0f, 1e-6);
}

INSTANTIATE_TEST_SUITE_P (Rates, PlateauPlayback,
                          ::testing::Values (PlateauCase { 48000.0, 512 }, PlateauCase { 44100.0, 256 },
                                             PlateauCase { 96000.0, 1024 }));

TEST (Playback, SilentUntilReadyThenSoundsWithin100ms)
{
    TempFolder tmp;
    const auto wav = tmp.file ("plateaus.wav");
    ASSERT_TRUE (writePlateaus (wav, 48000.0));

    PlaybackRig rig;
    rig.setSlices ({ 0.0, 0.25, 0.5, 0.75 });
    rig.playStepsInOrder (16);
    rig.head.playing = true;
    rig.p.loadingNewSample (wav);

    // Silent while the engine is not ready.
    rig.render (512);
    EXPECT_EQ (juce::FloatVectorOperations::findMaximum (rig.left.data(), (int) rig.left.size()), 0.0f);

    // The way to sound runs only through the engine's own timers (the rebuild request, the rebuild, then the
    // ready mark): while it is not ready one of them is always pending, and their intervals add up to well
    // under 100 ms. Wall time is not measured: a loaded machine adds its own delay to any timer.
    auto& engine = *rig.p.engine;
    using Engine = Vandra_MainEngine;
    std::map<int, int> waitedOn;
    bool alwaysWaitingOnATimer = true;
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (! engine.isReady() && juce::Time::getMillisecondCounter() < end)
    {
        juce::AudioBuffer<float> buffer (2, rig.block); // the host goes on asking for blocks
        juce::MidiBuffer midi;
        rig.p.processBlock (buffer, midi);
        bool pending = false;
        for (int id : { Engine::timerRebuildRequest, Engine::timerRebuild, Engine::timerReady })
            if (engine.isTimerRunning (id))
            {
                pending = true;
                waitedOn[id] = juce::jmax (waitedOn[id], engine.getTimerInterval (id));
            }
        alwaysWaitingOnATimer = alwaysWaitingOnATimer && pending;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    ASSERT_TRUE (engine.isReady());
    EXPECT_TRUE (alwaysWaitingOnATimer);
    EXPECT_EQ (waitedOn.count (Engine::timerRebuild), 1u);
    int total = 0;
    for (auto [id, interval] : waitedOn)
        total += interval;
    EXPECT_LT (total, 100);

    rig.clearOutput();
    rig.render (48000);
    EXPECT_GT (juce::FloatVectorOperations::findMaximum (rig.left.data(), (int) rig.left.size()), 0.05f);
}

TEST (Playback, MissingOrBrokenFileStaysSilentAndIsReported)
{
    TempFolder tmp;
    const auto broken = tmp.file ("broken.wav");
    broken.replaceWithText ("RIFF but not really");
    for (const auto& f : { broken, tmp.file ("gone.wav"), tmp.dir })
    {
        PlaybackRig rig;
        rig.playStepsInOrder (16);
        rig.head.playing = true;
        rig.p.loadingNewSample (f);
        EXPECT_TRUE (rig.p.sampleMissing.load()) << f.getFullPathName();
        EXPECT_EQ (rig.p.missingSampleName, f.getFileName());
        EXPECT_FALSE (rig.waitUntilReady (150));
        rig.render (4096);
        EXPECT_EQ (juce::FloatVectorOperations::findMaximum (rig.left.data(), (int) rig.left.size()), 0.0f);
    }
}

TEST (Playback, RefusedFileKeepsThePreviousSamplePlaying)
{
    TempFolder tmp;
    const auto wav = tmp.file ("plateaus.wav");
    ASSERT_TRUE (writePlateaus (wav, 48000.0));
    const auto broken = tmp.file ("noise.wav");
    juce::MemoryBlock noise (20000);
    juce::Random rng (5);
    for (size_t i = 0; i < noise.getSize(); ++i)
        static_cast<char*> (noise.getData())[i] = (char) rng.nextInt (256);
    broken.replaceWithData (noise.getData(), noise.getSize());

    PlaybackRig rig;
    rig.p.loadingNewSample (wav);
    ASSERT_TRUE (rig.waitUntilReady());
    rig.setSlices ({ 0.0, 0.25, 0.5, 0.75 });
    rig.playStepsInOrder (4);

    rig.p.loadingNewSample (broken);
    EXPECT_TRUE (rig.p.sampleMissing.load());
    EXPECT_EQ (rig.p.missingSampleName, "noise.wav");
    pumpMessages (60);
    rig.head.playing = true;
    rig.render (24000);
    EXPECT_NEAR (rig.left[3000], 0.1f, 1e-4);
    EXPECT_NEAR (rig.left[9000], 0.2f, 1e-4);

    // The state names the file that plays, not the refused one, so the project reopens with its sound.
    juce::XmlElement xml (rig.p.stateTag);
    rig.p.saveStateToXML (xml);
    EXPECT_EQ (xml.getStringAttribute ("samplepath"), wav.getFullPathName());

    // Likewise when a state names the refused file while a sample plays.
    auto named = std::make_unique<juce::XmlElement> (xml);
    named->setAttribute ("samplepath", broken.getFullPathName());
    rig.p.loadStateFromXML (named.get());
    EXPECT_TRUE (pumpUntilTimersRan (rig.p, { VandraAudioProcessor::timerCheckSampleFile })); // it looked at the file
    juce::XmlElement after (rig.p.stateTag);
    rig.p.saveStateToXML (after);
    EXPECT_EQ (after.getStringAttribute ("samplepath"), wav.getFullPathName());
}
