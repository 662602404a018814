/*
 * Tests for the slicing sampler's voices, run through the Slicer synthesiser with MIDI notes built
 * from sequencer-style events. VoiceRig owns the source buffer, one SlicerSound covering all 128
 * notes, eight SlicerVoices and the StepData store and two ProbTables those voices are built with.
 * Each test sets slice points and per-step pattern fields in the store, then renders a timeline of
 * note events in blocks. It then checks the output samples or the state a voice reports, such as
 * slice start and length, level, pitch ratio and shape code. A ramp source makes each output
 * sample equal to its read position times the voice's level, so positions can be recovered from
 * the audio.
 */
#include "engine/Vandra_SlicerEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace
{
// A note as the sequencer sends it: note number = step + 16 x rotation, velocity carries the accent.
struct NoteEvent
{
    // Absolute sample index in the whole render; render turns it into an offset inside whichever
    // block contains it.
    int sample;
    int step;
    int rotation;
    float velocity; // 0 sends a note-off
};

// Passing the velocity through a MIDI note-on rounds it to 7 bits, so the test computes with the
// value the voice really receives.
float deliveredVelocity (float v) { return juce::MidiMessage::noteOn (1, 0, v).getFloatVelocity(); }
// Expected gain for a velocity and step volume: an accent of 0.5 gives 1, and each 0.1 of accent
// above that takes 0.2 off, so an accent of 0.95 gives 0.1. The result is scaled by volume and can
// drop below zero, which is why one test clamps it.
float levelFor (float v, double volume)
{
    return (1.0f - (SlicerVoice::accentVelocity (deliveredVelocity (v)) - 0.5f) * 2.0f) * (float) volume;
}

// Sample i holds i / n, so an output value divided by the voice level and multiplied by n gives
// the read position. For example, 0.25 times level with n = 4096 means position 1024.
juce::AudioBuffer<float> makeRamp (int n)
{
    juce::AudioBuffer<float> b (1, n);
    for (int i = 0; i < n; ++i)
        b.setSample (0, i, (float) i / (float) n);
    return b;
}

// Constant-value source; leaving right at its negative default makes it mono. Once the envelope is
// done, the output is just level times the constant.
juce::AudioBuffer<float> makeDc (int n, float left, float right = -1.0f)
{
    juce::AudioBuffer<float> b (right < 0.0f ? 1 : 2, n);
    for (int i = 0; i < n; ++i)
    {
        b.setSample (0, i, left);
        if (right >= 0.0f)
            b.setSample (1, i, right);
    }
    return b;
}

// Test harness whose members are declared in order: sample, then store and both tables, then
// synth. Construction and destruction order follow from this.
struct VoiceRig
{
    // Takes the sample by value, so each rig gets its own buffer even when a caller reuses one
    // buffer across cases.
    VoiceRig (juce::AudioBuffer<float> sampleIn, double sourceRate, double attackSeconds, double releaseSeconds,
              double playbackRate = 0.0)
        : sample (std::move (sampleIn))
    {
        // A playbackRate of 0 means play at the source rate. A different playbackRate tests rate
        // conversion, because the sound still gets sourceRate.
        const double rate = playbackRate > 0.0 ? playbackRate : sourceRate;
        synth.setCurrentPlaybackSampleRate (rate);
        juce::dsp::AudioBlock<float> block (sample);
        // All 128 notes map to the one sound, because note numbers encode step and rotation rather
        // than pitch.
        juce::BigInteger notes;
        notes.setRange (0, 128, true);
        synth.addSound (new SlicerSound ("sample", block, notes, 60, attackSeconds, releaseSeconds, 120.0, sourceRate));
        // Eight voices with note stealing, so overlapping notes in the longer tests can run
        // together and the oldest ones get taken over.
        for (int i = 0; i < 8; ++i)
            synth.addVoice (new SlicerVoice ({ rate, 512, 2 }, store, table1, table2));
        synth.setNoteStealingEnabled (true);
    }

    // Slots 0..31 hold slice start points as fractions of the sample, and slot 32 holds the end
    // point. The listed starts fill the first slots in order.
    void setSlices (std::initializer_list<double> starts, double end = 1.0)
    {
        int i = 0;
        for (double s : starts)
            store.setSlicePosition (i++, s);
        // Every remaining start slot gets -1, so points left over from a previous configuration
        // cannot leak into the test.
        for (; i < 32; ++i)
            store.setSlicePosition (i, -1.0);
        store.setSlicePosition (32, end);
    }

    // Pattern 0 unless another is asked for; every test here edits pattern 0.
    StepData::Data& pattern (int p = 0) { return store.patterns[(size_t) p]; }

    SlicerVoice* voice (int i) { return dynamic_cast<SlicerVoice*> (synth.getVoice (i)); }

    // Returns the first active voice in index order, or nullptr when nothing is sounding. Tests
    // assert on nullptr before reading the voice.
    SlicerVoice* playingVoice()
    {
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (synth.getVoice (i)->isVoiceActive())
                return voice (i);
        return nullptr;
    }

    int activeVoices()
    {
        int n = 0;
        for (int i = 0; i < synth.getNumVoices(); ++i)
            n += synth.getVoice (i)->isVoiceActive() ? 1 : 0;
        return n;
    }

    // Renders numSamples in blocks of blockSize. Each event becomes a note-on, or a note-off when
    // its velocity is 0, at its offset inside its block. For example, with blocks of 512 an event
    // at sample 700 lands in the block starting at 512, at offset 188.
    juce::AudioBuffer<float> render (int numSamples, const std::vector<NoteEvent>& events, int blockSize = 512,
                                     int outChannels = 2)
    {
        juce::AudioBuffer<float> out (outChannels, numSamples);
        out.clear();
        juce::AudioBuffer<float> block (outChannels, blockSize);
        for (int start = 0; start < numSamples; start += blockSize)
        {
            // The last block may be shorter; with 3000 samples and blocks of 512 it has 440
            // samples.
            const int n = std::min (blockSize, numSamples - start);
            juce::MidiBuffer midi;
            // Events outside 0..numSamples-1 never fall into any block and are dropped.
            for (const auto& e : events)
                if (e.sample >= start && e.sample < start + n)
                {
                    // Note number = step + 16 x rotation, so step 5 on rotation 3 is note 53.
                    const int note = e.step + 16 * e.rotation;
                    midi.addEvent (e.velocity > 0.0f ? juce::MidiMessage::noteOn (1, note, e.velocity)
                                                     : juce::MidiMessage::noteOff (1, note, 0.0f),
                                   e.sample - start);
                }
            // JUCE voices add into the buffer they render to, so the scratch block must start
            // silent for each block.
            block.clear();
            synth.renderNextBlock (block, midi, 0, n);
            for (int c = 0; c < outChannels; ++c)
                out.copyFrom (c, start, block, c, 0, n);
        }
        return out;
    }

    // Declared before synth, so the store and tables the voices are built with exist before the
    // synthesiser and are destroyed after it.
    juce::AudioBuffer<float> sample;
    StepData store;
    ProbTable table1, table2;
    Slicer synth;
};

// The ramp sound is 4097 samples long, because the sound's length is the sample's length plus one
// appended zero. That is why the expected bounds below multiply by rampLength + 1.
constexpr int rampLength = 4096;
constexpr double rate441 = 44100.0;
} // namespace

