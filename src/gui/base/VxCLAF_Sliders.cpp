/*
 * Slider and scrollbar looks. VxCLAF_NumbBoxSlider turns a slider's value into box text, or a
 * stored path, by matching the slider's name in getBoxText. Its name tables are built in the
 * constructor with sizes that match the index ranges used there. VxCLAF_StepPitchKnob draws a bar
 * centred on 48, using a position table filled at construction and a bar rectangle cached until
 * the size changes. The linear looks fill from the thumb position pos, the range look from min and
 * max values scaled to the width, and the scrollbar draws a rounded pill.
 */
#include "gui/base/VxCLAF_Sliders.h"

#include <cmath>

namespace
{
// Maps a 0..1 value to the nearest of n + 1 steps, clamped so out-of-range values land on 0 or n;
// e.g. v 0.2 with n 35 gives 7.
int indexOf (double v, int n)
{
    return juce::jlimit (0, n, juce::roundToInt (v * n));
}

// Percentages are taken in single precision, so that 0.57 shows 57 rather than 56.
int percentOf (double v)
{
    return (int) ((float) v * 100.0f);
}

juce::String floor100 (double v)
{
    // Percent floored after the same single-precision multiply, e.g. 0.256 gives 25.
    return juce::String ((double) std::floor ((float) v * 100.0f));
}
} // namespace

//==============================================================================
VxCLAF_NumbBoxSlider::VxCLAF_NumbBoxSlider()
{
    // 32 slice names plus four more give indexes 0..35, matching indexOf (v, 35) in getBoxText.
    for (int i = 1; i <= 32; ++i)
        sliceNames.add ("Slice " + juce::String (i));
    sliceNames.addArray ({ "Random", "Table 1", "Table 2", "-------" });
    // Eight patterns for indexes 0..7 of indexOf (v, 7).
    divisionNames.addArray ({ "O", "OO", "XO", "OOO", "OOX", "OXO", "XOO", "XXO" });
}

juce::String VxCLAF_NumbBoxSlider::getBoxText (const juce::String& name, double v, float& heightFactor) const
{
    // heightFactor is always written, 0.65 unless a branch sets a smaller value. Names are matched
    // exactly, and an unknown name is shown as the name itself.
    heightFactor = 0.65f;

    if (name == "LFO Rate")
    {
        heightFactor = 0.6f;
        // Exponential mapping of the value, floored to three decimals before the unit is appended.
        const double f = std::exp (7.600902459542082 * v - 4.605170185988091);
        return juce::String (std::floor (1000.0 * f) * 0.001) + "Hz";
    }
    if (name == "Smth")
    {
        heightFactor = 0.6f;
        return name + " " + floor100 (v) + "%";
    }
    if (name == "Percent")
        return floor100 (v) + "%";
    if (name == "Groove" || name == "Acc")
    {
        heightFactor = 0.55f;
        // Padded with leading zeros to at least three characters.
        return name + " " + floor100 (v).paddedLeft ('0', 3) + "%";
    }
    if (name == "RndRange")
        return "Range " + floor100 (v).paddedLeft ('0', 3) + "%";
    // E.g. v 0.2 gives index 7, which is "Slice 8"; v 1.0 gives index 35, the last entry.
    if (name == "Slice")
        return sliceNames[indexOf (v, 35)];
    if (name == "OnOff")
        return v > 0.5 ? "On" : "Off";
    if (name == "Division")
        return divisionNames[indexOf (v, 7)];
    if (name == "Reverse")
        return v > 0.5 ? "Rev On" : " RevOff";
    // 97 steps centred on zero: v 0 gives -48, v 0.5 gives 0 and v 1 gives 48.
    if (name == "Pitch")
        return juce::String (indexOf (v, 96) - 48) + "st";
    if (name == "Prob" || name == "GrvRange")
        return juce::String (percentOf (v)) + "%";
    if (name == "Attack" || name == "Gate")
        return juce::String (percentOf (v));
    // Scaled to 0..200 for values in 0..1, then truncated.
    if (name == "Level")
        return juce::String ((int) ((float) v * 200.0f));
    if (name == "Shape")
    {
        // Shapes run 0..51; the last three are words.
        const int shape = indexOf (v, 51);
        // Other shapes get empty text, which drawRotarySlider takes as the cue to draw the stored
        // path instead.
        return shape == 49 ? "Random" : (shape == 50 ? "Table1" : (shape == 51 ? "Table2" : juce::String()));
    }

    return name;
}

