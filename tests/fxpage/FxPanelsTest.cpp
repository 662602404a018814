/*
 * Tests for the seven effect panels of the FX page, built inside a real processor and editor by
 * FxPageRig. A table maps each control to its panel index and parameter id. The tests use it to
 * check that every knob or switch drives only its own parameter and follows the host. Further
 * tests cover the on/off switches enabling knobs, state trees saved and reloaded with bad values
 * replaced, and drive's shifted keys. The rest cover the lo-fi mode buttons, the delay time texts,
 * the comb placeholder and the delay layout.
 */
#include "FxPageRig.h"
#include "fx/VxFxNode_Delay.h"

namespace
{
// One control under test: `panel` indexes `page.panels()` so that panel's effect can be switched
// on first; `param` is the id read back through `rig.value`; `control` yields the component, which
// the test casts to a slider or a button.
struct ControlCase
{
    int panel;
    const char* param;
    std::function<juce::Component* (VxFxPanel_Slicer&)> control;
};

// Builds a captureless lambda returning the address of one member of one panel, so it converts to
// the std::function above; a wrong member name fails to compile.
#define CTL(panel, member) [] (VxFxPanel_Slicer& p) -> juce::Component* { return &p.panel.member; }

// Fifty-one cases, panels numbered 0 to 6 in the order `panels()` returns them; the lo-fi mode
// parameter is left out on purpose.
std::vector<ControlCase> allControls()
{
    return {
        { 0, "fx_eq_onoff", CTL (eqPanel, onoffButton) },
        { 0, "fx_eq_logain", CTL (eqPanel, lowGain) },
        { 0, "fx_eq_midgain", CTL (eqPanel, midGain) },
        { 0, "fx_eq_higain", CTL (eqPanel, highGain) },
        { 0, "fx_eq_lofreq", CTL (eqPanel, lowFreq) },
        { 0, "fx_eq_midfreq", CTL (eqPanel, midFreq) },
        { 0, "fx_eq_hifreq", CTL (eqPanel, highFreq) },
        { 1, "fx_comp_onoff", CTL (compPanel, onoffButton) },
        { 1, "fx_comp_thresh", CTL (compPanel, threshold) },
        { 1, "fx_comp_ratio", CTL (compPanel, ratio) },
        { 1, "fx_comp_gain", CTL (compPanel, gain) },
        { 1, "fx_comp_atk", CTL (compPanel, attack) },
        { 1, "fx_comp_rel", CTL (compPanel, release) },
        { 1, "fx_comp_dw", CTL (compPanel, dryWet) },
        { 2, "fx_lofi_onoff", CTL (lofiPanel, onoffButton) },
        { 2, "fx_lofi_bit", CTL (lofiPanel, bit) },
        { 2, "fx_lofi_gain", CTL (lofiPanel, gain) },
        { 2, "fx_lofi_hp", CTL (lofiPanel, highPass) },
        { 2, "fx_lofi_lp", CTL (lofiPanel, lowPass) },
        { 2, "fx_lofi_dw", CTL (lofiPanel, dryWet) },
        { 3, "fx_drive_onoff", CTL (drivePanel, onoffButton) },
        { 3, "fx_drive_drive", CTL (drivePanel, drive) },
        { 3, "fx_drive_dw", CTL (drivePanel, dryWet) },
        { 3, "fx_drive_hp", CTL (drivePanel, highPass) },
        { 3, "fx_drive_lp", CTL (drivePanel, lowPass) },
        { 4, "fx_comb_onoff", CTL (combPanel, onoffButton) },
        { 4, "fx_comb_rate", CTL (combPanel, rate) },
        { 4, "fx_comb_dep", CTL (combPanel, depth) },
        { 4, "fx_comb_del", CTL (combPanel, delay) },
        { 4, "fx_comb_fb", CTL (combPanel, feedback) },
        { 4, "fx_comb_wave", CTL (combPanel, waveform) },
        { 4, "fx_comb_wid", CTL (combPanel, width) },
        { 4, "fx_comb_fbp", CTL (combPanel, polarity) },
        { 4, "fx_comb_dw", CTL (combPanel, dryWet) },
        { 5, "fx_delay_onoff", CTL (delayPanel, onoffButton) },
        { 5, "fx_delay_timel", CTL (delayPanel, timeLeft) },
        { 5, "fx_delay_timer", CTL (delayPanel, timeRight) },
        { 5, "fx_delay_fb", CTL (delayPanel, feedback) },
        { 5, "fx_delay_hp", CTL (delayPanel, highPass) },
        { 5, "fx_delay_lp", CTL (delayPanel, lowPass) },
        { 5, "fx_delay_gain", CTL (delayPanel, gain) },
        { 5, "fx_delay_mix", CTL (delayPanel, mix) },
        { 5, "fx_delay_timelsync", CTL (delayPanel, syncLeft) },
        { 5, "fx_delay_timersync", CTL (delayPanel, syncRight) },
        { 5, "fx_delay_fbx", CTL (delayPanel, crossFeedback) },
        { 6, "fx_rev_onoff", CTL (reverbPanel, onoffButton) },
        { 6, "fx_rev_pre", CTL (reverbPanel, preDelay) },
        { 6, "fx_rev_dec", CTL (reverbPanel, decay) },
        { 6, "fx_rev_damp", CTL (reverbPanel, damping) },
        { 6, "fx_rev_gain", CTL (reverbPanel, gain) },
        { 6, "fx_rev_mix", CTL (reverbPanel, mix) },
    };
}
} // namespace

