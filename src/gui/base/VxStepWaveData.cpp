/*
 * Builds the step-shape icons as paths in a 100 x 100 box, where a value v from 0 to 1 is drawn at
 * y = 100 (1 - v), so 0 is the bottom edge. Codes 0 to 10 are drawn directly, 11 to 20 run one
 * curve across the width, 21 to 35 run one curve in each half, and 36 to 99 hold a cross. Each
 * curve is a value function, evaluated either at stepped t (addSteps) or at a sample index
 * (addSamples), and HalfCurve records which of the two applies. VxStepDivData fills its eight
 * paths in the same box with blocks and rests.
 */
#include "gui/base/VxStepWaveData.h"

#include <cmath>
#include <functional>

namespace
{
constexpr double pi = 3.141592653589793;

using ValueFn = std::function<double (float t, int j)>;

// Rises from 0 to 1 at t = 0.5 and falls back to 0 at t = 1; t = 0.25 and t = 0.75 both give 0.5.
float triangle (float t)
{
    return 2.0f * t <= 1.0f ? 2.0f * t : 2.0f - 2.0f * t;
}

// Two mirrored power curves that meet at the centre. The callers pass k = 2^(p - 1), so both
// halves give 0.5 at t = 0.5: with p = 3.3, 4.9245777 · 0.5^3.3 is about 0.5. The lower half is
// computed in float and the upper half in double.
double sCurve (float t, float p, float k)
{
    if (t < 0.5f)
        return (double) (k * std::pow (t, p));

    return 1.0 - (double) k * std::pow (1.0 - (double) t, (double) p);
}

double hump (float t)
{
    return std::sin (pi * (double) t);
}

// A sine half-wave raised to about 1 / 2.9 flattens its top into a plateau. Samples 1 and 98 are
// halved and sample 99 is 0, so both edges taper down to the bottom. The exponent is the
// reciprocal of the float 2.9f, not exactly 1 / 2.9.
double plateau (int j)
{
    const double e = 1.0 / (double) 2.9f;
    double taper = 1.0;
    if (j == 1 || j == 98)
        taper = 0.5;
    else if (j == 99)
        taper = 0.0;
    return std::pow (std::sin (0.01 * j * pi), e) * taper;
}

// Computed in float, this gives 0 at j = 0 (0.425 - 0.5 + 0.075) and 1 at j = 50 (0.425 + 0.5 +
// 0.075).
double bell (int j)
{
    const float t = 0.01f * (float) j;
    return (double) (0.425f - 0.5f * std::cos (6.2831854820251465f * t) + 0.075f * std::cos (12.566370964050293f * t));
}

// A raised cosine over 99 samples times an exponential fall-off from j = 49.5, so it is 0 at j = 0
// and close to 1 at j = 49 and j = 50.
double spike (int j)
{
    return std::exp (-2.5 * std::abs (99.0 - 2.0 * j) / 99.0) * 0.5 * (1.0 - std::cos (2.0 * pi * j / 99.0));
}

// The curve as 100 segments at t = 0.01, 0.02, ... (t summed in single precision).
void addSteps (juce::Path& p, float x0, float width, const std::function<double (float)>& value)
{
    // No point is added at t = 0, so the curve continues from the path's current point, which must
    // already exist. Because t is summed in float, the last x lands near x0 + width rather than
    // exactly on it.
    float t = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        t += 0.01f;
        p.lineTo (x0 + width * t, (float) (100.0 * (1.0 - value (t))));
    }
}

// The curve as 100 samples j = 0 .. 99 at t = 0.01 j; the last one sits one sample short of the end.
void addSamples (juce::Path& p, float x0, float width, const std::function<double (int)>& value)
{
    // The j = 0 point lies at x0; the shown curves are 0 or nearly 0 there, so it repeats the
    // bottom start point.
    for (int j = 0; j < 100; ++j)
    {
        const float t = 0.01f * (float) j;
        p.lineTo (x0 + width * t, (float) (100.0 * (1.0 - value (j))));
    }
}

// An empty rectangle at the top centre, so that scaling to fit keeps low icons in proportion.
void addTopMark (juce::Path& p)
{
    // Half-height icons reach only y = 50, and this zero-size rectangle at y = 0 makes their
    // bounds span the full height.
    p.addRectangle (50.0f, 0.0f, 0.0f, 0.0f);
}

