#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

#include "gui/base/Vandra_GuiBase.h"
#include "gui/base/VxCLAF_Buttons.h"
#include "gui/base/VxCLAF_IconButtons.h"
#include "gui/base/VxCLAF_Knobs.h"
#include "gui/base/VxCLAF_Labels.h"
#include "engine/VxMessagePoll.h"

class VxMeter;

// Shows the processor's two output meters and runs the thread that turns their copied samples into levels.
// The thread lives exactly as long as this container. While the output is silent the thread rests; the process's
// shared message poll (which runs anyway) wakes it when a meter has a signal waiting.
class VxLevelMeterUnit : public Vandra_GuiBase, private VxMessagePoll::Client
{
public:
    VxLevelMeterUnit (VxMeter& left, VxMeter& right);
    ~VxLevelMeterUnit() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;
    void updateCompColor() override {}

    juce::TimeSliceThread* getMeterThread() const noexcept { return meterThread.get(); }

private:
    void pollMessageThread() override;

    VxMeter& meterL;
    VxMeter& meterR;
    juce::Rectangle<int> leftBounds, rightBounds;
    std::unique_ptr<juce::TimeSliceThread> meterThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxLevelMeterUnit)
};

// The footer's MAIN page: output width, gain and level, limiter, effect-chain bypass, the output lock,
// the slice-link switch and the level meters.
class Vandra_Footer_DefPanel : public Vandra_GuiBase
{
public:
    // Width snaps to exactly neutral when the user drags or wheels it close to the middle.
    class SnapSlider_Center : public juce::Slider
    {
    public:
        double snapValue (double attemptedValue, juce::Slider::DragMode) override;
    };

    Vandra_Footer_DefPanel (juce::AudioProcessorValueTreeState& state, VxMeter& left, VxMeter& right, bool sliceLink);
    ~Vandra_Footer_DefPanel() override;

    // Binds (again) every control to its parameter, which it then shows.
    void setAttachments (juce::AudioProcessorValueTreeState& state);

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    // Set by the editor from the processor's output lock each time it is built.
    juce::TextButton& getLockButton() noexcept { return lockButton; }

    // What the tests drive.
    juce::Slider& getWidthSlider() noexcept { return widthSlider; }
    juce::Slider& getGainSlider() noexcept { return gainSlider; }
    juce::Slider& getLevelSlider() noexcept { return levelSlider; }
    juce::TextButton& getLimiterButton() noexcept { return limiterButton; }
    juce::TextButton& getFxBypassButton() noexcept { return fxBypassButton; }
    juce::ToggleButton& getSliceLinkButton() noexcept { return sliceLinkButton; }
    VxLevelMeterUnit& getMeterUnit() noexcept { return meterUnit; }

private:
    void lockClicked();
    void sliceLinkClicked();

    juce::SharedResourcePointer<VxCLAF_ParamNameLabel> nameLook;
    juce::SharedResourcePointer<VxCLAF_SectionLabel> sectionLook;
    juce::SharedResourcePointer<VxCLAF_OutKnob> knobLook;
    juce::SharedResourcePointer<VxCLAF_LimBypButton> limBypLook;
    juce::SharedResourcePointer<VxCLAF_OutLockButton> lockLook;
    juce::SharedResourcePointer<VxCLAF_TickButton> tickLook;

    juce::Rectangle<int> lastBounds { -1, -1, -1, -1 };
    juce::Rectangle<int> sectionRect, lockRect, meterRect, sliceLinkRect;
    juce::Rectangle<int> sliderRects[3];
    juce::Rectangle<int> buttonRects[2];
    juce::Rectangle<int> nameRects[3];

    juce::Label sectionLabel;
    juce::Label nameLabels[3];
    SnapSlider_Center widthSlider;
    juce::Slider gainSlider, levelSlider;
    juce::TextButton limiterButton, fxBypassButton, lockButton;
    juce::ToggleButton sliceLinkButton;
    VxLevelMeterUnit meterUnit;
    const juce::String nameTexts[3] { "Width", "Gain", "Level" };

    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandra_Footer_DefPanel)
};