TEST (FxPanels, EveryControlMovesItsOwnParameterAndFollowsTheHost)
{
    FxPageRig rig;
    auto& page = *rig.page;
    const auto cases = allControls();
    EXPECT_EQ (cases.size(), 51u); // the 52 effect parameters less the lo-fi mode, which has its own test

    for (const auto& c : cases)
    {
        // Prefixes every failure in this iteration with the parameter id.
        SCOPED_TRACE (c.param);
        auto* comp = c.control (page);
        // the effect on, so every knob is live
        page.panels()[(size_t) c.panel]->onoffButton.setToggleState (true, juce::sendNotification);

        // Snapshot of every listed parameter, taken after the switch-on, so the check at the end
        // can spot a control that moves some other parameter.
        std::map<juce::String, float> before;
        for (const auto& other : cases)
            before[other.param] = rig.value (other.param);

        // A slider's value is compared straight with the parameter's normalized value, so each
        // knob works in 0..1 normalized units.
        if (auto* s = dynamic_cast<juce::Slider*> (comp))
        {
            s->setValue (0.81, juce::sendNotificationSync);
            EXPECT_NEAR (rig.value (c.param), 0.81f, 1e-4f);
            // The reverse direction: a host write of 0.23 must reach the slider.
            rig.setHost (c.param, 0.23f);
            EXPECT_NEAR (s->getValue(), 0.23, 1e-4);
        }
        else if (auto* b = dynamic_cast<juce::Button*> (comp))
        {
            // For the panel's own on/off button `was` is true, since the line above switched it
            // on; the click turns it off and the value must drop below 0.5.
            const bool was = b->getToggleState();
            b->triggerClick();
            // A few message loop rounds let any posted update reach the parameter before it is
            // read.
            pumpMessages (5);
            EXPECT_EQ (rig.value (c.param) > 0.5f, ! was);
            // The host writes back the old state, 1 for on and 0 for off, and the button must show
            // it again.
            rig.setHost (c.param, was ? 1.0f : 0.0f);
            EXPECT_EQ (b->getToggleState(), was);
        }
        else
        {
            // A case whose getter gives neither a slider nor a button fails, instead of being
            // skipped silently.
            ADD_FAILURE() << "no control";
        }

        // nothing else moved
        for (const auto& other : cases)
        {
            // The check skips the control's own parameter and every on/off parameter, so all other
            // parameters must stay exactly equal.
            if (juce::String (other.param) != c.param && ! juce::String (other.param).endsWith ("_onoff"))
            {
                EXPECT_EQ (rig.value (other.param), before[other.param]) << other.param;
            }
        }
    }
}

