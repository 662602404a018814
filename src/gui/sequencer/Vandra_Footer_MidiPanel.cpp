/*
 * Builds the footer's MIDI trigger page from left to right: a caption, a power toggle, a
 * three-button mode selector, a description of the trigger notes and a three-octave keyboard. The
 * power and mode controls take their starting state from the "uistate" child of the processor
 * state without notifying anything. User clicks go to the editor found through VxEditorAccess, and
 * presetIsChanged repeats the read after a preset load. The keyboard hears the shared
 * MidiKeyboardState from any thread but only stores a changed flag, then redraws on the message
 * poll instead of on the framework's own timer. Each resized() first recomputes cached rectangles
 * in resize_guiBounds and then applies them.
 */
#include "gui/sequencer/Vandra_Footer_MidiPanel.h"
#include "gui/sequencer/VxEditorAccess.h"
#include "gui/sequencer/VxHostOctave.h"
#include "gui/base/VxCLAF_Base.h"

namespace
{
// Plain cast, so the fraction is dropped toward zero; every layout fraction below goes through it,
// which is how 99.6 px becomes 99.
inline int trunc (float v) { return (int) v; }

// Reads a property of the "uistate" child as text and parses it as a float, so callers compare a
// number whatever type the property was stored as.
float readUiNumber (juce::AudioProcessorValueTreeState& state, const char* key)
{
    return state.state.getChildWithName ("uistate").getProperty (key).toString().getFloatValue();
}
} // namespace

//==============================================================================
MidiTrigModeButtonPanel::MidiTrigModeButtonPanel()
{
    const auto& c = theme->colours;
    const char* tips[] = {
        "Mode 1  :  when receving midi note c2, the step seq starts running, and receiving c2 note while the step seq "
        "is running, the step seq will stop",
        "Mode 2  :  the step seq will continue running while c2 note is pressed",
        "Mode 3  :  you can trig each step of the step seq with midi note c3~d#4,  e.g. c3 trigs the step1, c#3 trigs "
        "the step2, d3 trigs the step3 and so on",
    };
    // The outer buttons join only on their inner side and the middle one on both sides, so the
    // three draw as one segmented control.
    const int edges[] = { juce::Button::ConnectedOnRight, juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight,
                          juce::Button::ConnectedOnLeft };

    for (int i = 0; i < 3; ++i)
    {
        auto& b = buttons[i];
        addAndMakeVisible (b);
        // All three share radio group 1000, so lighting one turns the others off; with clicking
        // toggling state, a click on the lit button leaves it lit and still calls modeClicked.
        b.setRadioGroupId (1000);
        b.setName ("section");
        b.setButtonText (juce::String (i + 1));
        b.setLookAndFeel (look);
        b.setClickingTogglesState (true);
        b.setColour (juce::TextButton::buttonOnColourId, c[0].brighter (0.1f));
        b.setColour (juce::TextButton::buttonColourId, c[13]);
        b.setColour (juce::TextButton::textColourOffId, c[0].darker (0.35f));
        b.setColour (juce::TextButton::textColourOnId, c[13]);
        b.setConnectedEdges (edges[i]);
        b.setTooltip (tips[i]);
        // The index is captured by value, so each button reports its own mode, 0 to 2.
        b.onClick = [this, i] { modeClicked (i); };
    }
    setOpaque (true);
}

MidiTrigModeButtonPanel::~MidiTrigModeButtonPanel()
{
    // Detaches each button from the shared look so no button still refers to it once the panel's
    // members are released.
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
}

void MidiTrigModeButtonPanel::setAttachment (juce::AudioProcessorValueTreeState& state)
{
    // Example: a stored "5" is clamped to mode 2, and text that isn't a number parses as 0, which
    // lights button "1".
    const auto text = state.state.getChildWithName ("uistate").getProperty ("miditrig_mode").toString();
    currentMode = juce::jlimit (0, 2, text.getIntValue());
    // dontSendNotification keeps onClick from firing, so showing the stored mode never sends it
    // back to the editor.
    buttons[currentMode].setToggleState (true, juce::dontSendNotification);
}

