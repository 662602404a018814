/*
 * Paints the effect knobs, the groove knob and the horizontal tab sliders for the look-and-feel
 * classes declared in the header. The two rotary painters keep their paths and rectangles in a
 * VxKnobGeometry and rebuild them only when the width or height passed in differs from the cached
 * size. After that, each paint fills and strokes the stored paths and adds the value arc for the
 * current angle. Bipolar drawing treats a slider value of exactly 0.5 as the centre: the centre
 * mark is filled there, and otherwise the value arc runs from the top gap's edge on the value's
 * side to the current angle. The tab slider keeps no state and picks its end labels from the
 * variant and the slider's name on each paint.
 */
#include "gui/base/VxCLAF_Knobs.h"

namespace
{
// Angles follow JUCE's arc convention, clockwise from twelve o'clock, so the track covers 1.6 pi
// of the circle and the two gap angles sit 0.06 pi either side of the top (2 pi), leaving a break
// for the bipolar centre.
constexpr float arcStart = 3.7699115f;  // 1.2 pi
constexpr float arcEnd = 8.7964592f;    // 2.8 pi
constexpr float gapLeft = 6.0946903f;   // 1.94 pi
constexpr float gapRight = 6.4716806f;  // 2.06 pi

// Returns the outline of a stroked arc as a fillable path, so callers can fill it or stroke its
// edge; the bipolar value arc below the centre calls it with from greater than to.
juce::Path strokedArc (float cx, float cy, float radius, float from, float to, float thickness,
                       juce::PathStrokeType::JointStyle joint, juce::PathStrokeType::EndCapStyle cap)
{
    juce::Path arc, outline;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    juce::PathStrokeType (thickness, joint, cap).createStrokedPath (outline, arc);
    return outline;
}

// Knob area below the label strip, shared by the knob looks.
void knobCentre (VxKnobGeometry& geo, int x, int top, int bottom, int width, int height, float radiusFactor)
{
    // The radius comes from the height passed in, not from the area below the label, while cy is
    // the middle of the area between top and bottom; clamping areaH puts cy at top when bottom is
    // above top. Example: top 25, bottom 100, height 100 and factor 0.74 give areaH 75, cy 62 and
    // radius 37.
    const int areaH = juce::jmax (0, bottom - top);
    geo.radius = 0.5f * radiusFactor * (float) height;
    geo.cx = (float) x + 0.5f * (float) width;
    geo.cy = (float) (top + areaH / 2);
}

juce::Font boldAt (const char* face, float points)
{
    return vxBoldFontAtPoints (face, points);
}
} // namespace

//==============================================================================
void VxFxKnobPainter::drawCap (juce::Graphics& g, juce::Rectangle<int>& area, juce::Colour base, float shade)
{
    // A radial gradient centred horizontally on area at height 0.5 * shade darkens out to the
    // distance of point (0, shade); a linear white gloss fading from the top-left corner then
    // covers the same ellipse.
    const auto r = area.toFloat();
    g.setGradientFill (juce::ColourGradient (base.brighter (0.2f), (float) (area.getX() + area.getWidth() / 2), 0.5f * shade,
                                             base.darker (0.25f), 0.0f, shade, true));
    g.fillEllipse (r);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), 0.0f, 0.0f,
                                             juce::Colours::white.withAlpha (0.0f), (float) area.getWidth(), 0.3f * shade, false));
    g.fillEllipse (r);
}