TEST (FxPanels, CentreSnapOfBipolarKnobs)
{
    // `snapValue` is tested directly, with no page: inputs from 0.47 to 0.52 land on 0.5, while
    // 0.4699 and 0.53 pass through unchanged.
    VxFxPanelBase::SnapSlider_Center knob;
    const std::pair<double, double> cases[] = { { 0.47, 0.5 }, { 0.48, 0.5 }, { 0.52, 0.5 },
                                                { 0.4699, 0.4699 }, { 0.53, 0.53 }, { 0.2, 0.2 } };
    for (auto [in, out] : cases)
        EXPECT_DOUBLE_EQ (knob.snapValue (in, juce::Slider::absoluteDrag), out) << in;
}

TEST (FxPanels, OnOffFromTheHostEnablesTheKnobsAndLoadOfGetRestores)
{
    FxPageRig rig;
    const char* onoffIds[] = { "fx_eq_onoff", "fx_comp_onoff", "fx_lofi_onoff", "fx_drive_onoff",
                               "fx_comb_onoff", "fx_delay_onoff", "fx_rev_onoff" };
    auto panels = rig.page->panels();
    for (size_t i = 0; i < panels.size(); ++i)
    {
        auto* panel = panels[i];
        SCOPED_TRACE (onoffIds[i]);
        // Re-collects the panel's direct children that are sliders on each call; the on/off button
        // and other non-slider children are not included.
        auto knobs = [&]
        {
            std::vector<juce::Slider*> all;
            for (auto* c : panel->getChildren())
                if (auto* s = dynamic_cast<juce::Slider*> (c))
                    all.push_back (s);
            return all;
        };
        // Asserted, so a panel without sliders stops the test instead of passing every loop below
        // with nothing to check.
        ASSERT_FALSE (knobs().empty());
        for (auto* s : knobs()) // attached while off: disabled at once
            EXPECT_FALSE (s->isEnabled());

        // Switching the effect on from the host, not from the button, must enable every slider.
        rig.setHost (onoffIds[i], 1.0f);
        for (auto* s : knobs())
            EXPECT_TRUE (s->isEnabled());

        // every control somewhere new, then a saved tree brings it all back
        int k = 0;
        // Knob k gets 0.1 + 0.07k (0.1, 0.17, 0.24, ...), distinct values, so a reload that
        // swapped two knobs would show.
        for (auto* s : knobs())
            s->setValue (0.1 + 0.07 * k++, juce::sendNotificationSync);
        // Saved while the effect is on, so the tree holds the on state too.
        const auto saved = panel->getStateValueTree();
        for (auto* s : knobs())
            s->setValue (0.95, juce::sendNotificationSync);
        rig.setHost (onoffIds[i], 0.0f);
        for (auto* s : knobs())
            EXPECT_FALSE (s->isEnabled());

        // Loading must turn the switch and its parameter back on and restore every slider, even
        // though the effect is off and the sliders were left at 0.95.
        panel->loadStateFromValueTree (saved);
        EXPECT_TRUE (panel->onoffButton.getToggleState());
        EXPECT_GT (rig.value (onoffIds[i]), 0.5f);
        k = 0;
        for (auto* s : knobs())
        {
            EXPECT_NEAR (s->getValue(), 0.1 + 0.07 * k++, 1e-6);
        }
        // A load followed by a save gives back the same tree.
        EXPECT_TRUE (panel->getStateValueTree().isEquivalentTo (saved));
    }
}

