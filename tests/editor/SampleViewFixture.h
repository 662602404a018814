#pragma once

#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/VxAudioThumb.h"
#include "EditorHarness.h"
#include "PlaybackRig.h"
#include "LameEncoder.h"
#include "TestFiles.h"

#include <cmath>
#include <memory>
#include <vector>

namespace sampleview
{
// The real editor on a prepared processor, with the sample view of its SLICER page.
struct ViewRig
{
    explicit ViewRig (bool openNow = true) : harness (false, 0, 0, 48000.0, 512), p (harness.proc())
    {
        head.rate = 48000.0;
        p.setPlayHead (&head);
        if (openNow)
            open();
    }

    ~ViewRig()
    {
        harness.close();
        p.setPlayHead (nullptr);
    }

    void open()
    {
        harness.open();
        editor = &harness.ed();
        view = harness.slicerPage().sliceEditor.get();
        pumpMessages (10);
    }

    SlicePointsOverlay& overlay() { return view->getSlicePointsOverlay(); }
    AutoSliceCtrlPanel& strip() { return view->autoSlicePanel; }

    double slice (int k) const { return (double) p.sliceData.slicePoints.getProperty (SliceData::sliceKey (k)); }
    double end() const { return (double) p.sliceData.slicePoints.getProperty ("sliceEnd"); }
    int setSlices() const
    {
        int n = 0;
        for (int k = 1; k <= SliceData::maxSlices; ++k)
            if (slice (k) >= 0.0)
                ++n;
        return n;
    }

    void store (std::initializer_list<double> starts, double endPos)
    {
        auto& t = p.sliceData.slicePoints;
        for (int k = 1; k <= SliceData::maxSlices; ++k)
            t.setProperty (SliceData::sliceKey (k), -1.0, nullptr);
        int k = 1;
        for (auto s : starts)
            t.setProperty (SliceData::sliceKey (k++), s, nullptr);
        t.setProperty ("sliceEnd", endPos, nullptr);
        view->updateSliceDisp();
    }

    std::vector<juce::String> labels()
    {
        std::vector<juce::String> out;
        for (int i = 0; i < overlay().getNumMarkers(); ++i)
            out.push_back (overlay().getMarker (i)->label);
        return out;
    }

    // Loads a sample through the processor, as the editor does, and waits for the engine.
    bool loadSample (const juce::File& f)
    {
        p.loadingNewSample (f);
        const auto end = juce::Time::getMillisecondCounter() + 3000;
        while (! p.engine->isReady())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            pumpMessages (2);
        }
        return true;
    }

    FakePlayHead head;
    vxed::EditorHarness harness;
    VandraAudioProcessor& p;
    VandraAudioProcessorEditor* editor = nullptr;
    VxSliceEditor* view = nullptr;
};

// A mouse event on `target` at `pos` (target coordinates), pressed at `downPos`.
inline juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> pos, juce::ModifierKeys mods,
                                 juce::Point<float> downPos, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                             downPos, now, 1, dragged);
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

// A right click on the overlay at x (overlay coordinates), low in the waveform, away from the flags.
inline void rightClickOverlay (SlicePointsOverlay& o, float x)
{
    const juce::Point<float> at (x, 0.8f * (float) o.getHeight());
    o.mouseDown (mouseAt (o, at, rightButton, at));
    o.mouseUp (mouseAt (o, at, juce::ModifierKeys(), at));
}

// A point inside a marker's flag, in overlay coordinates.
inline juce::Point<float> flagPoint (SliceMarker& m)
{
    const auto b = m.getBounds().toFloat();
    return { b.getCentreX(), b.getY() + 0.05f * (float) m.getHeight() };
}

inline void rightClickMarker (SlicePointsOverlay& o, SliceMarker& m)
{
    const auto at = flagPoint (m);
    ASSERT_TRUE (m.hitTest ((int) (at.x - (float) m.getX()), (int) (at.y - (float) m.getY())));
    m.mouseDown (mouseAt (o, at, rightButton, at));
    m.mouseUp (mouseAt (o, at, juce::ModifierKeys(), at));
}

// Presses a marker's flag, drags it to overlay x in a few moves and lets go.
inline void dragMarker (SlicePointsOverlay& o, SliceMarker& m, float toX)
{
    const auto from = flagPoint (m);
    m.mouseDown (mouseAt (o, from, leftButton, from));
    for (int i = 1; i <= 4; ++i)
    {
        const juce::Point<float> at (from.x + (toX - from.x) * (float) i / 4.0f, from.y);
        m.mouseDrag (mouseAt (o, at, leftButton, from, true));
    }
    const juce::Point<float> at (toX, from.y);
    m.mouseUp (mouseAt (o, at, juce::ModifierKeys(), from, true));
}

// Eight clicks of different strength, one every 0.25 s from 0.1 s, in 2.2 s at 44.1 kHz.
inline const float clickAmps[8] = { 0.5f, 0.9f, 0.3f, 0.7f, 0.6f, 0.2f, 0.8f, 0.4f };
inline int clickSample (int i) { return 4410 + i * 11025; }
inline bool writeClicks (const juce::File& f)
{
    return writeWav (f, 44100.0, 1, 97020, [] (int, int n) {
        for (int i = 0; i < 8; ++i)
            if (n == clickSample (i))
                return clickAmps[i];
        return 0.0f;
    });
}

inline bool writeSine (const juce::File& f, int channels, double seconds, float amp, double rate = 44100.0)
{
    return writeWav (f, rate, channels, (int) (seconds * rate),
                     [amp, rate] (int, int i) { return amp * (float) std::sin (6.283185307179586 * 441.0 * i / rate); });
}

// Waits (running the message loop) until the view's thumbnail has read the whole file.
inline bool waitForThumbnail (VxSliceEditor& view, int timeoutMs = 10000)
{
    auto& thumb = view.getThumbnailComponent().thumbnail;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! (thumb.getNumChannels() > 0 && thumb.isFullyLoaded()))
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpMessages (5);
    }
    pumpMessages (5);
    return true;
}
} // namespace sampleview
