/*
 * Tests the processor's fixed host answers, bus layouts, preparation rules, MIDI pattern
 * selection, parameter routing, keyboard state, editor size and look, and latency reporting. Each
 * test builds its own processor, so no state carries over between tests. Where a host would act
 * from its audio thread, a std::thread runs the block or the parameter write and is joined before
 * anything is checked. Work that lands on the message thread is awaited with pumpUntil, which
 * dispatches messages until its condition holds.
 */
#include <gtest/gtest.h>
#include "core/PluginProcessor.h"
#include "gui/base/VxCLAF_Slicer.h"
#include "engine/Vandra_MainEngine.h"
#include "MessagePump.h"
#include <thread>

TEST (Processor, FixedAnswers)
{
    VandraAudioProcessor p;
    EXPECT_EQ (p.getName(), "Vandra");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.5);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_TRUE (p.hasEditor());
}

TEST (Processor, OnlyStereoOutputIsAccepted)
{
    VandraAudioProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout));
    // Output back to stereo with the input disabled is still accepted, so acceptance depends on
    // the output bus here.
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::disabled();
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout));
}

TEST (Processor, PrepareTakesEffectOnlyOnRateChangeOrLargerBlock)
{
    VandraAudioProcessor p;
    // Unprepared, the spec holds 1000 Hz, so the first prepare at 44100 counts as a rate change
    // and takes effect in full.
    EXPECT_DOUBLE_EQ (p.processSpec.sampleRate, 1000.0);
    p.prepareToPlay (44100.0, 512);
    EXPECT_DOUBLE_EQ (p.processSpec.sampleRate, 44100.0);
    EXPECT_EQ (p.processSpec.maximumBlockSize, 512u);
    EXPECT_EQ (p.processSpec.numChannels, 2u);

    p.prepareToPlay (44100.0, 256); // same rate, smaller block: nothing changes
    EXPECT_EQ (p.processSpec.maximumBlockSize, 512u);
    // A larger block at the same rate is enough to grow the spec.
    p.prepareToPlay (44100.0, 1024);
    EXPECT_EQ (p.processSpec.maximumBlockSize, 1024u);
    p.prepareToPlay (48000.0, 128); // a new rate, but the block never shrinks
    EXPECT_DOUBLE_EQ (p.processSpec.sampleRate, 48000.0);
    EXPECT_EQ (p.processSpec.maximumBlockSize, 1024u);
}

TEST (Processor, MidiPatternSelection)
{
    VandraAudioProcessor p;
    struct Case { std::vector<std::pair<int, int>> notes; int expectedPattern; int expectedOffset; };
    // Notes 24 to 47 map to pattern note minus 24, so 25 gives 1 and 47 gives 23. The return value
    // is the sample offset of the chosen note, or -1 when none qualifies.
    const Case cases[] = {
        { { { 30, 10 }, { 25, 20 } }, 1, 20 }, // the last qualifying note of the block wins
        { { { 48, 5 } }, -1, -1 },             // outside 24..47
        { { { 47, 3 } }, 23, 3 },
        { { { 24, 0 } }, 0, 0 },
    };
    for (const auto& c : cases)
    {
        // Both flags are reset before each case, so a pattern left pending by an earlier case
        // cannot satisfy the next expectations.
        p.targetPattern = -1;
        p.midiPatternPending = false;
        juce::MidiBuffer midi;
        for (auto [note, offset] : c.notes)
            midi.addEvent (juce::MidiMessage::noteOn (2, note, (juce::uint8) 90), offset);
        EXPECT_EQ (p.processMidiInput (midi), c.expectedOffset);
        EXPECT_EQ (p.targetPattern.load(), c.expectedPattern);
        EXPECT_EQ (p.midiPatternPending.load(), c.expectedPattern >= 0);
    }

    // A note-on with velocity 0 is a note-off and selects nothing.
    p.targetPattern = -1;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage (0x90, 30, 0), 4);
    EXPECT_EQ (p.processMidiInput (midi), -1);
    EXPECT_EQ (p.targetPattern.load(), -1);
}

