/*
 * Paints every look-and-feel class of the GUI base over a spread of standard JUCE widgets, sizes
 * and states, and checks only that painting finishes without failing. A variadic template pairs
 * each look type with its display name from a parallel array and yields factories that build a
 * fresh look on each call. paintWith attaches a look to a component, sizes it, renders it through
 * the test helper and detaches it again. The single test walks looks, sizes, widget kinds and
 * widget states in nested loops.
 */
#include "GuiTestHelpers.h"
#include "gui/base/VxCLAF_Buttons.h"
#include "gui/base/VxCLAF_Choosers.h"
#include "gui/base/VxCLAF_IconButtons.h"
#include "gui/base/VxCLAF_Knobs.h"
#include "gui/base/VxCLAF_Labels.h"
#include "gui/base/VxCLAF_Slicer.h"
#include "gui/base/VxCLAF_Sliders.h"

namespace
{
using Factory = std::function<std::unique_ptr<juce::LookAndFeel>()>;

// Expands the type pack in order, pairing the i-th type with names[i]; the array reference is
// bound to sizeof...(Looks), so a names array of any other length fails to compile.
template <typename... Looks>
std::vector<std::pair<const char*, Factory>> factories (const char* const (&names)[sizeof...(Looks)])
{
    std::vector<std::pair<const char*, Factory>> result;
    size_t i = 0;
    ((result.push_back ({ names[i++], [] { return std::unique_ptr<juce::LookAndFeel> (new Looks()); } })), ...);
    return result;
}

// Must list the names in the same order as the type list in allLooks: a name out of place only
// mislabels the trace, while a wrong count stops compilation.
const char* const lookNames[] = {
    "Base", "SlicerMain", "ToolbarButton", "FxKnob", "FxKnobBi", "AdjKnob", "OutKnob", "DryWetSlider", "NumbBoxSlider",
    "StepPitchKnob", "GridSlider", "TableSlider", "RangeSlider", "SensSlider", "Scrollbar", "WaveButton", "DivButton",
    "SliceButton", "WaveMenu", "DivMenu", "SliceMenu", "TableMenu", "StartSizeMenu", "ChainerStepMenu", "AutoSliceMenu",
    "TabbedComp", "ZoomFactorLabel", "InfoLabel", "TooltipLabel", "SampleNameLabel", "InfoSvgLabel", "LogoLabel",
    "StepPosLabel", "StepParamSvgLabel", "ParamNameLabel", "SectionLabel", "MidiTrigDescripLabel", "StepLedLabel",
    "StepLedLabel2", "FlatButton", "PatternButton", "FlatButton2", "GridButton", "GridRevButton", "FxOnOffButton",
    "FxButton", "LofiModeButton", "PanelSelButton", "ArrangerButton", "ArrangerOpenButton", "MonoButton",
    "DetOnOffButton", "TickButton", "StepLockButton", "PowerButton", "LimBypButton", "ScaleButton", "SeqDirButton",
    "RndRstButton", "BrowserButton", "GrooveCtrlButton", "PresetButton", "OutLockButton", "GrvLockButton",
    "StepParamSvgButton", "DiceButton", "InOrderButton", "ReloadButton", "MidiCtrlButton",
};

auto allLooks()
{
    return factories<VxCLAF_Base, VxCLAF_SlicerMain, VxCLAF_ToolbarButton, VxCLAF_FxKnob, VxCLAF_FxKnobBi, VxCLAF_AdjKnob,
                     VxCLAF_OutKnob, VxCLAF_DryWetSlider, VxCLAF_NumbBoxSlider, VxCLAF_StepPitchKnob, VxCLAF_GridSlider,
                     VxCLAF_TableSlider, VxCLAF_RangeSlider, VxCLAF_SensSlider, VxCLAF_Scrollbar, VxCLAF_WaveButton,
                     VxCLAF_DivButton, VxCLAF_SliceButton, VxCLAF_WaveMenu, VxCLAF_DivMenu, VxCLAF_SliceMenu,
                     VxCLAF_TableMenu, VxCLAF_StartSizeMenu, VxCLAF_ChainerStepMenu, VxCLAF_AutoSliceMenu,
                     VxCLAF_TabbedComp, VxCLAF_ZoomFactorLabel, VxCLAF_InfoLabel, VxCLAF_TooltipLabel,
                     VxCLAF_SampleNameLabel, VxCLAF_InfoSvgLabel, VxCLAF_LogoLabel, VxCLAF_StepPosLabel,
                     VxCLAF_StepParamSvgLabel, VxCLAF_ParamNameLabel, VxCLAF_SectionLabel, VxCLAF_MidiTrigDescripLabel,
                     VxCLAF_StepLedLabel, VxCLAF_StepLedLabel2, VxCLAF_FlatButton, VxCLAF_PatternButton,
                     VxCLAF_FlatButton2, VxCLAF_GridButton, VxCLAF_GridRevButton, VxCLAF_FxOnOffButton, VxCLAF_FxButton,
                     VxCLAF_LofiModeButton, VxCLAF_PanelSelButton, VxCLAF_ArrangerButton, VxCLAF_ArrangerOpenButton,
                     VxCLAF_MonoButton, VxCLAF_DetOnOffButton, VxCLAF_TickButton, VxCLAF_StepLockButton,
                     VxCLAF_PowerButton, VxCLAF_LimBypButton, VxCLAF_ScaleButton, VxCLAF_SeqDirButton,
                     VxCLAF_RndRstButton, VxCLAF_BrowserButton, VxCLAF_GrooveCtrlButton, VxCLAF_PresetButton,
                     VxCLAF_OutLockButton, VxCLAF_GrvLockButton, VxCLAF_StepParamSvgButton, VxCLAF_DiceButton,
                     VxCLAF_InOrderButton, VxCLAF_ReloadButton, VxCLAF_MidiCtrlButton> (lookNames);
}

// Resetting the look to nullptr after rendering leaves the component with no reference to a look
// that the caller reuses across many components.
void paintWith (juce::Component& c, juce::LookAndFeel& look, int w, int h)
{
    c.setLookAndFeel (&look);
    c.setSize (w, h);
    vxtest::renderComponent (c);
    c.setLookAndFeel (nullptr);
}

// Every look paints every kind of widget at an empty, a tiny and a large size without failing.
TEST (AllLooks, RenderAtAnySize)
{
    // allLooks() returns a temporary vector, and the range-for keeps it alive for the whole loop.
    for (auto& [name, make] : allLooks())
    {
        // Adds the look's name to any failure reported within this iteration.
        SCOPED_TRACE (name);
        auto look = make();
        // The sizes cover empty bounds, a tiny area and a large wide area.
        for (auto [w, h] : { std::pair<int, int> { 0, 0 }, std::pair<int, int> { 10, 10 }, std::pair<int, int> { 1000, 400 } })
        {
            for (auto style : { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::LinearHorizontal,
                                juce::Slider::LinearBarVertical, juce::Slider::TwoValueHorizontal })
            {
                // The empty name takes the default path, and the other names give any drawing
                // chosen by a slider's name a chance to run.
                for (const char* sliderName : { "", "Shape", "LEV", "width", "bal" })
                {
                    juce::Slider s (style, juce::Slider::NoTextBox);
                    s.setName (sliderName);
                    // Rotary sliders get a 0..96 range and the others 0..2, so the value 1.0 and
                    // the two-value pair 0.3..1.7 lie inside the range for every style.
                    s.setRange (0.0, style == juce::Slider::RotaryHorizontalVerticalDrag ? 96.0 : 2.0);
                    if (style == juce::Slider::TwoValueHorizontal)
                        s.setMinAndMaxValues (0.3, 1.7, juce::dontSendNotification);
                    else
                        s.setValue (1.0, juce::dontSendNotification);
                    paintWith (s, *look, w, h);
                }
            }

            for (const char* text : { "", "50", "3", "<", ">", "Up", "Limiter", "On/Off", "SyncToHostPos", "dice", "atk" })
            {
                juce::TextButton b (text);
                b.setName (text);
                // Stores "reduce" as text in the component properties, so any look that reads it
                // finds a value.
                b.getProperties().set ("reduce", "0.2");
                paintWith (b, *look, w, h);
                // The button is painted once off and once toggled on, so both state branches of
                // each look run.
                b.setToggleState (true, juce::dontSendNotification);
                paintWith (b, *look, w, h);

                juce::ToggleButton t (text);
                paintWith (t, *look, w, h);

                juce::Label l ({}, text);
                paintWith (l, *look, w, h);
            }

            // -1 leaves nothing selected, while 0, 49 and 99 select the first, the fiftieth and
            // the last of the 100 items.
            for (int selected : { -1, 0, 49, 99 })
            {
                juce::ComboBox box ("shape");
                for (int i = 1; i <= 100; ++i)
                    box.addItem (juce::String (i), i);
                if (selected >= 0)
                    box.setSelectedItemIndex (selected, juce::dontSendNotification);
                paintWith (box, *look, w, h);
            }

            for (bool vertical : { false, true })
            {
                // The constructor flag picks the orientation; in both orientations the thumb
                // covers 2..3 of a 0..10 range.
                juce::ScrollBar bar (vertical);
                bar.setRangeLimits (0.0, 10.0);
                bar.setCurrentRange (2.0, 3.0);
                paintWith (bar, *look, w, h);
            }
        }
    }
}
} // namespace
