// Contact-sheet sections for the palette, typefaces, step icons, the base look and the main and toolbar looks.
#include "ContactSheet.h"
#include "LookPainting.h"
#include "gui/base/VxCLAF_Slicer.h"
#include "gui/base/Vandra_Theme.h"
#include "gui/base/VxStepWaveData.h"

#include <BinaryData.h>

namespace
{
using SheetToolbarItem = vxtest::LabelItem;

// Maps p onto area with its proportions kept, then either outlines it with a 1.5-wide stroke or
// fills it, using the same transform for both.
void fillIcon (juce::Graphics& g, const juce::Path& p, juce::Rectangle<float> area, bool stroke)
{
    const auto t = p.getTransformToScaleToFit (area, true);
    if (stroke)
        g.strokePath (p, juce::PathStrokeType (1.5f), t);
    else
        g.fillPath (p, t);
}

// One 56 × 30 swatch per theme colour, captioned with its index and its hex value without alpha.
// The checkerboard is painted first so that it shows through colours that are partly transparent.
void addPalette (ContactSheet& sheet)
{
    sheet.section ("Palette (Vandra_Theme)");
    juce::SharedResourcePointer<Vandra_Theme> theme;
    for (int i = 0; i < Vandra_Theme::numColours; ++i)
    {
        const auto c = theme->colours[i];
        // c is captured by value because the cell is painted later, during ContactSheet::render.
        sheet.cell (juce::String (i) + " " + c.toDisplayString (false), 56, 30, [c] (juce::Graphics& g, juce::Rectangle<int> r)
        {
            g.setColour (juce::Colours::white);
            g.fillCheckerBoard (r.toFloat(), 6.0f, 6.0f, juce::Colour (0xffbbbbbbu), juce::Colour (0xff888888u));
            g.setColour (c);
            g.fillRect (r);
        });
    }
}

// Each name is handed to Font as a typeface name and painted with the same sample text, so the
// sheet shows which face the default look set up before rendering gives each name. The list
// includes lower-case "bold" and names such as "Other".
void addTypefaces (ContactSheet& sheet)
{
    sheet.section ("Typefaces by name");
    for (const char* name : { "Thin", "Light", "Regular", "Medium", "SemiBold", "Bold", "Black", "Euro", "bold", "Other" })
    {
        const juce::String n (name);
        sheet.cell ("\"" + n + "\"", 260, 36, [n] (juce::Graphics& g, juce::Rectangle<int> r)
        {
            g.fillAll (juce::Colour (0xff272725u));
            g.setColour (juce::Colour (0xffe1e1d6u));
            g.setFont (juce::Font (n, 24.0f, juce::Font::plain));
            g.drawText ("Vandra 0123 Slice", r.reduced (4, 0), juce::Justification::centredLeft);
        });
    }
}

void addStepIcons (ContactSheet& sheet)
{
    // Held by shared_ptr so all hundred closures share one icon set, which lives as long as the
    // sheet does.
    auto icons = std::make_shared<VxStepWaveData>();
    sheet.section ("Shape icons 0 to 99 (VxStepWaveData, scaled to fit)");
    for (int code = 0; code < 100; ++code)
    {
        sheet.cell (juce::String (code), 40, 40, [icons, code] (juce::Graphics& g, juce::Rectangle<int> r)
        {
            g.fillAll (juce::Colour (0xff181820u));
            g.setColour (juce::Colour (0xffe5dfd8u));
            // Codes below 36 are stroked as outlines and codes 36 to 99 are filled. Each icon is
            // inset 4 px inside its 40 × 40 cell.
            fillIcon (g, icons->paths[(size_t) code], r.toFloat().reduced (4.0f), code < 36);
        });
    }

    auto div = std::make_shared<VxStepDivData>();
    sheet.section ("Sub-division icons 0 to 7 (VxStepDivData)");
    // Captions for the eight division icons, indexed by d.
    const char* names[] = { "x", "xx", "_x", "xxx", "xx_", "x_x", "_xx", "__x" };
    for (int d = 0; d < 8; ++d)
    {
        sheet.cell (juce::String (d) + " \"" + names[d] + "\"", 60, 30, [div, d] (juce::Graphics& g, juce::Rectangle<int> r)
        {
            g.fillAll (juce::Colour (0xff181820u));
            g.setColour (juce::Colour (0xffe5dfd8u));
            g.fillPath (div->paths[d], div->paths[d].getTransformToScaleToFit (r.toFloat().reduced (5.0f), true));
        });
    }
}

void addBaseLook (ContactSheet& sheet)
{
    sheet.section ("Base look: popup menu, alert, bubble, call-out, lasso, focus mark");
    // One look shared by every cell in this section; shared_ptr keeps it alive after this function
    // returns.
    auto look = std::make_shared<VxCLAF_Base>();

    // One popup-menu row: the separator, active, highlighted, ticked and sub-menu flags, then the
    // item text and shortcut text.
    struct Item { const char* caption; bool sep, active, high, ticked, sub; const char* text; const char* shortcut; };
    const Item items[] = {
        { "item", false, true, false, false, false, "Load Preset", "" },
        { "highlighted", false, true, true, false, false, "Save Preset", "" },
        { "disabled", false, false, false, false, false, "Paste", "" },
        { "ticked", false, true, false, true, false, "Resizable", "" },
        { "sub-menu", false, true, false, false, true, "Scale", "" },
        { "shortcut", false, true, false, false, false, "Undo", "Ctrl+Z" },
        { "separator", true, true, false, false, false, "", "" },
    };
    for (const auto& it : items)
    {
        sheet.cell (it.caption, 180, 24, [look, it] (juce::Graphics& g, juce::Rectangle<int> r)
        {
            // The menu background is painted under each item, so every row is seen on the menu's
            // own fill.
            look->drawPopupMenuBackground (g, r.getWidth(), r.getHeight());
            look->drawPopupMenuItem (g, r, it.sep, it.active, it.high, it.ticked, it.sub, it.text, it.shortcut, nullptr, nullptr);
        });
    }

    for (auto icon : { juce::MessageBoxIconType::NoIcon, juce::MessageBoxIconType::InfoIcon,
                       juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::QuestionIcon })
    {
        // Captions are indexed by the enum's value, not by loop order: NoIcon 0, QuestionIcon 1,
        // WarningIcon 2, InfoIcon 3.
        const char* names[] = { "alert: no icon", "alert: question", "alert: warning", "alert: info" };
        // As an alert window sizes itself: the text's own width, plus the room the look gives an icon.
        const int iconSpace = icon == juce::MessageBoxIconType::NoIcon ? 0 : 80;
        // Cells are 280 wide with no icon and 360 with one. The text area given to paintAlertBox
        // starts at (20, 20) and is 240 + iconSpace wide.
        sheet.cell (names[(int) icon], 280 + iconSpace, 130, [icon, iconSpace] (juce::Graphics& g, juce::Rectangle<int> r)
        {
            juce::AttributedString s;
            // The font is built at height 1 and then set by point height, so its size is given in
            // points.
            s.append ("Overwrite existing file?\n", juce::Font ("Medium", 1.0f, juce::Font::bold).withPointHeight (16.24f), juce::Colours::white);
            s.append ("The preset will be replaced.", juce::Font ("Medium", 1.0f, juce::Font::bold).withPointHeight (15.96f), juce::Colours::white);
            juce::TextLayout layout;
            // Lines wrap at 240 px, which is the text area's width when there is no icon.
            layout.createLayout (s, 240.0f);
            VxCLAF_Base::paintAlertBox (g, r, icon, false, juce::Colours::white, { 20, 20, 240 + iconSpace, 60 }, layout);
        });
    }

    // The area argument is ignored. The bubble's body and tip use fixed coordinates inside the 140
    // × 60 cell.
    sheet.cell ("bubble", 140, 60, [look] (juce::Graphics& g, juce::Rectangle<int>)
    {
        struct Bubble : juce::BubbleComponent
        {
            // A fixed content size and empty content, so only the look's bubble shape is drawn.
            void getContentSize (int& w, int& h) override { w = 100; h = 30; }
            void paintContent (juce::Graphics&, int, int) override {}
        } bubble;
        bubble.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xffe1e1d6u));
        bubble.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff202020u));
        // The tip at (70, 56) sits below a body running from y 6 to 42, so the tail points down
        // toward the cell's bottom edge.
        look->drawBubble (g, bubble, { 70.0f, 56.0f }, { 10.0f, 6.0f, 120.0f, 36.0f });
    });

    sheet.cell ("call-out box", 160, 90, [look] (juce::Graphics& g, juce::Rectangle<int> r)
    {
        // The box needs content and a parent component. All three exist only for the length of
        // this paint.
        juce::Component parent, content;
        parent.setSize (400, 400);
        content.setSize (100, 50);
        juce::CallOutBox box (content, { 200, 10, 10, 10 }, &parent);
        box.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xffe1e1d6u));
        box.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff202020u));
        juce::Path p;
        // The path is built here and handed to the look: body 20 to 140 across and 25 to 75 down,
        // with the tip at (80, 12) above it, so the arrow points up.
        p.addBubble ({ 20.0f, 25.0f, 120.0f, 50.0f }, { 10.0f, 10.0f, 140.0f, 70.0f }, { 80.0f, 12.0f }, 6.0f, 16.0f);
        // An empty image passed as the look's cache argument.
        juce::Image cache;
        g.fillAll (juce::Colour (0xff626a6au));
        juce::ignoreUnused (r);
        look->drawCallOutBoxBackground (box, g, p, cache);
    });

    sheet.cell ("lasso", 80, 50, [look] (juce::Graphics& g, juce::Rectangle<int> r)
    {
        juce::Component lasso;
        // Sized to the cell, so the look draws the lasso across the whole area.
        lasso.setSize (r.getWidth(), r.getHeight());
        lasso.setColour (0x1000440, juce::Colour (0x403070ffu));
        lasso.setColour (0x1000441, juce::Colour (0xff3070ffu));
        look->drawLasso (g, lasso);
    });

    sheet.cell ("focus mark 0.25", 100, 40, [look] (juce::Graphics& g, juce::Rectangle<int> r)
    {
        g.fillAll (juce::Colour (0xff272725u));
        juce::Path p;
        // The look builds the path inside the cell inset by 6 px, with 0.25 as its last argument;
        // the path is then stroked here in white.
        look->drawForcusLinePath (p, r.toFloat().reduced (6.0f), 0.25f);
        g.setColour (juce::Colours::white);
        g.strokePath (p, juce::PathStrokeType (1.5f));
    });
}

