/*
 * Builds the SLICER page from its panels and places them by fractions of its own size. The
 * constructor hands the shared step-position and sample-path Values to the LED row, the slice
 * editor, the step grid and the arranger. The arranger and the step grid sit in overlapping areas,
 * and openCloseSliceArranger shows one and hides the other. Step-slice edits from
 * stepSliceHasChanged are queued and passed to the parent editor on a 1 ms timer, in the order
 * they arrived.
 */
#include "gui/editor/Vandra_UnitPanel.h"
#include "gui/editor/PluginEditor.h"
#include "gui/sequencer/Vandra_RndSetallRotDup.h"
#include "core/PluginProcessor.h"
#include "engine/Vandra_MainEngine.h"

namespace
{
// Casts toward zero, which for the non-negative fractions used here drops the fraction: trunc
// (0.05f * 601) = trunc (30.05) = 30.
int trunc (float x) { return (int) x; }
} // namespace

Vandra_UnitPanel::Vandra_UnitPanel (juce::AudioProcessorValueTreeState& state, juce::Value stepPosition,
                                    SliceData& slices, juce::Value samplePath,
                                    std::function<std::vector<float>()> playPositions, VxOnsetDetector& detector)
    : stepLed (stepPosition), valueTreeState (&state), sliceData (slices), playPositionFn (std::move (playPositions)),
      onsetDetector (detector)
{
    seqCtrlPanel.setComponentID ("strip");
    stepLed.setComponentID ("step-led");
    // Both members come to share the caller's underlying values, so the panels built from them
    // follow the same step position and sample path.
    stepPositionSrc.referTo (stepPosition);
    samplePathSrc.referTo (samplePath);

    // The LED row is never given a size: the step grid has its own.
    addAndMakeVisible (stepLed);

    sliceEditor = std::make_unique<VxSliceEditor> (slices, samplePathSrc, playPositionFn, detector);
    addAndMakeVisible (*sliceEditor);
    // The slice editor gets its attachments here; setAttachments can attach again later.
    sliceEditor->setAttachments (state);

    gridSeq = std::make_unique<Vandra_GridSeqMain> (stepPositionSrc);
    gridSeq->setComponentID ("grid");
    addAndMakeVisible (*gridSeq);
    addAndMakeVisible (seqCtrlPanel);

    sliceArranger = std::make_unique<Vandra_SliceArranger> (*this, stepPositionSrc);
    sliceArranger->setComponentID ("arranger");
    addAndMakeVisible (*sliceArranger);

    // The strip's arranger button says whether the arranger starts open.
    openCloseSliceArranger (seqCtrlPanel.getSliceArrangeButtonState());

    // Opaque is honest because paint fills the whole of the panel's bounds.
    setOpaque (true);
    setPaintingIsUnclipped (true);
}

Vandra_UnitPanel::~Vandra_UnitPanel()
{
    // Stops a pending flush; any edits still queued are dropped with the panel.
    stopTimer();
}

void Vandra_UnitPanel::setAttachments (juce::AudioProcessorValueTreeState& state)
{
    // Each panel call is skipped while its panel pointer is null.
    if (sliceEditor != nullptr)
        sliceEditor->setAttachments (state);
    gridSeq->setAttachments (state);
    seqCtrlPanel.setAttachment (state);
}

void Vandra_UnitPanel::presetIsChanged (juce::AudioProcessorValueTreeState& state)
{
    // Only the control strip reacts to a preset change here.
    seqCtrlPanel.presetIsChanged (state);
}

void Vandra_UnitPanel::newPresetIsLoaded()
{
    // A new preset brings new slice points, so the markers are rebuilt from the slice store.
    if (sliceEditor != nullptr)
        sliceEditor->updateSliceDisp();
}

void Vandra_UnitPanel::updateSampleWaveformDisp()
{
    if (sliceEditor != nullptr)
        sliceEditor->updateSampleWaveformDisp();
}

void Vandra_UnitPanel::loadAudioFile (juce::File file)
{
    if (sliceEditor != nullptr)
        sliceEditor->loadAudioFile (file);
}

void Vandra_UnitPanel::slicePointIsAddedOrDeletedByHand (bool added, int index)
{
    // Relays a hand edit from the waveform view to the grid's slice row.
    if (gridSeq != nullptr)
        gridSeq->sliceRow.slicePointIsAddedOrDeletedByHand (added, index);
}

void Vandra_UnitPanel::setStepStrtSize (int start, int size)
{
    if (gridSeq != nullptr)
        gridSeq->setStepStrtSize (start, size);
}

int Vandra_UnitPanel::currentSliceCount() const
{
    // Returns 0 while the panel has no parent editor, or while that editor has no processor or
    // engine.
    if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
        if (editor->processor != nullptr && editor->processor->engine != nullptr)
            return editor->processor->engine->getCurSliceSize();
    return 0;
}

