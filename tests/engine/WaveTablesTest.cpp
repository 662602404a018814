/*
 * Tests a shared WaveTables resource. Every slot's lookup must hit fixed end values, clamp
 * positions outside 0..1, clamp out-of-range slot numbers and stay finite on NaN input. Lookup
 * must equal curve() on 128 evenly spaced points and interpolate linearly between them. Chosen
 * curve values are checked against hand-worked numbers.
 */
#include "engine/WaveTables.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (WaveTablesTest, EndPointsOfEverySlot)
{
    juce::SharedResourcePointer<WaveTables> tables;
    for (int slot = 0; slot < WaveTables::numSlots; ++slot)
    {
        EXPECT_NEAR (tables->lookup (slot, 0.0), 0.0, 1e-6) << slot;
        // Slots up to 10 and from 36 on end at 1; slots 11 to 35 return to 0 at the end.
        const double expectedEnd = (slot <= 10 || slot >= 36) ? 1.0 : 0.0;
        EXPECT_NEAR (tables->lookup (slot, 1.0), expectedEnd, 1e-6) << slot;
        // Outside 0..1 the lookup clamps.
        EXPECT_EQ (tables->lookup (slot, 1.2), tables->lookup (slot, 1.0)) << slot;
        EXPECT_EQ (tables->lookup (slot, -0.5), tables->lookup (slot, 0.0)) << slot;
    }
    // Slot numbers clamp too: 500 reads the same as 99, and -3 the same as slot 0.
    EXPECT_EQ (tables->lookup (500, 0.3), tables->lookup (99, 0.3));
    EXPECT_EQ (tables->lookup (-3, 0.3), tables->lookup (0, 0.3));
    EXPECT_TRUE (std::isfinite (tables->lookup (5, std::nan (""))));
}

TEST (WaveTablesTest, TablesSampleTheCurvesAt128Points)
{
    juce::SharedResourcePointer<WaveTables> tables;
    for (int slot = 0; slot < WaveTables::numSlots; ++slot)
        for (int i = 0; i < 128; ++i)
        {
            // With i / 127 the position lands exactly on table point i, so lookup and curve must
            // agree to 1e-9.
            const double x = i / 127.0;
            EXPECT_NEAR (tables->lookup (slot, x), tables->curve (slot, x), 1e-9) << slot << " @" << i;
        }

    // Between points the lookup interpolates linearly.
    const double a = tables->lookup (14, 10.0 / 127.0), b = tables->lookup (14, 11.0 / 127.0);
    // 10.25 / 127 sits a quarter of the way from point 10 to point 11, so the expected value is a
    // + 0.25 (b - a).
    EXPECT_NEAR (tables->lookup (14, 10.25 / 127.0), a + 0.25 * (b - a), 1e-12);
}

TEST (WaveTablesTest, CurveFormulas)
{
    juce::SharedResourcePointer<WaveTables> tables;
    struct Case
    {
        int slot;
        double x, y;
    };
    // Each case gives slot, position and the expected curve value, checked to 1e-5.
    const Case cases[] = {
        { 0, 0.3, 0.3 },      { 1, 0.25, 0.15 },   { 1, 0.75, 0.65 },  { 2, 0.75, 0.55 },  { 3, 0.25, 0.35 },
        { 4, 0.75, 0.95 },    { 5, 0.2, 0.371428 }, { 5, 0.5, 0.5 },   { 5, 0.8, 0.628572 }, { 8, 0.5, 1.0 - 0.5 },
        { 11, 0.5, 0.5 },     { 12, 0.5, 1.0 },    { 12, 0.75, 0.5 },  { 13, 0.5, 0.5 },   { 14, 0.5, 1.0 },
        { 18, 0.5, 1.0 },     { 17, 0.5, 0.5 },    { 20, 0.25, 0.5 },  { 22, 0.25, 0.5 },  { 22, 0.625, 0.5 },
        { 23, 0.75, 1.0 },    { 26, 0.25, 1.0 },   { 25, 0.75, 1.0 }, { 35, 0.25, 1.0 },  { 34, 0.75, 1.0 },
        { 33, 0.75, 0.5 },    { 16, 0.0, 0.0 },    { 16, 0.5, 1.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (tables->curve (c.slot, c.x), c.y, 1e-5) << c.slot << " @" << c.x;

    // Slot 10 is point-symmetric about (0.5, 0.5), rises to ~0.59, falls back to ~0.41.
    EXPECT_NEAR (tables->lookup (10, 0.5), 0.5, 1e-3);
    double peak = 0.0, trough = 1.0;
    bool rising = true;
    // The peak follows the curve until its first fall; after that the trough keeps the lowest
    // value seen.
    for (int i = 1; i <= 1000; ++i)
    {
        const double y = tables->curve (10, i / 1000.0);
        if (rising && y < peak)
            rising = false;
        if (rising)
            peak = y;
        else
            trough = std::min (trough, y);
    }
    EXPECT_NEAR (peak, 0.59, 0.02);
    EXPECT_NEAR (trough, 0.41, 0.02);

    // Slots 19/11 and 20/12 describe the same curves.
    for (int i = 0; i <= 200; ++i)
    {
        const double x = i / 200.0;
        EXPECT_NEAR (tables->lookup (19, x), tables->lookup (11, x), 1e-9);
        EXPECT_NEAR (tables->lookup (20, x), tables->lookup (12, x), 1e-9);
    }

    // Peaked sine tapers its two outer points: k = 1 gives half the curve.
    const double x1 = 1.0 / 127.0;
    // x1 = 1 / 127 is the first table point after 0, so slot 16 there is half the powered sine.
    EXPECT_NEAR (tables->curve (16, x1), 0.5 * std::pow (std::sin (3.141592653589793 * x1), 0.3546099290780142), 1e-12);
    // Slot 29 at a quarter equals slot 16 at its middle, which the cases above put at 1.
    EXPECT_NEAR (tables->curve (29, 0.25), tables->lookup (16, 0.5), 1e-12);
}