TEST (Processor, PatternSelectionByMidiSwitchesAtHalf)
{
    VandraAudioProcessor p;
    // The switch turns on only above 0.5: exactly 0.5 leaves it off, 0.51 turns it on.
    p.parameterChanged ("ptrn_snapmidi", 0.5f);
    EXPECT_FALSE (p.midiPatternSelect.load());
    p.parameterChanged ("ptrn_snapmidi", 0.51f);
    EXPECT_TRUE (p.midiPatternSelect.load());
}

TEST (Processor, MidiPatternReachesTheParameterOnTheMessageThread)
{
    VandraAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    // Writing 1 to parameter 362 turns midiPatternSelect on, which the assertion confirms before
    // any block runs.
    p.setValueToValueTree (362, 1.0f);
    ASSERT_TRUE (p.midiPatternSelect.load());

    // The block runs on another thread, as a host's audio thread would.
    std::thread audio ([&p] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 29, (juce::uint8) 100), 12);
        p.processBlock (buffer, midi);
    });
    audio.join();
    float v = -1.0f;
    // Note 29 selects pattern 29 minus 24 = 5. The block only marks it pending; parameter 291 and
    // patternIndex read 5 once the message thread has run, so messages are pumped until both
    // agree.
    EXPECT_TRUE (pumpUntil ([&] {
        p.getValueFromValueTree (v, 291);
        return v == 5.0f && (int) p.patternIndex.getValue() == 5;
    }));

    p.getValueFromValueTree (v, 291);
    EXPECT_FLOAT_EQ (v, 5.0f);
    EXPECT_EQ ((int) p.patternIndex.getValue(), 5);
}

TEST (Processor, EmptyBlockStillHandsOverThePlayHead)
{
    VandraAudioProcessor p;
    p.prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    // No block has run yet, so the flag starts false.
    EXPECT_FALSE (p.playHeadPassed.load());
    // A block of zero samples still sets playHeadPassed.
    p.processBlock (empty, midi);
    EXPECT_TRUE (p.playHeadPassed.load());
}

TEST (Processor, EditorOpensAtBaseSizeTimesScale)
{
    VandraAudioProcessor p;
    // At scale 1 the editor opens at its base 1176 by 738; at 0.5 both halve to 588 by 369.
    p.scaleFactor = 1.0f;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1176);
    EXPECT_EQ (editor->getHeight(), 738);
    // The editor's look is the default while it is open, and handed back when the last one closes.
    EXPECT_NE (dynamic_cast<VxCLAF_SlicerMain*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::PopupMenu::backgroundColourId),
               juce::Colour (0xff242021));
    // Destroying the only editor hands the default look back, so the slicer look is no longer the
    // default.
    editor.reset();
    EXPECT_EQ (dynamic_cast<VxCLAF_SlicerMain*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    p.scaleFactor = 0.5f;
    editor.reset (p.createEditor());
    EXPECT_EQ (editor->getWidth(), 588);
    EXPECT_EQ (editor->getHeight(), 369);
}

TEST (Processor, ParameterChangesReachTheEngineFromEitherThread)
{
    VandraAudioProcessor p;
    // The reference to pattern 0 is kept across the writes below, so each change is seen in the
    // same pattern object.
    auto& pattern = p.engine->stepData.getPattern (0);
    ASSERT_TRUE ((bool) pattern.on[3]);

    // Host automation arrives on the audio thread.
    std::thread audio ([&p] { p.getValueTreeState().getParameter ("grid_onoffstep4")->setValueNotifyingHost (0.0f); });
    audio.join();
    EXPECT_FALSE ((bool) pattern.on[3]);

    // The GUI writes on the message thread.
    p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindPitch, 2), 60.0f);
    EXPECT_EQ ((int) pattern.pitch[2], 60);
    p.setValueToValueTree (Vandra_ParamProfile::idxSeqSize, 7.0f);
    EXPECT_EQ ((int) pattern.size, 7);
}

