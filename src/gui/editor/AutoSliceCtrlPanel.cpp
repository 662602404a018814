/*
 * A strip whose detector toggle swaps between two sets of controls. With the detector off it shows
 * a slice-count chooser, a slice button and a delete-all button; with it on, it shows a
 * sensitivity slider and a re-detect button. Actions go to the enclosing VxSliceEditor or
 * VandraAudioProcessorEditor, found by walking up the parents, so they do nothing while the panel
 * is outside them. Sensitivity changes and re-detect clicks only restart a timer, and the detector
 * runs once from timerCallback with the slider's value at that moment.
 */
#include "gui/editor/AutoSliceCtrlPanel.h"

#include "gui/editor/PluginEditor.h"
#include "gui/editor/VxAudioThumb.h"

#include <cmath>

namespace
{
void setFlatButtonColours (juce::TextButton& b)
{
    // Shared by the slice and delete-all buttons; the reload button repeats these colours except
    // for its theme background.
    b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff000000));
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff999999));
    b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff000000));
    b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffdddddd));
}

// A stored number as the strip takes it: anything not finite reads as 0.
double readStored (const juce::var& v)
{
    // A string such as "0.25" is parsed and any other var is cast; text that is not a number
    // parses to 0.
    const double d = v.isString() ? v.toString().getDoubleValue() : (double) v;
    return std::isfinite (d) ? d : 0.0;
}
} // namespace

AutoSliceCtrlPanel::AutoSliceCtrlPanel()
{
    sliceCountChooser.setLookAndFeel (&autoSliceMenuLook.get());
    sliceCountChooser.setName ("Slice Size");
    sliceCountChooser.setTooltip ("Auto Slice Size  :  sets the slice size of auto slice");
    // Id 1, shown as "--", means a count of 0; ids 2 to 9 show sliceCountForId, which gives 4, 8,
    // and so on up to 32.
    sliceCountChooser.addItem ("--", 1);
    for (int id = 2; id <= 9; ++id)
        sliceCountChooser.addItem (juce::String (sliceCountForId (id)), id);
    sliceCountChooser.setSelectedId (1, juce::dontSendNotification);
    sliceCountChooser.setEditableText (false);
    sliceCountChooser.setJustificationType (juce::Justification::centredLeft);
    sliceCountChooser.setScrollWheelEnabled (true);
    sliceCountChooser.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x00181818));
    sliceCountChooser.setColour (juce::ComboBox::textColourId, juce::Colour (0xffdddddd));
    sliceCountChooser.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xffb0b0b0));
    addAndMakeVisible (sliceCountChooser);

    sliceButton.setLookAndFeel (&flatButtonLook.get());
    sliceButton.setTooltip ("Auto Slice  :  ");
    setFlatButtonColours (sliceButton);
    sliceButton.onClick = [this] { sliceButtonClicked(); };
    addAndMakeVisible (sliceButton);

    deleteAllButton.setLookAndFeel (&flatButtonLook.get());
    deleteAllButton.setTooltip ("Delete All Slice Points  :  deletes all slice points");
    setFlatButtonColours (deleteAllButton);
    deleteAllButton.onClick = [this] {
        if (auto* view = findParentComponentOfClass<VxSliceEditor>())
            view->deleteAllSlice();
    };
    addAndMakeVisible (deleteAllButton);

    sensSlider.setLookAndFeel (&sensSliderLook.get());
    sensSlider.setName ("Sens");
    sensSlider.setTooltip ("Sensitivity  :  ");
    sensSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    sensSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    sensSlider.setRange (0.0, 1.0, 0.001);
    sensSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff505050));
    sensSlider.setColour (juce::Slider::rotarySliderOutlineColourId, theme->colours[13]);
    sensSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xffdddddd));
    sensSlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffeeeeee));
    sensSlider.setColour (juce::Slider::textBoxTextColourId, theme->colours[0]);
    sensSlider.onValueChange = [this] { sensitivityChanged(); };
    addAndMakeVisible (sensSlider);

    reloadButton.setLookAndFeel (&reloadLook.get());
    reloadButton.setTooltip ("Re-Detect Slice Points  Button  :  re-detect slice points. when you load new sample, you "
                             "can use this button");
    reloadButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff000000));
    reloadButton.setColour (juce::TextButton::buttonColourId, theme->colours[6]);
    reloadButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff000000));
    reloadButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffdddddd));
    reloadButton.setOpaque (true);
    // A click only restarts the debounce timer, so several quick clicks lead to a single
    // detection.
    reloadButton.onClick = [this] { startTimer (debounceMs); };
    addAndMakeVisible (reloadButton);

    detectorButton.setLookAndFeel (&detOnOffLook.get());
    detectorButton.setTooltip ("Slice Point Detector  :  turn on/off slice point detector");
    detectorButton.setClickingTogglesState (true);
    detectorButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffdddddd));
    detectorButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff505050));
    detectorButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff000000));
    detectorButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff808080));
    // onStateChange also runs on mouse-over and press changes, so setDetOnOff can be sent the
    // unchanged toggle value.
    detectorButton.onStateChange = [this] { detectorStateChanged(); };
    addAndMakeVisible (detectorButton);

    setOpaque (true);
    updateGuiComp();
}

AutoSliceCtrlPanel::~AutoSliceCtrlPanel()
{
    // The pending debounce is stopped first. Every child then drops its look, so none still points
    // at a look once the panel is gone.
    stopTimer();
    for (auto* c : getChildren())
        c->setLookAndFeel (nullptr);
}

