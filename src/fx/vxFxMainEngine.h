#pragma once

#include <array>
#include <atomic>
#include "fx/VxProcChain.h"
#include "fx/VxSharedRamp.h"

// An effect order handed from the message thread to the audio thread as one atomic word,
// so the audio thread sees either the whole new order or none of it.
class VxPendingOrder
{
public:
    using Order = std::array<int, VxProcChain::numNodes>;

    VxPendingOrder() noexcept { store ({ 0, 1, 2, 3, 4, 5, 6 }); }

    void store (const Order& o) noexcept
    {
        juce::uint32 packed = 0;
        for (size_t i = 0; i < o.size(); ++i)
            packed |= (juce::uint32) (o[i] & 7) << (3 * i);
        word.store (packed, std::memory_order_release);
    }

    Order load() const noexcept
    {
        const auto packed = word.load (std::memory_order_acquire);
        Order o {};
        for (size_t i = 0; i < o.size(); ++i)
            o[i] = (int) ((packed >> (3 * i)) & 7);
        return o;
    }

    operator Order() const noexcept { return load(); }

private:
    std::atomic<juce::uint32> word { 0 };
};

// The effect half of the plug-in: builds the chain, routes effect parameters and parses the effect order.
class vxFxMainEngine
{
public:
    vxFxMainEngine();
    virtual ~vxFxMainEngine();

    // Any thread: routes an effect parameter (plain value 0 to 1) to its node; other IDs are ignored.
    void fxChainParameterChanged (const juce::String& id, float value);

    // Message thread: takes a new effect order. Only "TB:" followed by the effect numbers 1 to 7,
    // each once, is accepted; anything else leaves the current order as it is.
    void fxOrderChanged (const juce::String& text);

    // The node indices of an order string, or false when the string is not a valid order.
    static bool parseFxOrder (const juce::String& text, VxPendingOrder::Order& result);

    // Preparation (audio stopped): bypass ramp, chain and nodes.
    void prepareFxEngine (double sampleRate, int maximumBlockSize);

    // Audio thread, once per block: takes over a new order, runs the chain and cross-fades the master bypass.
    void processFxEngine (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi, double bpm, bool restarted);

    VxProcChain chain;
    std::atomic<bool> orderChanged { false };
    std::atomic<bool> fxActive { false };
    VxSharedRamp fxBypassGain { 1.0f };
    VxPendingOrder pendingOrder;
    juce::Value fxOrder;
    std::array<juce::StringArray, VxProcChain::numNodes> paramIds;

private:
    void runChainCrossfaded (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi, double bpm, bool restarted);

    juce::AudioBuffer<float> bypassDry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (vxFxMainEngine)
};
