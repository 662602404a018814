/*
 * Drives the sample view through the ViewRig fixture and checks three things: the zoom controls,
 * the layout of the control row, and what the thumbnail draws. The zoom tests either type into the
 * zoom label or click the buttons. They then read back the factor, the label text and the
 * container width, which is the view's width minus 2 times the factor. The drawing tests write WAV
 * or MP3 files into a temporary folder and load them through the view, the sample path or the
 * editor. They wait for the thumbnail, paint it into an image and sample rows of that image for
 * the waveform colour. Label changes are sent synchronously and checked at once, while button
 * clicks are checked only after pumpMessages.
 */
#include "SampleViewFixture.h"

using namespace sampleview;

namespace
{
// Paints the component and its children into a cleared ARGB image. jmax keeps each side at least 1
// pixel, so a component with no size still gives a usable image.
juce::Image snapshot (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

// Fraction of the columns whose pixel in row y has the waveform colour.
double waveAtRow (const juce::Image& image, int y)
{
    // A pixel matches when its red, green and blue each lie within 11 of this colour. Alpha is not
    // compared.
    const auto wave = juce::Colour (0xff41a49e).brighter (0.6f);
    int hits = 0;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        const auto c = image.getPixelAt (x, y);
        if (std::abs (c.getRed() - wave.getRed()) < 12 && std::abs (c.getGreen() - wave.getGreen()) < 12
            && std::abs (c.getBlue() - wave.getBlue()) < 12)
            ++hits;
    }
    // The result lies in 0 to 1. The tests treat above 0.95 as a solid band across the row and
    // below 0.05 as an empty row.
    return (double) hits / image.getWidth();
}
} // namespace

