/*
 * Builds the footer's pattern page: a two-row grid of pattern snapshot buttons with a MIDI select
 * switch, and the pattern chainer with its power, sync, increment, start and size controls, a row
 * of per-step pattern choosers, a step LED and a four-way section selector. The button rows don't
 * attach to parameters directly. Each drives a hidden slider bound by a SliderAttachment: a click
 * writes the slider, and a parameter change comes back through the slider's onValueChange, which
 * relights a button without notification. The section selector reports to the page through
 * sectionChanged, which switches the 16 step choosers shown, renumbers the cells and moves the
 * LED's window. The LED follows a shared chainer position Value through an async update on the
 * message thread, and setAttachments rebinds every control to a given state and recomputes what
 * depends on the bound values.
 */
#include "gui/sequencer/Vandra_Footer_PatternPanel.h"
#include "gui/sequencer/VxEditorAccess.h"
#include "gui/sequencer/VxHostOctave.h"
#include "gui/base/VxCLAF_Base.h"

namespace
{
inline int trunc (float v) { return (int) v; }
// Takes a 1 px border off both sides and gives 0 for anything under 3 px, so a derived size never
// goes negative.
inline int sizeLess2 (int v) { return v < 3 ? 0 : v - 2; }

// Shared by the pattern and section buttons: lit buttons use theme colour 0 with colour 13 text,
// unlit ones the reverse.
void setPatternButtonColours (juce::TextButton& b, const Vandra_Theme& theme)
{
    const auto& c = theme.colours;
    b.setColour (juce::TextButton::buttonOnColourId, c[0].brighter (0.1f));
    b.setColour (juce::TextButton::buttonColourId, c[13]);
    b.setColour (juce::TextButton::textColourOffId, c[0].darker (0.35f));
    b.setColour (juce::TextButton::textColourOnId, c[13]);
}

// The hidden sliders only carry a value between a button row and its parameter attachment, so they
// need no text box.
void setUpHiddenSlider (juce::Slider& s)
{
    s.setName ("Snap Button");
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
}
} // namespace

//==============================================================================
void PatternButton::mouseDown (const juce::MouseEvent& e)
{
    // Ctrl with the left button counts as a pop-up click here as well, as it does on a one-button mouse elsewhere.
    if (e.mods.isPopupMenu() || (e.mods.isCtrlDown() && e.mods.isLeftButtonDown()))
    {
        // A pop-up click opens the editor's copy and paste menu for this button's pattern and
        // returns without calling the base, so the button is neither pressed nor selected; if no
        // editor is found, the click is still consumed.
        if (auto* editor = VxEditorAccess::findEditor (*this))
            editor->showSnapCopyPastePopMenu (patternIndex, *this);
        return;
    }
    // Any other click takes the normal press path, which selects the pattern.
    juce::TextButton::mouseDown (e);
}

PatternButtonPanel::PatternButtonPanel (juce::AudioProcessorValueTreeState& state)
{
    // Each button keeps its index twice: in patternIndex for the pop-up menu and in the onClick
    // capture for selection.
    for (int i = 0; i < numPatterns; ++i)
    {
        auto& b = buttons[(size_t) i];
        addAndMakeVisible (b);
        b.setRadioGroupId (1000);
        b.setButtonText (juce::String (i + 1));
        b.setLookAndFeel (look);
        b.setClickingTogglesState (true);
        b.setTooltip ("Pattern Snapshot: Changes the snapshot of step value pattern. Right click > copy&paste patterns");
        setPatternButtonColours (b, *theme);
        b.patternIndex = i;

        // The buttons form a 2 x 12 grid (see resize_guiBounds): the corner buttons 0, 11, 12 and
        // 23 each get their own joined-edge set, and the inner buttons of each row share one set
        // per row, so the grid draws as one block.
        int edges = 0;
        if (i == 0) edges = 10;
        else if (i == 11) edges = 9;
        else if (i == 12) edges = 6;
        else if (i == 23) edges = 5;
        else edges = i < 12 ? 11 : 7;
        b.setConnectedEdges (edges);
        b.onClick = [this, i] { patternClicked (i); };
    }

    setUpHiddenSlider (hiddenSlider);
    hiddenSlider.onValueChange = [this] { hiddenValueChanged(); };
    // Bound after onValueChange is set, so any value the attachment puts into the slider also
    // reaches hiddenValueChanged.
    setAttachment (state);
    setOpaque (true);
}

