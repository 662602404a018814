#include "NodeRenderHelpers.h"
#include "fx/VxFxNode_ModFX.h"
#include "FxNodeTestKit.h"

#include <algorithm>
#include <complex>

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

namespace
{
// The comb worked out by hand: wet = 1.3 z^-N / (1 - g s F(z) z^-N), F the feedback path (a 55 Hz one-pole
// low-pass subtracted from its input, then a one-pole low-pass at min(7 kHz, rate / 2)), both one-poles the
// bilinear form with prewarping, the delay read between two samples, z^-N = (1 - fr) z^-n + fr z^-(n+1).
// Magnitude in dB at frequency f.
double combModelDb (double f, double sr, double delaySamples, double g, double sign)
{
    using C = std::complex<double>;
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / sr); // z^-1
    const auto onePoleLp = [&] (double fc) {
        const double t = std::tan (juce::MathConstants<double>::pi * fc / sr);
        return t * (1.0 + z1) / ((1.0 + t) + (t - 1.0) * z1);
    };
    const C feedbackPath = (1.0 - onePoleLp (55.0)) * onePoleLp (juce::jmin (7000.0, sr / 2.0));
    const int n = (int) std::floor (delaySamples);
    const double fr = delaySamples - n;
    const C delay = (1.0 - fr) * std::pow (z1, n) + fr * std::pow (z1, n + 1);
    // Mix 1 through the fast sine and cosine: the wet gain a hair below 1 lets a trace of the dry signal in.
    const double wet = juce::dsp::FastMathApproximations::sin (juce::MathConstants<float>::halfPi);
    const double dry = juce::dsp::FastMathApproximations::cos (juce::MathConstants<float>::halfPi);
    const C wetPath = 1.3 * delay / (1.0 - g * sign * feedbackPath * delay);
    return 20.0 * std::log10 (std::abs (wet < 1.0 ? wet * wetPath + dry : wetPath));
}

// A comb with the LFO standing at phase 0 (no excursion) and the delay control settled.
void prepareStillComb (VxFxNode_ModFX& node, double sr, float fbKnob, float polarity, float delayKnob)
{
    node.prepareToPlay (sr, 480);
    setParam (node, "fx_comb_rate", 0.0f);
    setParam (node, "fx_comb_dep", 0.0f);
    setParam (node, "fx_comb_del", delayKnob);
    setParam (node, "fx_comb_fb", fbKnob);
    setParam (node, "fx_comb_fbp", polarity);
    setParam (node, "fx_comb_dw", 1.0f);
    settle (node, 3.0, sr, 480);
    node.prepareToPlay (sr, 480);
}
} // namespace

// Feedback gain 0.3 + 0.695 sqrt(v), its sign by the polarity, and the band-limited feedback path, against
// the comb's transfer function at frequencies on, between and beside its peaks.
TEST (CombNode, FeedbackLawPolarityAndFilteringMatchTheTransferFunction)
{
    const double sr = 48000.0;
    // Delay knob 0: 7.2 samples, so even feedback 0.995 settles in 0.3 s. The 0.05 Hz LFO, starting at phase 0,
    // adds (2 p)^2 x 0.1 ms: about 0.006 samples on average over the window measured (0.3 s to 0.4 s).
    const double n = 0.005 * 0.03 * sr + 0.1e-3 * sr * 4.0 * 0.0025 * (0.4 * 0.4 * 0.4 - 0.3 * 0.3 * 0.3) / 3.0 / 0.1;
    const double peak = sr / n;

    for (float fbKnob : { 0.0f, 0.5f, 1.0f })
        for (float polarity : { 0.0f, 1.0f })
        {
            const double g = 0.3 + 0.695 * std::sqrt ((double) fbKnob);
            const double sign = polarity > 0.0f ? -1.0 : 1.0;
            for (double f : { 60.0, 0.15 * peak, 0.5 * peak, 0.75 * peak, 1.0 * peak, 2.5 * peak })
            {
                SCOPED_TRACE (testing::Message() << "feedback " << fbKnob << ", polarity " << polarity << ", " << f << " Hz");
                VxFxNode_ModFX node;
                prepareStillComb (node, sr, fbKnob, polarity, 0.0f);

                // Long enough for the loop to settle, short enough that the 0.05 Hz LFO hardly moves.
                const int total = (int) (0.4 * sr);
                const int window = (int) (0.1 * sr);
                auto input = fxkit::sine (f, sr, total, 0.05f);
                auto output = input;
                render (node, output, 480);
                const double in = fxkit::toneAmplitude (input.getReadPointer (0, total - window), window, f, sr);
                const double out = fxkit::toneAmplitude (output.getReadPointer (0, total - window), window, f, sr);
                const double model = combModelDb (f, sr, n, g, sign);
                EXPECT_NEAR (fxkit::toDb (out / in), model, 0.05 + 0.02 * std::abs (model));
            }
        }
}

