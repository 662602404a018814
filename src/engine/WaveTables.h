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
        return tables[(size_t) juce::jlimit (0, numSlots - 1, slot)]->processSample (x != x ? 0.0 : x);
    }

    static float cubicBezier (float x, float x1, float y1, float x2, float y2);

    // The exact curve of a slot (the tables sample it at 128 points).
    double curve (int slot, double x) const;

private:
    std::array<std::unique_ptr<juce::dsp::LookupTableTransform<double>>, numSlots> tables;

    JUCE_DECLARE_NON_COPYABLE (WaveTables)
};
