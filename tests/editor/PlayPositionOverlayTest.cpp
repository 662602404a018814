#include "SampleViewFixture.h"

using namespace sampleview;

namespace
{
juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

std::vector<int> whiteColumns (const juce::Image& image)
{
    std::vector<int> cols;
    const int y = image.getHeight() / 2;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y).getAlpha() > 250 && image.getPixelAt (x, y).getBrightness() > 0.99f)
            cols.push_back (x);
    return cols;
}
} // namespace

TEST (PlayPositionOverlay, DrawsNothingForASecondThenOneColumnPerVoice)
{
    std::vector<float> positions { 0.1f, 0.5f, 0.75f };
    int polls = 0;
    PlaybackPosOverlay overlay ([&] { ++polls; return positions; });
    overlay.setBounds (0, 0, 1000, 100);

    const auto made = juce::Time::getMillisecondCounter();
    pumpMessages (300);
    if (juce::Time::getMillisecondCounter() - made < 900) // checked when the machine kept up
    {
        EXPECT_FALSE (overlay.hasStarted());
        EXPECT_EQ (polls, 0);
        EXPECT_TRUE (whiteColumns (render (overlay)).empty());
    }

    ASSERT_TRUE (pumpUntil ([&overlay] { return overlay.hasStarted(); }));
    EXPECT_TRUE (pumpUntil ([&polls] { return polls > 0; }));
    EXPECT_GT (polls, 0);
    EXPECT_EQ (whiteColumns (render (overlay)), (std::vector<int> { 100, 500, 750 }));
    // Lines run from 1 % to 99 % of the height.
    const auto image = render (overlay);
    EXPECT_EQ (image.getPixelAt (500, 0).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (500, 50).getAlpha(), 250);

    // The lines follow the width (the zoomed content) and each poll.
    overlay.setBounds (0, 0, 3000, 100);
    positions = { 0.3333f, std::numeric_limits<float>::quiet_NaN(), 1.5f };
    overlay.timerCallback();
    EXPECT_EQ (whiteColumns (render (overlay)), (std::vector<int> { (int) (3000.0 * (double) 0.3333f) }));

    positions.clear();
    overlay.timerCallback();
    EXPECT_TRUE (overlay.getLinePath().isEmpty());
    EXPECT_TRUE (whiteColumns (render (overlay)).empty());
}

TEST (PlayPositionOverlay, StartsAfterASecondAlsoWhenItsDelayTimerCallsEarly)
{
    // JUCE's timer thread charges the whole of the sleep it is in (up to 100 ms) to a timer started during it, so
    // an overlay made late in such a sleep gets its delay call that much early. Timers of the test's own get the
    // thread running and wake it; it then sleeps its longest while this thread waits.
    struct Idle : juce::Timer
    {
        void timerCallback() override {}
    } running, waking;
    running.startTimer (60000);
    pumpMessages (20);
    waking.startTimer (60000);
    juce::Thread::sleep (95);

    const auto made = juce::Time::getMillisecondCounterHiRes();
    PlaybackPosOverlay overlay ([] { return std::vector<float> { 0.5f }; });
    overlay.setBounds (0, 0, 100, 10);
    // A plain one-second timer started with it shows how late the timers run on this machine.
    const auto plainMs = std::make_shared<double> (-1.0);
    juce::Timer::callAfterDelay (1000, [plainMs, made] { *plainMs = juce::Time::getMillisecondCounterHiRes() - made; });
    EXPECT_TRUE (pumpUntil ([&] { return overlay.hasStarted(); }));
    const auto startedAfterMs = juce::Time::getMillisecondCounterHiRes() - made;
    EXPECT_TRUE (pumpUntil ([plainMs] { return *plainMs >= 0.0; }));
    EXPECT_GE (startedAfterMs, 995.0);
    // Not a whole period more after an early call.
    EXPECT_LT (startedAfterMs, juce::jmax (1000.0, *plainMs) + 500.0);
}

TEST (PlayPositionOverlay, EditorClosedWithinTheFirstSecondIsSafe)
{
    ViewRig rig (false);
    for (int i = 0; i < 3; ++i)
    {
        rig.open();
        pumpMessages (50);
        rig.harness.close();
    }
    pumpMessages (1100);
}

