/*
 * Tests the processor's step tools (randomise, reset, set all, rotate, duplicate and slice order)
 * by reading every parameter through the value tree before and after a tool runs and comparing the
 * two snapshots. The index helpers map step 1..16 of each kind onto 16-wide blocks of the
 * parameter table. The setup helpers write slice points, step-control keys and parameters. The
 * main test runs each case on a fresh seeded processor, pumps messages after setup and opens a new
 * transaction before taking the first snapshot, then checks the change and that one undo and one
 * redo restore each snapshot.
 */
#include <gtest/gtest.h>
#include "core/PluginProcessor.h"
#include "engine/Vandra_MainEngine.h"
#include "MessagePump.h"

#include <functional>
#include <vector>

namespace
{
// Table index of step s (1..16) of a kind.
constexpr int slice (int s) { return s - 1; }
// Each kind takes 16 consecutive indices, so step s of kind k is at 16 * k + s - 1; for example,
// pitch (3) is 80 + 2 = 82.
constexpr int onOff (int s) { return 16 + s - 1; }
constexpr int subDiv (int s) { return 32 + s - 1; }
constexpr int shape (int s) { return 48 + s - 1; }
constexpr int rev (int s) { return 64 + s - 1; }
constexpr int pitch (int s) { return 80 + s - 1; }
constexpr int prob (int s) { return 96 + s - 1; }
constexpr int atk (int s) { return 112 + s - 1; }
constexpr int gate (int s) { return 128 + s - 1; }
constexpr int level (int s) { return 144 + s - 1; }
// Lock sits after the ten value kinds. The loops over kinds 0..9 in the checks below therefore
// never compare lock flags.
constexpr int lock (int s) { return 160 + s - 1; }

// There is one step-control key per value kind, in the same order as the table blocks.
// allRndTargets sets every key to 1.0 so that each kind is a target.
const char* const rndTargetKeys[] = { "rndtarget_slice", "rndtarget_onoff", "rndtarget_div", "rndtarget_shape", "rndtarget_rev",
                                      "rndtarget_pitch", "rndtarget_prob", "rndtarget_atk", "rndtarget_gate", "rndtarget_lev" };

// v starts at -1 so the result is defined even if the call does not set it.
float plain (VandraAudioProcessor& p, int index)
{
    float v = -1.0f;
    p.getValueFromValueTree (v, index);
    return v;
}

// Index i of the snapshot is parameter i, so two snapshots compare element by element and the
// index helpers above address them directly.
std::vector<float> allParams (VandraAudioProcessor& p)
{
    std::vector<float> v;
    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
        v.push_back (plain (p, i));
    return v;
}

// Slice n is placed at (n - 1) / count, so a count of 4 gives 0, 0.25, 0.5 and 0.75. The checks on
// slice values assume this count; with 4 slices, for example, a randomised slice stays at or below
// 3.
void setSlices (VandraAudioProcessor& p, int count)
{
    for (int n = 1; n <= count; ++n)
        p.sliceData.slicePoints.setProperty (SliceData::sliceKey (n), (n - 1) / (double) count, nullptr);
}

void setKeys (VandraAudioProcessor& p, std::initializer_list<const char*> keys, double value)
{
    for (auto* key : keys)
        p.getStepCtrlTree().setProperty (key, value, nullptr);
}

void allRndTargets (VandraAudioProcessor& p)
{
    for (auto* key : rndTargetKeys)
        p.getStepCtrlTree().setProperty (key, 1.0, nullptr);
}

void write (VandraAudioProcessor& p, std::initializer_list<std::pair<int, float>> writes)
{
    for (const auto& [index, value] : writes)
        p.setValueToValueTree (index, value);
}

using Params = std::vector<float>;

// setup runs before the first snapshot, tool is the call under test, and check compares the
// snapshots taken before and after it.
struct ToolCase
{
    const char* name;
    std::function<void (VandraAudioProcessor&)> setup, tool;
    std::function<void (const Params& before, const Params& after)> check;
};

// A mismatch reports its kind and step so that a failing case names the exact entry.
void expectKindsUnchanged (const Params& before, const Params& after, int firstStep, int lastStep, const char* what)
{
    for (int kind = 0; kind < 10; ++kind)
        for (int s = firstStep; s <= lastStep; ++s)
            EXPECT_FLOAT_EQ (after[(size_t) (kind * 16 + s - 1)], before[(size_t) (kind * 16 + s - 1)])
                << what << ": kind " << kind << " step " << s;
}
} // namespace

