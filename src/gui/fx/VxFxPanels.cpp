/*
 * Defines five effect panels built on the shared panel base, plus the four-way mode selector used
 * by the lofi panel. Each panel names itself, registers its controls as settings with cell indices
 * and calls finishPanel; each destructor releases attachments before clearing looks. The mode
 * selector keeps a hidden slider as the parameter's attachment target and mirrors it in four radio
 * buttons. Button clicks write the slider, and slider changes reach the buttons through one async
 * update. Drive rebuilds its settings to keep its file keys, and reverb paints into the cell it
 * leaves empty.
 */
#include "gui/fx/VxFxPanels.h"

//==============================================================================
VxFxPanel_EQ::VxFxPanel_EQ()
{
    // Knobs fill cells 0 to 5; the three gain knobs are the ones passed true.
    setPanelIdentity ("3 BAND EQ", "eq", 28, "fx_eq_onoff");
    addKnob (lowGain, "fx_eq_logain", "LOW", "Low Gain  :  sets the gain of lo band", true, 0);
    addKnob (midGain, "fx_eq_midgain", "MID", "Mid Gain  :  ", true, 1);
    addKnob (highGain, "fx_eq_higain", "HIGH", "High Gain  :  ", true, 2);
    addKnob (lowFreq, "fx_eq_lofreq", "FREQ", "Low Freq  :  ", false, 3);
    addKnob (midFreq, "fx_eq_midfreq", "FREQ", "Mid Freq  :  ", false, 4);
    addKnob (highFreq, "fx_eq_hifreq", "FREQ", "High Freq  :  ", false, 5);
    finishPanel();
}

VxFxPanel_EQ::~VxFxPanel_EQ()
{
    releaseAttachments();
    clearLooks (lowGain, midGain, highGain, lowFreq, midFreq, highFreq);
}

//==============================================================================
VxFxPanel_Comp::VxFxPanel_Comp()
{
    setPanelIdentity ("COMPRESSOR", "comp", 29, "fx_comp_onoff");
    addKnob (threshold, "fx_comp_thresh", "THRESH", "Thresh  :  sets the threshold level", false, 0);
    addKnob (ratio, "fx_comp_ratio", "RATIO", "Ratio  :  sets the compression ratio", false, 1);
    addKnob (gain, "fx_comp_gain", "GAIN", "Gain  :  sets the output gain level", false, 2);
    addKnob (attack, "fx_comp_atk", "ATTACK", "Attack  :  sets the attack time", false, 3);
    addKnob (release, "fx_comp_rel", "RELEASE", "Release  :  sets the release time", false, 4);
    addKnob (dryWet, "fx_comp_dw", "DRY/WET", "Dry/Wet  :  sets the dry/wet balance", true, 5);
    finishPanel();
}

VxFxPanel_Comp::~VxFxPanel_Comp()
{
    releaseAttachments();
    clearLooks (threshold, ratio, gain, attack, release, dryWet);
}

//==============================================================================
LofiModeButton::LofiModeButton()
{
    // The hidden slider is never added as a child: it only carries the parameter value for the
    // attachment and for this object's listener.
    hiddenSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    hiddenSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    hiddenSlider.addListener (this);

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto& b = buttons[i];
        addAndMakeVisible (b);
        b.addListener (this);
        // All four buttons share radio group 1000, so turning one on turns the others off.
        b.setRadioGroupId (1000);
        b.setLookAndFeel (&look);
        b.setClickingTogglesState (true);
        b.setTooltip ("Lofi Mode  :  changes the lofi mode");
        b.setColour (juce::TextButton::buttonOnColourId, theme->colours[30].darker (0.1f));
        b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff515151u));
        b.setColour (juce::TextButton::textColourOnId, theme->colours[0].darker (0.97f));
        b.setColour (juce::TextButton::textColourOffId, theme->colours[0]);
        b.setButtonText (modeTexts[(int) i]);
    }
}