void Vandra_UnitPanel::openCloseSliceArranger (bool open)
{
    // The flag is stored before the null check, so the wanted state is kept even if the panels are
    // absent.
    arrangerOpen = open;
    if (sliceArranger == nullptr || gridSeq == nullptr)
        return;

    if (open)
    {
        // The arranger is brought up to date with the current state before it is shown.
        sliceArranger->updateStepState (*valueTreeState, currentSliceCount());
    }
    sliceArranger->setEnabled (open);
    sliceArranger->setVisible (open);
    // The hidden grid's LEDs stop following the playing step.
    gridSeq->setEnabled (! open);
    gridSeq->setVisible (! open);
}

void Vandra_UnitPanel::updateArrangePanel()
{
    // A closed arranger is not refreshed; opening it refreshes it anyway.
    if (! arrangerOpen || sliceArranger == nullptr)
        return;
    sliceArranger->updateStepState (*valueTreeState, currentSliceCount());
}

void Vandra_UnitPanel::stepSliceHasChanged (int step, int slice)
{
    // Each call restarts the 1 ms timer, so a burst of edits is flushed in one go, in arrival
    // order.
    sliceQueue.emplace_back (step, slice);
    startTimer (1);
}

void Vandra_UnitPanel::timerCallback()
{
    // Stopping first makes the timer fire once per burst.
    stopTimer();
    auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>();
    // Without a parent editor the queue is kept, and it waits until the next stepSliceHasChanged
    // starts the timer again.
    if (editor == nullptr)
        return;
    while (! sliceQueue.empty())
    {
        const auto [step, slice] = sliceQueue.front();
        sliceQueue.pop_front();
        editor->setStepSliceIndex (step, slice);
    }
}

void Vandra_UnitPanel::openRndPanel()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    auto tools = std::make_unique<Vandra_RndSetallRotDup> (*valueTreeState);
    // For an 800 x 400 panel the tools panel is 800 - 2 * 40 = 720 wide and 400 - 2 * 120 = 160
    // high.
    tools->setSize (getWidth() - 2 * trunc (0.05f * W), getHeight() - 2 * trunc (0.3f * H));
    const auto x = stripRect.getX() + trunc (0.8f * (float) stripRect.getWidth());
    // The call-out points at the right fifth of the control strip.
    const juce::Rectangle<int> target (x, stripRect.getY(), stripRect.getRight() - x, stripRect.getHeight());
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (tools), target, this);
    // Inside the tabs the box would inherit the tab look, which has no bubble colours: take the
    // editor's call-out colours so the panel sits on its own background.
    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();
    for (auto id : { juce::BubbleComponent::backgroundColourId, juce::BubbleComponent::outlineColourId })
        box.setColour (id, defaultLook.findColour (id));
    box.setAlpha (0.8f);
}

// Worked for H = 500: the wave band runs from 6 to 135, gridTop = 135 + 3 = 138, gridBottom = 494,
// h0 = 356, stripCut = 24, so the grid is 330 high, the strip starts at 471 and is 29 high, and
// the arranger spans from 135 to 470.
void Vandra_UnitPanel::resize_guiBounds()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto Hf = (float) H;

    const auto bandTop = trunc (0.012f * Hf);
    const auto bandBottom = trunc (0.27f * Hf);
    waveBandRect = { 0, bandTop, W, bandBottom - bandTop };
    const auto waveInset = trunc (0.007f * (float) waveBandRect.getWidth());
    waveViewRect = waveBandRect.reduced (waveInset, 0);

    const auto gridX = trunc (0.018f * Hf);
    const auto gridTop = bandBottom + juce::jmax (trunc (0.006f * Hf), 2);
    const auto gridBottom = trunc (0.989f * Hf);
    const auto h0 = gridBottom - gridTop;
    const auto stripCut = trunc (0.068f * (float) h0);
    gridRect = { gridX, gridTop, W - 2 * gridX, h0 - stripCut - 2 };

    const auto stripTop = gridBottom - stripCut;
    stripRect = { 0, stripTop + 1, W, H - stripTop - 1 };
    arrangerRect = { 0, bandBottom, W, stripTop - bandBottom };

    separator.clear();
    separator.startNewSubPath (0.0f, (float) stripTop);
    separator.lineTo ((float) W, (float) stripTop);
}

void Vandra_UnitPanel::resized()
{
    // Local bounds start at 0,0, so this compares width and height. An unchanged size neither lays
    // out again nor places the children again.
    if (getLocalBounds().getBottomRight() == lastLayoutSize)
        return;
    lastLayoutSize = getLocalBounds().getBottomRight();
    resize_guiBounds();
    if (sliceEditor != nullptr)
        sliceEditor->setBounds (waveViewRect);
    if (gridSeq != nullptr)
        gridSeq->setBounds (gridRect);
    if (sliceArranger != nullptr)
        sliceArranger->setBounds (arrangerRect);
    seqCtrlPanel.setBounds (stripRect);
}

void Vandra_UnitPanel::paint (juce::Graphics& g)
{
    // Painting is unclipped: fill only our own bounds (fillAll would cover the tab bar too).
    g.setColour (theme->colours[0]);
    g.fillRect (getLocalBounds());
    // The wave band is drawn a little darker than theme colour 6; the separator line is then
    // stroked in the same colour.
    const auto band = theme->colours[6].darker (0.1f);
    g.setColour (band);
    g.fillRect (waveBandRect);
    g.strokePath (separator, juce::PathStrokeType (1.5f));
}