void PatternButtonPanel::setAttachment (juce::AudioProcessorValueTreeState& state)
{
    // The old attachment is released first, so only one attachment ever drives the hidden slider.
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, "ptrn_snap", hiddenSlider);
    // The slider value is truncated and clamped to a valid index, then that button is lit without
    // notification so patternClicked isn't called.
    currentPattern = juce::jlimit (0, numPatterns - 1, (int) hiddenSlider.getValue());
    buttons[(size_t) currentPattern].setToggleState (true, juce::dontSendNotification);
}

PatternButtonPanel::~PatternButtonPanel()
{
    attachment.reset();
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
}

void PatternButtonPanel::patternClicked (int index)
{
    // A click on the lit button, which stays lit in its radio group, changes nothing.
    if (index == currentPattern)
        return;
    // currentPattern is set before the slider moves, so the synchronous onValueChange sees the
    // same value and returns early; sendNotificationSync makes the attachment write the parameter
    // during this call.
    currentPattern = index;
    hiddenSlider.setValue ((double) index, juce::sendNotificationSync);
}

void PatternButtonPanel::hiddenValueChanged()
{
    // Reached when the parameter changes elsewhere: a value of 5.7 lights index 5 (button "6"),
    // and an out-of-range value is clamped to the first or last button.
    const int v = juce::jlimit (0, numPatterns - 1, (int) hiddenSlider.getValue());
    if (v == currentPattern)
        return;
    currentPattern = v;
    buttons[(size_t) v].setToggleState (true, juce::dontSendNotification);
}

void PatternButtonPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[5]);
}

void PatternButtonPanel::resized()
{
    resize_guiBounds();
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i].setBounds (buttonRects[i]);
}

void PatternButtonPanel::resize_guiBounds()
{
    if (getLocalBounds() == lastBounds)
        return;
    lastBounds = guiBounds = getLocalBounds();
    const int w1 = sizeLess2 (getWidth());
    // Twelve columns of 8.1% of the inner width each, two rows of half the height, centred by d:
    // width 502 gives w1 500, b 40 and d 10, so columns start at x 11 and the last ends at 491,
    // with the second row starting at y 1 + r.
    const int b = trunc (0.081f * (float) w1), r = trunc (0.5f * (float) getHeight());
    const int d = trunc (0.5f * (float) (w1 - 12 * b));
    for (int i = 0; i < 12; ++i)
    {
        buttonRects[(size_t) i] = { 1 + d + i * b, 1, b, r };
        buttonRects[(size_t) (12 + i)] = { 1 + d + i * b, 1 + r, b, r };
    }
}

//==============================================================================
PatternSectionButtonPanel::PatternSectionButtonPanel()
{
    const char* texts[] = { "1 - 16", "17 - 32", "33 - 48", "49 - 64" };
    // The end buttons and the two middle buttons get different joined edges, so the four stack as
    // one column.
    const int edges[] = { 8, 12, 12, 4 };
    for (int i = 0; i < 4; ++i)
    {
        auto& b = buttons[(size_t) i];
        addAndMakeVisible (b);
        b.setRadioGroupId (1000);
        b.setName ("section");
        b.setButtonText (texts[i]);
        b.setLookAndFeel (look);
        b.setClickingTogglesState (true);
        b.setTooltip ("Chainer Step Section  :  changes step sections of pattern chainer");
        setPatternButtonColours (b, *theme);
        b.setConnectedEdges (edges[i]);
        b.onClick = [this, i] { sectionClicked (i); };
    }
    // No attachment is made here; the page binds it through setAttachment, and until then the
    // hidden slider drives no parameter.
    setUpHiddenSlider (hiddenSlider);
    hiddenSlider.onValueChange = [this] { hiddenValueChanged(); };
}

