#pragma once

#include <juce_graphics/juce_graphics.h>
#include <vector>

// Icons of the 100 step shape codes, drawn once in a 100 x 100 box (y grows downwards).
// Codes 0 to 35 picture the playback shapes; 36 to 99 show a cross.
class VxStepWaveData
{
public:
    VxStepWaveData();

    void createWavePath();

    juce::Rectangle<float> bounds;
    std::vector<juce::Path> paths;
};

// Icons of the 8 sub-division patterns (blocks and rests), in the same 100 x 100 box.
class VxStepDivData
{
public:
    VxStepDivData();

    void createWavePath();

    juce::Path paths[8];
    juce::Rectangle<float> bounds;
};