// Each of the 36 shapes: the read position (recovered from a ramp sample) follows the shape curve.
TEST (SlicerVoiceTest, ReadPositionFollowsEveryShapeCurve)
{
    // The shared wave tables the voices read from, used here to compute the expected curve values.
    juce::SharedResourcePointer<WaveTables> tables;

    for (int shape = 0; shape < WaveTables::numCurves; ++shape)
    {
        VoiceRig rig (makeRamp (rampLength), rate441, 0.0, 0.0);
        rig.setSlices ({ 0.0, 0.25, 0.5, 0.75 });
        // Step 1 plays slice 1, which spans 0.25 to 0.5 of the sample.
        rig.store.currentSlice[1] = 1;
        rig.pattern().shape[1] = shape;

        // Worked numbers: (0.25 - 0.000461680523585528) x 4097 = 1022.36, so the start is 1022,
        // and the length is floor(0.25046 x 4097) = 1026. The render covers exactly one pass
        // through the slice.
        const int renderLength = 1026;
        auto out = rig.render (renderLength, { { 0, 1, 0, 0.5f } });
        auto* v = rig.playingVoice();
        ASSERT_NE (v, nullptr) << shape;

        const double start = v->getSliceStart(), len = v->getSliceLength();
        EXPECT_EQ (start, std::floor ((0.25 - 0.000461680523585528) * (rampLength + 1)));
        EXPECT_EQ (len, std::floor ((0.5 - (0.25 - 0.000461680523585528)) * (rampLength + 1)));
        const double level = v->getLevel();

        // Phase of the shape curve. Sample 0 sits on the slice start, and the phase only begins to
        // advance after sample 1, so sample n reads at phase (n-1)/len, wrapped into 0..1.
        double phase = 0.0;
        double worstTable = 0.0;
        int offCurve = 0;
        for (int n = 0; n < renderLength; ++n)
        {
            // Recovers the read position from the ramp output (see makeRamp).
            const double measured = out.getSample (0, n) / level * rampLength;
            // lookup is the tabulated curve the voice reads, so measured positions must match it
            // within 0.02 samples. curve is the exact formula, and it is allowed to differ on
            // fewer than 1026/25 = 41 samples.
            const double w = n == 0 ? 0.0 : tables->lookup (shape, phase);
            const double expected = n == 0 ? start : start + w * len;
            worstTable = std::max (worstTable, std::abs (measured - expected));
            if (n > 0)
            {
                // Against the exact formula only the table's jumps and tapered ends may differ.
                if (std::abs (measured - (start + tables->curve (shape, phase) * len)) > 0.02 * len)
                    ++offCurve;
                phase = std::fmod (phase + 1.0 / len, 1.0);
            }
        }
        EXPECT_LT (worstTable, 0.02) << "shape " << shape;
        EXPECT_LT (offCurve, renderLength / 25) << "shape " << shape;
        EXPECT_EQ (out.getSample (1, 100), out.getSample (0, 100)); // mono source feeds both sides
    }
}

TEST (SlicerVoiceTest, ReverseReadsDownFromSliceEnd)
{
    VoiceRig rig (makeRamp (rampLength), rate441, 0.0, 0.0);
    rig.setSlices ({ 0.0, 0.25, 0.5, 0.75 });
    // Step 2 plays slice 1 backwards.
    rig.store.currentSlice[2] = 1;
    rig.pattern().reverse[2] = true;

    auto out = rig.render (600, { { 0, 2, 0, 0.5f } });
    auto* v = rig.playingVoice();
    ASSERT_NE (v, nullptr);
    // The reversed read starts at start + length, the first position after the slice.
    const double level = v->getLevel(), end = v->getSliceStart() + v->getSliceLength();
    for (int n = 1; n < 600; ++n)
        EXPECT_NEAR (out.getSample (0, n) / level * rampLength, end - (n - 1), 0.02) << n;
    EXPECT_NEAR (out.getSample (0, 0) / level * rampLength, end, 0.02);
}

