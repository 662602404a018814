/*
 * Implements the shared effect panel around a list of Setting records that each panel registers.
 * setAttachment binds each plain setting to its parameter. getStateValueTree and
 * loadStateFromValueTree write and read the same settings as a tree of numbers. The on/off switch
 * is registered first and enables or disables the knobs on every click and after every attach.
 * Layout runs frame first (layoutFrame), then the knob grid (layoutSixCells), and resized then
 * places the registered children in their cells.
 */
#include "gui/fx/VxFxPanelBase.h"
#include "gui/fx/VxPresetFiles.h"

VxFxPanelBase::VxFxPanelBase() = default;

VxFxPanelBase::~VxFxPanelBase()
{
    // The attachments go before the switch's look is cleared, and before any control they watch is
    // destroyed.
    releaseAttachments();
    onoffButton.setLookAndFeel (nullptr);
}

void VxFxPanelBase::releaseAttachments()
{
    sliderAttachments.clear();
    buttonAttachments.clear();
}

void VxFxPanelBase::setPanelIdentity (juce::String title, juce::String type, int accent, const juce::String& onoffId)
{
    panelTitle = std::move (title);
    treeType = std::move (type);
    accentIndex = accent;
    // The switch is a saved setting too, and its ID serves as both the tree key and the parameter
    // ID.
    addSetting (onoffId, onoffButton);
}

void VxFxPanelBase::addKnob (juce::Slider& knob, const juce::String& id, const juce::String& label,
                             const juce::String& tooltip, bool bipolar, int cellIndex)
{
    const auto accent = accentColour();
    if (bipolar)
        createFxKnob (knob, *fxKnobBiLook, label, tooltip, true, accent);
    else
        createFxKnob (knob, *fxKnobLook, label, tooltip, false, accent);
    addSetting (id, knob);
    knobsToEnable.push_back (&knob);
    // With a negative cellIndex the knob is not placed by resized; the panel must position it
    // itself.
    if (cellIndex >= 0)
        cellChildren.push_back ({ &knob, cellIndex });
}

void VxFxPanelBase::makeOptionSwitch (juce::TextButton& button, const juce::String& name, const juce::String& tooltip)
{
    addAndMakeVisible (button);
    button.setName (name);
    button.setLookAndFeel (&fxButtonLook);
    button.setClickingTogglesState (true);
    button.setTooltip (tooltip);
    // The switch shows the theme's base colour when on and the panel's accent when off.
    button.setColour (juce::TextButton::buttonOnColourId, theme->colours[0]);
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff121212u));
    button.setColour (juce::TextButton::buttonColourId, accentColour());
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff121212u));
}

void VxFxPanelBase::finishPanel()
{
    createFxOnOffBUtton (onoffButton, *fxOnOffLook);
    onoffButton.onClick = [this] { onoffButtonClicked(); };
    setOpaque (true);
}

juce::ValueTree VxFxPanelBase::getStateValueTree()
{
    // A panel without a tree type returns defaultStateTree as it is, whatever it holds.
    if (treeType.isEmpty())
        return defaultStateTree;

    juce::ValueTree tree (treeType);
    for (const auto& s : settings)
    {
        // The value is taken from the get function if there is one, else from the button as 1 or
        // 0, else from the slider. A setting with none of these stores 0.
        double v = 0.0;
        if (s.get)
            v = s.get();
        else if (s.button != nullptr)
            v = s.button->getToggleState() ? 1.0 : 0.0;
        else if (s.slider != nullptr)
            v = s.slider->getValue();
        tree.setProperty (s.treeKey, v, nullptr);
    }
    return tree;
}

void VxFxPanelBase::loadStateFromValueTree (juce::ValueTree tree)
{
    // An invalid tree leaves every control unchanged.
    if (! tree.isValid())
        return;

    for (const auto& s : settings)
    {
        double v = 0.0;
        const bool usable = vxpreset::parseNumber (tree.getProperty (s.treeKey), v);

        if (s.set)
        {
            // A custom setter receives the number unclamped, with a flag that says whether the
            // parameter default was used instead.
            s.set (usable ? v : parameterDefault (s.paramId), ! usable);
            continue;
        }

        // For example 1.4 becomes 1.0, and a missing key gives the parameter default (0 while
        // unattached). Any value above 0 turns a button on.
        v = usable ? juce::jlimit (0.0, 1.0, v) : parameterDefault (s.paramId);
        if (s.button != nullptr)
            s.button->setToggleState (v > 0.0, juce::sendNotification);
        else if (s.slider != nullptr)
            s.slider->setValue (v, juce::sendNotificationSync);
    }
}

