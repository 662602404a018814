#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// Per-sample work of the lo-fi and drive nodes, four samples at a time. Every value is computed with the
// same operations in the same order as the plain forms they replace (named at each function), so the output
// is bit-identical; the tests hold each against its plain form.
namespace vxfx::kernels
{
using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// The factors a ramp gives a run of samples, as AudioBlock::multiplyBy (ramp) takes them: its target while it
// stands still, else one step per sample, written to scratch.
struct RampRun
{
    const float* values = nullptr;
    float constant = 1.0f;

    float at (size_t i) const noexcept { return values != nullptr ? values[i] : constant; }
    __m128 four (size_t i) const noexcept { return values != nullptr ? _mm_loadu_ps (values + i) : _mm_set1_ps (constant); }
};

// A plain copy; short runs (block sizes of a few samples) skip the library call.
inline void copySamples (float* dst, const float* src, size_t numSamples) noexcept
{
    if (numSamples >= 16)
    {
        std::memcpy (dst, src, numSamples * sizeof (float));
        return;
    }

    for (size_t i = 0; i < numSamples; ++i)
        dst[i] = src[i];
}

inline RampRun takeRamp (Ramp& ramp, float* scratch, size_t numSamples) noexcept
{
    if (! ramp.isSmoothing())
        return { nullptr, ramp.getTargetValue() };

    for (size_t i = 0; i < numSamples; ++i)
        scratch[i] = ramp.getNextValue();

    return { scratch, 0.0f };
}

// std::round (half away from zero), exactly: below 2^23 the fraction x - trunc (x) is exact, from there on
// every float is whole (and NaN and infinities pass through).
inline float roundHalfAway (float x) noexcept
{
    const auto a = std::abs (x);

    if (! (a < 8388608.0f))
        return x;

    const auto t = (float) (int) a;
    return std::copysign (a - t >= 0.5f ? t + 1.0f : t, x);
}

namespace detail
{
inline __m128 absOf (__m128 v) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), v); }
inline __m128 signBitsOf (__m128 v) noexcept { return _mm_and_ps (_mm_set1_ps (-0.0f), v); }
inline __m128 select (__m128 mask, __m128 ifTrue, __m128 ifFalse) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, ifTrue), _mm_andnot_ps (mask, ifFalse));
}

// roundHalfAway for a >= 0 (or NaN).
inline __m128 roundNonNegative (__m128 a) noexcept
{
    const auto t = _mm_cvtepi32_ps (_mm_cvttps_epi32 (a));
    const auto up = _mm_and_ps (_mm_cmpge_ps (_mm_sub_ps (a, t), _mm_set1_ps (0.5f)), _mm_set1_ps (1.0f));
    const auto whole = _mm_cmpnlt_ps (a, _mm_set1_ps (8388608.0f)); // also NaN
    return select (whole, a, _mm_add_ps (t, up));
}

} // namespace detail

// The rounding quantiser of the lo-fi node with its scalings, per sample:
//   v = x * before (when scaled)
//   q = (-0.01 < v < 0.01) ? 0 : signOf (v) * std::round (|v| * lm) * invL
//   y = (q * after (when scaled)) * gain
// signOf (v) * r is +-r exactly and (-r) * invL = -(r * invL), so the sign is put back as a bit.
// A RampRun for gain with values reads them at the sample's index (scratch of numSamples).
inline void roundingQuantiser (float* data, size_t numSamples, bool scaled, float before, float after,
                               float lm, float invL, const RampRun& gain) noexcept
{
    using namespace detail;
    size_t i = 0;

    if (numSamples >= 4)
    {
        const auto vBefore = _mm_set1_ps (before), vAfter = _mm_set1_ps (after);
        const auto vLm = _mm_set1_ps (lm), vInvL = _mm_set1_ps (invL);
        const auto low = _mm_set1_ps (-0.01f), high = _mm_set1_ps (0.01f);

        for (; i + 4 <= numSamples; i += 4)
        {
            const auto x = _mm_loadu_ps (data + i);
            const auto v = scaled ? _mm_mul_ps (x, vBefore) : x;
            const auto small = _mm_and_ps (_mm_cmpgt_ps (v, low), _mm_cmplt_ps (v, high));
            const auto r = roundNonNegative (_mm_mul_ps (absOf (v), vLm));
            const auto q = _mm_andnot_ps (small, _mm_or_ps (_mm_mul_ps (r, vInvL), signBitsOf (v)));
            const auto y = scaled ? _mm_mul_ps (q, vAfter) : q;
            _mm_storeu_ps (data + i, _mm_mul_ps (y, gain.four (i)));
        }
    }

    for (; i < numSamples; ++i)
    {
        const auto v = scaled ? data[i] * before : data[i];
        const auto sign = (float) ((v > 0.0f) - (v < 0.0f));
        const auto q = (v > -0.01f && v < 0.01f) ? 0.0f : sign * roundHalfAway (std::abs (v) * lm) * invL;
        data[i] = (scaled ? q * after : q) * gain.at (i);
    }
}

