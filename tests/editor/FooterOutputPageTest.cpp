#include "FooterRig.h"
#include "core/VxMeter.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace vxfooter;

namespace
{
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, bool down)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto mods = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, pos, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pos, now, 1, false);
}

// Presses the slider at one value and drags it to another, as a user's mouse does.
void dragSlider (juce::Slider& s, double from, double to)
{
    const float y = (float) s.getHeight() * 0.5f;
    const juce::Point<float> start ((float) s.getPositionOfValue (from), y), end ((float) s.getPositionOfValue (to), y);
    s.mouseDown (mouseAt (s, start, true));
    s.mouseDrag (mouseAt (s, end, true));
    s.mouseUp (mouseAt (s, end, false));
}

int threadCount()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}
} // namespace

TEST (OutputPage, WidthSnapsToNeutralOnlyNearTheMiddleAndOnlyForTheUser)
{
    struct Case { double in, out; };
    const Case cases[] = { { 0.96, 1.0 }, { 1.04, 1.0 }, { 0.9501, 1.0 }, { 1.0499, 1.0 },
                           { 0.95, 0.95 }, { 1.05, 1.05 }, { 0.5, 0.5 }, { 2.0, 2.0 }, { 0.0, 0.0 } };
    Vandra_Footer_DefPanel::SnapSlider_Center snap;
    for (const auto& c : cases)
        EXPECT_EQ (snap.snapValue (c.in, juce::Slider::absoluteDrag), c.out) << c.in;

    FooterRig rig;
    auto& def = rig.footer->getDefPanel();
    for (double target : { 0.96, 1.04 })
    {
        dragSlider (def.getWidthSlider(), 0.3, target);
        EXPECT_EQ (paramValue (rig.p, "out_width"), 1.0f) << target;
    }
    dragSlider (def.getWidthSlider(), 1.0, 1.3);
    EXPECT_NEAR (paramValue (rig.p, "out_width"), 1.3f, 0.01f);

    // The host's value stays as it is.
    setParam (rig.p, "out_width", 1.02f);
    pumpMessages (20);
    EXPECT_NEAR (paramValue (rig.p, "out_width"), 1.02f, 1.0e-4f);
    EXPECT_NEAR (def.getWidthSlider().getValue(), 1.02, 1.0e-4);

    // Gain and level never snap, also next to their own middles.
    dragSlider (def.getGainSlider(), 3.0, 6.2);
    EXPECT_NEAR (paramValue (rig.p, "out_gain"), 6.2f, 0.05f);
    dragSlider (def.getGainSlider(), 3.0, 1.02);
    EXPECT_NEAR (paramValue (rig.p, "out_gain"), 1.02f, 0.05f);
    EXPECT_NE (paramValue (rig.p, "out_gain"), 1.0f);
    dragSlider (def.getLevelSlider(), 0.2, 0.52);
    EXPECT_NEAR (paramValue (rig.p, "out_lev"), 0.52f, 0.01f);
    EXPECT_NE (paramValue (rig.p, "out_lev"), 0.5f);
}

TEST (OutputPage, SlidersAndSwitchesShowTheirParametersRanges)
{
    FooterRig rig;
    auto& def = rig.footer->getDefPanel();
    EXPECT_EQ (def.getWidthSlider().getMaximum(), 2.0);
    EXPECT_EQ (def.getGainSlider().getMaximum(), 12.0);
    EXPECT_EQ (def.getLevelSlider().getMaximum(), 1.0);

    click (def.getLimiterButton());
    click (def.getFxBypassButton());
    EXPECT_EQ (paramValue (rig.p, "out_limit"), 1.0f);
    EXPECT_EQ (paramValue (rig.p, "out_fxbyp"), 1.0f);
}

