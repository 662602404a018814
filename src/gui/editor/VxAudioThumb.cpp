/*
 * Draws the sample's waveform for the slice editor, with the play-position lines and slice markers
 * over it, all inside a horizontally zoomable viewport. VxSliceEditor owns the format manager and
 * the thumbnail cache that the container's thumbnail draws from. It loads a file when the
 * sample-path Value changes, and it sizes the container to its own width times the zoom factor,
 * then applies the stored scroll proportion again. PlaybackPosOverlay asks a callback for
 * positions and draws one line for each position in 0..1, up to maxLines. It repaints only the
 * columns that changed and stops polling after a quiet spell. Slice-point commands are passed
 * through to the overlay inside the container.
 */
#include "gui/editor/VxAudioThumb.h"

#include "engine/SampleLoader.h"
#include "engine/SliceData.h"
#include "engine/VxOnsetDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

//==============================================================================
AudioThumbnailComponent::AudioThumbnailComponent (juce::AudioFormatManager& formatManager,
                                                  juce::AudioThumbnailCache& cache)
    : thumbnail (512, formatManager, cache)
{
    // The thumbnail broadcasts while it reads the source, so the waveform is repainted as it fills
    // in.
    thumbnail.addChangeListener (this);
    setOpaque (true);
}

AudioThumbnailComponent::~AudioThumbnailComponent()
{
    thumbnail.removeChangeListener (this);
}

void AudioThumbnailComponent::setFile (const juce::File& file)
{
    // The file's time is part of the cache key: a sample rewritten under the same name is drawn anew, not
    // from the cached thumbnail of its old content.
    thumbnail.setSource (new juce::FileInputSource (file, true));
}

void AudioThumbnailComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void AudioThumbnailComponent::resized()
{
    drawBounds = getLocalBounds();
}

// The height is split evenly between channels by integer division: for h = 101 and two channels
// each band is 50 high, and the last row shows only the background.
void AudioThumbnailComponent::paint (juce::Graphics& g)
{
    const auto base = theme->colours[8];
    g.fillAll (base.darker (0.1f));

    const int channels = thumbnail.getNumChannels();
    const int h = drawBounds.getHeight();
    if (channels > 0)
    {
        const int band = h / channels;
        const double length = thumbnail.getTotalLength();
        g.setColour (base.brighter (0.6f));
        for (int ch = 0; ch < channels; ++ch)
            thumbnail.drawChannel (g, { drawBounds.getX(), drawBounds.getY() + ch * band, drawBounds.getWidth(), band },
                                   0.0, length, ch, 1.0f);
        return;
    }

    g.setColour (base.brighter (1.2f));
    // With no channels yet (no file, or still loading), a message is drawn whose font is 27% of
    // the height.
    g.setFont (juce::Font ("Bold", 0.27f * (float) h, juce::Font::plain));
    g.drawFittedText ("No File Loaded", drawBounds, juce::Justification::centred, 1, 0.3f);
}

//==============================================================================
PlaybackPosOverlay::PlaybackPosOverlay (VxPlayPositionFn positions) : playPositions (std::move (positions))
{
    // Clicks fall through to the components below.
    setInterceptsMouseClicks (false, false);
    // The start delay is counted on the overlay's own timer: a free delayed call would leak when the plug-in
    // unloads within the first second.
    createdAtMs = juce::Time::getMillisecondCounter();
    // The overlay's own timer first measures the start delay; timerCallback turns it into the
    // start.
    startTimer (startDelayMs);
    startPolling();
}

PlaybackPosOverlay::~PlaybackPosOverlay()
{
    stopPolling();
    polls.stop();
    stopTimer();
}

