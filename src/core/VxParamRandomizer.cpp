/*
 * Wraps one juce::Random whose draws serve both value nudges and, through reseed, the seeds of the
 * tools' own generator, so fixing its seed fixes the whole chain.
 */
#include "core/VxParamRandomizer.h"

VxParamRandomizer::VxParamRandomizer()
{
    random.setSeedRandomly();
}

float VxParamRandomizer::getRndValue (float current, float amount, float min, float max)
{
    if (amount == 1.0f)
        return min + (max - min) * random.nextFloat();

    // Draw order matters for repeatable sequences: direction first, then distance.
    const bool up = random.nextBool();
    const float r = random.nextFloat();
    // With min 0, max 7, r 0.5 and amount 0.4, d is 1.4.
    const float d = (max - min) * r * amount;
    const float v = up ? current + d : current - d;
    return v < min ? min : juce::jmin (v, max);
}

void VxParamRandomizer::setSeed (juce::int64 seed)
{
    random.setSeed (seed);
    seedFixed = true;
}

void VxParamRandomizer::reseed (juce::Random& other)
{
    if (seedFixed)
        other.setSeed (random.nextInt64());
    else
        other.setSeedRandomly();
}
