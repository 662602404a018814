#include <gtest/gtest.h>
#include "PlaybackRig.h"

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

namespace
{
// A rig with the plateau sample loaded and steps 1..4 playing slices 1..4.
struct PlateauRig : PlateauSampleRig
{
    explicit PlateauRig (int blockSize = 512) : PlateauSampleRig (blockSize)
    {
        EXPECT_TRUE (loadPlateaus());
        playStepsInOrder (4);
        clearOutput();
    }
};

float peakOf (const std::vector<float>& v, size_t from, size_t to)
{
    float m = 0.0f;
    for (auto i = from; i < to && i < v.size(); ++i)
        m = juce::jmax (m, std::abs (v[i]));
    return m;
}

// Renders `numSamples` on a thread of its own, as a host's render thread, while this (the message) thread
// runs the plug-in's timers.
void renderElsewhere (PlaybackRig& rig, int numSamples)
{
    std::atomic<bool> done { false };
    std::thread audio ([&] {
        rig.render (numSamples);
        done = true;
    });
    while (! done.load())
        pumpMessages (2);
    audio.join();
}

// Gives the engine the rig's transport and runs `duringBlock` once, inside the engine's next block: after the
// block found the engine ready, before it renders the voices.
struct MidBlockHook : juce::AudioPlayHead
{
    explicit MidBlockHook (const FakePlayHead& h) : head (h) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (auto f = std::exchange (duringBlock, nullptr))
            f();
        return head.getPosition();
    }

    const FakePlayHead& head;
    mutable std::function<void()> duringBlock;
};
} // namespace

TEST (EngineServices, OfflineRenderWaitsForTheSampleItsStateNames)
{
    PlateauRig source;
    juce::MemoryBlock chunk;
    source.p.getStateInformation (chunk);

    for (const bool offline : { true, false })
    {
        PlaybackRig rig (48000.0, 512);
        rig.p.setNonRealtime (offline);
        rig.p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        rig.head.playing = true;
        renderElsewhere (rig, 512);

        if (offline)
        {
            // The first block already carries step 1 (slice 1 at 0.1, past its attack).
            EXPECT_NEAR (rig.left[400], 0.1f, 1e-4);
        }
        else
        {
            // In real time nothing waits: the block is silent while the sample loads.
            EXPECT_EQ (peakOf (rig.left, 0, 512), 0.0f);
        }
    }
}

// A rebuild asked for before a state load (by the prepare) may run after the load and already make the sound
// from it: the load's own rebuild request then finds nothing to do and the engine stays ready, so an offline
// render that stopped waiting is not silenced by a second rebuild. The timers are driven by hand in the order
// a loaded machine can give them.
TEST (EngineServices, AStaleRebuildThatTookTheLoadedSampleKeepsTheEngineReady)
{
    PlateauRig source;
    juce::MemoryBlock chunk;
    source.p.getStateInformation (chunk);

    PlaybackRig rig (48000.0, 512);
    rig.p.setNonRealtime (true);
    auto& engine = *rig.p.engine;
    using Engine = Vandra_MainEngine;
    // A block takes a rebuild request (as the prepare's) and starts the rebuild timer. The loader's thread of
    // the engine's construction clears the request when it runs late, so it is asked again until it holds.
    ASSERT_TRUE (pumpUntil ([&] {
        engine.timerCallback (Engine::timerRebuildRequest);
        rig.render (512);
        return engine.isTimerRunning (Engine::timerRebuild);
    }));
    rig.p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    rig.p.timerCallback (VandraAudioProcessor::timerCheckSampleFile); // the load
    ASSERT_TRUE (engine.isTimerRunning (Engine::timerRebuildRequest));
    engine.timerCallback (Engine::timerRebuild); // the stale rebuild, now with the loaded sample
    engine.timerCallback (Engine::timerReady);
    ASSERT_TRUE (engine.isReady());
    engine.timerCallback (Engine::timerRebuildRequest);
    EXPECT_TRUE (engine.isReady());

    rig.clearOutput();
    rig.head.playing = true;
    rig.render (512);
    EXPECT_NEAR (rig.left[400], 0.1f, 1e-4);
}

