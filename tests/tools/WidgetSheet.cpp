// Contact-sheet sections for the widget looks: knobs, number boxes, step sliders, buttons and icon buttons.
#include "ContactSheet.h"
#include "LookPainting.h"
#include "gui/base/VxCLAF_Buttons.h"
#include "gui/base/VxCLAF_IconButtons.h"
#include "gui/base/VxCLAF_Knobs.h"
#include "gui/base/VxCLAF_Sliders.h"

namespace
{
using TB = juce::TextButton;

// Default-constructs a look and wraps it in a shared_ptr, so every cell lambda that captures it
// shares ownership. The look therefore lives as long as any stored cell callback, even after the
// add function that made it returns.
template <typename Look>
std::shared_ptr<Look> makeLook()
{
    return std::make_shared<Look>();
}

using SliderSetup = std::function<void (juce::Slider&)>;

// Adds one cell that, each time it is painted, builds a throwaway juce::Slider sized to the cell
// rectangle r and draws it with look. The text box is switched off before setup runs, so a setup
// that wants a text box can turn it back on. When over is true the paint goes through
// withMouseOver, with false in the slot that buttonCells fills with the down state.
void sliderCell (ContactSheet& sheet, const juce::String& caption, std::shared_ptr<juce::LookAndFeel> look, int w, int h,
                 SliderSetup setup, juce::Colour bg = juce::Colour (0xff272725u), bool over = false)
{
    // Everything is captured by value: look keeps the shared look alive, setup is a copy of the
    // caller's std::function, and bg and over are fixed when the cell is added.
    sheet.cell (caption, w, h, [look, setup, bg, over] (juce::Graphics& g, juce::Rectangle<int> r)
    {
        // The background is filled before the slider is painted, so the look draws onto the cell
        // colour.
        g.fillAll (bg);
        // A local slider is built for each paint, so no state carries over between cells or
        // repaints.
        juce::Slider s;
        s.setSize (r.getWidth(), r.getHeight());
        s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        setup (s);
        if (over)
            withMouseOver (s, false, [&] { vxtest::paintWithLook (g, s, *look); });
        else
            vxtest::paintWithLook (g, s, *look);
    });
}

// The same slider with the mouse over it (the slider looks ask the slider, not a flag).
void sliderOverCell (ContactSheet& sheet, const juce::String& caption, std::shared_ptr<juce::LookAndFeel> look, int w, int h,
                     SliderSetup setup, juce::Colour bg = juce::Colour (0xff272725u))
{
    // Forwards to sliderCell with over set to true and " over" appended to the caption, so "FxKnob
    // 0.3" becomes "FxKnob 0.3 over".
    sliderCell (sheet, caption + " over", look, w, h, std::move (setup), bg, true);
}

// One row of the state matrix that buttonCells and the tick cells walk: toggle state, hover, press
// and enabled flag, plus the caption suffix.
struct ButtonState
{
    const char* name;
    bool on, over, down, enabled;
};

// Five states in a fixed order. "down" also sets over, so the pressed case is painted through the
// mouse-over path, and "disabled" is the only entry with enabled false.
const ButtonState buttonStates[] = {
    { "off", false, false, false, true }, { "over", false, true, false, true }, { "down", false, true, true, true },
    { "on", true, false, false, true },   { "disabled", false, false, false, false },
};

using ButtonSetup = std::function<void (juce::TextButton&)>;

// Emits five cells, one per entry of buttonStates, each captioned "<caption> <state>", e.g.
// "Pattern down". Each cell paints a fresh TextButton with the given text through
// paintButtonPasses, passing that state's over and down flags.
void buttonCells (ContactSheet& sheet, const juce::String& caption, std::shared_ptr<juce::LookAndFeel> look, int w, int h,
                  const juce::String& text, ButtonSetup setup, juce::Colour bg = juce::Colour (0xff272725u))
{
    for (const auto& st : buttonStates)
    {
        // st is captured by value, so each cell keeps its own state after the loop moves on.
        sheet.cell (caption + " " + st.name, w, h, [look, text, setup, st, bg] (juce::Graphics& g, juce::Rectangle<int> r)
        {
            g.fillAll (bg);
            juce::TextButton b (text);
            b.setSize (r.getWidth(), r.getHeight());
            // Toggle state and enabled flag are set before setup, so setup can still override
            // them; dontSendNotification keeps the toggle change from reaching listeners.
            b.setToggleState (st.on, juce::dontSendNotification);
            b.setEnabled (st.enabled);
            setup (b);
            // Only hovered states, which include "down", are wrapped in withMouseOver, and st.down
            // is passed along.
            if (st.over)
                withMouseOver (b, st.down, [&] { vxtest::paintButtonPasses (g, *look, b, st.over, st.down); });
            else
                vxtest::paintButtonPasses (g, *look, b, st.over, st.down);
        });
    }
}

// Sets the four TextButton colour ids from packed ARGB values. A 0 argument gives fully
// transparent black.
void colours (juce::TextButton& b, juce::uint32 face, juce::uint32 faceOn, juce::uint32 text, juce::uint32 textOn)
{
    b.setColour (TB::buttonColourId, juce::Colour (face));
    b.setColour (TB::buttonOnColourId, juce::Colour (faceOn));
    b.setColour (TB::textColourOffId, juce::Colour (text));
    b.setColour (TB::textColourOnId, juce::Colour (textOn));
}

// Builds the knob section: one shared look per knob type, reused by every cell of that type, then
// rows of values plus hover and disabled variants.
void addKnobs (ContactSheet& sheet)
{
    sheet.section ("Knob looks: FxKnob, FxKnobBi, AdjKnob, OutKnob, DryWetSlider");
    auto fx = makeLook<VxCLAF_FxKnob>();
    auto bi = makeLook<VxCLAF_FxKnobBi>();
    auto adj = makeLook<VxCLAF_AdjKnob>();
    auto out = makeLook<VxCLAF_OutKnob>();
    auto dw = makeLook<VxCLAF_DryWetSlider>();

    // Returns a SliderSetup that applies setUpEffectKnob and then sets four colour ids. The [=]
    // capture copies value, name and enabled, and name stays valid because every caller passes a
    // string literal.
    const auto knob = [] (double value, const char* name, bool enabled)
    {
        return [=] (juce::Slider& s)
        {
            vxtest::setUpEffectKnob (s, value, name, enabled);
            // These colours are set after setUpEffectKnob, so they take precedence over anything
            // it assigns to the same ids.
            s.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff000000u));
            s.setColour (juce::Slider::trackColourId, juce::Colour (0xffea700bu));
            s.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffccccccu));
            s.setColour (juce::Slider::thumbColourId, juce::Colour (0xffeae8d3u));
        };
    };

    const juce::Colour panel (0xff626a6au);
    // Endpoint and middle values. The caption uses juce::String of the double, so 0.3 is captioned
    // "FxKnob 0.3".
    for (double v : { 0.0, 0.3, 1.0 })
        sliderCell (sheet, "FxKnob " + juce::String (v), fx, 70, 80, knob (v, "DECAY", true), panel);
    sliderOverCell (sheet, "FxKnob 0.3", fx, 70, 80, knob (0.3, "DECAY", true), panel);
    sliderCell (sheet, "FxKnob disabled", fx, 70, 80, knob (0.6, "DECAY", false), panel);
    sliderOverCell (sheet, "FxKnob disabled", fx, 70, 80, knob (0.6, "DECAY", false), panel);
    sliderCell (sheet, "FxKnob \"bal\"", fx, 70, 80, knob (0.6, "bal", true), panel);
    // 0.5 and 0.49 sit on and just below the midpoint, with 0.8 off to one side.
    for (double v : { 0.5, 0.49, 0.8 })
        sliderCell (sheet, "FxKnobBi " + juce::String (v), bi, 70, 80, knob (v, "PAN", true), panel);
    sliderOverCell (sheet, "FxKnobBi 0.49", bi, 70, 80, knob (0.49, "PAN", true), panel);
    sliderCell (sheet, "FxKnobBi disabled", bi, 70, 80, knob (0.8, "PAN", false), panel);
    // AdjKnob cells omit bg, so they get sliderCell's default background instead of panel.
    for (double v : { 0.5, 0.2, 0.9 })
        sliderCell (sheet, "AdjKnob " + juce::String (v), adj, 50, 60, knob (v, "", true));
    sliderOverCell (sheet, "AdjKnob 0.2", adj, 50, 60, knob (0.2, "", true));
    sliderCell (sheet, "AdjKnob disabled", adj, 50, 60, knob (0.9, "", false));

    // Setup factory for horizontal linear sliders. The range is set before the value because
    // setValue clamps to the current range.
    const auto horizontal = [] (double value, const char* name, bool enabled)
    {
        return [=] (juce::Slider& s)
        {
            s.setSliderStyle (juce::Slider::LinearHorizontal);
            s.setRange (0.0, 1.0);
            s.setValue (value, juce::dontSendNotification);
            s.setName (name);
            s.setEnabled (enabled);
            s.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff181820u));
            s.setColour (juce::Slider::thumbColourId, juce::Colour (0xffea700bu));
            s.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffe1e1d6u));
        };
    };
    // Four cells that differ only in slider name, captioned e.g. OutKnob "width".
    for (const char* name : { "width", "gain", "level", "other" })
        sliderCell (sheet, juce::String ("OutKnob \"") + name + "\"", out, 160, 40, horizontal (0.4, name, true), panel);
    sliderOverCell (sheet, "OutKnob \"width\"", out, 160, 40, horizontal (0.4, "width", true), panel);
    sliderCell (sheet, "OutKnob disabled", out, 160, 40, horizontal (0.4, "gain", false), panel);
    sliderOverCell (sheet, "OutKnob disabled", out, 160, 40, horizontal (0.4, "gain", false), panel);
    sliderCell (sheet, "DryWetSlider", dw, 160, 40, horizontal (0.7, "", true), panel);
    sliderOverCell (sheet, "DryWetSlider", dw, 160, 40, horizontal (0.7, "", true), panel);
    sliderCell (sheet, "DryWetSlider disabled", dw, 160, 40, horizontal (0.7, "", false), panel);
}