LofiModeButton::~LofiModeButton()
{
    // Pending updates are cancelled first so no async update runs once destruction has begun. The
    // attachment goes before the slider listener is removed.
    cancelPendingUpdate();
    attachment.reset();
    hiddenSlider.removeListener (this);
    for (auto& b : buttons)
    {
        b.removeListener (this);
        b.setLookAndFeel (nullptr);
    }
}

void LofiModeButton::setAttachment (juce::AudioProcessorValueTreeState& state, juce::String id)
{
    // Any old attachment is dropped first. If the id is unknown, the selector stays unbound and
    // the buttons keep their state.
    attachment.reset();
    if (state.getParameter (id) == nullptr)
        return;
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, id, hiddenSlider);
    // A queued refresh is cancelled because this one replaces it. The button for the stored value
    // is toggled without notification, so binding does not write the value back.
    cancelPendingUpdate();
    modeIndex = indexForValue (hiddenSlider.getValue());
    buttons[(size_t) modeIndex].setToggleState (true, juce::dontSendNotification);
}

void LofiModeButton::selectMode (int index)
{
    // Out-of-range indices are clamped, so 7 selects the fourth button. The notification runs
    // buttonClicked, which writes the slider.
    buttons[(size_t) juce::jlimit (0, 3, index)].setToggleState (true, juce::sendNotification);
}

void LofiModeButton::buttonClicked (juce::Button* b)
{
    // Only a button turning on is acted on.
    if (! b->getToggleState())
        return;
    // The index is the button text's position in modeTexts, and a repeat of the current mode
    // writes nothing. Index k writes k × 0.3333, so the four modes store 0, 0.3333, 0.6666 and
    // 0.9999.
    const int index = modeTexts.indexOf (b->getButtonText());
    if (index >= 0 && index != modeIndex)
    {
        modeIndex = index;
        hiddenSlider.setValue (index * 0.3333, juce::sendNotificationSync);
    }
}

void LofiModeButton::sliderValueChanged (juce::Slider*)
{
    // Slider changes, whether from a click or from the parameter, are answered by one later
    // message-thread call; cancelling first leaves at most one pending.
    cancelPendingUpdate();
    triggerAsyncUpdate();
}

void LofiModeButton::handleAsyncUpdate()
{
    // After a click, modeIndex already matches, so this does nothing. A change from the parameter
    // toggles the matching button without notification, so no value is written back.
    const int index = indexForValue (hiddenSlider.getValue());
    if (index != modeIndex)
    {
        modeIndex = index;
        buttons[(size_t) index].setToggleState (true, juce::dontSendNotification);
    }
}

void LofiModeButton::resize_guiBounds()
{
    const int W = getWidth(), H = getHeight();
    // The label takes the top 15% of the height. The button area is inset by 11% of the width at
    // the sides and by 7% of the width above and below.
    const int t = juce::jmin (H, (int) (0.15f * (float) H));
    labelRect = { 0, 0, W, t };
    const int px = (int) (0.11f * (float) W), py = (int) (0.07f * (float) W);
    const juce::Rectangle<int> area (px, t + py, juce::jmax (0, W - 2 * px), juce::jmax (0, H - t - 2 * py));
    // Each button is 49% of the area in each direction and anchored to one corner, leaving a gap
    // of about 2% between neighbours.
    const int bw = juce::jmax (0, (int) (0.49f * (float) area.getWidth()));
    const int bh = juce::jmax (0, (int) (0.49f * (float) area.getHeight()));
    buttonRects[0] = { area.getX(), area.getY(), bw, bh };
    buttonRects[1] = { area.getRight() - bw, area.getY(), bw, bh };
    buttonRects[2] = { area.getX(), area.getBottom() - bh, bw, bh };
    buttonRects[3] = { area.getRight() - bw, area.getBottom() - bh, bw, bh };
}

void LofiModeButton::resized()
{
    resize_guiBounds();
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i].setBounds (buttonRects[i]);
}

