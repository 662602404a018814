// Contact-sheet sections for the chooser, tab and label looks.
#include "ContactSheet.h"
#include "LookPainting.h"
#include "gui/base/VxCLAF_Choosers.h"
#include "gui/base/VxCLAF_Labels.h"

namespace
{
using TB = juce::TextButton;
using CB = juce::ComboBox;

// Adds three cells per text: off, pointer over, and on. Wave's five texts give 15 cells.
void chooserButtons (ContactSheet& sheet, const juce::String& caption, std::shared_ptr<juce::LookAndFeel> look,
                     const juce::StringArray& texts, int w, int h)
{
    struct State { const char* name; bool on, over; };
    for (const auto& text : texts)
    {
        for (const State st : { State { "off", false, false }, State { "over", false, true }, State { "on", true, false } })
        {
            // The painter captures the text, the state and a copy of the look's shared pointer by
            // value, so it does not depend on this function's locals.
            sheet.cell (caption + " \"" + text + "\" " + st.name, w, h, [look, text, st] (juce::Graphics& g, juce::Rectangle<int> r)
            {
                g.fillAll (juce::Colour (0xff272725u));
                // A fresh button, sized to the cell, is built each time the cell is painted.
                juce::TextButton b (text);
                b.setSize (r.getWidth(), r.getHeight());
                b.setToggleState (st.on, juce::dontSendNotification);
                b.setColour (TB::buttonColourId, juce::Colour (0xff181820u));
                b.setColour (TB::buttonOnColourId, juce::Colour (0xff41a49eu));
                b.setColour (TB::textColourOffId, juce::Colour (0xffe1e1d6u));
                b.setColour (TB::textColourOnId, juce::Colour (0xff181820u));
                // the chooser looks take no colour from the background argument
                vxtest::paintButtonPasses (g, *look, b, st.over, false);
            });
        }
    }
}

// Adds one cell holding a drop-down box. The name is passed to the box, which is all that tells
// the three TableMenu cells apart.
void boxCell (ContactSheet& sheet, const juce::String& caption, std::shared_ptr<juce::LookAndFeel> look, int w, int h,
              int selected, const juce::String& name, bool enabled)
{
    sheet.cell (caption, w, h, [look, selected, name, enabled] (juce::Graphics& g, juce::Rectangle<int> r)
    {
        g.fillAll (juce::Colour (0xff626a6au));
        juce::ComboBox box (name);
        // Item ids run 1 to 100. Ids 1 to 32 read "Slice n" and the rest read as plain numbers.
        for (int i = 1; i <= 100; ++i)
            box.addItem (i <= 32 ? "Slice " + juce::String (i) : juce::String (i), i);
        // selected is a zero-based item index, so 4 shows "Slice 5" and 40 shows "41".
        box.setSelectedItemIndex (selected, juce::dontSendNotification);
        box.setEnabled (enabled);
        box.setColour (CB::backgroundColourId, juce::Colour (0xff41a49eu));
        box.setColour (CB::textColourId, juce::Colour (0xffe1e1d6u));
        box.setColour (CB::outlineColourId, juce::Colour (0xff181820u));
        box.setColour (CB::arrowColourId, juce::Colour (0xffe1e1d6u));
        box.setSize (r.getWidth(), r.getHeight());
        vxtest::paintWithLook (g, box, *look);
    });
}

// Adds one cell holding a label in the given look. The background and text colours can be
// overridden per cell.
void labelCell (ContactSheet& sheet, const juce::String& caption, std::shared_ptr<juce::LookAndFeel> look, int w, int h,
                const juce::String& text, juce::Colour bg = juce::Colour (0xff272725u), juce::Colour fg = juce::Colour (0xffe1e1d6u))
{
    sheet.cell (caption, w, h, [look, text, bg, fg] (juce::Graphics& g, juce::Rectangle<int> r)
    {
        g.fillAll (juce::Colour (0xff626a6au));
        juce::Label label ({}, text);
        label.setColour (juce::Label::backgroundColourId, bg);
        label.setColour (juce::Label::textColourId, fg);
        // The look is set only while drawing, and is cleared again before the label goes out of
        // scope.
        label.setLookAndFeel (look.get());
        label.setSize (r.getWidth(), r.getHeight());
        // Calls drawLabel on the look directly.
        look->drawLabel (g, label);
        label.setLookAndFeel (nullptr);
    });
}
} // namespace