// Maps positions in 0..1 to pixel columns. For width 200, p = 0.5 gives column 100 and p = 1 gives
// 200, clamped to 199; at width 0 every valid position lands on column 0.
std::vector<int> PlaybackPosOverlay::columnsOf (const std::vector<float>& positions) const
{
    const double w = (double) getWidth();
    std::vector<int> columns;
    int count = 0;
    for (auto p : positions)
    {
        // At most maxLines entries are looked at, and an invalid entry still uses up one of them.
        if (count++ == maxLines)
            break;
        if (! std::isfinite (p) || p < 0.0f || p > 1.0f)
            continue;
        // The sample's last frame (1) keeps its line on the last column rather than just outside.
        columns.push_back (juce::jlimit (0, juce::jmax (0, getWidth() - 1), (int) std::floor (w * (double) p)));
    }
    return columns;
}

void PlaybackPosOverlay::pollMessageThread()
{
    // Resting: wake when a voice sounds. Before the start the overlay's own timer counts the delay.
    if (! started || polls.isRunning() || ! playPositions)
        return;
    // A single valid position restarts polling and draws at once, without waiting for the next
    // poll.
    if (! columnsOf (playPositions()).empty())
    {
        polls.start();
        timerCallback();
    }
}

// Runs on the overlay's own timer during the start delay, and is also called directly by
// pollMessageThread once a voice sounds.
void PlaybackPosOverlay::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (! started)
    {
        // Nothing is built before the delay has passed. JUCE's timer thread charges the whole of its last sleep
        // (up to 100 ms) to a timer started during it, so the delay timer may call that much early: it then
        // waits out what is left, not another whole period.
        if (const auto elapsed = now - createdAtMs; elapsed < (juce::uint32) startDelayMs)
        {
            // The timer is set again only if it is still running: for a 1000 ms delay that fires
            // at 930 ms, it waits the remaining 70 ms.
            if (isTimerRunning())
                startTimer (juce::jmax (1, startDelayMs - (int) elapsed));
            return;
        }
        // After the delay the overlay's timer stops and the polls take over.
        started = true;
        stopTimer();
        polls.start();
    }
    if (! playPositions)
        return;

    auto columns = columnsOf (playPositions());
    const float h = (float) getHeight();

    if (columns.empty() && drawnColumns.empty())
    {
        // Nothing to draw and nothing drawn: no repaint, and after a while no polling either.
        if (now - lastLineMs >= (juce::uint32) restAfterMs)
            polls.stop();
        return;
    }
    // Only a drawn line resets the quiet time, so the rest period counts from the last line seen.
    if (! columns.empty())
        lastLineMs = now;

    juce::Path lines;
    for (auto x : columns)
    {
        // Centred on the pixel column, so each line is one sharp column.
        const auto cx = (float) x + 0.5f;
        // Each line is 1 px thick and runs from 1% to 99% of the height.
        lines.addLineSegment ({ cx, 0.01f * h, cx, 0.99f * h }, 1.0f);
    }
    linePath.swapWithPath (lines);

    // Only the columns whose line appeared or went away (a column and its neighbours, for the antialiasing).
    auto has = [] (const std::vector<int>& v, int x) { return std::find (v.begin(), v.end(), x) != v.end(); };
    // Column 100 repaints columns 99..101.
    for (auto x : columns)
        if (! has (drawnColumns, x))
            repaint (x - 1, 0, 3, getHeight());
    for (auto x : drawnColumns)
        if (! has (columns, x))
            repaint (x - 1, 0, 3, getHeight());
    // Remembered so the next call repaints only the differences.
    drawnColumns = std::move (columns);
}

void PlaybackPosOverlay::resized()
{
    boundsF = getLocalBounds().toFloat();
}

void PlaybackPosOverlay::paint (juce::Graphics& g)
{
    if (linePath.isEmpty())
        return;
    g.setColour (juce::Colours::white);
    g.fillPath (linePath);
}