void VxCLAF_NumbBoxSlider::drawRotarySlider (juce::Graphics& g, int, int, int, int height, float, float, float,
                                             juce::Slider& slider)
{
    const auto b = slider.getLocalBounds();
    const auto background = slider.findColour (juce::Slider::backgroundColourId);

    g.fillAll (background);
    // A second, slightly darker fill marks hover or drag.
    if (slider.isMouseOverOrDragging())
        g.fillAll (background.darker (0.1f));

    const auto name = slider.getName();
    const double v = slider.getValue();
    // Overwritten by getBoxText before use.
    float heightFactor = 0.65f;
    const auto text = getBoxText (name, v, heightFactor);

    g.setColour (slider.findColour (juce::Slider::textBoxTextColourId));
    // Only the size of the current font changes, to heightFactor times the slider's height.
    g.setFont (g.getCurrentFont().withPointHeight (heightFactor * (float) b.getHeight()));

    // The path is used only when getBoxText gave no word and the shape index lies inside
    // waveData->paths; otherwise the text, which may be empty, is drawn.
    if (name == "Shape" && text.isEmpty() && (size_t) indexOf (v, 51) < waveData->paths.size())
    {
        auto icon = waveData->paths[(size_t) indexOf (v, 51)];
        // Scaled to fit the whole slider keeping its proportions, then stroked 2.5 pixels wide.
        icon.applyTransform (icon.getTransformToScaleToFit (b.toFloat(), true));
        g.strokePath (icon, juce::PathStrokeType (2.5f));
    }
    else
    {
        g.drawFittedText (text, b, juce::Justification::centred, 1, 0.3f);
    }

    juce::Path brackets;
    // The outline comes from drawForcusLinePath with 0.3 and is stroked at a tenth of the height,
    // kept between 1 and 5 pixels.
    drawForcusLinePath (brackets, b.toFloat(), 0.3f);
    g.setColour (slider.findColour (juce::Slider::textBoxOutlineColourId));
    g.strokePath (brackets, juce::PathStrokeType (juce::jlimit (1.0f, 5.0f, 0.1f * (float) height)));
}

//==============================================================================
VxCLAF_StepPitchKnob::VxCLAF_StepPitchKnob()
{
    // Entry k is k/96 of the bar width, so index 48 is the centre.
    for (int k = 0; k < 99; ++k)
        positions[k] = (double) k / 96.0;
}