double VxFxPanelBase::parameterDefault (const juce::String& paramId) const
{
    if (attachedState != nullptr)
        if (auto* p = attachedState->getParameter (paramId))
            return (double) p->getDefaultValue();
    return 0.0;
}

void VxFxPanelBase::setAttachment (juce::AudioProcessorValueTreeState& state)
{
    // Calling this again drops the old bindings first, so no control ends up attached twice.
    releaseAttachments();
    attachedState = &state;

    auto attachOne = [&] (const Setting& s)
    {
        // Settings with custom functions and settings whose parameter the state lacks are skipped
        // without notice.
        if (s.set || s.get)
            return;
        if (state.getParameter (s.paramId) == nullptr)
            return;
        if (s.button != nullptr)
            buttonAttachments.push_back (
                std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, s.paramId, *s.button));
        else if (s.slider != nullptr)
            sliderAttachments.push_back (
                std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, s.paramId, *s.slider));
    };

    // With an explicit order, only settings whose parameter ID appears in attachmentOrder are
    // attached.
    if (attachmentOrder.isEmpty())
    {
        for (const auto& s : settings)
            attachOne (s);
    }
    else
    {
        for (const auto& id : attachmentOrder)
            for (const auto& s : settings)
                if (s.paramId == id)
                    attachOne (s);
    }

    attachExtra (state);
    // Runs after the switch has taken its parameter's value, so the knobs' enabled state matches
    // it.
    onoffButtonClicked();
}

void VxFxPanelBase::onoffButtonClicked()
{
    const bool on = onoffButton.getToggleState();
    for (auto* c : knobsToEnable)
        c->setEnabled (on);
}

void VxFxPanelBase::createFxKnob (juce::Slider& knob, juce::LookAndFeel_V4& look, juce::String label,
                                  juce::String tooltip, bool, const juce::Colour& accent)
{
    addAndMakeVisible (knob);
    knob.setName (label);
    knob.setTooltip (tooltip);
    knob.setLookAndFeel (&look);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    knob.setRotaryParameters (3.7699115f, 8.796459f, true);
    // The normalised 0 to 1 range matches the values that loadStateFromValueTree clamps to.
    knob.setRange (0.0, 1.0, 0.001);
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, theme->colours[13]);
    knob.setColour (juce::Slider::trackColourId, accent);
    knob.setColour (juce::Slider::textBoxTextColourId, theme->colours[0].darker (0.97f));
}

void VxFxPanelBase::createFxOnOffBUtton (juce::TextButton& button, juce::LookAndFeel_V4& look)
{
    addAndMakeVisible (button);
    button.setLookAndFeel (&look);
    button.setClickingTogglesState (true);
    button.setTooltip ("FX On/Off  :  sets fx on/off state");
    // All four colours are the same theme colour.
    for (auto id : { juce::TextButton::buttonOnColourId, juce::TextButton::buttonColourId,
                     juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        button.setColour (id, theme->colours[0]);
}

void VxFxPanelBase::drawPanelFrame (juce::Graphics& g, juce::Rectangle<float>& frame, juce::Rectangle<float>& title,
                                    juce::String text, juce::Colour& accent, juce::Colour& textColour)
{
    // The outer rounded rectangle plus an inner one below the title band, filled with even-odd
    // winding, leave the inner area empty. Only the border and the title band are painted.
    juce::Path ring;
    ring.addRoundedRectangle (frame, 6.0f);

    // For a 400 x 300 frame at y 0 with a 33-high title, e is 4.4, so the inner area runs from
    // 37.4 to 295.6 and is 258.2 high.
    const float e = 0.011f * frame.getWidth();
    const float left = frame.getX() + e;
    const float width = juce::jmax (0.0f, frame.getWidth() - 2.0f * e);
    const float top = frame.getY() + e + title.getHeight();
    const float bottom = frame.getY() + e + juce::jmax (0.0f, frame.getHeight() - 2.0f * e);
    const float height = juce::jmax (0.0f, bottom - top);
    ring.addRoundedRectangle (left, top, width, height, 9.0f);
    ring.closeSubPath();
    ring.setUsingNonZeroWinding (false);

    g.setGradientFill (juce::ColourGradient (accent.brighter (0.1f), frame.getX(), frame.getY(), accent.darker (0.3f),
                                             frame.getRight(), frame.getBottom(), false));
    g.fillPath (ring);

    g.setFont (vxBoldFontAtPoints ("SemiBold", 0.78f * title.getHeight()));
    g.setColour (textColour);
    const float inset = 0.11f * title.getHeight();
    const juce::Rectangle<int> textArea (juce::roundToInt (title.getX()), juce::roundToInt (title.getY() + inset),
                                         juce::roundToInt (title.getWidth()),
                                         juce::roundToInt (juce::jmax (0.0f, title.getHeight() - inset)));
    // The title is drawn on one line and may be squeezed to half its width to fit.
    g.drawFittedText (text, textArea, juce::Justification::centred, 1, 0.5f);
}

void VxFxPanelBase::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[0]);
    auto accent = accentColour();
    auto text = theme->colours[0];
    drawPanelFrame (g, frameRect, titleRect, panelTitle, accent, text);
}