TEST (SlicerVoiceTest, PitchSetsReadRate)
{
    struct Case
    {
        int pitch;
        double ratio;
    };
    // Pitch 48 is unity, and each 12 steps double or halve the read rate: 60 gives 2, 36 gives
    // 0.5, 55 gives 2^(7/12), about 1.498.
    for (const auto& c : { Case { 48, 1.0 }, Case { 60, 2.0 }, Case { 36, 0.5 }, Case { 55, std::pow (2.0, 7.0 / 12.0) } })
    {
        VoiceRig rig (makeRamp (rampLength), rate441, 0.0, 0.0);
        rig.setSlices ({ 0.0 });
        rig.store.currentSlice[0] = 0;
        rig.pattern().pitch[0] = c.pitch;

        auto out = rig.render (1000, { { 0, 0, 0, 0.5f } });
        auto* v = rig.playingVoice();
        ASSERT_NE (v, nullptr);
        EXPECT_NEAR (v->getPitchRatio(), c.ratio, 1e-12);
        const double level = v->getLevel();
        // Position change per output sample, measured over 800 samples. At ratio 2, 900 samples
        // read 1800 positions, which stays inside the 4097-sample slice.
        const double step = (out.getSample (0, 900) - out.getSample (0, 100)) / level * rampLength / 800.0;
        EXPECT_NEAR (step, c.ratio, 1e-3) << c.pitch;
    }
}

TEST (SlicerVoiceTest, SinePitchByZeroCrossings)
{
    // 441 Hz sine, one second; played back at 44.1 and 48 kHz playback rates with the sample at 44.1 kHz.
    juce::AudioBuffer<float> sine (1, 44100);
    // Exactly 441 cycles in one second, so every period is 100 source samples.
    for (int i = 0; i < 44100; ++i)
        sine.setSample (0, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * i / 44100.0));

    struct Case
    {
        int pitch;
        double playbackRate, expectedHz;
    };
    const Case cases[] = { { 48, 44100.0, 441.0 }, { 60, 44100.0, 882.0 }, { 36, 44100.0, 220.5 }, { 48, 48000.0, 441.0 } };
    for (const auto& c : cases)
    {
        VoiceRig rig (sine, 44100.0, 0.0035, 0.005, c.playbackRate);
        rig.setSlices ({ 0.0 });
        rig.pattern().pitch[0] = c.pitch;
        // 0.2 s of output at the playback rate; 441 Hz gives about 88 upward zero crossings.
        const int n = (int) (0.2 * c.playbackRate);
        auto out = rig.render (n, { { 0, 0, 0, 0.5f } });

        // Counts negative-to-non-negative transitions. The frequency is the crossings between the
        // first and last one divided by the time between them, which avoids partial periods at the
        // ends.
        int crossings = 0;
        int first = -1, last = -1;
        for (int i = 1; i < n; ++i)
            if (out.getSample (0, i - 1) < 0.0f && out.getSample (0, i) >= 0.0f)
            {
                if (first < 0)
                    first = i;
                last = i;
                ++crossings;
            }
        ASSERT_GT (crossings, 2);
        // With 441 Hz at 44.1 kHz on the source, playback at 48 kHz reads 44100/48000 samples per output sample.
        const double hz = (crossings - 1) / ((last - first) / c.playbackRate);
        EXPECT_NEAR (hz, c.expectedHz, 1.0) << c.pitch << " @ " << c.playbackRate;
    }
}

TEST (SlicerVoiceTest, VelocityAndVolumeSetLevel)
{
    struct Case
    {
        float velocity;
        double volume;
    };
    // Cases cover the neutral accent, a strong accent, half and double volume, and zero volume.
    const Case cases[] = { { 0.5f, 1.0 }, { 0.95f, 1.0 }, { 0.725f, 0.5 }, { 0.5f, 2.0 }, { 0.6f, 0.0 } };
    for (const auto& c : cases)
    {
        // Release is nonzero and attack zero, so sample 1000 is well past the onset. The
        // 8001-sample slice still covers all 2000 rendered samples.
        VoiceRig rig (makeDc (8000, 0.5f), rate441, 0.0, 0.005);
        rig.setSlices ({ 0.0 });
        rig.pattern().volume[0] = c.volume;
        auto out = rig.render (2000, { { 0, 0, 0, c.velocity } });
        // The source is 0.5 on its one channel, and the voice copies a mono source to both output
        // channels.
        const float expected = 0.5f * std::max (0.0f, levelFor (c.velocity, c.volume));
        EXPECT_NEAR (out.getSample (0, 1000), expected, 1e-6f) << c.velocity << " " << c.volume;
        EXPECT_NEAR (out.getSample (1, 1000), expected, 1e-6f);
        // A silent step still runs its course.
        EXPECT_EQ (rig.activeVoices(), 1);
    }
    // The accent range survives MIDI's 7 bits: 0.5 plays at exactly full level, 0.95 about a tenth.
    EXPECT_FLOAT_EQ (levelFor (0.5f, 1.0), 1.0f);
    // 0.95 becomes 121/127 after MIDI rounding, so the level is only near 0.1, not exactly 0.1.
    EXPECT_NEAR (levelFor (0.95f, 1.0), 0.1f, 0.005f);
}

TEST (SlicerVoiceTest, AttackRampLengths)
{
    struct Case
    {
        double stepAttack, sliceLength;
        int pitch;
        double rampSamples; // samples to full level
    };
    // The sound's attack is 0.0035 s at 44.1 kHz: 154 samples.
    const Case cases[] = {
        { 0.0, 1000.0, 48, 154.0 },
        { 0.0, 1000.0, 60, 77.0 },
        { 0.35, 2000.0, 48, 700.0 },
        { 0.35, 0.0, 48, 1.0 },  // an empty slice gives a one-sample attack, not an infinite slope
        { 0.5, -20.0, 48, 1.0 }, // a negative length never reaches the voice
    };
    for (const auto& c : cases)
    {
        // A 1-second DC source of 1.0, so the output divided by level is the envelope itself.
        VoiceRig rig (makeDc (44100, 1.0f), rate441, 0.0035, 0.005);
        rig.setSlices ({ 0.0 });
        rig.pattern().attack[0] = c.stepAttack;
        rig.pattern().pitch[0] = c.pitch;
        // Cases: a step attack of 0 falls back to the sound's 154-sample attack, and a pitch ratio
        // of 2 halves it to 77. A step attack of 0.35 on a 2000-sample slice gives 0.35 x 2000 =
        // 700.
        rig.store.setSliceLength (0, c.sliceLength);
        auto out = rig.render (2000, { { 0, 0, 0, 0.5f } });
        auto* v = rig.playingVoice();
        ASSERT_NE (v, nullptr);
        const float level = v->getLevel();

        // The ramp starts from zero on the note's first sample.
        EXPECT_EQ (out.getSample (0, 0), 0.0f);
        // Halfway check of the linear ramp; it is skipped for the one-sample ramps, where half is
        // 0.
        const int half = (int) (c.rampSamples / 2);
        if (half >= 1)
        {
            EXPECT_NEAR (out.getSample (0, half) / level, half / c.rampSamples, 1e-4) << c.rampSamples;
        }
        // One sample after the ramp's length the envelope must sit at exactly full level.
        EXPECT_NEAR (out.getSample (0, (int) c.rampSamples + 1) / level, 1.0f, 1e-6f) << c.rampSamples;
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (0, i)));
    }
}