PatternSectionButtonPanel::~PatternSectionButtonPanel()
{
    attachment.reset();
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
}

void PatternSectionButtonPanel::setAttachment (juce::AudioProcessorValueTreeState& state)
{
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, "ptrn_chn_sec", hiddenSlider);
    currentSection = juce::jlimit (0, 3, (int) hiddenSlider.getValue());
    buttons[(size_t) currentSection].setToggleState (true, juce::dontSendNotification);
    // Tells the page the bound section, so its step choosers and LED window match the stored value
    // right after binding.
    refreshPage();
}

void PatternSectionButtonPanel::sectionClicked (int index)
{
    // currentSection is set before the slider moves, so the synchronous hiddenValueChanged returns
    // early; the page is then refreshed here, even when the current section is clicked again.
    currentSection = index;
    hiddenSlider.setValue ((double) index, juce::sendNotificationSync);
    refreshPage();
}

void PatternSectionButtonPanel::hiddenValueChanged()
{
    // A value from the parameter, truncated and clamped to 0 to 3; the button is lit without
    // notification so sectionClicked isn't re-entered.
    const int s = juce::jlimit (0, 3, (int) hiddenSlider.getValue());
    if (s == currentSection)
        return;
    currentSection = s;
    buttons[(size_t) s].setToggleState (true, juce::dontSendNotification);
    refreshPage();
}

void PatternSectionButtonPanel::refreshPage()
{
    // Does nothing when the panel isn't inside a pattern page, for example before it has a parent.
    if (auto* page = findParentComponentOfClass<Vandra_Footer_PatternPanel>())
        page->sectionChanged (currentSection);
}

void PatternSectionButtonPanel::resized()
{
    resize_guiBounds();
    for (size_t j = 0; j < buttons.size(); ++j)
        buttons[j].setBounds (buttonRects[j]);
}

void PatternSectionButtonPanel::resize_guiBounds()
{
    if (getLocalBounds() == lastBounds)
        return;
    lastBounds = guiBounds = getLocalBounds();
    const int h1 = sizeLess2 (getHeight());
    // Four rows of 24.6% of the inner height, centred by d, each the full inner width: height 102
    // gives h1 100, b 24 and d 2, so the rows start at y 3, 27, 51 and 75.
    const int b = trunc (0.246f * (float) h1), d = trunc (0.5f * (float) (h1 - 4 * b));
    for (int j = 0; j < 4; ++j)
        buttonRects[(size_t) j] = { 1, 1 + d + j * b, sizeLess2 (getWidth()), b };
}

//==============================================================================
PatternChainerStepLed::PatternChainerStepLed (const juce::Value& chainerPosition)
{
    addAndMakeVisible (led);
    led.setLookAndFeel (look);
    led.setColour (juce::Label::backgroundColourId, juce::Colour (0xffff8000u));
    led.setInterceptsMouseClicks (false, false);
    // referTo shares the caller's value source, so a change written to the chainer position is
    // heard here.
    position.referTo (chainerPosition);
    position.addListener (this);
    setOpaque (true);
}

PatternChainerStepLed::~PatternChainerStepLed()
{
    position.removeListener (this);
    // The pending update is cancelled so handleAsyncUpdate can't run after destruction; animations
    // are cancelled without moving the LED to their end.
    cancelPendingUpdate();
    animator.cancelAllAnimations (false);
    led.setLookAndFeel (nullptr);
}

void PatternChainerStepLed::valueChanged (juce::Value&)
{
    // Changes may arrive faster than the message thread runs; they collapse into one pending
    // update, which reads the latest value.
    cancelPendingUpdate();
    triggerAsyncUpdate();
}

