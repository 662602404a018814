// The step editing tools: randomise, reset, set all, rotate, duplicate and slice assignment. They write by
// table index through the undo manager, so every change reaches the host, the engines and the undo history.
#include "core/VxParamBase.h"
#include "engine/Vandra_MainEngine.h"

#include <cmath>

namespace
{
constexpr int numSteps = 16;
constexpr int numTargets = 10;
// Table index of step 0's lock; readStepLocks adds the step number.
constexpr int idxLockFirst = Vandra_ParamProfile::kindLock * Vandra_ParamProfile::stepsPerKind;
constexpr int maxSliceCode = 35;

float treeFloat (const juce::ValueTree& tree, const char* key)
{
    return tree.getProperty (key).toString().getFloatValue();
}
} // namespace

void VxParamBase::readStepLocks()
{
    for (int s = 0; s < numSteps; ++s)
    {
        float v = 0.0f;
        getValueFromValueTree (v, idxLockFirst + s);
        // Any positive stored value locks the step.
        stepLocks[(size_t) s] = v > 0.0f;
    }
}

int VxParamBase::toolStepCount() const
{
    if (engine == nullptr)
        return numSteps;
    // The engine's step size is the number of steps in use minus one: size 7 gives 8; without an
    // engine all 16 are used.
    return juce::jlimit (1, numSteps, engine->getCurStepSize() + 1);
}

void VxParamBase::updateActiveTargetList (bool randomiseKeys)
{
    const auto stepCtrl = getStepCtrlTree();
    // Each target's enable flag is a positive value under its key in rndKeys or rotKeys, whichever
    // randomiseKeys picks.
    for (int t = 0; t < numTargets; ++t)
        activeTargets[(size_t) t] = treeFloat (stepCtrl, randomiseKeys ? rndKeys[(size_t) t] : rotKeys[(size_t) t]) > 0.0f;
}

//==============================================================================
void VxParamBase::stepRndRst (int mode)
{
    randomiseOrReset (0, numTargets - 1, true, mode);
}

void VxParamBase::stepRndRst (int target, int mode)
{
    randomiseOrReset (target, target, false, mode);
}

void VxParamBase::randomiseOrReset (int firstTarget, int lastTarget, bool useKeys, int mode)
{
    // A transaction begun before and after the writes keeps the whole tool one undo step, apart
    // from edits made around it.
    undoManager.beginNewTransaction();
    readStepLocks();
    if (useKeys)
        updateActiveTargetList (true);
    // toolRandom gets a fresh seed on each call; targets 1 and 4 draw from it.
    randomizer.reseed (toolRandom);

    const int steps = toolStepCount();
    // No engine means no slices, so target 0 is skipped below.
    const int slices = engine != nullptr ? juce::jlimit (0, 32, engine->getCurSliceSize()) : 0;
    // A range outside 0..1 would make the amount undefined.
    const float range = juce::jlimit (0.0f, 1.0f, treeFloat (getStepCtrlTree(), rndKeys[10]));
    // Range 0.5 gives an amount of about 0.41; range 1 stays 1, which makes getRndValue draw
    // uniformly.
    const float amount = std::pow (range, 1.3f);
    const bool reset = mode != 0;

    for (int i = 0; i < steps; ++i)
    {
        if (stepLocks[(size_t) i])
            continue;

        for (int t = juce::jmax (0, firstTarget); t <= juce::jmin (numTargets - 1, lastTarget); ++t)
        {
            if (useKeys && ! activeTargets[(size_t) t])
                continue;

            const int index = toolKindBases[(size_t) t] + i;
            float current = 0.0f;
            getValueFromValueTree (current, index);
            float v = current;

            switch (t)
            {
                case 0:
                    // This continue leaves the switch and moves on to the next target without
                    // writing.
                    if (slices <= 0)
                        continue;
                    // The draw is uniform: 8 slices give any float from 0 up to 7, not rounded.
                    v = reset ? (float) maxSliceCode : (float) (slices - 1) * randomizer.getRndValue (0.0f, 1.0f, 0.0f, 1.0f);
                    break;
                // Set to 1 with chance 0.77 here, and with chance 0.25 for target 4.
                case 1: v = reset ? 1.0f : (toolRandom.nextFloat() > 0.23f ? 1.0f : 0.0f); break;
                case 2: v = reset ? 0.0f : randomizer.getRndValue (current, amount, 0.0f, 7.0f); break;
                case 3: v = reset ? 0.0f : randomizer.getRndValue (current, amount, 0.0f, 35.0f); break;
                case 4: v = reset ? 0.0f : (toolRandom.nextFloat() <= 0.25f ? 1.0f : 0.0f); break;
                // Targets 5 and 9 are stored as 0..96 and 0..2, so they are drawn on 0..1 and
                // scaled back: a stored 48 is drawn around 0.5.
                case 5: v = reset ? 48.0f : 96.0f * randomizer.getRndValue (current / 96.0f, amount, 0.0f, 1.0f); break;
                case 6: v = reset ? 1.0f : randomizer.getRndValue (current, amount, 0.0f, 1.0f); break;
                case 7: v = reset ? 0.0f : randomizer.getRndValue (current, amount, 0.0f, 1.0f); break;
                case 8: v = reset ? 1.0f : randomizer.getRndValue (current, amount, 0.0f, 1.0f); break;
                default: v = reset ? 1.0f : 2.0f * randomizer.getRndValue (current / 2.0f, amount, 0.0f, 1.0f); break;
            }

            setValueToValueTree (index, v);
        }
    }
    undoManager.beginNewTransaction();
}