// juce::dsp::FastMathApproximations::sin, term for term.
inline __m128 fastSin (__m128 x) noexcept
{
    const auto x2 = _mm_mul_ps (x, x);
    const auto c = [] (float v) { return _mm_set1_ps (v); };
    const auto numerator = _mm_mul_ps (_mm_xor_ps (x, _mm_set1_ps (-0.0f)),
        _mm_add_ps (c (-11511339840.0f), _mm_mul_ps (x2, _mm_add_ps (c (1640635920.0f),
            _mm_mul_ps (x2, _mm_add_ps (c (-52785432.0f), _mm_mul_ps (x2, c (479249.0f))))))));
    const auto denominator = _mm_add_ps (c (11511339840.0f), _mm_mul_ps (x2, _mm_add_ps (c (277920720.0f),
        _mm_mul_ps (x2, _mm_add_ps (c (3177720.0f), _mm_mul_ps (x2, c (18361.0f)))))));
    return _mm_div_ps (numerator, denominator);
}

// SDrive::wrapToPeriod: x inside -pi..pi stays; else x, bounded to +-limit, less the nearest whole number of
// turns (rounded to even, as nearbyint in the default mode), bounded to -pi..pi. NaN stays NaN: minps and maxps
// return their second operand when one is NaN.
inline __m128 wrapToPeriod (__m128 x, float limit) noexcept
{
    using namespace detail;
    const auto halfTurn = _mm_set1_ps (juce::MathConstants<float>::pi);
    const auto minusHalfTurn = _mm_set1_ps (-juce::MathConstants<float>::pi);
    const auto turn = _mm_set1_ps (juce::MathConstants<float>::twoPi);
    const auto inside = _mm_and_ps (_mm_cmpge_ps (x, minusHalfTurn), _mm_cmple_ps (x, halfTurn));

    if (_mm_movemask_ps (inside) == 0xf)
        return x;

    const auto bounded = _mm_max_ps (_mm_set1_ps (-limit), _mm_min_ps (_mm_set1_ps (limit), x));
    const auto turns = _mm_cvtepi32_ps (_mm_cvtps_epi32 (_mm_div_ps (bounded, turn)));
    const auto wrapped = _mm_sub_ps (bounded, _mm_mul_ps (turn, turns));
    const auto folded = _mm_max_ps (minusHalfTurn, _mm_min_ps (halfTurn, wrapped));
    return select (inside, x, folded);
}

// The drive shaper stage with its trim, per sample (SDrive::processBlock with the sine, then the trim ramp):
//   y = (((sin (wrap ((x * 0.5) * a)) * invS) * 2) * trim
inline void driveShaper (float* data, size_t numSamples, float a, float invS, float limit, const RampRun& trim) noexcept
{
    size_t i = 0;

    if (numSamples >= 4)
    {
        const auto half = _mm_set1_ps (0.5f), two = _mm_set1_ps (2.0f);
        const auto vA = _mm_set1_ps (a), vInvS = _mm_set1_ps (invS);

        for (; i + 4 <= numSamples; i += 4)
        {
            const auto x = _mm_loadu_ps (data + i);
            const auto s = fastSin (wrapToPeriod (_mm_mul_ps (_mm_mul_ps (x, half), vA), limit));
            const auto y = _mm_mul_ps (_mm_mul_ps (s, vInvS), two);
            _mm_storeu_ps (data + i, _mm_mul_ps (y, trim.four (i)));
        }
    }

    for (; i < numSamples; ++i)
    {
        auto v = (data[i] * 0.5f) * a;

        // SDrive::wrapToPeriod.
        if (! (v >= -juce::MathConstants<float>::pi && v <= juce::MathConstants<float>::pi))
        {
            v = juce::jlimit (-limit, limit, v);
            v -= juce::MathConstants<float>::twoPi * std::nearbyint (v / juce::MathConstants<float>::twoPi);
            v = juce::jlimit (-juce::MathConstants<float>::pi, juce::MathConstants<float>::pi, v);
        }

        data[i] = ((juce::dsp::FastMathApproximations::sin (v) * invS) * 2.0f) * trim.at (i);
    }
}
} // namespace vxfx::kernels
