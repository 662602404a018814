#include <gtest/gtest.h>
#include "core/VxMeter.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// A meter that only moves when the test drives it.
struct QuietMeter : VxMeter
{
    QuietMeter() { stopTimer(); }
};

void feed (VxMeter& m, const std::vector<float>& block)
{
    m.copySamples (block.data(), (int) block.size());
    m.useTimeSlice();
}

std::vector<float> sine (int n, float peak, int period)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = peak * (float) std::sin (2.0 * juce::MathConstants<double>::pi * i / period);
    return v;
}
} // namespace

TEST (Meter, StoresAtMostCapacityAndOnlyItsFirstPart)
{
    QuietMeter m;
    std::vector<float> block (1024, 0.25f);
    std::fill (block.begin() + 512, block.end(), 1.0f); // beyond the stored part
    feed (m, block);
    EXPECT_EQ (m.getStoredNumSamples(), 512);
    EXPECT_FLOAT_EQ (m.getLevel(), 0.25f);

    feed (m, std::vector<float> (100, 0.0f));
    EXPECT_EQ (m.getStoredNumSamples(), 100);

    // No new block: nothing is processed again.
    m.useTimeSlice();
    EXPECT_EQ (m.getStoredNumSamples(), 100);
}

TEST (Meter, SegmentsForKnownPeaks)
{
    struct Case { float peak; bool negativeOnly; int lit; };
    const Case cases[] = {
        { 1.0f, false, 12 },    // 0 dB at the top of segment 12
        { 2.0f, false, 14 },    // +6 dB lights all
        { 0.0157f, false, 0 },  // about -36 dB: none
        { 0.5f, false, 10 },    // -6 dB
        { 4.0f, false, 16 },    // not limited to the column
        { 0.0f, false, 0 },
        { 1.0f, true, 12 },     // negative excursions are peaks too
        { 2.0f, true, 14 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.peak) + (c.negativeOnly ? " negative" : ""));
        QuietMeter m;
        auto block = sine (256, c.peak, 32); // the sine hits its peak exactly at sample 8
        if (c.negativeOnly)
            for (auto& s : block)
                s = -std::abs (s);
        feed (m, block);
        EXPECT_FLOAT_EQ (m.getLevel(), c.peak);
        m.timerCallback();
        EXPECT_EQ (m.getLitSegments(), c.lit);
    }
}

TEST (Meter, LevelUpdatesEvery128SamplesAndOnlyRises)
{
    QuietMeter m;
    feed (m, std::vector<float> (100, 0.5f));
    EXPECT_EQ (m.getLevel(), 0.0f); // 100 samples: no update yet
    feed (m, std::vector<float> (28, 0.1f));
    EXPECT_FLOAT_EQ (m.getLevel(), 0.5f); // the 128th sample takes the pending peak

    feed (m, std::vector<float> (128, 0.2f));
    EXPECT_FLOAT_EQ (m.getLevel(), 0.5f); // a lower peak does not lower the level

    // Non-finite samples are no level.
    std::vector<float> bad (128, 0.6f);
    bad[3] = std::numeric_limits<float>::quiet_NaN();
    bad[4] = std::numeric_limits<float>::infinity();
    bad[5] = -std::numeric_limits<float>::infinity();
    feed (m, bad);
    EXPECT_FLOAT_EQ (m.getLevel(), 0.6f);
    m.timerCallback();
    EXPECT_GE (m.getLitSegments(), 0);
}

TEST (Meter, FallsByTheFactorEachTickAndSegmentsGoOutOneByOne)
{
    QuietMeter m;
    feed (m, sine (128, 2.0f, 32));
    m.timerCallback();
    EXPECT_EQ (m.getLitSegments(), 14);

    double expected = 2.0 * 0.93;
    int previous = m.getLitSegments();
    for (int tick = 1; tick < 200; ++tick)
    {
        EXPECT_NEAR (m.getLevel(), expected, expected * 1e-5) << "tick " << tick;
        m.timerCallback();
        const int lit = m.getLitSegments();
        EXPECT_LE (lit, previous);
        EXPECT_GE (lit, previous - 1) << "tick " << tick;
        previous = lit;
        expected *= 0.93;
    }
    EXPECT_EQ (m.getLitSegments(), 0);

    // About 21 dB per second at 30 ms per tick: 3 dB (one segment) in about 4.8 ticks.
    QuietMeter n;
    feed (n, sine (128, 1.0f, 32));
    int ticks = 0;
    n.timerCallback();
    while (n.getLitSegments() >= 12 && ticks < 20)
    {
        n.timerCallback();
        ++ticks;
    }
    EXPECT_GE (ticks, 2);
    EXPECT_LE (ticks, 5);
}

