#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Spectral-flux onset detection over the loaded sample.
class VxOnsetDetector
{
public:
    VxOnsetDetector() = default;

    JUCE_DECLARE_NON_COPYABLE (VxOnsetDetector)
};