void LofiModeButton::paint (juce::Graphics& g)
{
    // The label font is as tall as the label strip.
    g.setFont (vxBoldFontAtPoints ("Bold", (float) labelRect.getHeight()));
    g.setColour (theme->colours[0].darker (0.97f));
    g.drawFittedText ("MODE", labelRect, juce::Justification::centred, 1, 0.5f);
}

//==============================================================================
VxFxPanel_Lofi::VxFxPanel_Lofi()
{
    setPanelIdentity ("LOFI", "lofi", 30, "fx_lofi_onoff");

    addAndMakeVisible (modeSelector);
    // The selector takes cell 0; the knobs below use cells 1 to 5.
    cellChildren.push_back ({ &modeSelector, 0 });
    Setting mode;
    mode.treeKey = mode.paramId = "fx_lofi_mode";
    // This setting reads and writes the selected index, not the hidden slider's value.
    mode.get = [this] { return (double) modeSelector.getModeIndex(); };
    // a stored index is truncated and clamped; the parameter's default is a value 0 to 1, not an index
    mode.set = [this] (double v, bool fromDefault)
    { modeSelector.selectMode (fromDefault ? juce::jlimit (0, 3, (int) (v * 3.9999)) : (int) juce::jlimit (0.0, 3.0, v)); };
    // For example, a default of 0.5 gives 0.5 × 3.9999 = 1.99995, which is index 1, and a stored
    // 2.7 gives index 2.
    addSetting (mode);

    addKnob (bit, "fx_lofi_bit", "BIT", "Bit Depth  :  sets the bit depth", false, 1);
    addKnob (gain, "fx_lofi_gain", "GAIN", "Gain :  sets the gain level of wet signal", false, 2);
    addKnob (highPass, "fx_lofi_hp", "HP", "HP  :  sets the cutoff freq of highpass filter", false, 3);
    addKnob (lowPass, "fx_lofi_lp", "LP", "LP  :  sets the cutoff freq of lowpass filter", false, 4);
    addKnob (dryWet, "fx_lofi_dw", "DRY/WET", "Dry/Wet  :  sets the dry/wet balance", true, 5);
    finishPanel();
}

VxFxPanel_Lofi::~VxFxPanel_Lofi()
{
    releaseAttachments();
    clearLooks (bit, gain, highPass, lowPass, dryWet);
}

void VxFxPanel_Lofi::attachExtra (juce::AudioProcessorValueTreeState& state)
{
    // Binds the selector, which is not one of the knobs added through addKnob.
    modeSelector.setAttachment (state, "fx_lofi_mode");
}

//==============================================================================
VxFxPanel_Drive::VxFxPanel_Drive()
{
    setPanelIdentity ("DRIVE", "drive", 31, "fx_drive_onoff");
    // Knobs occupy cells 0 to 3 of the 2 × 2 grid, row by row: drive and dry/wet on top, high-pass
    // and low-pass below.
    addKnob (drive, "fx_drive_drive", "DRIVE", "Drive  :  sets the amount of distortion", false, 0);
    addKnob (dryWet, "fx_drive_dw", "DRY/WET", "Dry/Wet  :  sets the dry/wet balance", true, 1);
    addKnob (highPass, "fx_drive_hp", "HP", "HP  :  sets the cutoff freq of highpass filter", false, 2);
    addKnob (lowPass, "fx_drive_lp", "LP", "LP  :  sets the cutoff freq of lowpass filter", false, 3);

    // Effect-chain files store the drive knobs under shifted keys (high-pass under "fx_drive_dw", low-pass
    // under "fx_drive_hp", dry/wet under "fx_drive_lp"); stored files rely on it, so the keys stay and map here.
    settings = { settings[0],
                 { "fx_drive_drive", "fx_drive_drive", &drive, nullptr, {}, {} },
                 { "fx_drive_dw", "fx_drive_hp", &highPass, nullptr, {}, {} },
                 { "fx_drive_hp", "fx_drive_lp", &lowPass, nullptr, {}, {} },
                 { "fx_drive_lp", "fx_drive_dw", &dryWet, nullptr, {}, {} } };
    // The rebuilt list keeps the first entry as it was. In each new entry the first string is the
    // file key and the second the parameter id, matching treeKey and paramId in the lofi mode
    // setting. Parameters attach by id in this order: drive, high-pass, low-pass, dry/wet.
    attachmentOrder = { "fx_drive_onoff", "fx_drive_drive", "fx_drive_hp", "fx_drive_lp", "fx_drive_dw" };
    finishPanel();
}