// Builds the number box section: one cell per Box, all with the same colour ids and 0..1 range,
// differing only in name and value.
void addNumberBoxes (ContactSheet& sheet)
{
    sheet.section ("Number boxes (VxCLAF_NumbBoxSlider)");
    auto look = makeLook<VxCLAF_NumbBoxSlider>();
    struct Box { const char* name; double v; };
    // "Slice" appears twice, at 0.0 and 0.9. The captions still differ because the value is
    // appended, giving "Slice 0" and "Slice 0.9".
    const Box boxes[] = { { "LFO Rate", 0.5 }, { "Smth", 0.42 }, { "Percent", 0.5 }, { "Groove", 0.05 }, { "Acc", 0.7 },
                          { "RndRange", 0.25 }, { "Slice", 0.0 }, { "Slice", 0.9 }, { "OnOff", 1.0 }, { "Division", 0.3 },
                          { "Reverse", 0.0 }, { "Pitch", 0.75 }, { "Prob", 0.57 }, { "Attack", 0.2 }, { "Gate", 0.9 },
                          { "Level", 0.5 }, { "GrvRange", 0.33 }, { "Shape", 0.4 }, { "Other", 0.0 } };
    for (const auto& b : boxes)
    {
        // b is captured by value. Its name points at a string literal, so the copy stays valid
        // after the loop.
        sliderCell (sheet, juce::String (b.name) + " " + juce::String (b.v), look, 90, 26, [b] (juce::Slider& s)
        {
            s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            s.setRange (0.0, 1.0);
            s.setValue (b.v, juce::dontSendNotification);
            s.setName (b.name);
            s.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff181820u));
            s.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffe1e1d6u));
            s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff41a49eu));
        });
    }
}

