/*
 * Tests the footer's MIDI page through a FooterRig, whose processor `p` and footer are shared by
 * each test. Loaded state shows the trigger power and mode without writing them back. Power and
 * mode clicks write the processor's ui state tree every time. The key range and description follow
 * the host type, which `ScopedHost` replaces through `VxHostOctave::hostTypeOverride()`. A note
 * run through `processBlock` lights its key only while the trigger is on.
 */
#include "FooterRig.h"
#include "gui/sequencer/VxHostOctave.h"

using namespace vxfooter;

namespace
{
// The destructor clears the override, so later code sees the real host type again.
struct ScopedHost
{
    explicit ScopedHost (juce::PluginHostType::HostType t) { VxHostOctave::hostTypeOverride() = [t] { return t; }; }
    ~ScopedHost() { VxHostOctave::hostTypeOverride() = nullptr; }
};

// Page button 2 opens the MIDI page, and the panel is returned for the test to work on.
Vandra_Footer_MidiPanel& showMidiPage (FooterRig& rig)
{
    click (rig.footer->getPageButton (2));
    return rig.footer->getMidiPanel();
}
} // namespace

TEST (MidiPage, AStateWithTriggerOnInMode3ShowsItWithoutSendingItBack)
{
    FooterRig rig;
    rig.passFirstLoadWindow();
    auto& page = showMidiPage (rig);
    rig.loadState ([] (juce::XmlElement& x) {
        x.setAttribute ("miditrig_onoff", 1.0);
        // Mode value 2.0 is the third mode button, index 2.
        x.setAttribute ("miditrig_mode", 2.0);
        x.setAttribute ("presetName", "Loaded");
    });
    // Past the preset-edited timer a send would start.
    EXPECT_TRUE (pumpUntilTimersRan (rig.p, { VandraAudioProcessor::timerPresetTweaked }));
    EXPECT_TRUE (page.getPowerButton().getToggleState());
    EXPECT_TRUE (page.getModePanel().getButton (2).getToggleState());
    EXPECT_FALSE (page.getModePanel().getButton (0).getToggleState());
    // A value sent back would count as an edit, so the name left as "Loaded" shows none was sent.
    EXPECT_EQ (rig.p.presetName.toString(), "Loaded");

    // A damaged mode is clamped.
    rig.p.getUiStateTree().setProperty ("miditrig_mode", 9.0, nullptr);
    page.presetIsChanged (rig.p.getValueTreeState());
    EXPECT_TRUE (page.getModePanel().getButton (2).getToggleState());
}

TEST (MidiPage, PowerAndModeClicksReachTheProcessorEveryTime)
{
    FooterRig rig;
    auto& page = showMidiPage (rig);
    click (page.getPowerButton());
    EXPECT_EQ ((float) rig.p.getUiStateTree().getProperty ("miditrig_onoff"), 1.0f);
    EXPECT_TRUE (rig.p.midiTrigOn.load());

    auto mode = [&] { return (float) rig.p.getUiStateTree().getProperty ("miditrig_mode"); };
    click (page.getModePanel().getButton (1));
    EXPECT_EQ (mode(), 1.0f);
    // Only the tree is changed, so button 1 still looks selected. The next click on it must send
    // its mode again regardless.
    rig.p.getUiStateTree().setProperty ("miditrig_mode", 0.0, nullptr); // behind the button's back
    click (page.getModePanel().getButton (1));
    EXPECT_EQ (mode(), 1.0f); // sent again
    EXPECT_TRUE (page.getModePanel().getButton (1).getToggleState());

    click (page.getPowerButton());
    EXPECT_EQ ((float) rig.p.getUiStateTree().getProperty ("miditrig_onoff"), 0.0f);
}

