#include "NodeRenderHelpers.h"
#include "fx/VxFxNode_Delay.h"

using namespace noderender;

namespace
{
constexpr double rate = 44100.0;

// Sync value in the middle of step p of the 22 synced steps.
float syncValue (int step) { return ((float) step + 0.5f) / 22.0f; }

struct DelayFixture
{
    explicit DelayFixture (double sampleRate = rate, int block = 512) : sr (sampleRate), blockSize (block)
    {
        node.prepareToPlay (sr, blockSize);
    }

    // Times slewed to their targets, duck back at 1, lines empty.
    void settleAndClear()
    {
        settle (node, 2.5, sr, blockSize);
        node.clearDelayBuf();
    }

    juce::AudioBuffer<float> impulseResponse (double seconds, bool leftOnly = false)
    {
        auto b = makeBuffer (2, (int) (seconds * sr));
        b.setSample (0, 0, 1.0f);
        if (! leftOnly)
            b.setSample (1, 0, 1.0f);
        render (node, b, blockSize);
        return b;
    }

    double sr;
    int blockSize;
    VxFxNode_Delay node;
};
} // namespace

TEST (DelayNode, SyncedTimesLandOnTheirSampleWithThePartsAmplitude)
{
    struct Case
    {
        int step;
        float bpm;
        int expectedSamples;
    };
    // 1/8 and 1/4 at 120 bpm, 1/1 at 120 bpm (2 s, limited to 1 s), and 1/1 at 240 bpm (exactly 1 s).
    const Case cases[] { { 12, 120.0f, 11025 }, { 15, 120.0f, 22050 }, { 21, 120.0f, 44100 }, { 21, 240.0f, 44100 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "step " << c.step << " at " << c.bpm << " bpm");
        DelayFixture f;
        setParam (f.node, "fx_delay_timelsync", 1.0f);
        setParam (f.node, "fx_delay_timersync", 1.0f);
        setParam (f.node, "fx_delay_timel", syncValue (c.step));
        setParam (f.node, "fx_delay_timer", syncValue (c.step));
        setParam (f.node, "fx_delay_fb", 0.0f);
        f.node.setBpm (c.bpm);
        f.settleAndClear();

        EXPECT_LE (f.node.getTargetTime (true), 1.0f);
        auto out = f.impulseResponse ((c.expectedSamples + 2000) / rate);

        // Mix 0.5: the dry impulse at 0.7071, the first echo at 0.975 x gain 1 x wet 0.7071.
        const float dry = fastCos (juce::MathConstants<float>::halfPi * 0.5f);
        const float wet = fastSin (juce::MathConstants<float>::halfPi * 0.5f);
        EXPECT_NEAR (out.getSample (0, 0), dry, 1.0e-6f);

        for (int ch = 0; ch < 2; ++ch)
        {
            const int peak = peakIndex (out, ch, 1, out.getNumSamples());
            EXPECT_EQ (peak, c.expectedSamples);
            EXPECT_NEAR (out.getSample (ch, peak), 0.975f * wet, 0.01f * 0.975f * wet);
        }
    }
}

TEST (DelayNode, TimeRulesMatchTheirTables)
{
    EXPECT_FLOAT_EQ (VxFxNode_Delay::freeTimeFor (1.0f), 1.0f);
    EXPECT_NEAR (VxFxNode_Delay::freeTimeFor (0.35f), 0.1024f, 0.0005f);
    EXPECT_NEAR (VxFxNode_Delay::freeTimeFor (0.0f), 0.0301f, 0.0003f);

    EXPECT_FLOAT_EQ (VxFxNode_Delay::syncedTimeFor (0.0f, 120.0f), 1.875f / 120.0f);  // "1/128"
    EXPECT_FLOAT_EQ (VxFxNode_Delay::syncedTimeFor (0.5f, 120.0f), 19.98f / 120.0f);  // "1/8T"
    EXPECT_FLOAT_EQ (VxFxNode_Delay::syncedTimeFor (syncValue (15), 120.0f), 0.5f);   // "1/4"
    EXPECT_FLOAT_EQ (VxFxNode_Delay::syncedTimeFor (1.0f, 120.0f), 1.0f);             // "1/1", 2 s limited
    EXPECT_FLOAT_EQ (VxFxNode_Delay::syncedTimeFor (1.0f, 300.0f), 0.8f);             // "1/1" fits
}

