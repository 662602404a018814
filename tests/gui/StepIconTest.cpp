/*
 * Tests the icon paths of VxStepWaveData (100 wave shapes in a 100 by 100 box) and VxStepDivData
 * (eight division icons). The checks cover how many paths there are, that a rebuild gives paths
 * equal to a fresh object's, the single cross shared by codes 36 and up, where each shape starts
 * and ends, values of the shape formulas at chosen samples, and the block and rest layout of the
 * division icons. Points are read through vxtest::pathPoints. Two local helpers find the end of a
 * path's first sub-path and test whether a path has a point within eps of a target.
 */
#include "GuiTestHelpers.h"
#include "gui/base/VxStepWaveData.h"

namespace
{
// Distance under which two points count as the same, in units of the 100-unit icon box.
constexpr float eps = 1.0e-3f;

juce::Point<float> lastPoint (const juce::Path& p)
{
    // The path must hold at least one point, because back() is taken without a check.
    return vxtest::pathPoints (p).back();
}

// The end of the first sub-path (the left half of a two-halves icon).
juce::Point<float> endOfFirstSubPath (const juce::Path& p)
{
    // Stays at (0, 0) if the path has no move or line elements.
    juce::Point<float> last;
    juce::Path::Iterator it (p);
    bool started = false;
    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
        {
            // A second startNewSubPath means the first sub-path is over, so only its elements are
            // recorded.
            if (started)
                break;
            started = true;
        }
        // Curve elements are skipped, so the result is the last move or line point of the first
        // sub-path.
        if (it.elementType == juce::Path::Iterator::lineTo || it.elementType == juce::Path::Iterator::startNewSubPath)
            last = { it.x1, it.y1 };
    }
    return last;
}

bool passesThrough (const juce::Path& p, juce::Point<float> q)
{
    // Only points returned by pathPoints are compared, so a segment merely crossing q between two
    // points does not count.
    for (auto pt : vxtest::pathPoints (p))
        if (pt.getDistanceFrom (q) < eps)
            return true;
    return false;
}

TEST (StepIcons, HundredShapesAndRebuildKeepsHundred)
{
    VxStepWaveData icons;
    // Y grows downward in these paths, so 100 is the bottom edge and 0 the top.
    EXPECT_EQ (icons.bounds, juce::Rectangle<float> (0, 0, 100, 100));
    ASSERT_EQ (icons.paths.size(), 100u);
    // Builds the paths a second time on the same object; the count must stay 100, so the rebuild
    // replaces the paths instead of appending to them.
    icons.createWavePath();
    ASSERT_EQ (icons.paths.size(), 100u);

    VxStepWaveData other;
    // A fresh object gives the reference, so the rebuilt paths must match it element for element.
    for (size_t i = 0; i < 100; ++i)
        EXPECT_TRUE (icons.paths[i] == other.paths[i]) << i;
}

TEST (StepIcons, CodesFrom36AreOneCross)
{
    VxStepWaveData icons;
    const auto& cross = icons.paths[36];
    for (size_t code = 37; code < 100; ++code)
        EXPECT_TRUE (icons.paths[code] == cross) << code;

    // two unit-thick diagonals crossing at the centre, filled outlines reaching the corners
    EXPECT_TRUE (cross.contains (50.0f, 50.0f));
    // (10, 10) lies on a diagonal, while (10, 12) is 2 units off it, further than a unit-thick
    // stroke reaches.
    EXPECT_TRUE (cross.contains (10.0f, 10.0f));
    EXPECT_TRUE (cross.contains (90.0f, 10.0f));
    EXPECT_TRUE (cross.contains (10.0f, 90.0f));
    // (50, 45) sits 5 units above the centre, between two arms of the cross.
    EXPECT_FALSE (cross.contains (50.0f, 45.0f));
    EXPECT_FALSE (cross.contains (10.0f, 12.0f));
    const auto b = cross.getBounds();
    // Only the left, right and bottom edges are checked, each within half a unit.
    EXPECT_NEAR (b.getX(), 0.0f, 0.5f);
    EXPECT_NEAR (b.getRight(), 100.0f, 0.5f);
    EXPECT_NEAR (b.getBottom(), 100.0f, 0.5f);
}

