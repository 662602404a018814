/*
 * Exercises the footer's pattern page inside an editor built by FooterRig. Each test opens the
 * page with its page button, then drives it by clicks, synthesised mouse presses, parameter writes
 * or engine publishes, and pumps the message loop until the processor or the page has caught up.
 * Checks run both ways: from the page to parameters (ptrn_snap, ptrn_chn_sec, the step boxes), and
 * from parameters or the engine back to the page (step alpha, section visibility, the chainer LED,
 * the note label). The helpers in the anonymous namespace keep no state between tests.
 */
#include "FooterRig.h"
#include "gui/sequencer/VxHostOctave.h"
#include "engine/Vandra_MainEngine.h"

using namespace vxfooter;

namespace
{
// Builds a single-click event at the component's centre with the given modifiers, so a test can
// feed mouseDown and mouseUp straight to a button and pick a left, right or ctrl-click without a
// real mouse. The event's component and originator are both c, with pressure 1 and zero
// orientation, rotation and tilt.
juce::MouseEvent pressOn (juce::Component& c, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto pos = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, pos, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pos, now, 1, false);
}

// Clicks page button 1, the pattern page in these tests, and returns that page. click pumps five
// loop turns, so the toggle's handler has run before the page is used.
Vandra_Footer_PatternPanel& showPatternPage (FooterRig& rig)
{
    click (rig.footer->getPageButton (1));
    return rig.footer->getPatternPanel();
}
} // namespace

TEST (PatternPage, LeftClickSelectsAndSwitchesThePatternPopupClickOnlyAsksForTheMenu)
{
    FooterRig rig;
    auto& page = showPatternPage (rig);
    auto& buttons = page.getPatternButtons();
    EXPECT_TRUE (buttons.getButton (0).getToggleState());

    click (buttons.getButton (4));
    // After a plain left click no menu may be open: dismissAllActiveMenus returns true only when
    // it closed one.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (paramValue (rig.p, "ptrn_snap"), 4.0f);
    // The click writes the parameter at once, but the processor's current snapshot follows later,
    // so the test waits until it reads 4.
    EXPECT_TRUE (pumpUntil ([&] { return rig.p.getCurrentSnapshot() == 4; }));
    EXPECT_TRUE (buttons.getButton (4).getToggleState());
    EXPECT_FALSE (buttons.getButton (0).getToggleState());

    // A right click and a ctrl-click open the pattern copy menu and select nothing, toggle nothing.
    for (auto mods : { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                       juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier) })
    {
        auto& b = buttons.getButton (7);
        auto& asComponent = static_cast<juce::Component&> (b);
        // Goes through the Component base, so the modifiers in the synthesised event reach the
        // button's own press handling.
        asComponent.mouseDown (pressOn (b, mods));
        // The editor's copy menu opens at once (checked before a menu in a background process closes itself).
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
        // The release carries no modifiers. Afterwards ptrn_snap must still be 4, button 7 must be
        // off and button 4 still lit.
        asComponent.mouseUp (pressOn (b, {}));
        pumpMessages (20);
        EXPECT_EQ (paramValue (rig.p, "ptrn_snap"), 4.0f);
        EXPECT_FALSE (b.getToggleState());
        EXPECT_TRUE (buttons.getButton (4).getToggleState());
    }
}

