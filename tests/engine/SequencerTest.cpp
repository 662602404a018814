#include "SequencerHarness.h"

#include <map>

namespace
{
constexpr juce::int64 stepSamples = 6000; // a sixteenth at 120 bpm, 48 kHz
} // namespace

TEST (Sequencer, StepsFallOnTheGridAtEverySpeedAndBlockSize)
{
    for (int speed = 0; speed < 4; ++speed)
    {
        const juce::int64 step = stepSamples << speed;
        const int count = speed == 0 ? 32 : 16;
        std::vector<juce::int64> reference;

        for (int blockSize : { 64, 512, 4096 })
        {
            SeqHarness h;
            h.allStepsPlaySlices();
            h.param ("seq_spd", (float) speed);
            h.start (0.0);
            h.runUntil (count * step, blockSize);

            const auto ons = h.noteOns();
            ASSERT_EQ ((int) ons.size(), count) << "speed " << speed << " block " << blockSize;
            for (int k = 0; k < count; ++k)
            {
                EXPECT_NEAR ((double) ons[(size_t) k].time, (double) (k * step), 1.0) << "speed " << speed << " k " << k;
                // step + 16 x rotation: the second bar uses each step's next rotation
                EXPECT_EQ (ons[(size_t) k].note, k % 16 + 16 * (k / 16));
            }

            if (reference.empty())
                reference = h.noteOnTimes();
            else
                EXPECT_EQ (h.noteOnTimes(), reference) << "block size " << blockSize << " speed " << speed;
        }
    }
}

TEST (Sequencer, BlocksLargerThanPreparedGiveTheSameTimes)
{
    SeqHarness small (48000.0, 64);
    small.allStepsPlaySlices();
    small.start();
    small.runUntil (20 * stepSamples, 64);

    SeqHarness big (48000.0, 256); // prepared for 256, fed 4096
    big.allStepsPlaySlices();
    big.start();
    big.runUntil (20 * stepSamples, 4096);

    EXPECT_EQ (big.noteOnTimes(), small.noteOnTimes());
}

TEST (Sequencer, WindowAndDirectionChooseTheSteps)
{
    SeqHarness h;
    h.allStepsPlaySlices();
    h.param ("seq_strt", 12);
    h.param ("seq_size", 7);
    h.param ("seq_dir", 1);
    h.start();
    h.runUntil (10 * stepSamples, 512);

    std::vector<int> steps;
    for (const auto& e : h.noteOns())
        steps.push_back (e.note % 16);
    EXPECT_EQ (steps, (std::vector<int> { 3, 2, 1, 0, 15, 14, 13, 12, 3, 2 }));
}

TEST (Sequencer, GrooveMovesOnlyItsOwnStep)
{
    SeqHarness h;
    h.allStepsPlaySlices();
    h.param ("grv_adj3", 1.0f); // step 3 (index 2) as late as it goes
    h.param ("groove_amt", 1.5f);
    h.start();
    h.runUntil (6 * stepSamples, 64);

    const auto times = h.noteOnTimes();
    ASSERT_EQ (times.size(), 6u);
    const double shift = (double) (1.0f * 0.9998f - 0.4999f) * 0.0625 * 1.5 * 96000.0;
    EXPECT_NEAR ((double) times[2], 2 * stepSamples + shift, 1.0);
    for (int k : { 0, 1, 3, 4, 5 })
        EXPECT_NEAR ((double) times[(size_t) k], (double) (k * stepSamples), 1.0) << k;
}

TEST (Sequencer, ProbabilityZeroPlaysNothingButPublishesTheStep)
{
    SeqHarness h;
    h.allStepsPlaySlices();
    h.param ("grid_probstep5", 0.0f);
    h.start();
    h.runUntil (4 * stepSamples + 64, 64);

    EXPECT_EQ (h.seq.getPublishedStepPosition(), 4);
    for (const auto& e : h.noteOns())
        EXPECT_NE (e.note % 16, 4);
    EXPECT_EQ (h.noteOns().size(), 4u);

    h.seq.publishToMessageThread();
    EXPECT_EQ ((int) h.seq.getStepPosSource().getValue(), 4);

    h.runUntil (5 * stepSamples + 64, 64);
    EXPECT_EQ (h.noteOns().size(), 5u);
}