void PatternChainerStepLed::handleAsyncUpdate()
{
    const int v = position.getValue().toString().getIntValue();
    // Each section covers 16 steps: section 1 is steps 16 to 31, and step 20 lands in cell 4.
    const int first = 16 * section, end = first + 16;

    if (v >= first && v < end)
    {
        // The same step again leaves the LED where it is.
        if (v == lastStep)
            return;
        lastStep = v;
        // Running animations are finished first, then the old spot fades out over 10 ms and the
        // LED is sent to the new cell at full alpha with no travel time.
        animator.cancelAllAnimations (true);
        animator.fadeOut (&led, 10);
        animator.animateComponent (&led, cells[(size_t) (v % 16)], 1.0f, 0, false, 1.0, 1.0);
        return;
    }

    // Outside the shown section the LED fades out and is parked on cell 0 at zero alpha over 100
    // ms; lastStep is reset so the first step back in range always moves it.
    lastStep = -1;
    animator.cancelAllAnimations (true);
    animator.fadeOut (&led, 10);
    animator.animateComponent (&led, cells[0], 0.0f, 100, false, 1.0, 1.0);
}

void PatternChainerStepLed::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[5]);
}

void PatternChainerStepLed::resized()
{
    resize_guiBounds();
}

void PatternChainerStepLed::resize_guiBounds()
{
    // No cache here: the cells are rebuilt on every resize.
    guiBounds = getLocalBounds();
    // Sixteen equal cells across the width, truncated: width 320 gives 20 px cells, and 330 also
    // gives 20, leaving 10 px unused at the right.
    const int c = juce::jmax (0, trunc (0.0625f * (float) getWidth()));
    for (int i = 0; i < 16; ++i)
        cells[(size_t) i] = { i * c, 0, c, getHeight() };
}

//==============================================================================
juce::String Vandra_Footer_PatternPanel::midiNoteLabelText (int q)
{
    // Names the two octaves of select notes starting at octave q: q 0 gives "Pattern select with
    // midi notes C0~B1".
    return "Pattern select with midi notes" + juce::String (" C") + juce::String (q) + "~" + "B" + juce::String (q + 1);
}

