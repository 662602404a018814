#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// Plays a list of up to 64 chain steps, each naming a pattern, moving to the next chain step every 16, 8 or
// 4 sequencer steps. The settings are written by parameter changes on any thread (atomics); position, slot
// and counter belong to the audio thread. The current chain step is published through an atomic that the
// message thread copies into the chain-position Value.
class Chainer
{
public:
    static constexpr int numChainSteps = 64;

    Chainer();

    // At every step boundary, before the sequencer counts the step: advances when enough steps were counted
    // and returns the pattern of the current chain step.
    int process() noexcept;

    // Places the chainer from the host song position; stepLengthBeats is the length of one sequencer step.
    void syncToSongPosition (double ppq, double stepLengthBeats) noexcept;

    // Transport restart: back to the first chain step. A song-position placement made since the last step
    // boundary is kept, so a restart that follows the placement in the same block does not undo it.
    void reset() noexcept;

    void countStep() noexcept { ++stepCounter; }

    int getPatternOfSlot() const noexcept { return getChainStep (slot); }
    int getSlot() const noexcept { return slot; }
    int getPosition() const noexcept { return position; }
    int getStepCounter() const noexcept { return stepCounter; }
    bool isPublishPending() const noexcept { return publishPending; }

    // Settings (any thread).
    void setOn (bool b) noexcept { on.store (b, std::memory_order_relaxed); }
    void setSync (bool b) noexcept { sync.store (b, std::memory_order_relaxed); }
    void setIncrement (int inc) noexcept { increment.store (inc, std::memory_order_relaxed); }
    void setStart (int s) noexcept { start.store (juce::jlimit (0, numChainSteps - 1, s), std::memory_order_relaxed); }
    void setSize (int s) noexcept { size.store (juce::jlimit (1, numChainSteps, s), std::memory_order_relaxed); }
    void setChainStep (int index, int pattern) noexcept;

    bool isOn() const noexcept { return on.load (std::memory_order_relaxed); }
    bool isSync() const noexcept { return sync.load (std::memory_order_relaxed); }
    int getIncrement() const noexcept { return increment.load (std::memory_order_relaxed); }
    int getStart() const noexcept { return start.load (std::memory_order_relaxed); }
    int getSize() const noexcept { return size.load (std::memory_order_relaxed); }
    int getChainStep (int index) const noexcept;

    // The published chain position (0..63, or -1 while the transport is stopped).
    void publish (int chainPosition) noexcept { published.store (chainPosition, std::memory_order_relaxed); }
    int getPublished() const noexcept { return published.load (std::memory_order_relaxed); }

private:
    std::atomic<bool> on { false };
    std::atomic<bool> sync { true };
    std::atomic<int> increment { 16 };
    std::atomic<int> start { 0 };
    std::atomic<int> size { 4 };

    int position = 0;
    int slot = 0;
    int stepCounter = 0;
    bool publishPending = false;
    bool placementPending = false;

    std::atomic<int> published { -1 };
    std::array<std::atomic<int>, numChainSteps> chainSteps;

    JUCE_DECLARE_NON_COPYABLE (Chainer)
};
