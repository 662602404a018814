#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <vector>
#include "gui/base/Vandra_Theme.h"
#include "gui/base/VxCLAF_Buttons.h"
#include "gui/base/VxCLAF_IconButtons.h"

class Vandra_UnitPanel;

// A 16 x 36 matrix for the slice choice of every step: click or drag in a column to choose its row.
class Vandra_SliceArranger : public juce::Component, public juce::Value::Listener
{
public:
    Vandra_SliceArranger (Vandra_UnitPanel& unitPanel, juce::Value playStep);
    ~Vandra_SliceArranger() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void valueChanged (juce::Value&) override;

    void updateStepState (juce::AudioProcessorValueTreeState& state, int sliceCount);
    void mouseHandler (juce::Point<int> position);
    void resize_guiBounds();

    // Cell k < 36 is the name cell at position k from the top; 36 + 36 s + r is step s, row r.
    juce::Rectangle<int> getCell (int index) const;
    int getStepRow (int step) const { return stepRows[(size_t) step]; }
    int getHighlightedStep() const noexcept { return highlightedStep; }
    juce::Label& getHighlight() { return highlight; }
    juce::TextButton& getInOrderButton() { return inOrder; }
    static const juce::StringArray& rowNames();

private:
    juce::SharedResourcePointer<VxCLAF_ArrangerButton> markerLook;
    juce::SharedResourcePointer<Vandra_Theme> theme;
    juce::SharedResourcePointer<VxCLAF_InOrderButton> inOrderLook;
    juce::Rectangle<int> bounds, highlightRect, inOrderRect;
    int dragTop = 0, dragBottom = 0;
    std::vector<juce::Rectangle<int>> cells;
    juce::Path outlines, bands, groupLines;
    juce::OwnedArray<juce::TextButton> markers;
    std::array<int, 16> stepRows {};
    juce::TextButton inOrder;
    juce::Value playStepValue;
    juce::Label highlight;
    int highlightedStep = 0;
    juce::ComponentAnimator animator;
    std::array<int, 16> columnX {};
    Vandra_UnitPanel& owner;
    int sliceCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandra_SliceArranger)
};