TEST (DelayNode, TempoZeroOrNegativeGivesNoNaN)
{
    for (float bpm : { 0.0f, -10.0f })
    {
        DelayFixture f;
        setParam (f.node, "fx_delay_timelsync", 1.0f);
        setParam (f.node, "fx_delay_timersync", 1.0f);
        setParam (f.node, "fx_delay_fb", 1.0f);
        f.node.setBpm (bpm);

        auto b = makeBuffer (2, 44100);
        fillNoise (b, 0.8f, 7);
        render (f.node, b, 512);
        EXPECT_TRUE (allFinite (b)) << bpm;
        EXPECT_TRUE (std::isfinite (f.node.getTargetTime (true)));
        EXPECT_GE (f.node.getTargetTime (true), 0.0f);
        EXPECT_LE (f.node.getTargetTime (true), 1.0f);
    }
}

TEST (DelayNode, PingPongAtFullFeedbackAlternatesAndStaysBounded)
{
    DelayFixture f;
    setParam (f.node, "fx_delay_fb", 1.0f);
    setParam (f.node, "fx_delay_fbx", 1.0f);
    setParam (f.node, "fx_delay_timel", 0.5f);
    setParam (f.node, "fx_delay_timer", 0.5f);
    setParam (f.node, "fx_delay_mix", 1.0f);
    f.settleAndClear();

    const int period = (int) std::floor (VxFxNode_Delay::freeTimeFor (0.5f) * rate);
    auto out = f.impulseResponse ((7.5 * period) / rate, true);

    // Echo k sits at k periods: odd echoes on the left, even ones on the right.
    for (int k = 1; k <= 6; ++k)
    {
        const int a = k * period - 50, b = k * period + 50;
        const double left = energy (out, 0, a, b), right = energy (out, 1, a, b);
        const bool onLeft = (k % 2) == 1;
        SCOPED_TRACE (k);
        EXPECT_GT (onLeft ? left : right, 1.0e-3);
        EXPECT_LT (onLeft ? right : left, 1.0e-6 * (onLeft ? left : right));
    }

    // Loud noise at full feedback (a loop gain of 1.05): the soft clip bounds the loop while it plays, and
    // once it stops the echoes never grow; they settle where the clip holds them.
    f.node.clearDelayBuf();
    setParam (f.node, "fx_delay_timel", 0.0f);
    setParam (f.node, "fx_delay_timer", 0.0f);
    setParam (f.node, "fx_delay_gain", 1.0f);
    settle (f.node, 1.0, rate);
    auto loud = makeBuffer (2, (int) (8.0 * rate));
    fillNoise (loud, 1.0f, 3, 0, (int) rate);
    render (f.node, loud, 512);

    EXPECT_TRUE (allFinite (loud));
    // Lines hold at most a quarter of the input plus the clip's 1: 3.9 x gain 3.5 x 1.25 at most.
    EXPECT_LT (maxAbs (loud), 3.9f * 3.5f * 1.25f);
    const int s = (int) rate;
    float playing = 0.0f, stopped = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        playing = juce::jmax (playing, loud.getMagnitude (c, 0, s + 2000));
        stopped = juce::jmax (stopped, loud.getMagnitude (c, s + 2000, 7 * s - 2000));
    }
    EXPECT_LE (stopped, playing);
    const double later = energy (loud, 0, 3 * s, 4 * s) + energy (loud, 1, 3 * s, 4 * s);
    const double last = energy (loud, 0, 7 * s, 8 * s) + energy (loud, 1, 7 * s, 8 * s);
    EXPECT_GT (last, 0.5 * later);
    EXPECT_LT (last, 2.0 * later);
}