Vandra_Footer_PatternPanel::Vandra_Footer_PatternPanel (juce::AudioProcessorValueTreeState& state,
                                                        const juce::Value& chainerPosition)
    : patternButtons (state), stepLed (chainerPosition)
{
    const auto& c = theme->colours;

    addAndMakeVisible (patternButtons);
    addAndMakeVisible (sectionPanel);
    addAndMakeVisible (caption);
    caption.setText ("CHAINER", juce::dontSendNotification);
    caption.setLookAndFeel (sectionLook);
    caption.setEditable (false);
    caption.setOpaque (true);
    caption.setColour (juce::Label::backgroundColourId, c[5]);
    caption.setColour (juce::Label::textColourId, c[0]);

    addAndMakeVisible (powerButton);
    powerButton.setButtonText ("Power");
    powerButton.setLookAndFeel (powerLook);
    powerButton.setClickingTogglesState (true);
    powerButton.setTooltip ("Pattern Chainer On/Off  :  toggles the pattern chainer on/off");
    powerButton.setColour (juce::TextButton::buttonOnColourId, c[5]);
    powerButton.setColour (juce::TextButton::buttonColourId, c[5]);
    powerButton.setColour (juce::TextButton::textColourOffId, c[13].darker (0.3f));
    powerButton.setColour (juce::TextButton::textColourOnId, c[0]);
    powerButton.onClick = [this] { powerClicked(); };

    addAndMakeVisible (syncButton);
    syncButton.setLookAndFeel (tickLook);
    syncButton.setButtonText ("SyncToHostPos");
    // The text and both tick colours use one colour, so the tick looks the same whether or not it
    // is enabled.
    for (auto id : { juce::ToggleButton::textColourId, juce::ToggleButton::tickColourId, juce::ToggleButton::tickDisabledColourId })
        syncButton.setColour (id, juce::Colour (0xffeae8d3u));
    syncButton.setTooltip ("Sync to Host On/Off  :  if this is active, pattern chainer will sync to host song position");

    auto setUpChooser = [&] (VxComboBox& box, const juce::String& tip) {
        addAndMakeVisible (box);
        box.setLookAndFeel (menuLook);
        box.setEditableText (false);
        box.setJustificationType (juce::Justification::centred);
        box.setScrollWheelEnabled (true);
        box.setOpaque (true);
        box.setColour (juce::ComboBox::backgroundColourId, c[13]);
        box.setColour (juce::ComboBox::textColourId, c[0]);
        box.setColour (juce::ComboBox::outlineColourId, c[13]);
        box.setTooltip (tip);
    };
    setUpChooser (incrementBox, "Chainer Step Inc Factor  :  ");
    // ComboBox item ids start at 1 because 0 means no selection; each id here matches the number
    // shown.
    incrementBox.addItem ("Every 16 step", 1);
    incrementBox.addItem ("Every 8 step", 2);
    incrementBox.addItem ("Every 4 step", 3);
    setUpChooser (startBox, "Start Position  :  set the start pos of pattern chainer");
    setUpChooser (sizeBox, "Step Size  :  set the step size of pattern chainer");
    for (int n = 1; n <= numChainSteps; ++n)
    {
        startBox.addItem ("Strt " + juce::String (n), n);
        sizeBox.addItem ("Size " + juce::String (n), n);
    }

    for (auto& box : stepBoxes)
    {
        addAndMakeVisible (box);
        box.setLookAndFeel (stepMenuLook);
        box.setEditableText (false);
        box.setJustificationType (juce::Justification::centred);
        box.setScrollWheelEnabled (true);
        box.setColour (juce::ComboBox::backgroundColourId, c[5]);
        box.setColour (juce::ComboBox::textColourId, c[0].brighter (0.1f));
        box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000u));
        // Each step chooser lists patterns 1 to 24, each with an id equal to its number.
        for (int p = 1; p <= 24; ++p)
            box.addItem (juce::String (p), p);
    }

    // Handlers are set before setChainAttachments, so start and size selections loaded by the
    // attachments also reach chainWindowChanged.
    startBox.onChange = [this] { chainWindowChanged(); };
    sizeBox.onChange = [this] { chainWindowChanged(); };

    setChainAttachments (state);

    addAndMakeVisible (stepLed);
    // The LED is added before powerClicked, so its visibility follows the bound power state from
    // the start.
    powerClicked();

    addAndMakeVisible (midiButton);
    midiButton.setButtonText ("Midi");
    midiButton.setLookAndFeel (midiLook);
    midiButton.setClickingTogglesState (true);
    midiButton.setTooltip ("If active, you can select the patterns with midi note inputs");
    midiButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffddddddu));
    midiButton.setColour (juce::TextButton::buttonColourId, c[5]);
    midiButton.setColour (juce::TextButton::textColourOffId, c[5].darker (0.85f));
    midiButton.setColour (juce::TextButton::textColourOnId, c[0]);
    midiButton.setOpaque (true);
    // The MIDI switch is bound here; its onClick only shows or hides the note label.
    midiAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, "ptrn_snapmidi", midiButton);
    midiButton.onClick = [this] { midiNoteLabel.setVisible (midiButton.getToggleState()); };

    // addChildComponent adds the label hidden; the lines below show it only while the MIDI switch
    // is on.
    addChildComponent (midiNoteLabel);
    midiNoteLabel.setLookAndFeel (nameLook);
    midiNoteLabel.setJustificationType (juce::Justification::centredLeft);
    midiNoteLabel.setColour (juce::Label::backgroundColourId, c[5]);
    midiNoteLabel.setColour (juce::Label::textColourId, c[0]);
    midiNoteLabel.setOpaque (true);
    midiNoteLabel.setText (midiNoteLabelText (VxHostOctave::currentOffset()), juce::dontSendNotification);
    midiNoteLabel.setVisible (midiButton.getToggleState());

    // Shows the step choosers for the section that the section panel already read from its
    // parameter.
    updateStepMenuVisible();
    setOpaque (true);
}

