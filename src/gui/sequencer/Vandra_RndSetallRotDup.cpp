/*
 * Builds four step tool panels shown side by side: randomize, set all, rotate and duplicate.
 * Vandra_TargetsPanel serves both randomize and rotate, chosen by its constructor flag. It sends
 * toggle and range changes to the enclosing Vandra_MainPanel under stepctrl property names. The
 * action buttons find the enclosing VandraAudioProcessorEditor and call its step methods. Every
 * panel derives from VxRndSetallRotDup_Base, whose updateFrame recomputes the frame only when the
 * bounds change and whose drawPanelFrame paints the shared frame and title.
 */
#include "gui/sequencer/Vandra_RndSetallRotDup.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/Vandra_MainPanel.h"
#include "gui/editor/Vandra_UnitPanel.h"

// Step kinds 0 to 9 index texts, rndKeys, rotKeys and maximum in the same order. Each list is
// built once, on the first call.
const juce::StringArray& VxStepKinds::texts()
{
    static const juce::StringArray t { "Slice", "OnOff", "Division", "Shape", "Reverse",
                                       "Pitch", "Prob", "Attack", "Gate", "Level" };
    return t;
}

const juce::StringArray& VxStepKinds::rndKeys()
{
    static const juce::StringArray k { "rndtarget_slice", "rndtarget_onoff", "rndtarget_div", "rndtarget_shape", "rndtarget_rev",
                                       "rndtarget_pitch", "rndtarget_prob", "rndtarget_atk", "rndtarget_gate", "rndtarget_lev" };
    return k;
}

const juce::StringArray& VxStepKinds::rotKeys()
{
    static const juce::StringArray k { "rot_slice", "rot_onoff", "rot_div", "rot_shape", "rot_rev",
                                       "rot_pitch", "rot_prob", "rot_atk", "rot_gate", "rot_lev" };
    return k;
}

float VxStepKinds::maximum (int kind)
{
    static const float m[] = { 35.0f, 1.0f, 7.0f, 51.0f, 1.0f, 96.0f, 1.0f, 1.0f, 1.0f, 2.0f };
    // maximum scales a 0 to 1 value to the kind's own range, and any kind outside 0 to 9 gets 1.
    return juce::isPositiveAndBelow (kind, 10) ? m[kind] : 1.0f;
}

bool VxStepKinds::stepped (int kind)
{
    // Kinds 0 to 5, Slice to Pitch, take whole values: valueToWrite rounds them and targetChosen
    // makes the value slider snap for them.
    return kind >= 0 && kind <= 5;
}

namespace
{
void styleAction (juce::TextButton& b, juce::LookAndFeel& look, juce::Colour off, const Vandra_Theme& theme)
{
    b.setLookAndFeel (&look);
    b.setColour (juce::TextButton::buttonOnColourId, theme.colours[13]);
    b.setColour (juce::TextButton::buttonColourId, off);
    b.setColour (juce::TextButton::textColourOnId, theme.colours[0].darker (0.6f));
    b.setColour (juce::TextButton::textColourOffId, theme.colours[0]);
}

void styleNumberBox (juce::Slider& s, juce::LookAndFeel& look, juce::Colour outline, const Vandra_Theme& theme)
{
    s.setLookAndFeel (&look);
    s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    s.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    // JUCE measures angles clockwise from twelve o'clock, so the arc spans 1.4π from lower left,
    // over the top, to lower right. This leaves a gap at the bottom, and true stops dragging at
    // the ends.
    s.setRotaryParameters (juce::MathConstants<float>::pi * 1.3f, juce::MathConstants<float>::pi * 2.7f, true);
    s.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    s.setColour (juce::Slider::backgroundColourId, juce::Colour (0x00000000u));
    s.setColour (juce::Slider::trackColourId, theme.colours[13]);
    s.setColour (juce::Slider::textBoxOutlineColourId, outline);
    s.setColour (juce::Slider::textBoxTextColourId, theme.colours[23]);
}

void styleChooser (VxComboBox& c, const Vandra_Theme& theme)
{
    c.setEditableText (false);
    c.setJustificationType (juce::Justification::centredLeft);
    c.setScrollWheelEnabled (true);
    // Alpha 0 makes the chooser background transparent.
    c.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x00505050u));
    c.setColour (juce::ComboBox::textColourId, theme.colours[23]);
    c.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xffccccccu));
}

