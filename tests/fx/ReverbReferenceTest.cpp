// The plate reverb against a reference written here from its description alone, in double precision:
// pre-delay off, the 9.3 kHz one-pole, the four input all-passes, the figure-eight tank with its modulated
// all-passes, damping, decay and cross-feed, and the output gain and mix laws.
#include <gtest/gtest.h>

#include "NodeRenderHelpers.h"
#include "fx/VxFxNode_Reverb.h"
#include "fx/VxReverb_DattoroDiffuser.h"

#include <deque>

using namespace noderender;

namespace ref
{
constexpr double pi = 3.14159265358979323846;

// A delay line where read(k) is the value written k samples before.
struct History
{
    explicit History (int size) : data ((size_t) size + 4, 0.0) {}
    // The last value written sits at pos.
    double read (int k) const { return data[(size_t) ((pos + 1 - k + (int) data.size() * 4) % (int) data.size())]; }
    void write (double v)
    {
        pos = (pos + 1) % (int) data.size();
        data[(size_t) pos] = v;
    }
    std::vector<double> data;
    int pos = 0;
};

// z = w written L samples before; w = x - g z; out = z + g w.
struct AllPass
{
    AllPass (int length, double gain) : h (length), L (length), g (gain) {}
    double operator() (double x)
    {
        const double z = h.read (L);
        const double w = x - g * z;
        h.write (w);
        return z + g * w;
    }
    History h;
    int L;
    double g;
};

// Delay between T rate - 16 and T rate samples (T rate not rounded), moved by a 0.1 Hz bell every 64
// samples; d read between the samples written n and n + 1 before; w = x + g d; out = d - g w.
struct ModulatedAllPass
{
    ModulatedAllPass (int at44k, double gain, double rate)
        : h (at44k * 4), L (at44k * std::max (1000.0, rate) / 44100.0), g (gain), inc (0.1 / rate) {}
    double operator() (double x)
    {
        phase += inc;
        if (phase >= 1.0)
            phase -= 1.0;
        if (countdown-- <= 1)
        {
            const double m = 0.46 - 0.5 * std::cos (2.0 * pi * phase) + 0.04 * std::cos (4.0 * pi * phase);
            const double f = L - 16.0 + 16.0 * m;
            n = (int) std::floor (f);
            frac = f - n;
            countdown = 64;
        }
        const double d = h.read (n) + (h.read (n + 1) - h.read (n)) * frac;
        const double w = x + g * d;
        h.write (w);
        return d - g * w;
    }
    History h;
    double L;
    double g, inc, phase = 0.0, frac = 0.0;
    int countdown = 0, n = 0;
};

struct Delay
{
    explicit Delay (int length) : h (length), L (length) {}
    double operator() (double x)
    {
        const double y = h.read (L);
        h.write (x);
        return y;
    }
    History h;
    int L;
};

// One-pole low-pass, bilinear with prewarping: v = (x - s) G, y = v + s, s = y + v.
struct OnePole
{
    OnePole (double cutoff, double rate)
    {
        const double t = std::tan (pi * cutoff / std::max (1000.0, rate));
        G = t / (1.0 + t);
    }
    double operator() (double x)
    {
        const double v = (x - s) * G;
        const double y = v + s;
        s = y + v;
        return y;
    }
    double G, s = 0.0;
};

struct Diffuser
{
    explicit Diffuser (double rate) : lp (9300.0, rate) {}
    double operator() (double x)
    {
        x = lp (x);
        for (auto& ap : aps)
            x = ap (x);
        return x;
    }
    OnePole lp;
    AllPass aps[4] { { 142, 0.75 }, { 107, 0.75 }, { 379, 0.625 }, { 277, 0.625 } };
};

struct Tank
{
    Tank (double rate, double decay, double dampCutoff)
        : aL (688, 0.7, rate), aR (908, 0.7, rate),
          dL (scaled (353, rate)), dR (scaled (266, rate)), pL (scaled (1800, rate), 0.51), pR (scaled (2656, rate), 0.51),
          lowL (dampCutoff, rate), lowR (dampCutoff, rate), k (decay)
    {
    }
    // number x rate / 44100, truncated (in whole numbers: the product in floating point falls just short).
    static int scaled (int at44k, double rate)
    {
        return (int) ((long long) at44k * (long long) rate / 44100);
    }
    std::pair<double, double> operator() (double xL, double xR)
    {
        const double bL = pL (k * lowL (dL (aL (xL + toL))));
        const double bR = pR (k * lowR (dR (aR (xR + toR))));
        toR = k * bL;
        toL = k * bR;
        return { bL, bR };
    }
    ModulatedAllPass aL, aR;
    Delay dL, dR;
    AllPass pL, pR;
    OnePole lowL, lowR;
    double k, toL = 0.0, toR = 0.0;
};
} // namespace ref