void VxCLAF_StepPitchKnob::drawRotarySlider (juce::Graphics& g, int, int, int width, int height, float, float, float,
                                             juce::Slider& slider)
{
    // The bar rectangle is rebuilt only when the size changes; it is the slider bounds less 2
    // pixels at each side.
    if (width != lastWidth || height != lastHeight)
    {
        lastWidth = width;
        lastHeight = height;
        const auto b = slider.getLocalBounds();
        bar = { 2, b.getY(), juce::jmax (0, b.getWidth() - 4), b.getHeight() };
    }

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillRect (bar);

    const auto track = slider.findColour (juce::Slider::trackColourId);
    g.setColour (track.withAlpha (0.5f));

    const double value = slider.getValue();
    // The integer part of the value picks the table entry; 48 is the centre, as the semitone text
    // below shows.
    const int k = (int) std::floor (value);
    const double W = bar.getWidth(), H = bar.getHeight();
    const double cx = bar.getX() + 0.5 * W;

    // values beyond the table (the pitch range ends at 96) stop at the bar's right edge
    if (k >= 0 && k <= 47)
    {
        // Below the centre, the lower half of the bar is filled from the value's x to the centre,
        // offset by 2 to match the bar's inset. E.g. value 24 gives positions[24] = 0.25, so the
        // fill starts a quarter of the way in.
        const double x1 = 2.0 + W * positions[k];
        g.fillRect (juce::Rectangle<double> (x1, bar.getY() + 0.5 * H, juce::jmax (0.0, cx - x1), 0.5 * H).toFloat());
    }
    else if (k >= 49)
    {
        // Above the centre, the upper half is filled rightwards from the centre; index 48 itself
        // draws no fill.
        const double x2 = 2.0 + W * positions[juce::jmin (k, 96)];
        g.fillRect (juce::Rectangle<double> (cx, bar.getY(), juce::jmax (0.0, x2 - cx), 0.5 * H).toFloat());
    }

    // The text height is the bar height less 2, never below zero.
    const int textH = juce::jmax (bar.getHeight(), 2) - 2;
    g.setColour (slider.findColour (juce::Slider::textBoxTextColourId));
    g.setFont (vxBoldFontAtPoints ("SemiBold", 0.7f * (float) textH));
    // Semitones from the centre, with a plus sign for positive values: 60.3 shows +12st, 48 shows
    // 0st and 40 shows -8st.
    const int n = (int) std::floor (value - 48.0);
    g.drawFittedText ((n > 0 ? "+" : "") + juce::String (n) + "st", { bar.getX(), bar.getY() + 2, juce::jmax (0, bar.getWidth()), textH },
                      juce::Justification::centred, 1, 0.3f);

    // A 3-pixel frame in the track colour marks hover or drag.
    if (slider.isMouseOverOrDragging())
    {
        g.setColour (track);
        g.drawRect (bar, 3);
    }
}

//==============================================================================
void VxCLAF_GridSlider::drawLinearSlider (juce::Graphics& g, int, int, int, int height, float pos, float, float,
                                          juce::Slider::SliderStyle, juce::Slider& slider)
{
    const int w = slider.getWidth(), h = slider.getHeight();
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

    const int left = 4;
    // The bar column is inset 4 pixels on each side.
    const int barW = juce::jmax (0, w - 8);
    const int H = juce::jmax (0, h);
    const float heightF = (float) height;
    const double v = slider.getValue();

    auto c = slider.findColour (juce::Slider::thumbColourId);
    // Disabled sliders get a different saturation factor; every state is drawn at 80 % alpha.
    c = c.withMultipliedSaturation (slider.isEnabled() ? 1.0f : -2.10742f).withMultipliedAlpha (0.8f);

    // A slider not named LEV fills from the thumb position pos to the bottom. LEV is split around
    // 1.0. Above 1.0 the fill runs from pos down to the centre, below it the fill runs from the
    // centre down, and exactly 1.0 draws a centre line.
    if (slider.getName() != "LEV")
    {
        g.setGradientFill (juce::ColourGradient (c.brighter (0.38f), 0.0f, 0.0f, c.darker (0.38f), 0.0f, heightF, false));
        g.fillRect (juce::Rectangle<float> ((float) left, pos, (float) barW, 1.0f + heightF - pos));
    }
    else if (v > 1.0)
    {
        g.setGradientFill (juce::ColourGradient (c.brighter (0.5f), 0.0f, 0.0f, c.darker (0.5f), 0.0f, 0.5f * heightF, false));
        const float centre = 0.5f * (float) H + 1.0f;
        g.fillRect (juce::Rectangle<float> ((float) left, juce::jmin (centre, pos), (float) barW, juce::jmax (0.0f, centre - pos)));
    }
    else if (v < 1.0)
    {
        const float centre = 0.5f * (float) H;
        g.setGradientFill (juce::ColourGradient (c, 0.0f, centre, c.darker (0.5f), 0.0f, heightF, false));
        const int top = (int) centre;
        // The lower fill grows with 1 - v. With H 100 and v 0.5, the centre is 50 and bottom is
        // 100 × 0.5 × 0.5 + 50 + 1 = 76, so rows 50 to 76 are filled.
        const int bottom = (int) ((double) H * (1.0 - v) * 0.5 + (double) centre + 1.0);
        g.fillRect (left, juce::jmin (top, bottom), barW, juce::jmax (0, bottom - top));
    }
    else
    {
        g.setColour (c);
        juce::Path line;
        line.addLineSegment ({ (float) left, 0.5f * (float) H, (float) (left + barW), 0.5f * (float) H }, 1.0f);
        g.fillPath (line);
    }

    g.setColour (juce::Colour (0xffffffffu).withAlpha (0.7f));
    g.setFont (vxBoldFontAtPoints ("Bold", 0.41f * (float) H));
    const int m = (int) (0.05f * (float) barW);
    // The value times 100, floored, goes bottom right inside a margin of 5 % of the bar width; the
    // slider's name goes top left in a smaller font.
    g.drawFittedText (juce::String ((int) std::floor ((float) v * 100.0f)),
                      { left + m, (int) (0.15f * (float) H), juce::jmax (0, barW - 2 * m), juce::jmax (0, H - 2 * m) },
                      juce::Justification::bottomRight, 1, 0.3f);

    g.setFont (vxBoldFontAtPoints ("Bold", 0.28f * (float) H));
    const int m2 = (int) (0.04f * (float) barW);
    g.drawFittedText (slider.getName(),
                      { left + m2, (int) (0.06f * (float) H), juce::jmax (0, barW - 2 * m2), juce::jmax (0, H - 2 * (int) (0.07f * (float) barW)) },
                      juce::Justification::topLeft, 1, 0.3f);
}