//==============================================================================
zoomContainer::zoomContainer (SliceData& slices, VxPlayPositionFn playPositions, VxOnsetDetector& detector,
                              juce::AudioFormatManager& formatManager, juce::AudioThumbnailCache& cache)
    : thumbComp (formatManager, cache),
      playPosOverlay (std::move (playPositions)),
      slicePointsOverlay (slices, detector)
{
    addAndMakeVisible (thumbComp);
    addAndMakeVisible (playPosOverlay);
    addAndMakeVisible (slicePointsOverlay);
    setOpaque (true);
}

void zoomContainer::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[6]);
}

void zoomContainer::resized()
{
    const int w = getWidth(), h = getHeight();
    // The top 16.5% (33 px of 200) is left free for the marker flags: the slice overlay spans the
    // whole container, while the thumbnail and play lines sit below that strip.
    const int top = (int) (0.165f * (float) h);
    const juce::Rectangle<int> wave (0, top, w, h - top);
    thumbComp.setBounds (wave);
    playPosOverlay.setBounds (wave);
    slicePointsOverlay.setBounds (getLocalBounds());
}

//==============================================================================
namespace
{
void setZoomButtonColours (juce::TextButton& b)
{
    b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff000000));
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff999999));
    b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff000000));
    b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffdddddd));
}
} // namespace

VxSliceEditor::VxSliceEditor (SliceData& slices, const juce::Value& samplePath, VxPlayPositionFn playPositions,
                              VxOnsetDetector& detector)
    : container (slices, std::move (playPositions), detector, formatManager, thumbnailCache)
{
    // The basic formats are registered before the loadAudioFile call at the end of the
    // constructor, so a reader can be made.
    formatManager.registerBasicFormats();

    // The viewport does not own the container.
    viewport.setViewedComponent (&container, false);
    viewport.setScrollBarsShown (false, true);
    viewport.getHorizontalScrollBar().setAutoHide (false);
    viewport.getHorizontalScrollBar().setLookAndFeel (&scrollbarLook);
    viewport.getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, theme->colours[8]);
    viewport.getHorizontalScrollBar().setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xff202020));
    // Listening lets a scroll by the user update the stored view proportion.
    viewport.getHorizontalScrollBar().addListener (this);
    viewport.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (viewport);

    addAndMakeVisible (autoSlicePanel);

    for (auto* b : { &zoomInButton, &zoomOutButton })
    {
        b->setLookAndFeel (&scaleButtonLook);
        // A held zoom button repeats after 350 ms, then every 50 ms.
        b->setRepeatSpeed (350, 50);
        setZoomButtonColours (*b);
        addAndMakeVisible (*b);
    }
    zoomInButton.setTooltip ("Zoom In  :  ");
    zoomOutButton.setTooltip ("Zoom Out  :  ");
    zoomInButton.onClick = [this] { zoomInButtonClicked(); };
    zoomOutButton.onClick = [this] { zoomOutButtonClicked(); };

    resetButton.setLookAndFeel (&flatButtonLook);
    resetButton.setTooltip ("Reset Zoom  :  resets zoom");
    setZoomButtonColours (resetButton);
    resetButton.onClick = [this] { resetZoomFactor(); };
    addAndMakeVisible (resetButton);

    zoomLabel.setLookAndFeel (&zoomLabelLook);
    zoomLabel.setText (zoomText (zoomFactor), juce::dontSendNotification);
    zoomLabel.setEditable (true, false, false);
    zoomLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xff121212));
    zoomLabel.onTextChange = [this] { zoomLabelIsChanged(); };
    addAndMakeVisible (zoomLabel);

    hintLabel.setLookAndFeel (&paramNameLabelLook.get());
    hintLabel.setText ("Right click = add / delete slice marker", juce::dontSendNotification);
    hintLabel.setColour (juce::Label::backgroundColourId, theme->colours[6]);
    hintLabel.setColour (juce::Label::textColourId, theme->colours[7]);
    hintLabel.setJustificationType (juce::Justification::centred);
    hintLabel.setEditable (false, false, false);
    addAndMakeVisible (hintLabel);

    setOpaque (true);

    samplePathValue.referTo (samplePath);
    samplePathValue.addListener (this);
    // An absolute path already in the Value is loaded at once; an empty or relative path is
    // ignored.
    const auto path = samplePathValue.toString();
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        loadAudioFile (juce::File (path));
}

