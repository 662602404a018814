#pragma once

#include "PlaybackRig.h"

#include <cmath>

// A fixed, busy pattern through the whole processor: long overlapping notes on all eight voices, varied shapes,
// pitches and directions, all seven effects on with settings away from their defaults, and the output stage with
// width, gain and limiter. Everything in it is deterministic (the lo-fi mode chosen has no dither), so a render
// can be compared sample by sample against one made earlier. Shared by the golden render test and the benchmarks.
namespace busy_pattern
{
inline void setPlain (VandraAudioProcessor& p, const juce::String& id, float value)
{
    if (auto* param = p.getValueTreeState().getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}

inline void setNormalised (VandraAudioProcessor& p, const juce::String& id, float value)
{
    if (auto* param = p.getValueTreeState().getParameter (id))
        param->setValueNotifyingHost (value);
}

// Material that differs at every sample: a sweep, a second partial and decaying bursts.
inline bool writeMaterial (const juce::File& wav, double rate)
{
    return writeWav (wav, rate, 2, (int) (4.0 * rate), [rate] (int c, int i) {
        const double t = i / rate;
        const double burst = std::exp (-std::fmod (t, 0.25) * 30.0);
        return (float) (0.35 * std::sin (2.0 * juce::MathConstants<double>::pi * (90.0 + 200.0 * t) * t + c)
                        + 0.1 * std::sin (0.37 * i) + 0.2 * burst * std::sin (0.05 * i * (c + 1)));
    });
}

// Loads the material into the rig's processor and sets the pattern, the effects and the output stage.
// The transport is left playing from beat 0 at 120 BPM.
inline bool setUp (PlaybackRig& rig, const juce::File& wav)
{
    auto& p = rig.p;
    if (! writeMaterial (wav, rig.rate))
        return false;
    p.loadingNewSample (wav);
    if (! rig.waitUntilReady())
        return false;

    rig.setSlices ({ 0.0, 0.07, 0.15, 0.22, 0.31, 0.4, 0.46, 0.55, 0.63, 0.7, 0.78, 0.84, 0.9, 0.95 });
    p.setMonoMode (false);
    for (int s = 0; s < 16; ++s)
    {
        const auto n = juce::String (s + 1);
        setPlain (p, "grid_onoffstep" + n, 1.0f);
        setPlain (p, "grid_slicestep" + n, (float) ((s * 5) % 14));
        setPlain (p, "grid_sdivstep" + n, (float) (s % 2 == 0 ? 3 : 1 + s % 3));
        setPlain (p, "grid_wavestep" + n, (float) ((s * 7) % 40));
        setPlain (p, "grid_revstep" + n, (float) (s % 5 == 1));
        setPlain (p, "grid_pitchstep" + n, (float) (24 + 2 * (s % 5))); // below the root: slower, longer notes
        setPlain (p, "grid_decstep" + n, 1.0f);
        setPlain (p, "grid_atkstep" + n, 0.03f * (float) (s % 3));
        setPlain (p, "grid_volstep" + n, 0.7f + 0.05f * (float) (s % 4));
    }

    // Every effect on; each of its other parameters at a normalised value away from the extremes.
    for (int k = 0; k < VxProcChain::numNodes; ++k)
    {
        const auto& ids = p.paramIds[(size_t) k];
        for (int i = 1; i < ids.size(); ++i)
            setNormalised (p, ids[i], 0.25f + 0.05f * (float) ((k * 7 + i * 3) % 11));
        setNormalised (p, ids[0], 1.0f);
    }
    setPlain (p, "fx_lofi_mode", 0.0f); // the quantiser without dither noise
    setPlain (p, "fx_lofi_bit", 0.45f);
    setPlain (p, "out_fxbyp", 0.0f);
    setPlain (p, "out_width", 1.3f);
    setPlain (p, "out_gain", 4.0f);
    setPlain (p, "out_lev", 0.9f);
    setPlain (p, "out_limit", 1.0f);
    pumpUntilQuiet (p); // every timer the edits start has fired

    // Half a second with the transport stopped: the effects' parameter ramps settle.
    rig.render ((int) (0.5 * rig.rate));
    rig.clearOutput();

    rig.head.bpm = 120.0;
    rig.head.ppq = 0.0;
    rig.head.playing = true;
    return true;
}
} // namespace busy_pattern