TEST (SlicerVoiceTest, StopDuringAttackReleasesFromCurrentValue)
{
    VoiceRig rig (makeDc (44100, 1.0f), rate441, 0.0035, 0.005);
    rig.setSlices ({ 0.0 });
    rig.pattern().attack[0] = 0.5;
    rig.store.setSliceLength (0, 2000.0); // attack of 1000 samples

    auto out = rig.render (1000, { { 0, 0, 0, 0.5f }, { 300, 0, 0, 0.0f } });
    const float level = levelFor (0.5f, 1.0);
    // Release length in samples: 0.005 s at 44.1 kHz, rounded.
    const double releaseSamples = juce::roundToInt (0.005 * rate441);

    EXPECT_NEAR (out.getSample (0, 299) / level, 0.299, 1e-4);
    EXPECT_NEAR (out.getSample (0, 300) / level, 0.300, 1e-4); // no jump to full level
    // Falls linearly from 0.3 at the release rate, then silence.
    EXPECT_NEAR (out.getSample (0, 320) / level, 0.3 - 20.0 / releaseSamples, 1e-4);
    // The release falls by 1/releaseSamples each sample from whatever value it starts at, so from
    // 0.3 it needs 0.3 x releaseSamples samples. One more sample is allowed before silence is
    // required.
    const int silentFrom = 300 + (int) std::ceil (0.3 * releaseSamples) + 1;
    for (int i = silentFrom; i < 1000; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;
    EXPECT_EQ (rig.activeVoices(), 0);
}

TEST (SlicerVoiceTest, OnsetGateAndReleaseTiming)
{
    // Zero attack, so the first nonzero sample marks the exact note-on position.
    VoiceRig rig (makeDc (44100, 1.0f), rate441, 0.0, 0.005);
    rig.setSlices ({ 0.0, 0.5 });
    rig.store.currentSlice[0] = 0;
    // Steps 0 and 5 play slices 0 and 1, which start at 0 and 0.5.
    rig.store.currentSlice[5] = 1;

    // Step 1 from sample 64 to 1064; step 6 on rotation 3 (note 53) at 2000, stopped at 2500.
    auto out = rig.render (4000, { { 64, 0, 0, 0.5f }, { 1064, 0, 0, 0.0f }, { 2000, 5, 3, 0.5f }, { 2500, 5, 3, 0.0f } });
    const float level = levelFor (0.5f, 1.0);
    const int releaseSamples = juce::roundToInt (0.005 * rate441);

    // These helpers find the first sample from a given index on that is nonzero, or that is
    // exactly zero; they return -1 when there is none. The DC source is nonzero everywhere, so
    // zero only occurs before an onset or after a release ends.
    auto firstNonZeroFrom = [&] (int from)
    {
        for (int i = from; i < out.getNumSamples(); ++i)
            if (out.getSample (0, i) != 0.0f)
                return i;
        return -1;
    };
    auto firstZeroFrom = [&] (int from)
    {
        for (int i = from; i < out.getNumSamples(); ++i)
            if (out.getSample (0, i) == 0.0f)
                return i;
        return -1;
    };

    EXPECT_EQ (firstNonZeroFrom (0), 64);
    EXPECT_NEAR (out.getSample (0, 1063), level, 1e-6f);
    const int end1 = firstZeroFrom (64);
    // The first note is released at 1064 and is silent about one release length later, within one
    // sample.
    EXPECT_NEAR (end1, 1064 + releaseSamples, 1);
    EXPECT_EQ (firstNonZeroFrom (end1), 2000);
    EXPECT_NEAR (firstZeroFrom (2000), 2500 + releaseSamples, 1);
    EXPECT_EQ (rig.activeVoices(), 0);
}

TEST (SlicerVoiceTest, MonoOutputGetsAverage)
{
    // Stereo source with left 1.0 and right 0.5.
    VoiceRig rig (makeDc (8000, 1.0f, 0.5f), rate441, 0.0, 0.005);
    rig.setSlices ({ 0.0 });
    // One output channel: a stereo source folds into it as the mean, (1.0 + 0.5) / 2 = 0.75.
    auto out = rig.render (500, { { 0, 0, 0, 0.5f } }, 512, 1);
    EXPECT_NEAR (out.getSample (0, 200), 0.75f * levelFor (0.5f, 1.0), 1e-6f);

    VoiceRig stereo (makeDc (8000, 1.0f, 0.5f), rate441, 0.0, 0.005);
    stereo.setSlices ({ 0.0 });
    auto out2 = stereo.render (500, { { 0, 0, 0, 0.5f } });
    EXPECT_NEAR (out2.getSample (0, 200), levelFor (0.5f, 1.0), 1e-6f);
    EXPECT_NEAR (out2.getSample (1, 200), 0.5f * levelFor (0.5f, 1.0), 1e-6f);
}

TEST (SlicerVoiceTest, SliceBoundsAndSanitisedPoints)
{
    // The pre-roll share used for all expected starts in this test.
    const double pre = 0.000461680523585528;
    // Length of the sound: the ramp plus its appended sample.
    const double L = rampLength + 1;
    struct Case
    {
        std::vector<double> starts;
        double end;
        int slice;
        double expectedStart, expectedLength;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        // The last set slice plays up to the end position.
        { { 0.0, 0.5 }, 0.75, 1, std::floor ((0.5 - pre) * L), std::floor ((0.75 - (0.5 - pre)) * L) },
        // A next point that lies before counts as unset.
        { { 0.0, 0.6, 0.3 }, 1.0, 1, std::floor ((0.6 - pre) * L), std::floor ((1.0 - (0.6 - pre)) * L) },
        // NaN next point: unset; NaN end: 1.
        { { 0.2, nan }, nan, 0, std::floor ((0.2 - pre) * L), std::floor ((1.0 - (0.2 - pre)) * L) },
        // End before the start: at least 10 samples, never negative.
        { { 0.0, 0.9 }, 0.1, 1, std::floor ((0.9 - pre) * L), 10.0 },
        // Slice 1 at 0: no pre-roll below 0.
        { { 0.0, 0.5 }, 1.0, 0, 0.0, std::floor (0.5 * L) },
    };

    for (const auto& c : cases)
    {
        VoiceRig rig (makeRamp (rampLength), rate441, 0.0, 0.0);
        // Unlike setSlices, only the listed slots are written here; the other start slots keep
        // whatever StepData holds.
        for (int i = 0; i < (int) c.starts.size(); ++i)
            rig.store.setSlicePosition (i, c.starts[(size_t) i]);
        rig.store.setSlicePosition (32, c.end);
        rig.store.currentSlice[0] = c.slice;
        auto out = rig.render (64, { { 0, 0, 0, 0.5f } });
        auto* v = rig.playingVoice();
        ASSERT_NE (v, nullptr);
        EXPECT_EQ (v->getSliceStart(), c.expectedStart);
        EXPECT_EQ (v->getSliceLength(), c.expectedLength);
        // Unset or NaN points must not leak NaN into the audio.
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (0, i)));
    }
}

