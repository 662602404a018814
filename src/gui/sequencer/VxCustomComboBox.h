#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/base/Vandra_Theme.h"
#include "gui/base/VxCLAF_Choosers.h"

// A grid of radio buttons, one per item of a chooser; a click chooses that item and closes the call-out box.
class VxStepChoicePanel : public juce::Component
{
public:
    struct Style
    {
        int rows;
        float cellWidth, cellHeight; // of the inner width and height
        juce::Colour on, off, textOff, textOn;
        bool paintsBackground;
    };

    explicit VxStepChoicePanel (juce::ComboBox& box);
    void paint (juce::Graphics&) override;
    void resized() override;

    // Turns on, without notification, the button of the chooser's selected item.
    void showCurrentItem();
    juce::TextButton* getButton (int index) { return buttons[index]; }
    int getNumButtons() const { return buttons.size(); }

protected:
    void build (const juce::StringArray& texts, juce::LookAndFeel& look, const Style&);

private:
    void choose (int index);

    juce::Component::SafePointer<juce::ComboBox> chooser;
    juce::OwnedArray<juce::TextButton> buttons;
    Style style {};
    juce::SharedResourcePointer<Vandra_Theme> theme;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxStepChoicePanel)
};

class StepSlicePanel : public VxStepChoicePanel
{
public:
    explicit StepSlicePanel (juce::ComboBox& box);

private:
    juce::SharedResourcePointer<VxCLAF_SliceButton> look;
};

class StepDivPanel : public VxStepChoicePanel
{
public:
    explicit StepDivPanel (juce::ComboBox& box);

private:
    juce::SharedResourcePointer<VxCLAF_DivButton> look;
};

// The shape buttons: 52 for a step (with "Random", "Table1" and "Table2"), 48 for a shape table.
class waveformPanel : public VxStepChoicePanel
{
public:
    waveformPanel (juce::ComboBox& box, int numShapes = 52);

private:
    juce::SharedResourcePointer<VxCLAF_WaveButton> look;
};

// The shape buttons in a vertically scrolling view that shows half of them at a time.
class WavePanelViewPort : public juce::Component
{
public:
    WavePanelViewPort (juce::ComboBox& box, int numShapes = 52);
    void resized() override;

    waveformPanel panel;
    juce::Viewport viewport;
};

// Base of the step choosers: a combo box whose list opens as a call-out box of buttons inside the editor.
class VxStepChooser : public juce::ComboBox
{
public:
    explicit VxStepChooser (const juce::String& name);
    ~VxStepChooser() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void showPopup() override;

    // The call-out box now open for this chooser, if any.
    juce::CallOutBox* getOpenBox() const { return openBox.getComponent(); }

protected:
    struct PopupSpec
    {
        float margin, aspect;
        juce::Colour background, outline;
    };
    // The content and the panel of buttons inside it (the same component, or the panel within a view).
    virtual std::unique_ptr<juce::Component> makeContent (VxStepChoicePanel*& panel) = 0;
    virtual PopupSpec getPopupSpec() const = 0;

    juce::SharedResourcePointer<Vandra_Theme> theme;

private:
    juce::Component::SafePointer<juce::CallOutBox> openBox;
};

class VxCustomComboBox_Slice : public VxStepChooser
{
public:
    explicit VxCustomComboBox_Slice (const juce::String& name = {}) : VxStepChooser (name) {}

protected:
    std::unique_ptr<juce::Component> makeContent (VxStepChoicePanel*& panel) override;
    PopupSpec getPopupSpec() const override;
};

class VxCustomComboBox_Div : public VxStepChooser
{
public:
    explicit VxCustomComboBox_Div (const juce::String& name = {}) : VxStepChooser (name) {}

protected:
    std::unique_ptr<juce::Component> makeContent (VxStepChoicePanel*& panel) override;
    PopupSpec getPopupSpec() const override;
};

class VxCustomComboBox_Wave : public VxStepChooser
{
public:
    explicit VxCustomComboBox_Wave (const juce::String& name = {}, int numShapes = 52)
        : VxStepChooser (name), shapes (numShapes) {}

protected:
    std::unique_ptr<juce::Component> makeContent (VxStepChoicePanel*& panel) override;
    PopupSpec getPopupSpec() const override;

private:
    int shapes;
};

// The shape tables' chooser: 48 shapes, opened by its table rather than by its own clicks.
class VxCustomComboBox_Wave2 : public VxCustomComboBox_Wave
{
public:
    explicit VxCustomComboBox_Wave2 (const juce::String& name = {}) : VxCustomComboBox_Wave (name, 48) {}
};
