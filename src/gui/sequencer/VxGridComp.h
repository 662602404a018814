#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "gui/base/Vandra_Theme.h"
#include "gui/base/VxCLAF_Choosers.h"
#include "gui/base/VxCLAF_Buttons.h"
#include "gui/base/VxCLAF_IconButtons.h"
#include "gui/base/VxCLAF_Knobs.h"
#include "gui/base/VxCLAF_Labels.h"
#include "gui/base/VxCLAF_Sliders.h"
#include "gui/sequencer/VxCustomComboBox.h"

// A row's dice: left click randomises the row's steps, right or Ctrl click clears them.
class VxSvgButton : public juce::TextButton
{
public:
    VxSvgButton();
    void mouseDown (const juce::MouseEvent&) override;

    int toolKind = 0;

private:
    juce::SharedResourcePointer<VxCLAF_DiceButton> look;
};

// One row of the step grid: 16 cells bound to one step kind's parameters, a row icon and a dice button.
class VxGridCompBase : public juce::Component,
                       public juce::SettableTooltipClient,
                       public juce::Button::Listener,
                       public juce::MultiTimer
{
public:
    static constexpr int numSteps = 16;
    // Left edge and width of the first step column in a row x..x+width; the step LEDs use it to line up.
    static std::pair<int, int> stepColumns (int x, int width);

    VxGridCompBase (const juce::String& rowName, int kind, bool hasDice);
    ~VxGridCompBase() override;

    virtual void setAttachments (juce::AudioProcessorValueTreeState&) {}
    void timerCallback (int) override {}
    virtual void setStepStrtSize (int start, int sizeIndex);
    void buttonClicked (juce::Button*) override {}
    virtual void resize_guiBounds();

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Component* getCell (int step) const { return cells[(size_t) step]; }
    const juce::Rectangle<int>& getCellRect (int step) const { return cellRects[(size_t) step]; }
    juce::Label& getRowLabel() { return label; }
    VxSvgButton& getDice() { return dice; }

protected:
    // Called by the derived rows once their cells exist; adds them, then the label and the dice.
    void addCells();
    // The lock states of the grid this row sits in (none locked without a grid).
    std::array<bool, numSteps> getLocks() const;
    // The cell whose bounds hold the point (disabled cells count too), or -1.
    int cellAt (juce::Point<int> p) const;
    // Keeps the host's undo step open while a Shift edit is pending, so the edit and its spread are one step.
    void holdUndoStep (int ms);
    // Writes the marked steps of one kind (clamped to the parameter) as one undoable change; false without a
    // processor above, where the caller sets its cells instead.
    bool writeSteps (const juce::String& prefix, const std::array<float, numSteps>& values,
                     const std::array<bool, numSteps>& write);

    std::array<juce::Component*, numSteps> cells {};
    juce::Label label;
    VxSvgButton dice;
    bool withDice;
    juce::Rectangle<int> boundsI, labelRect, diceRect;
    juce::Rectangle<float> boundsF;
    std::array<juce::Rectangle<int>, numSteps> cellRects;
    int shiftSource = 0;
    double lastValue = 0.0;
    std::deque<double> differences;
    juce::SharedResourcePointer<Vandra_Theme> theme;
    juce::SharedResourcePointer<VxCLAF_StepParamSvgLabel> labelLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxGridCompBase)
};

// Rows of choosers (slice, sub-division, shape): Shift copies the chosen item to every step.
template <typename Chooser>
class VxGridChoiceRow : public VxGridCompBase
{
public:
    VxGridChoiceRow (const juce::String& rowName, int kind, const juce::String& paramPrefix, const juce::StringArray& items,
                     const juce::String& tooltip);
    ~VxGridChoiceRow() override;
    void setAttachments (juce::AudioProcessorValueTreeState&) override;
    void timerCallback (int) override;
    Chooser& getChooser (int step) { return *choosers[(size_t) step]; }

protected:
    void setCellLook (juce::LookAndFeel& look);

    std::array<std::unique_ptr<Chooser>, numSteps> choosers;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachments;
    juce::String prefix;
};

