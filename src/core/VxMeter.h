#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A component fed with samples by the audio thread.
class VxGraphComp : public juce::Component
{
public:
    virtual void copySamples (const float* samples, int numSamples) { juce::ignoreUnused (samples, numSamples); }
};

// Segmented output level meter.
class VxMeter : public VxGraphComp
{
public:
    VxMeter() = default;
};
