/*
 * Declares the components of the TABLE/ACC page: a panel of four vertical bars that takes the
 * mouse itself; a variant of it that picks its bars' parameters by table kind and index; an accent
 * editor that frames such a panel with numbered labels; a table component with its own bars and
 * two sets of four choosers; and the page that holds two slice tables, two shape tables and the
 * accent editor. Each component works out its rectangles in resize_guiBounds and is bound to the
 * parameter state through setAttachment or setAttachments. Every lastBounds starts with -1 in all
 * four fields.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include "gui/base/Vandra_GuiBase.h"
#include "gui/base/VxCLAF_Choosers.h"
#include "gui/base/VxCLAF_Sliders.h"
#include "gui/sequencer/VxComboBox.h"
#include "gui/sequencer/VxCustomComboBox.h"

// Four vertical bars driven by the panel itself, so that one sweep of the mouse draws several bars.
class MultiSliderPanel : public Vandra_GuiBase
{
public:
    MultiSliderPanel();
    ~MultiSliderPanel() override;

    // Virtual so that a subclass can bind other parameters; bar n takes the parameter named by
    // parameterId (n).
    virtual void setAttachment (juce::AudioProcessorValueTreeState&);
    // Returns the bar under a point in this panel, or null when there is none.
    juce::Slider* getSliderAtLocation (juce::Point<int>);
    // n must lie from 0 to 3, because std::array's operator[] does no bounds check.
    juce::Slider& getBar (int n) { return bars[(size_t) n]; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;
    void resize_guiBounds() override;

protected:
    // The parameter of bar n (0-based).
    virtual juce::String parameterId (int n) const { return "acc_slider" + juce::String (n + 1); }
    // Applies one set of colours to all four bars.
    void colourBars (juce::Colour track, juce::Colour background, bool outlineTransparent);

    // SharedResourcePointer gives every panel the same single look-and-feel instance, which lives
    // as long as any holder does.
    juce::SharedResourcePointer<VxCLAF_TableSlider> look;
    std::array<juce::Rectangle<int>, 4> barRects;
    std::array<juce::Slider, 4> bars;
    // Indexed like bars, one slider attachment per bar.
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 4> attachments;
    juce::Rectangle<int> lastBounds { -1, -1, -1, -1 };
};

// The same bars, but each parameter ID is derived from the slice flag and the table index given at
// construction.
class MultiSliderPanelForTable : public MultiSliderPanel
{
public:
    MultiSliderPanelForTable (bool isSlice, int table);

protected:
    juce::String parameterId (int n) const override;

private:
    bool slice;
    int tableIndex;
};

// The four accent bars with their numbers.
class VxAccEditorComp : public Vandra_GuiBase
{
public:
    VxAccEditorComp();
    void setAttachment (juce::AudioProcessorValueTreeState&);
    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    // Public so that the page can reach the bars directly.
    MultiSliderPanel panel;

private:
    juce::Rectangle<int> barArea;
    std::array<juce::Rectangle<int>, 4> labels;
    juce::Rectangle<int> lastBounds { -1, -1, -1, -1 };
};

// One slice or shape table: four weight bars and four choosers in a frame.
class VxTableComp : public Vandra_GuiBase
{
public:
    // isSlice chooses slice or shape tables; table is the table's index.
    VxTableComp (bool isSlice, int table);
    ~VxTableComp() override;
    void setAttachment (juce::AudioProcessorValueTreeState&);
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;
    void drawPanelFrame (juce::Graphics&, juce::Rectangle<float>& frame, juce::Rectangle<float>& title, juce::String text,
                         juce::Colour& fill, juce::Colour& textColour);

    juce::ComboBox& getChooser (int n);
    // n must lie from 0 to 3; the index is not checked.
    const juce::Rectangle<int>& getChooserRect (int n) const { return chooserRects[(size_t) n]; }

    MultiSliderPanelForTable bars;
    // Both chooser arrays exist in every table; slice only chooses between them.
    std::array<VxComboBox, 4> sliceChoosers;
    std::array<VxCustomComboBox_Wave2, 4> shapeChoosers;

private:
    juce::SharedResourcePointer<VxCLAF_TableMenu> look;
    bool slice;
    int tableIndex;
    juce::Rectangle<float> frameRect, titleRect;
    juce::Rectangle<int> barRect;
    std::array<juce::Rectangle<int>, 4> chooserRects;
    // The OwnedArray deletes its attachments when it is cleared or destroyed.
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachments;
    juce::Rectangle<int> lastBounds { -1, -1, -1, -1 };
};

// The TABLE/ACC page: two slice tables, two shape tables and the accent editor.
class Vandra_TableAcc_MainPanel : public Vandra_GuiBase
{
public:
    explicit Vandra_TableAcc_MainPanel (juce::AudioProcessorValueTreeState&);
    // Binds (again) every control to its parameter, which it then shows.
    void setAttachments (juce::AudioProcessorValueTreeState&);
    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    // Slice tables 0 and 1 and shape tables 0 and 1, each built with the flag and index its
    // parameters depend on.
    VxTableComp sliceTable1 { true, 0 }, sliceTable2 { true, 1 }, shapeTable1 { false, 0 }, shapeTable2 { false, 1 };
    VxAccEditorComp accent;

private:
    juce::Path separators;
    // Five slots, matching the page's five child components: the four tables and the accent
    // editor.
    std::array<juce::Rectangle<int>, 5> places;
    juce::Rectangle<int> accentTitle;
    juce::Rectangle<int> lastBounds { -1, -1, -1, -1 };
};
