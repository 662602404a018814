#pragma once

#include <array>
#include <atomic>
#include "fx/VxProcChain.h"

// The effect half of the plug-in: builds the chain, routes effect parameters and parses the effect order.
class vxFxMainEngine
{
public:
    vxFxMainEngine();
    virtual ~vxFxMainEngine();

    void fxChainParameterChanged (const juce::String& id, float value);
    void fxOrderChanged (const juce::String& text);

    VxProcChain chain;
    std::atomic<bool> orderChanged { false };
    bool fxActive = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> fxBypassGain;
    std::array<int, VxProcChain::numNodes> pendingOrder { 0, 1, 2, 3, 4, 5, 6 };
    juce::Value fxOrder;
};