int AutoSliceCtrlPanel::sliceCountForId (int id)
{
    // The id is clamped before use: id 0, which getSelectedId returns when nothing is selected,
    // and id 1 both give 0, id 2 gives 4 and id 9 gives 32.
    return 4 * (juce::jlimit (1, 9, id) - 1);
}

void AutoSliceCtrlPanel::setAttachments (juce::AudioProcessorValueTreeState& state)
{
    // When there is no "uistate" child, getProperty returns the defaults, so the detector reads as
    // off and the sensitivity as 0.
    const auto ui = state.state.getChildWithName ("uistate");
    detectorButton.setToggleState (readStored (ui.getProperty ("detector_onoff", 0.0)) > 0.0, juce::dontSendNotification);
    // The clamp makes a stored 1.7 show as 1.0 and a stored -0.2 as 0.0.
    sensSlider.setValue (juce::jlimit (0.0, 1.0, readStored (ui.getProperty ("detector_sens", 0.0))),
                         juce::dontSendNotification);
    // The toggle was set without notification, so onStateChange never ran; the control sets are
    // swapped here instead.
    updateGuiComp();
}

void AutoSliceCtrlPanel::updateGuiComp()
{
    const bool on = detectorButton.getToggleState();
    sliceCountChooser.setVisible (! on);
    sliceButton.setVisible (! on);
    deleteAllButton.setVisible (! on);
    sensSlider.setVisible (on);
    reloadButton.setVisible (on);
    // A repaint is needed because paint's title depends on the toggle.
    repaint();
}

void AutoSliceCtrlPanel::sliceButtonClicked()
{
    const int count = sliceCountForId (sliceCountChooser.getSelectedId());
    if (auto* view = findParentComponentOfClass<VxSliceEditor>())
        view->autoSlice (count);
    // The chooser goes back to "--" without notifying, so each auto slice needs a fresh choice of
    // size.
    sliceCountChooser.setSelectedId (1, juce::dontSendNotification);
}

void AutoSliceCtrlPanel::detectorStateChanged()
{
    updateGuiComp();
    if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
        editor->setDetOnOff (detectorButton.getToggleState() ? 1.0f : 0.0f);
}

void AutoSliceCtrlPanel::sensitivityChanged()
{
    // The editor gets each value at once, but detection waits. Each change restarts the timer, so
    // a drag triggers one detection after the slider has rested for debounceMs.
    startTimer (debounceMs);
    if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
        editor->setDetSens ((float) sensSlider.getValue());
}

void AutoSliceCtrlPanel::timerCallback()
{
    // Stopping first makes the timer act once per start.
    stopTimer();
    if (auto* view = findParentComponentOfClass<VxSliceEditor>())
        view->sliceDetector ((float) sensSlider.getValue());
}

void AutoSliceCtrlPanel::resize_guiBounds()
{
    const int W = getWidth(), H = getHeight();
    // One pixel stays free at the top and at the bottom. For W = 500 and H = 22, h = 20 and g =
    // 17, so the detector spans x 1 to 100, the title 117 to 207, the chooser 224 to 305, slice
    // 321 to 398 and delete 414 to 491.
    const int h = H > 2 ? H - 2 : 0;
    const int g = juce::jmax (1, (int) (0.035f * (float) W));

    detectorRect = { 1, 1, (int) (0.2f * (float) W) - 1, h };
    const int t = (int) (0.18f * (float) W);
    titleRect = { (int) (0.2f * (float) W) + g, 1, t, h };
    const int c = (int) (0.9f * (float) t);
    chooserRect = { titleRect.getRight() + g, 1, c, h };
    const int gap = juce::jmax (1, (int) (0.2f * (float) c));
    sliceRect = { chooserRect.getRight() + gap, 1, (int) (0.86f * (float) t), h };
    deleteRect = { sliceRect.getRight() + gap, 1, (int) (0.86f * (float) t), h };

    // The slider and reload button start at the chooser's x, which is free because the two control
    // sets are never visible together. For W = 500, s = 251 and r = 25, so the slider spans 224 to
    // 450 and the reload button 462 to 495, which ends at 0.99 W.
    const int s = (int) (0.95f * (float) W) - chooserRect.getX();
    const int r = (int) (0.1f * (float) s);
    sliderRect = { chooserRect.getX(), 1, s - r, h };
    const int right = (int) (0.99f * (float) W);
    const int reloadX = juce::jmin (right, chooserRect.getX() + s - r + (int) (0.5f * (float) r));
    reloadRect = { reloadX, 1, juce::jmax (0, right - reloadX), h };
}

void AutoSliceCtrlPanel::resized()
{
    resize_guiBounds();
    detectorButton.setBounds (detectorRect);
    sliceCountChooser.setBounds (chooserRect);
    sliceButton.setBounds (sliceRect);
    deleteAllButton.setBounds (deleteRect);
    sensSlider.setBounds (sliderRect);
    reloadButton.setBounds (reloadRect);
}

void AutoSliceCtrlPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[6]);
    g.setColour (theme->colours[7]);
    // The text height is 72 % of the height inside the 1-pixel margins, and drawFittedText may
    // squeeze it to 30 % of its width to fit one line.
    g.setFont (juce::Font ("Bold", 0.72f * (float) juce::jmax (0, getHeight() - 2), juce::Font::plain));
    g.drawFittedText (detectorButton.getToggleState() ? "Sensitivity" : "Auto Slice", titleRect,
                      juce::Justification::centred, 1, 0.3f);
}
