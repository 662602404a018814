#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <vector>

#include "gui/base/Vandra_GuiBase.h"
#include "gui/base/VxCLAF_Buttons.h"
#include "gui/base/VxCLAF_IconButtons.h"
#include "gui/base/VxCLAF_Labels.h"
#include "gui/base/VxCLAF_Sliders.h"
#include "gui/editor/Vandra_SlicePointsHandler.h"
#include "gui/editor/AutoSliceCtrlPanel.h"
#include "engine/VxMessagePoll.h"
#include "core/VxFrameTicker.h"

class SliceData;
class VxOnsetDetector;

using VxPlayPositionFn = std::function<std::vector<float>()>;

// The waveform of the sample the view shows, one band per channel, drawn from a thumbnail.
class AudioThumbnailComponent : public Vandra_GuiBase, public juce::ChangeListener
{
public:
    AudioThumbnailComponent (juce::AudioFormatManager& formatManager, juce::AudioThumbnailCache& cache);
    ~AudioThumbnailComponent() override;

    // Points the thumbnail at the file; it fills in from the cache's thread.
    void setFile (const juce::File& file);

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::AudioThumbnail thumbnail;
    juce::Rectangle<int> drawBounds;
};

// White lines where the sounding voices read the sample. Polls the editor's play-position function every 16 ms
// (on the window's frame callbacks when it has a window) while lines are shown or were shown in the last two
// seconds; otherwise it rests and the process's shared message poll (which runs anyway) looks for a sounding voice
// to wake it. Each poll repaints only the columns whose line appeared or went away. The overlay's own timer counts
// the start delay.
class PlaybackPosOverlay : public juce::Component, public juce::Timer, private VxMessagePoll::Client
{
public:
    static constexpr int pollMs = 16;
    static constexpr int startDelayMs = 1000;
    static constexpr int restAfterMs = 2000;
    static constexpr int maxLines = 8;

    explicit PlaybackPosOverlay (VxPlayPositionFn playPositions);
    ~PlaybackPosOverlay() override;

    void timerCallback() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool hasStarted() const noexcept { return started; }
    bool isPolling() const noexcept { return polls.isRunning(); }
    bool isPollingOnFrames() const noexcept { return polls.isOnFrames(); }
    const juce::Path& getLinePath() const noexcept { return linePath; }

private:
    void pollMessageThread() override;
    // The pixel columns of the valid positions, at most eight.
    std::vector<int> columnsOf (const std::vector<float>& positions) const;

    VxPlayPositionFn playPositions;
    bool started = false;
    juce::uint32 createdAtMs = 0, lastLineMs = 0;
    std::vector<int> drawnColumns;
    juce::Path linePath;
    juce::Rectangle<float> boundsF;
    VxFrameTicker polls { *this, pollMs, [this] { timerCallback(); } };

    JUCE_DECLARE_NON_COPYABLE (PlaybackPosOverlay)
};

// What the viewport scrolls: the waveform with the play positions and the slice markers over it.
class zoomContainer : public juce::Component
{
public:
    zoomContainer (SliceData& slices, VxPlayPositionFn playPositions, VxOnsetDetector& detector,
                   juce::AudioFormatManager& formatManager, juce::AudioThumbnailCache& cache);

    void paint (juce::Graphics&) override;
    void resized() override;

    AudioThumbnailComponent thumbComp;
    PlaybackPosOverlay playPosOverlay;
    SlicePointsOverlay slicePointsOverlay;

private:
    juce::SharedResourcePointer<Vandra_Theme> theme;

    JUCE_DECLARE_NON_COPYABLE (zoomContainer)
};

// The sample view of the SLICER page: the zoomable waveform with its markers and the control row below it.
class VxSliceEditor : public Vandra_GuiBase, public juce::ChangeListener, public juce::ScrollBar::Listener
{
public:
    static constexpr double minZoom = 1.0;
    static constexpr double maxZoom = 50.0;
    static constexpr double zoomStep = 0.1;

    VxSliceEditor (SliceData& slices, const juce::Value& samplePath, VxPlayPositionFn playPositions,
                   VxOnsetDetector& detector);
    ~VxSliceEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;
    void valueChanged (juce::Value&) override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    // Shows the file's waveform; a file that is not a readable sample keeps the waveform shown.
    void loadAudioFile (juce::File file);
    void updateSampleWaveformDisp();
    void updateSliceDisp();
    void setAttachments (juce::AudioProcessorValueTreeState& state);

    // From the auto-slice strip.
    void autoSlice (int count);
    void deleteAllSlice();
    void sliceDetector (float sensitivity);

    void zoomInButtonClicked();
    void zoomOutButtonClicked();
    void resetZoomFactor();
    void zoomLabelIsChanged();

    double getZoomFactor() const noexcept { return zoomFactor; }
    float getProportionalPosition() const noexcept { return viewProportion; }
    SlicePointsOverlay& getSlicePointsOverlay() noexcept { return container.slicePointsOverlay; }
    PlaybackPosOverlay& getPlayPosOverlay() noexcept { return container.playPosOverlay; }
    AudioThumbnailComponent& getThumbnailComponent() noexcept { return container.thumbComp; }

    // "x " and the factor with up to six significant digits, no trailing zeros.
    static juce::String zoomText (double zoom);

private:
    void setZoom (double newZoom);

    double zoomFactor = 1.0;
    float viewProportion = 0.5f;
    float scrollBarThickness = 1.0f;
    bool applyingLayout = false;

    juce::Value samplePathValue;
    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache thumbnailCache { 5 };

    // Looks before the children that use them, so they outlive them.
    VxCLAF_ScaleButton scaleButtonLook;
    VxCLAF_FlatButton flatButtonLook;
    VxCLAF_Scrollbar scrollbarLook;
    VxCLAF_ZoomFactorLabel zoomLabelLook;
    juce::SharedResourcePointer<VxCLAF_ParamNameLabel> paramNameLabelLook;

public:
    // Children (public so the editor's tests can reach them).
    zoomContainer container;
    juce::Viewport viewport;
    AutoSliceCtrlPanel autoSlicePanel;
    juce::TextButton zoomInButton { "Up" }, zoomOutButton { "Down" }, resetButton { "Reset Zoom" };
    juce::Label zoomLabel, hintLabel;

private:

    juce::Rectangle<int> layoutBounds, viewportRect, contentRect, stripRect, zoomInRect, zoomLabelRect, zoomOutRect,
        resetRect, hintRect;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxSliceEditor)
};
