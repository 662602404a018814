/*
 * Steps through a 64-entry table of pattern numbers on the audio thread. process moves the
 * position on by one once the increment's worth of steps has been counted, wraps it at the size
 * and offsets it by the start to pick the slot. syncToSongPosition and reset place the position
 * between step boundaries and set flags, so the next process call publishes the slot even without
 * advancing.
 */
#include "engine/Chainer.h"

#include <cmath>

Chainer::Chainer()
{
    for (auto& c : chainSteps)
        c.store (0, std::memory_order_relaxed);
}

void Chainer::setChainStep (int index, int pattern) noexcept
{
    if (juce::isPositiveAndBelow (index, numChainSteps))
        chainSteps[(size_t) index].store (juce::jlimit (0, 23, pattern), std::memory_order_relaxed);
}

int Chainer::getChainStep (int index) const noexcept
{
    // Masking with 63 maps any index into the table, so 64 reads slot 0 and -1 reads slot 63.
    return chainSteps[(size_t) (index & (numChainSteps - 1))].load (std::memory_order_relaxed);
}

int Chainer::process() noexcept
{
    placementPending = false;

    const int inc = juce::jmax (1, getIncrement());
    const int sz = juce::jmax (1, getSize());
    const bool advance = stepCounter >= inc;

    if (advance)
    {
        stepCounter = 0;
        // With increment 16 and size 4, the position moves once per 16 counted steps and goes 0,
        // 1, 2, 3, 0.
        position = (position + 1) % sz;
    }
    else
    {
        position = position % sz;
    }

    const int st = getStart();
    // With start 60 and position 5, the slot is 65 % 64 = 1.
    slot = st == 0 ? position : (st + position) % numChainSteps;

    if ((isOn() && advance) || publishPending)
    {
        publish (slot);
        publishPending = false;
    }

    return getChainStep (slot);
}

void Chainer::syncToSongPosition (double ppq, double stepLengthBeats) noexcept
{
    if (isSync())
    {
        const int inc = juce::jmax (1, getIncrement());
        double s = 0.0;
        if (std::isfinite (ppq) && ppq > 0.0 && stepLengthBeats > 0.0)
            // A whisker of tolerance so a position exactly on a step is not counted one step short.
            s = std::floor (ppq / stepLengthBeats + 1.0e-9);

        // Whole steps since the song start, kept within int for absurd positions.
        const auto steps = (int) juce::jmin (s, 1.0e9);
        // At ppq 10 with quarter-beat steps there are 40 steps; with increment 16 the position is
        // 2 and the counter is 8. The position is not wrapped here; process wraps it by the size.
        position = steps / inc;
        stepCounter = steps % inc;
        publishPending = true;
        placementPending = true;
    }
    else
    {
        position = slot = stepCounter = 0;
        publishPending = isOn();
        placementPending = false;
    }
}

void Chainer::reset() noexcept
{
    // A placement from the song position since the last boundary survives the restart.
    if (! placementPending)
        position = slot = stepCounter = 0;

    if (isOn())
        publishPending = true;
}
