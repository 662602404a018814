/*
 * Draws the sample browser's custom controls. It builds vector icons as paths, each in its own
 * design box, and provides the look-and-feel overrides that paint the file tree rows, the Preview,
 * Load and Stop buttons, the Up and Menu buttons, the preview volume knob, the root folder label
 * and the Auto Prev toggle. Icons are built fresh on every paint call and scaled into their target
 * area with fitted(), which keeps their proportions. Several looks choose what to draw by
 * comparing the button's text, so the texts the browser gives its buttons must match these strings
 * exactly. The folder and document icons are parsed from embedded SVG data once, on first request,
 * and kept by the look.
 */
#include "gui/editor/VxCLAF_FileBrowserComp.h"

#include <BinaryData.h>
#include <cmath>

namespace
{
using juce::Point;

// Outer outlines run clockwise on screen and holes counter-clockwise, so non-zero winding cuts the holes.
void addPolygon (juce::Path& p, std::initializer_list<Point<float>> points)
{
    // The first point opens a new sub-path and each later point joins it with a straight line, so
    // the order of points sets the winding direction. Closing joins the last point back to the
    // first.
    bool first = true;
    for (const auto& pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
        first = false;
    }
    p.closeSubPath();
}

void addHoleRect (juce::Path& p, float x, float y, float w, float h)
{
    // Runs down the left edge first (top-left, bottom-left, bottom-right, top-right), which is
    // counter-clockwise on screen, so a rectangle inside a clockwise outline becomes a hole. For
    // example, (280, 96, 52, 80) cuts the floppy shutter's window.
    addPolygon (p, { { x, y }, { x, y + h }, { x + w, y + h }, { x + w, y } });
}

void addReversedCircle (juce::Path& p, float cx, float cy, float r)
{
    // Sweeps from two pi back to zero, the reverse of a normal full-circle arc, so the circle
    // winds against the outer ellipse it sits in and is cut out. Starting it as a new sub-path
    // keeps it separate from the shape before it.
    p.addCentredArc (cx, cy, r, r, 0.0f, juce::MathConstants<float>::twoPi, 0.0f, true);
    p.closeSubPath();
}

// Fits a path into an area keeping its proportions.
juce::Path fitted (juce::Path p, juce::Rectangle<float> area)
{
    // An empty area or an empty path is returned unchanged. Otherwise the path is scaled and
    // centred into the area with its aspect ratio kept.
    if (! area.isEmpty() && ! p.isEmpty())
        p.applyTransform (p.getTransformToScaleToFit (area, true));
    return p;
}

// Drops the fraction toward zero, so trunc (0.18f * 50) is 9 and trunc (-1.7f) is -1. Sizes
// computed with it are truncated, not rounded.
int trunc (float v) { return (int) v; }
} // namespace

