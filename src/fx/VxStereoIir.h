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
        state.assign ((numChannels + 1) / 2 * stride, _mm_setzero_ps());
    }

    void reset() noexcept { std::fill (state.begin(), state.end(), _mm_setzero_ps()); }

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
    void run (ChannelFn&& channel, size_t numChannels, size_t numSamples, Tail&& tail) noexcept
    {
        numChannels = numChannels < channels ? numChannels : channels;

        if (numSamples == 0)
            return;

        size_t c = 0;
        for (; c + 1 < numChannels; c += 2)
            processPair<true> (channel (c), channel (c + 1), c, numSamples, tail);

        if (c < numChannels)
            processPair<false> (channel (c), nullptr, c, numSamples, tail);
    }

    // States of channel pair p (left and right in lanes 0 and 1, a last single channel in lane 0):
    // section s, state k at p * stride + s * statesPerSection + k.
    static constexpr size_t stride = NumSections * statesPerSection;

    template <bool Stereo, typename Tail>
    void processPair (float* l, float* r, size_t firstChannel, size_t numSamples, Tail& tail) noexcept
    {
        using namespace iir_detail;
        __m128* st = state.data() + firstChannel / 2 * stride;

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
    std::array<std::array<__m128, Biquad ? 5 : 3>, NumSections> broadcast {};
    std::vector<__m128> state;
    size_t channels = 0;
};
} // namespace vxfx
