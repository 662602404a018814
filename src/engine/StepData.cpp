/*
 * Fills the 24 pattern records with defaults and turns pattern value trees into clamped numbers
 * the audio thread reads without further checks. Every tree value passes through readValue, which
 * limits it to its range, truncates whole-number values and writes the cleaned value back into the
 * tree. Tree assignments and pastes bump the edit counter. Slice positions and lengths are
 * filtered on the way in, so they never hold NaN, infinities or out-of-range fractions.
 */
#include "engine/StepData.h"

#include <cmath>

namespace
{
struct Range
{
    double min, max, def;
};

// The parameter ranges of the pattern's values; loaded values index tables on the audio thread.
constexpr Range sliceRange { 0, 35, 35 }, onRange { 0, 1, 1 }, subDivRange { 0, 7, 0 }, shapeRange { 0, 51, 0 },
    reverseRange { 0, 1, 0 }, pitchRange { 0, 96, 48 }, probRange { 0, 1, 1 }, attackRange { 0, 1, 0 },
    gateRange { 0, 1, 1 }, volumeRange { 0, 2, 1 }, dirRange { 0, 5, 0 }, startRange { 0, 15, 0 },
    sizeRange { 0, 15, 15 }, speedRange { 0, 3, 0 }, grooveRange { 0, 1.5, 0 }, accentRange { 0, 1, 0 };

// A missing key reads as empty text, which gives 0. A present value is written back as read, so the stored
// tree (saved again with the state, and copied into the parameters by a pattern switch) holds no damage.
double readValue (juce::ValueTree& tree, const juce::Identifier& id, const Range& range, bool whole = false)
{
    // A NaN gives the range default; anything else, infinities included, is clamped: a slice of 40
    // reads as 35, a pitch of -3 as 0.
    const double raw = tree.getProperty (id).toString().getDoubleValue();
    double v = std::isnan (raw) ? range.def : juce::jlimit (range.min, range.max, raw);
    if (whole)
        v = (double) (int) v; // truncation toward zero, within range
    // Written back only when the key exists and does not already hold that exact double: text "12"
    // or an int 5 is stored back as a double, a clamped 40 as 35, and a missing key stays missing.
    if (tree.hasProperty (id) && ! (tree.getProperty (id).isDouble() && (double) tree.getProperty (id) == v))
        tree.setProperty (id, v, nullptr);
    return v;
}

int readInt (juce::ValueTree& tree, const juce::Identifier& id, const Range& range)
{
    return (int) readValue (tree, id, range, true);
}

// The keys of one step, made once: a load reads thousands of them.
struct StepKeys
{
    StepKeys()
    {
        for (int s = 0; s < StepData::numSteps; ++s)
        {
            const auto n = juce::String (s + 1);
            auto& k = steps[(size_t) s];
            // The brace list fills Step's members in declaration order, so each string must sit in
            // the place of its field (wavestep goes to shape).
            k = { "grid_slicestep" + n, "grid_wavestep" + n, "grid_onoffstep" + n, "grid_sdivstep" + n,
                  "grid_revstep" + n, "grid_pitchstep" + n, "grid_probstep" + n, "grid_atkstep" + n,
                  "grid_decstep" + n, "grid_volstep" + n };
        }
    }
    struct Step
    {
        juce::Identifier slice, shape, on, subDiv, reverse, pitch, probability, attack, gate, volume;
    };
    std::array<Step, StepData::numSteps> steps;
};

bool isValidFraction (double v) noexcept { return std::isfinite (v) && v >= 0.0 && v <= 1.0; }
} // namespace

StepData::StepData()
{
    for (auto& p : patterns)
    {
        // createCopy gives each pattern a tree of its own; a plain assignment would make all 24
        // share the default tree, so an edit to one would show in all.
        p.tree = snapshotParams->defaultTree.createCopy();
        for (int s = 0; s < numSteps; ++s)
        {
            // These match what reading the default tree gives: slice 35 means no slice, and attack
            // 0 and gate 1 are the curves' outputs at knob 0 and knob 1.
            p.slice[(size_t) s] = noSliceCode;
            p.on[(size_t) s] = true;
            p.subDiv[(size_t) s] = 0;
            p.shape[(size_t) s] = 0;
            p.reverse[(size_t) s] = false;
            p.pitch[(size_t) s] = 48;
            p.probability[(size_t) s] = 1.0;
            p.attack[(size_t) s] = 0.0;
            p.gate[(size_t) s] = 1.0;
            p.volume[(size_t) s] = 1.0;
        }
    }

    // All slices start unset with a length of 1000 samples; the end position starts at the whole
    // sample.
    for (int i = 0; i < numSlices; ++i)
    {
        slicePositions[(size_t) i] = -1.0;
        sliceLengths[(size_t) i] = 1000.0;
    }
    slicePositions[endPositionIndex] = 1.0;
}

void StepData::loadSnapStateFromValueTree (int pattern, juce::ValueTree& tree)
{
    if (! juce::isPositiveAndBelow (pattern, numPatterns))
        return;

    // The record takes the tree before its values are read, so the cleaned values readValue writes
    // back land in the record's own tree.
    patterns[(size_t) pattern].tree = tree;
    noteTreeEdit();
    loadValuesFromValueTree (pattern, tree);
}

