#include <gtest/gtest.h>
#include "PlaybackRig.h"

namespace
{
void setParam (VandraAudioProcessor& p, const juce::String& id, float plain)
{
    auto* param = p.getValueTreeState().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}
} // namespace

// A running chainer plays, every four steps, the pattern its next chain list names, wrapping past step 64.
TEST (ChainerPlayback, PlaysThePatternsItsListsNameInOrder)
{
    PlateauSampleRig rig (480);
    ASSERT_TRUE (rig.loadPlateaus());

    // Pattern k plays slice k on every step, so its level is 0.1 (k + 1).
    for (int pattern = 0; pattern < 4; ++pattern)
    {
        setParam (rig.p, "ptrn_snap", (float) pattern);
        pumpUntil ([&] { return rig.p.getCurrentSnapshot() == pattern; });
        ASSERT_EQ (rig.p.getCurrentSnapshot(), pattern);
        for (int s = 0; s < 16; ++s)
        {
            rig.p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindOnOff, s), 1.0f);
            rig.p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, s), (float) pattern);
        }
    }
    setParam (rig.p, "ptrn_snap", 0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return rig.p.getCurrentSnapshot() == 0; }));

    // Chain lists 63, 64, 1, 2 name patterns 3, 1, 4, 2 (0-based 2, 0, 3, 1); the chain moves every 4 steps.
    const int lists[] = { 63, 64, 1, 2 };
    const int patterns[] = { 2, 0, 3, 1 };
    for (int i = 0; i < 4; ++i)
        setParam (rig.p, "ptrn_chn_stpsnap" + juce::String (lists[i]), (float) patterns[i]);
    setParam (rig.p, "ptrn_chn_inc", 2.0f);
    setParam (rig.p, "ptrn_chn_strt", 62.0f);
    setParam (rig.p, "ptrn_chn_size", 3.0f);
    setParam (rig.p, "ptrn_chn_sync", 0.0f);
    setParam (rig.p, "ptrn_chn_onoff", 1.0f);
    pumpMessages (40);
    // The chain reset the sample load asked for has come before the transport starts.
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.p.isTimerRunning (VandraAudioProcessor::timerChainReset); }));

    rig.head.playing = true;
    rig.head.ppq = 0.0;
    const double stepLength = 48000.0 * 60.0 / 120.0 / 4.0;
    rig.render ((int) (33 * stepLength));

    for (int group = 0; group < 8; ++group)
        for (int step : { 1, 3 })
        {
            const auto at = (size_t) ((4 * group + step + 0.5) * stepLength);
            const float expected = 0.1f * (float) (patterns[group % 4] + 1);
            EXPECT_NEAR (rig.left[at], expected, 1e-4) << "chain step " << group << ", step " << step;
        }
}
