/*
 * Turns one block's MIDI into the sequencer's run state: the mode is read once, `state` is seeded
 * from the shared running flag, then each event updates the flag, `state` and the start-step queue
 * at its clamped sample.
 */
#include "engine/VxMidiTrig.h"

bool VxMidiTrig::process (const juce::MidiBuffer& midi, VxTrigState& state, VxStartStepQueue& startSteps,
                          int numSamples)
{
    const auto mode = trigMode.load();
    const auto empty = midi.isEmpty();

    // When off, the mode is -1 and there is no run; the offset and change list stay as they are,
    // and the caller gets false.
    if (! trigOn.load())
    {
        state.mode = -1;
        state.run = false;
        return false;
    }

    state.mode = mode;
    state.run = running.load();
    state.runAtStart = state.run;

    if (empty)
        return false;

    // With zero samples, last is 0, so every event lands on sample 0.
    const int last = juce::jmax (0, numSamples - 1);
    for (const auto metadata : midi)
    {
        const auto msg = metadata.getMessage();
        // Each start and stop takes effect at its note's own sample, so the timing does not depend on
        // where the host cuts its blocks.
        const auto pos = juce::jlimit (0, last, metadata.samplePosition);

        if (msg.isNoteOn() && msg.getVelocity() > 0)
        {
            const auto note = msg.getNoteNumber();
            if (note == triggerNote && (mode == 0 || mode == 1))
            {
                // Mode 0 toggles from the shared flag, so two trigger notes in one block cancel
                // out; mode 1 always starts.
                const bool run = mode == 1 ? true : ! running.load();
                running = run;
                state.run = run;
                state.offset = pos;
                state.addChange (pos, run);
            }
            else if (mode == 2 && note >= stepNotes.front() && note <= stepNotes.back())
            {
                state.run = true;
                state.offset = pos;
                // Size 4 or less admits a fifth item, which fills the capacity of 5. Note 64 at
                // sample 100 queues step 4 at offset 100.
                if (startSteps.size() <= 4)
                    startSteps.push (juce::jlimit (0, 15, note - 60), pos);
                running = false;
            }
        }
        else if (msg.isNoteOff (true) && mode == 1 && msg.getNoteNumber() == triggerNote)
        {
            running = false;
            state.run = false;
            state.offset = pos;
            state.addChange (pos, false);
        }
    }
    return true;
}
