#include <gtest/gtest.h>
#include "PlaybackRig.h"

#include <cmath>

// The same pattern rendered with different host block sizes must give the same notes at the same samples and
// the same sound: sub-divisions of every code, shapes, pitches, gates, groove, a host loop and the chainer,
// with mono on and off.
namespace
{
void setParam (VandraAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.getValueTreeState().getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

using Render = RenderedNotes;

// Block sizes for one render: a fixed size, or random sizes from 1 to 4096 (seeded).
struct BlockPlan
{
    int fixed = 0;
    juce::int64 seed = 0;
    int next (juce::Random& r) const { return fixed > 0 ? fixed : 1 + r.nextInt (4096); }
};

Render renderPattern (bool mono, BlockPlan plan, juce::int64 length)
{
    PlaybackRig rig (48000.0, 4096);
    auto& p = rig.p;
    TempFolder tmp;
    EXPECT_TRUE (loadSweepMaterial (rig, tmp.file ("material.wav")));

    p.setMonoMode (mono);
    setParam (p, "out_fxbyp", 1.0f);
    for (int s = 0; s < 16; ++s)
    {
        const auto n = juce::String (s + 1);
        setParam (p, "grid_slicestep" + n, (float) (s % 8));
        setParam (p, "grid_onoffstep" + n, s == 13 ? 0.0f : 1.0f);
        setParam (p, "grid_sdivstep" + n, (float) (s % 8));
        setParam (p, "grid_wavestep" + n, (float) ((s * 5) % 48));
        setParam (p, "grid_revstep" + n, (float) (s % 3 == 0));
        setParam (p, "grid_pitchstep" + n, (float) (36 + 3 * (s % 7)));
        setParam (p, "grid_decstep" + n, 0.3f + 0.04f * (float) s);
        setParam (p, "grid_atkstep" + n, 0.02f * (float) (s % 4));
        setParam (p, "grv_adj" + n, 0.5f + 0.06f * (float) ((s % 5) - 2));
    }
    setParam (p, "groove_amt", 1.0f);
    setParam (p, "acc_amt", 0.7f);
    setParam (p, "acc_slider2", 0.2f);

    // Pattern 2: the same steps played backwards from step 5; the chainer alternates 1 and 2 every 4 steps.
    p.copyPasteSnapshot (0, 1);
    p.changeSnapshot (1, true);
    setParam (p, "ptrn_snap", 1.0f);
    setParam (p, "seq_dir", 1.0f);
    setParam (p, "seq_strt", 4.0f);
    setParam (p, "grid_sdivstep3", 3.0f);
    p.changeSnapshot (0, true);
    setParam (p, "ptrn_snap", 0.0f);
    EXPECT_TRUE (pumpUntilChoiceShown (p));
    setParam (p, "ptrn_chn_onoff", 1.0f);
    setParam (p, "ptrn_chn_inc", 2.0f);
    setParam (p, "ptrn_chn_size", 1.0f);
    setParam (p, "ptrn_chn_stpsnap1", 0.0f);
    setParam (p, "ptrn_chn_stpsnap2", 1.0f);
    EXPECT_TRUE (pumpUntilChoiceShown (p));

    // A host loop from beat 1.5 to beat 6.25, cut where the host jumps back.
    rig.head.playing = true;
    rig.head.looping = true;
    rig.head.loopStart = 1.5;
    rig.head.loopEnd = 6.25;
    rig.head.ppq = 0.0;
    const double beatsPerSample = 120.0 / (60.0 * 48000.0);

    Render out;
    juce::Random random (plan.seed);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::int64 done = 0;
    while (done < length)
    {
        int n = (int) std::min<juce::int64> (plan.next (random), length - done);
        const double toLoopEnd = (rig.head.loopEnd - rig.head.ppq) / beatsPerSample;
        n = juce::jmin (n, juce::jmax (1, (int) std::llround (toLoopEnd)));

        buffer.setSize (2, n, false, false, true);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        out.append (p, buffer, n, done);
        done += n;
        rig.head.ppq += n * beatsPerSample;
        if (std::abs (rig.head.ppq - rig.head.loopEnd) < 0.5 * beatsPerSample)
            rig.head.ppq = rig.head.loopStart;
    }
    return out;
}
} // namespace

TEST (BlockSize, SameNotesAndSoundAtEveryBlockSize)
{
    const juce::int64 length = 4 * 96000; // two bars of loop wraps, the chainer and all sub-divisions
    const std::vector<std::pair<const char*, BlockPlan>> plans {
        { "64", { 64 } },       { "512", { 512 } },         { "2048", { 2048 } }, { "4096", { 4096 } },
        { "random", { 0, 7 } }, { "random2", { 0, 12345 } },
    };

    for (const bool mono : { true, false })
    {
        const auto reference = renderPattern (mono, { 1 }, length);
        ASSERT_GT (reference.noteOns.size(), 40u);

        float peak = 0.0f;
        for (auto v : reference.left)
            peak = juce::jmax (peak, std::abs (v));
        ASSERT_GT (peak, 0.05f);

        for (const auto& [name, plan] : plans)
        {
            const auto r = renderPattern (mono, plan, length);
            EXPECT_EQ (r.noteOns, reference.noteOns) << "block " << name << " mono " << mono;
            ASSERT_EQ (r.left.size(), reference.left.size());
            float worst = 0.0f;
            size_t at = 0;
            for (size_t i = 0; i < r.left.size(); ++i)
            {
                const auto d = juce::jmax (std::abs (r.left[i] - reference.left[i]), std::abs (r.right[i] - reference.right[i]));
                if (d > worst)
                {
                    worst = d;
                    at = i;
                }
            }
            EXPECT_LE (worst, 1.0e-6f) << "block " << name << " mono " << mono << " at sample " << at;
        }
    }
}