class VxGridSliceSelect : public VxGridChoiceRow<VxCustomComboBox_Slice>
{
public:
    VxGridSliceSelect();
    // After a slice point was added or deleted by hand at `index`, steps on the moved slices follow.
    void slicePointIsAddedOrDeletedByHand (bool added, int index);

private:
    juce::SharedResourcePointer<VxCLAF_SliceMenu> look;
};

class VxGridStepSubDiv : public VxGridChoiceRow<VxCustomComboBox_Div>
{
public:
    VxGridStepSubDiv();

private:
    juce::SharedResourcePointer<VxCLAF_DivMenu> look;
};

class VxGridStepCurve : public VxGridChoiceRow<VxCustomComboBox_Wave>
{
public:
    VxGridStepCurve();

private:
    juce::SharedResourcePointer<VxCLAF_WaveMenu> look;
};

// Rows of toggles. On/off and reverse are painted by dragging across the row; lock cells take their own clicks.
class VxGridToggleRow : public VxGridCompBase
{
public:
    VxGridToggleRow (const juce::String& rowName, int kind, bool hasDice, const juce::String& paramPrefix, bool paintable);
    ~VxGridToggleRow() override;
    void setAttachments (juce::AudioProcessorValueTreeState&) override;
    void timerCallback (int) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    juce::TextButton& getButton (int step) { return *buttons[(size_t) step]; }

protected:
    void setUpButtons (juce::LookAndFeel& look, juce::Colour on, juce::Colour off, juce::Colour textOn, juce::Colour textOff,
                       const juce::String& tooltip);

    std::array<std::unique_ptr<juce::TextButton>, numSteps> buttons;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> attachments;
    juce::String prefix;
    bool painting;
    int lastPainted = -1;
    bool pressing = false;
    bool paintValue = false;
};

class VxGridStepOnOff : public VxGridToggleRow
{
public:
    VxGridStepOnOff();

private:
    juce::SharedResourcePointer<VxCLAF_GridButton> look;
};

class VxGridStepRev : public VxGridToggleRow
{
public:
    VxGridStepRev();

private:
    juce::SharedResourcePointer<VxCLAF_GridRevButton> look;
};

class VxGridStepLock : public VxGridToggleRow
{
public:
    VxGridStepLock();
    std::array<bool, numSteps> getCurStepLockList() const;

private:
    juce::SharedResourcePointer<VxCLAF_StepLockButton> look;
};

// Rows of sliders (pitch knobs and value bars): Shift adds a change of one step to the others.
class VxGridSliderRow : public VxGridCompBase
{
public:
    VxGridSliderRow (const juce::String& rowName, int kind, const juce::String& paramPrefix);
    ~VxGridSliderRow() override;
    void setAttachments (juce::AudioProcessorValueTreeState&) override;
    void timerCallback (int) override;
    juce::Slider& getSlider (int step) { return *sliders[(size_t) step]; }

protected:
    void setUpSlider (int step);

    std::array<std::unique_ptr<juce::Slider>, numSteps> sliders;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> attachments;
    juce::String prefix;
};

class VxGridStepPitch : public VxGridSliderRow
{
public:
    VxGridStepPitch();

private:
    juce::SharedResourcePointer<VxCLAF_StepPitchKnob> look;
};

// The value bars: kind 0 attack, 1 gate, 2 level, 3 probability. The row drives the bars from the mouse.
class VxGridStepSlider : public VxGridSliderRow
{
public:
    explicit VxGridStepSlider (int barKind);
    void mouseEnter (const juce::MouseEvent&) override { forward (nullptr); }
    void mouseExit (const juce::MouseEvent&) override { forward (nullptr); }
    void mouseMove (const juce::MouseEvent&) override { forward (nullptr); }
    void mouseDown (const juce::MouseEvent& e) override { forward (&e); }
    void mouseDrag (const juce::MouseEvent& e) override { forward (&e); }
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    int barAt (const juce::MouseEvent&) const;
    void forward (const juce::MouseEvent* pressed);
    void releaseAll (const juce::MouseEvent&);

    juce::SharedResourcePointer<VxCLAF_GridSlider> look;
};