//==============================================================================
void VxCLAF_TableSlider::drawLinearSlider (juce::Graphics& g, int x, int, int width, int height, float pos, float, float,
                                           juce::Slider::SliderStyle, juce::Slider& slider)
{
    // Paints only an outline, the fill below the thumb and a 1-pixel darker line at the thumb
    // position; the rest of the slider is left unpainted.
    g.setColour (slider.findColour (juce::Slider::textBoxOutlineColourId));
    g.drawRect (slider.getLocalBounds(), 1);

    auto c = slider.findColour (juce::Slider::thumbColourId);
    // Half saturation when disabled.
    c = c.withMultipliedSaturation (slider.isEnabled() ? 1.0f : 0.5f).withMultipliedAlpha (0.8f);

    g.setGradientFill (juce::ColourGradient (c.brighter (0.1f), 0.0f, 0.0f, c.darker (0.1f), 0.0f, (float) height, false));
    g.fillRect (juce::Rectangle<float> ((float) x, pos, (float) width, 1.0f + (float) height - pos));
    g.setColour (c.darker (0.9f));
    g.fillRect (juce::Rectangle<float> ((float) x, pos, (float) width, 1.0f));
}

//==============================================================================
void VxCLAF_RangeSlider::drawLinearSlider (juce::Graphics& g, int, int, int, int height, float, float, float,
                                           juce::Slider::SliderStyle, juce::Slider& slider)
{
    const int w = slider.getWidth(), h = slider.getHeight();
    // Min and max are taken as fractions of the width and clamped to it, e.g. width 200 with 0.25
    // and 0.75 gives 50 and 150.
    const int minX = juce::jlimit (0, w, (int) (slider.getMinValue() * w));
    const int maxX = juce::jlimit (0, w, (int) (slider.getMaxValue() * w));
    const auto thumb = slider.findColour (juce::Slider::thumbColourId);

    // a minimum above the maximum still shades the span between them
    g.setColour (thumb.brighter (0.3f).withAlpha (0.33f));
    g.fillRect (juce::jmin (minX, maxX), 0, std::abs (maxX - minX), h);

    // Marker lines are 18 % of the height thick and shifted inward by half that, so with min below
    // max each lies inside its end of the span.
    const float t = 0.18f * (float) height;
    g.setColour (thumb.withAlpha (0.8f));
    g.drawLine ((float) minX + 0.5f * t, 0.0f, (float) minX + 0.5f * t, (float) h, t);
    g.drawLine ((float) maxX - 0.5f * t, 0.0f, (float) maxX - 0.5f * t, (float) h, t);
}