void StepData::adoptTree (int pattern, const juce::ValueTree& tree)
{
    if (! juce::isPositiveAndBelow (pattern, numPatterns))
        return;
    patterns[(size_t) pattern].tree = tree;
    noteTreeEdit();
}

void StepData::loadValuesFromValueTree (int pattern, juce::ValueTree& tree)
{
    if (! juce::isPositiveAndBelow (pattern, numPatterns))
        return;

    auto& p = patterns[(size_t) pattern];

    // Built once on the first call; the language runs their construction only once even when two
    // threads make that first call together.
    static const juce::Identifier dir ("seq_dir"), start ("seq_strt"), size ("seq_size"), speed ("seq_spd"),
        groove ("groove_amt"), accent ("acc_amt");
    static const StepKeys keys;
    p.direction = readInt (tree, dir, dirRange);
    p.startStep = readInt (tree, start, startRange);
    p.size = readInt (tree, size, sizeRange);
    p.speed = readInt (tree, speed, speedRange);
    p.grooveAmount = readValue (tree, groove, grooveRange);
    p.accentAmount = readValue (tree, accent, accentRange);

    for (int s = 0; s < numSteps; ++s)
    {
        const auto i = (size_t) s;
        const auto& k = keys.steps[i];
        p.slice[i] = readInt (tree, k.slice, sliceRange);
        p.shape[i] = readInt (tree, k.shape, shapeRange);
        // on is truncated before the test, so 0.9 reads as off, while reverse is compared
        // unrounded, so 0.3 reads as on.
        p.on[i] = readInt (tree, k.on, onRange) != 0;
        p.subDiv[i] = readInt (tree, k.subDiv, subDivRange);
        p.reverse[i] = readValue (tree, k.reverse, reverseRange) > 0.0;
        p.pitch[i] = readInt (tree, k.pitch, pitchRange);
        p.probability[i] = readValue (tree, k.probability, probRange);
        // Attack and gate store the curve outputs, not the knob values: attack knob 1 gives 0.7 ×
        // 1^1.5 = 0.7, gate knob 0 gives 0.01.
        p.attack[i] = curves->attack (readValue (tree, k.attack, attackRange));
        p.gate[i] = curves->gate (readValue (tree, k.gate, gateRange));
        p.volume[i] = readValue (tree, k.volume, volumeRange);
    }
}

void StepData::copyPasteSnapshot (int from, int to)
{
    if (! juce::isPositiveAndBelow (from, numPatterns) || ! juce::isPositiveAndBelow (to, numPatterns))
        return;

    const juce::ScopedLock sl (lock);
    noteTreeEdit();
    auto& dst = patterns[(size_t) to];
    // Pattern 0's groove amount, accent amount and speed are the global ones the engine plays and their
    // parameters show: a paste onto it keeps them.
    const double groove = dst.grooveAmount, accent = dst.accentAmount;
    const int spd = dst.speed;
    // Read before the assignment below overwrites them with the source's values.
    const juce::var treeGroove = dst.tree.getProperty ("groove_amt"), treeAccent = dst.tree.getProperty ("acc_amt"),
                    treeSpeed = dst.tree.getProperty ("seq_spd");
    dst = patterns[(size_t) from];
    // The assignment leaves dst sharing from's tree; the copy keeps later edits of one pattern out
    // of the other.
    dst.tree = dst.tree.createCopy();
    if (to == 0 && from != 0)
    {
        dst.grooveAmount = groove;
        dst.accentAmount = accent;
        dst.speed = spd;
        dst.tree.setProperty ("groove_amt", treeGroove, nullptr);
        dst.tree.setProperty ("acc_amt", treeAccent, nullptr);
        dst.tree.setProperty ("seq_spd", treeSpeed, nullptr);
    }
}

void StepData::setSlicePosition (int index, double value) noexcept
{
    if (! juce::isPositiveAndBelow (index, numSlices + 1))
        return;

    // A rejected value unsets the entry: the end falls back to 1, a slice start to -1 (a start of
    // 1.5 at index 5 stores -1).
    if (index == endPositionIndex)
        slicePositions[(size_t) index] = isValidFraction (value) ? value : 1.0;
    else
        slicePositions[(size_t) index] = isValidFraction (value) ? value : -1.0;
}

double StepData::getSlicePosition (int index) const noexcept
{
    if (! juce::isPositiveAndBelow (index, numSlices + 1))
        return -1.0;
    return slicePositions[(size_t) index];
}

void StepData::setSliceLength (int slice, double samples) noexcept
{
    if (juce::isPositiveAndBelow (slice, numSlices))
        sliceLengths[(size_t) slice] = (std::isfinite (samples) && samples > 0.0) ? samples : 0.0;
}

double StepData::getSliceLength (int slice) const noexcept
{
    return juce::isPositiveAndBelow (slice, numSlices) ? (double) sliceLengths[(size_t) slice] : 0.0;
}

int StepData::countSetSlices() const noexcept
{
    // The exact compare with -1 holds because the setter stores exactly -1 for every unset start.
    // Counting stops at the first gap: starts 0..4 set and 5 unset give 5, even when later ones
    // are set.
    for (int i = 0; i < numSlices; ++i)
        if (slicePositions[(size_t) i] == -1.0)
            return i;
    return numSlices;
}