TEST (FxPanels, PresetValuesAreCheckedBeforeTheyReachAParameter)
{
    FxPageRig rig;
    auto& eq = rig.page->eqPanel;
    // Moving these away from their defaults first means a result of 0.5 below proves the load
    // wrote a default rather than leaving the old value.
    rig.setHost ("fx_eq_hifreq", 0.9f);
    rig.setHost ("fx_eq_midfreq", 0.9f);
    rig.setHost ("fx_eq_lofreq", 0.9f);
    rig.setHost ("fx_eq_logain", 0.9f);

    // The values are strings, so the load has to parse text and reject what is not a finite
    // number.
    juce::ValueTree tree ("eq");
    tree.setProperty ("fx_eq_onoff", "1.0", nullptr);
    tree.setProperty ("fx_eq_logain", "nan", nullptr);
    tree.setProperty ("fx_eq_midgain", "inf", nullptr);
    tree.setProperty ("fx_eq_higain", "7.5", nullptr);
    tree.setProperty ("fx_eq_lofreq", "-3", nullptr);
    tree.setProperty ("fx_eq_midfreq", "rubbish", nullptr);
    // fx_eq_hifreq missing
    eq.loadStateFromValueTree (tree);

    EXPECT_FLOAT_EQ (rig.value ("fx_eq_logain"), 0.5f); // default, not 0 and not NaN
    // "inf" is treated like NaN and gives the default, while finite values out of range are
    // clamped: 7.5 to 1 and -3 to 0.
    EXPECT_FLOAT_EQ (rig.value ("fx_eq_midgain"), 0.5f);
    EXPECT_FLOAT_EQ (rig.value ("fx_eq_higain"), 1.0f);
    EXPECT_FLOAT_EQ (rig.value ("fx_eq_lofreq"), 0.0f);
    EXPECT_FLOAT_EQ (rig.value ("fx_eq_midfreq"), 0.5f);
    // A missing key resets to the default 0.5; it does not keep the 0.9 set by the host.
    EXPECT_FLOAT_EQ (rig.value ("fx_eq_hifreq"), 0.5f);

    const auto before = rig.page->compPanel.getStateValueTree();
    // An invalid, empty tree leaves the panel's state exactly as it was.
    rig.page->compPanel.loadStateFromValueTree ({});
    EXPECT_TRUE (rig.page->compPanel.getStateValueTree().isEquivalentTo (before));
}

TEST (FxPanels, DriveTreeKeepsItsShiftedKeys)
{
    FxPageRig rig;
    auto& d = rig.page->drivePanel;
    d.drive.setValue (0.1, juce::sendNotificationSync);
    d.highPass.setValue (0.2, juce::sendNotificationSync);
    d.lowPass.setValue (0.3, juce::sendNotificationSync);
    d.dryWet.setValue (0.4, juce::sendNotificationSync);

    const auto t = d.getStateValueTree();
    // Five keys in fixed order, the on/off first; it reads 0 because the rig leaves drive off.
    ASSERT_EQ (t.getNumProperties(), 5);
    const char* keys[] = { "fx_drive_onoff", "fx_drive_drive", "fx_drive_dw", "fx_drive_hp", "fx_drive_lp" };
    // The saved keys are shifted against the knobs: drive 0.1 under "drive", the high-pass knob's
    // 0.2 under "dw", the low-pass knob's 0.3 under "hp", and dry/wet's 0.4 under "lp".
    const double values[] = { 0.0, 0.1, 0.2, 0.3, 0.4 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (t.getPropertyName (i).toString(), keys[i]);
        EXPECT_NEAR ((double) t[keys[i]], values[i], 1e-6) << keys[i];
    }

    // a file's keys go back to the same knobs, and each knob to its own parameter
    juce::ValueTree file ("drive");
    file.setProperty ("fx_drive_drive", 0.6, nullptr);
    file.setProperty ("fx_drive_dw", 0.7, nullptr);
    file.setProperty ("fx_drive_hp", 0.8, nullptr);
    file.setProperty ("fx_drive_lp", 0.9, nullptr);
    // Loading applies the same shift back: "dw" 0.7 goes to the high-pass knob and so to
    // fx_drive_hp, and "lp" 0.9 to dry/wet.
    d.loadStateFromValueTree (file);
    EXPECT_NEAR (rig.value ("fx_drive_drive"), 0.6f, 1e-5f);
    EXPECT_NEAR (rig.value ("fx_drive_hp"), 0.7f, 1e-5f);
    EXPECT_NEAR (rig.value ("fx_drive_lp"), 0.8f, 1e-5f);
    EXPECT_NEAR (rig.value ("fx_drive_dw"), 0.9f, 1e-5f);
}

