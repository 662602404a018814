/*
 * Implements the footer's MAIN page and the meter container inside it. VxLevelMeterUnit shows the
 * processor's two meters and hands them to a time-slice thread it owns. As a message-poll client,
 * it moves a resting meter with a waiting signal to the front of that thread's queue, and its
 * destructor stops polling before the thread goes. Vandra_Footer_DefPanel styles labels, sliders
 * and buttons in loops over spec tables and binds five controls to parameters. It writes the lock
 * and slice-link switches straight to the processor found through the editor. Layout is computed
 * as fractions of the panel size and redone only when the bounds change.
 */
#include "gui/sequencer/Vandra_Footer_DefPanel.h"
#include "gui/sequencer/VxEditorAccess.h"
#include "core/VxMeter.h"

namespace
{
// Truncates toward zero rather than rounding: 0.53f * 40 is about 21.2 and gives 21.
inline int trunc (float v) { return (int) v; }
} // namespace

//==============================================================================
VxLevelMeterUnit::VxLevelMeterUnit (VxMeter& left, VxMeter& right)
    : meterL (left), meterR (right), meterThread (std::make_unique<juce::TimeSliceThread> ("Meter Thread"))
{
    for (auto* m : { &meterL, &meterR })
    {
        addAndMakeVisible (*m);
        // Clicks pass through the meters to this container.
        m->setInterceptsMouseClicks (false, false);
    }

    // The audio thread summarises every block while the meters are shown, so the thread can poll at the
    // display's pace without missing one.
    meterL.setCollecting (true);
    meterR.setCollecting (true);
    // A delay of 0 asks the thread to call each meter as soon as it runs.
    meterThread->addTimeSliceClient (&meterL, 0);
    meterThread->addTimeSliceClient (&meterR, 0);
    // Normal priority: the meters are display only and must never compete with the host's threads.
    meterThread->startThread (juce::Thread::Priority::normal);

    meterL.setBaseColor (theme->colours[0]);
    meterR.setBaseColor (theme->colours[0]);
    setOpaque (true);
    // From here on pollMessageThread may run, and the thread it uses is already started.
    startPolling();
}

VxLevelMeterUnit::~VxLevelMeterUnit()
{
    // Polling stops first because pollMessageThread dereferences meterThread, which is reset
    // below.
    stopPolling();
    // Never killed: a thread killed in the host's process aborts it. It only waits between short slices.
    meterThread->stopThread (-1);
    // Clients are removed only after the thread has stopped, so no slice is running on a meter
    // while it is dropped.
    meterThread->removeAllClients();
    meterThread.reset();
    // Collecting is switched off last, once the thread that reads the meters is gone.
    meterL.setCollecting (false);
    meterR.setCollecting (false);
    // The meters belong to the processor and outlive this container.
    removeChildComponent (&meterL);
    removeChildComponent (&meterR);
}

void VxLevelMeterUnit::pollMessageThread()
{
    // A meter is pushed only when it is both resting and holding a signal, so a silent output
    // leaves the thread idle. moveToFrontOfQueue also wakes the thread so it serves that meter
    // next.
    for (auto* m : { &meterL, &meterR })
        if (m->isResting() && m->hasPendingSignal())
            meterThread->moveToFrontOfQueue (m);
}

void VxLevelMeterUnit::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[5]);
}

void VxLevelMeterUnit::resized()
{
    resize_guiBounds();
    meterL.setBounds (leftBounds);
    meterR.setBounds (rightBounds);
}

void VxLevelMeterUnit::resize_guiBounds()
{
    guiBounds = getLocalBounds();
    // Keeps a 1-pixel border on each side. With a width of 42, w = 40 and l = 21, so the left
    // meter spans x 1 to 20 and the right one x 22 to 41. Each is 19 wide, with a 2-pixel gap
    // between them. jmax keeps a tiny panel from giving negative sizes.
    const int w = juce::jmax (0, getWidth() - 2), h = juce::jmax (0, getHeight() - 2);
    const int l = trunc (0.53f * (float) w);
    leftBounds = { 1, 1, w - l, h };
    rightBounds = { 1 + l, 1, w - l, h };
}