//==============================================================================
namespace VxBrowserIcons
{
juce::Path filmPlay()
{
    juce::Path p;
    // Frame edge with three notches on each side.
    const float n = 90.0f, nh = 110.0f;
    // Each notch is n = 90 units deep and nh = 110 tall and starts at y 80, 295 or 510, so the
    // lowest notch ends at 620, 80 units above the frame's bottom edge at 700.
    const float ys[3] = { 80.0f, 295.0f, 510.0f };
    std::vector<Point<float>> outline { { 0, 0 }, { 980, 0 } };
    for (auto y : ys)
    {
        outline.push_back ({ 980, y });
        outline.push_back ({ 980 - n, y });
        outline.push_back ({ 980 - n, y + nh });
        outline.push_back ({ 980, y + nh });
    }
    outline.push_back ({ 980, 700 });
    outline.push_back ({ 0, 700 });
    // The left edge is walked from bottom to top, so its notches come in reverse order of ys. With
    // the right edge walked downward, this keeps the whole outline clockwise.
    for (int i = 2; i >= 0; --i)
    {
        outline.push_back ({ 0, ys[i] + nh });
        outline.push_back ({ n, ys[i] + nh });
        outline.push_back ({ n, ys[i] });
        outline.push_back ({ 0, ys[i] });
    }
    p.startNewSubPath (outline.front());
    for (size_t i = 1; i < outline.size(); ++i)
        p.lineTo (outline[i]);
    p.closeSubPath();
    // The play triangle, cut out.
    addPolygon (p, { { 390, 190 }, { 390, 510 }, { 650, 350 } });
    return p;
}

juce::Path floppy()
{
    juce::Path p;
    // The outer body has its top-right corner cut at 45 degrees. The next polygon runs the other
    // way and hollows the body into a frame 40 units wide.
    addPolygon (p, { { 32, 32 }, { 400, 32 }, { 480, 112 }, { 480, 480 }, { 32, 480 } });
    addPolygon (p, { { 72, 72 }, { 72, 440 }, { 440, 440 }, { 440, 128 }, { 384, 72 } });
    // The shutter at the top, with its window.
    addPolygon (p, { { 136, 72 }, { 360, 72 }, { 360, 200 }, { 136, 200 } });
    // The shutter is drawn solid inside the hollow, and this hole opens its window.
    addHoleRect (p, 280, 96, 52, 80);
    // The label at the bottom.
    addPolygon (p, { { 120, 288 }, { 392, 288 }, { 392, 440 }, { 120, 440 } });
    // The label's hole runs down to y 440, the inner edge of the frame, so the label is left as a
    // U shape: two sides 32 units wide and a top bar 32 units tall.
    addHoleRect (p, 152, 320, 208, 120);
    return p;
}

juce::Path cancel()
{
    juce::Path p;
    p.addEllipse (0, 0, 1200, 1200);
    // Leaves a ring 120 units thick: the full 1200-unit circle minus the reversed circle of radius
    // 480 around the same centre.
    addReversedCircle (p, 600, 600, 480);
    // The cross, clipped by the inner circle.
    const float r = 480.0f, half = 70.0f;
    for (auto angle : { juce::MathConstants<float>::pi * 0.25f, juce::MathConstants<float>::pi * 0.75f })
    {
        juce::Path bar;
        // Each bar is 920 units long and 140 thick and centred on the middle, so its ends stop 460
        // units from the centre. The bars are then turned by 45 and 135 degrees. Where the two
        // bars overlap in the middle, non-zero winding still fills.
        bar.addRectangle (600 - r + 20, 600 - half, 2 * r - 40, 2 * half);
        bar.applyTransform (juce::AffineTransform::rotation (angle, 600, 600));
        p.addPath (bar);
    }
    return p;
}

juce::Path upArrow()
{
    juce::Path p;
    // The head spans the full 6-unit width down to y 3.2. The stem is 1.6 units wide, from x 2.2
    // to 3.8.
    addPolygon (p, { { 3.0f, 0.0f }, { 6.0f, 3.2f }, { 3.8f, 3.2f }, { 3.8f, 6.0f }, { 2.2f, 6.0f }, { 2.2f, 3.2f },
                     { 0.0f, 3.2f } });
    return p;
}

juce::Path menuBars()
{
    juce::Path p;
    for (auto y : { 0.0f, 200.0f, 400.0f })
        p.addRoundedRectangle (0.0f, y, 700.0f, 100.0f, 50.0f);
    return p;
}

juce::Path folder()
{
    juce::Path p;
    // The tab runs along the top to x 190, then slopes down to meet the body's top edge at y 50 at
    // x 230.
    addPolygon (p, { { 0, 0 }, { 190, 0 }, { 230, 50 }, { 512, 50 }, { 512, 462 }, { 0, 462 } });
    return p;
}
} // namespace VxBrowserIcons

//==============================================================================
const juce::Drawable* VxCLAF_FileBrowserComp::getDefaultFolderImage()
{
    // The flag is set before parsing, so image data that fails to parse is tried only once and
    // null is returned from then on. The returned pointer stays owned by this look.
    if (! folderParsed)
    {
        folderParsed = true;
        folderIcon = juce::Drawable::createFromImageData (BinaryData::folder_svg_svg, BinaryData::folder_svg_svgSize);
    }
    return folderIcon.get();
}

const juce::Drawable* VxCLAF_FileBrowserComp::getDefaultDocumentFileImage()
{
    // Parsed once, on first request, like the folder icon; a null from a failed parse is kept.
    if (! documentParsed)
    {
        documentParsed = true;
        documentIcon = juce::Drawable::createFromImageData (BinaryData::file_svg_svg, BinaryData::file_svg_svgSize);
    }
    return documentIcon.get();
}