TEST (Sequencer, SubDivisionsRetriggerByTheirPatternAtTheirOwnSamples)
{
    // code -> the note times within the step: the slots that are on, at 0 and every interval after it
    const int third = (int) (stepSamples * 0.3), half = (int) (stepSamples * 0.49);
    const std::map<int, std::vector<juce::int64>> expected { { 0, { 0 } },
                                                              { 1, { 0, half } },
                                                              { 2, { half } },
                                                              { 3, { 0, third, 2 * third } },
                                                              { 4, { 0, third } },
                                                              { 5, { 0, 2 * third } },
                                                              { 6, { third, 2 * third } },
                                                              { 7, { 2 * third } } };

    for (int blockSize : { 1, 64, 512, 2048, 4096, 8192 })
        for (const auto& [code, times] : expected)
        {
            SeqHarness h (48000.0, 4096);
            h.setSlices (4);
            h.param ("grid_slicestep1", 0);
            h.param ("grid_sdivstep1", (float) code);
            h.start();
            h.runUntil (stepSamples - 1, blockSize);

            EXPECT_EQ (h.noteOnTimes(), times) << "code " << code << " block " << blockSize;
            // The boundary counts once for the chainer, retriggers do not.
            EXPECT_EQ (h.seq.getChainer().getStepCounter(), 1) << "code " << code;
        }
}

TEST (Sequencer, LargeBlocksPlayEveryStepAtItsSample)
{
    struct Case
    {
        float bpm;
        int blockSize;
    };
    for (const auto c : { Case { 120.0f, 8192 }, Case { 999.0f, 4096 }, Case { 999.0f, 8192 } })
    {
        SeqHarness h (48000.0, c.blockSize, c.bpm);
        h.allStepsPlaySlices();
        h.start();
        const double step = 60.0 * 48000.0 / c.bpm / 4.0;
        h.runUntil ((juce::int64) (40 * step), c.blockSize);

        const auto ons = h.noteOns();
        ASSERT_GE (ons.size(), 40u) << c.bpm << " bpm, block " << c.blockSize;
        for (size_t k = 0; k < 40; ++k)
        {
            EXPECT_NEAR ((double) ons[k].time, (double) k * step, 1.0) << c.bpm << " bpm, block " << c.blockSize;
            EXPECT_EQ (ons[k].note % 16, (int) (k % 16));
        }
    }
}

TEST (Sequencer, NoteOffsFallWhereEmissionPlacesThem)
{
    struct Case
    {
        double sampleLength;
        int pitch;
        std::function<juce::int64 (juce::int64 on, int blockSize)> expectedOff;
    };
    // A note ends at its length less the release, but never before 100 samples after its start, whatever
    // the block size.
    const auto endOf = [] (juce::int64 on, int, juce::int64 length) { return std::max (on + length, on + 100); };
    const std::vector<Case> cases {
        // slice of 4000 samples, gate 1: the note lasts its slice less the release
        { 16000.0, 48, [endOf] (juce::int64 on, int bs) { return endOf (on, bs, 4000 - 240); } },
        // an octave up plays half as long and releases twice as fast
        { 16000.0, 60, [endOf] (juce::int64 on, int bs) { return endOf (on, bs, 2000 - 120); } },
        // a slice shorter than the release
        { 1000.0, 48, [endOf] (juce::int64 on, int bs) { return endOf (on, bs, 250 - 240); } },
    };

    for (const auto& c : cases)
        for (int blockSize : { 64, 512, 4096 })
        {
            SeqHarness h;
            h.seq.monoMode = false;
            h.sampleLength = c.sampleLength;
            h.allStepsPlaySlices();
            for (int m = 0; m < 16; ++m)
                h.stepParam ("grid_pitchstep", m, (float) c.pitch);
            h.start();
            h.runUntil (9 * stepSamples, blockSize);

            const auto ons = h.noteOns();
            ASSERT_GE (ons.size(), 8u);
            for (size_t k = 0; k < 8; ++k)
                EXPECT_EQ (h.noteOffAfter (ons[k].note, ons[k].time), c.expectedOff (ons[k].time, blockSize))
                    << "length " << c.sampleLength << " pitch " << c.pitch << " block " << blockSize << " note " << k;
        }
}