TEST (WaveformZoom, ButtonsResetAndTypedFactors)
{
    ViewRig rig;
    auto& v = *rig.view;

    // Ten clicks from the default zoom of 1 must land on 2, and the label must read "x 2" with no
    // fraction.
    for (int i = 0; i < 10; ++i)
        v.zoomInButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (v.zoomLabel.getText(), "x 2");
    EXPECT_NEAR (v.getZoomFactor(), 2.0, 1e-9);

    // Each case first sets startZoom and then types text. The rules it shows: zero, non-numeric
    // text and text with a prefix such as "x 2" fall back to 1, and values above 50 are held at
    // 50. NaN, both infinities and the overflowing 1e999 leave the previous zoom unchanged. For
    // example, start 3 and type "80" gives zoom 50 and "x 50".
    struct Typed { const char* text; double startZoom; double zoom; const char* shown; };
    const Typed cases[] = {
        { "0", 3.0, 1.0, "x 1" },   { "abc", 3.0, 1.0, "x 1" }, { "80", 3.0, 50.0, "x 50" },
        { "x 2", 3.0, 1.0, "x 1" }, { "nan", 3.0, 3.0, "x 3" }, { "inf", 3.0, 3.0, "x 3" },
        { "-inf", 3.0, 3.0, "x 3" }, { "12.5", 1.0, 12.5, "x 12.5" }, { "1e999", 2.0, 2.0, "x 2" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        v.zoomLabel.setText (juce::String (c.startZoom), juce::sendNotificationSync);
        // ASSERT ends the case when the start value itself was not taken, because every check
        // after it is measured from that start.
        ASSERT_EQ (v.getZoomFactor(), c.startZoom);
        v.zoomLabel.setText (c.text, juce::sendNotificationSync);
        EXPECT_EQ (v.getZoomFactor(), c.zoom);
        EXPECT_EQ (v.zoomLabel.getText(), c.shown);
        // The container width follows the factor at once, and the cast truncates. For a view 602
        // wide at 12.5, the width is 600 × 12.5 = 7500.
        EXPECT_EQ (v.container.getWidth(), (int) ((double) (v.getWidth() - 2) * v.getZoomFactor()));
    }

    // 50 stays 50.
    v.zoomLabel.setText ("49.95", juce::sendNotificationSync);
    // From 49.95 the first click would pass 50 and is held there. The second click, made at the
    // cap, leaves it at 50.
    v.zoomInButton.triggerClick();
    v.zoomInButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (v.getZoomFactor(), 50.0);
    EXPECT_EQ (v.zoomLabel.getText(), "x 50");
    EXPECT_EQ (v.container.getWidth(), (v.getWidth() - 2) * 50);

    // Reset goes back to 1 and the middle.
    v.resetButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (v.getZoomFactor(), 1.0);
    EXPECT_EQ (v.getProportionalPosition(), 0.5f);
    // At zoom 1 the container is exactly as wide as the viewport, W - 2, so there is nothing to
    // scroll.
    EXPECT_EQ (v.container.getWidth(), v.getWidth() - 2);
}

TEST (WaveformZoom, ScrollProportionSurvivesZoomAndZoomOutAtOneRecentres)
{
    ViewRig rig;
    auto& v = *rig.view;
    // Zoom 4 makes the content wider than the viewport, so the horizontal scrollbar must be shown.
    v.zoomLabel.setText ("4", juce::sendNotificationSync);

    auto& bar = v.viewport.getHorizontalScrollBar();
    EXPECT_TRUE (bar.isVisible());
    // total is the full content width in pixels and visible is the width on screen. The range
    // start is then put at 20% of total.
    const double total = bar.getMaximumRangeLimit();
    const double visible = bar.getCurrentRangeSize();
    bar.setCurrentRangeStart (0.2 * total, juce::sendNotificationSync);
    // The viewport rounds the position to whole pixels and reports it once more.
    const float expected = v.getProportionalPosition();
    // The proportion is the centre of the visible range over the total. For total 2400 and visible
    // 600 that is (480 + 300) / 2400 = 0.325, within one pixel's worth.
    EXPECT_NEAR (expected, (0.2 * total + 0.5 * visible) / total, 1.0 / total);

    for (const char* z : { "8", "1.5", "33" })
    {
        SCOPED_TRACE (z);
        v.zoomLabel.setText (z, juce::sendNotificationSync);
        // The proportion must stay exactly the same across zoom changes in both directions.
        EXPECT_EQ (v.getProportionalPosition(), expected);
        const int contentW = v.container.getWidth();
        const int viewW = v.viewport.getViewWidth();
        // The viewport's x offset is the kept proportion times the scrollable span, contentW -
        // viewW, within a pixel of rounding.
        EXPECT_NEAR (v.viewport.getViewPositionX(), expected * (contentW - viewW), 1.0);
    }

    // Zooming out down to 1 recentres.
    v.zoomLabel.setText ("1.2", juce::sendNotificationSync);
    // From 1.2 the first zoom-out click still keeps the proportion. The second reaches 1 and
    // recentres to 0.5. A third, made at 1, leaves the factor at 1.
    v.zoomOutButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (v.getProportionalPosition(), expected);
    v.zoomOutButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (v.getZoomFactor(), 1.0);
    EXPECT_EQ (v.getProportionalPosition(), 0.5f);
    v.zoomOutButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (v.getZoomFactor(), 1.0);
    EXPECT_EQ (v.zoomLabel.getText(), "x 1");
}

TEST (WaveformView, LayoutOfTheControlRow)
{
    ViewRig rig;
    auto& v = *rig.view;
    const int W = v.getWidth(), H = v.getHeight();
    // Example for a height of 150: the viewport is 121 high (0.81 × 150 truncated). The container
    // is 121 - 9 = 112, since 0.08 × 121 truncates to 9.
    const int vh = (int) (0.81f * H);
    EXPECT_EQ (v.viewport.getBounds(), juce::Rectangle<int> (1, (int) (0.015f * H), W - 2, vh));
    EXPECT_EQ (v.container.getHeight(), vh - (int) (0.08f * vh));
    const auto r = v.zoomInButton.getBounds();
    // The zoom-in button must be square.
    EXPECT_EQ (r.getWidth(), r.getHeight());
    // Left to right, separated by gaps, the row reads: auto-slice panel, zoom in, zoom label, zoom
    // out, reset, hint label. The hint label must end within the width, and the row must end above
    // 96.9% of the height.
    EXPECT_EQ (v.autoSlicePanel.getY(), r.getY());
    EXPECT_LT (v.autoSlicePanel.getRight(), r.getX());
    EXPECT_LT (v.zoomInButton.getRight(), v.zoomLabel.getX());
    EXPECT_LT (v.zoomLabel.getRight(), v.zoomOutButton.getX());
    EXPECT_LT (v.zoomOutButton.getRight(), v.resetButton.getX());
    EXPECT_LT (v.resetButton.getRight(), v.hintLabel.getX());
    EXPECT_LE (v.hintLabel.getRight(), W);
    EXPECT_LE (r.getBottom(), (int) (0.969f * H));
}

TEST (WaveformView, NoFileThenMonoOneBandStereoTwoBands)
{
    TempFolder tmp;
    ViewRig rig;
    auto& v = *rig.view;
    auto& thumb = v.getThumbnailComponent();
    EXPECT_EQ (thumb.thumbnail.getNumChannels(), 0);
    {
        // With no file loaded the thumbnail has no channels. The loop counts pixels that exactly
        // match the brightened text colour across the whole image and needs more than 200 of them.
        const auto empty = snapshot (thumb);
        // "No File Loaded": light text in the middle and no waveform.
        const auto text = juce::Colour (0xff41a49e).brighter (1.2f);
        int textPixels = 0;
        for (int y = 0; y < empty.getHeight(); ++y)
            for (int x = 0; x < empty.getWidth(); ++x)
                if (empty.getPixelAt (x, y) == text)
                    ++textPixels;
        EXPECT_GT (textPixels, 200);
        EXPECT_LT (waveAtRow (empty, empty.getHeight() / 2), 0.05);
    }

    const auto mono = tmp.file ("mono.wav");
    // A file with an upper-case .WAV extension must load just like the lower-case one.
    const auto stereo = tmp.file ("stereo.WAV");
    // The arguments after the file are the channel count and then the length in seconds, as the
    // length checks in the later tests confirm.
    ASSERT_TRUE (writeSine (mono, 1, 2.0, 0.4f));
    ASSERT_TRUE (writeSine (stereo, 2, 2.0, 0.4f));

    v.loadAudioFile (mono);
    ASSERT_TRUE (waitForThumbnail (v));
    EXPECT_EQ (thumb.thumbnail.getNumChannels(), 1);
    auto image = snapshot (thumb);
    const int h = image.getHeight();
    // A mono file draws one band through the middle. The centre row must be almost all waveform,
    // while a row 4 pixels above the quarter line must be nearly empty.
    EXPECT_GT (waveAtRow (image, h / 2), 0.95);
    EXPECT_LT (waveAtRow (image, h / 4 - 4), 0.05);

    v.loadAudioFile (stereo);
    ASSERT_TRUE (waitForThumbnail (v));
    EXPECT_EQ (thumb.thumbnail.getNumChannels(), 2);
    image = snapshot (thumb);
    // h is taken from the mono image. A stereo file draws two bands, centred at one quarter and
    // three quarters of the height, and the middle row between them stays nearly empty.
    EXPECT_GT (waveAtRow (image, h / 4), 0.95);
    EXPECT_GT (waveAtRow (image, 3 * h / 4), 0.95);
    EXPECT_LT (waveAtRow (image, h / 2), 0.05);
}

TEST (WaveformView, FollowsTheSamplePathAndKeepsTheOldWaveformOnBadFiles)
{
    TempFolder tmp;
    ViewRig rig;
    auto& v = *rig.view;
    auto& thumb = v.getThumbnailComponent().thumbnail;

    const auto good = tmp.file ("good.wav");
    ASSERT_TRUE (writeSine (good, 2, 1.0, 0.5f));
    // Setting the sample path alone, with no load call, must be enough for the view to pick up the
    // file.
    rig.p.samplePath = good.getFullPathName();
    ASSERT_TRUE (waitForThumbnail (v));
    const auto length = thumb.getTotalLength();
    EXPECT_NEAR (length, 1.0, 1e-3);

    const auto broken = tmp.file ("broken.wav");
    broken.replaceWithText ("RIFF but not really");
    const auto text = tmp.file ("notes.txt");
    ASSERT_TRUE (writeSine (text, 1, 0.5, 0.5f)); // a readable WAV under a name no sample has
    const auto longFile = tmp.file ("long.wav");
    // 121 seconds of silence at 8000 Hz, which is 968000 frames.
    ASSERT_TRUE (writeWav (longFile, 8000.0, 1, 8000 * 121, [] (int, int) { return 0.0f; }));

    // Each bad input is set as the path and also loaded directly: a missing file, a bad header, a
    // WAV named .txt, a folder, the 121-second file and /dev/zero. The 2-channel, 1-second
    // waveform must stay in every case.
    for (const auto& f : { tmp.file ("missing.wav"), broken, text, tmp.dir, longFile, juce::File ("/dev/zero") })
    {
        SCOPED_TRACE (f.getFullPathName());
        rig.p.samplePath = f.getFullPathName();
        v.loadAudioFile (f);
        // The pump gives any queued load time to finish before the thumbnail is checked.
        pumpMessages (30);
        EXPECT_EQ (thumb.getNumChannels(), 2);
        EXPECT_NEAR (thumb.getTotalLength(), length, 1e-9);
    }

    // A later good file replaces it; a new view on the same path loads it at once.
    const auto other = tmp.file ("other.wav");
    ASSERT_TRUE (writeSine (other, 1, 0.5, 0.5f));
    rig.p.samplePath = other.getFullPathName();
    // Only the path changes here. The pump lets the view notice the change before the wait for the
    // thumbnail starts.
    pumpMessages (30);
    ASSERT_TRUE (waitForThumbnail (v));
    EXPECT_EQ (thumb.getNumChannels(), 1);

    // A second editor built on the same slice data and path must draw the current mono file with
    // no load call and no path change.
    VxSliceEditor second (rig.p.sliceData, rig.p.samplePath, [] { return std::vector<float>(); }, rig.p.onsetDetector);
    second.setBounds (0, 0, 600, 150);
    ASSERT_TRUE (waitForThumbnail (second));
    EXPECT_EQ (second.getThumbnailComponent().thumbnail.getNumChannels(), 1);
}

TEST (WaveformView, Mp3SampleDraws)
{
    Lame lame;
    if (lame.lib == nullptr)
        GTEST_SKIP() << "libmp3lame.so.0 is not installed; no MP3 file can be made here";

    TempFolder tmp;
    std::vector<float> pcm (44100);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = 0.4f * (float) std::sin (6.283185307179586 * 441.0 * (double) i / 44100.0);
    juce::MemoryBlock mp3;
    ASSERT_TRUE (lame.encode (pcm.data(), (int) pcm.size(), 44100, mp3));
    const auto f = tmp.file ("tone.MP3");
    ASSERT_TRUE (f.replaceWithData (mp3.getData(), mp3.getSize()));

    ViewRig rig;
    rig.view->loadAudioFile (f);
    ASSERT_TRUE (waitForThumbnail (*rig.view));
    EXPECT_EQ (rig.view->getThumbnailComponent().thumbnail.getNumChannels(), 1);
    const auto image = snapshot (rig.view->getThumbnailComponent());
    // The decoded mono tone must still fill at least 60% of the columns on the centre row.
    EXPECT_GT (waveAtRow (image, image.getHeight() / 2), 0.6);
}

TEST (WaveformView, ADroppedFileShowsThroughTheEditor)
{
    TempFolder tmp;
    const auto f = tmp.file ("Dropped.wav");
    ASSERT_TRUE (writeSine (f, 2, 1.5, 0.5f));

    ViewRig rig;
    // The file is dropped on the editor, not on the view, and the view must still show its 2
    // channels and 1.5 seconds.
    rig.editor->filesDropped ({ f.getFullPathName() }, 100, 100);
    ASSERT_TRUE (waitForThumbnail (*rig.view));
    EXPECT_EQ (rig.view->getThumbnailComponent().thumbnail.getNumChannels(), 2);
    EXPECT_NEAR (rig.view->getThumbnailComponent().thumbnail.getTotalLength(), 1.5, 1e-3);
}

// The view shows the sample that plays: a file the engine refuses never reaches it, while a file it takes again
// under the same path (changed on disk) is drawn anew.
TEST (WaveformView, ARefusedLoadKeepsThePlayingSampleShown)
{
    TempFolder tmp;
    const auto good = tmp.file ("good.wav");
    ASSERT_TRUE (writeSine (good, 2, 1.0, 0.5f));
    // Nine channels: any reader opens it, but the engine plays at most eight and refuses it.
    const auto nine = tmp.file ("nine.wav");
    ASSERT_TRUE (writeWav (nine, 44100.0, 9, 22050, [] (int, int i) { return 0.3f * std::sin (0.05f * (float) i); }));
    // Empty: a valid header with no frames, which the engine refuses as well.
    const auto empty = tmp.file ("empty.wav");
    ASSERT_TRUE (writeWav (empty, 44100.0, 1, 0, [] (int, int) { return 0.0f; }));

    ViewRig rig;
    auto& thumb = rig.view->getThumbnailComponent().thumbnail;
    rig.editor->filesDropped ({ good.getFullPathName() }, 10, 10);
    ASSERT_TRUE (waitForThumbnail (*rig.view));
    ASSERT_EQ (thumb.getNumChannels(), 2);

    for (const auto& refused : { nine, empty })
    {
        SCOPED_TRACE (refused.getFileName());
        // Loading through the editor sets sampleMissing when the engine refuses the file. Both the
        // engine's file and samplePath must stay on good.
        rig.editor->loadAudioFile (refused);
        ASSERT_TRUE (rig.p.sampleMissing.load()) << "the engine took it";
        EXPECT_EQ (rig.p.engine->getSampleFile(), good);
        EXPECT_EQ (rig.p.samplePath.toString(), good.getFullPathName());
        // The long pump gives any late thumbnail update time to arrive. The view must still show
        // good's 2 channels and 1 second.
        pumpMessages (100);
        EXPECT_EQ (thumb.getNumChannels(), 2);
        EXPECT_NEAR (thumb.getTotalLength(), 1.0, 1e-3);
        rig.editor->sampleMissingButtonClicked (0);
    }

    // The same path with new content: the path does not change, the view still follows what now plays.
    ASSERT_TRUE (writeSine (good, 1, 0.5, 0.5f));
    // Moves the modification time 10 seconds past now, so the rewritten file's time differs from
    // the first write's even when both writes fall within the same second.
    good.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (10.0));
    rig.editor->filesDropped ({ good.getFullPathName() }, 10, 10);
    ASSERT_FALSE (rig.p.sampleMissing.load());
    pumpMessages (20);
    ASSERT_TRUE (waitForThumbnail (*rig.view));
    EXPECT_EQ (thumb.getNumChannels(), 1);
    EXPECT_NEAR (thumb.getTotalLength(), 0.5, 1e-3);
}