VandraAudioProcessorEditor* editorOf (const juce::Component& c)
{
    // Returns nullptr when the component is not inside the editor, and every caller here checks
    // for that before use.
    return c.findParentComponentOfClass<VandraAudioProcessorEditor>();
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> r, juce::Colour colour)
{
    g.setColour (colour);
    // Text is 75% of the box height, and drawFittedText keeps one line, squeezing it to as little
    // as 30% of its normal width.
    g.setFont (juce::Font ("Bold", 1.0f, juce::Font::plain).withPointHeight (0.75f * (float) r.getHeight()));
    g.drawFittedText (text, r, juce::Justification::centred, 1, 0.3f);
}

// A zero-width or zero-height rectangle becomes one at 0,0, so a squeezed component does not keep
// a stray origin.
juce::Rectangle<int> orEmpty (juce::Rectangle<int> r) { return r.isEmpty() ? juce::Rectangle<int>() : r; }
} // namespace

//==============================================================================
bool VxRndSetallRotDup_Base::updateFrame()
{
    // Unchanged bounds return false, so callers keep their cached rectangles and skip layout.
    if (getLocalBounds() == lastBounds)
        return false;
    lastBounds = getLocalBounds();
    const float H = (float) getHeight();
    // The margin is 2% of the height, truncated: a 300-pixel-high panel gets a 6-pixel margin and
    // a title 11% of the remaining 288, about 31.7.
    const float m = (float) (int) (0.02f * H);
    frameRect = getLocalBounds().toFloat().reduced (m);
    frameRect.setSize (juce::jmax (0.0f, frameRect.getWidth()), juce::jmax (0.0f, frameRect.getHeight()));
    titleRect = frameRect.withHeight (0.11f * frameRect.getHeight());
    return true;
}

void VxRndSetallRotDup_Base::drawPanelFrame (juce::Graphics& g, juce::Rectangle<float> frame, juce::Rectangle<float> title,
                                             const juce::String& text, juce::Colour frameColour, juce::Colour titleColour)
{
    if (frame.isEmpty())
        return;
    const float e = 0.011f * frame.getWidth();
    juce::Path p;
    p.addRoundedRectangle (frame, 6.0f);
    // The inner rectangle starts e below the title and stays e inside the other three sides, with
    // sizes kept at zero or more.
    const juce::Rectangle<float> inner (frame.getX() + e, title.getBottom() + e, juce::jmax (0.0f, frame.getWidth() - 2.0f * e),
                                        juce::jmax (0.0f, frame.getBottom() - e - (title.getBottom() + e)));
    p.addRoundedRectangle (inner, 9.0f);
    // Even-odd filling turns the inner rectangle into a hole, so only the border band and the
    // title strip take the gradient.
    p.setUsingNonZeroWinding (false);
    g.setGradientFill (juce::ColourGradient (frameColour.brighter (0.1f), frame.getTopLeft(), frameColour.darker (0.3f),
                                             frame.getBottomRight(), false));
    g.fillPath (p);
    g.setColour (titleColour);
    g.setFont (juce::Font ("SemiBold", 1.0f, juce::Font::plain).withPointHeight (0.73f * title.getHeight()));
    g.drawFittedText (text, title.toNearestInt(), juce::Justification::centred, 1, 0.5f);
}