void Vandra_Footer_PatternPanel::setChainAttachments (juce::AudioProcessorValueTreeState& state)
{
    // Old attachments are deleted before new ones bind, so each control has one attachment at a
    // time.
    buttonAttachments.clear();
    comboAttachments.clear();
    using BA = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using CA = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    buttonAttachments.add (new BA (state, "ptrn_chn_onoff", powerButton));
    buttonAttachments.add (new BA (state, "ptrn_chn_sync", syncButton));
    comboAttachments.add (new CA (state, "ptrn_chn_inc", incrementBox));
    comboAttachments.add (new CA (state, "ptrn_chn_strt", startBox));
    comboAttachments.add (new CA (state, "ptrn_chn_size", sizeBox));
    // Step chooser n, counted from 1, binds to the parameter with that number: n 1 gives
    // "ptrn_chn_stpsnap1" on stepBoxes[0].
    for (int n = 1; n <= numChainSteps; ++n)
        comboAttachments.add (new CA (state, "ptrn_chn_stpsnap" + juce::String (n), stepBoxes[(size_t) n - 1]));
    // The section panel is bound last; it calls back sectionChanged, which updates the LED window
    // and the visible step choosers.
    sectionPanel.setAttachment (state);
}

void Vandra_Footer_PatternPanel::setAttachments (juce::AudioProcessorValueTreeState& state)
{
    patternButtons.setAttachment (state);
    setChainAttachments (state);
    midiAttachment.reset();
    midiAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, "ptrn_snapmidi", midiButton);
    // What depends on bound values (LED visibility, the note label, the visible step choosers) is
    // recomputed directly rather than left to click callbacks.
    powerClicked();
    midiNoteLabel.setVisible (midiButton.getToggleState());
    updateStepMenuVisible();
}

Vandra_Footer_PatternPanel::~Vandra_Footer_PatternPanel()
{
    // Attachments go first, before the children's looks are cleared; only direct children are
    // cleared here, because the sub-panels clear their own buttons.
    midiAttachment.reset();
    buttonAttachments.clear();
    comboAttachments.clear();
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

void Vandra_Footer_PatternPanel::powerClicked()
{
    // Reads the toggle after it has flipped; the LED is shown only while the chainer is on.
    const bool on = powerButton.getToggleState();
    stepLed.setVisible (on);
    stepLed.resetLastStep();
    // Queues handleAsyncUpdate so the LED is placed from the current position without waiting for
    // the next position change.
    if (on)
        stepLed.triggerAsyncUpdate();
}

void Vandra_Footer_PatternPanel::chainWindowChanged()
{
    // Both indices count from 0, with -1 for no selection; size index n highlights n + 1 steps.
    const int a = startBox.getSelectedItemIndex(), n = sizeBox.getSelectedItemIndex();
    // Every step chooser is dimmed to 10% first, then the chain window is raised to full alpha.
    for (auto& box : stepBoxes)
        box.setAlpha (0.1f);
    if (n >= 0)
        for (int k = 0; k <= n; ++k)
            stepBoxes[(size_t) (((a + k) % numChainSteps + numChainSteps) % numChainSteps)].setAlpha (1.0f);
    repaint();
}

void Vandra_Footer_PatternPanel::updateStepMenuVisible()
{
    const int s = sectionPanel.getCurrentSection();
    // Chooser k belongs to section k / 16: section 2 shows choosers 32 to 47 and hides the rest.
    for (int k = 0; k < numChainSteps; ++k)
        stepBoxes[(size_t) k].setVisible (k / 16 == s);
}

void Vandra_Footer_PatternPanel::sectionChanged (int section)
{
    stepLed.setSection (section);
    updateStepMenuVisible();
    // Repainted because paint numbers the cells from the current section.
    repaint();
}

void Vandra_Footer_PatternPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[5]);
    g.setColour (theme->colours[0].darker (0.15f));
    // All 32 cell outlines are stroked, and the 16 top cells are filled, in the same colour.
    g.strokePath (cellPath, juce::PathStrokeType (1.0f));
    for (int i = 0; i < 16; ++i)
        g.fillRect (cellRects[(size_t) i]);

    const int s = sectionPanel.getCurrentSection();
    g.setColour (theme->colours[13]);
    g.setFont (vxBoldFontAtPoints ("Bold", 0.75f * (float) cellRects[0].getHeight()));
    // The top cells show step numbers for the current section: section 1 shows 17 to 32.
    for (int i = 0; i < 16; ++i)
        g.drawFittedText (juce::String (16 * s + i + 1), cellRects[(size_t) i], juce::Justification::centred, 1, 0.5f);
}