// Builds the step slider section, which mixes slider cells with scrollbar cells drawn directly
// through the look.
void addStepSliders (ContactSheet& sheet)
{
    sheet.section ("Step sliders: StepPitchKnob, GridSlider, TableSlider, RangeSlider, SensSlider, Scrollbar");
    auto pitch = makeLook<VxCLAF_StepPitchKnob>();
    // A negative entry doubles as a flag, so one list holds both the plain values and a mouse-over
    // case.
    for (double v : { 0.0, 41.0, 47.0, 48.0, 60.7, 96.0, -48.0 })
    {
        // -48 stands for "48 with the mouse over it".
        const bool over = v < 0.0;
        // With v = -48, over becomes true and v becomes 48, giving the caption "pitch 48 over".
        v = std::abs (v);
        sliderCell (sheet, "pitch " + juce::String (v) + (over ? " over" : ""), pitch, 60, 24, [v] (juce::Slider& s)
        {
            s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            // The 0..96 range must come before setValue. JUCE's default range is 0..10, so setting
            // 60.7 first would clamp it to 10.
            s.setRange (0.0, 96.0);
            s.setValue (v, juce::dontSendNotification);
            s.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff181820u));
            s.setColour (juce::Slider::trackColourId, juce::Colour (0xff41a49eu));
            s.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffe1e1d6u));
        }, juce::Colour (0xff272725u), over);
    }

    auto grid = makeLook<VxCLAF_GridSlider>();
    // over has a default member initializer, so entries with four values get false and only the
    // last entry turns it on.
    struct Bar { const char* name; double max, v; bool enabled, over = false; };
    // LEV uses max 2.0 at 2, 1, 0.5 and 0, i.e. full, half, quarter and empty. A disabled entry
    // gets " disabled" in its caption, e.g. "PROB 0.3 disabled".
    const Bar bars[] = { { "ATK", 1.0, 0.57, true }, { "GATE", 1.0, 1.0, true }, { "PROB", 1.0, 0.3, false },
                         { "LEV", 2.0, 2.0, true }, { "LEV", 2.0, 1.0, true }, { "LEV", 2.0, 0.5, true }, { "LEV", 2.0, 0.0, true },
                         { "ATK", 1.0, 0.57, true, true } };
    for (const auto& b : bars)
    {
        sliderCell (sheet, juce::String (b.name) + " " + juce::String (b.v) + (b.enabled ? "" : " disabled") + (b.over ? " over" : ""), grid, 50, 90,
                    [b] (juce::Slider& s)
        {
            s.setSliderStyle (juce::Slider::LinearBarVertical);
            s.setRange (0.0, b.max);
            s.setValue (b.v, juce::dontSendNotification);
            s.setName (b.name);
            s.setEnabled (b.enabled);
            s.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff273b3eu));
            s.setColour (juce::Slider::thumbColourId, juce::Colour (0xffea700bu));
        }, juce::Colour (0xff272725u), b.over);
    }

    auto table = makeLook<VxCLAF_TableSlider>();
    for (bool enabled : { true, false })
    {
        sliderCell (sheet, enabled ? "table bar" : "table bar disabled", table, 40, 90, [enabled] (juce::Slider& s)
        {
            s.setSliderStyle (juce::Slider::LinearBarVertical);
            s.setRange (0.0, 1.0);
            s.setValue (0.6, juce::dontSendNotification);
            s.setEnabled (enabled);
            s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff585858u));
            s.setColour (juce::Slider::thumbColourId, juce::Colour (0xff4e7496u));
        });
    }

    auto range = makeLook<VxCLAF_RangeSlider>();
    // Each pair is (min, max); the second pair is reversed on purpose.
    for (auto mm : { std::pair<double, double> { 0.2, 0.7 }, std::pair<double, double> { 0.7, 0.2 } })
    {
        sliderCell (sheet, "range " + juce::String (mm.first) + ".." + juce::String (mm.second), range, 200, 20, [mm] (juce::Slider& s)
        {
            s.setSliderStyle (juce::Slider::TwoValueHorizontal);
            s.setRange (0.0, 1.0);
            // Resetting to the full 0..1 span first means the two calls below always start from
            // the same state.
            s.setMinAndMaxValues (0.0, 1.0, juce::dontSendNotification);
            // Max is set before min, with nudging allowed. For (0.2, 0.7) the thumbs land at 0.2
            // and 0.7. For (0.7, 0.2), max drops to 0.2, then setting min to 0.7 pushes max up
            // with it, so both thumbs end at 0.7 under the caption "range 0.7..0.2".
            s.setMaxValue (mm.second, juce::dontSendNotification, true);
            s.setMinValue (mm.first, juce::dontSendNotification, true);
            s.setColour (juce::Slider::thumbColourId, juce::Colour (0xff41a49eu));
        }, juce::Colour (0xff181820u));
    }

    auto sens = makeLook<VxCLAF_SensSlider>();
    for (bool over : { false, true })
    {
        sliderCell (sheet, over ? "sensitivity over" : "sensitivity", sens, 140, 20, [] (juce::Slider& s)
        {
            s.setSliderStyle (juce::Slider::LinearHorizontal);
            s.setRange (0.0, 1.0);
            s.setValue (0.4, juce::dontSendNotification);
            s.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff505050u));
            s.setColour (juce::Slider::trackColourId, juce::Colour (0xffddddddu));
            s.setColour (juce::Slider::thumbColourId, juce::Colour (0xffeeeeeeu));
        }, juce::Colour (0xff272725u), over);
    }

    auto scroll = makeLook<VxCLAF_Scrollbar>();
    // A thumb size of 60 and the edge case of a zero-size thumb, each with and without hover.
    for (int thumb : { 60, 0 })
    {
        for (bool over : { false, true })
        {
            // These cells bypass sliderCell and draw only the scrollbar through drawScrollbar,
            // with no background fill of their own.
            sheet.cell ("scrollbar thumb " + juce::String (thumb) + (over ? " over" : ""), 200, 14,
                        [scroll, thumb, over] (juce::Graphics& g, juce::Rectangle<int> r)
            {
                // false makes the bar horizontal, matching the isScrollbarVertical argument of
                // false below.
                juce::ScrollBar bar (false);
                bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xff202020u));
                bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff41a49eu));
                // After the bounds come orientation, thumb start 40, thumb size, mouse-over and
                // mouse-down. With thumb 60 the thumb spans pixels 40 to 100 along the bar.
                scroll->drawScrollbar (g, bar, 0, 0, r.getWidth(), r.getHeight(), false, 40, thumb, over, false);
            });
        }
    }
}