// The input all-passes (and the 9.3 kHz one-pole before them) keep their sample lengths at every rate.
TEST (ReverbReference, DiffuserMatchesTheReferenceImpulseResponse)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        VxReverb_DattoroDiffuser diffuser;
        diffuser.prepare ({ rate, 512, 1 }, rate);
        ref::Diffuser model (rate);

        juce::AudioBuffer<float> b (1, 4096);
        b.clear();
        b.setSample (0, 0, 1.0f);
        for (int start = 0; start < b.getNumSamples(); start += 512)
        {
            juce::dsp::AudioBlock<float> block (b.getArrayOfWritePointers(), 1, (size_t) start, 512);
            diffuser.processBlock (juce::dsp::ProcessContextReplacing<float> (block));
        }

        double err = 0.0, total = 0.0;
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const double expected = model (i == 0 ? 1.0 : 0.0);
            ASSERT_NEAR (b.getSample (0, i), expected, 2.0e-6) << "sample " << i;
            err += std::pow (b.getSample (0, i) - expected, 2.0);
            total += expected * expected;
        }
        EXPECT_LT (err, 1.0e-9 * total);
        // The all-passes keep the energy: what left after 4096 samples is nearly all of what entered the
        // all-passes (the one-pole passes an impulse's energy minus its top octave).
        EXPECT_GT (total, 0.2);
    }
}

// The whole node on a short impulse: the left input feeds both halves of the tank, the decay and damping
// laws set k and the low-pass, and the wet part comes out at sin(mix pi / 2) x (1 + 2 gain^1.2).
TEST (ReverbReference, NodeMatchesTheReferenceImpulseResponse)
{
    struct Case { double rate; float decay, damp, gain, mix; };
    const Case cases[] {
        { 44100.0, 0.5f, 0.5f, 0.0f, 1.0f },
        { 44100.0, 0.8f, 0.3f, 0.5f, 0.7f },
        { 48000.0, 1.0f, 0.0f, 1.0f, 1.0f },
        { 96000.0, 0.2f, 1.0f, 0.25f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, decay " << c.decay << ", damp " << c.damp << ", gain "
                                         << c.gain << ", mix " << c.mix);
        VxFxNode_Reverb node;
        setParam (node, "fx_rev_dec", c.decay);
        setParam (node, "fx_rev_damp", c.damp);
        setParam (node, "fx_rev_gain", c.gain);
        setParam (node, "fx_rev_mix", c.mix);
        node.prepareToPlay (c.rate, 512);

        const double k = 0.29 + 0.709 * std::sqrt ((double) c.decay);
        const double dampControl = (std::pow (8.0, 1.0 - c.damp) - 1.0) / 7.0;
        const double cutoff = 200.0 + (std::min (11000.0, c.rate / 2.0) - 200.0) * dampControl;
        const double outGain = 1.0 + 2.0 * std::pow ((double) c.gain, 1.2);
        const double wet = std::sin (c.mix * ref::pi / 2.0), dry = std::cos (c.mix * ref::pi / 2.0);

        ref::Diffuser diffuser (c.rate);
        ref::Tank tank (c.rate, k, cutoff);

        const int length = (int) (0.4 * c.rate);
        auto b = makeBuffer (2, length);
        b.setSample (0, 0, 0.5f);
        b.setSample (1, 0, 0.25f); // the right input reaches only the dry part
        render (node, b, 512);

        double err = 0.0, total = 0.0;
        float worst = 0.0f;
        for (int i = 0; i < length; ++i)
        {
            const double xL = i == 0 ? 0.5 : 0.0, xR = i == 0 ? 0.25 : 0.0;
            const double d = diffuser (xL);
            const auto [wl, wr] = tank (d, d);
            const double expected[2] { wl * wet * outGain + xL * dry, wr * wet * outGain + xR * dry };
            for (int ch = 0; ch < 2; ++ch)
            {
                const double diff = b.getSample (ch, i) - expected[ch];
                err += diff * diff;
                total += expected[ch] * expected[ch];
                worst = juce::jmax (worst, (float) std::abs (diff));
            }
        }
        // Single precision, fast sine and cosine, the 128-point LFO table and the 1e-8 snap of the one-pole
        // stay far below this; a wrong length, gain, sign or law does not.
        EXPECT_LT (std::sqrt (err / total), 2.0e-3);
        EXPECT_LT (worst, 2.0e-4f);
        EXPECT_GT (total, 0.01);
    }
}