//==============================================================================
Vandra_TargetsPanel::Vandra_TargetsPanel (bool isRandom) : random (isRandom)
{
    const auto& keys = random ? VxStepKinds::rndKeys() : VxStepKinds::rotKeys();
    for (int i = 0; i < 10; ++i)
    {
        auto* t = toggles.add (new juce::ToggleButton (VxStepKinds::texts()[i]));
        // The component ID is the stepctrl property name: setState reads it and onClick sends it,
        // so the stored state and the toggle use the same key.
        t->setComponentID (keys[i]);
        t->setLookAndFeel (tickLook);
        for (auto id : { juce::ToggleButton::textColourId, juce::ToggleButton::tickColourId, juce::ToggleButton::tickDisabledColourId })
            t->setColour (id, theme->colours[23]);
        // t is owned by toggles, so it lives as long as the panel and this handler.
        t->onClick = [this, t]
        {
            if (auto* main = findParentComponentOfClass<Vandra_MainPanel>())
                main->stepCtrlStateHasChanged (t->getComponentID(), t->getToggleState() ? 1.0f : 0.0f);
        };
        addAndMakeVisible (t);
    }

    const auto actionColour = theme->colours[random ? 19 : 21];
    // Randomize passes Rnd as 0 and Reset as 1 to stepRndRst, while rotate passes < as 0 and > as
    // 1 to rotateStepValues.
    leftButton.setButtonText (random ? "Rnd" : "<");
    rightButton.setButtonText (random ? "Reset" : ">");
    for (auto* b : { &leftButton, &rightButton })
    {
        b->setName (b->getButtonText());
        styleAction (*b, *buttonLook, actionColour, *theme);
        addAndMakeVisible (b);
    }
    auto act = [this] (int which)
    {
        if (auto* editor = editorOf (*this))
        {
            if (random)
                editor->stepRndRst (which);
            else
                editor->rotateStepValues (which);
        }
        // The arrange panel is refreshed in a later async callback, after the click handler
        // returns, even when no editor was found.
        cancelPendingUpdate();
        triggerAsyncUpdate();
    };
    leftButton.onClick = [act] { act (0); };
    rightButton.onClick = [act] { act (1); };

    // Only the randomize panel shows the range slider. For rotate, sliderRect stays empty, so
    // resized gives the slider empty bounds.
    if (random)
    {
        styleNumberBox (rangeSlider, *numberLook, juce::Colour (0xff505050u), *theme);
        rangeSlider.setName ("RndRange");
        rangeSlider.setRange (0.0, 1.0, 0.01);
        rangeSlider.onValueChange = [this]
        {
            if (auto* main = findParentComponentOfClass<Vandra_MainPanel>())
                main->stepCtrlStateHasChanged ("rndrange", (float) rangeSlider.getValue());
        };
        addAndMakeVisible (rangeSlider);
    }
}

Vandra_TargetsPanel::~Vandra_TargetsPanel()
{
    cancelPendingUpdate();
    for (auto* t : toggles)
        t->setLookAndFeel (nullptr);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &rangeSlider, &leftButton, &rightButton })
        c->setLookAndFeel (nullptr);
}

void Vandra_TargetsPanel::setState (juce::AudioProcessorValueTreeState& state)
{
    const auto tree = state.state.getChildWithName ("stepctrl");
    for (auto* t : toggles)
        t->setToggleState ((float) tree.getProperty (t->getComponentID(), 0.0) > 0.0f, juce::dontSendNotification);
    if (random)
    {
        const double range = tree.getProperty ("rndrange", 1.0);
        // A missing range reads as 1, a non-finite one becomes 1, and any other value is clamped,
        // so 1.7 shows as 1.0.
        rangeSlider.setValue (std::isfinite (range) ? juce::jlimit (0.0, 1.0, range) : 1.0, juce::dontSendNotification);
    }
}

void Vandra_TargetsPanel::handleAsyncUpdate()
{
    // Does nothing when the panel is not inside a Vandra_UnitPanel.
    if (auto* unit = findParentComponentOfClass<Vandra_UnitPanel>())
        unit->updateArrangePanel();
}