TEST (SlicerVoiceTest, NoteEndsWhenReadPositionLeavesSample)
{
    // A slice at the very end is still 10 samples long, so it runs past the sample's end: the note ends there.
    VoiceRig rig (makeRamp (rampLength), rate441, 0.0, 0.005);
    // Worked numbers: the start is floor((0.9995 - share) x 4097) = 4093, so only 4097 - 4093 = 4
    // positions remain before the sound's length. The slice's minimum of 10 samples overruns that.
    rig.setSlices ({ 0.0, 0.9995 });
    rig.store.currentSlice[0] = 1;
    auto out = rig.render (512, { { 0, 0, 0, 0.5f } });
    EXPECT_EQ (rig.activeVoices(), 0);
    const int start = (int) std::floor ((0.9995 - 0.000461680523585528) * (rampLength + 1));
    const int lastSounding = rampLength + 1 - start; // the position passes the sound's length after this sample
    EXPECT_GT (out.getSample (0, 1), 0.9f);
    // The release is 0.005 s, yet the output must be exactly zero right after the last sounding
    // sample. Running off the sample ends the note without a release tail.
    for (int i = lastSounding + 1; i < 512; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;

    // A note for "no slice" stays silent.
    VoiceRig none (makeRamp (rampLength), rate441, 0.0, 0.005);
    none.setSlices ({ 0.0 });
    // With the step's slice index at 35, the note must produce no audio and leave no voice active.
    none.store.currentSlice[3] = 35;
    auto silent = none.render (512, { { 0, 3, 0, 0.5f } });
    EXPECT_EQ (silent.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (none.activeVoices(), 0);
}

TEST (SlicerVoiceTest, ReversedWholeSampleSlicePlays)
{
    VoiceRig rig (makeRamp (rampLength), rate441, 0.0, 0.0);
    rig.setSlices ({ 0.0 });
    rig.pattern().reverse[0] = true;
    // Rendered one sample per block.
    auto out = rig.render (1024, { { 0, 0, 0, 0.5f } }, 1);
    EXPECT_EQ (rig.activeVoices(), 1);
    const float level = levelFor (0.5f, 1.0);
    // Starts on the appended zero just past the end, then reads the ramp downward.
    EXPECT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_EQ (out.getSample (0, 2), 0.0f);
    // The slice spans the whole sound, 0..4097. Sample n reads position 4098 - n, so sample 2
    // reads the appended zero at 4096 and sample 3 reads 4095, the ramp's top.
    for (int n = 3; n < 1024; ++n)
        ASSERT_NEAR (out.getSample (0, n) / level * rampLength, rampLength + 2 - n, 0.02) << n;
}

TEST (SlicerVoiceTest, ShapeResolutionRandomAndTables)
{
    VoiceRig rig (makeRamp (rampLength), rate441, 0.0, 0.0);
    rig.setSlices ({ 0.0 });

    // Code 49: a fresh shape 0..35 for every note.
    rig.pattern().shape[0] = 49;
    // Distinct shape codes seen across notes. At least 8 out of 64 notes shows the pick is not
    // fixed.
    std::set<int> seen;
    for (int i = 0; i < 64; ++i)
    {
        // Each iteration starts a new note with rotation i % 8, so eight note numbers rotate
        // through the eight voices and stealing takes over the older ones.
        rig.render (40, { { 0, 0, i % 8, 0.5f } });
        for (int v = 0; v < 8; ++v)
            if (rig.voice (v)->isVoiceActive() && rig.voice (v)->getCurrentlyPlayingNote() == i % 8 * 16)
            {
                const int code = rig.voice (v)->getShapeCode();
                EXPECT_GE (code, 0);
                EXPECT_LE (code, 35);
                seen.insert (code);
            }
    }
    // 8u because size() is unsigned.
    EXPECT_GE (seen.size(), 8u);

    // Codes 50 and 51: picks from shape tables 1 and 2.
    struct Case
    {
        int code;
        int choices1, choices2, expected;
    };
    // Each case's expected code is the choice held by the table the code selects: 50 reads table 1
    // and 51 reads table 2. A table can yield 47, outside the 0..35 range code 49 draws from.
    for (const auto& c : { Case { 50, 0, 7, 0 }, Case { 50, 12, 7, 12 }, Case { 51, 12, 7, 7 }, Case { 51, 12, 47, 47 } })
    {
        VoiceRig r2 (makeRamp (rampLength), rate441, 0.0, 0.0);
        r2.setSlices ({ 0.0 });
        r2.pattern().shape[0] = c.code;
        // All four entries of a table get the same choice, so whichever entry is picked, the
        // result is deterministic.
        for (int e = 0; e < 4; ++e)
        {
            r2.table1.setChoice (e, c.choices1);
            r2.table2.setChoice (e, c.choices2);
        }
        r2.render (40, { { 0, 0, 0, 0.5f } });
        ASSERT_NE (r2.playingVoice(), nullptr);
        EXPECT_EQ (r2.playingVoice()->getShapeCode(), c.expected) << c.code;
    }
}

TEST (SlicerVoiceTest, BlockSizeAndRateDoNotChangeTheSound)
{
    // Two overlapping notes: a plain forward one, and a reversed, pitched one with a different
    // shape. Both have attack and release, so envelope state must carry across block boundaries.
    auto renderWith = [] (int blockSize, double rate)
    {
        VoiceRig rig (makeRamp (rampLength), rate, 0.0035, 0.005);
        rig.setSlices ({ 0.0, 0.3, 0.6 });
        rig.store.currentSlice[0] = 1;
        rig.store.currentSlice[1] = 2;
        rig.pattern().shape[0] = 10;
        rig.pattern().reverse[1] = true;
        rig.pattern().shape[1] = 28;
        rig.pattern().pitch[1] = 67;
        return rig.render (3000, { { 0, 0, 0, 0.6f }, { 700, 0, 0, 0.0f }, { 1000, 1, 0, 0.9f }, { 2600, 1, 0, 0.0f } },
                           blockSize);
    };

    // A single 3000-sample block is the reference. Smaller blocks, down to one sample, must match
    // it within ASSERT_FLOAT_EQ's 4 ULPs.
    const auto reference = renderWith (3000, rate441);
    for (int bs : { 1, 7, 64, 512 })
    {
        const auto out = renderWith (bs, rate441);
        for (int i = 0; i < 3000; ++i)
            ASSERT_FLOAT_EQ (out.getSample (0, i), reference.getSample (0, i)) << "block " << bs << " @" << i;
    }

    // These runs change the source rate, not the block size, so the output can differ. It only has
    // to be finite and audible, and it can never exceed the ramp's maximum times a level of at
    // most 1.
    for (double rate : { 22050.0, 192000.0 })
    {
        const auto out = renderWith (512, rate);
        float peak = 0.0f;
        for (int i = 0; i < 3000; ++i)
        {
            ASSERT_TRUE (std::isfinite (out.getSample (0, i)));
            peak = std::max (peak, std::abs (out.getSample (0, i)));
        }
        EXPECT_GT (peak, 0.1f);
        EXPECT_LE (peak, 1.0f);
    }
}

TEST (SlicerVoiceTest, PublishedPositionTracksReadPosition)
{
    VoiceRig rig (makeRamp (rampLength), rate441, 0.0, 0.0);
    rig.setSlices ({ 0.0, 0.5 });
    rig.store.currentSlice[0] = 1;
    // Slice 1 starts at 0.5, so 512 samples stay well inside it.
    rig.render (512, { { 0, 0, 0, 0.5f } });
    auto* v = rig.playingVoice();
    ASSERT_NE (v, nullptr);
    // After 512 samples the identity shape has read 511 samples past the slice start.
    EXPECT_NEAR (v->getCurrentSamplePosition(), v->getSliceStart() + 511.0, 1e-6);

    // A note-off at sample 10 with zero release ends the voice inside this block.
    rig.render (64, { { 10, 0, 0, 0.0f } });
    EXPECT_EQ (rig.activeVoices(), 0);
    // The pointer from the first render stays valid because the synthesiser still owns the voice;
    // its published position resets to 0 when the note ends.
    EXPECT_EQ (v->getCurrentSamplePosition(), 0.0);
}

// The voices take a faster loop for notes whose read positions stay inside the sample; it must give exactly
// the samples of the reference loop for every shape, direction, pitch, envelope, block size and rate.
TEST (SlicerVoiceTest, FastLoopMatchesReferenceLoopExactly)
{
    constexpr int length = 30000;
    // A two-channel source made of sums of sines. The damaged variant adds NaN, infinity and a
    // near-float-max value to exercise the voices' NaN handling.
    auto material = [] (bool damaged) {
        juce::AudioBuffer<float> b (2, length);
        for (int i = 0; i < length; ++i)
        {
            b.setSample (0, i, (float) (0.6 * std::sin (0.013 * i) + 0.3 * std::sin (0.7 * i)));
            b.setSample (1, i, (float) (0.5 * std::cos (0.021 * i) - 0.2 * std::sin (1.3 * i)));
        }
        if (damaged)
        {
            b.setSample (0, 5000, std::numeric_limits<float>::quiet_NaN());
            b.setSample (1, 5001, std::numeric_limits<float>::infinity());
            b.setSample (0, 12000, 3.0e38f);
        }
        return b;
    };

    struct Case
    {
        double rate;
        int blockSize;
        bool damaged;
    };
    const Case cases[] = { { 44100.0, 512, false }, { 44100.0, 1, false },  { 48000.0, 7, false },
                           { 22050.0, 64, false },  { 192000.0, 333, false }, { 44100.0, 512, true },
                           { 44100.0, 3, true } };

    // Counts, over every run, the voices that report the fast loop after rendering. A total above
    // zero proves the comparison did not just run the reference loop twice.
    int fastNotes = 0;
    for (const auto& c : cases)
    {
        // Renders the same score with the fast loop allowed or forbidden on every voice. Each call
        // builds a fresh rig, so the two runs share no state.
        auto renderWith = [&] (bool allowFast) {
            VoiceRig rig (material (c.damaged), 44100.0, 0.004, 0.01, c.rate);
            for (int v = 0; v < rig.synth.getNumVoices(); ++v)
                rig.voice (v)->setFastPathAllowed (allowFast);
            // The last slice runs to the end of the sample, where positions need the clamps; the overshooting
            // curve (10) on it and reversed on the first slice runs past the sample's ends.
            rig.setSlices ({ 0.0, 0.1, 0.27, 0.5, 0.8 });
            const int shapes[] = { 0, 5, 8, 10, 10, 16, 22, 28, 33, 8, 10, 9, 24, 3, 24, 12 };
            for (int s = 0; s < 16; ++s)
            {
                // The 16 steps cycle through the five slices. Every third step is reversed, every
                // fourth has a 0.2 attack, and pitches run from 36 to 75.
                rig.store.currentSlice[(size_t) s] = s % 5;
                rig.pattern().shape[(size_t) s] = shapes[s];
                rig.pattern().reverse[(size_t) s] = s % 3 == 1;
                rig.pattern().pitch[(size_t) s] = 36 + (s * 7) % 40;
                rig.pattern().attack[(size_t) s] = s % 4 == 0 ? 0.2 : 0.0;
            }
            std::vector<NoteEvent> events;
            for (int s = 0; s < 16; ++s)
            {
                // Notes start 1711 samples apart but last 2500 + 97s samples, so consecutive notes
                // overlap and several voices sound at once.
                events.push_back ({ 37 + s * 1711, s, 0, s % 2 == 0 ? 0.5f : 0.9f });
                events.push_back ({ 37 + s * 1711 + 2500 + 97 * s, s, 0, 0.0f });
            }
            events.push_back ({ 31000, 2, 0, 0.7f }); // still sounding at the end
            auto out = rig.render (32000, events, c.blockSize);
            for (int v = 0; v < rig.synth.getNumVoices(); ++v)
                fastNotes += rig.voice (v)->isOnFastPath() ? 1 : 0;
            return out;
        };

        const auto fast = renderWith (true);
        const auto reference = renderWith (false);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < fast.getNumSamples(); ++i)
            {
                const float a = fast.getSample (ch, i), b = reference.getSample (ch, i);
                // NaN never equals itself, so a NaN in the same place in both outputs also counts
                // as a match.
                ASSERT_TRUE (a == b || (std::isnan (a) && std::isnan (b)))
                    << "rate " << c.rate << " block " << c.blockSize << " ch " << ch << " @" << i << ": " << a << " vs " << b;
                if (! c.damaged)
                    ASSERT_TRUE (std::isfinite (a));
            }
    }
    // The total includes the reference runs, which forbid the fast loop.
    EXPECT_GT (fastNotes, 0); // the fast loop was really taken
}

// Single long notes at the sample's ends, where the loops must clamp the read position and end the note at
// the same sample as the reference loop.
TEST (SlicerVoiceTest, FastLoopMatchesReferenceLoopAtSampleEnds)
{
    constexpr int length = 8000;
    struct Case
    {
        int slice; // 0 starts at the sample start, 2 and 3 run to its end
        int shape;
        bool reverse;
        int pitch;
        bool ends; // the read position leaves the sample before the note-off
    };
    // Slice 3 is shorter than the 10 samples a slice gets at least, so its notes run past the sample's end.
    const Case cases[] = { { 2, 0, false, 60, false }, { 2, 0, true, 60, false },   { 2, 10, false, 55, false },
                           { 0, 10, true, 60, false }, { 0, 0, true, 72, false },   { 2, 8, false, 64, false },
                           { 2, 40, false, 79, false }, { 0, 10, false, 60, false }, { 3, 0, false, 36, true },
                           { 3, 0, false, 48, true },  { 3, 0, false, 53, true },   { 3, 0, false, 67, true },
                           { 3, 2, false, 41, true },  { 3, 0, true, 60, true } };
    for (const auto& c : cases)
        for (int blockSize : { 512, 64, 13, 5, 1 })
        {
            // Reports the active voice count after the render, so both loops must also agree on
            // whether the note has ended.
            auto renderWith = [&] (bool allowFast, int& voicesAtEnd) {
                juce::AudioBuffer<float> material (2, length);
                for (int i = 0; i < length; ++i)
                {
                    // Channel 0 stays within 0.1..0.9 and channel 1 within -0.8..-0.2, so neither
                    // is ever zero. A zero output therefore means no voice is sounding.
                    material.setSample (0, i, (float) (0.5 + 0.4 * std::sin (0.05 * i)));
                    material.setSample (1, i, (float) (-0.5 + 0.3 * std::cos (0.11 * i)));
                }
                VoiceRig rig (std::move (material), 44100.0, 0.0, 0.002);
                for (int v = 0; v < rig.synth.getNumVoices(); ++v)
                    rig.voice (v)->setFastPathAllowed (allowFast);
                rig.setSlices ({ 0.0, 0.4, 0.7, 0.9995 });
                rig.store.currentSlice[0] = c.slice;
                rig.pattern().shape[0] = c.shape;
                rig.pattern().reverse[0] = c.reverse;
                rig.pattern().pitch[0] = c.pitch;
                // One note held from sample 3 to 8500, long enough for any read position to reach
                // the sample's ends.
                auto out = rig.render (9000, { { 3, 0, 0, 0.5f }, { 8500, 0, 0, 0.0f } }, blockSize);
                voicesAtEnd = rig.activeVoices();
                return out;
            };
            int fastVoices = 0, referenceVoices = 0;
            const auto fast = renderWith (true, fastVoices);
            const auto reference = renderWith (false, referenceVoices);
            // A note that only reaches its slice's end keeps sounding: slices 0 and 2 never end,
            // even at pitch 79. Only leaving the sample ends it.
            EXPECT_EQ (fastVoices, referenceVoices);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < fast.getNumSamples(); ++i)
                    ASSERT_EQ (fast.getSample (ch, i), reference.getSample (ch, i))
                        << "slice " << c.slice << " shape " << c.shape << " reverse " << c.reverse << " block "
                        << blockSize << " ch " << ch << " @" << i;

            // Where the note runs off the sample it falls silent before the note-off.
            const float tail = std::abs (reference.getSample (0, 8400)) + std::abs (reference.getSample (1, 8400));
            // Sample 8400 lies before the note-off, so a zero there can only come from the note
            // having run off the sample.
            EXPECT_EQ (tail == 0.0f, c.ends) << "slice " << c.slice << " shape " << c.shape << " reverse " << c.reverse;
        }
}