// Slices at the four quarters, every step on, step n playing slice n mod 4.
static void playFourQuarters (ViewRig& rig)
{
    rig.store ({ 0.0, 0.25, 0.5, 0.75 }, 1.0);
    for (int st = 0; st < 16; ++st)
    {
        rig.p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindOnOff, st), 1.0f);
        rig.p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, st), (float) (st % 4));
    }
}

TEST (PlayPositionOverlay, LinesFollowThePlayingVoicesInTheEditor)
{
    TempFolder tmp;
    const auto wav = tmp.file ("plateaus.wav");
    ASSERT_TRUE (writePlateaus (wav, 48000.0));

    const auto opening = juce::Time::getMillisecondCounter();
    ViewRig rig;
    ASSERT_TRUE (rig.loadSample (wav));
    playFourQuarters (rig);
    auto& o = rig.view->getPlayPosOverlay();

    // Playing, but within the first second: nothing is drawn. (Under a sanitizer the set-up alone may take
    // longer than that; the bare overlay's own test covers the delay.)
    rig.head.playing = true;
    auto play = [&rig] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            rig.p.processBlock (buffer, midi);
            rig.head.ppq += 512 * 120.0 / (60.0 * 48000.0);
        }
    };
    play (20);
    o.timerCallback();
    if (juce::Time::getMillisecondCounter() - opening < 900)
        EXPECT_TRUE (o.getLinePath().isEmpty());

    ASSERT_TRUE (pumpUntil ([&o] { return o.hasStarted(); }));
    play (20);
    o.timerCallback();
    std::vector<int> expected;
    for (int i = 0; i < 8; ++i)
        if (const auto pos = rig.p.engine->getVoicePosition (i); pos > 0.0f)
            expected.push_back ((int) (o.getWidth() * (double) pos));
    std::sort (expected.begin(), expected.end());
    ASSERT_FALSE (expected.empty());
    EXPECT_EQ (whiteColumns (render (o)), expected);
}

// A voice at the sample's first frame (a slice starting there, just begun) has its line at column 0; a voice
// that stops has none.
TEST (PlayPositionOverlay, AVoiceAtPositionZeroHasItsLine)
{
    TempFolder tmp;
    const auto wav = tmp.file ("plateaus.wav");
    ASSERT_TRUE (writePlateaus (wav, 48000.0));

    ViewRig rig;
    ASSERT_TRUE (rig.loadSample (wav));
    playFourQuarters (rig);
    auto& o = rig.view->getPlayPosOverlay();
    ASSERT_TRUE (pumpUntil ([&o] { return o.hasStarted(); }));

    auto play = [&rig] (int samples, int block)
    {
        for (int done = 0; done < samples; done += block)
        {
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            rig.p.processBlock (buffer, midi);
            rig.head.ppq += block * 120.0 / (60.0 * 48000.0);
        }
    };
    rig.head.playing = true;
    play (1, 1); // step 1 has read the first frame of the sample
    EXPECT_EQ (rig.editor->getPlayPositions(), (std::vector<float> { 0.0f }));
    o.timerCallback();
    EXPECT_EQ (whiteColumns (render (o)), (std::vector<int> { 0 }));

    play (2048, 512);
    const auto moving = rig.editor->getPlayPositions();
    ASSERT_EQ (moving.size(), 1u);
    EXPECT_GT (moving[0], 0.0f);

    rig.head.playing = false;
    play (4096, 512);
    EXPECT_TRUE (rig.editor->getPlayPositions().empty());
    o.timerCallback();
    EXPECT_TRUE (whiteColumns (render (o)).empty());

    // The sample's last frame keeps its line inside the overlay.
    PlaybackPosOverlay edge ([] { return std::vector<float> { 0.0f, 1.0f }; });
    edge.setBounds (0, 0, 400, 50);
    ASSERT_TRUE (pumpUntil ([&edge] { return edge.hasStarted(); }));
    edge.timerCallback();
    EXPECT_EQ (whiteColumns (render (edge)), (std::vector<int> { 0, 399 }));
}
