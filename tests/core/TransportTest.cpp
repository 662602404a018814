/*
 * Drives the engine block by block through a rig whose play head the tests control, and checks
 * transport behaviour. The cases cover the restart flag on the first playing block, notes ending
 * after stop, silence before position 0, a start that waits for the beat, loop wraps at
 * block-unaligned lengths, and the three MIDI trigger modes. LoadedRig loads the plateau sample
 * and sets steps 1..16 to slices 1..4 repeating; its engineBlock advances the play head itself
 * after each block. The expected sample values read slice n as a steady level of 0.1 * n.
 */
#include <gtest/gtest.h>
#include "PlaybackRig.h"

namespace
{
// A loaded rig with all 16 steps on, slices 1..4 of the plateau sample repeating.
struct LoadedRig : PlateauSampleRig
{
    // s % 4 gives steps 1..16 the slice indices 0, 1, 2, 3, 0, and so on, which are slices 1..4
    // repeating.
    explicit LoadedRig (int blockSize = 512) : PlateauSampleRig (blockSize)
    {
        EXPECT_TRUE (loadPlateaus());
        for (int s = 0; s < 16; ++s)
            p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, s), (float) (s % 4));
        clearOutput();
    }

    // One engine block with the rig's play head; returns the restart flag.
    bool engineBlock (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        double bpm = 0.0;
        bool restarted = false;
        VxEngineEventQueue queue;
        buffer.clear();
        p.engine->processBlock (buffer, midi, bpm, queue, restarted, -1, -1);
        // The head moves on by the block's length in quarter notes, samples * bpm / (60 * rate).
        // For example, 512 samples at 120 bpm and a rate of 48000 is about 0.0213 quarters.
        if (head.playing)
            head.ppq += buffer.getNumSamples() * head.bpm / (60.0 * rate);
        return restarted;
    }

    float peak (size_t from, size_t to) const
    {
        float m = 0.0f;
        // The loop also stops at the end of left, so a range past the rendered length reads only
        // the samples that exist.
        for (auto i = from; i < to && i < left.size(); ++i)
            m = juce::jmax (m, std::abs (left[i]));
        return m;
    }
};
} // namespace

TEST (Transport, RestartOnlyInTheFirstPlayingBlockAndStopEndsNotes)
{
    LoadedRig rig;
    rig.p.engine->setPlayHead (&rig.head);
    juce::AudioBuffer<float> buffer (2, 512);

    // The flag is raised only on the block where stopped changes to playing, never on the playing
    // blocks after it.
    EXPECT_FALSE (rig.engineBlock (buffer)); // stopped
    rig.head.playing = true;
    EXPECT_TRUE (rig.engineBlock (buffer));
    for (int b = 0; b < 20; ++b)
        EXPECT_FALSE (rig.engineBlock (buffer));

    rig.head.playing = false;
    rig.engineBlock (buffer);
    // The step position is published on the message thread.
    EXPECT_TRUE (pumpUntil ([&rig] { return (int) rig.p.getStepPosSrc().getValue() == -1; }));
    EXPECT_EQ ((int) rig.p.getStepPosSrc().getValue(), -1);
    // Four more blocks after the stop give the ending notes time to finish, after which the block
    // must be silent.
    for (int b = 0; b < 4; ++b)
        rig.engineBlock (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f); // the notes have ended

    rig.head.playing = true; // starting again restarts once more
    // Rewinding to 0 and playing again must raise exactly one more restart.
    rig.head.ppq = 0.0;
    EXPECT_TRUE (rig.engineBlock (buffer));
    EXPECT_FALSE (rig.engineBlock (buffer));
}

TEST (Transport, NegativePositionIsSilent)
{
    LoadedRig rig;
    rig.head.playing = true;
    rig.head.ppq = -2.0; // pre-roll
    rig.render (20000);  // stays before 0
    EXPECT_EQ (rig.peak (0, rig.left.size()), 0.0f);
    rig.clearOutput();
    rig.render (30000); // crosses 0 at sample 24000
    EXPECT_EQ (rig.peak (0, 3900), 0.0f);
    EXPECT_GT (rig.peak (4500, 30000), 0.05f);
}

