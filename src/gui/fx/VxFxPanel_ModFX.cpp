/*
 * Builds the comb effect's panel: four knobs in cells 0 to 3, four switches under them and a
 * dry/wet slider across the bottom. Only three switches are registered as settings; the
 * placeholder gets a cell but no setting. The dry/wet slider is made by hand after finishPanel,
 * registered, pushed onto knobsToEnable and placed in dryWetRect by resized.
 */
#include "gui/fx/VxFxPanel_ModFX.h"

VxFxPanel_ModFX::VxFxPanel_ModFX()
{
    setPanelIdentity ("COMB", "comb", 32, "fx_comb_onoff");
    addKnob (rate, "fx_comb_rate", "RATE", "Rate  :  sets the modulation speed", false, 0);
    addKnob (depth, "fx_comb_dep", "DEPTH", "Depth  :  sets the modulation depth", false, 1);
    addKnob (delay, "fx_comb_del", "DELAY", "Delay  :  sets the delay time", false, 2);
    addKnob (feedback, "fx_comb_fb", "FB", "Feedback  :  sets the feedback level", false, 3);

    makeOptionSwitch (waveform, "wave", "Mod Waveform  :  switches modulation waveforms (sine/triangle)");
    makeOptionSwitch (width, "width", "Width On/Off  :  toggles modulation offset on/off");
    makeOptionSwitch (placeholder, "none", {});
    makeOptionSwitch (polarity, "pol", "Feedback Polarity  :  changes feedback polarity(positive/negative)");
    addSetting ("fx_comb_wave", waveform);
    addSetting ("fx_comb_wid", width);
    addSetting ("fx_comb_fbp", polarity);

    finishPanel();

    // This slider is not made by addKnob, so its style, colours, tooltip and 0 to 1 range are set
    // here and it joins knobsToEnable by hand.
    addAndMakeVisible (dryWet);
    dryWet.setLookAndFeel (&dryWetLook);
    dryWet.setSliderStyle (juce::Slider::LinearHorizontal);
    dryWet.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    dryWet.setColour (juce::Slider::backgroundColourId, theme->colours[13]);
    dryWet.setColour (juce::Slider::textBoxTextColourId, theme->colours[0].darker (0.97f));
    dryWet.setColour (juce::Slider::thumbColourId, accentColour());
    dryWet.setTooltip ("Dry/Wet  :  sets the dry/wet balance");
    dryWet.setRange (0.0, 1.0);
    addSetting ("fx_comb_dw", dryWet);
    knobsToEnable.push_back (&dryWet);

    // The dry/wet parameter is attached right after the knobs and before the three switches.
    attachmentOrder = { "fx_comb_onoff", "fx_comb_rate", "fx_comb_dep", "fx_comb_del", "fx_comb_fb",
                        "fx_comb_dw", "fx_comb_wave", "fx_comb_wid", "fx_comb_fbp" };
}

VxFxPanel_ModFX::~VxFxPanel_ModFX()
{
    releaseAttachments();
    clearLooks (rate, depth, delay, feedback, waveform, width, placeholder, polarity, dryWet);
}

void VxFxPanel_ModFX::resize_guiBounds()
{
    const auto area = layoutFrame();
    const int AW = area.getWidth(), AH = area.getHeight(), W = getWidth(), H = getHeight();
    // Cells are 21.5% of the frame wide and 38% high. dy centres a block of one cell height, one
    // gap and one more cell height, then moves down by at least one pixel.
    const int cw = juce::jmax (0, (int) (0.215f * (float) AW)), ch = juce::jmax (0, (int) (0.38f * (float) AH));
    const int gx = (int) (0.02f * (float) AW), gy = (int) (0.05f * (float) AH);
    const int dx = (int) (0.5f * (float) (AW - 3 * gx - 4 * cw));
    const int dy = (int) (0.5f * (float) (AH - gy - 2 * ch)) + juce::jmax (1, (int) (0.01f * (float) AH));

    knobCells.clear();
    switchCells.clear();
    for (int k = 0; k < 4; ++k)
    {
        const juce::Rectangle<int> knob (area.getX() + dx + k * (cw + gx), area.getY() + dy, cw, ch);
        knobCells.addWithoutMerging (knob);
        // Each switch is as wide as its knob, 30% as high, and sits one gap below it.
        switchCells.addWithoutMerging ({ knob.getX(), knob.getBottom() + gy, cw, juce::jmax (0, (int) (0.3f * (float) ch)) });
    }

    // The slider is inset by 13% of the panel width on each side and ends at 93% of the panel
    // height. Its top sits at least a pixel below the switch row but never past that bottom, so
    // its height stays at least 0.
    const int a = (int) (0.13f * (float) W);
    const int bottom = (int) (0.93f * (float) H);
    const int switchBottom = area.getY() + dy + ch + gy + juce::jmax (0, (int) (0.3f * (float) ch));
    const int top = juce::jmin (switchBottom + juce::jmax (1, (int) (0.055f * (float) H)), bottom);
    dryWetRect = { a, top, juce::jmax (0, W - 2 * a), juce::jmax (0, bottom - top) };
}

void VxFxPanel_ModFX::resized()
{
    VxFxPanelBase::resized();
    juce::TextButton* switches[] = { &waveform, &width, &placeholder, &polarity };
    // The placeholder is placed like the other switches.
    for (int k = 0; k < 4; ++k)
        switches[k]->setBounds (k < switchCells.getNumRectangles() ? switchCells.getRectangle (k) : juce::Rectangle<int>());
    dryWet.setBounds (dryWetRect);
}
