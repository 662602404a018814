// Renders every look and icon of the GUI foundation, in its states, into one PNG.
//   build:  ninja -C <build> vandra_contact_sheet
//   run:    xvfb-run -a <build>/tests/tools/vandra_contact_sheet [output.png] [--pages]   (default: contact_sheet.png)
//           --pages also writes the sheet cut into pages of 1000 rows (output_1.png, ...), handy for viewers
//           that shrink tall images.
// Everything is painted into images. Under a display (xvfb-run is enough) the cells of looks that ask the
// component itself whether the mouse is over it show that state too; without one they show it as not hovered.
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

void withMouseOver (juce::Component& c, bool pressed, const std::function<void()>& paint)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        paint();
        return;
    }

    c.addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    c.setVisible (true);
    auto* peer = c.getPeer();
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto send = [&] (juce::ModifierKeys mods)
    {
        if (peer != nullptr)
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    };

    send ({});
    if (pressed)
        send (juce::ModifierKeys::leftButtonModifier);
    paint();
    if (pressed)
        send ({});
    // Leave: the next cell starts without the mouse.
    if (peer != nullptr)
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { -100.0f, -100.0f }, {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    c.removeFromDesktop();
}

namespace
{
int renderSheet (const juce::StringArray& args)
{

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

        const juce::File out = args.size() > 0 ? juce::File::getCurrentWorkingDirectory().getChildFile (args[0])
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

            if (args.contains ("--pages"))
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
} // namespace

// An application rather than a plain main(): on Linux, JUCE sets up its X error handling only for
// applications, and the hover cells put components on the desktop.
class ContactSheetApp : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "vandra_contact_sheet"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override
    {
        setApplicationReturnValue (renderSheet (getCommandLineParameterArray()));
        quit();
    }
    void shutdown() override {}
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}
};

START_JUCE_APPLICATION (ContactSheetApp)