// Rebuilds every cached path and rectangle for the current size; paint calls it when the size
// changes or while no shadow exists yet.
void VxFxKnobPainter::updateGeometry (VxCLAF_Base& look, int x, int width, int height, juce::Slider& slider)
{
    geo.width = width;
    geo.height = height;
    const auto b = slider.getLocalBounds();
    geo.bounds = b;
    // The label strip is what is left of the height after a truncated 78%, so a 100-pixel slider
    // gets a 22-pixel strip.
    geo.labelStrip = { b.getX(), b.getY(), b.getWidth(), b.getHeight() - (int) (0.78f * (float) b.getHeight()) };

    // The knob area starts at least one pixel below the strip: 3% of 100 gives a gap of 3, so top
    // is 25.
    const int top = b.getY() + geo.labelStrip.getHeight() + juce::jmax (1, (int) (0.03f * (float) b.getHeight()));
    const int bottom = b.getY() + b.getHeight();
    const int areaH = juce::jmax (0, bottom - top);
    knobCentre (geo, x, top, bottom, width, height, 0.74f);
    const float d = 2.0f * geo.radius;
    const float thickness = juce::jmax (1.0f, 0.06f * (float) width);

    // Bipolar tracks are two arcs that skip the top gap. The centre mark's apex is at 1.4 strip
    // heights, below its base at 0.9, so the triangle points down toward the gap.
    if (bipolar)
    {
        geo.track = strokedArc (geo.cx, geo.cy, 0.95f * geo.radius, arcStart, gapLeft, thickness,
                                juce::PathStrokeType::beveled, juce::PathStrokeType::square);
        geo.track.addPath (strokedArc (geo.cx, geo.cy, 0.95f * geo.radius, gapRight, arcEnd, thickness,
                                       juce::PathStrokeType::beveled, juce::PathStrokeType::square));

        const float sw = (float) geo.labelStrip.getWidth(), sh = (float) geo.labelStrip.getHeight();
        geo.centreMark.clear();
        geo.centreMark.addTriangle (geo.cx, 1.4f * sh, 0.47f * sw, 0.9f * sh, 0.53f * sw, 0.9f * sh);
    }
    else
    {
        geo.track = strokedArc (geo.cx, geo.cy, 0.95f * geo.radius, arcStart, arcEnd, thickness,
                                juce::PathStrokeType::beveled, juce::PathStrokeType::square);
    }

    // The cap's side subtracts about two thirds of the knob diameter from the bounds height. With
    // height 100 and radius 37 (d 74), side is 100 - 2 * 24 = 52 and the inner square is 52 - 2 *
    // 6 = 40.
    const int side = juce::jmax (0, b.getHeight() - 2 * juce::roundToInt (0.33f * d));
    outerCap = { (int) geo.cx - side / 2, (int) geo.cy - side / 2, side, side };
    const int inner = juce::jmax (0, side - 2 * (int) (0.09f * d));
    innerCap = { (int) geo.cx - inner / 2, (int) geo.cy - inner / 2, inner, inner };

    // The shadow ellipse is a little smaller than the cap and shifted down and right: 41.64 across
    // and offset by about 8.9 and 10.4 pixels in the example above.
    const float shadowSize = juce::jmax (0.0f, (float) side - 0.14f * d);
    capShadow.clear();
    capShadow.addEllipse (juce::Rectangle<float> (shadowSize, shadowSize).withCentre ({ geo.cx + 0.12f * d, geo.cy + 0.14f * d }));

    // The drop shadow is created once and then kept.
    if (shadow == nullptr)
        shadow = std::make_unique<juce::DropShadow> (juce::Colour (0x90000000u), 4, juce::Point<int> (0, 0));

    // The focus outline covers the knob area inset 3 pixels at the sides and 1 at the top; it
    // loses 2 pixels of height only when the area is taller than 2.
    look.drawForcusLinePath (geo.focus, juce::Rectangle<int> (b.getX() + 3, top + 1, juce::jmax (0, b.getWidth() - 6),
                                                               areaH > 2 ? areaH - 2 : 0).toFloat(), 0.093f);
}

