/*
 * Fills a table of points per curve slot at construction by sampling curve over 0..1, then stores
 * each point's slope to the next and each slot's extremes. The curves are bent ramps, eased and
 * S-shaped ramps, a Bézier ramp, and single or double bumps at half and full height. Slots 27..29
 * resample slot 16 through lookup.
 */
#include "engine/WaveTables.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;
constexpr double fourPi = 12.566370614359172;

double tri (double v) { return v <= 1.0 ? v : 2.0 - v; }
// h folds the second half down into 0..0.5. hIncl keeps 0.5 itself in the first half, so at x =
// 0.5 it gives 0.5, not 0.
double h (double x) { return x < 0.5 ? x : x - 0.5; }
double hIncl (double x) { return x <= 0.5 ? x : x - 0.5; }
// It is 0 at v = 0 and v = 1, and 1 at v = 0.5.
double window (double v) { return (0.5 - 0.09) - 0.5 * std::cos (twoPi * v) + 0.09 * std::cos (fourPi * v); }

// Tapers the ends of the peaked sine: the first and last two table points.
double taper (double x)
{
    const int k = (int) (127.0 * x);
    if (k == 0 || k == 127)
        return 0.0;
    if (k == 1 || k == 126)
        return 0.5;
    return 1.0;
}

double peakedSine (double x) { return taper (x) * std::pow (std::sin (pi * x), 0.3546099290780142); }
} // namespace

float WaveTables::cubicBezier (float x, float x1, float y1, float x2, float y2)
{
    // Both ends are fixed at (0,0) and (1,1), so x(t) and y(t) are cubics with no constant term.
    const float c1 = 3.0f * x1;
    const float c2 = 3.0f * x2 - 6.0f * x1;
    const float c3 = 1.0f - 3.0f * x2 + 3.0f * x1;

    float t = x;
    // Five Newton steps solve x(t) = x, starting from t = x. t is clamped to 0..1 after each step,
    // and a flat derivative skips the step rather than dividing by zero.
    for (int i = 0; i < 5; ++i)
    {
        const float X = c1 * t + c2 * t * t + c3 * t * t * t;
        const float dX = c1 + 2.0f * c2 * t + 3.0f * c3 * t * t;
        if (dX != 0.0f)
            t -= (X - x) / dX;
        t = juce::jlimit (0.0f, 1.0f, t);
    }

    // y is read at the t found, using the same form with the y control values.
    const float d1 = 3.0f * y1;
    const float d2 = 3.0f * y2 - 6.0f * y1;
    const float d3 = 1.0f - 3.0f * y2 + 3.0f * y1;
    return d1 * t + d2 * t * t + d3 * t * t * t;
}

