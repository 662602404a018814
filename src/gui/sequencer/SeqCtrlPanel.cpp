/*
 * Builds the sequencer control strip: a direction selector, start, size and speed choosers, groove
 * and accent knobs, a mono toggle, and buttons that open the arranger and tools panels of the
 * enclosing Vandra_UnitPanel. SeqDirButton keeps its radio buttons in step with an unshown slider
 * attached to "seq_dir". A click sets the slider, and every slider change, including one from the
 * parameter, comes back through an async update that toggles the matching button. setAttachment
 * binds every control to the parameter state once the panel exists; it also restores the mono mode
 * stored under "uistate" and pushes it to the editor after a delay. resize_guiBounds computes the
 * layout as fractions of the panel size, and resized applies it.
 */
#include "gui/sequencer/SeqCtrlPanel.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/Vandra_UnitPanel.h"
#include "core/PluginProcessor.h"

// Radio group 1000 switches the other buttons off when one turns on. The first button joins only
// on its right and the last only on its left, so the row draws as one strip.
SeqDirButton::SeqDirButton()
{
    for (int i = 0; i < texts.size(); ++i)
    {
        auto* b = buttons.add (new juce::TextButton (texts[i]));
        b->setRadioGroupId (1000);
        b->setClickingTogglesState (true);
        b->setLookAndFeel (&look);
        b->setTooltip ("Direction  :  sets the running direction of the sequencer");
        b->setColour (juce::TextButton::buttonOnColourId, theme->colours[13]);
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff909090u));
        b->setColour (juce::TextButton::textColourOffId, theme->colours[0]);
        b->setColour (juce::TextButton::textColourOnId, theme->colours[0]);
        b->addListener (this);
        int edges = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight;
        if (i == 0)
            edges = juce::Button::ConnectedOnRight;
        else if (i == texts.size() - 1)
            edges = juce::Button::ConnectedOnLeft;
        b->setConnectedEdges (edges);
        addAndMakeVisible (b);
    }
    // The slider is never added as a child; it only carries the parameter value for the
    // attachment.
    dirSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    dirSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    dirSlider.addListener (this);
    setOpaque (true);
}

// The pending update and the attachment go before the listener is removed, so no late callback
// reaches a half-destroyed object. The buttons point at the member look, so that pointer is
// cleared before the members are destroyed.
SeqDirButton::~SeqDirButton()
{
    cancelPendingUpdate();
    attachments.clear();
    dirSlider.removeListener (this);
    for (auto* b : buttons)
        b->setLookAndFeel (nullptr);
}

void SeqDirButton::setAttachment (juce::AudioProcessorValueTreeState& state)
{
    attachments.clear();
    attachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (state, "seq_dir", dirSlider));
    // Creating the attachment gives the slider the parameter's value. That value is truncated and
    // clamped to 0..5, and its button is set without notification, so no click handling follows;
    // for example, 3.0 selects button 3.
    current = juce::jlimit (0, 5, (int) dirSlider.getValue());
    buttons[current]->setToggleState (true, juce::dontSendNotification);
}

void SeqDirButton::buttonClicked (juce::Button* b)
{
    // The radio group also calls this for the button being switched off, and that call is ignored.
    if (! b->getToggleState())
        return;
    // The index is found by the button's text, so the texts must differ from one another.
    const int i = texts.indexOf (b->getButtonText());
    if (i >= 0 && i != current)
    {
        current = i;
        dirSlider.setValue ((double) i, juce::sendNotificationAsync);
    }
}

void SeqDirButton::sliderValueChanged (juce::Slider*)
{
    // Cancelling first merges a burst of changes into one update, which reads the latest value.
    cancelPendingUpdate();
    triggerAsyncUpdate();
}

void SeqDirButton::handleAsyncUpdate()
{
    const double v = dirSlider.getValue();
    if (! std::isfinite (v))
        return;
    // The value is truncated, and an index outside the buttons leaves the selection as it is.
    const int i = (int) v;
    if (i != current && i >= 0 && i < buttons.size())
    {
        current = i;
        buttons[i]->setToggleState (true, juce::dontSendNotification);
    }
}

void SeqDirButton::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[0]);
}