TEST (PatternPage, APatternChosenElsewhereLightsItsButtonWithoutWritingAgain)
{
    FooterRig rig;
    auto& buttons = showPatternPage (rig).getPatternButtons();
    int writes = 0;
    struct Count : juce::AudioProcessorValueTreeState::Listener
    {
        int& n;
        explicit Count (int& c) : n (c) {}
        void parameterChanged (const juce::String&, float) override { ++n; }
    } counter (writes);
    // The counter sees every write to ptrn_snap, the test's own setParam included.
    rig.p.getValueTreeState().addParameterListener ("ptrn_snap", &counter);

    setParam (rig.p, "ptrn_snap", 2.0f); // as the MIDI pattern selection writes it
    pumpUntil ([&] { return buttons.getCurrentPattern() == 2; });
    EXPECT_TRUE (pumpUntilChoiceShown (rig.p)); // the switch has run, and wrote nothing either
    rig.p.getValueTreeState().removeParameterListener ("ptrn_snap", &counter);
    // One write is the setParam above. A second would mean the page wrote the value back while
    // lighting button 2.
    EXPECT_EQ (writes, 1);
    EXPECT_TRUE (buttons.getButton (2).getToggleState());
    EXPECT_EQ (buttons.getCurrentPattern(), 2);
}

TEST (PatternPage, ChainWindowLightsTheStepsFromStartWrappingPast64)
{
    FooterRig rig;
    auto& page = showPatternPage (rig);
    // Plain values 62 and 3 show as "Strt 63" and "Size 4": the boxes read one more than the
    // stored value, so the window covers four steps from index 62.
    setParam (rig.p, "ptrn_chn_strt", 62.0f);
    setParam (rig.p, "ptrn_chn_size", 3.0f);
    pumpUntil ([&] { return page.getStartBox().getText() == "Strt 63" && page.getSizeBox().getText() == "Size 4"; });
    EXPECT_EQ (page.getStartBox().getText(), "Strt 63");
    EXPECT_EQ (page.getSizeBox().getText(), "Size 4");
    for (int k = 0; k < 64; ++k)
    {
        // Four steps from index 62 wrap past the last index, 63, to 0 and 1. Lit steps have alpha
        // 1, the others 0.1.
        const bool lit = k == 62 || k == 63 || k == 0 || k == 1;
        EXPECT_NEAR (page.getStepBox (k).getAlpha(), lit ? 1.0f : 0.1f, 0.01f) << "step " << k + 1;
    }

    // Choosing in the step list writes its parameter.
    page.getStepBox (62).setSelectedItemIndex (6, juce::sendNotificationSync);
    // Step box 62 writes ptrn_chn_stpsnap63, the one-based name, and item index 6 arrives as plain
    // value 6.
    EXPECT_EQ (paramValue (rig.p, "ptrn_chn_stpsnap63"), 6.0f);
}

TEST (PatternPage, SectionFromTheStateShowsItsSixteenStepsAndNumbers)
{
    FooterRig rig;
    rig.passFirstLoadWindow();
    // Section 2 stands for steps 32 to 47 (zero-based), sixteen steps per section.
    rig.loadState ([] (juce::XmlElement& x) { x.setAttribute ("ptrn_chn_sec", 2.0); });
    // The first pass checks the page that is already open, the second a page rebuilt after
    // closeEditor and openEditor.
    for (int reopen = 0; reopen < 2; ++reopen) // on the open page, and on a page built from the state
    {
        auto& shown = showPatternPage (rig);
        EXPECT_TRUE (shown.getSectionPanel().getButton (2).getToggleState());
        for (int k = 0; k < 64; ++k)
            EXPECT_EQ (shown.getStepBox (k).isVisible(), k >= 32 && k < 48) << "step " << k + 1;
        rig.closeEditor();
        rig.openEditor();
    }
    auto& page = showPatternPage (rig);

    // The number cells read 33 to 48: compare the first cell with a drawing of "33" and of "1".
    auto image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
    ASSERT_TRUE (image.isValid());
    const auto cell = page.getNumberCell (0);
    // Counts dark pixels in the first number cell, inset one pixel on every side to leave out its
    // edge. A two-digit label leaves more dark pixels than a one-digit one.
    auto ink = [&] (const juce::Image& img) {
        int n = 0;
        for (int y = cell.getY() + 1; y < cell.getBottom() - 1; ++y)
            for (int x = cell.getX() + 1; x < cell.getRight() - 1; ++x)
                if (img.getPixelAt (x, y).getBrightness() < 0.5f)
                    ++n;
        return n;
    };
    const int inkAt2 = ink (image);
    click (page.getSectionPanel().getButton (0));
    EXPECT_EQ (paramValue (rig.p, "ptrn_chn_sec"), 0.0f);
    // Section 0 shows steps 0 to 15 only.
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ (page.getStepBox (k).isVisible(), k < 16) << "step " << k + 1;
    const int inkAt0 = ink (page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f));
    EXPECT_GT (inkAt2, inkAt0 + 5); // "33" carries more ink than "1"
}

