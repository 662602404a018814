#include "fx/vxFxMainEngine.h"

vxFxMainEngine::vxFxMainEngine()
{
    fxBypassGain.setCurrentAndTargetValue (1.0f);
    fxOrder.setValue ("TB:1 2 3 4 5 6 7");
}

vxFxMainEngine::~vxFxMainEngine() = default;

void vxFxMainEngine::fxChainParameterChanged (const juce::String&, float) {}

void vxFxMainEngine::fxOrderChanged (const juce::String&) {}