void SeqDirButton::resize_guiBounds()
{
    // The cached bounds skip the work when the size has not changed.
    if (getLocalBounds() == lastBounds)
        return;
    lastBounds = getLocalBounds();
    const int W = getWidth(), H = getHeight();
    // Each button gets a sixth of the width, truncated, and the leftover is split evenly on both
    // sides. For example, W = 100 gives w = 16 and left = 2, so the buttons start at x = 2, 18,
    // ..., 82.
    const int w = juce::jmax (0, (int) ((float) W * 0.16666667f));
    const int left = (int) ((float) (W - 6 * w) * 0.5f);
    for (int i = 0; i < 6; ++i)
        buttonRects[(size_t) i] = { left + i * w, 0, w, H };
}

void SeqDirButton::resized()
{
    resize_guiBounds();
    for (int i = 0; i < 6; ++i)
        buttons[i]->setBounds (buttonRects[(size_t) i]);
}

//==============================================================================
SeqCtrlPanel::SeqCtrlPanel()
{
    addAndMakeVisible (direction);

    auto setUpChooser = [this] (VxComboBox& c, const juce::String& tip)
    {
        c.setLookAndFeel (menuLook);
        c.setEditableText (false);
        c.setJustificationType (juce::Justification::centred);
        c.setScrollWheelEnabled (true);
        c.setColour (juce::ComboBox::backgroundColourId, theme->colours[13]);
        c.setColour (juce::ComboBox::textColourId, theme->colours[0]);
        c.setColour (juce::ComboBox::outlineColourId, theme->colours[0]);
        c.setTooltip (tip);
        addAndMakeVisible (c);
    };
    // Item ids start at 1 because a ComboBox treats id 0 as no selection.
    for (int i = 1; i <= 16; ++i)
        startChooser.addItem ("Strt " + juce::String (i), i);
    for (int i = 1; i <= 16; ++i)
        sizeChooser.addItem ("Size " + juce::String (i), i);
    for (int i = 1; i <= 4; ++i)
        speedChooser.addItem ("Spd /" + juce::String (i), i);
    setUpChooser (startChooser, "Start Pos  :  sets the start postion of the step sequencer");
    setUpChooser (sizeChooser, "Step Size  :  sets the step size of the step sequencer");
    setUpChooser (speedChooser, "Seq Speed  :  sets the running speed of the step sequencer");

    auto setUpKnob = [this] (juce::Slider& s, const juce::String& name, const juce::String& tip)
    {
        s.setName (name);
        s.setLookAndFeel (numberLook);
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
        // With stopAtEnd set, the knob sweeps 1.4π and leaves a 0.6π gap centred at the bottom.
        s.setRotaryParameters (juce::MathConstants<float>::pi * 1.3f, juce::MathConstants<float>::pi * 2.7f, true);
        s.setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
        s.setRange (0.0, 1.0, 0.01);
        s.setColour (juce::Slider::backgroundColourId, theme->colours[0]);
        s.setColour (juce::Slider::trackColourId, theme->colours[13]);
        s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff505050u));
        s.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff202020u));
        s.setTooltip (tip);
        addAndMakeVisible (s);
    };
    setUpKnob (grooveKnob, "Groove", "Groove Amount  :  sets the groove amount (0 to 150%)");
    setUpKnob (accentKnob, "Acc", "Accent Amount  :  sets the accent amount (0 to 100%)");

    monoButton.setLookAndFeel (monoLook);
    monoButton.setClickingTogglesState (true);
    monoButton.setTooltip ("Mono Voice Mode  :  turn on this, slicer becomes mono voice mode");
    monoButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff03a5a5u).darker (0.2f));
    monoButton.setColour (juce::TextButton::buttonColourId, theme->colours[13]);
    monoButton.setColour (juce::TextButton::textColourOffId, theme->colours[13].brighter (0.5f));
    monoButton.setColour (juce::TextButton::textColourOnId, theme->colours[0].brighter (0.2f));
    addAndMakeVisible (monoButton);

    arrangerButton.setButtonText ("arranger");
    arrangerButton.setName ("arranger");
    arrangerButton.setLookAndFeel (openLook);
    arrangerButton.setClickingTogglesState (true);
    arrangerButton.setTooltip ("Step Slice Arranger  :  opens the step slice arranger panel");
    arrangerButton.setColour (juce::TextButton::buttonOnColourId, theme->colours[13]);
    arrangerButton.setColour (juce::TextButton::buttonColourId, theme->colours[0]);
    arrangerButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff539388u).brighter (0.3f));
    arrangerButton.setColour (juce::TextButton::textColourOffId, theme->colours[13]);
    addAndMakeVisible (arrangerButton);

    toolsButton.setButtonText ("rnd");
    toolsButton.setName ("rnd");
    toolsButton.setLookAndFeel (openLook);
    toolsButton.setTooltip ("Rnd/SetAll/Rot/Dup Control Panel  :  opens the Rnd/SetAll/Rot/Dup panel");
    toolsButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff539388u).brighter (0.1f));
    toolsButton.setColour (juce::TextButton::buttonColourId, theme->colours[0]);
    toolsButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff202020u));
    toolsButton.setColour (juce::TextButton::textColourOffId, theme->colours[13]);
    addAndMakeVisible (toolsButton);

    // Only start and size define the step window; speed has no handler here.
    startChooser.onChange = [this] { windowChanged(); };
    sizeChooser.onChange = [this] { windowChanged(); };
    monoButton.onClick = [this]
    {
        // A click reaches the editor through the one-argument form, unlike the delayed push in
        // pushMonoMode.
        if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
            editor->setMonoMode (monoButton.getToggleState());
    };
    arrangerButton.onClick = [this] { arrangerToggled(); };
    toolsButton.onClick = [this] { toolsClicked(); };
    setOpaque (true);
}

