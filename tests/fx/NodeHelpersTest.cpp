// The shared node helpers run in one pass per block; they must give exactly what the plain block operations
// (multiply by a ramp, add, per-sample cross-fade) give, with ramps at rest, moving, or coming to rest inside a
// block, for any block length and channel count. The non-finite check must find a bad sample at any position.
#include <gtest/gtest.h>

#include "fx/OrletProcBase.h"
#include "fx/VxNodeHelpers.h"

#include <limits>
#include <vector>

namespace
{
using vxfx::Block;
using vxfx::Ramp;

// The plain form the one-pass mix replaces.
void referenceMixInDry (Block wet, Block dry, Ramp& wetGain, Ramp& dryGain)
{
    if (wetGain.getNextValue() >= 1.0f)
        return;

    wet.multiplyBy (wetGain);
    dry.multiplyBy (dryGain);
    wet.getSubsetChannelBlock (0, dry.getNumChannels()).add (dry);
}

void referenceCrossfade (Block wet, const Block& dry, Ramp& gain)
{
    for (size_t i = 0; i < dry.getNumSamples(); ++i)
    {
        const auto g = gain.getNextValue();
        for (size_t ch = 0; ch < dry.getNumChannels(); ++ch)
        {
            auto* w = wet.getChannelPointer (ch);
            const auto d = dry.getChannelPointer (ch)[i];
            w[i] = d + g * (w[i] - d);
        }
    }
}

void fill (juce::AudioBuffer<float>& b, juce::Random& rng)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, rng.nextFloat() * 4.0f - 2.0f);
}

bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

struct RampCase
{
    int steps;      // ramp length
    float from, to; // values
    int skipped;    // steps already run before the block
};

// At rest, moving across the block, ending inside it, and a wet ramp that reaches 1 (the early return).
const RampCase rampCases[] { { 0, 0.5f, 0.5f, 0 }, { 100, 0.2f, 0.9f, 0 },  { 100, 0.9f, 0.1f, 95 },
                             { 19, 0.0f, 1.0f, 3 }, { 40, 0.7f, 0.7f, 0 },  { 7, 0.3f, 1.0f, 6 } };

void setUpRamp (Ramp& r, const RampCase& c)
{
    r.reset (c.steps);
    r.setCurrentAndTargetValue (c.from);
    r.setTargetValue (c.to);
    r.skip (c.skipped);
}
} // namespace

TEST (NodeHelpers, OnePassMixMatchesThePlainBlockOperations)
{
    juce::Random rng (7);
    for (const int n : { 1, 2, 3, 5, 8, 13, 64, 511, 512 })
        for (const int channels : { 1, 2, 3 })
            for (const auto& wc : rampCases)
                for (const auto& dc : rampCases)
                {
                    juce::AudioBuffer<float> wetA (channels, n), dryA (juce::jmin (channels, 2), n);
                    fill (wetA, rng);
                    fill (dryA, rng);
                    juce::AudioBuffer<float> wetB (wetA), dryB (dryA);

                    Ramp wa, da, wb, db;
                    setUpRamp (wa, wc);
                    setUpRamp (da, dc);
                    setUpRamp (wb, wc);
                    setUpRamp (db, dc);

                    referenceMixInDry (Block (wetA), Block (dryA), wa, da);
                    vxfx::mixInDry (Block (wetB), Block (dryB), wb, db);

                    ASSERT_TRUE (sameBits (wetA, wetB)) << "n " << n << " channels " << channels;
                    // The ramps stand where the plain form leaves them, so the next block continues alike.
                    ASSERT_EQ (wa.getCurrentValue(), wb.getCurrentValue());
                    ASSERT_EQ (da.getCurrentValue(), db.getCurrentValue());
                    ASSERT_EQ (wa.isSmoothing(), wb.isSmoothing());
                    ASSERT_EQ (da.isSmoothing(), db.isSmoothing());
                }
}

TEST (NodeHelpers, CrossfadeAndDryCopyMatchThePerSampleForm)
{
    juce::Random rng (11);
    juce::AudioBuffer<float> dryStore (2, 512);
    for (const int n : { 1, 2, 4, 5, 9, 100, 512 })
        for (const int channels : { 1, 2, 3 })
            for (const auto& gc : rampCases)
            {
                juce::AudioBuffer<float> in (channels, n), wetA (channels, n);
                fill (in, rng);
                fill (wetA, rng);
                juce::AudioBuffer<float> wetB (wetA);

                const auto dry = vxfx::captureDry (dryStore, Block (in));
                ASSERT_EQ (dry.getNumChannels(), (size_t) juce::jmin (channels, 2));
                ASSERT_EQ (dry.getNumSamples(), (size_t) n);
                for (size_t ch = 0; ch < dry.getNumChannels(); ++ch)
                    ASSERT_EQ (std::memcmp (dry.getChannelPointer (ch), in.getReadPointer ((int) ch), sizeof (float) * (size_t) n), 0);

                Ramp a, b;
                setUpRamp (a, gc);
                setUpRamp (b, gc);
                referenceCrossfade (Block (wetA), dry, a);
                vxfx::crossfadeFromDry (Block (wetB), dry, b);

                ASSERT_TRUE (sameBits (wetA, wetB)) << "n " << n << " channels " << channels;
                ASSERT_EQ (a.getCurrentValue(), b.getCurrentValue());
            }
}

TEST (NodeHelpers, NonFiniteSampleFoundAtEveryPosition)
{
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };
    std::vector<float> x (40);
    for (size_t n = 0; n <= x.size(); ++n)
    {
        std::fill (x.begin(), x.end(), 1.0e30f); // huge but finite: x * 0 stays 0
        x[0] = -0.0f;
        if (n > 1)
            x[1] = std::numeric_limits<float>::denorm_min();
        EXPECT_TRUE (OrletProcBase::allFinite (x.data(), n)) << n;

        for (size_t at = 0; at < n; ++at)
            for (const auto v : bad)
            {
                const auto keep = x[at];
                x[at] = v;
                EXPECT_FALSE (OrletProcBase::allFinite (x.data(), n)) << "length " << n << " at " << at;
                x[at] = keep;
            }
    }
}