TEST (StepIcons, ShapesStartBottomLeftAndEndWhereTheirFormGoes)
{
    VxStepWaveData icons;
    for (size_t code = 0; code < 36; ++code)
    {
        const auto& p = icons.paths[code];
        // Codes 0 to 35 all start at the bottom left corner.
        EXPECT_EQ (vxtest::pathPoints (p).front(), juce::Point<float> (0.0f, 100.0f)) << code;

        // the top mark, where there is one, is not the end of the curve
        auto points = vxtest::pathPoints (p);
        // Marked codes are the odd codes 11 to 19 and every third code from 21; for example 24 is
        // marked because (24 - 21) % 3 is 0, while 22 is not.
        const bool topMarked = (code >= 11 && code <= 19 && code % 2 == 1) || (code >= 21 && (code - 21) % 3 == 0);
        // On a marked code the last four points belong to the mark, so the curve ends at the fifth
        // point from the end.
        juce::Point<float> end = topMarked ? points[points.size() - 4 - 1] : points.back();
        if (topMarked)
        {
            // the rectangle's corners all sit at the top centre
            for (size_t k = points.size() - 4; k < points.size(); ++k)
                EXPECT_EQ (points[k], juce::Point<float> (50.0f, 0.0f)) << code;
        }

        // The expected end x is 100 by default, 99 for codes 15 to 20 and 99.5 from 27; for
        // example code 30 must end at x 99.5.
        float expectedEndX = 100.0f;
        if (code >= 15 && code <= 20)
            expectedEndX = 99.0f;
        if (code >= 27)
            expectedEndX = 99.5f;
        EXPECT_NEAR (end.x, expectedEndX, eps) << code;

        // Codes from 21 are drawn as two halves: the first sub-path ends at x 50 (49.5 from code
        // 27), and the path has a point at the bottom centre.
        if (code >= 21)
        {
            EXPECT_NEAR (endOfFirstSubPath (p).x, code >= 27 ? 49.5f : 50.0f, eps) << code;
            EXPECT_TRUE (passesThrough (p, { 50.0f, 100.0f })) << code;
        }
    }

    EXPECT_EQ (lastPoint (icons.paths[0]), juce::Point<float> (100.0f, 0.0f));
    // Heights map to y as 100 (1 - v), so y 70 at the middle stands for a value of 0.3.
    EXPECT_TRUE (passesThrough (icons.paths[1], { 50.0f, 70.0f }));
    EXPECT_TRUE (passesThrough (icons.paths[2], { 50.0f, 90.0f }));
    EXPECT_TRUE (passesThrough (icons.paths[3], { 50.0f, 30.0f }));
    EXPECT_TRUE (passesThrough (icons.paths[4], { 50.0f, 10.0f }));
    EXPECT_TRUE (passesThrough (icons.paths[5], { 35.0f, 35.0f }));
    EXPECT_TRUE (passesThrough (icons.paths[5], { 65.0f, 65.0f }));
    EXPECT_TRUE (passesThrough (icons.paths[6], { 100.0f, 100.0f })); // control points
    EXPECT_TRUE (passesThrough (icons.paths[7], { 0.0f, 0.0f }));
    EXPECT_TRUE (passesThrough (icons.paths[10], { 20.0f, 10.0f }));
    EXPECT_TRUE (passesThrough (icons.paths[10], { 50.0f, 50.0f }));
    EXPECT_TRUE (passesThrough (icons.paths[10], { 80.0f, 90.0f }));
}

TEST (StepIcons, FormulaValuesAtKnownPoints)
{
    VxStepWaveData icons;
    // Returns the index-th point of the given code's path, with no bounds check on the index.
    const auto pointAt = [&] (size_t code, size_t index) { return vxtest::pathPoints (icons.paths[code])[index]; };

    // steps: point i (1-based) at t = 0.01 i; samples: point j + 1 at t = 0.01 j
    EXPECT_NEAR (pointAt (12, 25).y, 50.0f, 0.01f);          // tri(0.25) = 0.5
    // A value of 1 maps to y 0 at the top.
    EXPECT_NEAR (pointAt (12, 50).y, 0.0f, 0.01f);           // tri(0.5) = 1
    EXPECT_NEAR (pointAt (11, 50).y, 50.0f, 0.01f);          // 0.5 tri
    EXPECT_NEAR (pointAt (14, 50).y, 0.0f, 0.01f);           // hump(0.5)
    EXPECT_NEAR (pointAt (13, 25).y, 100.0f * (1.0f - 0.5f * std::sin (juce::MathConstants<float>::pi * 0.25f)), 0.01f);
    EXPECT_NEAR (pointAt (8, 50).y, 50.0f, 0.05f);           // S curves pass the middle at t = 0.5
    EXPECT_NEAR (pointAt (9, 50).y, 50.0f, 0.05f);
    // Checks code 8 at t = 0.25 against the power curve given here, with a looser 0.05 tolerance.
    EXPECT_NEAR (pointAt (8, 25).y, 100.0f * (1.0f - 4.9245777f * std::pow (0.25f, 3.3f)), 0.05f);
    // Samples are shifted one place, so j = 50 is point 51.
    EXPECT_NEAR (pointAt (16, 51).y, 0.0f, 1.0e-3f);         // plateau(50) = 1
    EXPECT_NEAR (pointAt (16, 2).y, 100.0f * (1.0f - 0.5f * (float) std::pow (std::sin (0.01 * juce::MathConstants<double>::pi), 1.0 / 2.9f)), 0.01f);
    // The last sample, j = 99, is point 100.
    EXPECT_NEAR (pointAt (16, 100).y, 100.0f, 1.0e-3f);      // taper 0 at j = 99
    EXPECT_NEAR (pointAt (18, 1).y, 100.0f, 1.0e-3f);        // bell(0) = 0
    EXPECT_NEAR (pointAt (18, 51).y, 0.0f, 1.0e-3f);         // bell(50) = 1
    // The spike stays just under the top, so its y is about 2.5 rather than 0.
    EXPECT_NEAR (pointAt (20, 50).y, 100.0f * (1.0f - 0.97483f), 0.01f); // spike peaks just under the top
    EXPECT_NEAR (pointAt (19, 50).y, 100.0f * (1.0f - 0.5f * 0.97483f), 0.01f);
}

