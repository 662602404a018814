#include "NodeRenderHelpers.h"
#include "fx/VxFxNode_ModFX.h"

using namespace noderender;

namespace
{
// Centre of mass of the echo around a position: the interpolated read splits it over two samples.
double echoCentre (const juce::AudioBuffer<float>& b, int channel, int around)
{
    double sum = 0.0, weighted = 0.0;
    for (int i = around - 3; i <= around + 3; ++i)
    {
        const double a = std::abs (b.getSample (channel, i));
        sum += a;
        weighted += a * i;
    }
    return weighted / sum;
}

double echoSum (const juce::AudioBuffer<float>& b, int channel, int around)
{
    double sum = 0.0;
    for (int i = around - 3; i <= around + 3; ++i)
        sum += b.getSample (channel, i);
    return sum;
}
} // namespace

TEST (CombNode, WithDepthAndRateAtZeroTheEchoLandsAtTheDelay)
{
    for (double sr : { 44100.0, 48000.0 })
        for (float del : { 0.0f, 0.5f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << sr << " Hz, delay " << del);
            VxFxNode_ModFX node;
            node.prepareToPlay (sr, 512);
            setParam (node, "fx_comb_rate", 0.0f);
            setParam (node, "fx_comb_dep", 0.0f);
            setParam (node, "fx_comb_del", del);
            setParam (node, "fx_comb_fb", 0.0f);
            setParam (node, "fx_comb_dw", 0.5f);
            settle (node, 3.0, sr); // the delay control slews over 0.2 s time constants
            node.prepareToPlay (sr, 512); // LFO back to phase 0 (excursion 0), lines empty

            const double expected = (0.005 + 0.495 * del) * 0.03 * sr;
            auto b = makeBuffer (2, (int) expected + 200);
            b.setSample (0, 0, 1.0f);
            b.setSample (1, 0, 1.0f);
            render (node, b, 512);

            const float wet = fastSin (juce::MathConstants<float>::halfPi * 0.5f);
            for (int ch = 0; ch < 2; ++ch)
            {
                const int peak = peakIndex (b, ch, 1, b.getNumSamples());
                EXPECT_NEAR ((double) peak, expected, 1.0);
                EXPECT_NEAR (echoCentre (b, ch, peak), expected, 0.02);
                EXPECT_NEAR (echoSum (b, ch, peak), 1.3 * wet, 0.01 * 1.3 * wet);
            }
        }
}

TEST (CombNode, FullFeedbackStaysFiniteAndDecaysAfterTheInputStops)
{
    struct Case
    {
        float polarity, wave, delay;
    };
    for (auto c : { Case { 0.0f, 0.0f, 0.0f }, Case { 1.0f, 1.0f, 0.0f }, Case { 0.0f, 1.0f, 1.0f } })
        for (double sr : { 22050.0, 192000.0 })
        {
            SCOPED_TRACE (testing::Message() << sr << " Hz, polarity " << c.polarity << ", wave " << c.wave);
            VxFxNode_ModFX node;
            node.prepareToPlay (sr, 512);
            setParam (node, "fx_comb_fb", 1.0f);
            setParam (node, "fx_comb_fbp", c.polarity);
            setParam (node, "fx_comb_wave", c.wave);
            setParam (node, "fx_comb_del", c.delay);
            setParam (node, "fx_comb_dep", 1.0f);
            setParam (node, "fx_comb_rate", 1.0f);
            setParam (node, "fx_comb_wid", 1.0f);
            setParam (node, "fx_comb_dw", 1.0f);

            const int s = (int) sr;
            auto b = makeBuffer (2, 5 * s);
            fillNoise (b, 1.0f, 21, 0, s / 2);
            render (node, b, 512);

            EXPECT_TRUE (allFinite (b));
            EXPECT_LT (maxAbs (b), 50.0f);
            const double early = energy (b, 0, s / 2, s);
            const double late = energy (b, 0, 4 * s + s / 2, 5 * s);
            EXPECT_GT (early, 0.0);
            EXPECT_LT (late, 0.05 * early);
        }
}

TEST (CombNode, ClearingTheDelayBufferSilencesItAtOnce)
{
    VxFxNode_ModFX node;
    node.prepareToPlay (44100.0, 512);
    setParam (node, "fx_comb_fb", 1.0f);
    auto b = makeBuffer (2, 22050);
    fillNoise (b, 0.7f, 4);
    render (node, b, 512);

    node.clearDelayBuf();
    auto after = makeBuffer (2, 22050);
    render (node, after, 512);
    EXPECT_TRUE (allZero (after, 0, 0, after.getNumSamples()));
    EXPECT_TRUE (allZero (after, 1, 0, after.getNumSamples()));
}

TEST (CombNode, WidthMovesTheRightLfoAwayFromTheLeft)
{
    auto run = [] (float width)
    {
        VxFxNode_ModFX node;
        node.prepareToPlay (44100.0, 512);
        setParam (node, "fx_comb_wid", width);
        setParam (node, "fx_comb_rate", 1.0f);
        setParam (node, "fx_comb_dep", 1.0f);
        auto b = makeBuffer (2, 44100);
        fillNoise (b, 0.5f, 8);
        b.copyFrom (1, 0, b, 0, 0, b.getNumSamples());
        render (node, b, 512);
        double diff = 0.0;
        for (int i = 0; i < b.getNumSamples(); ++i)
            diff += std::abs (b.getSample (0, i) - b.getSample (1, i));
        return diff;
    };

    EXPECT_EQ (run (0.0f), 0.0);
    EXPECT_GT (run (1.0f), 100.0);
}