TEST (Sequencer, MonoModeCutsSoundingNotesOnlyForASliceAtTheNewNote)
{
    for (int blockSize : { 1, 64, 512, 4096 })
    {
        SeqHarness h;
        h.sampleLength = 96000.0; // slices of 24000 samples outlast the steps
        h.allStepsPlaySlices();
        h.param ("grid_slicestep2", 35); // step 2 has no slice: it must not cut step 1's note
        h.start();
        h.runUntil (2 * stepSamples + 64, blockSize);

        const auto ons = h.noteOns();
        ASSERT_EQ (ons.size(), 2u) << "block " << blockSize;
        EXPECT_EQ (ons[1].note, 2);
        // Step 1's note ends at the very sample where step 3's note begins.
        EXPECT_EQ (h.noteOffAfter (0, 0), ons[1].time) << "block " << blockSize;
        EXPECT_EQ (ons[1].time, 2 * stepSamples);
    }
}

TEST (Sequencer, ChainOfTwoPatternsAlternatesEveryBar)
{
    SeqHarness h;
    h.allStepsPlaySlices();
    for (int m = 0; m < 16; ++m)
        h.store.getPattern (1).slice[(size_t) m] = m % 4;
    h.param ("ptrn_chn_onoff", 1);
    h.param ("ptrn_chn_size", 1);
    h.param ("ptrn_chn_stpsnap1", 0);
    h.param ("ptrn_chn_stpsnap2", 1);
    h.start();

    for (int bar = 0; bar < 4; ++bar)
    {
        h.runUntil ((bar * 16 + 1) * stepSamples, 512);
        h.seq.publishToMessageThread();
        EXPECT_EQ ((int) h.chainPosition.getValue(), bar % 2) << "bar " << bar;
    }
    h.runUntil (64 * stepSamples, 512);

    const auto ons = h.noteOns();
    ASSERT_EQ (ons.size(), 64u);
    for (size_t k = 0; k < ons.size(); ++k)
        EXPECT_EQ (ons[k].pattern, (int) (k / 16) % 2) << "note " << k;
}

TEST (Sequencer, ChainStartedMidSongLandsOnTheRightStepAtEverySpeed)
{
    // staleStore: pattern 1's stored speed differs from the clock's, as after a reload made on another
    // pattern or a paste; placement follows the clock.
    for (const bool staleStore : { false, true })
    for (int speed = 0; speed < 4; ++speed)
    {
        SeqHarness h;
        h.allStepsPlaySlices();
        for (int p = 1; p < 4; ++p)
            for (int m = 0; m < 16; ++m)
                h.store.getPattern (p).slice[(size_t) m] = m % 4;
        h.param ("seq_spd", (float) speed);
        h.param ("ptrn_chn_onoff", 1);
        for (int i = 0; i < 4; ++i)
            h.param ("ptrn_chn_stpsnap" + juce::String (i + 1), (float) i);

        if (staleStore)
            h.store.getPattern (0).speed = (speed + 1) % 4;

        // Half-way into step 40 of the song: chain step 2, sequencer step 8.
        const double stepBeats = 0.25 * (1 << speed);
        h.start (40.5 * stepBeats);
        const juce::int64 step = stepSamples << speed;
        h.runUntil (8 * step, 512);

        const auto ons = h.noteOns();
        ASSERT_GE (ons.size(), 9u) << "speed " << speed;
        EXPECT_EQ (ons[0].time, 0);
        EXPECT_EQ (ons[0].note % 16, 8);
        EXPECT_EQ (ons[0].pattern, 2) << "speed " << speed;
        EXPECT_EQ (ons[7].pattern, 2) << "speed " << speed;
        EXPECT_EQ (ons[8].note % 16, 0);
        EXPECT_EQ (ons[8].pattern, 3) << "speed " << speed;
    }
}