// The LFO adds an excursion of 0 to d milliseconds, d = 0.1 + 0.85 x depth, following the wave: a squared
// triangle (a quarter cycle after its low point it stands at 0.25) or the Blackman bell (0.42 there). Read
// from where single impulses come out.
TEST (CombNode, LfoDepthAndWavesShapeTheDelay)
{
    const double sr = 48000.0;
    const int spacing = 480, impulses = 100; // one impulse every 10 ms over one 1 Hz LFO cycle

    struct Case { float depth, wave; double quarter; };
    const Case cases[] { { 0.0f, 0.0f, 0.25 }, { 0.5f, 0.0f, 0.25 }, { 1.0f, 0.0f, 0.25 }, { 1.0f, 1.0f, 0.42 }, { 0.5f, 1.0f, 0.42 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "depth " << c.depth << ", wave " << c.wave);
        VxFxNode_ModFX node;
        node.prepareToPlay (sr, 480);
        setParam (node, "fx_comb_rate", 0.5f); // 0.05 x 400^0.5 = 1 Hz
        setParam (node, "fx_comb_dep", c.depth);
        setParam (node, "fx_comb_wave", c.wave);
        setParam (node, "fx_comb_del", 0.0f); // 0.15 ms base: 7.2 samples
        setParam (node, "fx_comb_fb", 0.0f);
        setParam (node, "fx_comb_dw", 1.0f);
        settle (node, 3.0, sr, 480);
        node.clearDelayBuf();

        auto b = makeBuffer (2, spacing * impulses + spacing);
        for (int k = 0; k < impulses; ++k)
            b.setSample (0, spacing * k + 100, 1.0f);
        render (node, b, 480);

        // The read interpolates between two samples, so the echo's centre sits at the fractional delay.
        std::vector<double> delays;
        for (int k = 0; k < impulses; ++k)
        {
            const int t0 = spacing * k + 100;
            const int p = peakIndex (b, 0, t0 + 5, t0 + 70);
            double sum = 0.0, weighted = 0.0;
            for (int i = p - 1; i <= p + 1; ++i)
            {
                const double a = std::abs (b.getSample (0, i));
                sum += a;
                weighted += a * i;
            }
            delays.push_back (weighted / sum - t0);
        }

        const auto [lo, hi] = std::minmax_element (delays.begin(), delays.end());
        const double excursion = (0.1 + 0.85 * c.depth) * sr / 1000.0;
        EXPECT_NEAR (*lo, 0.15e-3 * sr, 0.05);
        EXPECT_NEAR (*hi - *lo, excursion, 0.02 * excursion + 0.05);

        const auto low = (size_t) std::distance (delays.begin(), lo);
        const double atQuarter = delays[(low + impulses / 4) % impulses];
        EXPECT_NEAR ((atQuarter - *lo) / excursion, c.quarter, 0.03);
    }
}
