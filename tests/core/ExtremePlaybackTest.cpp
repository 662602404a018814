#include <gtest/gtest.h>
#include "BusyPattern.h"

#include <cmath>

// The whole processor at the rates' ends with every step and effect setting pushed to its limits (lowest and
// highest pitch, every shape code including the random ones, reversed notes, slices of no length and at the
// sample's very end, the fastest clock) while the host cuts its blocks anywhere from 1 sample to the maximum.
// Nothing may read outside the sample or go non-finite.
namespace
{
void renderExtremes (double rate, juce::int64 seed)
{
    PlaybackRig rig (rate, 4096);
    TempFolder tmp;
    ASSERT_TRUE (busy_pattern::setUp (rig, tmp.file ("material.wav")));
    auto& p = rig.p;
    juce::Random random (seed);

    // Equal neighbours give empty slices; the last ones sit at the sample's end.
    rig.setSlices ({ 0.0, 0.0, 0.3, 0.3, 0.5, 0.9, 0.999, 0.9999, 1.0 });
    for (int s = 0; s < 16; ++s)
    {
        const auto n = juce::String (s + 1);
        busy_pattern::setPlain (p, "grid_slicestep" + n, (float) (s % 10));
        busy_pattern::setPlain (p, "grid_pitchstep" + n, s % 3 == 0 ? 96.0f : s % 3 == 1 ? 0.0f : 60.0f);
        busy_pattern::setPlain (p, "grid_wavestep" + n, (float) ((s * 13) % 52));
        busy_pattern::setPlain (p, "grid_revstep" + n, (float) (s % 2));
        busy_pattern::setPlain (p, "grid_sdivstep" + n, (float) (s % 8));
        busy_pattern::setPlain (p, "grid_atkstep" + n, s % 4 == 0 ? 1.0f : 0.0f);
        busy_pattern::setPlain (p, "grid_decstep" + n, s % 5 == 0 ? 0.0f : 1.0f);
    }
    busy_pattern::setPlain (p, "seq_spd", 3.0f);

    // Effects on, their other settings at either end.
    for (int k = 0; k < VxProcChain::numNodes; ++k)
    {
        const auto& ids = p.paramIds[(size_t) k];
        for (int i = 1; i < ids.size(); ++i)
            busy_pattern::setNormalised (p, ids[i], (float) random.nextInt (2));
        busy_pattern::setNormalised (p, ids[0], 1.0f);
    }
    pumpMessages (100);

    rig.head.bpm = 300.0;
    rig.head.playing = true;
    const int sizes[] = { 1, 2, 3, 17, 64, 511, 4096 };
    const auto total = (juce::int64) (0.75 * rate);
    bool finite = true;
    float peak = 0.0f;
    for (juce::int64 done = 0; done < total;)
    {
        const int n = (int) juce::jmin ((juce::int64) sizes[random.nextInt (7)], total - done);
        juce::AudioBuffer<float> buffer (2, n);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                finite = finite && std::isfinite (buffer.getSample (c, i));
                peak = juce::jmax (peak, std::abs (buffer.getSample (c, i)));
            }
        rig.head.ppq += n * rig.head.bpm / (60.0 * rate);
        done += n;
    }

    EXPECT_TRUE (finite) << "at " << rate;
    EXPECT_LT (peak, 100.0f) << "at " << rate;
}
} // namespace

TEST (ExtremePlayback, LimitsOfEverySettingAtTheLowestAndHighestRateInBlocksOfAnySize)
{
    renderExtremes (22050.0, 3);
    renderExtremes (192000.0, 4);
}