void Vandra_TargetsPanel::resize_guiBounds()
{
    if (! updateFrame())
        return;
    const float W = frameRect.getWidth(), H = frameRect.getHeight();
    const float t = titleRect.getHeight();
    const int ax = juce::roundToInt (frameRect.getX() + 0.03f * W);
    const int aw = juce::roundToInt (W - 0.06f * W);
    const float y0 = frameRect.getY() + t + juce::jmax (1.0f, 0.3f * t);
    const int ay = juce::roundToInt (y0);
    const int ah = juce::jmax (0, juce::roundToInt (0.69f * H - y0));
    // Toggles fill two columns of five, each half of aw wide, with 1 pixel between rows. With aw
    // 200 and ah 100, cw is 100 and ch is 19, so toggle 7 sits in the right column at ay + 40.
    const int cw = (int) (0.5f * (float) aw), ch = (int) (0.19f * (float) ah);
    toggleCells.clear();
    for (int i = 0; i < 10; ++i)
    {
        const int row = i % 5;
        toggleCells.addWithoutMerging ({ ax + (i < 5 ? 0 : cw), ay + row * (ch + 1), cw, ch });
    }
    const int fullH = getHeight();
    int rowTop;
    if (random)
    {
        // This is the bottom of the fifth toggle row; the range slider goes below it and is 10% of
        // the panel height tall.
        const int fifthBottom = ay + 4 * (ch + 1) + ch;
        const int inset = (int) (0.07f * (float) aw);
        sliderRect = { ax + inset, fifthBottom + juce::jmax (1, (int) (0.08f * (float) ah)), aw - 2 * inset, (int) (0.1f * (float) fullH) };
        // Clamped so the buttons never start below the bottom edge at 94% of the height, or 91%
        // for rotate, which keeps their height at zero or more.
        rowTop = juce::jmin (sliderRect.getBottom() + juce::jmax (1, (int) (0.09f * (float) ah)), (int) (0.94f * (float) fullH));
    }
    else
    {
        rowTop = juce::jmin (ay + ah + juce::jmax (1, (int) (0.13f * (float) ah)), (int) (0.91f * (float) fullH));
    }
    const int bottom = (int) ((random ? 0.94f : 0.91f) * (float) fullH);
    const int q = (int) ((random ? 0.05f : 0.1f) * (float) aw);
    const int w2 = aw - 2 * q;
    const int bw = (int) (0.45f * (float) w2);
    buttonCells.clear();
    buttonCells.addWithoutMerging ({ ax + q, rowTop, bw, bottom - rowTop });
    // The second button is flush with the right end of w2. With aw 200 in random mode, q is 10, w2
    // is 180 and bw is 81, so the buttons start at ax + 10 and ax + 109.
    buttonCells.addWithoutMerging ({ ax + q + w2 - bw, rowTop, bw, bottom - rowTop });
}

void Vandra_TargetsPanel::resized()
{
    // When resize_guiBounds returns early, the cells from the last size are applied again.
    resize_guiBounds();
    for (int i = 0; i < 10; ++i)
        toggles[i]->setBounds (orEmpty (toggleCells.getRectangle (i)));
    rangeSlider.setBounds (orEmpty (sliderRect));
    leftButton.setBounds (orEmpty (buttonCells.getRectangle (0)));
    rightButton.setBounds (orEmpty (buttonCells.getRectangle (1)));
}

void Vandra_TargetsPanel::paint (juce::Graphics& g)
{
    drawPanelFrame (g, frameRect, titleRect, random ? "RANDOMIZE" : "ROTATE", theme->colours[random ? 19 : 21], theme->colours[0]);
}

//==============================================================================
Vandra_SetallPanel::Vandra_SetallPanel()
{
    for (int i = 0; i < 10; ++i)
        targetChooser.addItem (VxStepKinds::texts()[i], i + 1);
    styleChooser (targetChooser, *theme);
    targetChooser.setTooltip ("Set All Target  :  sets the target parameter of set all action");
    targetChooser.onChange = [this] { targetChosen(); };
    addAndMakeVisible (targetChooser);

    styleNumberBox (valueSlider, *numberLook, juce::Colour (0xffccccccu), *theme);
    valueSlider.setRange (0.0, 1.0, 0.0);
    valueSlider.setTooltip ("this value will be applied to target prameter values");
    addAndMakeVisible (valueSlider);

    styleAction (setButton, *buttonLook, theme->colours[20], *theme);
    setButton.setTooltip ("Set  :  triggers set all action");
    setButton.onClick = [this]
    {
        const int kind = targetChooser.getSelectedItemIndex();
        // With no target chosen the index is -1 and the click does nothing.
        if (kind < 0 || kind > 9)
            return;
        const double v = valueSlider.getValue();
        // The value sent is the slider's 0 to 1 setting, clamped, and a non-finite value is not
        // sent.
        if (auto* editor = editorOf (*this); editor != nullptr && std::isfinite (v))
            editor->setAll (kind, (float) juce::jlimit (0.0, 1.0, v));
    };
    addAndMakeVisible (setButton);
}