TEST (StepIcons, BoundsSpanTheBoxHeight)
{
    VxStepWaveData icons;
    for (size_t code = 0; code < 36; ++code)
    {
        // Every code from 0 to 35 must touch the bottom and the left edge of the box.
        const auto b = icons.paths[code].getBounds();
        EXPECT_NEAR (b.getBottom(), 100.0f, 1.0e-3f) << code;
        EXPECT_NEAR (b.getX(), 0.0f, 1.0e-3f) << code;
        // exceptions the forms imply: the spike peaks at about 0.975 without a top mark, and the
        // steady S curve's last step (t summed to 0.99999934) stays a hair under the top
        float top = 0.0f;
        // These three codes top out near y 2.517, code 9 near y 0.29; all others reach y 0.
        if (code == 20 || code == 34 || code == 35)
            top = 2.517f;
        if (code == 9)
            top = 0.29f;
        EXPECT_NEAR (b.getY(), top, 0.05f) << code;
    }
}

TEST (DivisionIcons, BlocksAndRests)
{
    // The division icons share the 100 by 100 box of the wave icons.
    VxStepDivData div;
    EXPECT_EQ (div.bounds, juce::Rectangle<float> (0, 0, 100, 100));

    // A block fills the part at mid height; a rest shows only as a thin bar on the bottom edge,
    // probed at y 100.5; none leaves both probes empty.
    enum Kind { none, block, rest };
    struct Case { int division; float xs[3]; Kind kinds[3]; };
    // probes at the centres of the parts
    const Case cases[] = {
        { 0, { 10.0f, 50.0f, 90.0f }, { block, block, block } },
        { 1, { 22.5f, 50.0f, 77.5f }, { block, none, block } },
        { 2, { 22.5f, 50.0f, 77.5f }, { rest, none, block } },
        { 3, { 13.7f, 50.0f, 86.3f }, { block, block, block } },
        { 4, { 13.7f, 50.0f, 86.3f }, { block, block, rest } },
        { 5, { 13.7f, 50.0f, 86.3f }, { block, rest, block } },
        { 6, { 13.7f, 50.0f, 86.3f }, { rest, block, block } },
        { 7, { 13.7f, 50.0f, 86.3f }, { rest, rest, block } },
    };

    for (const auto& c : cases)
    {
        const auto& p = div.paths[c.division];
        for (int k = 0; k < 3; ++k)
        {
            const float x = c.xs[k];
            // Each probe must be inside exactly the shape its kind names, and none must fail both
            // probes.
            const bool mid = p.contains (x, 50.0f);
            const bool bottom = p.contains (x, 100.5f);
            EXPECT_EQ (mid, c.kinds[k] == block) << c.division << " probe " << k;
            EXPECT_EQ (bottom, c.kinds[k] == rest) << c.division << " probe " << k;
        }
    }

    // gaps between three parts: 27.4 .. 36.3 and 63.7 .. 72.6
    EXPECT_FALSE (div.paths[3].contains (31.8f, 50.0f));
    EXPECT_FALSE (div.paths[3].contains (68.2f, 50.0f));
    // 27.0, 36.6 and 72.9 sit just inside the blocks on either side of the gaps.
    EXPECT_TRUE (div.paths[3].contains (27.0f, 50.0f));
    EXPECT_TRUE (div.paths[3].contains (36.6f, 50.0f));
    EXPECT_TRUE (div.paths[3].contains (72.9f, 50.0f));

    // rests are 2 pixels thick, centred on the bottom edge
    EXPECT_NEAR (div.paths[7].getBounds().getBottom(), 101.0f, 1.0e-3f);
    // Division 7 ends in a block, so its top still reaches y 0 while its rests push the bottom to
    // 101.
    EXPECT_NEAR (div.paths[7].getBounds().getY(), 0.0f, 1.0e-3f);
    // Division 2 starts with a rest, whose bar begins at x 0.
    EXPECT_NEAR (div.paths[2].getBounds().getX(), 0.0f, 1.0e-3f);

    // Rebuilding must reproduce all eight paths exactly as a fresh object builds them.
    div.createWavePath();
    VxStepDivData fresh;
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (div.paths[i] == fresh.paths[i]) << i;
}
} // namespace