// Builds the text and toggle button section. Each buttonCells call adds five cells, one per button
// state.
void addButtons (ContactSheet& sheet)
{
    sheet.section ("Text and toggle button looks");
    const auto grey = [] (juce::TextButton& b) { colours (b, 0xffdbd3d1, 0xff41a49e, 0xffe1e1d6, 0xfff0b51f); };
    buttonCells (sheet, "Flat \"On/Off\"", makeLook<VxCLAF_FlatButton>(), 80, 24, "On/Off", grey);
    buttonCells (sheet, "Pattern", makeLook<VxCLAF_PatternButton>(), 50, 24, "12", [] (juce::TextButton& b) { colours (b, 0xff423f3f, 0xffea700b, 0xffe1e1d6, 0xff181820); });
    buttonCells (sheet, "Flat2", makeLook<VxCLAF_FlatButton2>(), 80, 24, "Fwd", [] (juce::TextButton& b) { colours (b, 0xff423f3f, 0xff181820, 0xffe1e1d6, 0xfff0b51f); });
    buttonCells (sheet, "Grid", makeLook<VxCLAF_GridButton>(), 40, 30, "", [] (juce::TextButton& b) { colours (b, 0xff423f3f, 0xff41a49e, 0, 0); });
    buttonCells (sheet, "GridRev", makeLook<VxCLAF_GridRevButton>(), 40, 20, "x", [] (juce::TextButton& b) { colours (b, 0xff423f3f, 0xffea4061, 0xff888888, 0xffffffff); });
    buttonCells (sheet, "FxOnOff", makeLook<VxCLAF_FxOnOffButton>(), 70, 26, "", [] (juce::TextButton& b) { colours (b, 0xffe1e1d6, 0, 0, 0); }, juce::Colour (0xff822c1bu));
    // Seven names times five states gives 35 cells. A fresh look is made for each name, and the
    // button's name is set before its colours.
    for (const char* name : { "xfb", "timesync", "pol", "width", "wave", "none", "other" })
    {
        buttonCells (sheet, juce::String ("FxButton \"") + name + "\"", makeLook<VxCLAF_FxButton>(), 104, 25, "",
                     [name] (juce::TextButton& b) { b.setName (name); colours (b, 0xff181820, 0xffe1e1d6, 0, 0); }, juce::Colour (0xff4e7496u));
    }
    buttonCells (sheet, "LofiMode", makeLook<VxCLAF_LofiModeButton>(), 60, 24, "BIT", [] (juce::TextButton& b) { colours (b, 0xffe1e1d6, 0xffe1e1d6, 0xff181820, 0xffe1e1d6); }, juce::Colour (0xfff55b1du));
    // Light faces take dark text, the coloured on face light text, so every state reads.
    const auto light = [] (juce::TextButton& b) { colours (b, 0xffdbd3d1, 0xff41a49e, 0xff272725, 0xffffffff); };
    buttonCells (sheet, "PanelSel", makeLook<VxCLAF_PanelSelButton>(), 80, 24, "PATTERN", light);
    buttonCells (sheet, "Arranger", makeLook<VxCLAF_ArrangerButton>(), 30, 30, "", [] (juce::TextButton& b) { colours (b, 0xff41a49e, 0, 0, 0); });
    buttonCells (sheet, "ArrangerOpen", makeLook<VxCLAF_ArrangerOpenButton>(), 140, 24, "arranger", light);
    buttonCells (sheet, "Mono", makeLook<VxCLAF_MonoButton>(), 60, 24, "Mono", light);
    buttonCells (sheet, "DetOnOff", makeLook<VxCLAF_DetOnOffButton>(), 90, 22, "x", [] (juce::TextButton& b) { colours (b, 0xffdddddd, 0xff41a49e, 0xffdddddd, 0xff181820); });

    // Tick cells use juce::ToggleButton, which buttonCells cannot build, so they repeat its state
    // loop by hand.
    auto tick = makeLook<VxCLAF_TickButton>();
    for (const auto& st : buttonStates)
    {
        // The state loop is outside the text loop, so captions alternate text within each state,
        // e.g. Tick "Slice" off, then Tick "SyncToHostPos" off.
        for (const char* text : { "Slice", "SyncToHostPos" })
        {
            sheet.cell (juce::String ("Tick \"") + text + "\" " + st.name, 150, 20, [tick, st, text] (juce::Graphics& g, juce::Rectangle<int> r)
            {
                g.fillAll (juce::Colour (0xff272725u));
                juce::ToggleButton b (text);
                b.setSize (r.getWidth(), r.getHeight());
                b.setToggleState (st.on, juce::dontSendNotification);
                b.setEnabled (st.enabled);
                b.setColour (juce::ToggleButton::textColourId, juce::Colour (0xffe1e1d6u));
                b.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xfff0b51fu));
                b.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff888888u));
                // drawToggleButton is called directly, without withMouseOver, so hover and press
                // reach the look only through these two arguments.
                tick->drawToggleButton (g, b, st.over, st.down);
            });
        }
    }
}