//==============================================================================
double Vandra_Footer_DefPanel::SnapSlider_Center::snapValue (double attemptedValue, juce::Slider::DragMode)
{
    // Only values strictly between 0.95 and 1.05 become exactly 1.0: 0.97 snaps, while 0.95 stays
    // as it is.
    return (attemptedValue > 0.95 && attemptedValue < 1.05) ? 1.0 : attemptedValue;
}

Vandra_Footer_DefPanel::Vandra_Footer_DefPanel (juce::AudioProcessorValueTreeState& state, VxMeter& left,
                                                VxMeter& right, bool sliceLink)
    : meterUnit (left, right)
{
    const auto& c = theme->colours;

    for (int i = 0; i < 3; ++i)
        nameLabels[i].setText (nameTexts[i], juce::dontSendNotification);
    sectionLabel.setText ("OUTPUT", juce::dontSendNotification);

    // Captures the theme colours by reference; every label is painted opaque on colour 5.
    auto setUpLabel = [&] (juce::Label& label, juce::LookAndFeel& look) {
        addAndMakeVisible (label);
        label.setEditable (false);
        label.setOpaque (true);
        label.setColour (juce::Label::backgroundColourId, c[5]);
        label.setColour (juce::Label::textColourId, c[0]);
        label.setLookAndFeel (&look);
    };
    for (auto& label : nameLabels)
        setUpLabel (label, *nameLook);
    setUpLabel (sectionLabel, *sectionLook);

    struct SliderSpec { juce::Slider* slider; const char* name; const char* tip; };
    const SliderSpec sliders[] = {
        { &widthSlider, "width", "Width  :  controls the stereo width of the main output" },
        { &gainSlider, "gain", "Gain  :  sets the gain level of the main output " },
        { &levelSlider, "level", "Level  :  sets the main output level" },
    };
    // Every slider gets the same style; the table supplies only its pointer, name and tooltip.
    for (const auto& s : sliders)
    {
        auto& sl = *s.slider;
        addAndMakeVisible (sl);
        sl.setName (s.name);
        sl.setTooltip (s.tip);
        sl.setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        sl.setLookAndFeel (knobLook);
        sl.setSliderStyle (juce::Slider::LinearHorizontal);
        sl.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
        sl.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
        sl.setRange (0.0, 1.0, 0.001);
        sl.setColour (juce::Slider::backgroundColourId, c[13].darker (0.3f));
        sl.setColour (juce::Slider::rotarySliderOutlineColourId, c[13]);
        sl.setColour (juce::Slider::trackColourId, c[0]);
        sl.setColour (juce::Slider::thumbColourId, c[0]);
        sl.setColour (juce::Slider::textBoxTextColourId, c[0]);
    }

    struct ButtonSpec { juce::TextButton* button; const char* text; const char* tip; };
    const ButtonSpec buttons[] = {
        { &limiterButton, "Limiter", "Limiter :  toggles the limiter on/off state" },
        { &fxBypassButton, "FX BYP", "FX Chain Bypass Button :  turn on this button, entire fx chain will be bypassed" },
    };
    for (const auto& b : buttons)
    {
        auto& bt = *b.button;
        addAndMakeVisible (bt);
        bt.setButtonText (b.text);
        bt.setLookAndFeel (limBypLook);
        bt.setOpaque (true);
        // Both buttons latch on click; their state comes from the parameter once setAttachments
        // binds them.
        bt.setClickingTogglesState (true);
        bt.setTooltip (b.tip);
        bt.setColour (juce::TextButton::buttonOnColourId, c[5]);
        bt.setColour (juce::TextButton::buttonColourId, c[5]);
        bt.setColour (juce::TextButton::textColourOffId, c[13].darker (0.3f));
        bt.setColour (juce::TextButton::textColourOnId, c[0]);
    }

    addAndMakeVisible (lockButton);
    lockButton.setButtonText ("Lock");
    lockButton.setLookAndFeel (lockLook);
    lockButton.setClickingTogglesState (true);
    lockButton.setTooltip ("Lock Button  :  if this is active, out parameters(width, gain, level, limiter, fx byp) will "
                           "ignore preset change");
    lockButton.setColour (juce::TextButton::buttonOnColourId, c[0]);
    lockButton.setColour (juce::TextButton::buttonColourId, c[13]);
    lockButton.setColour (juce::TextButton::textColourOffId, c[13].darker (0.3f));
    lockButton.setColour (juce::TextButton::textColourOnId, c[0]);
    // The lock has no parameter attachment; lockClicked copies its state to the processor.
    lockButton.onClick = [this] { lockClicked(); };

    addAndMakeVisible (sliceLinkButton);
    sliceLinkButton.setLookAndFeel (tickLook);
    sliceLinkButton.setButtonText ("Slice Point Add/Del > Step Slice Index");
    sliceLinkButton.setColour (juce::ToggleButton::textColourId, c[0]);
    sliceLinkButton.setColour (juce::ToggleButton::tickColourId, c[0]);
    sliceLinkButton.setColour (juce::ToggleButton::tickDisabledColourId, c[0]);
    sliceLinkButton.setTooltip ("Add/Del Slice Point > Step Slice Index On/Off  :  if this is active, when slice point "
                                "is added/deleted, step slice index will be changed along with it");
    sliceLinkButton.onClick = [this] { sliceLinkClicked(); };
    // Set without notification, so building the panel does not call sliceLinkClicked or save the
    // settings file.
    sliceLinkButton.setToggleState (sliceLink, juce::dontSendNotification);

    // Runs only after every control exists and is styled.
    setAttachments (state);

    // Added last, so the meters sit in front of the other children.
    addAndMakeVisible (meterUnit);
    setOpaque (true);
}