// The feedback knob reaches a loop gain of 1.05: at feedback 1 (loop gain 1) with cross-feed 1 a ping-pong
// echo still sounds after 30 s, and at the top of the knob it settles at the steady level where the clip
// holds it, never above what the input brought in or that level.
TEST (DelayNode, PingPongEchoKeepsGoingAtFeedbackOneAndAbove)
{
    const float unityKnob = std::pow (0.99f / 1.04f, 1.0f / 0.88f);

    for (float knob : { unityKnob, 1.0f })
    {
        SCOPED_TRACE (knob);
        DelayFixture f;
        setParam (f.node, "fx_delay_fb", knob);
        setParam (f.node, "fx_delay_fbx", 1.0f);
        setParam (f.node, "fx_delay_timel", 0.6f);
        setParam (f.node, "fx_delay_timer", 0.6f);
        setParam (f.node, "fx_delay_mix", 1.0f);
        f.settleAndClear();

        auto b = makeBuffer (2, (int) (31.0 * rate));
        fillNoise (b, 0.5f, 21, 0, (int) (0.1 * rate));
        render (f.node, b, 512);
        ASSERT_TRUE (allFinite (b));

        const int s = (int) rate;
        auto level = [&] (int from, int to) { return (energy (b, 0, from * s, to * s) + energy (b, 1, from * s, to * s)) / (2.0 * (to - from) * s); };
        const double at20 = level (20, 22), at29 = level (29, 31);
        // Still clearly audible after 30 s: above -50 dBFS RMS.
        EXPECT_GT (at29, 1.0e-5);

        if (knob == 1.0f)
        {
            // Steady: within 1 dB over the last ten seconds.
            EXPECT_NEAR (10.0 * std::log10 (at29 / at20), 0.0, 1.0);
            // The clip holds each line near 0.0476 (1.05 z / (1 + 1.05 z) = z), so 3.9 x that at the output.
            float tail = 0.0f;
            for (int c = 0; c < 2; ++c)
                tail = juce::jmax (tail, b.getMagnitude (c, s, b.getNumSamples() - s));
            EXPECT_LT (tail, juce::jmax (b.getMagnitude (0, 0, s), 3.9f * 0.06f));
        }
    }
}

TEST (DelayNode, ClearDelayBufRemovesEveryEchoAtOnce)
{
    DelayFixture f;
    setParam (f.node, "fx_delay_fb", 1.0f);
    auto b = makeBuffer (2, 44100);
    fillNoise (b, 0.5f, 11);
    render (f.node, b, 512);

    f.node.clearDelayBuf();
    auto after = makeBuffer (2, 88200);
    render (f.node, after, 512);
    EXPECT_TRUE (allZero (after, 0, 0, after.getNumSamples()));
    EXPECT_TRUE (allZero (after, 1, 0, after.getNumSamples()));
}

TEST (DelayNode, MixZeroPassesTheDrySignalOnly)
{
    DelayFixture f;
    setParam (f.node, "fx_delay_mix", 0.0f);
    setParam (f.node, "fx_delay_fb", 1.0f);
    settle (f.node, 0.1, rate);

    auto in = makeBuffer (2, 20000);
    fillNoise (in, 0.5f, 5);
    auto out = in;
    render (f.node, out, 256);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < in.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (c, i), in.getSample (c, i)) << c << " " << i;
}

TEST (DelayNode, FeedbackAndFilterCutoffsStayBelowNyquistAtLowRates)
{
    // At 22.05 kHz the low-pass top (min(15 kHz, rate / 2)) would sit at Nyquist; the echoes must stay clean.
    DelayFixture f (22050.0, 256);
    setParam (f.node, "fx_delay_lp", 1.0f);
    setParam (f.node, "fx_delay_fb", 1.0f);
    setParam (f.node, "fx_delay_timel", 0.0f);
    setParam (f.node, "fx_delay_timer", 0.0f);
    auto b = makeBuffer (2, (int) (6 * 22050));
    fillNoise (b, 1.0f, 9, 0, 22050);
    render (f.node, b, 256);
    EXPECT_TRUE (allFinite (b));
    EXPECT_LT (maxAbs (b), 20.0f);
    // At full feedback the echoes settle where the clip holds them; they never grow.
    EXPECT_LT (energy (b, 0, 5 * 22050, 6 * 22050), energy (b, 0, 22050, 2 * 22050));
}
