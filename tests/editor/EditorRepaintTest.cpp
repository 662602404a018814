#include "SampleViewFixture.h"
#include "AtomicPlayHead.h"
#include "core/VxMeter.h"
#include "gui/sequencer/Vandra_GridSeqMain.h"
#include "gui/sequencer/Vandra_Footer_MidiPanel.h"

#include <atomic>
#include <thread>
#include <typeinfo>

using namespace sampleview;

// What the open editor repaints while nothing is touched: nothing at all with the host stopped, and only the moving
// parts (the step LED that changed, the meters, the play-position lines) while it plays. Every repaint of any
// component reaches the window's own cached image as an area in window coordinates, so one recorder on the window
// sees them all, whatever asked for them.

namespace
{
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : owner (c) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back (owner.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    juce::Component& owner;
    std::vector<juce::Rectangle<int>> areas;
};

// Calls the processor block by block in real time, as a host's audio thread does, the transport moving when playing.
struct HostAudio
{
    HostAudio (VandraAudioProcessor& processor, AtomicPlayHead& playHead) : p (processor), head (playHead)
    {
        thread = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, 512);
            auto next = juce::Time::getMillisecondCounterHiRes();
            while (running.load())
            {
                juce::MidiBuffer midi;
                buffer.clear();
                p.processBlock (buffer, midi);
                // The meters have one writer, the audio thread, as in the product: a test's loud block goes through it.
                if (loudBlockDue.exchange (false))
                {
                    const std::vector<float> loud (512, 0.5f);
                    p.meterL.copySamples (loud.data(), 512);
                    p.meterR.copySamples (loud.data(), 512);
                }
                if (head.playing.load())
                    head.ppq = head.ppq.load() + 512.0 / 24000.0;
                next += 512.0 / 48.0;
                const auto wait = next - juce::Time::getMillisecondCounterHiRes();
                if (wait > 0.0)
                    std::this_thread::sleep_for (std::chrono::microseconds ((long) (wait * 1000.0)));
            }
        });
    }
    ~HostAudio()
    {
        running = false;
        thread.join();
    }

    // Any thread: the next block also hands the meters a block at half scale.
    void sendLoudBlock() { loudBlockDue = true; }

    VandraAudioProcessor& p;
    AtomicPlayHead& head;
    std::atomic<bool> running { true };
    std::atomic<bool> loudBlockDue { false };
    std::thread thread;
};

// The editor's SLICER page with a sample cut in eight and every step on, shown as a host shows it.
struct RepaintRig
{
    explicit RepaintRig (bool stepsOn = true)
    {
        rig.p.setPlayHead (&head); // before the first block: the engine keeps the play head it sees first
        const auto wav = tmp.file ("plateaus.wav");
        EXPECT_TRUE (writePlateaus (wav, 48000.0));
        EXPECT_TRUE (rig.loadSample (wav));
        rig.store ({ 0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875 }, 1.0);
        for (int s = 0; s < 16; ++s)
        {
            rig.p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindOnOff, s), stepsOn ? 1.0f : 0.0f);
            rig.p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, s), (float) (s % 8));
        }
        rig.editor->setVisible (true);
        recorder = new RepaintRecorder (*rig.editor);
        rig.editor->setCachedComponentImage (recorder); // the editor owns it from here
    }

    ~RepaintRig() { rig.editor->setCachedComponentImage (nullptr); }

    // Runs the message loop until what setting up asked for has been drawn: a quiet spell of `quietMs` without any
    // repaint (bounded; a window that never settles is caught by the checks that follow).
    void settle (int quietMs = 500)
    {
        // The waveform fills in from the thumbnail's thread; the preset's edited mark follows the step edits.
        pumpUntil ([&] { return rig.view->getThumbnailComponent().thumbnail.isFullyLoaded(); });
        pumpUntil ([&] {
            const auto before = recorder->areas.size();
            pumpMessages (quietMs);
            return recorder->areas.size() == before;
        }, 15000);
        recorder->areas.clear();
    }

    juce::Rectangle<int> inEditor (juce::Component& c) { return rig.editor->getLocalArea (&c, c.getLocalBounds()); }

    Vandra_GridSeqMain& grid() { return *rig.harness.slicerPage().gridSeq; }
    juce::Rectangle<int> ledArea (int step) { return inEditor (grid().stepLed.getStepLabel (step)); }

    bool visibleInEditor (juce::Component& c)
    {
        for (auto* p = &c; p != nullptr && p != rig.editor; p = p->getParentComponent())
            if (! p->isVisible())
                return false;
        return true;
    }

    // The deepest component that holds the area, for messages.
    juce::String whoPaints (juce::Rectangle<int> area)
    {
        juce::Component* found = rig.editor;
        for (auto* c : vxed::findAll<juce::Component> (*rig.editor))
            if (visibleInEditor (*c) && inEditor (*c).contains (area) && found->isParentOf (c))
                found = c;
        return juce::String (typeid (*found).name()) + " '" + found->getComponentID() + "' " + area.toString();
    }

    TempFolder tmp;
    AtomicPlayHead head;
    ViewRig rig;
    RepaintRecorder* recorder = nullptr;
};
} // namespace