void Vandra_Footer_DefPanel::setAttachments (juce::AudioProcessorValueTreeState& state)
{
    // Old attachments are destroyed before new ones are made, so no control is bound twice and
    // calling this again rebinds all five.
    sliderAttachments.clear();
    buttonAttachments.clear();
    using SA = juce::AudioProcessorValueTreeState::SliderAttachment;
    using BA = juce::AudioProcessorValueTreeState::ButtonAttachment;
    sliderAttachments.add (new SA (state, "out_width", widthSlider));
    sliderAttachments.add (new SA (state, "out_gain", gainSlider));
    sliderAttachments.add (new SA (state, "out_lev", levelSlider));
    buttonAttachments.add (new BA (state, "out_limit", limiterButton));
    buttonAttachments.add (new BA (state, "out_fxbyp", fxBypassButton));
}

Vandra_Footer_DefPanel::~Vandra_Footer_DefPanel()
{
    // Attachments go first, while the controls they bind still exist.
    sliderAttachments.clear();
    buttonAttachments.clear();
    // Every child drops its look-and-feel before the shared look objects can be released.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

void Vandra_Footer_DefPanel::lockClicked()
{
    // Nothing happens when no processor is found for this component.
    if (auto* p = VxEditorAccess::findProcessor (*this))
        p->outLock = lockButton.getToggleState();
}

void Vandra_Footer_DefPanel::sliceLinkClicked()
{
    if (auto* p = VxEditorAccess::findProcessor (*this))
    {
        const bool on = sliceLinkButton.getToggleState();
        // Writes and saves only on a real change, so clicking back to the same state costs no file
        // write.
        if (on != p->sliceAddDelToIndex)
        {
            p->sliceAddDelToIndex = on;
            p->updateAndSaveSettingFile();
        }
    }
}

void Vandra_Footer_DefPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[5]);
}

void Vandra_Footer_DefPanel::resized()
{
    resize_guiBounds();
    sectionLabel.setBounds (sectionRect);
    lockButton.setBounds (lockRect);
    juce::Slider* sliders[] = { &widthSlider, &gainSlider, &levelSlider };
    for (int i = 0; i < 3; ++i)
    {
        sliders[i]->setBounds (sliderRects[i]);
        nameLabels[i].setBounds (nameRects[i]);
    }
    limiterButton.setBounds (buttonRects[0]);
    fxBypassButton.setBounds (buttonRects[1]);
    meterUnit.setBounds (meterRect);
    sliceLinkButton.setBounds (sliceLinkRect);
}