struct HalfCurve
{
    bool sampled;
    std::function<double (float)> stepValue;
    std::function<double (int)> sampleValue;
};

void addCurve (juce::Path& p, float x0, float width, const HalfCurve& c)
{
    if (c.sampled)
        addSamples (p, x0, width, c.sampleValue);
    else
        addSteps (p, x0, width, c.stepValue);
}

HalfCurve stepsOf (std::function<double (float)> f) { return { false, std::move (f), {} }; }
HalfCurve samplesOf (std::function<double (int)> f) { return { true, {}, std::move (f) }; }
} // namespace

VxStepWaveData::VxStepWaveData()
{
    createWavePath();
}

void VxStepWaveData::createWavePath()
{
    bounds = { 0.0f, 0.0f, 100.0f, 100.0f };
    // Clearing and resizing to 100 lets a second call rebuild every icon from empty paths.
    paths.clear();
    paths.resize (100);

    const auto halfTri = [] (float t) { return 0.5 * (double) triangle (t); };
    const auto fullTri = [] (float t) { return (double) triangle (t); };
    const auto halfHump = [] (float t) { return 0.5 * hump (t); };
    const auto fullHump = [] (float t) { return hump (t); };
    const auto halfPlateau = [] (int j) { return 0.5 * plateau (j); };
    const auto fullPlateau = [] (int j) { return plateau (j); };
    const auto halfBell = [] (int j) { return 0.5 * bell (j); };
    const auto fullBell = [] (int j) { return bell (j); };
    const auto halfSpike = [] (int j) { return 0.5 * spike (j); };
    const auto fullSpike = [] (int j) { return spike (j); };

    // Every curve of codes 0 to 35 starts at the bottom-left corner. Codes 36 and up need no start
    // point, because addLineSegment adds closed shapes of its own.
    for (int code = 0; code < 36; ++code)
        paths[(size_t) code].startNewSubPath (0.0f, 100.0f);

    auto& p = paths;
    p[0].lineTo (100.0f, 0.0f);
    // Codes 1 to 4 bend at x = 50 at heights 70, 90, 30 and 10, which are the values 0.3, 0.1, 0.7
    // and 0.9; code 5 zig-zags through two corners.
    p[1].lineTo (50.0f, 70.0f);
    p[1].lineTo (100.0f, 0.0f);
    p[2].lineTo (50.0f, 90.0f);
    p[2].lineTo (100.0f, 0.0f);
    p[3].lineTo (50.0f, 30.0f);
    p[3].lineTo (100.0f, 0.0f);
    p[4].lineTo (50.0f, 10.0f);
    p[4].lineTo (100.0f, 0.0f);
    p[5].lineTo (35.0f, 35.0f);
    p[5].lineTo (65.0f, 65.0f);
    p[5].lineTo (100.0f, 0.0f);
    // A control point at the bottom right makes code 6 rise late, and one at the top left makes
    // code 7 rise early; code 10 passes through the centre (50, 50) using two quadratics.
    p[6].quadraticTo (100.0f, 100.0f, 100.0f, 0.0f);
    p[7].quadraticTo (0.0f, 0.0f, 100.0f, 0.0f);
    addSteps (p[8], 0.0f, 100.0f, [] (float t) { return sCurve (t, 3.3f, 4.9245777f); });
    addSteps (p[9], 0.0f, 100.0f, [] (float t) { return sCurve (t, 0.38f, 0.65067095f); });
    p[10].quadraticTo (20.0f, 10.0f, 50.0f, 50.0f);
    p[10].quadraticTo (80.0f, 90.0f, 100.0f, 0.0f);

    struct Single
    {
        int code;
        HalfCurve curve;
        bool topMark;
    };

    const Single singles[] = {
        { 11, stepsOf (halfTri), true },        { 12, stepsOf (fullTri), false },
        { 13, stepsOf (halfHump), true },       { 14, stepsOf (fullHump), false },
        { 15, samplesOf (halfPlateau), true },  { 16, samplesOf (fullPlateau), false },
        { 17, samplesOf (halfBell), true },     { 18, samplesOf (fullBell), false },
        { 19, samplesOf (halfSpike), true },    { 20, samplesOf (fullSpike), false },
    };

    for (const auto& s : singles)
    {
        addCurve (p[(size_t) s.code], 0.0f, 100.0f, s.curve);
        if (s.topMark)
            addTopMark (p[(size_t) s.code]);
    }

    struct Halves
    {
        int code;
        HalfCurve left, right;
        bool topMark;
    };

    const Halves halves[] = {
        { 21, stepsOf (halfTri), stepsOf (halfTri), true },
        { 22, stepsOf (halfTri), stepsOf (fullTri), false },
        { 23, stepsOf (fullTri), stepsOf (fullTri), false },
        { 24, stepsOf (halfHump), stepsOf (halfHump), true },
        { 25, stepsOf (halfHump), stepsOf (fullHump), false },
        { 26, stepsOf (fullHump), stepsOf (fullHump), false },
        { 27, samplesOf (halfPlateau), samplesOf (halfPlateau), true },
        { 28, samplesOf (halfPlateau), samplesOf (fullPlateau), false },
        { 29, samplesOf (fullPlateau), samplesOf (fullPlateau), false },
        { 30, samplesOf (halfBell), samplesOf (halfBell), true },
        { 31, samplesOf (halfBell), samplesOf (fullBell), false },
        { 32, samplesOf (fullBell), samplesOf (fullBell), false },
        { 33, samplesOf (halfSpike), samplesOf (halfSpike), true },
        { 34, samplesOf (halfSpike), samplesOf (fullSpike), false },
        { 35, samplesOf (fullSpike), samplesOf (fullSpike), false },
    };

    for (const auto& h : halves)
    {
        auto& path = p[(size_t) h.code];
        addCurve (path, 0.0f, 50.0f, h.left);
        // Each half covers 50 units. The new sub-path starts the right curve at the bottom of the
        // centre line, instead of joining it to wherever the left curve stopped, such as its last
        // sample at t = 0.99.
        path.startNewSubPath (50.0f, 100.0f);
        addCurve (path, 50.0f, 50.0f, h.right);
        if (h.topMark)
            addTopMark (path);
    }

    for (int code = 36; code < 100; ++code)
    {
        // Two diagonals, each 1 unit thick and running corner to corner, form the cross.
        p[(size_t) code].addLineSegment ({ 0.0f, 0.0f, 100.0f, 100.0f }, 1.0f);
        p[(size_t) code].addLineSegment ({ 100.0f, 0.0f, 0.0f, 100.0f }, 1.0f);
    }
}

