#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// A contact sheet: titled sections of captioned cells, each cell painted by a function into its own area.
class ContactSheet
{
public:
    using PaintFn = std::function<void (juce::Graphics&, juce::Rectangle<int> area)>;

    void section (const juce::String& title) { sections.push_back ({ title, {} }); }

    void cell (const juce::String& caption, int width, int height, PaintFn paint)
    {
        if (sections.empty())
            section ({});
        sections.back().cells.push_back ({ caption, width, height, std::move (paint) });
    }

    juce::Image render (int sheetWidth) const;

private:
    struct Cell
    {
        juce::String caption;
        int width, height;
        PaintFn paint;
    };

    struct Section
    {
        juce::String title;
        std::vector<Cell> cells;
    };

    std::vector<Section> sections;
};

// Each part of the GUI foundation adds its looks and icons here.
void addFoundationSheets (ContactSheet&);
void addWidgetSheets (ContactSheet&);
void addChooserAndLabelSheets (ContactSheet&);

// Runs paint while the mouse stands over the middle of c (pressed when `pressed`), for looks that ask the
// component itself (isMouseOver(), isMouseOverOrDragging(), Button::isDown()) rather than the flags they are
// given: c goes on the desktop for the paint and its window is told where the mouse is. Without a display
// (no window) it paints c as it is.
void withMouseOver (juce::Component& c, bool pressed, const std::function<void()>& paint);
