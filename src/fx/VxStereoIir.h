#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>
#include <vector>
#include <emmintrin.h>

// Cascades of first-order and second-order IIR sections in transposed direct form II, run on both
// channels of a stereo pair at once (left and right in the two low lanes of one SSE register).
// Coefficients are normalised and every sample is computed with the same operations in the same order as
// juce::dsp::IIR::Filter, and the states snap to zero at the end of each call as there: the output is
// bit-identical to a chain of those filters, one per section and channel, without their per-call overhead.
// Small blocks (down to one sample) pay mostly for the set-up of a call: the plain path is inlined into the
// caller; the long skewed paths stay out of line.
#if defined (__GNUC__)
 #define VXFX_IIR_INLINE inline __attribute__ ((always_inline))
 #define VXFX_IIR_OUTLINE __attribute__ ((noinline))
#else
 #define VXFX_IIR_INLINE inline
 #define VXFX_IIR_OUTLINE
#endif

namespace vxfx
{
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    // From { b0, b1, b2, a0, a1, a2 } (juce::dsp::IIR::ArrayCoefficients), each divided through by a0.
    static BiquadCoefficients fromArray (const std::array<float, 6>& v) noexcept
    {
        const auto a0Inv = v[3] != 0.0f ? 1.0f / v[3] : 0.0f;
        return { v[0] * a0Inv, v[1] * a0Inv, v[2] * a0Inv, v[4] * a0Inv, v[5] * a0Inv };
    }
};

struct FirstOrderCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;

    // From { b0, b1, a0, a1 }, each divided through by a0.
    static FirstOrderCoefficients fromArray (const std::array<float, 4>& v) noexcept
    {
        const auto a0Inv = v[2] != 0.0f ? 1.0f / v[2] : 0.0f;
        return { v[0] * a0Inv, v[1] * a0Inv, v[3] * a0Inv };
    }
};

namespace iir_detail
{
// What juce::dsp::util::snapToZero does to a state, on every lane: values within +-1e-8 (and NaN) become 0.
inline __m128 snappedLanes (__m128 v) noexcept
{
    const auto outside = _mm_or_ps (_mm_cmplt_ps (v, _mm_set1_ps (-1.0e-8f)), _mm_cmpgt_ps (v, _mm_set1_ps (1.0e-8f)));
    return _mm_and_ps (v, outside);
}

inline __m128 loadFrame (const float* l, const float* r, size_t i, bool stereo) noexcept
{
    return stereo ? _mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i)) : _mm_load_ss (l + i);
}

inline void storeFrame (__m128 v, float* l, float* r, size_t i, bool stereo) noexcept
{
    _mm_store_ss (l + i, v);
    if (stereo)
        _mm_store_ss (r + i, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
}
} // namespace iir_detail

// Sections of one kind (Biquad: true for second order) in series. States are kept per channel; prepare()
// sizes them (not on the audio thread), process() handles any number of channels up to that.
template <size_t NumSections, bool Biquad>
class StereoIirCascade
{
public:
    using Coefficients = std::conditional_t<Biquad, BiquadCoefficients, FirstOrderCoefficients>;
    static constexpr size_t statesPerSection = Biquad ? 2 : 1;

    StereoIirCascade()
    {
        prepare (2);

        for (size_t s = 0; s < NumSections; ++s)
            setCoefficients (s, Coefficients {});
    }

    void prepare (size_t numChannels)
    {
        channels = numChannels;
        state.assign ((numChannels + 1) / 2, PairStates {});
    }

    void reset() noexcept { std::fill (state.begin(), state.end(), PairStates {}); }

    size_t getNumChannels() const noexcept { return channels; }

    void setCoefficients (size_t section, const Coefficients& c) noexcept
    {
        coefficients[section] = c;
        auto& b = broadcast[section];
        b[0] = _mm_set1_ps (c.b0);
        b[1] = _mm_set1_ps (c.b1);

        if constexpr (Biquad)
        {
            b[2] = _mm_set1_ps (c.b2);
            b[3] = _mm_set1_ps (c.a1);
            b[4] = _mm_set1_ps (c.a2);
        }
        else
        {
            b[2] = _mm_set1_ps (c.a1);
        }
    }
    const Coefficients& getCoefficients (size_t section) const noexcept { return coefficients[section]; }

