#pragma once

#include "gui/base/Vandra_GuiBase.h"
#include "gui/sequencer/VxGridComp.h"

// The numbers 1 to 16 above the grid; the number of the step now playing is lit.
class GridSeqStepLed : public Vandra_GuiBase
{
public:
    explicit GridSeqStepLed (const juce::Value& stepPosition);
    ~GridSeqStepLed() override;

    void valueChanged (juce::Value&) override;
    void handleAsyncUpdate() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    int getLitStep() const noexcept { return lit; }
    juce::Label& getStepLabel (int step) { return *labels[step]; }
    static constexpr juce::uint32 litColour = 0xffff8000u;

private:
    juce::Colour restingBackground (int step) const;

    VxCLAF_StepPosLabel look;
    juce::OwnedArray<juce::Label> labels;
    int lit = -1;
    juce::Value position;
    std::array<juce::Rectangle<int>, 16> labelRects;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridSeqStepLed)
};

// The step grid of the SLICER page: the LED strip above eleven rows, one per step kind.
class Vandra_GridSeqMain : public Vandra_GuiBase
{
public:
    explicit Vandra_GridSeqMain (juce::Value stepPosition);

    void setAttachments (juce::AudioProcessorValueTreeState&);
    void setStepStrtSize (int start, int sizeIndex);
    std::array<bool, 16> getCurStepLockList() const { return lockRow.getCurStepLockList(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    GridSeqStepLed stepLed;
    VxGridSliceSelect sliceRow;
    VxGridStepSubDiv divRow;
    VxGridStepCurve shapeRow;
    VxGridStepOnOff onOffRow;
    VxGridStepRev revRow;
    VxGridStepPitch pitchRow;
    VxGridStepLock lockRow;
    VxGridStepSlider probRow { 3 }, atkRow { 0 }, gateRow { 1 }, levRow { 2 };

    // The rows top to bottom, as laid out.
    std::array<VxGridCompBase*, 11> rowsInOrder();

private:
    juce::Rectangle<int> ledRect;
    std::array<juce::Rectangle<int>, 11> rowRects;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandra_GridSeqMain)
};