double WaveTables::curve (int slot, double x) const
{
    auto s16 = [this] (double v) { return lookup (16, v); };

    switch (slot)
    {
        case 0: return x;
        // Slots 1..4 are two-segment ramps that meet at (0.5, 0.3), (0.5, 0.1), (0.5, 0.7) and
        // (0.5, 0.9).
        case 1: return x < 0.5 ? 0.6 * x : 1.4 * x - 0.4;
        case 2: return x < 0.5 ? 0.2 * x : 1.8 * x - 0.8;
        case 3: return x < 0.5 ? 1.4 * x : 0.6 * x + 0.4;
        case 4: return x < 0.5 ? 1.8 * x : 0.2 * x + 0.8;
        // 1.85714 is about 0.65 / 0.35, so the rising, falling and rising pieces meet at (0.35,
        // 0.65) and (0.65, 0.35).
        case 5: return x < 0.35 ? 1.85714 * x : (x < 0.65 ? 1.0 - x : 1.85714 * x - 0.85714);
        case 6:
        {
            // a inverts x = 1.4a - 0.4a², and 0.6a + 0.4a² then maps it out. So x = 1 gives a = 1
            // and returns 1.
            const double a = (std::sqrt (0.48999999999999994 - 0.3999999999999999 * x) - 0.7) / -0.3999999999999999;
            return 0.6 * a + 0.4 * a * a;
        }
        case 7:
        {
            // This mirrors slot 6: a inverts x = 0.6a + 0.4a², and 1.4a - 0.4a² is returned, so 0
            // and 1 map to themselves.
            const double a = (std::sqrt (0.4 * x + 0.09) - 0.3) / 0.4;
            return 1.4 * a - 0.3999999999999999 * a * a;
        }
        // 2.8284… is 2^1.5, so both halves give 0.5 at x = 0.5; slot 9 does the same with 0.5 ·
        // 2^0.45.
        case 8: return x < 0.5 ? 2.8284271247461903 * std::pow (x, 2.5) : 1.0 - 2.8284271247461903 * std::pow (1.0 - x, 2.5);
        case 9: return x < 0.5 ? 0.6830201283771977 * std::pow (x, 0.45) : 1.0 - 0.6830201283771977 * std::pow (1.0 - x, 0.45);
        case 10: return cubicBezier ((float) x, 0.1f, 1.5f, 0.9f, -0.5f);
        // Slots 11..20 pair a half-height bump with its full-height form.
        case 11: return 0.5 * tri (2.0 * x);
        case 12: return tri (2.0 * x);
        case 13: return 0.5 * std::sin (pi * x);
        case 14: return std::sin (pi * x);
        case 15: return 0.5 * peakedSine (x);
        case 16: return peakedSine (x);
        case 17: return 0.5 * window (x);
        case 18: return window (x);
        case 19: return 0.5 * (1.0 - 2.0 * std::abs (x - 0.5));
        case 20: return 1.0 - 2.0 * std::abs (x - 0.5);
        // From slot 21 on, slots come in threes that repeat a bump twice over x: both halves at
        // half height, then half then full, then both full.
        case 21: return 0.5 * tri (4.0 * h (x));
        case 22: return x < 0.5 ? 0.5 * tri (4.0 * x) : tri (4.0 * (x - 0.5));
        case 23: return tri (4.0 * h (x));
        case 24: return 0.5 * std::sin (twoPi * h (x));
        case 25: return x < 0.5 ? 0.5 * std::sin (twoPi * x) : std::sin (twoPi * (x - 0.5));
        case 26: return std::sin (twoPi * h (x));
        // At x = 0.5, hIncl and the <= keep these slots on the end of slot 16's table rather than
        // its start.
        case 27: return 0.5 * s16 (2.0 * hIncl (x));
        case 28: return x <= 0.5 ? 0.5 * s16 (2.0 * x) : s16 (2.0 * (x - 0.5));
        case 29: return s16 (2.0 * hIncl (x));
        case 30: return 0.5 * window (2.0 * h (x));
        case 31: return x < 0.5 ? 0.5 * window (2.0 * x) : window (2.0 * (x - 0.5));
        case 32: return window (2.0 * h (x));
        case 33: return 0.5 * (1.0 - 2.0 * std::abs (2.0 * h (x) - 0.5));
        case 34: return x < 0.5 ? 0.5 * (1.0 - 2.0 * std::abs (2.0 * x - 0.5)) : 1.0 - 2.0 * std::abs (2.0 * (x - 0.5) - 0.5);
        case 35: return 1.0 - 2.0 * std::abs (2.0 * h (x) - 0.5);
        // Slot numbers outside 0..35 give the plain ramp.
        default: return x;
    }
}

WaveTables::WaveTables()
{
    // Slot order matters: slots 27..29 read slot 16's finished table.
    for (size_t slot = 0; slot < (size_t) numSlots; ++slot)
    {
        auto& p = points[slot];
        // x steps evenly from 0 and ends exactly on 1.
        for (int i = 0; i < numPoints; ++i)
            p[(size_t) i] = curve ((int) slot, juce::jlimit (0.0, 1.0, (double) i / (double) (numPoints - 1)));
        // The last point is repeated, so the final slope is 0 and point i + 1 exists for every i.
        p[(size_t) numPoints] = p[(size_t) numPoints - 1];
        for (size_t i = 0; i < (size_t) numPoints; ++i)
            slopes[slot][i] = p[i + 1] - p[i];
        // The extremes include the repeated point.
        minimum[slot] = *std::min_element (p.begin(), p.end());
        maximum[slot] = *std::max_element (p.begin(), p.end());
    }
}
