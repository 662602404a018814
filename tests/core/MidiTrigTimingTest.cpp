#include <gtest/gtest.h>
#include "PlaybackRig.h"

#include <cmath>

// MIDI trigger notes at fixed sample times must start and stop the sequencer at their own samples, whatever
// blocks the host cuts: the same notes at the same samples and the same sound at every block size.
namespace
{
void setParam (VandraAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.getValueTreeState().getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

struct TrigEvent
{
    juce::int64 time;
    int note;
    bool on;
};

using Render = RenderedNotes;

constexpr juce::int64 renderLength = 40000;

// blockSize 0: random sizes from 1 to 4096 drawn from `seed`.
Render renderTriggered (int mode, const std::vector<TrigEvent>& events, int blockSize, juce::int64 seed)
{
    PlaybackRig rig (48000.0, 4096);
    auto& p = rig.p;
    TempFolder tmp;
    EXPECT_TRUE (loadSweepMaterial (rig, tmp.file ("material.wav")));

    setParam (p, "out_fxbyp", 1.0f);
    for (int s = 0; s < 16; ++s)
    {
        const auto n = juce::String (s + 1);
        setParam (p, "grid_slicestep" + n, (float) (s % 8));
        setParam (p, "grid_onoffstep" + n, 1.0f);
        // Step 3 retriggers at thirds of its sixteenth, so a stop inside it cuts the later ones.
        setParam (p, "grid_sdivstep" + n, s == 2 ? 3.0f : 0.0f);
        setParam (p, "grid_decstep" + n, 0.5f);
    }
    p.setMidiTrigOnOff (1.0f);
    p.setMidiTrigMode ((float) mode);
    pumpMessages (50);

    rig.head.playing = true;
    rig.head.ppq = 0.0;
    const double beatsPerSample = 120.0 / (60.0 * 48000.0);

    Render out;
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::int64 done = 0;
    while (done < renderLength)
    {
        const int want = blockSize > 0 ? blockSize : 1 + random.nextInt (4096);
        const int n = (int) std::min<juce::int64> (want, renderLength - done);
        buffer.setSize (2, n, false, false, true);
        juce::MidiBuffer midi;
        for (const auto& e : events)
            if (e.time >= done && e.time < done + n)
                midi.addEvent (e.on ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8) 100)
                                    : juce::MidiMessage::noteOff (1, e.note),
                               (int) (e.time - done));
        p.processBlock (buffer, midi);
        out.append (p, buffer, n, done);
        done += n;
        rig.head.ppq += n * beatsPerSample;
    }
    return out;
}

struct Case
{
    const char* name;
    int mode;
    std::vector<TrigEvent> events;
    std::vector<juce::int64> expectedOns; // sequencer steps fall every 6000 samples (a sixteenth at 120 bpm)
};
} // namespace

TEST (MidiTrigTiming, StartsAndStopsAtTheirNotesSamplesAtEveryBlockSize)
{
    const std::vector<Case> cases {
        // "Mode 3": each step note plays its step at the note's sample; the clock plays nothing.
        { "step notes", 2,
          { { 1000, 60, true }, { 1200, 60, false }, { 5000, 64, true }, { 9001, 75, true }, { 20000, 62, true } },
          { 1000, 5000, 9001, 20000 } },
        // "Mode 1": note 48 toggles; steps play from the start on and not after the stop (which cuts step 3's
        // retriggers at 13800 and 15600). The restart at 24005 comes just after the step at 24000, which plays
        // at the note.
        { "toggle", 0,
          { { 1000, 48, true }, { 1100, 48, false }, { 13000, 48, true }, { 24005, 48, true }, { 37000, 48, true } },
          { 6000, 12000, 24005, 30000, 36000 } },
        // "Mode 2": steps play while note 48 is held. The stop at 12100 cuts step 3's later retriggers (at
        // 12000 + 1800 and + 3600); a note on the beat (30000) plays its step.
        { "gate", 1,
          { { 5000, 48, true }, { 9001, 48, false }, { 11000, 48, true }, { 12100, 48, false },
            { 30000, 48, true }, { 37000, 48, false } },
          { 6000, 12000, 30000, 36000 } },
    };

    for (const auto& c : cases)
    {
        const auto reference = renderTriggered (c.mode, c.events, 1, 0);
        std::vector<juce::int64> times;
        for (const auto& on : reference.noteOns)
            times.push_back (on.first);
        ASSERT_EQ (times.size(), c.expectedOns.size()) << c.name << ": " << ::testing::PrintToString (times);
        for (size_t k = 0; k < c.expectedOns.size(); ++k)
            EXPECT_NEAR ((double) reference.noteOns[k].first, (double) c.expectedOns[k], 1.0) << c.name << " note " << k;

        // Heard: silence before the first note, sound right after it.
        const auto first = (size_t) reference.noteOns.front().first;
        float before = 0.0f, after = 0.0f;
        for (size_t i = 0; i < first; ++i)
            before = juce::jmax (before, std::abs (reference.left[i]));
        for (size_t i = first; i < first + 400; ++i)
            after = juce::jmax (after, std::abs (reference.left[i]));
        EXPECT_EQ (before, 0.0f) << c.name;
        EXPECT_GT (after, 0.01f) << c.name;

        const std::vector<std::pair<const char*, std::pair<int, juce::int64>>> plans {
            { "64", { 64, 0 } }, { "512", { 512, 0 } }, { "4096", { 4096, 0 } }, { "random", { 0, 7 } }, { "random2", { 0, 4242 } },
        };
        for (const auto& [name, plan] : plans)
        {
            const auto r = renderTriggered (c.mode, c.events, plan.first, plan.second);
            EXPECT_EQ (r.noteOns, reference.noteOns) << c.name << " block " << name;
            ASSERT_EQ (r.left.size(), reference.left.size());
            float worst = 0.0f;
            for (size_t i = 0; i < r.left.size(); ++i)
                worst = juce::jmax (worst, std::abs (r.left[i] - reference.left[i]), std::abs (r.right[i] - reference.right[i]));
            EXPECT_LE (worst, 1.0e-6f) << c.name << " block " << name;
        }
    }
}