TEST (EditorRepaint, NothingRepaintsAndNoTimerRunsWhileTheHostIsStopped)
{
    RepaintRig r;
    HostAudio audio (r.rig.p, r.head); // the host calls every block with its transport stopped
    r.settle();

    pumpMessages (1500);
    for (const auto& area : r.recorder->areas)
        ADD_FAILURE() << "repainted while idle: " << r.whoPaints (area);

    // Idle means idle: no component of the window keeps a timer running (the meters and the play-position lines
    // wake again when there is something to show, below and in the next test).
    for (auto* c : vxed::findAll<juce::Component> (*r.rig.editor))
        if (auto* t = dynamic_cast<juce::Timer*> (c))
            EXPECT_FALSE (t->isTimerRunning()) << typeid (*c).name() << " '" << c->getComponentID() << "'";
    EXPECT_FALSE (r.rig.editor->tooltipLine.isPolling());
    EXPECT_FALSE (r.rig.view->getPlayPosOverlay().isPolling());
    EXPECT_FALSE (r.rig.p.meterL.isTicking());
    EXPECT_FALSE (r.rig.p.meterR.isTicking());
    // The framework's keyboard on the footer's MIDI page would poll its notes 20 times a second.
    EXPECT_FALSE (r.rig.editor->getFooter()->getMidiPanel().getKeyPanel().getKeyboard().refreshTimer().isTimerRunning());

    // A signal wakes the meters again: they show it and repaint themselves only.
    audio.sendLoudBlock();
    EXPECT_TRUE (pumpUntil ([&] { return r.rig.p.meterL.getLitSegments() > 0 && r.rig.p.meterR.getLitSegments() > 0; }));
    const auto meters = r.inEditor (r.rig.p.meterL).getUnion (r.inEditor (r.rig.p.meterR));
    ASSERT_FALSE (r.recorder->areas.empty());
    for (const auto& area : r.recorder->areas)
        EXPECT_TRUE (meters.contains (area)) << r.whoPaints (area);
}

TEST (EditorRepaint, AStepChangeRepaintsOnlyTheTwoLedsConcerned)
{
    // Every step off: the sequencer runs through the steps in silence, so only its LEDs have a reason to move.
    RepaintRig r (false);
    r.settle();
    r.head.playing = true;

    // Block by block, with the message loop between them; each change of the lit LED may repaint that LED and the
    // one lit before, nothing else.
    int changes = 0, previous = r.grid().stepLed.getLitStep();
    for (int round = 0; round < 100 && changes < 12; ++round)
    {
        for (int b = 0; b < 3; ++b) // a third of a step
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            r.rig.p.processBlock (buffer, midi);
            r.head.ppq = r.head.ppq.load() + 512.0 / 24000.0;
        }
        pumpMessages (40);

        const int lit = r.grid().stepLed.getLitStep();
        std::vector<juce::Rectangle<int>> allowed;
        for (int step : { previous, lit })
            if (step >= 0)
                allowed.push_back (r.ledArea (step));
        for (const auto& area : r.recorder->areas)
            EXPECT_TRUE (std::any_of (allowed.begin(), allowed.end(), [&] (auto a) { return a.contains (area); }))
                << "step " << previous << " -> " << lit << ": " << r.whoPaints (area);
        if (lit != previous)
        {
            ++changes;
            // Both LEDs concerned are redrawn.
            for (const auto& a : allowed)
                EXPECT_TRUE (std::any_of (r.recorder->areas.begin(), r.recorder->areas.end(),
                                          [&] (auto area) { return area.intersects (a); }))
                    << "step " << previous << " -> " << lit << ": " << a.toString();
        }
        else
        {
            EXPECT_TRUE (r.recorder->areas.empty()) << "step " << lit;
        }
        r.recorder->areas.clear();
        previous = lit;
    }
    EXPECT_GE (changes, 10);

    // The host stops: the lit LED goes out, and only it is redrawn.
    ASSERT_GE (previous, 0);
    r.head.playing = false;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    r.rig.p.processBlock (buffer, midi);
    EXPECT_TRUE (pumpUntil ([&r] { return r.grid().stepLed.getLitStep() == -1; }));
    ASSERT_FALSE (r.recorder->areas.empty());
    for (const auto& area : r.recorder->areas)
        EXPECT_TRUE (r.ledArea (previous).contains (area)) << r.whoPaints (area);
}