void VxFxKnobPainter::paintTrackAndArc (juce::Graphics& g, float angle, juce::Slider& slider)
{
    const auto outline = slider.findColour (juce::Slider::rotarySliderOutlineColourId);
    const auto track = slider.findColour (juce::Slider::trackColourId);
    const bool enabled = slider.isEnabled();
    const float thickness = juce::jmax (1.0f, 0.06f * (float) geo.width);

    // geo.track is already a stroked outline, so a 1-pixel stroke draws only its edge; the fill
    // comes from the value arc.
    g.setColour (outline);
    g.strokePath (geo.track, juce::PathStrokeType (1.0f));

    // Unipolar knobs fill from the start of the track to the current angle, at half alpha and only
    // while enabled.
    if (! bipolar)
    {
        if (enabled)
        {
            g.setColour (track.withAlpha (0.5f));
            g.fillPath (strokedArc (geo.cx, geo.cy, 0.95f * geo.radius, arcStart, angle, thickness,
                                    juce::PathStrokeType::beveled, juce::PathStrokeType::square));
        }
        return;
    }

    // The centre is the slider value itself, compared exactly with 0.5, not the proportional
    // position. Any other value, or a disabled slider, leaves the mark as an outline.
    const double value = slider.getValue();
    if (value == 0.5 && enabled)
    {
        g.setColour (track.withAlpha (0.6f));
        g.fillPath (geo.centreMark);
        g.strokePath (geo.centreMark, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.setColour (outline);
        g.strokePath (geo.centreMark, juce::PathStrokeType (1.0f));
    }

    if (enabled && value != 0.5)
    {
        g.setColour (track.withAlpha (0.5f));
        // The value arc starts at the gap edge on the value's side: a value below 0.5 grows
        // leftward from gapLeft, and one above grows rightward from gapRight.
        g.fillPath (strokedArc (geo.cx, geo.cy, 0.95f * geo.radius, value < 0.5 ? gapLeft : gapRight, angle, thickness,
                                juce::PathStrokeType::beveled, juce::PathStrokeType::square));
    }
}

void VxFxKnobPainter::paint (VxCLAF_Base& look, juce::Graphics& g, int x, int, int width, int height, float pos,
                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // the cached size starts at 0 x 0, so a first paint at that size must still build the geometry
    if (geo.needsUpdate (width, height) || shadow == nullptr)
        updateGeometry (look, x, width, height, slider);

    const bool enabled = slider.isEnabled();
    // The angle interpolates linearly between the rotary limits: with limits of 1.2 pi and 2.8 pi,
    // pos 0.25 gives 1.6 pi.
    const float angle = rotaryStartAngle + pos * (rotaryEndAngle - rotaryStartAngle);

    paintTrackAndArc (g, angle, slider);

    // The shadow is drawn before the cap, so the cap covers most of it and only the offset edge
    // shows.
    shadow->drawForPath (g, capShadow);

    // The cap is shrunk by 1.5% of the bounds height, shaded with the inner cap's width and given
    // a 1-pixel grey rim.
    const int e = (int) (0.015f * (float) geo.bounds.getHeight());
    auto cap = outerCap.reduced (e);
    drawCap (g, cap, juce::Colour (0xff323232u), (float) innerCap.getWidth());
    g.setColour (juce::Colour (0xff808080u));
    g.drawEllipse (cap.toFloat(), 1.0f);

    if (enabled)
    {
        const float r = geo.radius;
        juce::Path pointer;
        // The pointer is built pointing straight up, from 0.6 to 0.12 of the radius out, then
        // rotated by the angle and moved to the knob centre, so it lies along the end of the value
        // arc.
        pointer.addRectangle (-0.08f * r, -0.6f * r, 0.16f * r, 0.48f * r);
        pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (geo.cx, geo.cy));
        g.setColour (juce::Colours::white.darker (0.1f));
        g.fillPath (pointer);

        if (slider.isMouseOverOrDragging())
        {
            g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
            g.strokePath (geo.focus, juce::PathStrokeType (1.2f));
        }
    }

    // A slider named "bal" gets no label; every other name is drawn in the label strip.
    if (slider.getName() != "bal")
    {
        g.setColour (slider.findColour (juce::Slider::textBoxTextColourId));
        g.setFont (boldAt ("Bold", 0.7f * (float) geo.labelStrip.getHeight()));
        g.drawFittedText (slider.getName(), geo.labelStrip, juce::Justification::centredTop, 1, 0.5f);
    }
}

