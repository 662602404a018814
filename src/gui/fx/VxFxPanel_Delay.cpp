/*
 * Builds the stereo delay's panel on the shared panel base: seven knobs and three switches are
 * registered as settings, then laid out in two rows of four cells, with switches under the time
 * and feedback knobs and two time boxes in the first column. Each side's box text is recomputed by
 * delayTimeIsChanged whenever that side's time knob or sync switch changes, and once more after
 * attachment. paint draws the boxes and their texts over the base's drawing.
 */
#include "gui/fx/VxFxPanel_Delay.h"
#include "fx/VxFxNode_Delay.h"

VxFxPanel_Delay::VxFxPanel_Delay()
{
    setPanelIdentity ("DELAY", "delay", 33, "fx_delay_onoff");
    // The last argument is the knob's cell index. Cell 0 is left free for the time boxes, so the
    // delay knobs fill cells 1 to 7.
    addKnob (timeLeft, "fx_delay_timel", "TIME L", "Time Left  :  sets the delay time of left tap", false, 1);
    addKnob (timeRight, "fx_delay_timer", "TIME R", "Time Right  :  sets the delay time of right tap", false, 2);
    addKnob (feedback, "fx_delay_fb", "FB", "Feedback  :  sets the feedback level", false, 3);
    addKnob (highPass, "fx_delay_hp", "HP", "HP  :  sets the cutoff frequency of highpass filter", false, 4);
    addKnob (lowPass, "fx_delay_lp", "LP", "LP  :  sets the cutoff frequency of lowpass filter", false, 5);
    addKnob (gain, "fx_delay_gain", "GAIN", "Gain  :  sets the gain level of wet signal", false, 6);
    addKnob (mix, "fx_delay_mix", "DRY/WET", "Dry/Wet  :  sets the dry/wet balance", true, 7);

    makeOptionSwitch (syncLeft, "timesync", "Delay Time Sync Left  :  changes the delay time free/sync state");
    makeOptionSwitch (syncRight, "timesync", "Delay Time Sync Right  :  changes the delay time free/sync state");
    makeOptionSwitch (crossFeedback, "xfb", "Cross Feedback  :  changes the crossfeedback on/off state");

    // the tree keeps the switches after the knobs and the dry/wet knob last
    settings.pop_back();
    // With the dry/wet entry popped, the three switches take the next places and dry/wet goes back
    // in last, under the same key.
    addSetting ("fx_delay_timelsync", syncLeft);
    addSetting ("fx_delay_timersync", syncRight);
    addSetting ("fx_delay_fbx", crossFeedback);
    addSetting ("fx_delay_mix", mix);
    // The attachment order differs from the settings order: here dry/wet comes before the sync and
    // cross-feedback switches.
    attachmentOrder = { "fx_delay_onoff", "fx_delay_timel", "fx_delay_timer", "fx_delay_fb", "fx_delay_hp",
                        "fx_delay_lp", "fx_delay_gain", "fx_delay_mix", "fx_delay_timelsync", "fx_delay_timersync",
                        "fx_delay_fbx" };

    // A side's text depends on both its time knob and its sync switch, so either control refreshes
    // that side only; true selects the left side.
    timeLeft.onValueChange = [this] { delayTimeIsChanged (true); };
    timeRight.onValueChange = [this] { delayTimeIsChanged (false); };
    syncLeft.onClick = [this] { delayTimeIsChanged (true); };
    syncRight.onClick = [this] { delayTimeIsChanged (false); };
    finishPanel();
}

VxFxPanel_Delay::~VxFxPanel_Delay()
{
    releaseAttachments();
    clearLooks (timeLeft, timeRight, feedback, highPass, lowPass, gain, mix, syncLeft, syncRight, crossFeedback);
}

void VxFxPanel_Delay::attachExtra (juce::AudioProcessorValueTreeState&)
{
    // a stored value equal to the knob's start value sends no change: the texts are set here, whatever the value
    delayTimeIsChanged (true);
    delayTimeIsChanged (false);
}

juce::String VxFxPanel_Delay::getSyncedDelayTime (double value)
{
    static const char* const names[] = { "1/1",   "1/2D",  "1/1T",  "1/2",   "1/4D",   "1/2T",  "1/4",   "1/8D",
                                         "1/4T",  "1/8",   "1/16D", "1/8T",  "1/16",   "1/32D", "1/16T", "1/32",
                                         "1/64D", "1/32T", "1/64",  "1/128D", "1/64T", "1/128" };
    // Non-finite input counts as 0. Scaling by 21.9999 splits 0 to 1 into 22 equal bands, and the
    // list is read backwards, so larger values give longer notes. For example, 0 gives "1/128";
    // 0.5 gives 10.99995, so index 10 and names[11] = "1/8T"; 1 gives index 21, which is "1/1".
    const float v = std::isfinite (value) ? (float) value : 0.0f;
    const int i = juce::jlimit (0, 21, (int) (v * 21.9999f));
    return names[21 - i];
}