VxFxPanel_Drive::~VxFxPanel_Drive()
{
    releaseAttachments();
    clearLooks (drive, dryWet, highPass, lowPass);
}

void VxFxPanel_Drive::resize_guiBounds()
{
    const auto area = layoutFrame();
    knobCells.clear();
    const int AW = area.getWidth(), AH = area.getHeight();
    // Cells are 45% of the frame wide and 40% high; dx and dy centre the 2 × 2 grid together with
    // its gaps.
    const int cw = juce::jmax (0, (int) (0.45f * (float) AW)), ch = juce::jmax (0, (int) (0.4f * (float) AH));
    const int gx = (int) (0.02f * (float) AW), gy = (int) (0.05f * (float) AH);
    const int dx = (int) (0.5f * (float) (AW - gx - 2 * cw)), dy = (int) (0.5f * (float) (AH - gy - 2 * ch));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            knobCells.addWithoutMerging ({ area.getX() + dx + col * (cw + gx), area.getY() + dy + row * (ch + gy), cw, ch });
}

//==============================================================================
VxFxPanel_Reverb::VxFxPanel_Reverb()
{
    setPanelIdentity ("REVERB", "reverb", 34, "fx_rev_onoff");
    // Cell 1 is skipped; paint fills it with nested outlines.
    addKnob (preDelay, "fx_rev_pre", "PRE", "Pre Delay  :  sets the pre delay time", false, 0);
    addKnob (decay, "fx_rev_dec", "DECAY", "Decay  :  ", false, 2);
    addKnob (damping, "fx_rev_damp", "HIDAMP", "HiDump  :  ", false, 3);
    addKnob (gain, "fx_rev_gain", "GAIN", "Gain  :  sets the gain level of wet signal", false, 4);
    addKnob (mix, "fx_rev_mix", "DRY/WET", "Dry/Wet  :  sets the dry/wet balance", true, 5);
    finishPanel();
}

VxFxPanel_Reverb::~VxFxPanel_Reverb()
{
    releaseAttachments();
    clearLooks (preDelay, decay, damping, gain, mix);
}

void VxFxPanel_Reverb::paint (juce::Graphics& g)
{
    VxFxPanelBase::paint (g);
    // Nothing extra is drawn until at least two cells exist.
    if (knobCells.getNumRectangles() < 2)
        return;

    // 21 nested outlines in the empty cell
    const auto c = knobCells.getRectangle (1);
    g.setColour (accentColour());
    // The outer outline is inset by 10% of the cell width, and each of the 20 inner ones steps in
    // on every side by 3% of the outer outline's width. For example, a 100 × 100 cell gives an 80
    // × 80 outline, then 76, 72 and so on down to 0.
    const int a = (int) (0.1f * (float) c.getWidth());
    juce::Rectangle<int> r (c.getX() + a, c.getY() + a, juce::jmax (0, c.getWidth() - 2 * a),
                            juce::jmax (0, c.getHeight() - 2 * a));
    g.drawRect (r, 1);
    const int m = (int) (0.03f * (float) r.getWidth());
    for (int i = 0; i < 20; ++i)
    {
        r = { r.getX() + m, r.getY() + m, juce::jmax (0, r.getWidth() - 2 * m), juce::jmax (0, r.getHeight() - 2 * m) };
        g.drawRect (r, 1);
    }
}
