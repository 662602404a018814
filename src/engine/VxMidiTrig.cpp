#include "engine/VxMidiTrig.h"

bool VxMidiTrig::process (const juce::MidiBuffer& midi, VxTrigState& state, VxStartStepQueue& startSteps, int)
{
    const auto mode = trigMode.load();
    const auto empty = midi.isEmpty();

    if (! trigOn.load())
    {
        std::get<0> (state) = -1;
        std::get<1> (state) = false;
        return false;
    }

    std::get<0> (state) = mode;
    std::get<1> (state) = running.load();

    if (empty)
        return false;

    for (const auto metadata : midi)
    {
        const auto msg = metadata.getMessage();
        const auto pos = metadata.samplePosition;

        if (msg.isNoteOn() && msg.getVelocity() > 0)
        {
            const auto note = msg.getNoteNumber();
            if (note == triggerNote && (mode == 0 || mode == 1))
            {
                const bool run = mode == 1 ? true : ! running.load();
                running = run;
                std::get<1> (state) = run;
                std::get<2> (state) = juce::jmax (pos, 10) - 10;
            }
            else if (mode == 2 && note >= stepNotes.front() && note <= stepNotes.back())
            {
                std::get<1> (state) = true;
                std::get<2> (state) = juce::jmax (pos, 1) - 1;
                if (startSteps.size() <= 4)
                    startSteps.push (juce::jlimit (0, 15, note - 60));
                running = false;
            }
        }
        else if (msg.isNoteOff (true) && mode == 1 && msg.getNoteNumber() == triggerNote)
        {
            running = false;
            std::get<1> (state) = false;
            std::get<2> (state) = pos;
        }
    }
    return true;
}