TEST (Transport, BeatWaitHostStartsAtTheNextBeatWindowOnce)
{
    // The override makes only the processor built next treat the host as needing a beat wait. It
    // is cleared straight afterwards, and cubaseFlag confirms that the engine picked it up.
    VandraAudioProcessor::hostNeedsBeatWaitOverride() = [] { return true; };
    LoadedRig rig;
    VandraAudioProcessor::hostNeedsBeatWaitOverride() = nullptr;
    ASSERT_TRUE (rig.p.engine->cubaseFlag);

    rig.p.engine->setPlayHead (&rig.head);
    rig.head.playing = true;
    rig.head.ppq = 0.3;
    juce::AudioBuffer<float> buffer (2, 512);
    int restarts = 0, firstSound = -1;
    for (int b = 0; b < 200; ++b)
    {
        restarts += rig.engineBlock (buffer) ? 1 : 0;
        // firstSound records, in samples, the start of the first block with any output. The bounds
        // below allow one block on either side of the start window.
        if (firstSound < 0 && buffer.getMagnitude (0, 512) > 0.0f)
            firstSound = b * 512;
    }
    EXPECT_EQ (restarts, 1);
    // The next beat is 0.7 quarter notes away (16800 samples); its window closes 0.1 of a beat after it.
    EXPECT_GE (firstSound, 16800 - 512);
    EXPECT_LE (firstSound, 16800 + 2400 + 512);
}

TEST (Transport, UnalignedLoopPlaysStepOneAtEveryWrap)
{
    // Neither block size divides the 72000-sample loop, so loop wraps fall in the middle of a
    // block.
    for (const int block : { 256, 2048 })
    {
        LoadedRig rig (block);
        rig.playStepsInOrder (4); // steps 1..4 = slices 1..4, the rest off
        rig.head.playing = true;
        rig.head.looping = true;
        rig.head.loopStart = 0.0;
        rig.head.loopEnd = 3.0; // 72000 samples at 120 bpm
        rig.render (4 * 72000);
        for (int wrap = 0; wrap < 4; ++wrap)
        {
            // A step is a sixteenth note, 6000 samples, so offsets 3000 and 9000 are the middles
            // of steps 1 and 2 after each wrap.
            const auto middleOfStep1 = (size_t) (wrap * 72000 + 3000);
            EXPECT_NEAR (rig.left[middleOfStep1], 0.1f, 1e-4) << "block " << block << " wrap " << wrap;
            const auto middleOfStep2 = (size_t) (wrap * 72000 + 9000);
            EXPECT_NEAR (rig.left[middleOfStep2], 0.2f, 1e-4) << "block " << block << " wrap " << wrap;
        }
    }
}

TEST (MidiTrigger, ThreeModesDriveTheSequencerWithTheTransportStopped)
{
    auto noteOn = [] (int note, int pos) { juce::MidiBuffer m; m.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), pos); return m; };
    auto noteOff = [] (int note, int pos) { juce::MidiBuffer m; m.addEvent (juce::MidiMessage::noteOff (1, note), pos); return m; };

    { // "1": note 48 starts and stops the running transport's sequence
        LoadedRig rig;
        rig.head.playing = true;
        rig.p.setMidiTrigOnOff (1.0f);
        // Mode values 0, 1 and 2 select the modes marked "1", "2" and "3" in the blocks of this
        // test.
        rig.p.setMidiTrigMode (0.0f);
        rig.render (4096);
        // With triggering on, a playing transport alone makes no sound until a trigger note
        // arrives.
        EXPECT_EQ (rig.peak (0, 4096), 0.0f);
        auto on = noteOn (48, 0);
        rig.render (24000, &on);
        EXPECT_GT (rig.peak (4096, rig.left.size()), 0.05f);
        rig.clearOutput();
        auto again = noteOn (48, 0);
        rig.render (48000, &again); // the last note keeps its length, then nothing new starts
        // The check starts at sample 30000 so that the tail of the last note is allowed to sound.
        EXPECT_EQ (rig.peak (30000, 48000), 0.0f);
    }
    { // "2": runs only while held
        LoadedRig rig;
        rig.head.playing = true;
        rig.p.setMidiTrigOnOff (1.0f);
        rig.p.setMidiTrigMode (1.0f);
        auto on = noteOn (48, 0);
        rig.render (12000, &on);
        EXPECT_GT (rig.peak (0, 12000), 0.05f);
        rig.clearOutput();
        auto off = noteOff (48, 0);
        rig.render (48000, &off);
        EXPECT_EQ (rig.peak (30000, 48000), 0.0f);
    }
    { // "3": notes 60..75 start at steps 1..16
        LoadedRig rig;
        // The transport stays stopped here; each note selects its step directly, with note 62
        // being step 3.
        rig.p.setMidiTrigOnOff (1.0f);
        rig.p.setMidiTrigMode (2.0f);
        auto step3 = noteOn (62, 0); // step 3 plays slice 3 (level 0.3)
        rig.render (6000, &step3);
        // Sample 3000 lies inside the first step played, so its level shows which step the note
        // started.
        EXPECT_NEAR (rig.left[3000], 0.3f, 1e-4);
        rig.clearOutput();
        auto step2 = noteOn (61, 0);
        rig.render (6000, &step2);
        EXPECT_NEAR (rig.left[3000], 0.2f, 1e-4);
    }
}