//==============================================================================
void VxCLAF_SensSlider::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float pos, float, float,
                                          juce::Slider::SliderStyle, juce::Slider& slider)
{
    g.fillAll (juce::Colour (0xff181820u));
    const float midY = (float) y + 0.5f * (float) height;
    // The stroke is 20 % of the height, capped at 6 pixels, with rounded ends.
    const juce::PathStrokeType stroke (juce::jmin (0.2f * (float) height, 6.0f), juce::PathStrokeType::curved,
                                       juce::PathStrokeType::rounded);

    juce::Path track;
    track.startNewSubPath ((float) x, midY);
    track.lineTo ((float) (x + width), midY);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.strokePath (track, stroke);

    // The thumb sits at pos along the slider's axis; the value line always starts at the left end
    // of the track.
    const juce::Point<float> thumb = slider.isHorizontal() ? juce::Point<float> (pos, midY)
                                                           : juce::Point<float> ((float) x + 0.5f * (float) width, pos);
    juce::Path valueLine;
    valueLine.startNewSubPath ((float) x, midY);
    valueLine.lineTo (thumb);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (valueLine, stroke);

    // A ring in the thumb colour around a filled centre; the outer and inner diameters are 90 %
    // and 55 % of the height, truncated to whole pixels.
    const float outer = (float) (int) (0.9f * (float) height);
    const float inner = (float) (int) (0.55f * (float) height);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (outer, outer).withCentre (thumb));
    g.setColour (juce::Colour (0xff000000u));
    g.fillEllipse (juce::Rectangle<float> (inner, inner).withCentre (thumb));

    if (slider.isMouseOverOrDragging())
    {
        g.setColour (juce::Colour (0xff909090u));
        g.drawRect (slider.getLocalBounds(), 1);
    }
}

//==============================================================================
void VxCLAF_Scrollbar::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                      bool vertical, int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    g.fillAll (bar.findColour (juce::ScrollBar::backgroundColourId));

    // With no thumb, only the background is drawn.
    if (thumbSize <= 0)
        return;

    juce::Rectangle<float> thumb;
    float radius;
    if (vertical)
    {
        // The thumb is inset by 20 % of the bar's thickness on every side, and its corner radius
        // is half its thickness, so its ends are fully round; e.g. width 10 gives a 6-pixel-wide
        // thumb with radius 3.
        const float m = 0.2f * (float) width;
        thumb = { (float) x + m, (float) thumbStart + m, (float) width - 2.0f * m, (float) thumbSize - 2.0f * m };
        radius = 0.5f * ((float) width - 2.0f * m);
    }
    else
    {
        const float m = 0.2f * (float) height;
        thumb = { (float) thumbStart + m, (float) y + m, (float) thumbSize - 2.0f * m, (float) height - 2.0f * m };
        radius = 0.5f * ((float) height - 2.0f * m);
    }

    // Full opacity while hovered or pressed and half otherwise, with a stronger contrasting
    // outline in the active state.
    const bool active = isMouseOver || isMouseDown;
    const auto colour = bar.findColour (juce::ScrollBar::thumbColourId, true).withAlpha (active ? 1.0f : 0.5f);
    juce::Path pill;
    pill.addRoundedRectangle (thumb, radius);
    g.setColour (colour);
    g.fillPath (pill);
    g.setColour (colour.contrasting (active ? 0.25f : 0.1f));
    g.strokePath (pill, juce::PathStrokeType (1.0f));
}