TEST (Sequencer, TriggerModeThreeFiresEachStartStepOnce)
{
    // Not synchronised: the queued steps still fire, at the block start.
    {
        SeqHarness h;
        h.allStepsPlaySlices();
        const int r = h.block (256, { 2, true, 0, -1 }, startSteps ({ 3, 7, 11 }), false);
        std::vector<int> notes;
        for (const auto& e : h.noteOns())
        {
            notes.push_back (e.note);
            EXPECT_EQ (e.time, 0);
        }
        EXPECT_EQ (notes, (std::vector<int> { 3, 7, 11 }));
        EXPECT_EQ (r, 11);
        EXPECT_EQ (h.seq.getPublishedStepPosition(), 11);
    }

    // Synchronised: the clock and the note-off countdown run once for the block, so notes keep their length.
    {
        SeqHarness h;
        h.seq.monoMode = false;
        h.sampleLength = 16000.0;
        h.allStepsPlaySlices();
        h.start();
        h.block (64, { 2, true, 0, -1 }, startSteps ({ 3, 7, 11 }));
        EXPECT_NEAR (h.seq.getClock().getPhase(), 64 * h.seq.getClock().getPhaseIncrement(), 1e-12);

        while (h.now < 3 * stepSamples)
            h.block (64, { 2, true, -1, -1 }); // no step notes: nothing else fires
        const auto ons = h.noteOns();
        ASSERT_EQ (ons.size(), 3u);
        for (const auto& e : ons)
            EXPECT_EQ (h.noteOffAfter (e.note, 0), 4000 - 240) << e.note;
    }
}

TEST (Sequencer, StartStepsFireAtTheirNotesSamples)
{
    // A block larger than prepared runs as several spans; stopped or running, each start step sounds at
    // its note's sample.
    for (const bool synced : { false, true })
    {
        SeqHarness h (48000.0, 256);
        h.allStepsPlaySlices();
        h.seq.monoMode = false;
        h.start();
        VxStartStepQueue steps;
        steps.push (3, 10);
        steps.push (7, 300);
        steps.push (11, 300);
        steps.push (1, 1000);
        h.block (1024, { 2, true, 1000, -1 }, steps, synced);
        std::vector<std::pair<juce::int64, int>> ons;
        for (const auto& e : h.noteOns())
            ons.emplace_back (e.time, e.note % 16);
        EXPECT_EQ (ons, (std::vector<std::pair<juce::int64, int>> { { 10, 3 }, { 300, 7 }, { 300, 11 }, { 1000, 1 } }))
            << "synced " << synced;
        EXPECT_EQ (h.seq.getPublishedStepPosition(), 1);
    }
}

TEST (Sequencer, RunChangesTakeEffectAtTheirSamples)
{
    // Gate mode: on at 3000, off at 6500, on again 4 samples after the step at 12000 (it plays there).
    SeqHarness h;
    h.allStepsPlaySlices();
    h.start();
    VxTrigState trig { 1, false, -1, -1 };
    trig.runAtStart = false;
    trig.addChange (3000, true);
    trig.addChange (6500, false);
    h.block (8192, trig);
    VxTrigState later { 1, true, -1, -1 };
    later.runAtStart = false;
    later.addChange (12004 - 8192, true);
    h.block (8192, later);
    EXPECT_EQ (h.noteOnTimes(), (std::vector<juce::int64> { 6000, 12004 }));

    // A start more than the catch window after the step waits for the next one.
    SeqHarness g;
    g.allStepsPlaySlices();
    g.start();
    g.block (6020, { 1, false, -1, -1 });
    VxTrigState t { 1, true, -1, -1 };
    t.addChange (0, true);
    g.block (6020, t);
    EXPECT_EQ (g.noteOnTimes(), (std::vector<juce::int64> { 12000 }));
}

TEST (Sequencer, GateModeOffFiresNothingButEndsNotes)
{
    SeqHarness h;
    h.seq.monoMode = false;
    h.sampleLength = 16000.0;
    h.allStepsPlaySlices();
    h.start();
    h.block (64, { 1, true, 0, -1 });
    while (h.now < 3 * stepSamples)
        h.block (64, { 1, false, 10, -1 });

    ASSERT_EQ (h.noteOns().size(), 1u);
    EXPECT_EQ (h.noteOffAfter (0, 0), 4000 - 240);
}