TEST (PatternPage, LedFollowsTheChainerInTheShownSectionAndHidesOutsideIt)
{
    FooterRig rig;
    auto& page = showPatternPage (rig);
    auto& led = page.getLed();
    EXPECT_FALSE (led.isVisible()); // chainer off

    click (page.getPowerButton());
    EXPECT_EQ (paramValue (rig.p, "ptrn_chn_onoff"), 1.0f);
    EXPECT_TRUE (led.isVisible());

    // The engine publishes the chainer's position; the page follows the value channel.
    auto publish = [&] (int step) { rig.p.engine->trigSeq.getChainer().publish (step); };
    // The engine's hand-over and the animator take a few message-loop turns; under load they may take longer.
    auto ledAt = [&] (int cell, float alpha) {
        // The LED is on a cell when its bounds equal that cell's bounds and its alpha is within
        // 0.01 of the expected value.
        return led.getLed().getBounds() == led.getCellBounds (cell) && std::abs (led.getLed().getAlpha() - alpha) < 0.01f;
    };
    for (int step : { 0, 5, 15 })
    {
        publish (step);
        EXPECT_TRUE (pumpUntil ([&] { return led.getLastStep() == step && ledAt (step, 1.0f); })) << step;
        EXPECT_TRUE (led.getLed().isVisible());
    }

    publish (16);
    // Position 16 lies outside the first section, so the page reports step -1 and leaves the LED
    // on cell 0 at alpha 0.
    EXPECT_TRUE (pumpUntil ([&] { return led.getLastStep() == -1 && ledAt (0, 0.0f); }));

    // In the second section, position 16 is its first cell.
    click (page.getSectionPanel().getButton (1));
    // In section 1, position 17 maps to cell 17 - 16 = 1.
    publish (17);
    EXPECT_TRUE (pumpUntil ([&] { return ledAt (1, 1.0f); }));

    click (page.getPowerButton());
    EXPECT_FALSE (led.isVisible());
}

TEST (PatternPage, MidiSwitchShowsTheNoteLabelNamedInTheHostsOctaves)
{
    struct Case { juce::PluginHostType::HostType host; const char* ending; };
    // Host offsets shift the two-octave range: the five cases pin three labels, each one octave
    // above the one before.
    const Case cases[] = { { juce::PluginHostType::UnknownHost, "C0~B1" }, { juce::PluginHostType::AppleLogic, "C0~B1" },
                           { juce::PluginHostType::Reaper, "C1~B2" }, { juce::PluginHostType::AvidProTools, "C1~B2" },
                           { juce::PluginHostType::FruityLoops, "C2~B3" } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (Vandra_Footer_PatternPanel::midiNoteLabelText (VxHostOctave::offsetFor (c.host)),
                   juce::String ("Pattern select with midi notes ") + c.ending);
    }

    FooterRig rig;
    auto& page = showPatternPage (rig);
    // The note label is hidden while ptrn_snapmidi is 0 and toggles together with the MIDI button.
    EXPECT_FALSE (page.getMidiNoteLabel().isVisible());
    click (page.getMidiButton());
    EXPECT_EQ (paramValue (rig.p, "ptrn_snapmidi"), 1.0f);
    EXPECT_TRUE (page.getMidiNoteLabel().isVisible());
    click (page.getMidiButton());
    EXPECT_FALSE (page.getMidiNoteLabel().isVisible());
}