TEST (Processor, KeyboardStateIsClearedWhenMidiTriggerGoesOffNotEveryBlock)
{
    VandraAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    // With the MIDI trigger on, a block feeds its note-ons into keyboardState.
    p.setMidiTrigOnOff (1.0f);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    EXPECT_TRUE (p.keyboardState.isNoteOn (1, 48));

    // Turning the trigger off clears the held note at once, without waiting for a block.
    p.setMidiTrigOnOff (0.0f);
    EXPECT_FALSE (p.keyboardState.isNoteOn (1, 48));

    // With the trigger off the audio thread leaves the keyboard state (and its lock) alone.
    p.keyboardState.noteOn (1, 50, 1.0f);
    for (int b = 0; b < 4; ++b)
    {
        juce::MidiBuffer none;
        p.processBlock (buffer, none);
    }
    EXPECT_TRUE (p.keyboardState.isNoteOn (1, 50));
}

namespace
{
// Records the reported latency only for changes flagged latencyChanged, so other change notices
// add nothing.
struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            reported.push_back (p->getLatencySamples());
    }
    std::vector<int> reported;
};

// Where an impulse through the processor's own output stage comes out, in samples after it went in.
int outputStageDelay (VandraAudioProcessor& p)
{
    // The impulse sits at 100, so delays up to 923 samples fit in the buffer; -1 means no non-zero
    // sample came out.
    juce::AudioBuffer<float> buffer (2, 1024);
    buffer.clear();
    buffer.setSample (0, 100, 0.5f);
    buffer.setSample (1, 100, 0.5f);
    juce::MidiBuffer midi;
    // Only the output stage runs, so the measured delay is that stage's own.
    p.mainOutProc->processBlock (buffer, midi);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (0, i) != 0.0f)
            return i - 100;
    return -1;
}
} // namespace

// The output is late by the limiter's look-ahead, switched on or not; the processor reports exactly that as
// its latency, from construction on, for the rate it is prepared at, and anew when the rate changes.
TEST (Processor, ReportsTheLimiterLookAheadAsLatency)
{
    VandraAudioProcessor p;
    // The expected latencies are one sample per 1000 Hz with the fraction dropped: 44100 gives 44
    // and 22050 gives 22.
    EXPECT_EQ (p.getLatencySamples(), 44); // before a host prepares it: the most common rate

    LatencyListener listener;
    p.addListener (&listener);
    // The final 48000 follows 192000, so it is a rate change again and must be reported.
    const std::pair<double, int> rates[] = { { 48000.0, 48 }, { 22050.0, 22 }, { 44100.0, 44 }, { 88200.0, 88 },
                                             { 96000.0, 96 }, { 192000.0, 192 }, { 48000.0, 48 } };
    for (const auto& [rate, expected] : rates)
    {
        listener.reported.clear();
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (p.getLatencySamples(), expected) << rate;
        // Each rate change must reach the listener exactly once, and the value it reports must
        // already be the new latency.
        ASSERT_EQ (listener.reported.size(), 1u) << rate << ": the host is told once, during the preparation";
        EXPECT_EQ (listener.reported[0], expected) << rate;
        // The delay matches the reported latency with the limiter off as well as on, so switching
        // it never changes the latency.
        for (const float limit : { 0.0f, 1.0f })
        {
            p.setValueToValueTree (Vandra_ParamProfile::idxOutLimit, limit);
            EXPECT_EQ (outputStageDelay (p), p.getLatencySamples()) << rate << " Hz, limiter " << limit;
            EXPECT_EQ (p.getLatencySamples(), expected) << rate << " Hz, limiter " << limit;
        }
    }

    // Preparing again at the same rate changes nothing and tells the host nothing.
    listener.reported.clear();
    // A smaller block at an unchanged rate leaves the latency at 48 and sends no report.
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (p.getLatencySamples(), 48);
    EXPECT_TRUE (listener.reported.empty());
    p.removeListener (&listener);
}
