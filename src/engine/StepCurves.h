#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

// The knob-to-value curves of the step attack and gate (64-point tables over 0..1).
// Shared instance: juce::SharedResourcePointer<StepCurves>.
class StepCurves
{
public:
    StepCurves()
    {
        attackCurve.initialise ([] (double x) { return 0.7 * std::pow (x, 1.5); }, 0.0, 1.0, 64);
        gateCurve.initialise ([] (double x) { return 0.99 * std::pow (x, 0.995) + 0.01; }, 0.0, 1.0, 64);
    }

    // A NaN knob value would index the table with NaN, so it reads as the bottom of the range.
    double attack (double knob) const noexcept { return attackCurve.processSample (std::isnan (knob) ? 0.0 : knob); }
    double gate (double knob) const noexcept { return gateCurve.processSample (std::isnan (knob) ? 0.0 : knob); }

private:
    juce::dsp::LookupTableTransform<double> attackCurve, gateCurve;

    JUCE_DECLARE_NON_COPYABLE (StepCurves)
};