TEST (Meter, PaintsLitSegmentsFromTheBottom)
{
    QuietMeter m;
    const auto base = juce::Colour (0xffc03020);
    m.setBaseColor (base); // before the meter has a size: only stored
    m.setSize (20, 141);   // segment height (141 - 1) / 14 = 10
    feed (m, sine (128, 1.0f, 32));
    m.timerCallback();
    ASSERT_EQ (m.getLitSegments(), 12);

    const auto image = m.createComponentSnapshot (m.getLocalBounds(), true, 1.0f);
    auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
               && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };
    auto pixelOfSegment = [&] (int i) { return image.getPixelAt (10, 140 - i * 10 + 5); };

    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE (near (pixelOfSegment (i), base.darker (0.55f))) << "segment " << i;
    for (int i = 11; i <= 12; ++i)
        EXPECT_TRUE (near (pixelOfSegment (i), base.brighter (0.1f))) << "segment " << i;
    for (int i = 13; i <= 14; ++i)
        EXPECT_TRUE (near (pixelOfSegment (i), juce::Colour (0xff423f3f))) << "segment " << i;
    EXPECT_TRUE (near (image.getPixelAt (0, 70), juce::Colours::black)); // frame

    // Full scale +6 dB lights the hot segments too.
    feed (m, sine (128, 2.0f, 32));
    m.timerCallback();
    const auto full = m.createComponentSnapshot (m.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (near (full.getPixelAt (10, 140 - 14 * 10 + 5), base.brighter (0.99f)));
}

// The hand-over between the audio thread and the meter thread never tears a block.
TEST (Meter, HandOverBetweenThreadsKeepsBlocksWhole)
{
    struct CheckingGraph : VxGraphComp
    {
        CheckingGraph() { stopTimer(); }
        void process() override
        {
            const float* d = getStoredBlock();
            const int n = getStoredNumSamples();
            // Every block is filled with its own length.
            if (n == 0 || n != std::min (512, (int) d[0]))
                ++torn;
            for (int i = 1; i < n; ++i)
                if (d[i] != d[0])
                {
                    ++torn;
                    break;
                }
            ++blocks;
        }
        std::atomic<int> torn { 0 }, blocks { 0 };
    };

    CheckingGraph graph;
    graph.copySamples (nullptr, 0); // nothing to copy: an empty block
    graph.useTimeSlice();
    graph.torn = 0;
    graph.blocks = 0;

    QuietMeter left, right;
    juce::TimeSliceThread thread ("Meter Thread");
    thread.addTimeSliceClient (&graph);
    thread.addTimeSliceClient (&left);
    thread.addTimeSliceClient (&right);
    thread.startThread (juce::Thread::Priority::high);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::Random rng (7);
        std::vector<float> block (1024), l (256), r (256);
        for (int i = 0; i < 256; ++i)
        {
            l[(size_t) i] = (i % 2 == 0 ? 0.5f : -0.25f);
            r[(size_t) i] = (i % 2 == 0 ? -0.75f : 0.1f);
        }
        while (! stop.load())
        {
            const int n = 1 + rng.nextInt (1024);
            std::fill (block.begin(), block.begin() + n, (float) n);
            graph.copySamples (block.data(), n);
            left.copySamples (l.data(), 256);
            right.copySamples (r.data(), 256);
        }
    });

    // The two threads side by side for a while, and the meter thread has taken a fair number of blocks however
    // slow the machine; then it takes what was handed over last.
    auto waitFor = [] (auto&& done) {
        for (int ms = 0; ! done() && ms < 10000; ms += 2)
            juce::Thread::sleep (2);
        return done();
    };
    juce::Thread::sleep (300);
    EXPECT_TRUE (waitFor ([&graph] { return graph.blocks.load() > 10; }));
    stop = true;
    audio.join();
    EXPECT_TRUE (waitFor ([&left, &right] { return left.getLevel() == 0.5f && right.getLevel() == 0.75f; }));
    thread.stopThread (1000);

    EXPECT_EQ (graph.torn.load(), 0);
    EXPECT_GT (graph.blocks.load(), 10);
    EXPECT_FLOAT_EQ (left.getLevel(), 0.5f);
    EXPECT_FLOAT_EQ (right.getLevel(), 0.75f);
}

// While collecting, every block the audio thread hands over counts, also those the meter thread never saw stored:
// the loudest of them, and all their samples towards the 128-sample update.
TEST (Meter, CollectingSummarisesEveryBlockSinceTheLastPoll)
{
    QuietMeter m;
    m.setCollecting (true);
    EXPECT_EQ (m.nextSliceMs(), VxMeter::restingSliceMs); // silence: the meter thread rests
    EXPECT_TRUE (m.isResting());

    std::vector<float> bad (64, 0.95f);
    bad[1] = std::numeric_limits<float>::quiet_NaN();
    bad[2] = std::numeric_limits<float>::infinity();
    for (const auto& block : { std::vector<float> (64, 0.5f), std::vector<float> (64, -0.9f), bad,
                               std::vector<float> (64, 0.2f) })
        m.copySamples (block.data(), (int) block.size());
    EXPECT_TRUE (m.hasPendingSignal());
    m.useTimeSlice();
    EXPECT_FLOAT_EQ (m.getLevel(), 0.95f); // not only the last block's 0.2
    EXPECT_FALSE (m.hasPendingSignal());
    EXPECT_EQ (m.nextSliceMs(), VxMeter::activeSliceMs);
    EXPECT_FALSE (m.isResting());

    // 100 + 27 samples since: no update yet; one more and the pending peak is taken.
    m.copySamples (std::vector<float> (100, 0.97f).data(), 100);
    m.copySamples (std::vector<float> (27, 0.1f).data(), 27);
    m.useTimeSlice();
    EXPECT_FLOAT_EQ (m.getLevel(), 0.95f);
    m.copySamples (std::vector<float> (1, 0.0f).data(), 1);
    m.useTimeSlice();
    EXPECT_FLOAT_EQ (m.getLevel(), 0.97f);
    m.setCollecting (false);
}