TEST (MidiPage, KeyboardRangeAndDescriptionFollowTheHost)
{
    struct Case { juce::PluginHostType::HostType host; int first; const char* line1; const char* line2; };
    // Each host gives a first key, and the keyboard spans 36 keys from it: for Reaper 60 to 95.
    const Case cases[] = {
        { juce::PluginHostType::UnknownHost, 48, "C2 is used in Mode 1 and 2, ", " C3~D#4 are used in Mode 3" },
        { juce::PluginHostType::AppleLogic, 48, "C2 is used in Mode 1 and 2, ", " C3~D#4 are used in Mode 3" },
        { juce::PluginHostType::Reaper, 60, "C3 is used in Mode 1 and 2, ", " C4~D#5 are used in Mode 3" },
        { juce::PluginHostType::AvidProTools, 60, "C3 is used in Mode 1 and 2, ", " C4~D#5 are used in Mode 3" },
        { juce::PluginHostType::CakewalkByBandlab, 60, "C3 is used in Mode 1 and 2, ", " C4~D#5 are used in Mode 3" },
        { juce::PluginHostType::FruityLoops, 72, "C4 is used in Mode 1 and 2, ", " C5~D#6 are used in Mode 3" },
    };
    VandraAudioProcessor p;
    for (const auto& c : cases)
    {
        // A new panel is built inside each `ScopedHost`'s lifetime, so it is made while that host
        // type is in force.
        ScopedHost host (c.host);
        Vandra_Footer_MidiPanel page (p.getValueTreeState(), p.keyboardState);
        auto& kb = page.getKeyPanel().getKeyboard();
        EXPECT_EQ (kb.getRangeStart(), c.first);
        EXPECT_EQ (kb.getRangeEnd(), c.first + 35);
        // The description is split into lines and must hold exactly two.
        const auto lines = juce::StringArray::fromLines (page.getDescriptionLabel().getText());
        ASSERT_EQ (lines.size(), 2);
        EXPECT_EQ (lines[0], c.line1);
        EXPECT_EQ (lines[1], c.line2);
    }
}

TEST (MidiPage, ANoteSentToThePluginLightsItsKeyWhileTriggerIsOn)
{
    FooterRig rig;
    auto& page = showMidiPage (rig);
    auto& kb = page.getKeyPanel().getKeyboard();
    const auto downColour = kb.findColour (juce::MidiKeyboardComponent::keyDownOverlayColourId);
    const auto key = kb.getRectangleForKey (48).getSmallestIntegerContainer();
    auto keyColour = [&] {
        auto image = kb.createComponentSnapshot (kb.getLocalBounds(), true, 1.0f);
        // The pixel is taken at the key's centre, 60% down its rectangle, where the pressed-key
        // overlay is sampled.
        return image.getPixelAt (key.getCentreX(), key.getY() + (int) (key.getHeight() * 0.6f));
    };
    auto sendNote = [&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // Note 48 on channel 1 sits at sample 10 of a 256-sample block; messages are pumped
        // afterwards so the editor can repaint.
        midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 10);
        rig.p.processBlock (buffer, midi);
        pumpMessages (120);
    };

    sendNote(); // trigger off: nothing lights
    // With the trigger off the processor does not mark the note on, and the key keeps its normal
    // colour.
    EXPECT_FALSE (rig.p.keyboardState.isNoteOn (1, 48));
    EXPECT_FALSE (vxtestColoursNear (keyColour(), downColour));

    click (page.getPowerButton());
    sendNote();
    EXPECT_TRUE (rig.p.keyboardState.isNoteOn (1, 48));
    // On failure the sampled colour is printed.
    EXPECT_TRUE (pumpUntil ([&] { return vxtestColoursNear (keyColour(), downColour); })) << keyColour().toDisplayString (true);

    // Switching the trigger off releases the key.
    click (page.getPowerButton());
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer none;
    // An empty block is processed after the power click, and the test then waits for note 48 to be
    // released.
    rig.p.processBlock (buffer, none);
    EXPECT_TRUE (pumpUntil ([&rig] { return ! rig.p.keyboardState.isNoteOn (1, 48); }));
}
