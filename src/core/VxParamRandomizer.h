#pragma once

#include <juce_core/juce_core.h>

// The step tools' random draws. Its own generator is seeded randomly once; tests fix the seed, and then the
// tools' per-call reseeds follow from it too, so a whole randomise is repeatable.
class VxParamRandomizer
{
public:
    VxParamRandomizer();

    // A value in [min, max]: uniform when amount is exactly 1, otherwise current moved up or down (equal
    // chance) by at most amount x (max - min), clamped into the range.
    float getRndValue (float current, float amount, float min, float max);

    float nextFloat() { return random.nextFloat(); }

    // Fixes the seed of this generator and of every later reseed() (tests).
    void setSeed (juce::int64 seed);

    // Reseeds `other`: randomly, or from this generator's sequence once a seed has been fixed.
    void reseed (juce::Random& other);

private:
    juce::Random random;
    bool seedFixed = false;
};