void MidiTrigModeButtonPanel::modeClicked (int index)
{
    // The local mode changes even when no editor is found above this panel; in that case nothing
    // is sent.
    currentMode = index;
    if (auto* editor = VxEditorAccess::findEditor (*this))
        editor->setMidiTrigMode ((float) index);
}

void MidiTrigModeButtonPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[5]);
}

void MidiTrigModeButtonPanel::resized()
{
    resize_guiBounds();
    for (int k = 0; k < 3; ++k)
        buttons[k].setBounds (buttonRects[k]);
}

void MidiTrigModeButtonPanel::resize_guiBounds()
{
    // Rectangles are only recomputed when the local bounds change; lastBounds starts with -1
    // sizes, which no local bounds match, so the first call always computes.
    if (getLocalBounds() == lastBounds)
        return;
    lastBounds = guiBounds = getLocalBounds();
    // A 1 px border is kept on each side; below 3 px there is no room and the inner size is 0.
    const int w1 = getWidth() < 3 ? 0 : getWidth() - 2, h1 = getHeight() < 3 ? 0 : getHeight() - 2;
    // Each button gets 33.2% of the inner width and d splits the leftover to centre the row: width
    // 302 gives w1 300, b 99 and d 1, so the buttons start at x 2, 101 and 200.
    const int b = juce::jmax (0, trunc (0.332f * (float) w1));
    const int d = trunc (0.5f * (float) (w1 - 3 * b));
    for (int k = 0; k < 3; ++k)
        buttonRects[k] = { 1 + d + k * b, 1, b, h1 };
}

//==============================================================================
void CustomKeyboardComp::drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                        bool, juce::Colour lineColour, juce::Colour textColour)
{
    // A key that isn't held gets a transparent fill, so only held keys are tinted with the
    // key-down overlay colour.
    g.setColour (isDown ? findColour (keyDownOverlayColourId) : juce::Colours::transparentWhite);
    g.fillRect (area);

    const auto text = getWhiteNoteText (midiNoteNumber);
    if (text.isNotEmpty())
    {
        const float h = area.getHeight();
        // The label band starts 75% down the key and stops 3% above its bottom: a 100 px key gives
        // th = 100 - 75 - 3 = 22, drawn from y 75 with a 17.6 pt font.
        const int th = juce::jmax (0, (int) h - trunc (0.75f * h) - trunc (0.03f * h));
        g.setColour (textColour);
        g.setFont (vxBoldFontAtPoints ("SemiBold", 0.8f * (float) th));
        g.drawFittedText (text, (int) area.getX(), (int) area.getY() + trunc (0.75f * h), (int) area.getWidth(), th,
                          juce::Justification::centredBottom, 1, 0.3f);
    }

    // Each key draws a separator on its own left edge only.
    if (! lineColour.isTransparent())
    {
        g.setColour (lineColour);
        g.fillRect (area.withWidth (1.0f));
        // The last key of the range also gets a closing line just past its right edge: for an area
        // from x 0 to 20, widening by 1 gives -1 to 21, and its right 1 px is 20 to 21.
        if (midiNoteNumber == getRangeEnd())
            g.fillRect (area.expanded (1.0f, 0.0f).removeFromRight (1.0f));
    }
}

CustomKeyboardComp::CustomKeyboardComp (juce::MidiKeyboardState& keyboardState)
    : juce::MidiKeyboardComponent (keyboardState, juce::KeyboardComponentBase::horizontalKeyboard),
      keyState (keyboardState)
{
    // The base class's refresh timer is stopped before polling starts, so keys are redrawn only
    // through pollMessageThread.
    refreshTimerMutable().stopTimer();
    // noteWatch only sets an atomic flag, which is all the work done on whatever thread changes
    // the keyboard state.
    keyState.addListener (&noteWatch);
    startPolling();
}