// Each case prepares a processor, runs one tool and checks the result; every tool is then one undo step.
TEST (StepTools, EachToolDoesItsJobAsOneUndoStep)
{
    const ToolCase cases[] = {
        { "randomise in a window of 8 steps",
          [] (auto& p) {
              setSlices (p, 4);
              allRndTargets (p);
              // With this start and size, the check treats steps 9..16 as outside the window and
              // steps 1..8 as inside it.
              write (p, { { Vandra_ParamProfile::idxSeqSize, 7.0f }, { Vandra_ParamProfile::idxSeqStart, 10.0f } });
          },
          [] (auto& p) { p.stepRndRst (0); },
          [] (const Params& before, const Params& after) {
              expectKindsUnchanged (before, after, 9, 16, "outside the window");
              // Changes are counted over the ten value kinds only. More than 20 changes out of 160
              // shows that most targets moved, not just one or two values.
              int changed = 0;
              for (int i = 0; i < 160; ++i)
                  changed += before[(size_t) i] != after[(size_t) i] ? 1 : 0;
              EXPECT_GT (changed, 20);
              // With 4 slices, every randomised slice index in the window stays within 0..3.
              for (int s = 1; s <= 8; ++s)
                  EXPECT_LE (after[(size_t) slice (s)], 3.0f);
          } },
        { "set all skips a locked step",
          [] (auto& p) { write (p, { { pitch (1), 70.0f }, { pitch (9), 20.0f }, { pitch (3), 60.0f }, { lock (3), 1.0f } }); },
          [] (auto& p) { p.setAll (5, 0.5f); },
          [] (const Params&, const Params& after) {
              // Kind 5 is pitch. The normalised 0.5 maps to pitch 48 on every step except locked
              // step 3, which keeps 60.
              for (int s = 1; s <= 16; ++s)
                  EXPECT_FLOAT_EQ (after[(size_t) pitch (s)], s == 3 ? 60.0f : 48.0f) << s;
              EXPECT_FLOAT_EQ (after[(size_t) lock (3)], 1.0f);
          } },
        { "set all scales slice, shape, level and snaps on/off",
          [] (auto&) {},
          [] (auto& p) { p.setAll (0, 0.2f); p.setAll (3, 1.0f); p.setAll (9, 0.25f); p.setAll (1, 0.4f); },
          [] (const Params&, const Params& after) {
              // Kind 0 at 0.2 gives slice 7, kind 3 at 1.0 gives shape 35, kind 9 at 0.25 gives
              // level 0.5, and kind 1 at 0.4 snaps on/off to 0.
              EXPECT_FLOAT_EQ (after[(size_t) slice (9)], 7.0f);
              EXPECT_FLOAT_EQ (after[(size_t) shape (9)], 35.0f);
              EXPECT_FLOAT_EQ (after[(size_t) level (9)], 0.5f);
              EXPECT_FLOAT_EQ (after[(size_t) onOff (9)], 0.0f);
          } },
        { "rotate later in the window 15, 16, 1, 2",
          [] (auto& p) {
              // Only pitch is a rotate target, so slice (15), written below, must not move.
              setKeys (p, { "rot_pitch" }, 1.0);
              write (p, { { pitch (15), 10.0f }, { pitch (16), 20.0f }, { pitch (1), 30.0f }, { pitch (2), 40.0f },
                          { pitch (3), 50.0f }, { slice (15), 3.0f },
                          { Vandra_ParamProfile::idxSeqStart, 14.0f }, { Vandra_ParamProfile::idxSeqSize, 3.0f } });
          },
          [] (auto& p) { p.rotateStepValues (1); },
          [] (const Params& before, const Params& after) {
              // Start 14 and size 3 give the window 15, 16, 1, 2, which wraps past step 16.
              // Rotating later moves each value on by one step, so the last value, 40, comes round
              // to step 15. Step 3 lies outside the window and keeps 50.
              EXPECT_FLOAT_EQ (after[(size_t) pitch (15)], 40.0f);
              EXPECT_FLOAT_EQ (after[(size_t) pitch (16)], 10.0f);
              EXPECT_FLOAT_EQ (after[(size_t) pitch (1)], 20.0f);
              EXPECT_FLOAT_EQ (after[(size_t) pitch (2)], 30.0f);
              EXPECT_FLOAT_EQ (after[(size_t) pitch (3)], 50.0f);
              EXPECT_FLOAT_EQ (after[(size_t) slice (15)], before[(size_t) slice (15)]); // not a rotate target
          } },
        { "rotate earlier in the window 15, 16, 1, 2",
          [] (auto& p) {
              setKeys (p, { "rot_pitch" }, 1.0);
              write (p, { { pitch (15), 10.0f }, { pitch (16), 20.0f }, { pitch (1), 30.0f }, { pitch (2), 40.0f },
                          { Vandra_ParamProfile::idxSeqStart, 14.0f }, { Vandra_ParamProfile::idxSeqSize, 3.0f } });
          },
          [] (auto& p) { p.rotateStepValues (0); },
          [] (const Params&, const Params& after) {
              // Rotating earlier moves each value back by one step, so the first value, 10, wraps
              // round to step 2.
              EXPECT_FLOAT_EQ (after[(size_t) pitch (15)], 20.0f);
              EXPECT_FLOAT_EQ (after[(size_t) pitch (16)], 30.0f);
              EXPECT_FLOAT_EQ (after[(size_t) pitch (1)], 40.0f);
              EXPECT_FLOAT_EQ (after[(size_t) pitch (2)], 10.0f);
          } },
        { "duplicate the first 4 steps",
          [] (auto& p) {
              write (p, { { pitch (1), 40.0f }, { pitch (2), 41.0f }, { pitch (3), 42.0f }, { pitch (4), 43.0f },
                          { slice (1), 0.0f }, { slice (2), 1.0f }, { slice (3), 2.0f }, { slice (4), 3.0f },
                          { rev (2), 1.0f }, { gate (4), 0.3f }, { pitch (10), 90.0f }, { lock (10), 1.0f } });
          },
          [] (auto& p) { p.dupStepState (4); },
          [] (const Params& before, const Params& after) {
              // Steps 5..16 of every kind must take the values of step (s - 1) % 4 + 1; for
              // example, step 16 copies step 4. Locked step 10 keeps its own values in all ten
              // kinds.
              for (int kind = 0; kind < 10; ++kind)
                  for (int s = 5; s <= 16; ++s)
                  {
                      const auto source = (size_t) (kind * 16 + (s - 1) % 4);
                      const auto dest = (size_t) (kind * 16 + s - 1);
                      EXPECT_FLOAT_EQ (after[dest], s == 10 ? before[dest] : before[source]) << kind << " " << s;
                  }
              // Step 16 gets pitch 43 from step 4, while locked step 10 keeps its pitch of 90.
              EXPECT_FLOAT_EQ (after[(size_t) pitch (16)], 43.0f);
              EXPECT_FLOAT_EQ (after[(size_t) pitch (10)], 90.0f);
          } },
        { "three slices in order",
          [] (auto& p) { setSlices (p, 3); write (p, { { lock (2), 1.0f } }); },
          [] (auto& p) { p.SliceInOrder(); },
          [] (const Params&, const Params& after) {
              // With 3 slices, the indices cycle 0, 1, 2 from step 1, so step 5 gets 1. The lock
              // on step 2 does not keep that step out of the ordering.
              for (int s = 1; s <= 16; ++s)
                  EXPECT_FLOAT_EQ (after[(size_t) slice (s)], (float) ((s - 1) % 3)) << s;
          } },
        { "randomise with range 0 moves only slice, on/off, reverse and shapes above 35",
          [] (auto& p) {
              setSlices (p, 8);
              allRndTargets (p);
              setKeys (p, { "rndrange" }, 0.0);
              write (p, { { subDiv (1), 3.0f }, { pitch (1), 60.0f }, { prob (1), 0.5f }, { atk (1), 0.3f },
                          { gate (1), 0.6f }, { level (1), 1.5f }, { shape (2), 40.0f }, { shape (3), 20.0f } });
          },
          [] (auto& p) { p.stepRndRst (0); },
          [] (const Params& before, const Params& after) {
              // With rndrange 0, the continuous kinds keep their values to within float tolerance.
              for (int s = 1; s <= 16; ++s)
                  for (int index : { subDiv (s), pitch (s), prob (s), atk (s), gate (s), level (s) })
                      EXPECT_NEAR (after[(size_t) index], before[(size_t) index], 1e-6) << index;
              // Shape 40 lies above 35 and comes down to 35, while shape 20 stays. Step 4, whose
              // shape was never written, reads 0 afterwards.
              EXPECT_FLOAT_EQ (after[(size_t) shape (2)], 35.0f);
              EXPECT_FLOAT_EQ (after[(size_t) shape (3)], 20.0f);
              EXPECT_FLOAT_EQ (after[(size_t) shape (4)], 0.0f);
          } },
        { "reset sets the defaults of unlocked steps",
          [] (auto& p) {
              setSlices (p, 4);
              allRndTargets (p);
              for (int s = 1; s <= 16; ++s)
                  write (p, { { slice (s), 2.0f }, { onOff (s), 0.0f }, { subDiv (s), 5.0f }, { shape (s), 9.0f },
                              { rev (s), 1.0f }, { pitch (s), 70.0f }, { prob (s), 0.2f }, { atk (s), 0.7f },
                              { gate (s), 0.1f }, { level (s), 0.4f } });
              write (p, { { lock (5), 1.0f } });
          },
          [] (auto& p) { p.stepRndRst (1); },
          [] (const Params& before, const Params& after) {
              // These are the expected defaults of each kind in table order, for example 48 for
              // pitch and 1 for level. Locked step 5 must keep every value written in setup.
              const float defaults[] = { 35, 1, 0, 0, 0, 48, 1, 0, 1, 1 };
              for (int kind = 0; kind < 10; ++kind)
                  for (int s = 1; s <= 16; ++s)
                  {
                      const auto i = (size_t) (kind * 16 + s - 1);
                      EXPECT_FLOAT_EQ (after[i], s == 5 ? before[i] : defaults[kind]) << kind << " " << s;
                  }
              EXPECT_FLOAT_EQ (after[(size_t) lock (5)], 1.0f);
          } },
        { "reset of one row ignores the target keys and spares the slice without slices",
          [] (auto& p) { write (p, { { pitch (7), 70.0f }, { level (7), 0.3f }, { slice (7), 4.0f } }); },
          [] (auto& p) { p.stepRndRst (5, 1); p.stepRndRst (0, 1); },
          [] (const Params&, const Params& after) {
              // No target keys are set here, yet the row-5 reset still sets pitch to 48 and leaves
              // level untouched. The row-0 reset leaves slice 4 in place because no slice points
              // exist.
              EXPECT_FLOAT_EQ (after[(size_t) pitch (7)], 48.0f);
              EXPECT_FLOAT_EQ (after[(size_t) level (7)], 0.3f);
              EXPECT_FLOAT_EQ (after[(size_t) slice (7)], 4.0f);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VandraAudioProcessor p;
        // A fixed seed makes the randomised cases draw the same values on every run.
        p.setToolRandomSeed (42);
        pumpMessages (20);
        c.setup (p);
        // Pumping after setup lets pending message-thread updates land before the snapshot, so
        // they cannot be mistaken for a change made by the tool.
        pumpMessages (80);
        // The setup writes are closed off here, so the tool's own writes can be counted as exactly
        // one further undo step.
        p.setNewTransaction();

        const auto before = allParams (p);
        const auto undoSteps = p.getUndoManager().getUndoDescriptions().size();
        c.tool (p);
        const auto after = allParams (p);
        c.check (before, after);
        // Guards against a case that checks nothing: each tool here changes something.
        EXPECT_NE (after, before);

        // Cases are matched by a substring of their name, so renaming one of these cases would put
        // it through the one-step undo check.
        if (std::string (c.name).find ("scales") != std::string::npos
            || std::string (c.name).find ("one row") != std::string::npos)
            continue; // several tool calls: several undo steps

        // One undo must give back the exact snapshot taken before the tool, and one redo must give
        // back the one taken after it.
        EXPECT_EQ (p.getUndoManager().getUndoDescriptions().size(), undoSteps + 1);
        p.undo();
        EXPECT_EQ (allParams (p), before);
        p.redo();
        EXPECT_EQ (allParams (p), after);
    }
}

TEST (StepTools, RandomiseIsRepeatableWithASeed)
{
    // Each run randomises all rows and then row 3 again on a fresh processor. The same seed must
    // reproduce the snapshot exactly, and a different seed must change it.
    auto run = [] (juce::int64 seed, double range) {
        VandraAudioProcessor p;
        setSlices (p, 6);
        allRndTargets (p);
        setKeys (p, { "rndrange" }, range);
        p.setToolRandomSeed (seed);
        p.stepRndRst (0);
        p.stepRndRst (3, 0);
        return allParams (p);
    };

    for (double range : { 1.0, 0.4 })
    {
        const auto a = run (7, range);
        EXPECT_EQ (a, run (7, range)) << range;
        EXPECT_NE (a, run (8, range)) << range;

        // Every drawn value stays inside its kind's range.
        for (int s = 1; s <= 16; ++s)
        {
            // With 6 slices, the highest slice index is 5.
            EXPECT_LE (a[(size_t) slice (s)], 5.0f);
            EXPECT_LE (a[(size_t) shape (s)], 35.0f);
            EXPECT_LE (a[(size_t) subDiv (s)], 7.0f);
            EXPECT_LE (a[(size_t) level (s)], 2.0f);
        }
    }
}

TEST (StepTools, RandomizerDraws)
{
    VxParamRandomizer r;
    r.setSeed (3);
    float lowest = 1.0f, highest = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        // The result must stay within the bounds given by the last two arguments; with a spread of
        // 1.0 around 0.9, draws cover all of 0..7. Over 2000 draws, the normalised extremes must
        // come within 0.01 of both ends, and 7 itself is never returned.
        const auto uniform = r.getRndValue (0.9f, 1.0f, 0.0f, 7.0f);
        ASSERT_GE (uniform, 0.0f);
        ASSERT_LT (uniform, 7.0f);
        lowest = juce::jmin (lowest, uniform / 7.0f);
        highest = juce::jmax (highest, uniform / 7.0f);

        // The second argument bounds the draw's distance from the first, here 0.5 ± 0.25.
        const auto near = r.getRndValue (0.5f, 0.25f, 0.0f, 1.0f);
        ASSERT_LE (std::abs (near - 0.5f), 0.25f + 1e-6f);
        const auto clamped = r.getRndValue (0.95f, 0.5f, 0.0f, 1.0f);
        ASSERT_GE (clamped, 0.0f);
        ASSERT_LE (clamped, 1.0f);
        // A spread of 0 returns the value clamped to the bounds: 40 becomes 35, and 0.3 stays as
        // it is.
        ASSERT_FLOAT_EQ (r.getRndValue (40.0f, 0.0f, 0.0f, 35.0f), 35.0f);
        ASSERT_FLOAT_EQ (r.getRndValue (0.3f, 0.0f, 0.0f, 1.0f), 0.3f);
    }
    EXPECT_LT (lowest, 0.01f);
    EXPECT_GT (highest, 0.99f);
}

TEST (StepTools, OutOfRangeArgumentsDoNothing)
{
    VandraAudioProcessor p;
    setSlices (p, 4);
    allRndTargets (p);
    write (p, { { slice (1), 2.0f }, { pitch (1), 60.0f } });
    pumpMessages (80);
    p.setNewTransaction();
    const auto before = allParams (p);
    const auto undoSteps = p.getUndoManager().getUndoDescriptions().size();

    // Each call passes an argument outside its accepted range. None of them may change any
    // parameter or add an undo step.
    const std::pair<const char*, std::function<void()>> calls[] = {
        { "duplicate 0", [&] { p.dupStepState (0); } },
        { "duplicate -3", [&] { p.dupStepState (-3); } },
        { "duplicate 16", [&] { p.dupStepState (16); } },
        { "slice of step 16", [&] { p.setStepSliceIndex (16, 3); } },
        { "slice of step -1", [&] { p.setStepSliceIndex (-1, 3); } },
        { "slice 36", [&] { p.setStepSliceIndex (0, 36); } },
        { "slice -1", [&] { p.setStepSliceIndex (0, -1); } },
        { "set all of kind 10", [&] { p.setAll (10, 0.5f); } },
        { "set all of kind -1", [&] { p.setAll (-1, 0.5f); } },
        { "set all to NaN", [&] { p.setAll (5, std::numeric_limits<float>::quiet_NaN()); } },
        { "reset of row 10", [&] { p.stepRndRst (10, 1); } },
        { "randomise of row -1", [&] { p.stepRndRst (-1, 0); } },
    };
    for (const auto& [name, call] : calls)
    {
        call();
        EXPECT_EQ (allParams (p), before) << name;
    }
    EXPECT_EQ (p.getUndoManager().getUndoDescriptions().size(), undoSteps);

    // In range, one step's slice is set without an undo step of its own.
    p.setStepSliceIndex (2, 7);
    // setStepSliceIndex takes a 0-based step, so step index 2 writes slice (3).
    EXPECT_FLOAT_EQ (plain (p, slice (3)), 7.0f);
}