TEST (OutputPage, LockKeepsTheOutputThroughPresetLoadsAndShowsTheProcessorsLockOnOpen)
{
    FooterRig rig;
    rig.passFirstLoadWindow();
    auto& def = rig.footer->getDefPanel();

    EXPECT_FALSE (def.getLockButton().getToggleState());
    click (def.getLockButton());
    EXPECT_TRUE (rig.p.outLock.load());

    setParam (rig.p, "out_width", 1.5f);
    setParam (rig.p, "out_gain", 4.0f);
    setParam (rig.p, "out_lev", 0.7f);
    setParam (rig.p, "out_limit", 1.0f);
    setParam (rig.p, "out_fxbyp", 1.0f);
    rig.loadState ([] (juce::XmlElement& x) {
        x.setAttribute ("out_width", 0.2);
        x.setAttribute ("out_gain", 11.0);
        x.setAttribute ("out_lev", 0.1);
        x.setAttribute ("out_limit", 0.0);
        x.setAttribute ("out_fxbyp", 0.0);
        x.setAttribute ("outlock", 0);
        x.setAttribute ("seq_spd", 2.0);
    });
    EXPECT_EQ (paramValue (rig.p, "seq_spd"), 2.0f); // the load happened
    EXPECT_FLOAT_EQ (paramValue (rig.p, "out_width"), 1.5f);
    EXPECT_FLOAT_EQ (paramValue (rig.p, "out_gain"), 4.0f);
    EXPECT_FLOAT_EQ (paramValue (rig.p, "out_lev"), 0.7f);
    EXPECT_EQ (paramValue (rig.p, "out_limit"), 1.0f);
    EXPECT_EQ (paramValue (rig.p, "out_fxbyp"), 1.0f);
    EXPECT_NEAR (def.getWidthSlider().getValue(), 1.5, 1.0e-4);

    rig.closeEditor();
    rig.openEditor();
    EXPECT_TRUE (rig.footer->getDefPanel().getLockButton().getToggleState());
    click (rig.footer->getDefPanel().getLockButton());
    EXPECT_FALSE (rig.p.outLock.load());
}

TEST (OutputPage, EachSliceLinkClickFlipsTheSettingAndWritesTheSettingsFile)
{
    FooterRig rig;
    auto& link = rig.footer->getDefPanel().getSliceLinkButton();
    const auto file = PluginSettingState::getSettingsFileLocation();
    EXPECT_EQ (link.getToggleState(), rig.p.sliceAddDelToIndex);

    for (int i = 0; i < 2; ++i)
    {
        const bool before = rig.p.sliceAddDelToIndex;
        file.deleteFile();
        click (link);
        EXPECT_NE (rig.p.sliceAddDelToIndex, before);
        ASSERT_TRUE (file.existsAsFile());
        auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        bool found = false;
        for (auto* v : xml->getChildIterator())
            if (v->getStringAttribute ("name") == "sliceadddeltoindex")
            {
                found = true;
                EXPECT_EQ (v->getStringAttribute ("val") == "1", rig.p.sliceAddDelToIndex) << v->toString();
            }
        EXPECT_TRUE (found);
    }

    // A switch that already agrees with the setting writes nothing.
    file.deleteFile();
    link.setToggleState (rig.p.sliceAddDelToIndex, juce::dontSendNotification);
    link.onClick();
    EXPECT_FALSE (file.existsAsFile());
}

namespace
{
// Counts the threads JUCE had to kill because they did not stop within their time (it logs each one).
struct KilledThreads : juce::Logger
{
    KilledThreads() { juce::Logger::setCurrentLogger (this); }
    ~KilledThreads() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override
    {
        if (message.contains ("killing thread by force"))
            ++count;
    }
    std::atomic<int> count { 0 };
};
} // namespace

TEST (LevelMeters, EachOpeningRunsItsOwnMeterThreadWhichStopsWithTheEditor)
{
    KilledThreads killed;
    FooterRig rig;
    rig.closeEditor();
    pumpMessages (50);
    const int baseline = threadCount();

    for (int i = 0; i < 20; ++i)
    {
        rig.openEditor();
        auto* thread = rig.footer->getDefPanel().getMeterUnit().getMeterThread();
        ASSERT_NE (thread, nullptr);
        EXPECT_TRUE (thread->isThreadRunning());
        EXPECT_EQ (thread->getThreadName(), "Meter Thread");
        EXPECT_EQ (thread->getNumClients(), 2);
        EXPECT_EQ (rig.p.meterL.getParentComponent(), &rig.footer->getDefPanel().getMeterUnit());

        // The thread stops with its owner and is never killed (JUCE says so when it kills one).
        rig.closeEditor();
        EXPECT_EQ (killed.count.load(), 0);
        EXPECT_EQ (rig.p.meterL.getParentComponent(), nullptr);
    }
    EXPECT_TRUE (pumpUntil ([&] { return threadCount() <= baseline; }));
}

// A meter thread still inside a long slice when the editor closes (a loaded machine can hold it past a second)
// is waited for, never killed: a thread killed in the host's process aborts the host.
TEST (LevelMeters, ClosingWaitsForAMeterThreadStillInASlice)
{
    struct SlowSlice : juce::TimeSliceClient
    {
        int useTimeSlice() override
        {
            if (! entered.exchange (true))
            {
                inside.signal();
                juce::Thread::sleep (1500);
            }
            return 1000;
        }
        std::atomic<bool> entered { false };
        juce::WaitableEvent inside;
    } slow;

    FooterRig rig;
    auto* thread = rig.footer->getDefPanel().getMeterUnit().getMeterThread();
    ASSERT_NE (thread, nullptr);
    thread->addTimeSliceClient (&slow);
    ASSERT_TRUE (slow.inside.wait (10000));
    rig.closeEditor();
    EXPECT_EQ (rig.p.meterL.getParentComponent(), nullptr);
    rig.openEditor();
    EXPECT_TRUE (rig.footer->getDefPanel().getMeterUnit().getMeterThread()->isThreadRunning());
}