Vandra_SetallPanel::~Vandra_SetallPanel()
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &valueSlider, &setButton })
        c->setLookAndFeel (nullptr);
}

void Vandra_SetallPanel::targetChosen()
{
    const int kind = targetChooser.getSelectedItemIndex();
    valueSlider.setName (kind >= 0 ? VxStepKinds::texts()[kind] : juce::String());
    // Stepped kinds move in their own steps, so the box shows exactly the value that "Set" writes.
    const double interval = kind >= 0 && VxStepKinds::stepped (kind) ? 1.0 / (double) VxStepKinds::maximum (kind) : 0.0;
    valueSlider.setRange (0.0, 1.0, interval);
    valueSlider.repaint();
}

float Vandra_SetallPanel::valueToWrite() const
{
    const int kind = targetChooser.getSelectedItemIndex();
    if (kind < 0)
        return 0.0f;
    // Example: Division, with maximum 7, at 0.6 gives 4.2, which rounds to 4. Attack at 0.6 stays
    // 0.6, and with no target the result is 0.
    const float v = (float) valueSlider.getValue() * VxStepKinds::maximum (kind);
    return VxStepKinds::stepped (kind) ? (float) juce::roundToInt (v) : v;
}

void Vandra_SetallPanel::resize_guiBounds()
{
    if (! updateFrame())
        return;
    const float W = frameRect.getWidth(), t = titleRect.getHeight();
    const int H = getHeight();
    const int x = juce::roundToInt (frameRect.getX() + 0.08f * W), w = juce::roundToInt (W - 0.16f * W);
    const float y0 = frameRect.getY() + t + juce::jmax (1.0f, 0.51f * t);
    // Example: ch 200 gives r 20, s 32 and g 7, so target label, chooser, value label, slider and
    // button start 0, 27, 75, 102 and 156 pixels down, and the button is 34 high.
    const int ch = juce::jmax (0, juce::roundToInt ((float) (int) (0.95f * (float) H) - y0));
    const int r = (int) (0.1f * (float) ch), s = (int) (0.16f * (float) ch);
    const int g = juce::jmax (1, (int) (0.38f * (float) r));
    // y0 is capped at 95% of the height so the stack never starts below that line.
    int y = juce::roundToInt (juce::jmin (y0, (float) (int) (0.95f * (float) H)));
    targetLabel = { x, y, w, r };
    y += r + g;
    chooserRect = { x, y, w, s };
    y += s + juce::jmax (1, (int) (0.5f * (float) s));
    valueLabel = { x, y, w, r };
    y += r + g;
    sliderRect = { x, y, w, s };
    y += s + juce::jmax (1, (int) (0.7f * (float) s));
    buttonRect = { x, y, w, (int) (0.17f * (float) ch) };
}

void Vandra_SetallPanel::resized()
{
    resize_guiBounds();
    targetChooser.setBounds (orEmpty (chooserRect));
    valueSlider.setBounds (orEmpty (sliderRect));
    setButton.setBounds (orEmpty (buttonRect));
}

void Vandra_SetallPanel::paint (juce::Graphics& g)
{
    drawPanelFrame (g, frameRect, titleRect, "SET ALL", theme->colours[20], theme->colours[0]);
    drawLabel (g, "Target", targetLabel, theme->colours[23]);
    drawLabel (g, "Value", valueLabel, theme->colours[23]);
}