VxStepDivData::VxStepDivData()
{
    createWavePath();
}

void VxStepDivData::createWavePath()
{
    bounds = { 0.0f, 0.0f, 100.0f, 100.0f };

    // Each path is emptied first, so a second call rebuilds the icons rather than adding to them.
    for (auto& p : paths)
        p.clear();

    // Two parts are 45 wide, at x = 0 and x = 55, with a gap of 10; three parts are 27.4 wide, at
    // x = 0, 36.3 and 72.6, with gaps of 8.9.
    const float w2 = 100.0f - 0.55f * 100.0f;  // width of one of two parts
    const float x2 = 0.55f * 100.0f;
    const float w3 = 100.0f - 0.726f * 100.0f; // width of one of three parts
    const float x3c = (100.0f - w3) * 0.5f;
    const float x3r = 0.726f * 100.0f;

    const auto block = [] (juce::Path& p, float x, float w) { p.addRectangle (x, 0.0f, w, 100.0f); };
    const auto rest = [] (juce::Path& p, float x1, float x2End) { p.addLineSegment ({ x1, 100.0f, x2End, 100.0f }, 2.0f); };

    block (paths[0], 0.0f, 100.0f);

    block (paths[1], 0.0f, w2);
    block (paths[1], x2, w2);

    rest (paths[2], 0.0f, w2);
    block (paths[2], x2, w2);

    block (paths[3], 0.0f, w3);
    block (paths[3], x3c, w3);
    block (paths[3], x3r, w3);

    block (paths[4], 0.0f, w3);
    block (paths[4], x3c, w3);
    rest (paths[4], x3r, 100.0f);

    block (paths[5], 0.0f, w3);
    rest (paths[5], x3c, x3c + w3);
    block (paths[5], x3r, w3);

    rest (paths[6], 0.0f, w3);
    block (paths[6], x3c, w3);
    block (paths[6], x3r, w3);

    rest (paths[7], 0.0f, w3);
    rest (paths[7], x3c, x3c + w3);
    block (paths[7], x3r, w3);
}