    // Filters channels 0..numChannels-1 in place (at most the prepared count).
    void process (float* const* data, size_t numChannels, size_t numSamples) noexcept
    {
        run ([data] (size_t c) { return data[c]; }, numChannels, numSamples, NoTail {});
    }

    // The same, with tail (y, firstChannel, index, std::bool_constant<stereo>) -> what is stored, applied
    // to each output frame of a channel pair (or of a last single channel, lane 0) before it is stored.
    template <typename Tail>
    void process (float* const* data, size_t numChannels, size_t numSamples, Tail&& tail) noexcept
    {
        run ([data] (size_t c) { return data[c]; }, numChannels, numSamples, tail);
    }

    // The same for a juce::dsp::AudioBlock (or anything with getChannelPointer and getNumSamples).
    template <typename BlockType>
    void processBlock (BlockType& block, size_t numChannels) noexcept
    {
        run ([&block] (size_t c) { return block.getChannelPointer (c); }, numChannels, block.getNumSamples(), NoTail {});
    }

private:
    struct NoTail
    {
        template <typename Stereo>
        __m128 operator() (__m128 y, size_t, size_t, Stereo) const noexcept { return y; }
    };

    template <typename ChannelFn, typename Tail>
    VXFX_IIR_INLINE void run (ChannelFn&& channel, size_t numChannels, size_t numSamples, Tail&& tail) noexcept
    {
        numChannels = numChannels < channels ? numChannels : channels;

        if (numSamples == 0)
            return;

        size_t c = 0;
        for (; c + 1 < numChannels; c += 2)
        {
            // Longer runs of the two shapes the nodes use go through the skewed forms, which fill all four lanes.
            if constexpr (NumSections == 2 && ! Biquad)
            {
                if (numSamples >= skewedMinimum)
                {
                    processPairSkewed2 (channel (c), channel (c + 1), c, numSamples, tail);
                    continue;
                }
            }
            else if constexpr (NumSections == 3 && Biquad)
            {
                if (numSamples >= skewedMinimum)
                {
                    processPairSkewed3 (channel (c), channel (c + 1), c, numSamples, tail);
                    continue;
                }
            }

            processPair<true> (channel (c), channel (c + 1), c, numSamples, tail);
        }

        if (c < numChannels)
            processPair<false> (channel (c), nullptr, c, numSamples, tail);
    }

    // States of channel pair p (left and right in lanes 0 and 1, a last single channel in lane 0):
    // section s, state k at state[p].v[s * statesPerSection + k].
    static constexpr size_t stride = NumSections * statesPerSection;

    static constexpr size_t skewedMinimum = 8;

    static __m128 lowHalf() noexcept { return _mm_castsi128_ps (_mm_set_epi32 (0, 0, -1, -1)); }

    // Mask lanes 0 and 1 from a, lanes 2 and 3 from b.
    static __m128 lowFrom (__m128 a, __m128 b) noexcept
    {
        const auto m = lowHalf();
        return _mm_or_ps (_mm_and_ps (m, a), _mm_andnot_ps (m, b));
    }

    // One step of a first-order section on four lanes: y = x b0 + s, s = x b1 - y a1.
    static __m128 firstOrderStep (__m128 x, __m128& s, __m128 b0, __m128 b1, __m128 a1) noexcept
    {
        const auto y = _mm_add_ps (_mm_mul_ps (x, b0), s);
        s = _mm_sub_ps (_mm_mul_ps (x, b1), _mm_mul_ps (y, a1));
        return y;
    }

