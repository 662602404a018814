/*
 * Checks that VxExactFft gives output bit-identical to juce::dsp::FFT's real-only forward
 * transform, at sizes 16 and 1024. The JUCE result comes as interleaved real and imaginary pairs
 * in a buffer twice the frame size. VxExactFft writes separate real and imaginary arrays, so bin b
 * is compared against pair 2b and 2b+1. The frames cover scaled noise from 1e-39 to 1e20, silence,
 * single impulses at the start, middle and end, and an offset sine.
 */
#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include "engine/VxExactFft.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Every bin of VxExactFft against juce::dsp::FFT's real-only forward transform, bit for bit.
template <int order>
void expectSameAsJuce (const std::vector<float>& frame, const char* what)
{
    constexpr int size = 1 << order;
    // Static, so each order builds its two transforms only once and reuses them on every call.
    static const VxExactFft<order> exact;
    static const juce::dsp::FFT reference (order);

    std::vector<float> re ((size_t) size), im ((size_t) size), ref ((size_t) (2 * size), 0.0f);
    exact.perform (frame.data(), re.data(), im.data());
    std::copy (frame.begin(), frame.end(), ref.begin());
    reference.performRealOnlyForwardTransform (ref.data());

    int mismatches = 0;
    // memcmp compares bit patterns, so signed zeros and NaN payloads must match too, which ==
    // would not check.
    for (int b = 0; b < size; ++b)
        if (std::memcmp (&re[(size_t) b], &ref[(size_t) (2 * b)], sizeof (float)) != 0
            || std::memcmp (&im[(size_t) b], &ref[(size_t) (2 * b + 1)], sizeof (float)) != 0)
            ++mismatches;
    EXPECT_EQ (mismatches, 0) << what << ", size " << size;
}

template <int order>
void checkFrames()
{
    constexpr int size = 1 << order;
    // Seeded with the order, so every run of the test uses the same noise.
    juce::Random random (order);
    std::vector<float> frame ((size_t) size);

    for (float scale : { 1.0f, 64.0f, 1.0e-3f, 1.0e-39f, 1.0e20f })
        for (int run = 0; run < 20; ++run)
        {
            for (auto& v : frame)
                v = scale * (random.nextFloat() * 2.0f - 1.0f);
            expectSameAsJuce<order> (frame, "noise");
        }

    std::fill (frame.begin(), frame.end(), 0.0f);
    expectSameAsJuce<order> (frame, "silence");
    for (int at : { 0, 1, size / 2, size - 1 })
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        frame[(size_t) at] = -0.75f;
        expectSameAsJuce<order> (frame, "impulse");
    }
    for (int i = 0; i < size; ++i)
        frame[(size_t) i] = 0.5f * (float) std::sin (0.3 * i) + 0.25f;
    expectSameAsJuce<order> (frame, "sine with offset");
}
} // namespace

// The onset detector's transform must give exactly what the library's gave before it.
TEST (ExactFft, MatchesJuceBitForBit)
{
    checkFrames<4>();
    checkFrames<10>();
}