TEST (EditorRepaint, WhilePlayingOnlyLedsMetersAndPlayLinesRepaint)
{
    RepaintRig r;
    HostAudio audio (r.rig.p, r.head);
    r.settle();
    r.head.playing = true;

    // The moving parts: the 16 LEDs, the two meters and one- or two-pixel columns over the waveform.
    std::vector<juce::Rectangle<int>> leds;
    for (int s = 0; s < 16; ++s)
        leds.push_back (r.ledArea (s));
    const auto meters = r.inEditor (r.rig.p.meterL).getUnion (r.inEditor (r.rig.p.meterR));
    auto& lines = r.rig.view->getPlayPosOverlay();
    const auto waveform = r.inEditor (*r.rig.view);

    // About two seconds at 120 BPM, 16 sixteenths, however long the machine takes for them; the lines and the
    // meters move with the sound.
    int ledRepaints = 0, meterRepaints = 0, lineRepaints = 0;
    pumpUntil ([&] {
        pumpMessages (20);
        for (const auto& area : r.recorder->areas)
        {
            if (std::any_of (leds.begin(), leds.end(), [&] (auto a) { return a.contains (area); }))
                ++ledRepaints;
            else if (meters.contains (area))
                ++meterRepaints;
            else if (waveform.contains (area) && area.getWidth() <= 4)
                ++lineRepaints;
            else
                ADD_FAILURE() << "repainted while playing: " << r.whoPaints (area);
        }
        r.recorder->areas.clear();
        return ledRepaints >= 8 && meterRepaints >= 2 && lineRepaints >= 10 && lines.hasStarted();
    });
    EXPECT_GE (ledRepaints, 8);
    EXPECT_GE (meterRepaints, 2);
    EXPECT_GE (lineRepaints, 10);
    EXPECT_TRUE (lines.hasStarted());
}

TEST (EditorRepaint, OnAWindowTheMovingPartsFollowTheDisplaysFramesAndRestAfterwards)
{
    // The window on screen (Xvfb), as a host shows it: the meters and the play lines take their ticks from the
    // window's frame callbacks instead of timers of their own.
    RepaintRig r;
    r.rig.editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    HostAudio audio (r.rig.p, r.head);
    r.settle();
    r.head.playing = true;

    auto& lines = r.rig.view->getPlayPosOverlay();
    const auto waveform = r.inEditor (*r.rig.view);
    int lineRepaints = 0, lit = 0;
    bool linesOnFrames = false, metersOnFrames = false;
    pumpUntil ([&] {
        pumpMessages (20);
        lit = juce::jmax (lit, r.rig.p.meterL.getLitSegments());
        linesOnFrames = linesOnFrames || lines.isPollingOnFrames();
        metersOnFrames = metersOnFrames || r.rig.p.meterL.isTickingOnFrames();
        for (const auto& area : r.recorder->areas)
            if (waveform.contains (area) && area.getWidth() <= 4)
                ++lineRepaints;
        r.recorder->areas.clear();
        return lit > 0 && linesOnFrames && metersOnFrames && lineRepaints >= 10;
    });
    EXPECT_GT (lit, 0);
    EXPECT_TRUE (linesOnFrames);
    EXPECT_TRUE (metersOnFrames);
    EXPECT_GE (lineRepaints, 10);

    // The host stops: once the sound has died away and the lines are gone, everything rests.
    r.head.playing = false;
    EXPECT_TRUE (pumpUntil ([&] {
        pumpMessages (50);
        return ! lines.isPolling() && ! r.rig.p.meterL.isTicking() && ! r.rig.p.meterR.isTicking();
    }));
    r.rig.editor->removeFromDesktop();
}