TEST (LevelMeters, ShowARenderedSinesLevel)
{
    // A -6 dBFS sine played through the processor (the browser preview goes straight to the output and the
    // meters), block by block on an audio thread while the message loop runs the editor.
    TempFolder tmp;
    const auto wav = tmp.file ("sine.wav");
    ASSERT_TRUE (writeWav (wav, 44100.0, 2, 4 * 44100, [] (int, int i) {
        return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * i / 44100.0);
    }));

    FooterRig rig;
    rig.p.samplePreview (wav);
    std::atomic<bool> running { true };
    std::atomic<float> outputPeak { 0.0f };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        while (running.load())
        {
            juce::MidiBuffer midi;
            rig.p.processBlock (buffer, midi);
            outputPeak = juce::jmax (outputPeak.load(), buffer.getMagnitude (0, 0, 512));
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    });
    EXPECT_TRUE (pumpUntil ([&] { return outputPeak.load() > 0.4f; }));
    // The level falls between blocks; its highest reading over a while is the shown peak.
    float level = 0.0f;
    int lit = 0;
    pumpUntil ([&] {
        pumpMessages (5);
        level = juce::jmax (level, rig.p.meterL.getLevel());
        lit = juce::jmax (lit, rig.p.meterL.getLitSegments());
        return lit >= 10 && level > 0.45f;
    });
    running = false;
    audio.join();

    EXPECT_NEAR (outputPeak.load(), 0.5f, 0.01f);
    EXPECT_NEAR (20.0f * std::log10 (level), -6.02f, 1.0f);
    EXPECT_EQ (lit, 10);
}

namespace
{
// Counts the repaints a component asks for (a cached image is told of every one) and paints it as usual.
struct RepaintCounter : juce::CachedComponentImage
{
    explicit RepaintCounter (juce::Component& c) : owner (c) {}
    void paint (juce::Graphics& g) override { owner.paint (g); }
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}
    juce::Component& owner;
    std::atomic<int> count { 0 };
};
} // namespace

TEST (LevelMeters, RepaintOnlyWhenTheShownLevelChanges)
{
    FooterRig rig;
    auto& meter = rig.p.meterL;
    auto* counter = new RepaintCounter (meter);
    meter.setCachedComponentImage (counter); // the meter owns it from here
    // What opening the editor asked for has been painted and the fall-off timer rests: a loaded machine can hold
    // its first tick back longer than any quiet spell, so both are waited for. A meter that keeps ticking or
    // repainting in silence fails here.
    EXPECT_TRUE (pumpUntil ([&] {
        const int before = counter->count.load();
        pumpMessages (100);
        return counter->count.load() == before && ! meter.isTicking();
    }));

    // Silence on an open editor: no repaint at all, and the timer stays at rest.
    counter->count = 0;
    pumpMessages (200);
    EXPECT_FALSE (meter.isTicking());
    EXPECT_EQ (counter->count.load(), 0);

    // A steady level keeps the same segments lit: at most a repaint when it appears and one per falling edge.
    std::vector<float> block (512, 0.5f);
    for (int i = 0; i < 20; ++i)
    {
        meter.copySamples (block.data(), 512);
        pumpMessages (20);
    }
    const int steady = counter->count.load();
    EXPECT_GE (steady, 1);
    EXPECT_LE (steady, 6);

    // A level that falls away goes out segment by segment, one repaint for each, until the timer rests (a meter
    // that repainted on every tick would repaint some 60 times). On a loaded machine the meter thread may take the
    // last block late and light the segments once more.
    EXPECT_TRUE (pumpUntil ([&meter] { return ! meter.hasPendingSignal(); }));
    counter->count = 0;
    EXPECT_TRUE (pumpUntil ([&meter] { return ! meter.isTicking(); }));
    EXPECT_GE (counter->count.load(), 5);
    EXPECT_LE (counter->count.load(), 2 * VxMeter::totalSegments);
    meter.setCachedComponentImage (nullptr);
}

TEST (LevelMeters, ALoudBlockFollowedAtOnceBySilenceStillShows)
{
    FooterRig rig;
    auto& meter = rig.p.meterL;
    pumpMessages (100);
    // Shown meters take every block since their last poll, not only the last one stored.
    std::vector<float> loud (512, 0.5f), quiet (512, 0.0f);
    meter.copySamples (loud.data(), 512);
    meter.copySamples (quiet.data(), 512);
    EXPECT_TRUE (pumpUntil ([&] { return meter.getLevel() > 0.4f; }));
}