CustomKeyboardComp::~CustomKeyboardComp()
{
    // Polling stops first, then the listener is removed, so keyState keeps no pointer to noteWatch
    // once this object is gone.
    stopPolling();
    keyState.removeListener (&noteWatch);
}

// The framework's keyboard derives privately from its timer; the cast notation reaches an inaccessible base.
juce::Timer& CustomKeyboardComp::refreshTimerMutable()
{
    return *(juce::Timer*) static_cast<juce::MidiKeyboardComponent*> (this);
}

const juce::Timer& CustomKeyboardComp::refreshTimer() const
{
    return *(const juce::Timer*) static_cast<const juce::MidiKeyboardComponent*> (this);
}

// Called by the message poll. The visibility walk covers this keyboard and each ancestor that
// still has a parent, so the top-level component's own flag isn't checked; while hidden, the
// changed flag is left set.
void CustomKeyboardComp::pollMessageThread()
{
    // Only a keyboard on the page shown needs its keys redrawn; a hidden one catches up when shown again.
    for (juce::Component* c = this; c->getParentComponent() != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return;
    // exchange clears the flag and returns its old value in one step, so a note that changes
    // during the redraw sets it again and is drawn on the next poll; the flag starts true, so the
    // first visible poll always redraws through the base class's own timerCallback.
    if (noteWatch.changed.exchange (false))
        refreshTimerMutable().timerCallback();
}

MidiTrigKeyPanel::MidiTrigKeyPanel (juce::MidiKeyboardState& keyboardState) : keyboard (keyboardState)
{
    const auto& c = theme->colours;
    // The range always starts on a C and moves 12 notes per host octave offset: offset 0 gives
    // notes 48 to 83 (36 keys), and offset -1 gives 36 to 71.
    const int start = 48 + 12 * VxHostOctave::currentOffset();

    keyboard.setScrollButtonsVisible (false);
    keyboard.setAvailableRange (start, start + 35);
    keyboard.setBlackNoteLengthProportion (0.65f);
    // The keyboard takes clicks itself, but its child components, such as the scroll buttons
    // hidden above, get none.
    keyboard.setInterceptsMouseClicks (true, false);

    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, c[0]);
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, c[13]);
    keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, c[13].darker (0.1f));
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x00ddddddu));
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colour (0xff03a5a5u).brighter (0.2f));
    keyboard.setColour (juce::MidiKeyboardComponent::textLabelColourId, c[13]);
    keyboard.setColour (juce::KeyboardComponentBase::upDownButtonBackgroundColourId, juce::Colour (0x00ddddddu));
    keyboard.setColour (juce::KeyboardComponentBase::upDownButtonArrowColourId, juce::Colour (0x00ddddddu));
    keyboard.setColour (juce::MidiKeyboardComponent::shadowColourId, c[13]);

    addAndMakeVisible (keyboard);
    setOpaque (true);
}

void MidiTrigKeyPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[5]);
}

void MidiTrigKeyPanel::resized()
{
    resize_guiBounds();
    keyboard.setBounds (keyboardRect);
    // A range that starts on C spans 21 white keys, and 0.0454545 is just under 1/22: a 440 px
    // panel gives 19.99998, truncated to 19, so the keys take 399 px; the floor of 2 keeps a tiny
    // panel from getting zero-width keys.
    keyboard.setKeyWidth ((float) juce::jmax (2, (int) ((float) getWidth() * 0.0454545f)));
}

void MidiTrigKeyPanel::resize_guiBounds()
{
    if (getLocalBounds() == lastBounds)
        return;
    lastBounds = guiBounds = getLocalBounds();
    // 10% of the height is left free above and below: height 50 gives e 5 and a 40 px keyboard at
    // y 5.
    const int e = trunc (0.1f * (float) getHeight());
    keyboardRect = { 0, e, getWidth(), juce::jmax (0, getHeight() - 2 * e) };
}

