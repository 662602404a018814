#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <tuple>

// Trigger state handed to the sequencer each block: mode (-1 while off), run, offset of the last change, unused.
using VxTrigState = std::tuple<int, bool, int, int>;

// Start steps queued by the step notes of one block, oldest first; fixed capacity, no allocation.
class VxStartStepQueue
{
public:
    static constexpr int capacity = 5;

    bool push (int step) noexcept
    {
        if (count >= capacity)
            return false;
        items[(size_t) ((head + count) % capacity)] = step;
        ++count;
        return true;
    }
    int pop() noexcept
    {
        if (count == 0)
            return -1;
        const auto v = items[(size_t) head];
        head = (head + 1) % capacity;
        --count;
        return v;
    }
    int front() const noexcept { return count > 0 ? items[(size_t) head] : -1; }
    int size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    void clear() noexcept { head = count = 0; }

private:
    std::array<int, capacity> items {};
    int head = 0, count = 0;
};

// Lets incoming notes run the sequencer: note 48 toggles (mode 0) or gates (mode 1); notes 60..75 start at
// steps 1..16 (mode 2).
class VxMidiTrig
{
public:
    VxMidiTrig() = default;

    // Audio thread. `state` must arrive as (-1, false, -1, -1) and `startSteps` empty.
    bool process (const juce::MidiBuffer& midi, VxTrigState& state, VxStartStepQueue& startSteps, int numSamples);

    // Message thread: switching or changing mode drops the run state.
    void setTrigOn (bool on) noexcept { trigOn.exchange (on); running = false; }
    void setTrigMode (int mode) noexcept { trigMode.exchange (juce::jlimit (0, 2, mode)); running = false; }
    void clearRunning() noexcept { running = false; }

    bool isRunning() const noexcept { return running.load(); }

    std::atomic<bool> trigOn { false };
    std::atomic<int> trigMode { 0 };
    std::atomic<bool> running { false };
    const int triggerNote = 48;
    const std::array<int, 16> stepNotes { 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75 };
};
