/*
 * Builds the direction tables once and maps a running step count to a step. processSeqDirPos folds
 * position and cycle into one count and limits start and size. It then picks forward, reverse,
 * pendulum, pendulum with repeated ends, random or random-walk order. The walk keeps its place in
 * the walkPosition passed by reference.
 */
#include "engine/VxSeqEngineBase.h"

#include <algorithm>

VxSeqEngineBase::VxSeqEngineBase()
{
    // The order starts as 0..15 repeated four times.
    for (int i = 0; i < orderSize; ++i)
        stepOrder[(size_t) i] = i % numSteps;

    for (int n = 1; n <= numSteps; ++n)
    {
        auto& r = pendulum[(size_t) n];
        int len = 0;
        for (int i = 0; i < n; ++i)
            r[(size_t) len++] = i;
        for (int i = n - 2; i >= 1; --i)
            r[(size_t) len++] = i;
        pendulumLength[(size_t) n] = len; // 2n - 2, and 1 for n = 1

        auto& q = pendulumEnds[(size_t) n];
        len = 0;
        for (int i = 0; i < n; ++i)
            q[(size_t) len++] = i;
        if (n > 1)
            for (int i = n - 1; i >= 0; --i)
                q[(size_t) len++] = i;
        pendulumEndsLength[(size_t) n] = len; // 2n, and 1 for n = 1
    }
}

// The base plays nothing and reports 0.
int VxSeqEngineBase::processBlock (juce::MidiBuffer&, VxEngineEventQueue&, const VxTrigState&,
                                   const VxStartStepQueue&, bool, double, int, int, bool, int, int, int)
{
    return 0;
}

int VxSeqEngineBase::processSeqDirPos (int position, int direction, int start, int size, int cycle,
                                       std::array<int, orderSize>& order)
{
    random.setSeedRandomly();

    start = juce::jlimit (0, numSteps - 1, start);
    size = juce::jlimit (1, numSteps, size);
    // Position 3 with cycle 2 gives p = 35; with size 5, forward plays start + 0 and reverse plays
    // start + 4.
    const juce::int64 p = std::max<juce::int64> (0, (juce::int64) position + 16 * (juce::int64) std::max (0, cycle));
    const auto at = [&order] (int i) { return order[(size_t) juce::jlimit (0, orderSize - 1, i)]; };

    switch (direction)
    {
        case 1:
            return at (start + size - 1 - (int) (p % size));
        case 2:
        {
            // This matches pendulumLength for every size. Size 4 walks R(4) = 0,1,2,3,2,1 over 6
            // counts, and size 1 gives 1.
            const int len = juce::jmax (2 * size, 3) - 2;
            return at (start + pendulum[(size_t) size][(size_t) (p % len)]);
        }
        case 3:
        {
            // Each end is repeated: size 3 plays 0,1,2,2,1,0.
            const int len = pendulumEndsLength[(size_t) size];
            return at (start + pendulumEnds[(size_t) size][(size_t) (p % len)]);
        }
        case 4:
            return at (start + random.nextInt (size));
        case 5:
            // The walk ignores p and moves on from wherever walkPosition was left.
            return getRndWalkVal ((int) (p % size), start, size, walkPosition);
        default: // 0, and anything a damaged state might hold, plays forward
            return at (start + (int) (p % size));
    }
}

// Unlike the other directions, steps are not looked up in the order table; they wrap at 16, so
// start 14 with walk 3 gives step 1.
int VxSeqEngineBase::getRndWalkVal (int, int start, int size, int& walk)
{
    start = juce::jlimit (0, numSteps - 1, start);
    size = juce::jlimit (1, numSteps, size);
    const auto stepAt = [start] (int i) { return (start + i) % numSteps; };

    // The coin is drawn on every call, the first one included.
    const int r = random.nextInt (2);

    // A walk position of -1 means no walk yet, so it begins on start.
    if (walk == -1)
    {
        walk = 0;
        return start;
    }

    const int next = r == 1 ? walk + 1 : walk - 1;

    // At either edge the walk bounces inward by one instead of standing still; with size 1 it
    // stays on start.
    if (next < 0)
    {
        walk = size >= 2 ? 1 : 0;
        return size >= 2 ? stepAt (1) : start;
    }

    if (next >= size)
    {
        walk = size >= 2 ? size - 2 : 0;
        return size >= 2 ? stepAt (size - 2) : start;
    }

    walk = next;
    return stepAt (next);
}

void VxSeqEngineBase::updateStepPositionValue()
{
    // Value only notifies its listeners when the number changes.
    stepPosition = getPublishedStepPosition();
}