TEST (Sequencer, StoppingEndsNotesOnceAndClearsPositions)
{
    SeqHarness h;
    h.seq.monoMode = false;
    h.allStepsPlaySlices();
    h.param ("ptrn_chn_onoff", 1);
    h.start();
    h.runUntil (2 * stepSamples + 64, 64);
    const size_t before = h.events.size();
    const int sounding = h.seq.getNumSoundingNotes();
    EXPECT_GE (sounding, 2);

    h.block (64, noTrigger, {}, false);
    int offs = 0;
    for (size_t i = before; i < h.events.size(); ++i)
    {
        EXPECT_FALSE (h.events[i].on);
        EXPECT_EQ (h.events[i].time, h.now - 1);
        ++offs;
    }
    EXPECT_EQ (offs, sounding);
    EXPECT_EQ (h.seq.getPublishedStepPosition(), -1);
    EXPECT_EQ (h.seq.getChainer().getPublished(), -1);

    const size_t after = h.events.size();
    h.block (64, noTrigger, {}, false);
    EXPECT_EQ (h.events.size(), after);
}

TEST (Sequencer, RestartNearTheBarEndPlaysStepOneAndCarriesOn)
{
    SeqHarness h;
    h.allStepsPlaySlices();
    h.start (3.94); // phase about 0.985: the nearest step is the next bar's first
    h.block (64, noTrigger, {}, true, 0);

    h.runUntil (15000, 64);
    std::vector<int> steps;
    for (const auto& e : h.noteOns())
        steps.push_back (e.note % 16);
    // The restart plays step 1 at once, once; the bar then carries on with step 2, never stalling.
    EXPECT_EQ (steps, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (h.noteOns()[0].time, 0);
    // Step 2 comes where the clock's bar puts it: 0.06 beats to the bar, then a sixteenth.
    EXPECT_NEAR ((double) h.noteOns()[1].time, (4.0 - 3.94) * 24000.0 + stepSamples, 2.0);
}

TEST (Sequencer, MidiPatternSelectionCountsFromItsOffset)
{
    for (int offset : { 300, 301 })
    {
        SeqHarness h;
        h.allStepsPlaySlices();
        for (int m = 0; m < 16; ++m)
            h.store.getPattern (3).slice[(size_t) m] = m % 4;
        h.start();
        h.runUntil (stepSamples - 300, 64);
        h.block (512, noTrigger, {}, true, -1, false, 3, offset);

        const auto ons = h.noteOns();
        ASSERT_EQ (ons.size(), 2u);
        EXPECT_EQ (ons[1].time, stepSamples);
        EXPECT_EQ (ons[1].pattern, offset == 300 ? 3 : 0);
    }
}

TEST (Sequencer, AccentSetsTheVelocity)
{
    SeqHarness h;
    h.allStepsPlaySlices();
    h.param ("acc_amt", 1.0f);
    h.param ("acc_slider1", 0.0f);
    h.start();
    h.runUntil (5 * stepSamples + 1, 512);

    const auto ons = h.noteOns();
    ASSERT_EQ (ons.size(), 6u);
    EXPECT_NEAR (ons[0].velocity, 0.95f, 0.5f / 127.0f);
    EXPECT_NEAR (ons[1].velocity, 0.5f, 0.5f / 127.0f);
    EXPECT_NEAR (ons[4].velocity, 0.95f, 0.5f / 127.0f); // step 5 uses accent slider 1
}

TEST (Sequencer, SlicePointsAreCountedUpToTheFirstGap)
{
    SeqHarness h;
    auto& tree = h.slices.slicePoints;
    tree.setProperty (SliceData::sliceKey (1), 0.0, nullptr);
    tree.setProperty (SliceData::sliceKey (3), 0.5, nullptr);
    EXPECT_EQ (h.seq.getCurSliceSize(), 1);
    tree.setProperty (SliceData::sliceKey (2), 0.25, nullptr);
    EXPECT_EQ (h.seq.getCurSliceSize(), 3);
    tree.setProperty ("sliceEnd", 0.9, nullptr);
    EXPECT_EQ (h.store.getSlicePosition (StepData::endPositionIndex), 0.9);
    EXPECT_EQ (h.seq.getCurSliceSize(), 3);
    tree.setProperty (SliceData::sliceKey (2), std::numeric_limits<double>::quiet_NaN(), nullptr);
    EXPECT_EQ (h.seq.getCurSliceSize(), 1);
    tree.setProperty ("unrelated", 3.0, nullptr);
    EXPECT_EQ (h.seq.getCurSliceSize(), 1);
}

TEST (Sequencer, TableSliceThatIsCheckedIsTheSliceThatPlays)
{
    SeqHarness h;
    h.setSlices (4);
    for (int m = 0; m < 16; ++m)
        h.stepParam ("grid_slicestep", m, 33);
    // Half the picks give slice 1, half slice 9, which is not set.
    h.param ("slctable1_slice1", 50);
    h.param ("slctable1_menu1", 1);
    h.param ("slctable1_slice2", 50);
    h.param ("slctable1_menu2", 9);
    h.start();

    int played = 0, silent = 0;
    for (int k = 0; k < 48; ++k)
    {
        const auto before = h.noteOns().size();
        h.runUntil ((k + 1) * stepSamples, 512);
        const int m = k % 16;
        if (h.noteOns().size() > before)
        {
            ++played;
            EXPECT_EQ ((int) h.store.currentSlice[(size_t) m], 0);
        }
        else
        {
            ++silent;
            EXPECT_EQ ((int) h.store.currentSlice[(size_t) m], 8);
        }
    }
    EXPECT_GT (played, 0);
    EXPECT_GT (silent, 0);
}

TEST (Sequencer, StepOrderDoesNotDependOnWhereBlocksBegin)
{
    // With 64-sample blocks the bar's wrap falls exactly between two blocks (sample 96000).
    for (int direction : { 0, 2 })
    {
        std::vector<int> reference;
        for (int blockSize : { 64, 512, 4096 })
        {
            SeqHarness h;
            h.allStepsPlaySlices();
            h.param ("seq_size", 4); // five steps
            h.param ("seq_dir", (float) direction);
            h.start();
            h.runUntil (48 * stepSamples, blockSize);

            std::vector<int> steps;
            for (const auto& e : h.noteOns())
                steps.push_back (e.note % 16);
            ASSERT_EQ (steps.size(), 48u);

            if (direction == 0)
                for (size_t k = 0; k < steps.size(); ++k)
                    EXPECT_EQ (steps[k], (int) (k % 5)) << "block " << blockSize << " count " << k;

            if (reference.empty())
                reference = steps;
            else
                EXPECT_EQ (steps, reference) << "direction " << direction << " block " << blockSize;
        }
    }
}

TEST (Sequencer, PlacingTheClockAtTheHostPositionEveryBlockKeepsTheGrid)
{
    // The engine places the clock at the host position before every synchronised block.
    for (int speed : { 0, 2 })
    {
        const juce::int64 step = stepSamples << speed;
        for (int blockSize : { 64, 4096 })
        {
            SeqHarness h;
            h.allStepsPlaySlices();
            h.param ("seq_spd", (float) speed);
            h.start();
            while (h.now < 20 * step)
            {
                h.seq.syncToHost ((double) h.now / 24000.0);
                h.block (blockSize);
            }

            auto times = h.noteOnTimes();
            times.resize (std::min<size_t> (times.size(), 20)); // the last block may run past step 20
            ASSERT_EQ (times.size(), 20u);
            for (size_t k = 0; k < times.size(); ++k)
                EXPECT_NEAR ((double) times[k], (double) (k * step), 1.0) << "speed " << speed << " block " << blockSize;
        }
    }
}

TEST (Sequencer, EveryStepInABlockSoundsAndTheWrapCountsOnce)
{
    // Two boundaries in one block (300 bpm: a step is 2400 samples): both steps sound, each at its sample.
    {
        SeqHarness h (48000.0, 4096, 300.0f);
        h.allStepsPlaySlices();
        h.start();
        h.block (4096);
        const auto ons = h.noteOns();
        ASSERT_EQ (ons.size(), 2u);
        EXPECT_EQ (ons[0].time, 0);
        EXPECT_EQ (ons[0].note, 0);
        EXPECT_EQ (ons[1].time, 2400);
        EXPECT_EQ (ons[1].note, 1);
    }

    // The block holding the wrap sounds only step 1 of the new bar, at the wrap, and counts one cycle.
    {
        SeqHarness h;
        h.allStepsPlaySlices();
        h.start();
        h.runUntil (95744, 512);
        EXPECT_EQ (h.seq.getCycleCount(), 0);
        const auto before = h.noteOns().size();
        h.block (512);
        const auto ons = h.noteOns();
        ASSERT_EQ (ons.size(), before + 1);
        EXPECT_EQ (ons.back().time, 96000);
        EXPECT_EQ (ons.back().note, 16);
        EXPECT_EQ (h.seq.getCycleCount(), 1);
    }
}

TEST (Sequencer, OutlivesTheValuesAndSlicePointsItWasGiven)
{
    // The processor's Values and slice points go before the engine when the plug-in is deleted.
    StepData store;
    ProbTable shapes1, shapes2;
    std::unique_ptr<Vandra_TrigSeq> seq;
    {
        SliceData slices;
        juce::Value chainPosition, patternIndex;
        seq = std::make_unique<Vandra_TrigSeq> (chainPosition, store, slices, patternIndex, shapes1, shapes2);
        slices.slicePoints.setProperty (SliceData::sliceKey (1), 0.0, nullptr);
        EXPECT_EQ (seq->getCurSliceSize(), 1);
    }
    seq->parameterChanged ("ptrn_snap", 2);
    seq->publishToMessageThread();
    seq.reset();
}

TEST (Sequencer, EachStepStartsAtTheFirstSampleItsGroovedPhaseReaches)
{
    // The sequencer skips the samples between events; this walks every sample the plain way, with the clock's
    // own accumulation, and expects each step on exactly the sample where the plain walk finds it.
    juce::Random random (2501);
    for (int run = 0; run < 12; ++run)
    {
        const double rate = std::array<double, 4> { 22050.0, 44100.0, 96000.0, 192000.0 }[(size_t) (run % 4)];
        const float bpm = 60.0f + 180.0f * random.nextFloat();
        SeqHarness h (rate, 1024, bpm);
        h.allStepsPlaySlices();
        h.param ("seq_spd", (float) (run % 2)); // one and two bars, so that the runs cross several wraps
        h.param ("groove_amt", 1.5f * random.nextFloat());
        for (int k = 1; k <= 16; ++k)
            h.param ("grv_adj" + juce::String (k), random.nextFloat());
        h.start (random.nextDouble() * 4.0);

        const double inc = h.seq.getClock().getPhaseIncrement();
        const double grooveAmount = h.store.getPattern (0).grooveAmount;
        double phase = h.seq.getClock().getPhase();
        double before = -1.0;
        int current = -1;
        std::vector<juce::int64> expected;

        const auto end = (juce::int64) (3.0 * 4.0 * 60.0 / bpm * rate);
        while (h.now < end)
        {
            const int n = run < 4 ? 1 + random.nextInt (1024) : (run < 8 ? 1 : 1024);
            double a = phase; // the clock starts each block from the phase it ended on
            for (int i = 0; i < n; ++i)
            {
                a += inc;
                const double ph = std::fmod (a, 1.0);
                if (before >= 0.0 && before - ph > 0.5)
                    current = -1;
                const double g = h.seq.getGrooveShift ((current + 1) & 15) * 0.0625 * grooveAmount;
                const int s = std::min ((int) std::floor (std::max (ph - g, 0.0) * 16.0), 15);
                if (s > current)
                {
                    current = s;
                    expected.push_back (h.now + i);
                }
                before = ph;
                phase = ph;
            }
            h.block (n);
        }

        EXPECT_GT (expected.size(), 20u);
        EXPECT_EQ (h.noteOnTimes(), expected) << "run " << run << " rate " << rate << " bpm " << bpm;
    }
}
