// Renders every look and icon of the GUI foundation, in its states, into one PNG.
//   build:  ninja -C <build> vandra_contact_sheet
//   run:    <build>/tests/tools/vandra_contact_sheet [output.png] [--pages]   (default: contact_sheet.png)
//           --pages also writes the sheet cut into pages of 1000 rows (output_1.png, ...), handy for viewers
//           that shrink tall images.
// No display is needed: everything is painted into images.
#include "ContactSheet.h"
#include "gui/base/VxCLAF_Slicer.h"
#include "gui/base/Vandra_Theme.h"

#include <iostream>

namespace
{
constexpr int margin = 10;
constexpr int captionHeight = 14;
constexpr int titleHeight = 24;
} // namespace

juce::Image ContactSheet::render (int sheetWidth) const
{
    // lay out once to find the height, then paint
    struct Placed
    {
        const Cell* cell;
        juce::Rectangle<int> area;
    };
    std::vector<Placed> placed;
    std::vector<std::pair<juce::String, int>> titles;

    int y = margin;
    for (const auto& s : sections)
    {
        titles.push_back ({ s.title, y });
        y += titleHeight;
        int x = margin, rowHeight = 0;
        for (const auto& c : s.cells)
        {
            const int w = juce::jmax (c.width, 40);
            if (x + w > sheetWidth - margin && x > margin)
            {
                x = margin;
                y += rowHeight + margin;
                rowHeight = 0;
            }
            placed.push_back ({ &c, { x, y, c.width, c.height } });
            rowHeight = juce::jmax (rowHeight, c.height + captionHeight);
            x += w + margin;
        }
        y += rowHeight + 2 * margin;
    }

    juce::Image sheet (juce::Image::ARGB, sheetWidth, y, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff3a3a3au));

    for (const auto& t : titles)
    {
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font ("Bold", 18.0f, juce::Font::bold));
        g.drawText (t.first, margin, t.second, sheetWidth - 2 * margin, titleHeight - 4, juce::Justification::centredLeft);
    }

    for (const auto& p : placed)
    {
        g.setColour (juce::Colour (0xff555555u));
        g.drawRect (p.area.expanded (1), 1);
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (p.area);
            g.setOrigin (p.area.getPosition());
            p.cell->paint (g, { 0, 0, p.area.getWidth(), p.area.getHeight() });
        }
        g.setColour (juce::Colour (0xffdddddd));
        g.setFont (juce::Font ("Regular", 11.0f, juce::Font::plain));
        g.drawText (p.cell->caption, p.area.getX(), p.area.getBottom() + 1, juce::jmax (p.area.getWidth(), 40) + margin - 2,
                    captionHeight - 2, juce::Justification::centredLeft, true);
    }

    return sheet;
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // the editor's set-up: the main look as the default, with the colours the editor puts on it
    juce::SharedResourcePointer<VxCLAF_SlicerMain> mainLook;
    juce::SharedResourcePointer<Vandra_Theme> theme;
    mainLook->setColour (juce::BubbleComponent::backgroundColourId, theme->colours[0]);
    mainLook->setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff202020u));
    mainLook->setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff242021u));
    mainLook->setColour (juce::PopupMenu::textColourId, juce::Colour (0xffeae8d3u));
    mainLook->setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff242021u));
    mainLook->setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffeae8d3u));
    juce::LookAndFeel::setDefaultLookAndFeel (&mainLook.get());
    juce::Typeface::clearTypefaceCache();

    int result = 0;
    {
        ContactSheet sheet;
        addFoundationSheets (sheet);
        addWidgetSheets (sheet);

        const juce::File out = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                        : juce::File::getCurrentWorkingDirectory().getChildFile ("contact_sheet.png");
        const auto image = sheet.render (1400);
        out.deleteFile();
        juce::FileOutputStream stream (out);
        juce::PNGImageFormat png;
        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        {
            std::cerr << "cannot write " << out.getFullPathName() << "\n";
            result = 1;
        }
        else
        {
            std::cout << out.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";

            if (argc > 2 && juce::String (argv[2]) == "--pages")
            {
                for (int top = 0, page = 1; top < image.getHeight(); top += 1000, ++page)
                {
                    const auto part = image.getClippedImage ({ 0, top, image.getWidth(), juce::jmin (1000, image.getHeight() - top) });
                    const auto file = out.getSiblingFile (out.getFileNameWithoutExtension() + "_" + juce::String (page) + ".png");
                    file.deleteFile();
                    juce::FileOutputStream ps (file);
                    if (ps.openedOk())
                        png.writeImageToStream (part, ps);
                }
            }
        }
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return result;
}