void VxParamBase::setAll (int target, float value)
{
    if (! juce::isPositiveAndBelow (target, numTargets) || ! std::isfinite (value))
        return;

    undoManager.beginNewTransaction();
    readStepLocks();

    // value comes in as 0..1 for the scaled targets: setAll (5, 0.5) writes 48.
    switch (target)
    {
        case 0:
        case 3: value *= 35.0f; break;
        case 5: value *= 96.0f; break;
        case 9: value *= 2.0f; break;
        default: break;
    }

    // All 16 steps are candidates, not only the toolStepCount steps in use.
    for (int s = 0; s < numSteps; ++s)
        if (! stepLocks[(size_t) s])
            setValueToValueTree (toolKindBases[(size_t) target] + s, value);
    undoManager.beginNewTransaction();
}

void VxParamBase::rotateStepValues (int direction)
{
    undoManager.beginNewTransaction();
    updateActiveTargetList (false);

    float startValue = 0.0f, sizeValue = 15.0f;
    getValueFromValueTree (startValue, Vandra_ParamProfile::idxSeqStart);
    getValueFromValueTree (sizeValue, Vandra_ParamProfile::idxSeqSize);
    // The window is size + 1 steps from start and wraps past step 15: start 14, size 3 covers
    // steps 14, 15, 0, 1.
    const int start = juce::jlimit (0, numSteps - 1, (int) startValue);
    const int size = juce::jlimit (0, numSteps - 1, (int) sizeValue);
    const int n = size + 1;
    // Direction 1 moves values one step later, the last wrapping to the first; direction 0 shifts
    // by size, which is n - 1, so one step earlier; any other direction rewrites them unchanged.
    const int shift = direction == 1 ? 1 : (direction == 0 ? juce::jmax (1, size) : 0);
    toolBuffer.fill (0.0f);

    std::array<float, numSteps> rotated {};
    for (int t = 0; t < numTargets; ++t)
    {
        if (! activeTargets[(size_t) t])
            continue;

        const int base = rotKindBases[(size_t) t];
        for (int i = 0; i < n; ++i)
            getValueFromValueTree (toolBuffer[(size_t) i], base + (start + i) % numSteps);

        // The double modulo keeps j - shift in 0..n-1: n 4, shift 1, j 0 reads buffer[3].
        for (int j = 0; j < n; ++j)
            rotated[(size_t) j] = toolBuffer[(size_t) (((j - shift) % n + n) % n)];

        for (int j = 0; j < n; ++j)
            setValueToValueTree (base + (start + j) % numSteps, rotated[(size_t) j]);
    }
    undoManager.beginNewTransaction();
}

void VxParamBase::dupStepState (int count)
{
    // Repeating nothing, or more steps than leave room for a copy, does nothing.
    if (count < 1 || count > numSteps - 1)
        return;

    const int n = count;
    undoManager.beginNewTransaction();
    readStepLocks();
    toolBuffer.fill (0.0f);

    for (int t = 0; t < numTargets; ++t)
    {
        const int base = toolKindBases[(size_t) t];
        for (int j = 0; j < n; ++j)
            getValueFromValueTree (toolBuffer[(size_t) j], base + j);

        // Steps n..15 repeat the first n: with count 3, step 3 takes step 0, step 5 takes step 2,
        // step 6 takes step 0 again; locked steps keep their values. Writes start at step n, so no
        // source is overwritten.
        for (int j = 0; j <= numSteps - 1 - n; ++j)
            if (! stepLocks[(size_t) (n + j)])
                setValueToValueTree (base + n + j, toolBuffer[(size_t) (j % n)]);
    }
    undoManager.beginNewTransaction();
}

void VxParamBase::SliceInOrder()
{
    undoManager.beginNewTransaction();
    if (engine == nullptr)
        return;

    const int slices = juce::jlimit (0, 32, engine->getCurSliceSize());
    if (slices == 0)
        return;

    // 5 slices number the steps 0, 1, 2, 3, 4, 0, 1, and so on over all 16.
    for (int s = 0; s < numSteps; ++s)
        setValueToValueTree (toolKindBases[0] + s, (float) (s % slices));
    undoManager.beginNewTransaction();
}

void VxParamBase::setStepSliceIndex (int step, int slice)
{
    // Codes up to maxSliceCode pass, the value a reset writes, even beyond the 32-slice cap.
    if (! juce::isPositiveAndBelow (step, numSteps) || slice < 0 || slice > maxSliceCode)
        return;
    setValueToValueTree (toolKindBases[0] + step, (float) slice);
}