void Vandra_Footer_DefPanel::resize_guiBounds()
{
    // With unchanged bounds the rectangles are kept, and resized still applies them.
    if (getLocalBounds() == lastBounds)
        return;
    lastBounds = getLocalBounds();
    guiBounds = lastBounds;

    const float W = (float) getWidth(), H = (float) getHeight();
    const int w = getWidth(), h = getHeight();

    // "OUTPUT" and the lock below it.
    const int y10 = trunc (0.1f * H), y49 = trunc (0.49f * H);
    // With H = 100, the title spans y 10 to 49; jmin and jmax keep the position and size from
    // going negative on a tiny panel.
    sectionRect = { trunc (0.29f * W), juce::jmin (y10, y49), juce::jmax (0, trunc (0.085f * W)), juce::jmax (0, y49 - y10) };
    const int y90 = trunc (0.9f * H);
    // The lock starts below the title by a third of the title's height, at least 1 pixel, and
    // never lower than 90% of the height. With H = 100 it starts at 49 + 12 = 61 and is 29 high.
    const int lockTop = juce::jmin (y90, sectionRect.getBottom() + juce::jmax (1, trunc (0.325f * (float) sectionRect.getHeight())));
    lockRect = { sectionRect.getX(), lockTop, sectionRect.getWidth(), juce::jmax (0, y90 - lockTop) };

    // The three sliders with their names above them.
    const int x0 = trunc (0.29f * W) + juce::jmax (0, trunc (0.085f * W)) + juce::jmax (1, trunc (0.019f * W));
    // x0 starts after the title column plus a gap of at least 1 pixel, recomputing the title's
    // right edge from the same fractions.
    const int S = juce::jmax (0, trunc (0.11f * W)), E = trunc (0.02f * W);
    const int a = trunc (0.08f * H), ah = juce::jmax (0, h - 2 * a), b = a + ah;
    // t is 53% of the inner band measured from 0, not from a. With H = 100, a = 8, b = 92 and t =
    // 44, so each slider spans y 44 to 92 and its name y 8 to 43, one pixel above it.
    const int t = juce::jmin (b, trunc (0.53f * (float) ah));
    for (int i = 0; i < 3; ++i)
    {
        // Columns step by the slider width S plus the gap E.
        const int x = x0 + i * (S + E);
        sliderRects[i] = { x, t, S, juce::jmax (0, b - t) };
        nameRects[i] = { x, juce::jmin (a, t - 1), S, juce::jmax (0, t - 1 - a) };
    }

    // Limiter over FX BYP.
    const int bx = nameRects[2].getRight() + trunc (0.033f * W), bw = juce::jmax (0, trunc (0.095f * W));
    // The limiter sits at the top of the band plus a small gap L, and FX BYP ends at the band's
    // bottom. Both are Q high, which is 45% of what remains after the gap.
    const int M = trunc (0.13f * H), H2 = juce::jmax (0, h - 2 * M), L = juce::jmin (H2, trunc (0.01f * H));
    const int Q = juce::jmax (0, trunc (0.45f * (float) (H2 - L)));
    buttonRects[0] = { bx, M + L, bw, Q };
    buttonRects[1] = { bx, M + H2 - Q, bw, Q };

    // Meters at the right edge.
    const int Z = juce::jmax (0, trunc (0.06f * W));
    // The meter keeps a right margin of 6% of the width plus at least 2 pixels.
    const int mx = w - trunc (0.06f * W) - juce::jmax (2, trunc (0.025f * W));
    const int V = trunc (0.09f * H), H3 = juce::jmax (0, h - 2 * V);
    // The 1-pixel top inset shrinks to 0 when the band has no height, so the height never goes
    // below 0.
    meterRect = { mx, V + juce::jmin (1, H3), Z, H3 - juce::jmin (1, H3) };

    // The slice-link switch sits at the lower left, sized from the panel alone rather than from
    // the other rectangles.
    sliceLinkRect = { trunc (0.005f * W), trunc (0.61f * H), juce::jmax (0, trunc (0.24f * W)), juce::jmax (0, trunc (0.29f * H)) };
}