juce::String VxFxPanel_Delay::getFreeDelayTime (double value)
{
    // the delay node's own rule, so the box shows the time the effect really uses
    const float seconds = VxFxNode_Delay::freeTimeFor (std::isfinite (value) ? (float) value : 0.0f);
    // Non-finite knob values become 0 first. The time is floored to whole milliseconds and padded
    // to three digits, so 0.0456 s becomes 45, shown as "045 ms".
    const int ms = (int) std::floor (1000.0f * seconds);
    return juce::String (ms).paddedLeft ('0', 3) + " ms";
}

void VxFxPanel_Delay::delayTimeIsChanged (bool left)
{
    auto& knob = left ? timeLeft : timeRight;
    const bool synced = (left ? syncLeft : syncRight).getToggleState();
    const double v = knob.getValue();
    (left ? timeTextLeft : timeTextRight) = synced ? getSyncedDelayTime (v) : getFreeDelayTime (v);
    repaint (left ? timeBoxLeft : timeBoxRight);
}

void VxFxPanel_Delay::resize_guiBounds()
{
    const auto area = layoutFrame (1.3f);
    const int AW = area.getWidth(), AH = area.getHeight(), H = getHeight();
    // Cells are 21.5% of the frame wide and 35% high, with a 2% gap, and dx centres the four
    // columns. For example, a frame 400 wide gives cw 86, gx 8 and dx (400 − 24 − 344) / 2 = 16.
    const int cw = juce::jmax (0, (int) (0.215f * (float) AW)), ch = juce::jmax (0, (int) (0.35f * (float) AH));
    const int gx = (int) (0.02f * (float) AW);
    const int dx = (int) (0.5f * (float) (AW - 3 * gx - 4 * cw));
    const int dy = juce::jmax (1, (int) (0.04f * (float) AH));

    knobCells.clear();
    switchCells.clear();
    std::array<juce::Rectangle<int>, 4> top;
    for (int k = 0; k < 4; ++k)
        top[(size_t) k] = { area.getX() + dx + k * (cw + gx), area.getY() + dy, cw, ch };

    const int gy = (int) (0.05f * (float) AH);
    // one switch under each of the left time, right time and feedback knobs (cells 1 to 3); the time boxes
    // fill the column of cell 0 down to the switch row
    std::array<juce::Rectangle<int>, 3> sw;
    // Each switch sits one gap below its knob. It is inset by 8% of the cell width plus one pixel,
    // 84% of the cell wide and 28% of the cell high.
    for (int k = 0; k < 3; ++k)
        sw[(size_t) k] = { top[(size_t) k + 1].getX() + 1 + (int) (0.08f * (float) cw), top[(size_t) k + 1].getBottom() + gy,
                           juce::jmax (0, (int) (0.84f * (float) cw)), juce::jmax (0, (int) (0.28f * (float) ch)) };

    // The second knob row reuses the top row's columns, placed below the switch row. knobCells
    // holds the four top cells first and then the four bottom ones, so cell indices 0 to 3 are the
    // top row.
    const int y2 = sw[0].getBottom() + juce::jmax (2, gy);
    for (auto& r : top)
        knobCells.addWithoutMerging (r);
    for (auto& r : top)
        knobCells.addWithoutMerging (r.withY (y2));
    for (auto& r : sw)
        switchCells.addWithoutMerging (r);

    // Each time box is 60% of a cell high before a 10% inset on every side. The left box starts at
    // 22% of the panel height; the right one sits one box height plus a gap of at least 2 pixels
    // lower.
    const int hh = juce::jmax (0, (int) (0.6f * (float) ch));
    const int boxTop = (int) (0.22f * (float) H);
    const int n = (int) (0.1f * (float) hh);
    timeBoxLeft = { top[0].getX() + n, boxTop + n, juce::jmax (0, cw - 2 * n), juce::jmax (0, hh - 2 * n) };
    timeBoxRight = timeBoxLeft.withY (boxTop + hh + juce::jmax (2, (int) (0.07f * (float) hh)) + n);
}

void VxFxPanel_Delay::resized()
{
    VxFxPanelBase::resized();
    // Each switch takes the switch cell of its index; an empty rectangle is used while fewer cells
    // exist.
    syncLeft.setBounds (switchCells.getNumRectangles() > 0 ? switchCells.getRectangle (0) : juce::Rectangle<int>());
    syncRight.setBounds (switchCells.getNumRectangles() > 1 ? switchCells.getRectangle (1) : juce::Rectangle<int>());
    crossFeedback.setBounds (switchCells.getNumRectangles() > 2 ? switchCells.getRectangle (2) : juce::Rectangle<int>());
}

void VxFxPanel_Delay::paint (juce::Graphics& g)
{
    VxFxPanelBase::paint (g);
    g.setColour (accentColour());
    g.fillRect (timeBoxLeft);
    g.fillRect (timeBoxRight);
    // The font scales with the box height, and drawFittedText may squeeze a line down to 30% of
    // its width, so longer texts such as "1/128D" still fit on one line.
    g.setFont (vxBoldFontAtPoints ("Bold", 0.49f * (float) timeBoxLeft.getHeight()));
    g.setColour (theme->colours[0]);
    g.drawFittedText (timeTextLeft, timeBoxLeft, juce::Justification::centred, 1, 0.3f);
    g.drawFittedText (timeTextRight, timeBoxRight, juce::Justification::centred, 1, 0.3f);
}