//==============================================================================
Vandra_DupPanel::Vandra_DupPanel()
{
    for (int i = 2; i <= 8; ++i)
        sizeChooser.addItem (juce::String (i), i - 1);
    styleChooser (sizeChooser, *theme);
    addAndMakeVisible (sizeChooser);
    styleAction (trigButton, *buttonLook, theme->colours[22], *theme);
    trigButton.onClick = [this]
    {
        if (auto* editor = editorOf (*this))
            editor->dupStepState (sizeChooser.getSelectedItemIndex() + 2);
        // The selection is cleared after each trigger, so a press with nothing chosen passes -1 +
        // 2, that is 1.
        sizeChooser.setSelectedId (0, juce::sendNotificationAsync);
    };
    addAndMakeVisible (trigButton);
}

Vandra_DupPanel::~Vandra_DupPanel()
{
    trigButton.setLookAndFeel (nullptr);
}

void Vandra_DupPanel::resize_guiBounds()
{
    if (! updateFrame())
        return;
    const float W = frameRect.getWidth(), t = titleRect.getHeight();
    const int H = getHeight();
    const int x = juce::roundToInt (frameRect.getX() + 0.08f * W), w = juce::roundToInt (W - 0.16f * W);
    const float y0 = frameRect.getY() + t + juce::jmax (1.0f, 0.51f * t);
    const int ch = juce::jmax (0, juce::roundToInt ((float) (int) (0.95f * (float) H) - y0));
    const int l = (int) (0.13f * (float) ch), z = (int) (0.15f * (float) ch);
    // Unlike the set all panel, this stack starts at a fixed 29% of the panel height, not below
    // the title. The label is 13% of ch, the chooser 15% and the button 19%.
    int y = (int) (0.29f * (float) H);
    sizeLabel = { x, y, w, l };
    y += l + juce::jmax (1, (int) (0.38f * (float) l));
    chooserRect = { x, y, w, z };
    y += z + juce::jmax (1, (int) (0.7f * (float) z));
    buttonRect = { x, y, w, (int) (0.19f * (float) ch) };
}

void Vandra_DupPanel::resized()
{
    resize_guiBounds();
    sizeChooser.setBounds (orEmpty (chooserRect));
    trigButton.setBounds (orEmpty (buttonRect));
}

void Vandra_DupPanel::paint (juce::Graphics& g)
{
    drawPanelFrame (g, frameRect, titleRect, "DUPLICATE", theme->colours[22], theme->colours[0]);
    drawLabel (g, "Size", sizeLabel, theme->colours[23]);
}

//==============================================================================
Vandra_RndSetallRotDup::Vandra_RndSetallRotDup (juce::AudioProcessorValueTreeState& state)
{
    setComponentID ("step-tools");
    for (juce::Component* c : std::initializer_list<juce::Component*> { &rndPanel, &setallPanel, &rotPanel, &dupPanel })
        addAndMakeVisible (c);
    // Both targets panels take their initial toggle and range values from the stepctrl tree here.
    rndPanel.setState (state);
    rotPanel.setState (state);
}

void Vandra_RndSetallRotDup::resize_guiBounds()
{
    const int W = getWidth(), H = getHeight();
    // Four pixels come off the width, and widths under 5 give c 0, which makes every place
    // zero-wide so orEmpty hides the panels.
    const int c = W < 5 ? 0 : W - 4;
    const int d = (int) (0.02f * (float) c), e = (int) (0.23f * (float) c);
    const int h = H < 5 ? 0 : H - 4;
    // Four panels of 23% and three gaps of 2% fill 98% of c, and the rest is split between both
    // sides. With W 1004, c is 1000, d 20, e 230 and x 10, so the panels start at 10, 260, 510 and
    // 760.
    int x = (int) ((float) (c - 3 * d - 4 * e) * 0.5f);
    places.clear();
    for (int i = 0; i < 4; ++i, x += e + d)
        places.addWithoutMerging ({ x, 2, e, h });
}

void Vandra_RndSetallRotDup::resized()
{
    resize_guiBounds();
    juce::Component* panels[] = { &rndPanel, &setallPanel, &rotPanel, &dupPanel };
    for (int i = 0; i < 4; ++i)
        panels[i]->setBounds (orEmpty (places.getRectangle (i)));
}

void Vandra_RndSetallRotDup::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[13].darker (0.5f));
}