void addMainAndToolbarLooks (ContactSheet& sheet)
{
    sheet.section ("Main look (VxCLAF_SlicerMain): text buttons, toolbar label; toolbar look (VxCLAF_ToolbarButton)");
    // New instances, separate from the default look that renderSheet sets up. The colours set here
    // affect only these cells.
    auto mainLook = std::make_shared<VxCLAF_SlicerMain>();
    auto barLook = std::make_shared<VxCLAF_ToolbarButton>();
    mainLook->setColour (juce::TextButton::textColourOffId, juce::Colour (0xffe1e1d6u));
    mainLook->setColour (juce::TextButton::textColourOnId, juce::Colour (0xfff0b51fu));

    // over and down are passed to the paint calls, while on and enabled are set on the button
    // itself.
    struct State { const char* name; bool over, down, on, enabled; };
    const State states[] = {
        { "normal", false, false, false, true }, { "over", true, false, false, true }, { "down", true, true, false, true },
        { "on", false, false, true, true },      { "disabled", false, false, false, false },
    };

    for (const auto& s : states)
    {
        sheet.cell (juce::String ("main button ") + s.name, 100, 30, [mainLook, s] (juce::Graphics& g, juce::Rectangle<int> r)
        {
            g.fillAll (juce::Colour (0xff272725u));
            juce::TextButton b ("Cancel");
            b.setSize (r.getWidth(), r.getHeight());
            b.setToggleState (s.on, juce::dontSendNotification);
            b.setEnabled (s.enabled);
            // the main look takes no colour from the background argument
            vxtest::paintButtonPasses (g, *mainLook, b, s.over, s.down);
        });
    }

    for (const auto& s : states)
    {
        sheet.cell (juce::String ("toolbar button ") + s.name, 100, 30, [barLook, s] (juce::Graphics& g, juce::Rectangle<int> r)
        {
            juce::TextButton b ("REVERB");
            b.setSize (r.getWidth(), r.getHeight());
            b.setToggleState (s.on, juce::dontSendNotification);
            b.setEnabled (s.enabled);
            b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff4e7496u));
            b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffc2942du));
            b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffe1e1d6u));
            b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff181820u));
            // The toolbar look is given an empty background colour; the button's colours are set
            // on the button above.
            barLook->drawButtonBackground (g, b, {}, s.over, s.down);
        });
    }

    // Seven accents, paired by index with the seven names below.
    const juce::uint32 accents[] = { 0xff822c1b, 0xffd4282d, 0xfff55b1d, 0xffc2942d, 0xff4e7496, 0xff2ea08d, 0xff585858 };
    const char* names[] = { "EQ", "COMP", "LOFI", "DRIVE", "COMB", "DELAY", "REVERB" };
    for (int i = 0; i < 7; ++i)
    {
        const juce::Colour c (accents[i]);
        const juce::String n (names[i]);
        sheet.cell ("toolbar label " + n, 100, 30, [barLook, c, n] (juce::Graphics& g, juce::Rectangle<int> r)
        {
            // A fresh item sized to the cell, whose toolbar background colour id carries the
            // accent.
            SheetToolbarItem item;
            item.setSize (r.getWidth(), r.getHeight());
            item.setColour (juce::Toolbar::backgroundColourId, c);
            barLook->paintToolbarButtonLabel (g, 0, 0, r.getWidth(), r.getHeight(), n, item);
        });
    }

    sheet.cell ("main look label", 100, 30, [mainLook] (juce::Graphics& g, juce::Rectangle<int> r)
    {
        SheetToolbarItem item;
        item.setSize (r.getWidth(), r.getHeight());
        item.setColour (juce::Toolbar::backgroundColourId, juce::Colour (0xff2ea08du));
        mainLook->paintToolbarButtonLabel (g, 0, 0, r.getWidth(), r.getHeight(), "COMB", item);
    });

    // A 4 px wide cell. render still reserves max(4, 40) = 40 px of row space and a caption 40 +
    // 10 − 2 = 48 px wide, while painting is clipped to the 4 px area.
    sheet.cell ("label 4 px wide", 4, 30, [mainLook] (juce::Graphics& g, juce::Rectangle<int> r)
    {
        SheetToolbarItem item;
        item.setSize (r.getWidth(), r.getHeight());
        item.setColour (juce::Toolbar::backgroundColourId, juce::Colour (0xff2ea08du));
        mainLook->paintToolbarButtonLabel (g, 0, 0, r.getWidth(), r.getHeight(), "COMB", item);
    });

    for (bool vertical : { false, true })
    {
        // A horizontal bar of 200 × 30 and a vertical one of 40 × 120, each with the toolbar's
        // orientation set to match.
        sheet.cell (vertical ? "toolbar bg vertical" : "toolbar bg horizontal", vertical ? 40 : 200, vertical ? 120 : 30,
                    [mainLook, vertical] (juce::Graphics& g, juce::Rectangle<int> r)
        {
            juce::Toolbar bar;
            bar.setVertical (vertical);
            bar.setColour (juce::Toolbar::backgroundColourId, juce::Colour (0xff626a6au));
            mainLook->paintToolbarBackground (g, r.getWidth(), r.getHeight(), bar);
        });
    }
}
} // namespace