VxSliceEditor::~VxSliceEditor()
{
    // Both listeners are removed and each look-and-feel set in the constructor is cleared.
    samplePathValue.removeListener (this);
    viewport.getHorizontalScrollBar().removeListener (this);
    viewport.getHorizontalScrollBar().setLookAndFeel (nullptr);
    for (auto* c : std::initializer_list<juce::Component*> { &zoomInButton, &zoomOutButton, &resetButton, &zoomLabel,
                                                            &hintLabel })
        c->setLookAndFeel (nullptr);
}

juce::String VxSliceEditor::zoomText (double zoom)
{
    char buffer[32];
    // Keeps up to six significant digits and drops trailing zeros: 1.0 reads "x 1" and 2.5 reads
    // "x 2.5".
    std::snprintf (buffer, sizeof (buffer), "%.6g", zoom);
    return "x " + juce::String (buffer);
}

void VxSliceEditor::loadAudioFile (juce::File file)
{
    // Only regular sample files: a pipe or device could block the reader, and a file the engine would
    // refuse must not look loaded.
    if (! SampleLoader::isUsableSampleFile (file))
        return;

    // The reader is opened only to check the file. No channels, a rate of 0 or less, or a length
    // over SampleLoader::maxSeconds at the file's own rate rejects it, and the display keeps its
    // old sample.
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr || reader->numChannels == 0 || reader->sampleRate <= 0.0
        || (double) reader->lengthInSamples > SampleLoader::maxSeconds * reader->sampleRate)
        return;
    // The reader is released before the thumbnail opens the file for itself.
    reader.reset();

    container.thumbComp.setFile (file);
    container.thumbComp.repaint();
    repaint();
}

void VxSliceEditor::valueChanged (juce::Value& v)
{
    if (! v.refersToSameSourceAs (samplePathValue))
        return;
    const auto path = samplePathValue.toString();
    // Unlike the constructor's load, this one also needs the file to exist.
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        loadAudioFile (juce::File (path));
}

void VxSliceEditor::updateSampleWaveformDisp()
{
    container.thumbComp.repaint();
}

void VxSliceEditor::updateSliceDisp()
{
    container.slicePointsOverlay.updateSliceDisp();
}

void VxSliceEditor::setAttachments (juce::AudioProcessorValueTreeState& state)
{
    autoSlicePanel.setAttachments (state);
}

void VxSliceEditor::autoSlice (int count) { container.slicePointsOverlay.autoSlice (count); }
void VxSliceEditor::deleteAllSlice() { container.slicePointsOverlay.deleteAllSlice(); }
void VxSliceEditor::sliceDetector (float sensitivity) { container.slicePointsOverlay.sliceDetector (sensitivity); }

void VxSliceEditor::setZoom (double newZoom)
{
    // Every zoom change passes through this clamp and then a full layout, which resizes the
    // container.
    zoomFactor = juce::jlimit (minZoom, maxZoom, newZoom);
    zoomLabel.setText (zoomText (zoomFactor), juce::dontSendNotification);
    resized();
}

void VxSliceEditor::zoomInButtonClicked()
{
    setZoom (zoomFactor + zoomStep);
}

void VxSliceEditor::zoomOutButtonClicked()
{
    const double z = juce::jlimit (minZoom, maxZoom, zoomFactor - zoomStep);
    // Reaching zoom 1 centres the stored view again.
    if (z == 1.0)
        viewProportion = 0.5f;
    setZoom (z);
}

void VxSliceEditor::resetZoomFactor()
{
    viewProportion = 0.5f;
    setZoom (1.0);
}