void Vandra_Footer_PatternPanel::resized()
{
    resize_guiBounds();
    patternButtons.setBounds (patternPanelRect);
    midiButton.setBounds (midiRect);
    midiNoteLabel.setBounds (noteRect);
    caption.setBounds (captionRect);
    powerButton.setBounds (powerRect);
    syncButton.setBounds (syncRect);
    incrementBox.setBounds (chooserRects[0]);
    startBox.setBounds (chooserRects[1]);
    sizeBox.setBounds (chooserRects[2]);
    for (int k = 0; k < numChainSteps; ++k)
    {
        // The choosers of every section share the 16 lower cells, inset 1 px on each side; only
        // the current section's are visible.
        const auto cell = cellRects[(size_t) (16 + k % 16)];
        stepBoxes[(size_t) k].setBounds (cell.getX() + 1, cell.getY(), sizeLess2 (cell.getWidth()), cell.getHeight());
    }
    stepLed.setBounds (ledRect);
    sectionPanel.setBounds (sectionRect);
}

void Vandra_Footer_PatternPanel::resize_guiBounds()
{
    if (getLocalBounds() == lastBounds)
        return;
    lastBounds = guiBounds = getLocalBounds();
    const float W = (float) getWidth(), H = (float) getHeight();
    const int h = getHeight();

    // Pattern buttons, with the MIDI switch and its note label above them.
    const int f = trunc (0.065f * H), y965 = trunc (0.965f * H);
    // Example for 1000 x 100: P0 is {7, 6, 264, 90}, its top 27 px (31%) go to the MIDI strip, and
    // the pattern grid gets {7, 33, 264, 63}.
    const juce::Rectangle<int> P0 { trunc (0.007f * W), juce::jmin (f, y965), juce::jmax (0, trunc (0.27f * W) - f),
                                    juce::jmax (0, y965 - f) };
    const int m = juce::jmin (P0.getHeight(), trunc (0.31f * (float) P0.getHeight()));
    patternPanelRect = { P0.getX(), f + m, P0.getWidth(), P0.getHeight() - m };

    const juce::Rectangle<int> T { trunc (0.007f * W), trunc (0.038f * H), P0.getWidth(), m };
    const int l = P0.getWidth() <= 4 ? 0 : P0.getWidth() - 4, t = m <= 4 ? 0 : m - 4;
    const int o = juce::jmin (l, trunc (0.83f * (float) l)), a = trunc (0.1f * (float) (l - o));
    midiRect = { T.getX() + 2 + a, T.getY() + 2, juce::jmax (0, l - o - 2 * a), t };
    // Inside 2 px padding, the strip's inner width l gives 17% to the switch, centred with 10%
    // margins, and 83% less a fifth to the label: l 260 gives o 215 and a 4, so the switch is {13,
    // 5, 37, 23} and the label {54, 5, 172, 23}.
    noteRect = { T.getX() + 2 + l - o, T.getY() + 2, juce::jmax (0, o - trunc (0.2f * (float) o)), t };

    // Chainer caption, power and sync.
    const int B = juce::jmax (0, trunc (0.098f * W));
    const int x1 = patternPanelRect.getRight() + trunc (0.028f * (float) P0.getWidth());
    const int y10 = trunc (0.1f * H), y45 = trunc (0.45f * H);
    const juce::Rectangle<int> R { x1, juce::jmin (y10, y45), B, juce::jmax (0, y45 - y10) };
    const int e = juce::jmin (B, trunc (0.37f * (float) B)), g = juce::jmin (e, trunc (0.15f * (float) e));
    // The caption block is 9.8% of the width and spans 10% to 45% of the height; power takes its
    // right 37% less a small gap, and sync sits below: for 1000 x 100, caption {278, 10, 62, 35},
    // power {345, 10, 31, 35}, sync {278, 53, 98, 41}.
    captionRect = { x1, R.getY(), B - e, R.getHeight() };
    powerRect = { x1 + B - e + g, R.getY(), e - g, R.getHeight() };
    const int y94 = trunc (0.94f * H);
    const int y2 = juce::jmin (y94, R.getBottom() + juce::jmax (1, trunc (0.25f * (float) R.getHeight())));
    syncRect = { x1, y2, B, juce::jmax (0, y94 - y2) };

    // Increment over start and size.
    const int x2 = x1 + B + juce::jmax (1, trunc (0.15f * (float) (B - e)));
    const int w2 = juce::jmax (0, trunc (0.115f * W));
    const int top = trunc (0.13f * H), h3 = juce::jmax (0, h - 2 * top);
    // The band has 13% margins top and bottom; each chooser row is 45% of its height, with
    // increment at the top, full width, and start and size at the bottom, each 48% wide with a
    // small gap between them.
    const int h2 = juce::jmax (0, h3 - trunc (0.55f * (float) h3));
    const int halfW = juce::jmax (0, trunc (0.48f * (float) w2));
    chooserRects[0] = { x2, top, w2, h2 };
    chooserRects[1] = { x2, top + h3 - h2, halfW, h2 };
    chooserRects[2] = { x2 + w2 - halfW, top + h3 - h2, halfW, h2 };

    // Sixteen number cells over sixteen chooser cells.
    const int x948 = trunc (0.948f * W);
    const int x3 = juce::jmin (x948, x2 + w2 + juce::jmax (1, trunc (0.012f * W)));
    const int A = juce::jmax (0, x948 - x3);
    const int y3 = trunc (0.17f * H), h4 = juce::jmax (0, h - 2 * y3);
    // Cells are 1/16 of the space A, truncated, so up to 15 px stay unused: A 435 gives 27 px
    // cells covering 432 px.
    const int c = juce::jmax (0, trunc (0.0625f * (float) A));
    // The number row takes 37% of the band's height and the chooser row the rest: h4 66 gives 25
    // and 41.
    const int hn = juce::jmax (0, h4 - trunc (0.63f * (float) h4));
    cellPath.clear();
    for (int i = 0; i < 16; ++i)
    {
        cellRects[(size_t) i] = { x3 + i * c, y3, c, hn };
        cellRects[(size_t) (16 + i)] = { x3 + i * c, y3 + hn, c, juce::jmax (0, h4 - hn) };
    }
    // The outline path is rebuilt from the cell rectangles each time the layout changes.
    for (const auto& r : cellRects)
        cellPath.addRectangle (r);

    // The LED strip spans the 16 cells above the band, starting at y 2 (less when y3 is tiny) and
    // ending a pixel above the band: y3 17 gives y 2 and height 14.
    ledRect = { cellRects[0].getX(), juce::jmin (2, y3 - 1), cellRects[15].getRight() - cellRects[0].getX(),
                y3 < 3 ? 0 : y3 - 3 };

    const int x991 = trunc (0.991f * W);
    // The section selector runs from just after the cells to 99.1% of the width, clamped so its
    // width can't go negative, with 7% margins top and bottom.
    const int sx = juce::jmin (x991, cellRects[15].getRight() + juce::jmax (1, trunc (0.02f * (float) A)));
    const int y07 = trunc (0.07f * H);
    sectionRect = { sx, y07, juce::jmax (0, x991 - sx), juce::jmax (0, h - 2 * y07) };
}