// A sound knows when a sample could make a NaN in a voice (the voices then keep their NaN guard).
TEST (SlicerVoiceTest, SoundFindsDamagedSamples)
{
    // Each bad value is planted at the first, middle or last frame of either channel, so the scan
    // must cover every frame of both channels.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e31f, -3.0e38f };
    for (int length : { 1, 7, 1001 })
        for (int at : { 0, length / 2, length - 1 })
            for (int channel : { 0, 1 })
                for (float value : bad)
                {
                    juce::AudioBuffer<float> b (2, length);
                    for (int i = 0; i < length; ++i)
                    {
                        b.setSample (0, i, 0.5f);
                        // -1.0e29 on channel 1 must still count as tame, so large finite values
                        // alone do not fail the check.
                        b.setSample (1, i, -1.0e29f);
                    }
                    juce::dsp::AudioBlock<float> clean (b);
                    juce::BigInteger notes;
                    notes.setRange (0, 128, true);
                    // The sound is built from the buffer before the bad value is written. The
                    // second sound is built after, from the same buffer with one sample changed.
                    EXPECT_TRUE (SlicerSound ("s", clean, notes, 60, 0.0, 0.0, 120.0, 44100.0).hasTameSamples());
                    b.setSample (channel, at, value);
                    juce::dsp::AudioBlock<float> damaged (b);
                    EXPECT_FALSE (SlicerSound ("s", damaged, notes, 60, 0.0, 0.0, 120.0, 44100.0).hasTameSamples())
                        << length << " " << at << " " << channel << " " << value;
                }
}