TEST (FxPanels, LofiModeButtons)
{
    FxPageRig rig;
    auto& sel = rig.page->lofiPanel.modeSelector;
    EXPECT_TRUE (sel.buttons[0].getToggleState());

    sel.buttons[2].triggerClick();
    pumpMessages (20);
    // The button writes 0.6666, within float precision, not 2/3; mode k corresponds to about k
    // thirds.
    EXPECT_FLOAT_EQ (rig.value ("fx_lofi_mode"), 0.6666f);
    EXPECT_EQ (sel.getModeIndex(), 2);

    // Counts every listener call for the mode parameter, so a write echoed back from the buttons
    // would show up as a second change.
    struct Counter : juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged (const juce::String&, float) override { ++changes; }
        int changes = 0;
    } counter;
    rig.processor.getValueTreeState().addParameterListener ("fx_lofi_mode", &counter);
    // Both 0.9999 and 1.0 from the host must select the last of the four buttons and clear button
    // 2.
    for (float host : { 0.9999f, 1.0f })
    {
        // Returning to 0 first makes each host write a real change that the counter sees once.
        rig.setHost ("fx_lofi_mode", 0.0f);
        pumpMessages (20);
        counter.changes = 0;
        rig.setHost ("fx_lofi_mode", host);
        pumpMessages (20);
        EXPECT_TRUE (sel.buttons[3].getToggleState()) << host;
        EXPECT_FALSE (sel.buttons[2].getToggleState());
        EXPECT_EQ (counter.changes, 1) << host; // the host's change only: the buttons write nothing back
    }
    rig.processor.getValueTreeState().removeParameterListener ("fx_lofi_mode", &counter);

    // the effect off leaves the mode buttons live
    rig.setHost ("fx_lofi_onoff", 0.0f);
    for (auto& b : sel.buttons)
        EXPECT_TRUE (b.isEnabled());
    // The bit knob, unlike the mode buttons, is disabled with the effect off.
    EXPECT_FALSE (rig.page->lofiPanel.bit.isEnabled());

    auto tree = rig.page->lofiPanel.getStateValueTree();
    // The tree stores the mode as an index, 3, not as the normalized value.
    EXPECT_DOUBLE_EQ ((double) tree["fx_lofi_mode"], 3.0);
    // Stored values are clamped and truncated: 7 gives 3, -2 gives 0, and 1.9 gives 1, not 2.
    const std::pair<double, int> cases[] = { { 2.0, 2 }, { 7.0, 3 }, { -2.0, 0 }, { 1.9, 1 } };
    for (auto [stored, index] : cases)
    {
        tree.setProperty ("fx_lofi_mode", stored, nullptr);
        rig.page->lofiPanel.loadStateFromValueTree (tree);
        pumpMessages (10);
        EXPECT_EQ (sel.getModeIndex(), index) << stored;
        // The parameter then reads 0.3333 per index, e.g. 0.6666 for index 2.
        EXPECT_NEAR (rig.value ("fx_lofi_mode"), 0.3333f * (float) index, 1e-6f) << stored;
    }
}

TEST (FxPanels, DelayTimeBoxes)
{
    FxPageRig rig;
    auto& d = rig.page->delayPanel;

    struct Case { double v; const char* free; const char* synced; };
    // Free times print with at least three digits (0.0 gives "030 ms"); synced times print as note
    // divisions, with T for triplets.
    const Case cases[] = { { 0.0, "030 ms", "1/128" }, { 0.35, "102 ms", "1/16T" }, { 0.5, "173 ms", "1/8T" },
                           { 1.0, "1000 ms", "1/1" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.v);
        d.timeLeft.setValue (c.v, juce::sendNotificationSync);
        // Turning sync off or on must refresh the box text at once.
        d.syncLeft.setToggleState (false, juce::sendNotification);
        EXPECT_EQ (d.timeTextLeft, c.free);
        // the box shows what the delay itself uses
        const auto ms = (double) d.timeTextLeft.upToFirstOccurrenceOf (" ", false, false).getIntValue();
        EXPECT_NEAR (ms, 1000.0 * VxFxNode_Delay::freeTimeFor ((float) c.v), 1.0);
        d.syncLeft.setToggleState (true, juce::sendNotification);
        EXPECT_EQ (d.timeTextLeft, c.synced);
    }

    // the left side leaves the right alone
    const auto right = d.timeTextRight;
    // Moving the left knob to 0.77 must leave the right box's text unchanged.
    d.timeLeft.setValue (0.77, juce::sendNotificationSync);
    EXPECT_EQ (d.timeTextRight, right);
    EXPECT_EQ (right, "102 ms"); // the default 0.35, shown from the moment of attachment
}

