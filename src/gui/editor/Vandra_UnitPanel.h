#pragma once

#include "gui/base/Vandra_GuiBase.h"
#include "gui/base/VxCLAF_Base.h"
#include "gui/editor/VxAudioThumb.h"
#include "gui/sequencer/Vandra_GridSeqMain.h"
#include "gui/sequencer/SeqCtrlPanel.h"
#include "gui/sequencer/Vandra_SliceArranger.h"
#include "engine/SliceData.h"
#include "engine/VxOnsetDetector.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <deque>
#include <functional>
#include <vector>

// The SLICER page: waveform view with slice markers, step grid (or the slice arranger in its place) and the
// sequencer control strip. It relays the arranger's step-slice edits to the editor in order.
class Vandra_UnitPanel : public Vandra_GuiBase
{
public:
    Vandra_UnitPanel (juce::AudioProcessorValueTreeState& state, juce::Value stepPosition, SliceData& slices,
                      juce::Value samplePath, std::function<std::vector<float>()> playPositions,
                      VxOnsetDetector& detector);
    ~Vandra_UnitPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;
    void timerCallback() override;

    void setAttachments (juce::AudioProcessorValueTreeState&);
    void presetIsChanged (juce::AudioProcessorValueTreeState&);
    void newPresetIsLoaded();
    void updateSampleWaveformDisp();
    void loadAudioFile (juce::File file);
    void setStepStrtSize (int start, int size);
    void openCloseSliceArranger (bool open);
    void updateArrangePanel();
    void stepSliceHasChanged (int step, int slice);
    void openRndPanel();
    // A slice point added or deleted by hand in the waveform view; the step grid's slice row follows it.
    void slicePointIsAddedOrDeletedByHand (bool added, int index);

    bool isArrangerOpen() const noexcept { return arrangerOpen; }
    size_t getQueuedSliceEdits() const noexcept { return sliceQueue.size(); }

    juce::SharedResourcePointer<VxCLAF_Base> chooserLook;
    bool arrangerOpen = false;
    juce::Rectangle<int> waveBandRect, waveViewRect, gridRect, stripRect, arrangerRect;
    juce::Path separator;

    // The page's panels.
    SeqCtrlPanel seqCtrlPanel;
    std::unique_ptr<VxSliceEditor> sliceEditor;
    std::unique_ptr<Vandra_GridSeqMain> gridSeq;
    GridSeqStepLed stepLed;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    std::unique_ptr<Vandra_SliceArranger> sliceArranger;
    std::deque<std::pair<int, int>> sliceQueue;

    // What the panels are built from.
    juce::Value stepPositionSrc, samplePathSrc;
    SliceData& sliceData;
    std::function<std::vector<float>()> playPositionFn;
    VxOnsetDetector& onsetDetector;

private:
    int currentSliceCount() const;
    juce::Point<int> lastLayoutSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandra_UnitPanel)
};