SeqCtrlPanel::~SeqCtrlPanel()
{
    // Attachments are dropped before the controls lose their look-and-feel.
    sliderAttachments.clear();
    comboAttachments.clear();
    for (juce::Component* c : std::initializer_list<juce::Component*> { &startChooser, &sizeChooser, &speedChooser, &grooveKnob,
                                                                       &accentKnob, &monoButton, &arrangerButton, &toolsButton })
        c->setLookAndFeel (nullptr);
}

bool SeqCtrlPanel::storedMonoMode (juce::AudioProcessorValueTreeState& state)
{
    // The mode is stored as text, so "1" is on, while "0" or a missing property reads as 0 and is
    // off.
    const auto v = state.state.getChildWithName ("uistate").getProperty ("monomode").toString().getFloatValue();
    return v > 0.0f;
}

void SeqCtrlPanel::setAttachment (juce::AudioProcessorValueTreeState& state)
{
    direction.setAttachment (state);
    // Clearing first lets this be called again without stacking a second attachment on a control.
    sliderAttachments.clear();
    comboAttachments.clear();
    using SA = juce::AudioProcessorValueTreeState::SliderAttachment;
    using CA = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    sliderAttachments.add (new SA (state, "groove_amt", grooveKnob));
    sliderAttachments.add (new SA (state, "acc_amt", accentKnob));
    comboAttachments.add (new CA (state, "seq_strt", startChooser));
    comboAttachments.add (new CA (state, "seq_size", sizeChooser));
    comboAttachments.add (new CA (state, "seq_spd", speedChooser));

    // The restore does not notify, so onClick does not fire and it is not treated as a user click.
    // The SafePointer covers a panel deleted before the delay ends.
    monoButton.setToggleState (storedMonoMode (state), juce::dontSendNotification);
    juce::Timer::callAfterDelay (monoPushDelayMs, [safe = juce::Component::SafePointer<SeqCtrlPanel> (this)]
    {
        if (safe != nullptr)
            safe->pushMonoMode();
    });
}

void SeqCtrlPanel::pushMonoMode()
{
    // The stored mode goes to the engine once the editor has settled; it is no edit of the preset.
    if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
        editor->setMonoMode (monoButton.getToggleState(), false);
}

void SeqCtrlPanel::presetIsChanged (juce::AudioProcessorValueTreeState& state)
{
    // Only the button follows the preset here; the engine is not told.
    monoButton.setToggleState (storedMonoMode (state), juce::dontSendNotification);
}

void SeqCtrlPanel::windowChanged()
{
    // Both indices are zero-based, the same as the step numbers 1..16 minus one.
    const int start = startChooser.getSelectedItemIndex();
    const int size = sizeChooser.getSelectedItemIndex();
    // While the attachments are made the size list has no item yet; that call carries no window.
    if (start < 0 || size < 0)
        return;
    if (auto* unit = findParentComponentOfClass<Vandra_UnitPanel>())
        unit->setStepStrtSize (start, size);
}

void SeqCtrlPanel::arrangerToggled()
{
    if (auto* unit = findParentComponentOfClass<Vandra_UnitPanel>())
        unit->openCloseSliceArranger (arrangerButton.getToggleState());
}

void SeqCtrlPanel::toolsClicked()
{
    if (auto* unit = findParentComponentOfClass<Vandra_UnitPanel>())
        unit->openRndPanel();
}

