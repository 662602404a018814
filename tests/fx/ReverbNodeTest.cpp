/*
 * Checks the plate reverb node and its parts by rendering buffers: pre-delay timing, tank delay
 * lengths scaled to the rate, the modulated all-pass's read range, decay energy, silence after
 * clearing, a right input that reaches only the dry path, damping cutoffs, and identical output at
 * any block size. Each node test prepares its own node and sets parameters by their id strings. It
 * lets the parameter ramps settle, then renders an impulse or noise. The shared render helpers
 * then inspect single channels over sample ranges.
 */
#include "NodeRenderHelpers.h"
#include "fx/VxFxNode_Reverb.h"

using namespace noderender;

namespace
{
// Builds a stereo buffer of the given length that holds one unit sample at the start of the chosen
// channel. It renders the buffer in 512-sample blocks and returns the result. At 44.1 kHz, 0.6 s
// gives 26460 samples.
juce::AudioBuffer<float> impulse (OrletProcBase& node, double seconds, double sr, int channel = 0)
{
    auto b = makeBuffer (2, (int) (seconds * sr));
    b.setSample (channel, 0, 1.0f);
    render (node, b, 512);
    return b;
}
} // namespace

TEST (ReverbNode, FullPreDelayKeepsTheWetOutputSilentForItsLength)
{
    const double sr = 44100.0;
    VxFxNode_Reverb node;
    node.prepareToPlay (sr, 512);
    setParam (node, "fx_rev_pre", 1.0f);
    setParam (node, "fx_rev_mix", 1.0f);
    settle (node, 0.5, sr);
    // The delay lines are emptied after settling, so the impulse meets empty lines and the first
    // nonzero output comes only from it.
    node.clearDelayBuf();

    // 0.5 (20^x - 1) / 19 s with the fast exponential: half a second, within the approximation's 0.2 %.
    const int pre = VxReverb_DattoroDiffuser::preDelaySamplesFor (1.0f, sr, (int) sr);
    // The node must use the diffuser's own pre-delay formula at full control. The third argument
    // passes one second's worth of samples.
    EXPECT_EQ (node.diffuser.getPreDelaySamples(), pre);
    EXPECT_NEAR (pre, 22050, 50);

    auto out = impulse (node, 0.6, sr);
    // The tank's shortest paths add its fixed delays (266 samples right, 353 left at 44.1 kHz).
    EXPECT_TRUE (allZero (out, 1, 0, pre + 266));
    // The right output starts exactly at the pre-delay plus 266, the length of the tank's right
    // delay at this rate (see the next test's table).
    EXPECT_EQ (firstNonZero (out, 1, 0), pre + 266);
    // The left channel is searched from sample 1, past the sample where the input impulse itself
    // sits.
    EXPECT_TRUE (allZero (out, 0, 1, pre + 353));
    EXPECT_EQ (firstNonZero (out, 0, 1), pre + 353);
}

TEST (ReverbNode, ZeroPreDelayAddsNoDelay)
{
    const double sr = 48000.0;
    VxFxNode_Reverb node;
    node.prepareToPlay (sr, 512);
    setParam (node, "fx_rev_mix", 1.0f);
    settle (node, 0.1, sr);
    auto out = impulse (node, 0.1, sr);
    // 289 and 384 are the right and left delay lengths in the 48 kHz row of the table below.
    EXPECT_EQ (firstNonZero (out, 1, 0), 289);
    EXPECT_EQ (firstNonZero (out, 0, 1), 384);
}