// Fills three sections: chooser buttons, drop-down boxes, and the tab bar with labels. Cells
// appear in call order.
void addChooserAndLabelSheets (ContactSheet& sheet)
{
    sheet.section ("Chooser buttons: WaveButton, DivButton, SliceButton");
    chooserButtons (sheet, "Wave", std::make_shared<VxCLAF_WaveButton>(), { "1", "9", "27", "50", "51" }, 50, 34);
    chooserButtons (sheet, "Div", std::make_shared<VxCLAF_DivButton>(), { "1", "3", "8" }, 50, 34);
    chooserButtons (sheet, "Slice", std::make_shared<VxCLAF_SliceButton>(), { "12", "Rnd" }, 50, 34);

    sheet.section ("Drop-down boxes");
    auto wave = std::make_shared<VxCLAF_WaveMenu>();
    // Captions are one-based, so item index 49 is captioned "item 50".
    for (int i : { 0, 13, 30, 49, 50 })
        boxCell (sheet, "WaveMenu item " + juce::String (i + 1), wave, 80, 34, i, {}, true);
    boxCell (sheet, "WaveMenu disabled", wave, 80, 34, 7, {}, false);
    auto div = std::make_shared<VxCLAF_DivMenu>();
    for (int i : { 0, 2, 5 })
        boxCell (sheet, "DivMenu item " + juce::String (i + 1), div, 80, 34, i, {}, true);
    auto slice = std::make_shared<VxCLAF_SliceMenu>();
    boxCell (sheet, "SliceMenu", slice, 80, 34, 4, {}, true);
    auto table = std::make_shared<VxCLAF_TableMenu>();
    boxCell (sheet, "TableMenu \"slice\"", table, 100, 26, 4, "slice", true);
    boxCell (sheet, "TableMenu \"shape\"", table, 100, 26, 17, "shape", true);
    boxCell (sheet, "TableMenu other", table, 100, 26, 4, "other", true);
    auto startSize = std::make_shared<VxCLAF_StartSizeMenu>();
    boxCell (sheet, "StartSizeMenu", startSize, 80, 24, 40, {}, true);
    boxCell (sheet, "StartSizeMenu disabled", startSize, 80, 24, 40, {}, false);
    boxCell (sheet, "ChainerStepMenu", std::make_shared<VxCLAF_ChainerStepMenu>(), 40, 24, 40, {}, true);
    boxCell (sheet, "AutoSliceMenu", std::make_shared<VxCLAF_AutoSliceMenu>(), 80, 24, 40, {}, true);

    sheet.section ("Tab bar and labels");
    auto tabs = std::make_shared<VxCLAF_TabbedComp>();
    // The text colours are set on the look itself. The tabbed component falls back to the look's
    // colours when it has none of its own.
    tabs->setColour (juce::TabbedButtonBar::frontTextColourId, juce::Colour (0xff272725u));
    tabs->setColour (juce::TabbedButtonBar::tabTextColourId, juce::Colour (0xff272725u).withAlpha (0.8f));
    sheet.cell ("TabbedComp (tabs at the top, SLICER in front)", 480, 34, [tabs] (juce::Graphics& g, juce::Rectangle<int> r)
    {
        juce::TabbedComponent tc (juce::TabbedButtonBar::TabsAtTop);
        tc.setLookAndFeel (tabs.get());
        for (const char* name : { "SLICER", "FX", "GROOVE", "TABLE/ACC" })
            tc.addTab (name, juce::Colour (0xffe1e1d6u), nullptr, false);
        // The tab bar depth equals the cell height, so only the bar shows.
        tc.setTabBarDepth (r.getHeight());
        tc.setSize (r.getWidth(), r.getHeight());
        tc.setCurrentTabIndex (0, false);
        // Also paints the tab buttons, which are child components.
        tc.paintEntireComponent (g, false);
        tc.setLookAndFeel (nullptr);
    });

    labelCell (sheet, "ZoomFactorLabel", std::make_shared<VxCLAF_ZoomFactorLabel>(), 60, 20, "x4.0");
    // Empty text. Whatever these two looks draw is their own.
    labelCell (sheet, "InfoLabel", std::make_shared<VxCLAF_InfoLabel>(), 24, 24, "");
    labelCell (sheet, "InfoSvgLabel", std::make_shared<VxCLAF_InfoSvgLabel>(), 24, 24, "");
    labelCell (sheet, "TooltipLabel", std::make_shared<VxCLAF_TooltipLabel>(), 300, 16, "FX On/Off  :  sets fx on/off state");
    labelCell (sheet, "LogoLabel", std::make_shared<VxCLAF_LogoLabel>(), 120, 30, "VANDRA");
    labelCell (sheet, "SampleNameLabel", std::make_shared<VxCLAF_SampleNameLabel>(), 320, 20,
               "a_rather_long_sample_file_name_that_does_not_fit_in_the_field.wav");
    labelCell (sheet, "StepPosLabel", std::make_shared<VxCLAF_StepPosLabel>(), 24, 16, "12");
    labelCell (sheet, "ParamNameLabel", std::make_shared<VxCLAF_ParamNameLabel>(), 60, 18, "Width");
    for (const char* t : { "OUTPUT", "CHAINER", "MIDI TRIG", "OTHER" })
        labelCell (sheet, juce::String ("SectionLabel \"") + t + "\"", std::make_shared<VxCLAF_SectionLabel>(), 100, 24, t);
    labelCell (sheet, "MidiTrigDescripLabel", std::make_shared<VxCLAF_MidiTrigDescripLabel>(), 260, 80,
               "Note 48 toggles start and stop");
    // Passes the label a background colour in place of the default.
    labelCell (sheet, "StepLedLabel h 20", std::make_shared<VxCLAF_StepLedLabel>(), 40, 20, "", juce::Colour (0xffea700bu));
    labelCell (sheet, "StepLedLabel2", std::make_shared<VxCLAF_StepLedLabel2>(), 40, 12, "", juce::Colour (0xffea700bu));
    // One look is shared by all twelve row-name labels. Each name is passed as the label's text.
    auto rowIcons = std::make_shared<VxCLAF_StepParamSvgLabel>();
    for (const char* t : { "slice", "onoff", "div", "shape", "rev", "pitch", "prob", "atk", "gate", "lev", "lock", "other" })
        labelCell (sheet, juce::String ("row label \"") + t + "\"", rowIcons, 40, 30, t, juce::Colour (0xff181820u));
}