    // One step of a biquad on four lanes: y = x b0 + s1, s1 = x b1 - y a1 + s2, s2 = x b2 - y a2.
    static __m128 biquadStep (__m128 x, __m128& s1, __m128& s2, const __m128* k) noexcept
    {
        const auto y = _mm_add_ps (_mm_mul_ps (x, k[0]), s1);
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (x, k[1]), _mm_mul_ps (y, k[3])), s2);
        s2 = _mm_sub_ps (_mm_mul_ps (x, k[2]), _mm_mul_ps (y, k[4]));
        return y;
    }

    // Two first-order sections, the second one frame behind the first: lanes 0 and 1 run section 0 on
    // frame i while lanes 2 and 3 run section 1 on frame i - 1. Each lane does exactly the plain form's
    // operations; the first and last steps keep the states of the lanes that have no frame yet (or left).
    template <typename Tail>
    VXFX_IIR_OUTLINE void processPairSkewed2 (float* l, float* r, size_t firstChannel, size_t numSamples, Tail& tail) noexcept
    {
        using namespace iir_detail;
        __m128* st = state[firstChannel / 2].v;
        const auto& k0 = broadcast[0];
        const auto& k1 = broadcast[1];
        const auto b0 = _mm_movelh_ps (k0[0], k1[0]);
        const auto b1 = _mm_movelh_ps (k0[1], k1[1]);
        const auto a1 = _mm_movelh_ps (k0[2], k1[2]);
        const auto zero = _mm_setzero_ps();
        auto s = _mm_movelh_ps (st[0], st[1]);

        // Section 0 alone on frame 0.
        auto kept = s;
        auto previous = firstOrderStep (loadFrame (l, r, 0, true), s, b0, b1, a1);
        s = lowFrom (s, kept);

        for (size_t i = 1; i < numSamples; ++i)
        {
            const auto y = firstOrderStep (_mm_movelh_ps (loadFrame (l, r, i, true), previous), s, b0, b1, a1);
            storeFrame (tail (_mm_movehl_ps (y, y), firstChannel, i - 1, std::true_type {}), l, r, i - 1, true);
            previous = y;
        }

        // Section 1 alone on the last frame.
        kept = s;
        const auto y = firstOrderStep (_mm_movelh_ps (zero, previous), s, b0, b1, a1);
        s = lowFrom (kept, s);
        storeFrame (tail (_mm_movehl_ps (y, y), firstChannel, numSamples - 1, std::true_type {}), l, r, numSamples - 1, true);

        st[0] = snappedLanes (_mm_movelh_ps (s, zero));
        st[1] = snappedLanes (_mm_movehl_ps (zero, s));
    }

    // Three biquads: register a runs section 0 on frame i (lanes 0, 1) and section 1 on frame i - 1
    // (lanes 2, 3), register b section 2 on frame i - 2 (lanes 0, 1). Same per-lane operations as the
    // plain form; the two first and two last steps keep the states of lanes without a frame.
    template <typename Tail>
    VXFX_IIR_OUTLINE void processPairSkewed3 (float* l, float* r, size_t firstChannel, size_t numSamples, Tail& tail) noexcept
    {
        using namespace iir_detail;
        __m128* st = state[firstChannel / 2].v;
        const auto zero = _mm_setzero_ps();

        __m128 ka[5], kb[5];
        for (size_t j = 0; j < 5; ++j)
        {
            ka[j] = _mm_movelh_ps (broadcast[0][j], broadcast[1][j]);
            kb[j] = broadcast[2][j];
        }

        // States: section s, state k at st[s * 2 + k], lanes 0 and 1.
        auto a1s = _mm_movelh_ps (st[0], st[2]), a2s = _mm_movelh_ps (st[1], st[3]);
        auto b1s = st[4], b2s = st[5];

        // Step 0: section 0 on frame 0 only.
        auto keep1 = a1s, keep2 = a2s;
        auto previous = biquadStep (loadFrame (l, r, 0, true), a1s, a2s, ka);
        a1s = lowFrom (a1s, keep1);
        a2s = lowFrom (a2s, keep2);

        // Step 1: sections 0 and 1.
        previous = biquadStep (_mm_movelh_ps (loadFrame (l, r, 1, true), previous), a1s, a2s, ka);

        for (size_t i = 2; i < numSamples; ++i)
        {
            const auto third = biquadStep (_mm_movehl_ps (previous, previous), b1s, b2s, kb);
            previous = biquadStep (_mm_movelh_ps (loadFrame (l, r, i, true), previous), a1s, a2s, ka);
            storeFrame (tail (third, firstChannel, i - 2, std::true_type {}), l, r, i - 2, true);
        }

        // Step n: sections 1 and 2.
        {
            const auto third = biquadStep (_mm_movehl_ps (previous, previous), b1s, b2s, kb);
            keep1 = a1s;
            keep2 = a2s;
            previous = biquadStep (_mm_movelh_ps (zero, previous), a1s, a2s, ka);
            a1s = lowFrom (keep1, a1s);
            a2s = lowFrom (keep2, a2s);
            storeFrame (tail (third, firstChannel, numSamples - 2, std::true_type {}), l, r, numSamples - 2, true);
        }

        // Step n + 1: section 2 on the last frame.
        const auto third = biquadStep (_mm_movehl_ps (previous, previous), b1s, b2s, kb);
        storeFrame (tail (third, firstChannel, numSamples - 1, std::true_type {}), l, r, numSamples - 1, true);

        st[0] = snappedLanes (_mm_movelh_ps (a1s, zero));
        st[1] = snappedLanes (_mm_movelh_ps (a2s, zero));
        st[2] = snappedLanes (_mm_movehl_ps (zero, a1s));
        st[3] = snappedLanes (_mm_movehl_ps (zero, a2s));
        st[4] = snappedLanes (_mm_movelh_ps (b1s, zero));
        st[5] = snappedLanes (_mm_movelh_ps (b2s, zero));
    }

    template <bool Stereo, typename Tail>
    VXFX_IIR_INLINE void processPair (float* l, float* r, size_t firstChannel, size_t numSamples, Tail& tail) noexcept
    {
        using namespace iir_detail;
        __m128* st = state[firstChannel / 2].v;

        __m128 b0[NumSections], b1[NumSections], a1[NumSections], s1[NumSections];
        [[maybe_unused]] __m128 b2[NumSections], a2[NumSections], s2[NumSections];

        for (size_t s = 0; s < NumSections; ++s)
        {
            const auto& k = broadcast[s];
            b0[s] = k[0];
            b1[s] = k[1];
            s1[s] = st[s * statesPerSection];

            if constexpr (Biquad)
            {
                b2[s] = k[2];
                a1[s] = k[3];
                a2[s] = k[4];
                s2[s] = st[s * statesPerSection + 1];
            }
            else
            {
                a1[s] = k[2];
            }
        }

        for (size_t i = 0; i < numSamples; ++i)
        {
            auto x = loadFrame (l, r, i, Stereo);

            for (size_t s = 0; s < NumSections; ++s)
            {
                // y = x b0 + s1, then s1 = x b1 - y a1 (+ s2), s2 = x b2 - y a2.
                const auto y = _mm_add_ps (_mm_mul_ps (x, b0[s]), s1[s]);

                if constexpr (Biquad)
                {
                    s1[s] = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (x, b1[s]), _mm_mul_ps (y, a1[s])), s2[s]);
                    s2[s] = _mm_sub_ps (_mm_mul_ps (x, b2[s]), _mm_mul_ps (y, a2[s]));
                }
                else
                {
                    s1[s] = _mm_sub_ps (_mm_mul_ps (x, b1[s]), _mm_mul_ps (y, a1[s]));
                }

                x = y;
            }

            storeFrame (tail (x, firstChannel, i, std::bool_constant<Stereo> {}), l, r, i, Stereo);
        }

        for (size_t s = 0; s < NumSections; ++s)
        {
            st[s * statesPerSection] = snappedLanes (s1[s]);

            if constexpr (Biquad)
                st[s * statesPerSection + 1] = snappedLanes (s2[s]);
        }
    }

    std::array<Coefficients, NumSections> coefficients {};
    // Plain arrays and a wrapper: __m128 as a template argument loses its alignment attribute.
    struct PairStates { __m128 v[stride]; };
    __m128 broadcast[NumSections][Biquad ? 5 : 3] {};
    std::vector<PairStates> state;
    size_t channels = 0;
};
} // namespace vxfx