void VxCLAF_FileBrowserComp::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                                 const juce::String& filename, juce::Image* icon,
                                                 const juce::String& fileSizeDescription,
                                                 const juce::String& fileTimeDescription, bool isDirectory,
                                                 bool isItemSelected, int, juce::DirectoryContentsDisplayComponent& dcc)
{
    auto* comp = dynamic_cast<juce::Component*> (&dcc);
    // Colours come from the display component when it is a Component; otherwise they fall back to
    // this look's own colours.
    auto colourOf = [&] (int id) { return comp != nullptr ? comp->findColour (id) : findColour (id); };
    // x is the width of the icon column, and the name text starts at it.
    constexpr int x = 32;

    // The icon column stays unhighlighted.
    if (isItemSelected)
    {
        g.setColour (colourOf (juce::DirectoryContentsDisplayComponent::highlightColourId));
        // jmax keeps the highlight width from going negative on rows narrower than the icon
        // column.
        g.fillRect (juce::Rectangle<int> (x, 0, juce::jmax (0, width - x), height));
    }

    const auto textColour = colourOf (juce::DirectoryContentsDisplayComponent::textColourId);
    // The icon box is the column minus a 2-pixel margin on each side. onlyReduceInSize lets a
    // large icon shrink to fit but never enlarges a small one.
    const juce::Rectangle<float> iconArea (2.0f, 2.0f, (float) (x - 4), (float) (height - 4));
    const auto placement = juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize;
    const auto* drawable = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage();
    // The framework has no file icons here (it passes none on Linux), so the look's own icons always take
    // the text colour, as they do where the framework's icons are replaced.
    juce::ignoreUnused (icon);
    if (drawable != nullptr)
    {
        // A fresh copy is tinted for each row, so the cached icon keeps its white. The copy's
        // white parts take the text colour before it is drawn.
        auto tinted = drawable->createCopy();
        tinted->replaceColour (juce::Colours::white, textColour);
        tinted->drawWithin (g, iconArea, placement, 1.0f);
    }

    g.setColour (isItemSelected ? colourOf (juce::DirectoryContentsDisplayComponent::highlightedTextColourId)
                                : textColour);
    g.setFont (vxBoldFontAtPoints ("Medium", 0.6f * (float) height));

    // Narrow rows and folders show only the name, using all the space to the right of the icon
    // column.
    if (width <= 450 || isDirectory)
    {
        g.drawFittedText (filename, x, 0, width - x, height, juce::Justification::centredLeft, 1);
        return;
    }

    // Wide file rows split at 70% and 80% of the width. For a width of 600, the name takes
    // 32..420, the size 420..472 and the date 480..592, and each right-aligned column keeps 8
    // pixels clear on its right.
    const auto sx = juce::roundToInt (0.7f * (float) width);
    const auto dx = juce::roundToInt (0.8f * (float) width);
    g.drawFittedText (filename, x, 0, sx - x, height, juce::Justification::centredLeft, 1);
    g.setFont (vxBoldFontAtPoints ("Medium", 0.5f * (float) height));
    // Size and date are dark grey in a smaller font, whether or not the row is selected.
    g.setColour (juce::Colours::darkgrey);
    g.drawFittedText (fileSizeDescription, sx, 0, dx - sx - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dx, 0, width - dx - 8, height, juce::Justification::centredRight, 1);
}

