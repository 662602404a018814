#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

// The forward transform of a real frame of 4^K samples, bit for bit as juce::dsp::FFT's portable engine
// (the one this build uses) computes it: the same twiddles, the same radix-4 butterflies and the same float
// operations in the same order. It runs the stages in place on separate real and imaginary arrays, so the
// compiler vectorises the butterflies, with no recursion, lock or per-product NaN check. The library's
// complex product differs from the plain formula only where both parts come out NaN, so it is for finite
// frames whose values stay far from overflow (the caller checks).
template <int order>
class VxExactFft
{
public:
    static_assert (order % 2 == 0 && order >= 4, "a power of four of at least 16");
    static constexpr int size = 1 << order;

    VxExactFft()
    {
        // The engine's table: a quarter from cos and sin in double, the rest from symmetry.
        std::array<float, (size_t) size> twRe {}, twIm {};
        const double factor = -2.0 * 3.141592653589793238 / (double) size;
        for (int i = 0; i < size / 4; ++i)
        {
            const double phase = i * factor;
            twRe[(size_t) i] = (float) std::cos (phase);
            twIm[(size_t) i] = (float) std::sin (phase);
        }
        for (int i = size / 4; i < size / 2; ++i)
        {
            twRe[(size_t) i] = twIm[(size_t) (i - size / 4)];
            twIm[(size_t) i] = -twRe[(size_t) (i - size / 4)];
        }
        twRe[size / 2] = -1.0f;
        twIm[size / 2] = 0.0f;
        for (int i = size / 2; i < size; ++i)
        {
            const int index = size / 2 - (i - size / 2);
            twRe[(size_t) i] = twRe[(size_t) index];
            twIm[(size_t) i] = -twIm[(size_t) index];
        }

        // Per stage of butterfly length m (stride size / (4 m)), the three twiddles of each position.
        int offset = 0;
        for (int m = 1; m < size; m *= 4)
        {
            const int stride = size / (4 * m);
            for (int i = 0; i < m; ++i)
                for (int t = 0; t < 3; ++t)
                {
                    const auto index = (size_t) ((t + 1) * i * stride);
                    stageRe[(size_t) (offset + t * m + i)] = twRe[index];
                    stageIm[(size_t) (offset + t * m + i)] = twIm[index];
                }
            offset += 3 * m;
        }

        // The engine's recursion reads its input in base-4 digit-reversed order.
        for (int p = 0; p < size; ++p)
        {
            int q = 0;
            for (int d = 0, rest = p; d < order / 2; ++d, rest /= 4)
                q = q * 4 + rest % 4;
            reversed[(size_t) p] = (std::uint16_t) q;
        }
    }

    // Transforms `input` (size real samples) into re and im (size bins each, all of them).
    void perform (const float* input, float* re, float* im) const noexcept
    {
        for (int p = 0; p < size; ++p)
        {
            re[p] = input[reversed[(size_t) p]];
            im[p] = 0.0f;
        }

        int offset = 0;
        for (int m = 1; m < size; m *= 4)
        {
            const float* t1r = stageRe.data() + offset;
            const float* t1i = stageIm.data() + offset;
            const float* t2r = t1r + m;
            const float* t2i = t1i + m;
            const float* t3r = t2r + m;
            const float* t3i = t2i + m;

            for (int base = 0; base < size; base += 4 * m)
                butterflies (re + base, im + base, m, t1r, t1i, t2r, t2i, t3r, t3i);

            offset += 3 * m;
        }
    }

private:
    // One radix-4 butterfly per position i < m, as the engine's forward butterfly4 does it.
    static void butterflies (float* __restrict re, float* __restrict im, int m, const float* __restrict t1r,
                             const float* __restrict t1i, const float* __restrict t2r, const float* __restrict t2i,
                             const float* __restrict t3r, const float* __restrict t3i) noexcept
    {
        float* __restrict r0 = re;
        float* __restrict r1 = re + m;
        float* __restrict r2 = re + 2 * m;
        float* __restrict r3 = re + 3 * m;
        float* __restrict i0 = im;
        float* __restrict i1 = im + m;
        float* __restrict i2 = im + 2 * m;
        float* __restrict i3 = im + 3 * m;

        for (int i = 0; i < m; ++i)
        {
            // Complex products: (ac - bd) + (ad + bc) i.
            const float s0r = r1[i] * t1r[i] - i1[i] * t1i[i];
            const float s0i = r1[i] * t1i[i] + i1[i] * t1r[i];
            const float s1r = r2[i] * t2r[i] - i2[i] * t2i[i];
            const float s1i = r2[i] * t2i[i] + i2[i] * t2r[i];
            const float s2r = r3[i] * t3r[i] - i3[i] * t3i[i];
            const float s2i = r3[i] * t3i[i] + i3[i] * t3r[i];

            const float s3r = s0r + s2r, s3i = s0i + s2i;
            const float s4r = s0r - s2r, s4i = s0i - s2i;
            const float s5r = r0[i] - s1r, s5i = i0[i] - s1i;

            const float d0r = r0[i] + s1r, d0i = i0[i] + s1i;
            r2[i] = d0r - s3r;
            i2[i] = d0i - s3i;
            r0[i] = d0r + s3r;
            i0[i] = d0i + s3i;
            r1[i] = s5r + s4i;
            i1[i] = s5i - s4r;
            r3[i] = s5r - s4i;
            i3[i] = s5i + s4r;
        }
    }

    static constexpr int stageEntries = 3 * ((size - 1) / 3); // 3 (1 + 4 + ... + size / 4)
    std::array<float, (size_t) stageEntries> stageRe {}, stageIm {};
    std::array<std::uint16_t, (size_t) size> reversed {};
};
