#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

// The step shape curves as lookup tables: a shape maps a note's phase (0..1) to a read position inside
// its slice (0 slice start, 1 slice end). Slots 0..35 hold the curves, 36..99 the identity.
// One shared instance: juce::SharedResourcePointer<WaveTables>.
class WaveTables
{
public:
    static constexpr int numSlots = 100;
    static constexpr int numCurves = 36;
    static constexpr int numPoints = 128;

    WaveTables();

    // Clamped lookup with linear interpolation; the slot is clamped to 0..99.
    double lookup (int slot, double x) const noexcept
    {
        return lookupRow (row (juce::jlimit (0, numSlots - 1, slot)), x);
    }

    // The points of one slot (0..99, unchecked), for callers that read one shape many times.
    const double* row (int slot) const noexcept { return points[(size_t) slot].data(); }

    // points[i + 1] - points[i] of one slot (0..99, unchecked), for readers that interpolate many times.
    const double* slopeRow (int slot) const noexcept { return slopes[(size_t) slot].data(); }

    // Smallest and largest point of one slot (0..99, unchecked): every lookupRow of that slot lies between them,
    // give or take the rounding of the interpolation.
    double rowMin (int slot) const noexcept { return minimum[(size_t) slot]; }
    double rowMax (int slot) const noexcept { return maximum[(size_t) slot]; }

    // Clamped, linearly interpolated read of one slot's points; NaN reads as 0.
    static double lookupRow (const double* points, double x) noexcept
    {
        x = x != x ? 0.0 : juce::jlimit (0.0, 1.0, x);
        const double index = (double) (numPoints - 1) * x;
        const auto i = (unsigned int) index;
        const double f = index - (double) i;
        const double x0 = points[i];
        return x0 + f * (points[i + 1] - x0);
    }

    static float cubicBezier (float x, float x1, float y1, float x2, float y2);

    // The exact curve of a slot (the tables sample it at 128 points).
    double curve (int slot, double x) const;

private:
    // Each slot's curve sampled at numPoints even steps over 0..1, plus a guard copy of the last point.
    std::array<std::array<double, numPoints + 1>, numSlots> points {};
    std::array<std::array<double, numPoints + 1>, numSlots> slopes {};
    std::array<double, numSlots> minimum {}, maximum {};

    JUCE_DECLARE_NON_COPYABLE (WaveTables)
};