void addSvgResources (ContactSheet& sheet)
{
    sheet.section ("Embedded SVG icons (resources/svg)");
    const struct { const char* name; const char* data; int size; } icons[] = {
        { "folder_svg", BinaryData::folder_svg_svg, BinaryData::folder_svg_svgSize },
        { "file_svg", BinaryData::file_svg_svg, BinaryData::file_svg_svgSize },
        { "hammer_svg", BinaryData::hammer_svg_svg, BinaryData::hammer_svg_svgSize },
    };
    for (const auto& icon : icons)
    {
        // The pointer and size are copied out so the closure captures plain values.
        const auto* data = icon.data;
        const int size = icon.size;
        sheet.cell (icon.name, 48, 48, [data, size] (juce::Graphics& g, juce::Rectangle<int> r)
        {
            g.fillAll (juce::Colour (0xff4e7496u));
            // createFromImageData returns null for data it cannot parse, which leaves the cell
            // blue with no icon.
            if (auto d = juce::Drawable::createFromImageData (data, (size_t) size))
                d->drawWithin (g, r.toFloat().reduced (4.0f), juce::RectanglePlacement::centred, 1.0f);
        });
    }
}

// The order of these calls is the order of the sections on the sheet, with the SVG icons first.
void addFoundationSheets (ContactSheet& sheet)
{
    addSvgResources (sheet);
    addPalette (sheet);
    addTypefaces (sheet);
    addStepIcons (sheet);
    addBaseLook (sheet);
    addMainAndToolbarLooks (sheet);
}