// The voices are rebuilt only while no block renders them: a rebuild asked for before an earlier one made the
// engine ready, and a ready call of an earlier rebuild that comes after a new rebuild request, are both stale.
// The timers are driven by hand in the order a loaded machine can give them.
TEST (EngineServices, StaleRebuildAndReadyCallsLeaveTheRenderedVoicesAlone)
{
    PlateauRig rig;
    auto& engine = *rig.p.engine;
    using Engine = Vandra_MainEngine;
    ASSERT_TRUE (engine.isReady());

    // A rebuild call while blocks render: the slice that sounds goes on.
    rig.head.playing = true;
    rig.render (4096);
    engine.timerCallback (Engine::timerRebuild);
    rig.render (1024);
    EXPECT_NEAR (rig.left[4096 + 400], 0.1f, 1e-4);
    EXPECT_TRUE (engine.isReady());

    // Another rate: a rebuild runs and its ready call is due when a new rebuild request comes. That request
    // cancels it, so no block renders until the new rebuild. Each rebuild follows a block that saw its request,
    // as that block is the one that asks for the rebuild timer.
    rig.p.prepareToPlay (44100.0, 512);
    ASSERT_FALSE (engine.isReady());
    rig.render (512);
    engine.timerCallback (Engine::timerRebuild);
    ASSERT_TRUE (engine.isTimerRunning (Engine::timerReady));
    engine.timerCallback (Engine::timerRebuildRequest);
    EXPECT_FALSE (engine.isReady());
    EXPECT_FALSE (engine.isTimerRunning (Engine::timerReady));

    // The same when the host prepares another rate while the ready call is due.
    rig.render (512);
    engine.timerCallback (Engine::timerRebuild);
    ASSERT_TRUE (engine.isTimerRunning (Engine::timerReady));
    rig.p.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (engine.isReady());
    EXPECT_FALSE (engine.isTimerRunning (Engine::timerReady));
}

// A new load's rebuild request can come while a block that found the engine ready still renders the voices,
// and a rebuild timer parked earlier can fire right then (two parked requests and a third load within one
// poll). The voices are rebuilt only once a block has seen the newest request: the block in flight plays its
// slice on, and the next block asks for the rebuild again. The timers are driven by hand.
TEST (EngineServices, ARebuildWaitsForABlockThatSawItsRequest)
{
    PlateauRig rig;
    auto& engine = *rig.p.engine;
    using Engine = Vandra_MainEngine;
    MidBlockHook hook (rig.head);
    engine.setPlayHead (&hook);

    rig.head.playing = true;
    rig.render (4096); // step 1: slice 1 at 0.1

    auto louder = rig.tmp.file ("louder.wav");
    ASSERT_TRUE (writeWav (louder, 48000.0, 1, 96000, [] (int, int) { return 0.5f; }));
    ASSERT_TRUE (engine.setNewSample (louder)); // its rebuild request is still to come
    const juce::SynthesiserSound::Ptr soundBefore = engine.synth.getSound (0);

    bool rebuiltMidBlock = false;
    hook.duringBlock = [&] {
        engine.timerCallback (Engine::timerRebuildRequest);
        engine.timerCallback (Engine::timerRebuild); // the stale one
        rebuiltMidBlock = engine.synth.getSound (0) != soundBefore;
    };
    rig.render (512);
    ASSERT_FALSE (hook.duringBlock) << "the hook never ran inside a block";
    EXPECT_FALSE (rebuiltMidBlock) << "the voices were rebuilt under a block that renders them";
    EXPECT_NEAR (rig.left[4096 + 500], 0.1f, 1e-4) << "the block in flight plays its slice to its end";

    // Between blocks the request is still unseen: the stale timer waits.
    engine.timerCallback (Engine::timerRebuild);
    EXPECT_TRUE (engine.synth.getSound (0) == soundBefore);

    // The next block sees the request and asks for the rebuild, which now runs.
    rig.render (512);
    ASSERT_TRUE (engine.isTimerRunning (Engine::timerRebuild));
    engine.timerCallback (Engine::timerRebuild);
    EXPECT_TRUE (engine.soundSharesLoadedSample());
    engine.timerCallback (Engine::timerReady);
    ASSERT_TRUE (engine.isReady());

    // Steps 2 and 3 (from sample 6000 and 12000 of the transport) play the new sample.
    rig.clearOutput();
    rig.render (12000);
    EXPECT_NEAR (rig.left[3000], 0.5f, 1e-4);
    EXPECT_NEAR (rig.left[9000], 0.5f, 1e-4);
    engine.setPlayHead (&rig.head);
}

TEST (EngineServices, OfflineRenderOfAMissingSampleDoesNotWait)
{
    PlateauRig source;
    juce::MemoryBlock chunk;
    source.p.getStateInformation (chunk);
    source.wav.deleteFile();

    PlaybackRig rig (48000.0, 512);
    rig.p.setNonRealtime (true);
    rig.p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // The check finds the file missing (a timer: waited for, however loaded the machine).
    EXPECT_TRUE (pumpUntil ([&] { return rig.p.sampleMissing.load(); }));
    EXPECT_FALSE (rig.p.engine->isLoadPending());
    rig.head.playing = true;
    rig.render (512); // on the message thread too: must return at once
    EXPECT_EQ (peakOf (rig.left, 0, 512), 0.0f);
}

