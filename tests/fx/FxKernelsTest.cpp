/*
 * Checks each kernel in vxfx::kernels against a scalar reference written out in this file,
 * requiring identical bits rather than near values. Inputs mix random audio with awkwardValues, a
 * set chosen to hit rounding ties, integer-range edges, infinities, NaN and denormals. sameBits
 * lets any NaN match any NaN and otherwise compares the stored representation, so +0 and -0 count
 * as different. The last test runs the corner filters' fused filter-and-mix call beside the
 * separate filter and mixInDry calls, with ramps moving across uneven block sizes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include "fx/VxCornerFilters.h"
#include "fx/VxFxKernels.h"
#include "fx/VxFxNode_Drive.h"

// The lo-fi and drive nodes run their per-sample work through these kernels; each must give, bit for bit,
// what the plain form it replaced gives (those forms are written out here as the reference).
namespace
{
using namespace vxfx::kernels;

bool sameBits (float a, float b)
{
    // NaN payloads may differ between two computations, so any NaN matches any NaN; a NaN never
    // matches a number.
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b);
    // memcmp of the stored bits tells +0.0 from -0.0, which operator== would call equal.
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

float fromBits (std::uint32_t bits)
{
    float f;
    // memcpy is the well-defined way to reinterpret the integer's bits as a float.
    std::memcpy (&f, &bits, sizeof (float));
    return f;
}

// Values that stress rounding and wrapping: whole numbers and halves with their neighbours, powers of two
// around 2^23 and 2^31, infinities, NaN, denormals, and random bit patterns of every exponent.
std::vector<float> awkwardValues (size_t randomCount)
{
    std::vector<float> v;
    const float inf = std::numeric_limits<float>::infinity();

    // Each base goes in with both signs, plus the float just above and just below it, so a tie
    // such as 2.5 sits beside values that must round the other way.
    for (float base : { 0.0f, 0.5f, 1.0f, 1.5f, 2.5f, 3.0f, 1000.5f, 65534.5f, 4194303.5f, 8388607.5f, 8388608.0f,
                        8388609.0f, 16777217.0f, 2147483520.0f, 2147483648.0f, 4.0e9f, 3.0e38f,
                        3.14159265f, 6.28318531f, 4096.0f, 9.42477796f })
        for (float sign : { 1.0f, -1.0f })
        {
            const auto x = sign * base;
            v.push_back (x);
            v.push_back (std::nextafter (x, inf));
            v.push_back (std::nextafter (x, -inf));
        }

    // 0.49999997 is the float just below 0.5. Adding 0.5 to it and truncating gives 1 instead of
    // 0, which std::round does not do.
    for (float x : { inf, -inf, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
                     -std::numeric_limits<float>::denorm_min(), 0.49999997f, -0.49999997f })
        v.push_back (x);

    // A fixed seed keeps the random bit patterns, and so any failure, reproducible.
    std::mt19937 rng (99);
    for (size_t i = 0; i < randomCount; ++i)
        v.push_back (fromBits ((std::uint32_t) rng()));

    return v;
}

float signOf (float x)
{
    // Gives -1, 0 or 1; zero and NaN both give 0 because both comparisons are false.
    return (float) ((x > 0.0f) - (x < 0.0f));
}

// The lo-fi rounding quantiser with its scalings and gain, as it was written before.
float plainQuantiser (float x, bool scaled, float before, float after, float lm, float invL, float gain)
{
    auto v = scaled ? x * before : x;
    // Values strictly inside ±0.01 become 0. Other values have their magnitude rounded on the lm
    // grid and rescaled by invL, then get their sign back. Example at 2 bits: levels 3, invL 1/3,
    // so v = 0.4 gives round(1.2) = 1, and the output is 0.3333.
    v = (v > -0.01f && v < 0.01f) ? 0.0f : signOf (v) * std::round (std::abs (v) * lm) * invL;
    v = scaled ? v * after : v;
    return v * gain;
}

// The drive shaper stage and trim, as SDrive::processBlock and AudioBlock::multiplyBy did them.
float plainDrive (float x, float a, float s, float trim)
{
    // Each multiply is a separate step in this order. Float multiplication is not associative, so
    // folding 0.5 into a would change the last bit the kernel must match.
    x = x * 0.5f;
    x = x * a;
    x = juce::dsp::FastMathApproximations::sin (SDrive<float>::wrapToPeriod (x));
    // Multiplies by the reciprocal, the same 1.0f / s value the kernel is given, rather than
    // dividing by s.
    x = x * (1.0f / s);
    x = x * 2.0f;
    return x * trim;
}
} // namespace

TEST (FxKernels, RoundHalfAwayIsStdRound)
{
    // Two million random bit patterns plus the awkward set must all give exactly what std::round
    // gives, which rounds halves away from zero.
    for (const auto x : awkwardValues (2000000))
        ASSERT_TRUE (sameBits (roundHalfAway (x), std::round (x))) << x;
}

TEST (FxKernels, FastSineAndWrapMatchTheScalarForms)
{
    const auto values = awkwardValues (500000);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> nearRange (-8.0f, 8.0f);
    std::vector<float> all (values);
    for (int i = 0; i < 500000; ++i)
        all.push_back (nearRange (rng));

    // Works four floats at a time for the SSE kernels; a final group shorter than four is skipped.
    for (size_t i = 0; i + 4 <= all.size(); i += 4)
    {
        alignas (16) float sines[4], wrapped[4];
        const auto x = _mm_loadu_ps (all.data() + i);
        // fastSin is compared only on inputs clamped to [-4, 4]; the scalar side clamps the same
        // way with jlimit.
        const auto bounded = _mm_max_ps (_mm_set1_ps (-4.0f), _mm_min_ps (_mm_set1_ps (4.0f), x));
        _mm_store_ps (sines, fastSin (bounded));
        // wrapToPeriod gets the raw, unclamped values, including infinities and NaN.
        _mm_store_ps (wrapped, wrapToPeriod (x, SDrive<float>::argumentLimit));

        for (size_t j = 0; j < 4; ++j)
        {
            const auto b = juce::jlimit (-4.0f, 4.0f, all[i + j]);
            // NaN lanes skip only the sine comparison; the wrap comparison below still covers
            // them.
            if (! std::isnan (all[i + j]))
            {
                ASSERT_TRUE (sameBits (sines[j], juce::dsp::FastMathApproximations::sin (b))) << b;
            }
            ASSERT_TRUE (sameBits (wrapped[j], SDrive<float>::wrapToPeriod (all[i + j]))) << all[i + j];
        }
    }
}

TEST (FxKernels, RoundingQuantiserMatchesThePlainForm)
{
    std::mt19937 rng (3);
    std::normal_distribution<float> audio (0.0f, 0.6f);
    const auto awkward = awkwardValues (20000);

    // Sweeps 2 to 16 bits, both scalings, constant and per-sample gain, and lengths of 1, 3, 4, 13
    // and 512, so groups of four both fill and fall short.
    for (int bits = 2; bits <= 16; ++bits)
        for (const bool scaled : { false, true })
            for (const bool ramped : { false, true })
                for (const size_t n : { (size_t) 1, (size_t) 3, (size_t) 4, (size_t) 13, (size_t) 512 })
                {
                    const auto levels = (float) ((1 << bits) - 1);
                    const auto lm = juce::jmax (levels, 2.0f), invL = 1.0f / levels;
                    // The unscaled pass still passes before and after values, which plainQuantiser
                    // ignores when scaled is false.
                    const auto before = scaled ? 0.7f : 0.5f, after = scaled ? 1.4f : 2.0f;

                    std::vector<float> x (n), gains (n);
                    for (size_t i = 0; i < n; ++i)
                    {
                        // Inputs just beside the quantiser's steps and thresholds, hot values and awkward ones.
                        const auto k = (float) (rng() % 40) - 20.0f;
                        const auto kind = rng() % 4;
                        // Kind 0 lands at or near a half step after scaling, where rounding ties.
                        // Kind 2 sits at or near the ±0.01 dead-zone edge, which the strict
                        // comparison keeps out of the zero branch.
                        x[i] = kind == 0 ? (k + 0.5f) / (lm * before)
                             : kind == 1 ? awkward[rng() % awkward.size()]
                             : kind == 2 ? 0.01f / before * (rng() % 2 ? 1.0f : -1.0f)
                             : audio (rng);
                        gains[i] = 1.0f + 0.01f * (float) i;
                    }

                    // Given a pointer, the RampRun supplies a value per sample; given nullptr, it
                    // carries the constant 1.7. The reference reads the gain for sample i through
                    // gain.at(i) in both forms.
                    const RampRun gain = ramped ? RampRun { gains.data(), 0.0f } : RampRun { nullptr, 1.7f };
                    auto ours = x;
                    // Runs in place on the copy, so x keeps the original inputs for the reference.
                    roundingQuantiser (ours.data(), n, scaled, before, after, lm, invL, gain);

                    for (size_t i = 0; i < n; ++i)
                        ASSERT_TRUE (sameBits (ours[i], plainQuantiser (x[i], scaled, before, after, lm, invL, gain.at (i))))
                            << "bits " << bits << " x " << x[i] << " ours " << ours[i];
                }
}

TEST (FxKernels, DriveShaperMatchesThePlainForm)
{
    std::mt19937 rng (5);
    std::normal_distribution<float> audio (0.0f, 1.5f);
    const auto awkward = awkwardValues (20000);
    const SDrive<float> shape;

    for (const float drive : { 1.0f, 3.7f, 12.0f, 30.0f })
        for (const bool ramped : { false, true })
            for (const size_t n : { (size_t) 1, (size_t) 2, (size_t) 7, (size_t) 64, (size_t) 509 })
            {
                // c clamps a into [0.01, pi/2] and s = shaper(c); the kernel receives 1/s, and the
                // reference uses the same a and s.
                const auto a = drive * shape.k;
                const auto c = a < 0.01f ? 0.01f : juce::jmin (shape.pi / 2.0f, a);
                const auto s = shape.shaper (c);

                std::vector<float> x (n), trims (n);
                for (size_t i = 0; i < n; ++i)
                {
                    // One sample in eight is an awkward value; the rest are Gaussian audio scaled
                    // by 1 to 50, so shaper arguments reach large magnitudes before wrapping.
                    x[i] = rng() % 8 == 0 ? awkward[rng() % awkward.size()] : audio (rng) * (float) (1 + rng() % 50);
                    trims[i] = 1.0f - 0.003f * (float) i;
                }

                // Trims fall by 0.003 per sample in the ramped pass; otherwise the constant trim
                // is 0.85.
                const RampRun trim = ramped ? RampRun { trims.data(), 0.0f } : RampRun { nullptr, 0.85f };
                auto ours = x;
                driveShaper (ours.data(), n, a, 1.0f / s, SDrive<float>::argumentLimit, trim);

                for (size_t i = 0; i < n; ++i)
                    ASSERT_TRUE (sameBits (ours[i], plainDrive (x[i], a, s, trim.at (i)))) << x[i];
            }
}

// Filtering and mixing in one pass against the corner filters followed by vxfx::mixInDry, with the mix
// standing still, moving, and at full wet, over block sizes that end ramps part-way.
TEST (FxKernels, FilterAndMixMatchesFilterThenMixInDry)
{
    const juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };
    // Both filter sets get the same spec, ramp length and high/low-pass settings, so they start
    // identical.
    const auto steps = vxfx::rampSteps (spec.sampleRate);

    for (const float mixTarget : { 0.3f, 1.0f })
    {
        VxCornerFilters ours, theirs;
        ours.initialise (spec, steps);
        theirs.initialise (spec, steps);
        for (auto* f : { &ours, &theirs })
        {
            f->setHighPass (0.3f);
            f->setLowPass (0.6f);
        }

        vxfx::Ramp wetA, dryA, wetB, dryB;
        // Wet starts at 1 and dry at 0; each block then retargets them to mixTarget and 1 -
        // mixTarget. At mixTarget 1 the dry ramp stays at 0, which is the full-wet case.
        vxfx::startRamps (steps, { { &wetA, 1.0f }, { &dryA, 0.0f }, { &wetB, 1.0f }, { &dryB, 0.0f } });

        std::mt19937 rng (11);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        juce::AudioBuffer<float> a (2, 512), b (2, 512), dry (2, 512), scratch (2, 512);

        // Uneven sizes such as 1, 3 and 17 stop ramps part-way through a block and continue them
        // in the next.
        for (const int n : { 5, 1, 64, 3, 512, 17, 100 })
        {
            wetA.setTargetValue (mixTarget);
            wetB.setTargetValue (mixTarget);
            dryA.setTargetValue (1.0f - mixTarget);
            dryB.setTargetValue (1.0f - mixTarget);
            // followControls runs before each block on both sides, so both chains update their
            // controls at the same points.
            ours.followControls();
            theirs.followControls();

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    a.setSample (ch, i, noise (rng));
                    dry.setSample (ch, i, noise (rng));
                    // b copies a's samples so both paths start from identical input; only the
                    // first n samples of each buffer are written and compared.
                    b.setSample (ch, i, a.getSample (ch, i));
                }

            const float* dryPointers[] = { dry.getReadPointer (0), dry.getReadPointer (1) };
            // scratch provides the two working channels the fused call needs.
            ours.processAndMix (a.getArrayOfWritePointers(), dryPointers, 2, (size_t) n, wetA, dryA,
                                scratch.getWritePointer (0), scratch.getWritePointer (1));

            juce::dsp::AudioBlock<float> block (b.getArrayOfWritePointers(), 2, (size_t) n);
            theirs.process (juce::dsp::ProcessContextReplacing<float> (block));
            vxfx::mixInDry (block, juce::dsp::AudioBlock<float> (dry.getArrayOfWritePointers(), 2, (size_t) n), wetB, dryB);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (sameBits (a.getSample (ch, i), b.getSample (ch, i))) << "mix " << mixTarget << " block " << n;
        }
    }
}
