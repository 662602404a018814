#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <memory>
#include <vector>

#include "gui/base/Vandra_GuiBase.h"
#include "gui/base/VxCLAF_Buttons.h"
#include "gui/base/VxCLAF_Knobs.h"

// Base of the seven effect panels: knob and switch set-up, the frame with its title band, the frame geometry
// every layout starts from, and the settings tree the effect-chain presets save and load.
class VxFxPanelBase : public Vandra_GuiBase
{
public:
    // A knob that lands exactly on its centre when the mouse leaves it near there.
    class SnapSlider_Center : public juce::Slider
    {
    public:
        double snapValue (double value, juce::Slider::DragMode) override
        {
            return (value > (double) 0.47f && value < (double) 0.53f) ? 0.5 : value;
        }
    };

    VxFxPanelBase();
    ~VxFxPanelBase() override;

    virtual juce::ValueTree getStateValueTree();
    virtual void onoffButtonClicked();
    virtual void createFxKnob (juce::Slider& knob, juce::LookAndFeel_V4& look, juce::String label, juce::String tooltip,
                               bool centreSnap, const juce::Colour& accent);
    virtual void createFxOnOffBUtton (juce::TextButton& button, juce::LookAndFeel_V4& look);

    void drawPanelFrame (juce::Graphics& g, juce::Rectangle<float>& frame, juce::Rectangle<float>& title,
                         juce::String text, juce::Colour& accent, juce::Colour& textColour);

    // Binds every control to its parameter, then enables or disables the knobs from the on/off switch.
    void setAttachment (juce::AudioProcessorValueTreeState& state);
    // Applies a tree made by getStateValueTree. A missing or unusable value takes its parameter's default;
    // numbers are clamped to their range, so nothing outside it reaches a parameter.
    void loadStateFromValueTree (juce::ValueTree tree);

    void paint (juce::Graphics& g) override;
    // Lays out (resize_guiBounds), then gives each knob its cell and the switch its place.
    void resized() override;
    // The frame and the six-cell grid; the drive, comb and delay panels lay out their own way.
    void resize_guiBounds() override { layoutSixCells (layoutFrame()); }

    juce::SharedResourcePointer<VxCLAF_FxKnob> fxKnobLook;
    juce::SharedResourcePointer<VxCLAF_FxKnobBi> fxKnobBiLook;
    juce::SharedResourcePointer<VxCLAF_FxOnOffButton> fxOnOffLook;
    VxCLAF_FxButton fxButtonLook;
    juce::ValueTree defaultStateTree;
    juce::Rectangle<float> frameRect, titleRect;
    juce::RectangleList<int> knobCells;
    juce::Rectangle<int> onoffRect;
    juce::TextButton onoffButton;

protected:
    // One saved setting: its key in the preset tree, the parameter its control is attached to, and the control.
    // A setting with get/set functions is a control of its own kind (the lo-fi mode selector).
    struct Setting
    {
        juce::String treeKey, paramId;
        juce::Slider* slider = nullptr;
        juce::Button* button = nullptr;
        std::function<double()> get;
        std::function<void (double value, bool fromDefault)> set;
    };

    // Set up by each panel's constructor: identity and the on/off setting first, then the knobs, then
    // finishPanel (the on/off switch goes on top of the knobs).
    void setPanelIdentity (juce::String title, juce::String treeType, int accentIndex, const juce::String& onoffId);
    // A knob: its look, its saved setting under its parameter's ID, enabling by the switch, its cell (or none).
    void addKnob (juce::Slider& knob, const juce::String& id, const juce::String& label, const juce::String& tooltip,
                  bool bipolar, int cellIndex);
    // An option switch in the panel's own switch look; it stays enabled while the effect is off.
    void makeOptionSwitch (juce::TextButton& button, const juce::String& name, const juce::String& tooltip);
    void finishPanel();
    void addSetting (const juce::String& key, juce::Slider& s) { settings.push_back ({ key, key, &s, nullptr, {}, {} }); }
    void addSetting (const juce::String& key, juce::Button& b) { settings.push_back ({ key, key, nullptr, &b, {}, {} }); }
    void addSetting (const Setting& s) { settings.push_back (s); }
    // Children placed in the knob cells: the child and its cell index.
    std::vector<std::pair<juce::Component*, int>> cellChildren;
    // Knobs that follow the on/off switch.
    std::vector<juce::Component*> knobsToEnable;
    // The attachment order; when empty, the order of the settings.
    juce::StringArray attachmentOrder;

    // What a panel's own attach step adds after the regular attachments.
    virtual void attachExtra (juce::AudioProcessorValueTreeState&) {}

    // Frame, title band, on/off place; returns the knob area. titleFactor is 1.1 (1.3 for the delay panel).
    juce::Rectangle<int> layoutFrame (float titleFactor = 1.1f);
    // Two rows of three cells centred in the area.
    void layoutSixCells (juce::Rectangle<int> area);
    // A cell of knobCells, or empty bounds when there are fewer cells.
    juce::Rectangle<int> cell (int index) const;

    // The default of a parameter as a value 0 to 1 (0 while the panel is not attached).
    double parameterDefault (const juce::String& paramId) const;

    // Each panel calls this first in its destructor: the attachments go before the controls they watch.
    void releaseAttachments();

    // Children with a look of their own must drop it before they go.
    template <typename... Components>
    static void clearLooks (Components&... c)
    {
        (c.setLookAndFeel (nullptr), ...);
    }

    juce::Colour accentColour() const { return theme->colours[accentIndex]; }

    juce::String panelTitle, treeType;
    int accentIndex = 28;
    std::vector<Setting> settings;
    juce::AudioProcessorValueTreeState* attachedState = nullptr;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxFxPanelBase)
};