void VxFxPanelBase::resized()
{
    resize_guiBounds();
    // Children are placed only after the grid has been rebuilt.
    for (auto& [child, index] : cellChildren)
        child->setBounds (cell (index));
    onoffButton.setBounds (onoffRect);
}

juce::Rectangle<int> VxFxPanelBase::layoutFrame (float titleFactor)
{
    const int W = getWidth(), H = getHeight();
    // For 400 x 300: m is 6, the frame is 6, 6, 388, 288, and the title band is 31.68 high (11% of
    // the frame). With titleFactor 1.1, t is 34, so the knob area is 6, 40, 388, 254 and the
    // switch goes at 19, 12, 51, 20.
    const int m = (int) (0.02f * (float) H);
    frameRect = { (float) m, (float) m, (float) juce::jmax (0, W - 2 * m), (float) juce::jmax (0, H - 2 * m) };
    titleRect = { frameRect.getX(), frameRect.getY(), frameRect.getWidth(),
                  juce::jmax (0.0f, frameRect.getHeight() - 0.89f * frameRect.getHeight()) };

    const int X = juce::roundToInt (frameRect.getX()), Y = juce::roundToInt (frameRect.getY());
    const int FW = juce::roundToInt (frameRect.getWidth()), FH = juce::roundToInt (frameRect.getHeight());
    const int t = (int) (titleFactor * titleRect.getHeight());

    const int a = (int) (0.036f * (float) H);
    const int s = (int) (titleRect.getY() + titleRect.getHeight() - (float) (int) (0.01f * (float) H));
    const int q = (int) (0.07f * titleRect.getHeight());
    onoffRect = { (int) (0.05f * titleRect.getWidth()), juce::jmin (s, a) + q, juce::jmax (0, (int) (0.17f * (float) H)),
                  juce::jmax (0, juce::jmax (0, s - a) - 2 * q) };

    return { X, Y + t, FW, juce::jmax (0, FH - t) };
}

void VxFxPanelBase::layoutSixCells (juce::Rectangle<int> area)
{
    knobCells.clear();
    const int AW = area.getWidth(), AH = area.getHeight();
    // Cells are 30% of the width and 40% of the height, with gaps of 2% and 5%, and the block is
    // centred. For 388 x 254 a cell is 116 x 101 and the offsets are 13 and 20.
    const int cw = juce::jmax (0, (int) (0.3f * (float) AW)), ch = juce::jmax (0, (int) (0.4f * (float) AH));
    const int gx = (int) (0.02f * (float) AW), gy = (int) (0.05f * (float) AH);
    const int dx = (int) (0.5f * (float) (AW - 2 * gx - 3 * cw)), dy = (int) (0.5f * (float) (AH - gy - 2 * ch));

    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            knobCells.addWithoutMerging (juce::Rectangle<int> (area.getX() + dx + col * (cw + gx), area.getY() + dy + row * (ch + gy),
                                                 cw, ch));
}

juce::Rectangle<int> VxFxPanelBase::cell (int index) const
{
    return index < knobCells.getNumRectangles() ? knobCells.getRectangle (index) : juce::Rectangle<int>();
}