//==============================================================================
Vandra_Footer_MidiPanel::Vandra_Footer_MidiPanel (juce::AudioProcessorValueTreeState& state,
                                                  juce::MidiKeyboardState& keyboardState)
    : keyPanel (keyboardState)
{
    const auto& c = theme->colours;

    // Shared set-up for the three labels: display only, opaque, on the panel background; the
    // captured colour reference is only used while the constructor runs.
    auto setUpLabel = [&] (juce::Label& label, juce::LookAndFeel& lf) {
        addAndMakeVisible (label);
        label.setLookAndFeel (&lf);
        label.setEditable (false);
        label.setOpaque (true);
        label.setColour (juce::Label::backgroundColourId, c[5]);
        label.setColour (juce::Label::textColourId, c[0]);
    };

    caption.setText ("MIDI TRIG", juce::dontSendNotification);
    setUpLabel (caption, *sectionLook);

    addAndMakeVisible (powerButton);
    powerButton.setButtonText ("Power");
    powerButton.setLookAndFeel (powerLook);
    powerButton.setClickingTogglesState (true);
    powerButton.setTooltip ("Midi Trig On/Off  :  toggles the midi trig mode on/off");
    powerButton.setColour (juce::TextButton::buttonOnColourId, c[5]);
    powerButton.setColour (juce::TextButton::buttonColourId, c[5]);
    powerButton.setColour (juce::TextButton::textColourOffId, c[13].darker (0.3f));
    powerButton.setColour (juce::TextButton::textColourOnId, c[0]);
    // Starts from the stored "miditrig_onoff" value, where any positive number means on, without a
    // notification, so powerClicked doesn't echo it to the editor.
    powerButton.setToggleState (readUiNumber (state, "miditrig_onoff") > 0.0f, juce::dontSendNotification);
    powerButton.onClick = [this] { powerClicked(); };

    modeCaption.setText ("Mode", juce::dontSendNotification);
    setUpLabel (modeCaption, *nameLook);

    addAndMakeVisible (modePanel);
    modePanel.setAttachment (state);

    // The trigger notes are named from the same host octave offset that MidiTrigKeyPanel uses for
    // its range.
    descriptionLabel.setText (descriptionText (VxHostOctave::currentOffset()), juce::dontSendNotification);
    setUpLabel (descriptionLabel, *descriptionLook);

    addAndMakeVisible (keyPanel);
    setOpaque (true);
}

Vandra_Footer_MidiPanel::~Vandra_Footer_MidiPanel()
{
    // Clears the look of each direct child before the shared looks are released; the mode panel's
    // own buttons are cleared by its destructor.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

juce::String Vandra_Footer_MidiPanel::descriptionText (int octaveOffset)
{
    // Example: offset 0 gives "C2 is used in Mode 1 and 2, ", a line break, then " C3~D#4 are used
    // in Mode 3"; offset -1 lowers each octave number by one.
    const int c = 2 + octaveOffset;
    return "C" + juce::String (c) + " is used in Mode 1 and 2, " + "\n" + " C" + juce::String (c + 1) + "~D#"
         + juce::String (c + 2) + " are used in Mode 3";
}

void Vandra_Footer_MidiPanel::presetIsChanged (juce::AudioProcessorValueTreeState& state)
{
    // Both controls are refreshed without notification, so a preset load is only shown and nothing
    // is sent back to the editor.
    powerButton.setToggleState (readUiNumber (state, "miditrig_onoff") > 0.0f, juce::dontSendNotification);
    modePanel.setAttachment (state);
}

void Vandra_Footer_MidiPanel::powerClicked()
{
    // clickingTogglesState flips the toggle before onClick runs, so the state read here is the new
    // one, sent as 1 or 0.
    if (auto* editor = VxEditorAccess::findEditor (*this))
        editor->setMidiTrigOnOff (powerButton.getToggleState() ? 1.0f : 0.0f);
}

void Vandra_Footer_MidiPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[5]);
}