// The lead-in before a slice point is a share of the whole sample, bounded to 2 ms of audio: unchanged for
// samples up to about 4.3 s, 2 ms for every longer one.
TEST (SlicerVoiceTest, PreRollIsAShareOfTheSampleAtMostTwoMilliseconds)
{
    constexpr double rate = 48000.0;
    const double share = 0.000461680523585528;
    struct Case
    {
        double seconds;
        double expectedPreRoll; // samples
    };
    const Case cases[] = {
        { 2.0, share * (2.0 * rate + 1) },  // 44.3: the share
        { 4.3, share * (4.3 * rate + 1) },  // 95.3: still the share, just under 2 ms
        { 30.0, 0.002 * rate },             // the share would be 665
        { 120.0, 0.002 * rate },            // the share would be 2659
    };
    for (const auto& c : cases)
    {
        // Sample lengths in frames: 96000, 206400, 1440000 and 5760000 at 48 kHz.
        const int n = (int) std::lround (c.seconds * rate);
        VoiceRig rig (makeDc (n, 0.5f), rate, 0.0035, 0.005);
        rig.setSlices ({ 0.0, 0.25, 0.5 });
        rig.store.currentSlice[0] = 1;
        rig.render (64, { { 0, 0, 0, 0.5f } });
        auto* v = rig.playingVoice();
        ASSERT_NE (v, nullptr) << c.seconds;
        // The expected sound length is the sample plus one appended frame, capped at 120 s of
        // frames. Only the 120 s case reaches the cap.
        const double length = (double) juce::jmin (n + 1, (int) (120.0 * rate));
        EXPECT_NEAR (v->getSliceStart(), 0.25 * length - c.expectedPreRoll, 1.0) << c.seconds << " s";
        // The lead-in must never exceed 2 ms, which is 96 samples at 48 kHz, plus one sample of
        // rounding.
        EXPECT_LE (0.25 * length - v->getSliceStart(), 0.002 * rate + 1.0) << c.seconds << " s";
    }
}