//==============================================================================
void VxCLAF_AdjKnob::drawRotarySlider (juce::Graphics& g, int x, int, int width, int height, float pos,
                                       float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Rebuilds only on a size change. The label strip is 12% of the height and the knob area
    // starts at least a pixel lower, so a 100-pixel slider gets a 12-pixel strip and a top of 13.
    if (geo.needsUpdate (width, height))
    {
        geo.width = width;
        geo.height = height;
        const auto b = slider.getLocalBounds();
        geo.bounds = b;
        const int s = juce::jmin (b.getHeight(), (int) (0.12f * (float) b.getHeight()));
        geo.labelStrip = { b.getX(), b.getY(), b.getWidth(), s };
        const int top = b.getY() + s + juce::jmax (1, (int) (0.02f * (float) (b.getHeight() - s)));
        const int bottom = b.getY() + b.getHeight();
        const int areaH = juce::jmax (0, bottom - top);
        knobCentre (geo, x, top, bottom, width, height, 0.74f);

        // This track is stroked with curved joints and rounded ends and is then filled as a whole,
        // not outlined as in the effect knob.
        geo.track = strokedArc (geo.cx, geo.cy, 0.95f * geo.radius, arcStart, arcEnd, juce::jmax (1.0f, 0.06f * (float) width),
                                juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        geo.centreMark.clear();
        // The centre mark spans 38% to 62% of the width near the top of the strip, with its apex
        // at 1.05 strip heights, pointing down at the knob.
        geo.centreMark.addTriangle (geo.cx, 1.05f * (float) s, 0.38f * (float) b.getWidth(), 0.05f * (float) s,
                                    0.62f * (float) b.getWidth(), 0.05f * (float) s);
        drawForcusLinePath (geo.focus, juce::Rectangle<int> (b.getX() + 3, top + 1, juce::jmax (0, b.getWidth() - 6),
                                                              areaH > 2 ? areaH - 2 : 0).toFloat(), 0.11f);
    }

    const bool enabled = slider.isEnabled();
    const double value = slider.getValue();
    const float angle = rotaryStartAngle + pos * (rotaryEndAngle - rotaryStartAngle);
    const auto outline = slider.findColour (juce::Slider::rotarySliderOutlineColourId);
    const auto track = slider.findColour (juce::Slider::trackColourId);

    g.setColour (outline);
    g.fillPath (geo.track);

    if (value == 0.5 && enabled)
    {
        g.setColour (track.darker (0.1f));
        g.fillPath (geo.centreMark);
    }
    else
    {
        g.setColour (outline);
        g.strokePath (geo.centreMark, juce::PathStrokeType (1.0f));
    }

    // A disabled knob shows only the track and the outlined mark, with no value arc, pointer or
    // focus outline.
    if (! enabled)
        return;

    if (value != 0.5)
    {
        g.setColour (track);
        g.fillPath (strokedArc (geo.cx, geo.cy, 0.95f * geo.radius, value < 0.5 ? gapLeft : gapRight, angle,
                                juce::jmax (1.0f, 0.06f * (float) width), juce::PathStrokeType::beveled,
                                juce::PathStrokeType::square));
    }

    const float r = geo.radius;
    juce::Path bar, pointer;
    // A thin bar from 0.75 to 0.05 of the radius out is rotated to the angle. Stroking it with
    // rounded caps gives the pointer rounded ends and doubles its width to 0.164 r.
    bar.addRectangle (-0.041f * r, -0.75f * r, 0.082f * r, 0.7f * r);
    bar.applyTransform (juce::AffineTransform::rotation (angle).translated (geo.cx, geo.cy));
    juce::PathStrokeType (0.082f * r, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (pointer, bar);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillPath (pointer);

    if (slider.isMouseOverOrDragging())
    {
        g.setColour (outline);
        g.strokePath (geo.focus, juce::PathStrokeType (1.2f));
    }
}

//==============================================================================
void vxPaintTabSlider (juce::Graphics& g, juce::LookAndFeel_V4& look, int x, int y, int width, int height, float p,
                       juce::Slider& slider, const VxTabSliderVariant& v)
{
    const auto b = slider.getLocalBounds();
    const float cy = (float) y + 0.5f * (float) height;
    const auto labelColour = slider.findColour (juce::Slider::textBoxTextColourId);
    const auto background = slider.findColour (juce::Slider::backgroundColourId);
    const auto thumb = slider.findColour (juce::Slider::thumbColourId);

    // The end labels take the bottom 30% of the bounds, so on a 40-pixel slider they start at y
    // 28.
    const int labelTop = (int) (0.7f * (float) b.getHeight());
    const juce::Rectangle<int> labelArea (b.getX(), b.getY() + labelTop, b.getWidth(), b.getHeight() - labelTop);

    // The centre mark is a strip 5% of the width wide, starting at 55% of the height. Its height
    // shrinks by twice markInset, so OutKnob's 0.37 on a 40-pixel slider leaves 40 - 2 * 14 = 12.
    const int markInsetX = (int) (0.475f * (float) b.getWidth());
    const juce::Rectangle<int> mark (b.getX() + markInsetX, (int) (0.55f * (float) b.getHeight()),
                                     b.getWidth() - 2 * markInsetX,
                                     b.getHeight() - 2 * (int) (v.markInset * (float) b.getHeight()));

    // labels
    juce::String left, right;
    // The variant is checked first, then the slider's name. Only the dry/wet variant and the
    // "width" slider get the centre line, and an unlisted name gets no labels.
    bool centreLine = v.dryWet;
    if (v.dryWet)
    {
        left = "DRY";
        right = "WET";
    }
    else if (slider.getName() == "width")
    {
        left = "0%";
        right = "200%";
        centreLine = true;
    }
    else if (slider.getName() == "gain")
    {
        left = "0dB";
        right = "12dB";
    }
    else if (slider.getName() == "level")
    {
        left = "-60dB";
        right = "0dB";
    }

    g.setColour (labelColour);
    g.setFont (vxBoldFontAtPoints ("Bold", 0.8f * (float) labelArea.getHeight()));
    if (left.isNotEmpty())
    {
        g.drawFittedText (left, labelArea, juce::Justification::centredLeft, 1, 0.5f);
        g.drawFittedText (right, labelArea, juce::Justification::centredRight, 1, 0.5f);
    }

    if (centreLine)
    {
        const float mx = (float) mark.getX() + 0.5f * (float) mark.getWidth();
        g.setColour (background);
        g.drawLine (mx, (float) mark.getY(), mx, (float) mark.getBottom(), v.dryWet ? 1.0f : 1.2f);
    }

    juce::Path track;
    track.startNewSubPath ((float) x, cy);
    track.lineTo ((float) (x + width), cy);

    // The dry/wet track is one stroke, 0.93 times a thickness capped at 6.5. The other sliders
    // stroke twice, laying a darker, narrower line over the background one, with the thickness
    // capped at 4.
    if (v.dryWet)
    {
        g.setColour (background);
        g.strokePath (track, juce::PathStrokeType (0.93f * juce::jmin (0.25f * (float) height, 6.5f),
                                                   juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else
    {
        const float t = juce::jmin (0.2f * (float) height, 4.0f);
        g.setColour (background);
        g.strokePath (track, juce::PathStrokeType (0.93f * t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (background.darker (0.1f));
        g.strokePath (track, juce::PathStrokeType (0.7f * t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    if (slider.isEnabled())
    {
        // Half the tab's width scales the look's thumb radius by the variant: a radius of 10 gives
        // 6.5 for OutKnob and 8 for the dry/wet slider.
        const float hw = v.thumbFactor * (float) look.getSliderThumbRadius (slider);
        const float tabBottom = (float) (int) (0.25f * (float) b.getHeight());
        juce::Path tab;
        // The tab hangs from y 1 with straight sides down to a quarter of the bounds height, then
        // tapers to a tip on the track's centre line cy above the slider position.
        tab.startNewSubPath (p, cy);
        tab.lineTo (p - hw, tabBottom);
        tab.lineTo (p - hw, 1.0f);
        tab.lineTo (p + hw, 1.0f);
        tab.lineTo (p + hw, tabBottom);
        tab.lineTo (p, 0.9f * cy);
        tab.closeSubPath();

        const auto tb = tab.getBounds();
        auto shadowPath = tab;
        // The shadow is cast from a copy shifted right by 8% and down by 30% of the half-width.
        // The tab is then filled with a top-to-bottom gradient from a brighter to a darker thumb
        // colour.
        shadowPath.applyTransform (juce::AffineTransform::translation (0.08f * hw, 0.3f * hw));
        juce::DropShadow (juce::Colour (0x90000000u), 4, { 0, 0 }).drawForPath (g, shadowPath);
        g.setGradientFill (juce::ColourGradient (thumb.brighter (0.2f), 0.5f * tb.getWidth(), 0.0f,
                                                 thumb.darker (0.2f), 0.5f * tb.getWidth(), tb.getHeight(), false));
        g.fillPath (tab);
    }

    // The hover outline goes around the whole bounds whether or not the slider is enabled.
    if (slider.isMouseOverOrDragging())
    {
        g.setColour (thumb);
        g.drawRect (b, 1);
    }
}