void Vandra_Footer_MidiPanel::resized()
{
    resize_guiBounds();
    caption.setBounds (captionRect);
    powerButton.setBounds (powerRect);
    modeCaption.setBounds (modeCaptionRect);
    modePanel.setBounds (modePanelRect);
    descriptionLabel.setBounds (descriptionRect);
    keyPanel.setBounds (keyPanelRect);
}

void Vandra_Footer_MidiPanel::resize_guiBounds()
{
    if (getLocalBounds() == lastBounds)
        return;
    lastBounds = guiBounds = getLocalBounds();
    const float W = (float) getWidth(), H = (float) getHeight();

    const int y10 = trunc (0.1f * H), y48 = trunc (0.48f * H);
    // Traced for a 1000 x 100 panel: the caption starts 2% in and 10% down, is 10% wide and
    // reaches 48% down, giving {20, 10, 100, 38}.
    captionRect = { trunc (0.02f * W), juce::jmin (y10, y48), juce::jmax (0, trunc (0.1f * W)), juce::jmax (0, y48 - y10) };

    const int t = trunc (0.26f * (float) captionRect.getWidth());
    const int y91 = trunc (0.91f * H);
    // The power button sits a quarter of the caption height below it, inset by 26% of the caption
    // width on each side, and ends at 91% of the height; jmin and jmax keep a short panel from
    // giving it a negative height.
    const int y1 = juce::jmin (y91, captionRect.getBottom() + juce::jmax (1, trunc (0.25f * (float) captionRect.getHeight())));
    powerRect = { captionRect.getX() + t, y1, juce::jmax (0, captionRect.getWidth() - 2 * t), juce::jmax (0, y91 - y1) };

    const int mw = captionRect.getWidth() < 3 ? 0 : captionRect.getWidth() - 2;
    const int mh = captionRect.getHeight() < 3 ? 0 : captionRect.getHeight() - 2;
    // The mode caption follows after a gap of a quarter of the caption width and is 2 px smaller
    // than the caption each way: {145, 12, 98, 36} for 1000 x 100.
    modeCaptionRect = { captionRect.getRight() + juce::jmax (1, trunc (0.25f * (float) captionRect.getWidth())),
                        trunc (0.12f * H), mw, mh };

    const int y85 = trunc (0.85f * H);
    // The mode buttons start 12% of the mode caption's height below it and end at 85% of the panel
    // height: {145, 52, 98, 33} for 1000 x 100.
    const int y2 = juce::jmin (y85, modeCaptionRect.getBottom() + juce::jmax (1, trunc (0.12f * (float) modeCaptionRect.getHeight())));
    modePanelRect = { modeCaptionRect.getX(), y2, modeCaptionRect.getWidth(), juce::jmax (0, y85 - y2) };

    const int D = juce::jmax (1, trunc (0.05f * W));
    const int y06 = trunc (0.06f * H);
    // The description is 20% of the width, 5% after the mode caption, with 6% margins top and
    // bottom: {293, 6, 200, 88} for 1000 x 100.
    descriptionRect = { modeCaptionRect.getRight() + D, y06, juce::jmax (0, trunc (0.2f * W)),
                        juce::jmax (0, getHeight() - 2 * y06) };

    const int F = juce::jmax (1, trunc (0.03f * H));
    const int x99 = trunc (0.99f * W);
    // The keyboard runs from the same 5% gap after the description to 99% of the width, clamped so
    // its width can't go negative: {543, 3, 447, 94} for 1000 x 100.
    const int kx = juce::jmin (x99, descriptionRect.getRight() + D);
    keyPanelRect = { kx, F, juce::jmax (0, x99 - kx), juce::jmax (0, getHeight() - 2 * F) };
}
