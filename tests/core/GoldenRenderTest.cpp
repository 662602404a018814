#include <gtest/gtest.h>
#include "BusyPattern.h"
#include "GoldenRenderFixture.h"

#include <cmath>
#include <fstream>

// The whole processor's output for a fixed busy pattern through every effect and the output stage must not move
// when its inner workings are made faster. The fixture holds values sampled from a render made with the reference
// code and the level of every 100 ms window. Set VANDRA_GOLDEN_WRITE to a file name to write a new fixture header
// (only when a change of the sound is intended).
namespace
{
struct GoldenRender
{
    std::vector<float> left, right;
};

GoldenRender renderGolden (int blockSize)
{
    PlaybackRig rig (48000.0, blockSize);
    TempFolder tmp;
    EXPECT_TRUE (busy_pattern::setUp (rig, tmp.file ("material.wav")));
    rig.clearOutput();
    rig.render (golden_render::numSamples);
    return { rig.left, rig.right };
}

float windowRms (const std::vector<float>& x, int w)
{
    double sum = 0.0;
    for (int i = w * golden_render::window; i < (w + 1) * golden_render::window; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return (float) std::sqrt (sum / golden_render::window);
}

void writeFixture (const GoldenRender& r, const char* path)
{
    std::ofstream out (path);
    out.precision (9);
    out << "#pragma once\n\n// Written by GoldenRenderTest from the reference render; do not edit by hand.\n"
        << "namespace golden_render\n{\nconstexpr int numSamples = " << golden_render::numSamples
        << ", stride = " << golden_render::stride << ", window = " << golden_render::window << ";\n";
    for (const auto* name : { "sampledLeft", "sampledRight" })
    {
        const auto& x = name[7] == 'L' ? r.left : r.right;
        out << "constexpr float " << name << "[] {\n";
        for (int i = 0; i < golden_render::numSamples; i += golden_render::stride)
            out << "    " << std::scientific << x[(size_t) i] << "f,\n";
        out << "};\n";
    }
    for (const auto* name : { "rmsLeft", "rmsRight" })
    {
        const auto& x = name[3] == 'L' ? r.left : r.right;
        out << "constexpr float " << name << "[] {\n";
        for (int w = 0; w < golden_render::numSamples / golden_render::window; ++w)
            out << "    " << std::scientific << windowRms (x, w) << "f,\n";
        out << "};\n";
    }
    out << "} // namespace golden_render\n";
}
} // namespace

TEST (GoldenRender, WholeProcessorMatchesTheReferenceRender)
{
    const auto r = renderGolden (512);
    ASSERT_EQ (r.left.size(), (size_t) golden_render::numSamples);

    if (const auto* path = std::getenv ("VANDRA_GOLDEN_WRITE"))
    {
        writeFixture (r, path);
        GTEST_SKIP() << "fixture written to " << path;
    }

    // The render is loud and busy, so that a change anywhere in the path shows.
    float peak = 0.0f;
    for (auto v : r.left)
        peak = juce::jmax (peak, std::abs (v));
    EXPECT_GT (peak, 0.1f);

    constexpr float tolerance = 1.0e-5f;
    const auto sampledCount = (int) std::size (golden_render::sampledLeft);
    ASSERT_EQ (sampledCount, (golden_render::numSamples + golden_render::stride - 1) / golden_render::stride);
    float worst = 0.0f;
    int worstAt = -1;
    for (int k = 0; k < sampledCount; ++k)
    {
        const auto i = (size_t) (k * golden_render::stride);
        const auto d = juce::jmax (std::abs (r.left[i] - golden_render::sampledLeft[k]),
                                   std::abs (r.right[i] - golden_render::sampledRight[k]));
        if (d > worst)
        {
            worst = d;
            worstAt = (int) i;
        }
    }
    EXPECT_LE (worst, tolerance) << "at sample " << worstAt;

    for (int w = 0; w < golden_render::numSamples / golden_render::window; ++w)
    {
        EXPECT_NEAR (windowRms (r.left, w), golden_render::rmsLeft[w], tolerance) << "window " << w;
        EXPECT_NEAR (windowRms (r.right, w), golden_render::rmsRight[w], tolerance) << "window " << w;
    }
}

// Two renders of the pattern are identical: nothing in it depends on the clock or a random seed.
TEST (GoldenRender, Repeatable)
{
    const auto a = renderGolden (512);
    const auto b = renderGolden (512);
    ASSERT_EQ (a.left.size(), b.left.size());
    size_t first = 0;
    while (first < a.left.size() && a.left[first] == b.left[first] && a.right[first] == b.right[first])
        ++first;
    EXPECT_EQ (first, a.left.size()) << "renders part at sample " << first;
}