TEST (FxPanels, DelayBoxesAreRightRightAfterAttachmentAtZero)
{
    // A bare processor and a panel outside any page, with the values set before attachment.
    VandraAudioProcessor p;
    p.getValueTreeState().getParameter ("fx_delay_timel")->setValueNotifyingHost (0.0f);
    p.getValueTreeState().getParameter ("fx_delay_timersync")->setValueNotifyingHost (1.0f);
    p.getValueTreeState().getParameter ("fx_delay_timer")->setValueNotifyingHost (1.0f);
    VxFxPanel_Delay d;
    // Attaching must compute both texts from the current values at once; no messages are pumped
    // here.
    d.setAttachment (p.getValueTreeState());
    EXPECT_EQ (d.timeTextLeft, "030 ms");
    EXPECT_EQ (d.timeTextRight, "1/1");
}

TEST (FxPanels, CombPlaceholderAndSwitchesWhileOff)
{
    FxPageRig rig;
    auto& c = rig.page->combPanel;
    // Comb is off by default, so its knobs start disabled.
    EXPECT_FALSE (c.rate.isEnabled());
    EXPECT_FALSE (c.dryWet.isEnabled());

    auto params = rig.processor.getParameters();
    std::vector<float> before;
    for (auto* prm : params)
        before.push_back (prm->getValue());
    // The placeholder toggle must change no parameter of the processor and leave the panel's state
    // tree as it was.
    const auto tree = c.getStateValueTree();
    c.placeholder.triggerClick();
    pumpMessages (5);
    EXPECT_TRUE (c.placeholder.getToggleState());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (params[(int) i]->getValue(), before[i]);
    EXPECT_TRUE (c.getStateValueTree().isEquivalentTo (tree));

    // These switches stay live while the effect is off: each click reaches its parameter.
    c.polarity.triggerClick();
    c.waveform.triggerClick();
    c.width.triggerClick();
    pumpMessages (5);
    EXPECT_GT (rig.value ("fx_comb_fbp"), 0.5f);
    EXPECT_GT (rig.value ("fx_comb_wave"), 0.5f);
    EXPECT_GT (rig.value ("fx_comb_wid"), 0.5f);
}

TEST (FxPanels, DelaySwitchesSitUnderTheirKnobsClearOfTheTimeBoxes)
{
    FxPageRig rig;
    auto& d = rig.page->delayPanel;
    const std::pair<juce::Component*, juce::Component*> pairs[] = { { &d.syncLeft, &d.timeLeft },
                                                                    { &d.syncRight, &d.timeRight },
                                                                    { &d.crossFeedback, &d.feedback } };
    for (auto [sw, knob] : pairs)
    {
        // Each switch sits at or below the bottom of its knob, centred within a tenth of the
        // knob's width, and touches neither time box.
        EXPECT_GE (sw->getY(), knob->getBottom());
        EXPECT_NEAR (sw->getBounds().getCentreX(), knob->getBounds().getCentreX(), 0.1 * knob->getWidth());
        EXPECT_FALSE (sw->getBounds().intersects (d.timeBoxLeft));
        EXPECT_FALSE (sw->getBounds().intersects (d.timeBoxRight));
    }
    EXPECT_FALSE (d.timeBoxLeft.intersects (d.timeBoxRight));
}
