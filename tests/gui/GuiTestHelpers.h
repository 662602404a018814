#pragma once

#include "LookPainting.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vxtest
{
// Makes a look the framework's default for one test (typeface names resolve through it), then restores. The
// typeface cache is emptied both ways: a face resolved through one look must not answer for another.
class ScopedDefaultLook
{
public:
    explicit ScopedDefaultLook (juce::LookAndFeel& look)
        : previous (&juce::LookAndFeel::getDefaultLookAndFeel())
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        juce::Typeface::clearTypefaceCache();
    }

    ~ScopedDefaultLook()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (previous);
        juce::Typeface::clearTypefaceCache();
    }

private:
    juce::LookAndFeel* previous;
};

// Paints into a fresh transparent ARGB image of the given size.
inline juce::Image paintToImage (int w, int h, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
    {
        juce::Graphics g (image);
        paint (g);
    }
    return image;
}

// Renders a component with its look (no display needed).
inline juce::Image renderComponent (juce::Component& c)
{
    return paintToImage (c.getWidth(), c.getHeight(), [&c] (juce::Graphics& g) { c.paintEntireComponent (g, false); });
}

// Renders a component with a look that is set only for this paint.
inline juce::Image renderWithLook (juce::Component& c, juce::LookAndFeel& look)
{
    return paintToImage (c.getWidth(), c.getHeight(), [&] (juce::Graphics& g) { paintWithLook (g, c, look); });
}

// Renders both passes of a text button with a look.
inline juce::Image renderButtonPasses (juce::LookAndFeel& look, juce::TextButton& b, bool over = false, bool down = false)
{
    return paintToImage (b.getWidth(), b.getHeight(), [&] (juce::Graphics& g) { paintButtonPasses (g, look, b, over, down); });
}

inline bool coloursNear (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 2)
{
    const auto c = image.getPixelAt (x, y);
    if (coloursNear (c, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << c.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

// Bounding box of the pixels whose colour differs between two images of equal size (empty when none).
inline juce::Rectangle<int> differenceBounds (const juce::Image& a, const juce::Image& b, int tolerance = 8)
{
    juce::Rectangle<int> box;
    bool any = false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! coloursNear (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
            {
                const juce::Rectangle<int> p (x, y, 1, 1);
                box = any ? box.getUnion (p) : p;
                any = true;
            }
    return box;
}

// Bounding box of the pixels with any alpha above the threshold.
inline juce::Rectangle<int> inkBounds (const juce::Image& image, int alphaThreshold = 40)
{
    juce::Rectangle<int> box;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > alphaThreshold)
            {
                const juce::Rectangle<int> p (x, y, 1, 1);
                box = any ? box.getUnion (p) : p;
                any = true;
            }
    return box;
}

// Fraction of pixels that differ by more than the tolerance.
inline double differingFraction (const juce::Image& a, const juce::Image& b, int tolerance = 24)
{
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! coloursNear (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                ++differing;
    return (double) differing / (double) (a.getWidth() * a.getHeight());
}

// All points of a path, in order (control points included).
inline std::vector<juce::Point<float>> pathPoints (const juce::Path& p)
{
    std::vector<juce::Point<float>> points;
    juce::Path::Iterator it (p);
    while (it.next())
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
            case juce::Path::Iterator::lineTo:
                points.push_back ({ it.x1, it.y1 });
                break;
            case juce::Path::Iterator::quadraticTo:
                points.push_back ({ it.x1, it.y1 });
                points.push_back ({ it.x2, it.y2 });
                break;
            case juce::Path::Iterator::cubicTo:
                points.push_back ({ it.x1, it.y1 });
                points.push_back ({ it.x2, it.y2 });
                points.push_back ({ it.x3, it.y3 });
                break;
            case juce::Path::Iterator::closePath:
            default:
                break;
        }
    }
    return points;
}
} // namespace vxtest