TEST (EngineServices, LargerBlockAtTheSameRateKeepsTheSamplePlaying)
{
    PlateauRig rig;
    rig.p.prepareToPlay (48000.0, 2048);
    EXPECT_TRUE (rig.p.engine->isReady()) << "no new decode or rebuild for a larger block";
    rig.block = 2048;
    rig.head.playing = true;
    rig.render (12000);
    EXPECT_NEAR (rig.left[3000], 0.1f, 1e-4);
    EXPECT_NEAR (rig.left[9000], 0.2f, 1e-4);

    // Another rate decodes again.
    rig.p.prepareToPlay (44100.0, 2048);
    EXPECT_FALSE (rig.p.engine->isReady());
}

TEST (EngineServices, OnlyVoicesNowPlayingArePublished)
{
    PlateauRig rig;
    auto& engine = *rig.p.engine;
    EXPECT_EQ (engine.getNumVoicesPlaying(), 0);

    rig.head.playing = true;
    rig.render (3000); // step 1 sounds
    ASSERT_EQ (engine.getNumVoicesPlaying(), 1);
    EXPECT_GT (engine.getVoicePosition (0), 0.0f);
    EXPECT_LT (engine.getVoicePosition (0), 0.25f);
    EXPECT_EQ (engine.getVoicePosition (1), 0.0f);

    rig.render (6000); // step 2: in mono the first has ended
    ASSERT_EQ (engine.getNumVoicesPlaying(), 1);
    EXPECT_GT (engine.getVoicePosition (0), 0.25f);
    EXPECT_LT (engine.getVoicePosition (0), 0.5f);

    rig.head.playing = false;
    rig.render (4096);
    EXPECT_EQ (engine.getNumVoicesPlaying(), 0);
    EXPECT_EQ (engine.getVoicePosition (0), 0.0f);
}

// Only the count says which voices play: a voice reading the sample's first frame is at 0 and still playing.
TEST (EngineServices, AVoiceAtTheFirstFrameIsPublishedAtZero)
{
    PlateauRig rig (1);
    auto& engine = *rig.p.engine;
    std::array<float, 8> positions {};
    EXPECT_EQ (engine.copyVoicePositions (positions), 0);

    rig.head.playing = true;
    rig.render (1); // step 1 (slice 1 starts at frame 0) has read its first frame
    ASSERT_EQ (engine.copyVoicePositions (positions), 1);
    EXPECT_EQ (positions[0], 0.0f);
    EXPECT_EQ (engine.getNumVoicesPlaying(), 1);

    rig.render (3000);
    ASSERT_EQ (engine.copyVoicePositions (positions), 1);
    EXPECT_GT (positions[0], 0.0f);
    EXPECT_LT (positions[0], 0.25f);

    rig.head.playing = false;
    rig.render (4096);
    EXPECT_EQ (engine.copyVoicePositions (positions), 0);
}

TEST (EngineServices, TheSoundSharesTheLoadedSample)
{
    PlateauRig rig;
    auto* sound = dynamic_cast<SlicerSound*> (rig.p.engine->synth.getSound (0).get());
    ASSERT_NE (sound, nullptr);
    EXPECT_TRUE (rig.p.engine->soundSharesLoadedSample());
    // One zero sample past the end, for interpolation.
    EXPECT_EQ (sound->getAudioData().getNumSamples(), 96001);
    EXPECT_EQ (sound->getAudioData().getSample (0, 96000), 0.0f);
}

namespace
{
long voluntarySwitchesOfThisThread()
{
    const auto status = juce::File ("/proc/thread-self/status").loadFileAsString();
    for (auto line : juce::StringArray::fromLines (status))
        if (line.startsWith ("voluntary_ctxt_switches:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return -1;
}
} // namespace

TEST (EngineServices, IdleInstancesWakeTheMessageThreadRarely)
{
    // Prepared, no editor, no audio: every wake-up of the message thread is counted as one sleep of it.
    std::vector<std::unique_ptr<VandraAudioProcessor>> instances;
    for (int i = 0; i < 4; ++i)
    {
        instances.push_back (std::make_unique<VandraAudioProcessor>());
        instances.back()->prepareToPlay (48000.0, 512);
    }
    const auto runFor = [] (int ms) {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (juce::Time::getMillisecondCounter() < end)
            juce::dispatchNextMessageOnSystemQueue (false);
    };
    runFor (1300); // past the start-up timers

    const auto before = voluntarySwitchesOfThisThread();
    ASSERT_GE (before, 0);
    runFor (2000);
    const auto perSecond = (double) (voluntarySwitchesOfThisThread() - before) / 2.0;
    EXPECT_LE (perSecond, 50.0);
}
