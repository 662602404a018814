#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <limits>

#include "engine/VxRelaxed.h"

// Four-entry weighted random table. Slice tables map choice 0 to "no slice" (35) and k to slice k - 1;
// shape tables use the choice as the shape code. Entries are written from any thread, picked on the audio thread.
class ProbTable
{
public:
    static constexpr int numEntries = 4;
    static constexpr int noSliceCode = 35;

    struct Entry
    {
        VxRelaxed<int> weight;
        VxRelaxed<int> choice;
    };

    ProbTable() = default;

    void setWeight (int entry, int weight)
    {
        if (juce::isPositiveAndBelow (entry, numEntries))
            entries[(size_t) entry].weight = weight;
    }

    void setChoice (int entry, int choice)
    {
        if (juce::isPositiveAndBelow (entry, numEntries))
            entries[(size_t) entry].choice = choice;
    }

    int getWeight (int entry) const { return entries[(size_t) (entry & 3)].weight; }
    int getChoice (int entry) const { return entries[(size_t) (entry & 3)].choice; }

    // Reseeds and draws an entry by weight; all weights 0 gives a uniform pick; -1 when nothing is found
    // (only possible with negative weights).
    int pickEntry() noexcept
    {
        random.setSeedRandomly();

        int w[numEntries];
        juce::int64 total = 0;
        for (int i = 0; i < numEntries; ++i)
        {
            w[i] = entries[(size_t) i].weight;
            total += w[i];
        }

        if (total <= 0)
            return random.nextInt (numEntries);

        // The sum of four ints can exceed int; weights are 0..100 in practice.
        int r = random.nextInt ((int) std::min<juce::int64> (total, std::numeric_limits<int>::max()));
        for (int i = 0; i < numEntries; ++i)
        {
            if (r < w[i])
                return i;
            r -= w[i];
        }
        return -1;
    }

    // Slice code 0..31, or 35 for none.
    int pickSliceCode() noexcept
    {
        const int e = pickEntry();
        if (e < 0)
            return noSliceCode;
        const int choice = entries[(size_t) e].choice;
        return (choice >= 1 && choice <= 32) ? choice - 1 : noSliceCode;
    }

    // Shape code as stored in the entry, 0 when nothing is found.
    int pickShapeCode() noexcept
    {
        const int e = pickEntry();
        return e < 0 ? 0 : (int) entries[(size_t) e].choice;
    }

private:
    juce::Random random;
    std::array<Entry, numEntries> entries {};

    JUCE_DECLARE_NON_COPYABLE (ProbTable)
};