void SeqCtrlPanel::resize_guiBounds()
{
    // A worked case with W = 1000 and H = 100: e = 12 and g = 10 give a title of {10, 12, 38, 76}.
    // The direction selector is {58, 13, 150, 75}. Choosers 62 wide start at x = 218, 287 and 356.
    // Knobs 89 wide sit at x = 428 and 528 with y = 18 and h = 65, and mono is 54 wide at x = 628.
    // Button cells are 150 wide at x = 700 and 850.
    const int W = getWidth(), H = getHeight();
    const float Wf = (float) W, Hf = (float) H;
    const int e = (int) (0.12f * Hf);
    const int y1 = e;
    const int h1 = juce::jmax (0, H - 2 * e);
    const int g = (int) (0.01f * Wf);
    titleRect = { g, y1, juce::jmax (0, (int) (0.05f * Wf) - e), h1 };

    const int o = juce::jmax (0, (int) (0.15f * Wf));
    const int x0 = 2 * g + titleRect.getWidth();
    // Drops the row by one pixel unless the row has no height.
    const int d = juce::jmin (1, h1);
    const int y2 = y1 + d;
    const int h2 = h1 - d;
    dirRect = { x0, y2, o, h2 };

    const float t = (float) o;
    const int a = juce::jmax (0, (int) (0.418f * t));
    const int p = juce::jmax (1, (int) (0.068f * t));
    const int q = juce::jmax (1, (int) (0.05f * t));
    const int x1 = x0 + o + p, x2 = x1 + a + q, x3 = x2 + a + q;
    startRect = { x1, y2, a, h2 };
    sizeRect = { x2, y2, a, h2 };
    speedRect = { x3, y2, a, h2 };

    const int r = juce::jmax (1, (int) (0.072f * t));
    const int s = juce::jmax (1, (int) (0.075f * t));
    const int m = (int) (0.07f * (float) h2);
    const int y3 = y2 + m;
    const int h3 = juce::jmax (0, h2 - 2 * m);
    const int k = juce::jmax (0, (int) (0.089f * Wf));
    const int x4 = x3 + a + r, x5 = x4 + k + s, x6 = x5 + k + s;
    grooveRect = { x4, y3, k, h3 };
    accentRect = { x5, y3, k, h3 };
    monoRect = { x6, y3, juce::jmax (0, (int) (0.61f * (float) k)), h3 };

    // The last 30% of the width is split into two equal cells for the arranger and tools buttons,
    // with a separator line at each cell's left edge.
    const int c = juce::jmin (W, (int) (0.7f * Wf));
    const int half = juce::jmax (0, (int) (0.5f * (float) juce::jmax (0, W - c)));
    cells.clear();
    cells.addWithoutMerging ({ c, 0, half, H });
    cells.addWithoutMerging ({ W - half, 0, half, H });

    separators.clear();
    separators.startNewSubPath ((float) c, 0.0f);
    separators.lineTo ((float) c, Hf);
    separators.startNewSubPath ((float) (c + half), 0.0f);
    separators.lineTo ((float) (c + half), Hf);
}

void SeqCtrlPanel::resized()
{
    resize_guiBounds();
    direction.setBounds (dirRect);
    grooveKnob.setBounds (grooveRect);
    accentKnob.setBounds (accentRect);
    monoButton.setBounds (monoRect);
    startChooser.setBounds (startRect);
    sizeChooser.setBounds (sizeRect);
    speedChooser.setBounds (speedRect);
    juce::TextButton* inCell[] = { &arrangerButton, &toolsButton };
    // Each button is inset by one pixel on each side, so the separator lines stay visible.
    for (int i = 0; i < cells.getNumRectangles() && i < 2; ++i)
    {
        const auto cell = cells.getRectangle (i);
        inCell[i]->setBounds (cell.getX() + 1, cell.getY(), juce::jmax (0, cell.getWidth() - 2), cell.getHeight());
    }
}

void SeqCtrlPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[0]);
    g.setColour (theme->colours[13]);
    // The font size follows the title height; "SEQ" is drawn at the top and "Control" at the
    // bottom, each on one line and squeezed to no less than half width.
    g.setFont (juce::Font ("SemiBold", 1.0f, juce::Font::bold).withPointHeight (0.36f * (float) titleRect.getHeight()));
    const auto text = titleRect.withTrimmedTop ((int) (0.02f * (float) titleRect.getHeight()));
    g.drawFittedText ("SEQ", text, juce::Justification::centredTop, 1, 0.5f);
    g.drawFittedText ("Control", text, juce::Justification::centredBottom, 1, 0.5f);
    g.setColour (theme->colours[13].brighter (0.1f));
    g.strokePath (separators, juce::PathStrokeType (1.7f));
}
