// Work the processor defers: the preset's edited mark, and the effect order and chain reset held back while
// a browser preview plays.
#include <gtest/gtest.h>
#include "core/PluginProcessor.h"
#include "MessagePump.h"
#include "TestFiles.h"

namespace
{
void renderBlocks (VandraAudioProcessor& p, int blocks)
{
    for (int b = 0; b < blocks; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }
}

// Pumps messages (with audio blocks in between when `withAudio`) until the preset name ends in "*" or
// `limitMs` passes; returns the milliseconds it took, or -1.
int msUntilMarked (VandraAudioProcessor& p, int limitMs, bool withAudio)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (juce::Time::getMillisecondCounterHiRes() - start < limitMs)
    {
        if (p.presetName.toString().endsWith ("*"))
            return (int) (juce::Time::getMillisecondCounterHiRes() - start);
        if (withAudio)
            renderBlocks (p, 1);
        pumpMessages (2);
    }
    return -1;
}
} // namespace

// A parameter change from the GUI and a mono change each mark the preset edited once, 300 ms after the
// change; a clipboard paste while audio runs marks nothing.
TEST (EditedMark, AppearsThreeHundredMillisecondsAfterAChangeAndNotAfterAPaste)
{
    struct Case { const char* what; std::function<void (VandraAudioProcessor&)> change; bool marks; };
    const Case cases[] {
        { "parameter", [] (VandraAudioProcessor& p) { p.getParameters()[80]->setValueNotifyingHost (0.75f); }, true },
        { "mono", [] (VandraAudioProcessor& p) { p.setMonoMode (true); }, true },
        { "paste",
          [] (VandraAudioProcessor& p) {
              VandraAudioProcessor other;
              other.setValueToValueTree (84, 70.0f);
              other.presetName.setValue ("Kit"); // the pasted state names the same preset
              juce::String text;
              other.getStateAsText (text);
              p.setStateFromText (text);
          },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VandraAudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        pumpMessages (700); // whatever construction and preparation started has run
        p.presetName.setValue ("Kit");

        const auto before = juce::Time::getMillisecondCounterHiRes();
        c.change (p);
        // JUCE's timer thread counts time from its last wake-up, so a timer started while the message thread
        // was busy may come early by that much: the marking cases keep the message thread free.
        const int ms = msUntilMarked (p, c.marks ? 3000 : 800, ! c.marks);
        const auto since = juce::Time::getMillisecondCounterHiRes() - before;

        if (c.marks)
        {
            ASSERT_GE (ms, 0) << "never marked";
            EXPECT_GE (ms, 200); // 300 ms by the timer, which may come somewhat early on a loaded machine
            EXPECT_EQ (p.presetName.toString(), "Kit*");
            pumpMessages (400);
            EXPECT_EQ (p.presetName.toString(), "Kit*") << "marked once";
        }
        else
        {
            EXPECT_EQ (ms, -1);
            EXPECT_GE (since, 700.0);
            EXPECT_EQ (p.presetName.toString(), "Kit");
        }
    }
}

// While a browser preview plays, a new effect order and a requested chain reset wait; the first normal
// block after the preview takes both.
TEST (PreviewHoldsBack, EffectOrderAndChainResetUntilThePreviewEnds)
{
    TempFolder tmp;
    const auto f = tmp.file ("preview.wav");
    ASSERT_TRUE (writeWav (f, 44100.0, 1, 512 * 6, [] (int, int i) { return 0.25f * std::sin (0.05f * (float) i); }));

    VandraAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    renderBlocks (p, 2);
    const auto before = p.chain.order;

    p.samplePreview (f);
    ASSERT_TRUE (p.previewPlayer.waitUntilDecoded (5000));
    renderBlocks (p, 1);
    ASSERT_TRUE (p.previewPlayer.isPlaying());

    p.fxOrderChanged ("TB:7 6 5 4 3 2 1");
    p.chainResetRequested = true;
    renderBlocks (p, 3);
    ASSERT_TRUE (p.previewPlayer.isPlaying());
    EXPECT_EQ (p.chain.order, before) << "the order changed while the preview played";
    EXPECT_TRUE (p.chainResetRequested.load()) << "the chain was reset while the preview played";

    // Six blocks of preview in all: after them the normal road runs again and takes both.
    for (int b = 0; b < 10 && p.previewPlayer.isPlaying(); ++b)
        renderBlocks (p, 1);
    ASSERT_FALSE (p.previewPlayer.isPlaying());
    renderBlocks (p, 1);
    EXPECT_EQ (p.chain.order, (std::array<int, 7> { 6, 5, 4, 3, 2, 1, 0 }));
    EXPECT_FALSE (p.chainResetRequested.load());
}
