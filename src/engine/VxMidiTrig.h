#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>

// A change of the run state inside a block, at the sample of the note that made it.
struct VxRunChange
{
    int offset;
    bool run;
};

// Trigger state handed to the sequencer each block. Without changes, `run` holds for the whole block;
// with changes, `runAtStart` holds up to the first one and each change holds from its own sample on.
struct VxTrigState
{
    static constexpr int maxChanges = 64;

    int mode = -1;    // -1 while the trigger is off, else 0, 1 or 2
    bool run = false; // after the block's events
    int offset = -1;  // sample of the last event that changed the run state, or -1
    int unused = -1;
    bool runAtStart = false;
    int numChanges = 0;
    std::array<VxRunChange, maxChanges> changes {};

    // Back to the default-made state. The change list is left as it is: only the first numChanges count.
    void reset() noexcept
    {
        mode = -1;
        run = false;
        offset = -1;
        unused = -1;
        runAtStart = false;
        numChanges = 0;
    }

    // In time order. Two changes at one sample: the later wins. More than fit: the latest replaces the last.
    void addChange (int at, bool newRun) noexcept
    {
        if (numChanges > 0 && (changes[(size_t) (numChanges - 1)].offset == at || numChanges >= maxChanges))
            changes[(size_t) (numChanges - 1)] = { at, newRun };
        else
            changes[(size_t) numChanges++] = { at, newRun };
    }
};

// Start steps queued by the step notes of one block, oldest first, each with its note's sample in the block;
// fixed capacity, no allocation.
class VxStartStepQueue
{
public:
    static constexpr int capacity = 5;

    bool push (int step, int offset = 0) noexcept
    {
        if (count >= capacity)
            return false;
        items[(size_t) ((head + count) % capacity)] = { step, offset };
        ++count;
        return true;
    }
    int pop() noexcept
    {
        if (count == 0)
            return -1;
        const auto v = items[(size_t) head].step;
        head = (head + 1) % capacity;
        --count;
        return v;
    }
    int front() const noexcept { return count > 0 ? items[(size_t) head].step : -1; }
    int frontOffset() const noexcept { return count > 0 ? items[(size_t) head].offset : -1; }
    int size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    void clear() noexcept { head = count = 0; }

private:
    struct Item
    {
        int step = 0, offset = 0;
    };
    std::array<Item, capacity> items {};
    int head = 0, count = 0;
};

// Lets incoming notes run the sequencer: note 48 toggles (mode 0) or gates (mode 1); notes 60..75 start at
// steps 1..16 (mode 2). Every start and stop is handed over with its note's sample in the block.
class VxMidiTrig
{
public:
    VxMidiTrig() = default;

    // Audio thread. `state` must arrive default-made and `startSteps` empty. Events outside the block are
    // taken at its nearest sample.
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