TEST (ReverbNode, TankLengthsFollowTheRate)
{
    struct Case
    {
        double sr;
        int lengths[6];
    };
    // Each length is its 44.1 kHz value times rate / 44100, truncated. For example, 353 × 48000 /
    // 44100 = 384.2 gives 384, and 2656 × 96000 / 44100 = 5781.8 gives 5781.
    const Case cases[] { { 44100.0, { 688, 353, 1800, 908, 266, 2656 } },
                         { 48000.0, { 748, 384, 1959, 988, 289, 2890 } },
                         { 96000.0, { 1497, 768, 3918, 1976, 579, 5781 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sr);
        VxReverb_DattoroTank tank;
        tank.prepare ({ c.sr, 512, 2 });
        EXPECT_EQ (tank.modApfL.getLength(), c.lengths[0]);
        EXPECT_EQ (tank.delayL.getLength(), c.lengths[1]);
        EXPECT_EQ (tank.apfL.getLength(), c.lengths[2]);
        EXPECT_EQ (tank.modApfR.getLength(), c.lengths[3]);
        EXPECT_EQ (tank.delayR.getLength(), c.lengths[4]);
        EXPECT_EQ (tank.apfR.getLength(), c.lengths[5]);
    }

    // The input all-passes keep their sample counts at every rate.
    VxReverb_DattoroDiffuser diffuser;
    // At 96 kHz the diffuser's all-pass lengths must equal the table itself, not scaled values.
    diffuser.prepare ({ 96000.0, 512, 1 }, 96000.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (diffuser.getAllPassLength (i), VxReverb_DattoroDiffuser::allPassSamples[i]);
}

TEST (ReverbNode, ModulatedAllPassReadsStayInsideItsRing)
{
    for (double sr : { 22050.0, 44100.0, 192000.0 })
    {
        ModulatedAPF_For_Reverb<float> ap;
        ap.setSampleRate (sr);
        // The delay time is 688 samples' worth at 44.1 kHz, so the length in samples grows with
        // the rate.
        ap.setDelayTime (688.0 / 44100.0);
        ap.setGain (0.7f);
        ap.makeDelayLine();
        ap.setPhaseIncrement (1.0f / 6400.0f); // a whole LFO cycle in 100 updates

        // Holds the largest integer delay seen, to check against the delay length and the ring
        // size.
        int longest = 0;
        juce::Random rng (2);
        // Random input in [-0.5, 0.5) drives the line while the LFO turns, and every output must
        // stay finite.
        for (int i = 0; i < 12800; ++i)
        {
            ASSERT_TRUE (std::isfinite (ap.processSample (rng.nextFloat() - 0.5f)));
            longest = juce::jmax (longest, ap.getCurrentDelay());
        }
        // Reaching the bell's top puts the delay at L; the interpolated read at L + 1 is still inside.
        EXPECT_GE (longest, ap.getLength() - 1) << sr;
        EXPECT_LE (longest, ap.getLength()) << sr;
        // The read one past the longest delay must still land inside the ring.
        EXPECT_LE (longest + 1, ap.getRingSize() - 1) << sr;
    }
}

TEST (ReverbNode, MoreEnergyAtDecayOneThanAtZeroAndBothDecay)
{
    const double sr = 44100.0;
    // Each call builds a fresh node with full mix and returns six seconds of its impulse response.
    auto tail = [sr] (float decay)
    {
        VxFxNode_Reverb node;
        node.prepareToPlay (sr, 512);
        setParam (node, "fx_rev_dec", decay);
        setParam (node, "fx_rev_mix", 1.0f);
        settle (node, 0.1, sr);
        return impulse (node, 6.0, sr);
    };

    auto longTail = tail (1.0f);
    auto shortTail = tail (0.0f);
    const int s = (int) sr;
    // Sums both channels from sample 1 up to two seconds, leaving out sample 0 where the impulse
    // enters.
    const double eLong = energy (longTail, 0, 1, 2 * s) + energy (longTail, 1, 1, 2 * s);
    const double eShort = energy (shortTail, 0, 1, 2 * s) + energy (shortTail, 1, 1, 2 * s);
    EXPECT_GT (eLong, 4.0 * eShort);

    // Decay 0 is gone within a second; even decay 1 loses energy after the input stops.
    EXPECT_LT (energy (shortTail, 0, s, 2 * s), 1.0e-6 * energy (shortTail, 0, 1, s));
    EXPECT_LT (energy (longTail, 0, 5 * s, 6 * s), 0.5 * energy (longTail, 0, 1, s));
    EXPECT_TRUE (allFinite (longTail));
}

TEST (ReverbNode, SilenceAfterResetAndAfterClearDelayBuf)
{
    const double sr = 44100.0;
    VxFxNode_Reverb node;
    node.prepareToPlay (sr, 512);
    setParam (node, "fx_rev_dec", 1.0f);
    setParam (node, "fx_rev_pre", 0.3f);

    // Pass 0 ends with reset() and pass 1 with clearDelayBuf(), each after its own noise (seeds 12
    // and 13).
    for (int pass = 0; pass < 2; ++pass)
    {
        auto noise = makeBuffer (2, 22050);
        fillNoise (noise, 0.8f, 12 + pass);
        render (node, noise, 512);
        if (pass == 0)
            node.reset();
        else
            node.clearDelayBuf();

        auto after = makeBuffer (2, 44100);
        render (node, after, 512);
        // A second of silent input must then give exact zeros on both channels, even at full decay
        // with pre-delay on.
        EXPECT_TRUE (allZero (after, 0, 0, after.getNumSamples())) << pass;
        EXPECT_TRUE (allZero (after, 1, 0, after.getNumSamples())) << pass;
    }
}

TEST (ReverbNode, RightInputOnlyGivesItsDryPartAndNoReverb)
{
    const double sr = 44100.0;
    VxFxNode_Reverb node;
    node.prepareToPlay (sr, 512);
    setParam (node, "fx_rev_mix", 0.5f);
    settle (node, 0.1, sr);
    // The impulse goes into channel 1 only.
    auto out = impulse (node, 1.0, sr, 1);
    EXPECT_TRUE (allZero (out, 0, 0, out.getNumSamples()));
    // At mix 0.5 the dry gain is cos(π/4) ≈ 0.7071, computed with the node's fast cosine, hence
    // the 1e-6 tolerance.
    EXPECT_NEAR (out.getSample (1, 0), fastCos (juce::MathConstants<float>::halfPi * 0.5f), 1.0e-6f);
    // After the dry sample, the right channel stays silent: the right input feeds no reverb.
    EXPECT_TRUE (allZero (out, 1, 1, out.getNumSamples()));
}

TEST (ReverbNode, DampingSetsTheTankLowPassBelowNyquist)
{
    struct Case
    {
        double sr;
        float damp, cutoff;
    };
    // Damping 1 gives the 200 Hz floor and damping 0 gives 11000 Hz. At 22050 Hz that is still
    // under the 11025 Hz Nyquist.
    for (auto c : { Case { 44100.0, 1.0f, 200.0f }, Case { 44100.0, 0.0f, 11000.0f }, Case { 22050.0, 0.0f, 11000.0f },
                    Case { 192000.0, 0.0f, 11000.0f } })
    {
        VxFxNode_Reverb node;
        node.prepareToPlay (c.sr, 512);
        setParam (node, "fx_rev_damp", c.damp);
        setParam (node, "fx_rev_dec", 1.0f);
        // 100 blocks of 512 samples expressed in seconds, about 1.16 s at 44.1 kHz.
        settle (node, 100 * 512 / c.sr, c.sr); // the damping ramp steps once per block
        EXPECT_NEAR (node.tank.getDampingCutoff(), c.cutoff, 0.5f);

        auto b = makeBuffer (2, (int) c.sr);
        // Noise fills only the first quarter second, so the rest of the buffer holds the tail.
        fillNoise (b, 1.0f, 3, 0, (int) c.sr / 4);
        render (node, b, 512);
        EXPECT_TRUE (allFinite (b));
        EXPECT_LT (maxAbs (b), 20.0f);
    }
}

TEST (ReverbNode, DampingSetBeforePrepareStillReachesTheTank)
{
    // A host restoring its state sets parameters before preparing; the damping must not be lost.
    VxFxNode_Reverb node;
    setParam (node, "fx_rev_damp", 1.0f);
    node.prepareToPlay (44100.0, 512);
    settle (node, 0.05, 44100.0);
    // 200 Hz is the full-damping cutoff, reached only if the value set before prepareToPlay
    // survived it.
    EXPECT_NEAR (node.tank.getDampingCutoff(), 200.0f, 0.5f);
}

TEST (ReverbNode, PreDelayRingStartsEmptyAfterReturningToZero)
{
    VxSampleDelay<float> d;
    d.initialise (1000, 1, 100);
    std::vector<float> x (400, 1.0f);
    // 400 ones fill the ring with samples that must not come out later.
    d.process (x.data(), (int) x.size());

    d.setDelay (0); // passes through; the stale samples must not come back
    std::vector<float> y (50, 0.5f);
    d.process (y.data(), (int) y.size());
    for (float v : y)
        EXPECT_EQ (v, 0.5f);

    d.setDelay (100);
    std::vector<float> z (150, 0.25f);
    d.process (z.data(), (int) z.size());
    // After returning to a 100-sample delay, the first 100 outputs are zeros, not the old ones.
    // The input follows only after them.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (z[(size_t) i], 0.0f) << i;
    for (int i = 100; i < 150; ++i)
        ASSERT_EQ (z[(size_t) i], 0.25f) << i;
}

// The tank and the all-passes run in stretches between ring wraps and LFO steps; with the controls at rest the
// output must be the same sample for sample at every block size (block size 1 is the plain per-sample loop),
// through many wraps of every ring, at every rate. (The input never rests: the input low-pass flushes a tiny
// state at block ends.)
TEST (ReverbNode, SameOutputAtEveryBlockSizeAndRate)
{
    for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        // 0.6 s of noise gives many wraps of every ring at each rate.
        const int length = (int) (0.6 * rate);
        auto input = makeBuffer (2, length);
        fillNoise (input, 0.3f, 7);

        std::vector<juce::AudioBuffer<float>> outputs;
        // Block sizes include 1, odd sizes, and 1000, which is larger than the 512 passed to
        // prepareToPlay.
        for (int blockSize : { 1, 3, 64, 127, 512, 1000 })
        {
            VxFxNode_Reverb node;
            setParam (node, "fx_rev_pre", 0.2f);
            setParam (node, "fx_rev_dec", 0.9f);
            setParam (node, "fx_rev_damp", 0.3f);
            setParam (node, "fx_rev_gain", 0.4f);
            setParam (node, "fx_rev_mix", 0.7f);
            node.prepareToPlay (rate, 512);

            // Each block size processes its own copy of the same input.
            auto out = input;
            render (node, out, blockSize);
            EXPECT_TRUE (allFinite (out)) << "block " << blockSize;
            outputs.push_back (out);
        }

        // Every output is compared exactly against block size 1. The first differing sample index
        // is reported, or -1 if none differs.
        for (size_t k = 1; k < outputs.size(); ++k)
            for (int c = 0; c < 2; ++c)
            {
                int firstDiff = -1;
                for (int i = 0; i < length && firstDiff < 0; ++i)
                    if (outputs[k].getSample (c, i) != outputs[0].getSample (c, i))
                        firstDiff = i;
                EXPECT_EQ (firstDiff, -1) << "case " << k << ", channel " << c;
            }
        // Requires audible output, so that identical silent outputs cannot pass the comparison.
        EXPECT_GT (energy (outputs[0], 0, length / 4, length / 2), 1.0e-3);
    }
}