void VxSliceEditor::zoomLabelIsChanged()
{
    // Text that is no number reads as 0; a value that is not finite ("nan", "inf") changes nothing.
    const double typed = zoomLabel.getText().getDoubleValue();
    if (! std::isfinite (typed))
    {
        zoomLabel.setText (zoomText (zoomFactor), juce::dontSendNotification);
        return;
    }
    // setZoom clamps the value, so text that reads as 0 gives minZoom.
    setZoom (typed);
}

void VxSliceEditor::scrollBarMoved (juce::ScrollBar* bar, double)
{
    // The layout moves the bar itself while it applies the stored proportion.
    if (applyingLayout || bar == nullptr)
        return;
    const auto range = bar->getCurrentRange();
    // The centre of the visible range over the total range: showing 200..400 of 1000 gives 0.3.
    // The jmax avoids dividing by zero.
    viewProportion = (float) ((range.getStart() + 0.5 * range.getLength()) / juce::jmax (bar->getMaximumRangeLimit(), 1.0));
}

void VxSliceEditor::resize_guiBounds()
{
    const int W = getWidth(), H = getHeight();
    layoutBounds = getLocalBounds();

    const int top = (int) (0.015f * (float) H);
    const int vh = (int) (0.81f * (float) H);
    viewportRect = { 1, top, juce::jmax (0, W - 2), vh };
    // Worked for W = 1002 and H = 200: the viewport is 1000 x 162 at y 3, the scroll bar is 12
    // thick, and the content is 1000 * zoom wide and 150 high.
    scrollBarThickness = (float) (int) (0.08f * (float) vh);
    contentRect = { 0, 0, (int) ((double) (W - 2) * zoomFactor), vh - (int) scrollBarThickness };

    const int bottom = (int) (0.969f * (float) H);
    // For H = 200 the control row starts at 3 + 162 + 6 = 171 and ends at 193, so it is 22 high;
    // the min keeps it from starting below the bottom.
    const int r = juce::jmin (top + vh + juce::jmax (2, (int) (0.03f * (float) H)), bottom);
    const int h = juce::jmax (0, bottom - r);
    const int g = juce::jmax (2, (int) (0.008f * (float) W));
    const int w10 = juce::jmax (1, (int) (0.1f * (float) (W - 2)));

    stripRect = { 1 + juce::jmax (1, (int) (0.03f * (float) W)), r, (int) (0.315f * (float) W), h };
    zoomInRect = { stripRect.getRight() + w10, r, h, h };
    zoomLabelRect = { zoomInRect.getRight() + g, r, (int) (2.3f * (float) h), h };
    zoomOutRect = { zoomLabelRect.getRight() + g, r, h, h };
    resetRect = { zoomOutRect.getRight() + 2 * g, r, (int) (3.3f * (float) h), h };
    hintRect = { resetRect.getRight() + w10, r, (int) (0.25f * (float) (W - 2)), h };
}

void VxSliceEditor::resized()
{
    resize_guiBounds();

    // While this guard is set, scrollBarMoved ignores the bar moves that the viewport makes during
    // layout, so the stored proportion is not overwritten.
    const juce::ScopedValueSetter<bool> guard (applyingLayout, true);
    viewport.setBounds (viewportRect);
    viewport.setScrollBarThickness ((int) scrollBarThickness);
    container.setSize (contentRect.getWidth(), contentRect.getHeight());
    viewport.setViewPositionProportionately ((double) viewProportion, 0.5);

    autoSlicePanel.setBounds (stripRect);
    zoomInButton.setBounds (zoomInRect);
    zoomLabel.setBounds (zoomLabelRect);
    zoomOutButton.setBounds (zoomOutRect);
    resetButton.setBounds (resetRect);
    hintLabel.setBounds (hintRect);
}

void VxSliceEditor::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[6]);
}