//==============================================================================
void VxCLAF_BrowserFlatButton::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                     const juce::Colour& colour, bool, bool)
{
    // Keyboard focus is shown only by a colour 1.3 times more saturated.
    const auto base = colour.withMultipliedSaturation (button.hasKeyboardFocus (false) ? 1.3f : 1.0f);
    const auto bounds = button.getLocalBounds().toFloat();
    // The whole button is filled in a darker colour first, and the face, 6% shorter, is drawn over
    // it, leaving a dark lip along the bottom.
    g.setColour (base.darker (0.6f));
    g.fillRoundedRectangle (bounds, 4.0f);
    const auto face = bounds.withTrimmedBottom (0.06f * bounds.getHeight());
    g.setColour (base);
    g.fillRoundedRectangle (face, 4.0f);

    const auto text = button.getButtonText();
    juce::Path icon;
    // The icon is chosen by the button's text, so a button with any other text gets the background
    // alone, with no icon.
    if (text == "Preview")
        icon = VxBrowserIcons::filmPlay();
    else if (text == "Load")
        icon = VxBrowserIcons::floppy();
    else if (text == "Stop")
        icon = VxBrowserIcons::cancel();
    else
        return;

    if (text == "Stop")
    {
        // Stop shows only an icon, inset on every side by 18% of the width, truncated. A button 40
        // pixels wide gets a 7-pixel inset.
        const auto inset = (float) trunc (0.18f * bounds.getWidth());
        icon = fitted (icon, bounds.reduced (inset));
    }
    else
    {
        // The other icons are fitted into the left third of the face, then shrunk to 58% about
        // that box's centre, leaving room for the text drawn at the right.
        const juce::Rectangle<float> box (bounds.getX(), 0.0f, juce::jmin (bounds.getWidth(), 0.33f * bounds.getWidth()),
                                          face.getHeight());
        icon = fitted (icon, box);
        icon.applyTransform (juce::AffineTransform::scale (0.58f, 0.58f, box.getCentreX(), box.getCentreY()));
    }

    // The icon colour is fixed rather than taken from the button's colours. Disabled buttons draw
    // it at 30% of its alpha.
    auto iconColour = juce::Colour (0xaaffffffu);
    if (! button.isEnabled())
        iconColour = iconColour.withMultipliedAlpha (0.3f);
    g.setColour (iconColour);
    g.fillPath (icon);
}

void VxCLAF_BrowserFlatButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool over, bool down)
{
    const int w = button.getWidth(), h = button.getHeight();
    // t is a top offset of 5% of the height, and the font is 38% of what remains. At height 40, t
    // is 2 and the font is 14 points.
    const int t = trunc (0.05f * (float) h);
    g.setFont (vxBoldFontAtPoints ("Bold", (float) trunc (0.38f * (float) (h - t))));

    auto colour = down ? button.findColour (juce::TextButton::textColourOnId)
                       : button.findColour (juce::TextButton::textColourOffId);
    // Hovering brightens the text only while the button is not held down.
    if (! down && over)
        colour = colour.brighter (0.3f);
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.3f);
    g.setColour (colour);

    // Stop gets no text, only the icon drawn by the background.
    if (button.getButtonText() == "Stop")
        return;
    // The text fills the right 70% of the width; at width 100 it runs from 30 to 100. It may be
    // squeezed to 30% of its natural width before it is cut short.
    const int tw = juce::jmin (w, trunc (0.7f * (float) w));
    g.drawFittedText (button.getButtonText(), w - tw, t, tw, h - t, juce::Justification::centred, 1, 0.3f);
}

//==============================================================================
void VxCLAF_ChangeRootButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                    bool over, bool)
{
    const auto bounds = button.getLocalBounds();
    if (over)
    {
        // A faint white wash marks the hovered button over whatever lies beneath it.
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        g.fillRect (bounds);
    }
    if (button.getToggleState())
    {
        g.setColour (juce::Colour (0xff539388u));
        // A toggled button gets an outline 17% of its height thick, at least 1 pixel; a height of
        // 24 gives 4.
        g.drawRect (bounds, juce::jmax (1, trunc (0.17f * (float) bounds.getHeight())));
    }
}