// A hit on a marker of a long sample sounds within 2 ms of its note, not tens of milliseconds later.
TEST (SlicerVoiceTest, TransientOnAMarkerOfALongSampleSoundsWithinTwoMilliseconds)
{
    constexpr double rate = 48000.0;
    // A silent 120 s sample whose only sound is a 200-sample burst of 0.8 starting at the second
    // slice point.
    const int n = (int) (120.0 * rate);
    juce::AudioBuffer<float> sample (1, n);
    sample.clear();
    const int marker = n / 4;
    for (int i = marker; i < marker + 200; ++i)
        sample.setSample (0, i, 0.8f);

    VoiceRig rig (std::move (sample), rate, 0.0035, 0.005);
    rig.setSlices ({ 0.0, (double) marker / (double) n, 0.5 });
    rig.store.currentSlice[3] = 1;
    // Step 3 plays slice 1, which starts at the burst. The note falls in the third 256-sample
    // block.
    const int noteAt = 700;
    auto out = rig.render (8192, { { noteAt, 3, 0, 0.5f } }, 256);

    // First sample above a small threshold. The attack ramp makes the earliest samples tiny, so
    // the threshold skips none of the burst.
    int onset = -1;
    for (int i = 0; i < out.getNumSamples() && onset < 0; ++i)
        if (std::abs (out.getSample (0, i)) > 1.0e-4f)
            onset = i;
    ASSERT_GE (onset, noteAt) << "the hit never sounded";
    // One sample for the rounding of the slice start.
    EXPECT_LE (onset - noteAt, (int) (0.002 * rate) + 1);
    // And it is heard as a hit, not lost in the attack.
    EXPECT_GT (out.getMagnitude (0, onset, 400), 0.4f);
}