void addIconButtons (ContactSheet& sheet)
{
    sheet.section ("Icon button looks");
    // Within this function std names this lambda. Later calls pass it, and the MidiCtrl setup
    // captures and calls it.
    const auto std = [] (juce::TextButton& b) { colours (b, 0xff423f3f, 0xff41a49e, 0xffe1e1d6, 0xfff0b51f); };
    buttonCells (sheet, "StepLock", makeLook<VxCLAF_StepLockButton>(), 100, 20, "", [] (juce::TextButton& b) { colours (b, 0xff423f3f, 0xffe1e1d6, 0xff888888, 0xffea700b); });
    buttonCells (sheet, "Power", makeLook<VxCLAF_PowerButton>(), 30, 30, "", std);
    buttonCells (sheet, "LimByp \"Limiter\"", makeLook<VxCLAF_LimBypButton>(), 100, 28, "Limiter", std);
    buttonCells (sheet, "LimByp \"FX BYP\"", makeLook<VxCLAF_LimBypButton>(), 100, 28, "FX BYP", std);
    // Looks that draw only an icon in the button colour get a light one, so the icon stands out from the sheet.
    const auto icon = [] (juce::TextButton& b) { colours (b, 0xffc8c8c0, 0xff41a49e, 0xff888888, 0xfff0b51f); };
    buttonCells (sheet, "Scale \"Up\"", makeLook<VxCLAF_ScaleButton>(), 28, 28, "Up", icon);
    buttonCells (sheet, "Scale \"Down\"", makeLook<VxCLAF_ScaleButton>(), 28, 28, "Down", icon);
    // Each text gets its own row of five state cells, so these looping rows add 15 cells for three
    // texts and 25 for five.
    for (const char* t : { ">", "<", "<>" })
        buttonCells (sheet, juce::String ("SeqDir \"") + t + "\"", makeLook<VxCLAF_SeqDirButton>(), 36, 28, t, std);
    for (const char* t : { "<", ">", "Rnd" })
        buttonCells (sheet, juce::String ("RndRst \"") + t + "\"", makeLook<VxCLAF_RndRstButton>(), 40, 24, t, std);
    for (const char* t : { "<", ">", "Browse" })
        buttonCells (sheet, juce::String ("Browser \"") + t + "\"", makeLook<VxCLAF_BrowserButton>(), 60, 24, t, std);
    for (const char* t : { "Menu", "<", ">", "Preset", "Select" })
        buttonCells (sheet, juce::String ("GrooveCtrl \"") + t + "\"", makeLook<VxCLAF_GrooveCtrlButton>(), 60, 24, t, std);
    for (const char* t : { "<", ">", "Undo", "Redo", "Save" })
        buttonCells (sheet, juce::String ("Preset \"") + t + "\"", makeLook<VxCLAF_PresetButton>(), 50, 24, t, std);
    buttonCells (sheet, "OutLock", makeLook<VxCLAF_OutLockButton>(), 24, 24, "", icon);
    buttonCells (sheet, "GrvLock", makeLook<VxCLAF_GrvLockButton>(), 24, 24, "", icon);
    // Thirteen keys, one cell each. The look is built on the stack per paint, and only
    // drawButtonBackground is called, with a transparent colour and neither over nor down. So no
    // text pass, background fill or state variants are drawn.
    for (const char* t : { "slice", "onoff", "div", "shape", "rev", "pitch", "prob", "atk", "gate", "lev", "lock", "dice", "other" })
    {
        sheet.cell (juce::String ("row \"") + t + "\"", 40, 30, [t] (juce::Graphics& g, juce::Rectangle<int> r)
        {
            VxCLAF_StepParamSvgButton look;
            juce::TextButton b (t);
            b.setSize (r.getWidth(), r.getHeight());
            colours (b, 0xff181820, 0, 0xffe1e1d6, 0);
            look.drawButtonBackground (g, b, {}, false, false);
        });
    }
    buttonCells (sheet, "Dice", makeLook<VxCLAF_DiceButton>(), 30, 30, "slice", std);
    buttonCells (sheet, "Dice \"onoff\"", makeLook<VxCLAF_DiceButton>(), 30, 30, "onoff", std);
    buttonCells (sheet, "InOrder", makeLook<VxCLAF_InOrderButton>(), 40, 30, "", std);
    buttonCells (sheet, "Reload", makeLook<VxCLAF_ReloadButton>(), 30, 30, "", std);
    buttonCells (sheet, "MidiCtrl", makeLook<VxCLAF_MidiCtrlButton>(), 60, 31, "", std);
    // Same look and size as the plain MidiCtrl row. The only difference is the "reduce" entry
    // stored in the button's properties after the std colours are applied.
    buttonCells (sheet, "MidiCtrl reduce 0.2", makeLook<VxCLAF_MidiCtrlButton>(), 60, 31, "",
                 [std] (juce::TextButton& b) { std (b); b.getProperties().set ("reduce", "0.2"); });
}
} // namespace

// Adds every widget section in a fixed order, and that order sets their order on the sheet.
// addChooserAndLabelSheets runs last, so its sections follow the icon buttons.
void addWidgetSheets (ContactSheet& sheet)
{
    addKnobs (sheet);
    addNumberBoxes (sheet);
    addStepSliders (sheet);
    addButtons (sheet);
    addIconButtons (sheet);
    addChooserAndLabelSheets (sheet);
}