void VxCLAF_ChangeRootButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    g.setColour (button.findColour (down ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    const auto bounds = button.getLocalBounds();
    const auto text = button.getButtonText();
    // Up and Menu draw an icon filled in the text colour, inset by 18% of the height. Any other
    // text is drawn as text at 70% of the height.
    if (text == "Up" || text == "Menu")
    {
        const auto area = bounds.reduced (trunc (0.18f * (float) bounds.getHeight())).toFloat();
        g.fillPath (fitted (text == "Up" ? VxBrowserIcons::upArrow() : VxBrowserIcons::menuBars(), area));
        return;
    }
    g.setFont (vxBoldFontAtPoints ("Bold", 0.7f * (float) bounds.getHeight()));
    g.drawFittedText (text, bounds, juce::Justification::centred, 1, 0.3f);
}

//==============================================================================
void VxCLAF_VolKnob::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float position,
                                       float startAngle, float endAngle, juce::Slider& slider)
{
    const auto cx = (float) x + (float) w / 2.0f, cy = (float) y + (float) h / 2.0f;
    // The radius uses the height only: 0.74 * 0.5 * 0.95 of it, about 0.35 h, so a wider knob does
    // not get a bigger arc.
    const auto radius = (float) h * 0.74f * 0.5f * 0.95f;
    // Stroke thickness follows the width instead: 12% of it, and at least 1 pixel.
    const juce::PathStrokeType stroke (juce::jmax (1.0f, 0.12f * (float) w), juce::PathStrokeType::beveled,
                                       juce::PathStrokeType::square);
    // The background arc always spans these fixed angles, the same range the browser's knob sets
    // with setRotaryParameters.
    constexpr float arcStart = 1.2f * juce::MathConstants<float>::pi;
    constexpr float arcEnd = 2.8f * juce::MathConstants<float>::pi;

    juce::Path background;
    background.addCentredArc (cx, cy, radius, radius, 0.0f, arcStart, arcEnd, true);
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.strokePath (background, stroke);

    // valueEnd maps the clamped position onto the slider's own rotary range. The value arc then
    // starts at the fixed arcStart, so it lines up only when that range also starts at arcStart.
    // With the browser's range, position 0 gives valueEnd equal to arcStart and draws no arc, and
    // position 0.5 gives two pi.
    const auto valueEnd = startAngle + juce::jlimit (0.0f, 1.0f, position) * (endAngle - startAngle);
    if (valueEnd > arcStart)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, radius, radius, 0.0f, arcStart, valueEnd, true);
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.strokePath (value, stroke);
    }
}

//==============================================================================
void VxCLAF_RootDirLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto bounds = label.getLocalBounds();
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    // p is a side margin of 3% of the width, and iw is the width inside those margins.
    const int p = trunc (0.03f * (float) w);
    const int iw = w - 2 * p;

    g.setColour (juce::Colour (0xff48616du));
    // This square fill in a fixed colour shows only at the corners that the rounded face leaves
    // uncovered.
    g.fillRect (bounds);
    g.setColour (label.findColour (juce::Label::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), 3.0f);

    const auto textColour = label.findColour (juce::Label::textColourId);
    // s is the side of the square icon cell: the height, unless the inner width is smaller, and
    // clamped at 0 for tiny labels.
    const int s = juce::jmax (0, juce::jmin (iw, h));
    const int q = trunc (0.2f * (float) h);
    const auto iconArea = juce::Rectangle<int> (x + p, y, s, s).reduced (q).toFloat();
    g.setColour (textColour.withAlpha (0.8f));
    g.fillPath (fitted (VxBrowserIcons::folder(), iconArea));

    // Worked example: width 200 and height 30 give p 6, iw 188, s 30, an 18-pixel icon box at x
    // 12, a gap of 5, and the name drawn from x 41 over 153 pixels.
    const int gap = trunc (0.035f * (float) (iw - s));
    g.setColour (textColour);
    g.setFont (vxBoldFontAtPoints ("SemiBold", 0.6f * (float) h));
    g.drawFittedText (label.getText(), x + p + s + gap, y, juce::jmax (0, iw - s - gap), h,
                      juce::Justification::centredLeft, 1, 0.3f);
}

//==============================================================================
void VxCLAF_AutoPrevButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool over, bool)
{
    const bool on = button.getToggleState();
    const auto onColour = button.findColour (juce::TextButton::buttonOnColourId);
    const auto bounds = button.getLocalBounds().toFloat();
    // The outline is inset by half a pixel so the 1-pixel line falls on whole pixels.
    const auto outline = bounds.reduced (0.5f);

    g.setColour (on ? onColour : button.findColour (juce::TextButton::buttonColourId));
    g.drawRoundedRectangle (outline, 2.0f, 1.0f);
    // While the toggle is on, the whole face is filled in the on colour.
    if (on)
        g.fillRoundedRectangle (bounds, 2.0f);
    if (over)
    {
        // The hover ring is 2 pixels wide, drawn one pixel inside the edge in the on colour.
        g.setColour (onColour);
        g.drawRoundedRectangle (bounds.reduced (1.0f), 2.0f, 2.0f);
    }

    g.setColour (button.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.setFont (vxBoldFontAtPoints ("SemiBold", 0.53f * bounds.getHeight()));
    // The text is drawn here in the background pass, always as the fixed words Auto Prev, because
    // this look's drawButtonText draws nothing.
    g.drawFittedText ("Auto Prev", button.getLocalBounds(), juce::Justification::centred, 1, 0.5f);
}
