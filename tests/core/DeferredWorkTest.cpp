// Work the processor defers: the preset's edited mark, and the effect order and chain reset held back while
// a browser preview plays.
#include <gtest/gtest.h>
#include "core/PluginProcessor.h"
#include "ProcessorWaits.h"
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
        if (c.marks)
        {
            // The delay is the timer's: JUCE's timer thread charges a new timer with the time since its last
            // wake-up, so on a loaded machine the mark may come well before 300 ms of wall time.
            EXPECT_EQ (p.presetName.toString(), "Kit");
            EXPECT_TRUE (p.isTimerRunning (VandraAudioProcessor::timerPresetTweaked));
            EXPECT_EQ (p.getTimerInterval (VandraAudioProcessor::timerPresetTweaked), 300);
        }
        const int ms = msUntilMarked (p, c.marks ? 10000 : 800, ! c.marks);
        const auto since = juce::Time::getMillisecondCounterHiRes() - before;

        if (c.marks)
        {
            ASSERT_GE (ms, 0) << "never marked";
            EXPECT_EQ (p.presetName.toString(), "Kit*");
            EXPECT_TRUE (pumpUntilTimersRan (p, { VandraAudioProcessor::timerPresetTweaked }));
            EXPECT_EQ (p.presetName.toString(), "Kit*") << "marked once";
        }
        else
        {
            EXPECT_EQ (ms, -1);
            EXPECT_GE (since, 700.0);
            EXPECT_TRUE (pumpUntilTimersRan (p, { VandraAudioProcessor::timerPresetTweaked }));
            EXPECT_EQ (p.presetName.toString(), "Kit");
        }
    }
}

// A preset or state loaded within 300 ms of an edit keeps its name clean: the load drops the edit's pending
// mark and undo step. The next real edit marks it.
TEST (EditedMark, ALoadDropsTheMarkOfAnEditJustBeforeIt)
{
    struct Case { const char* what; std::function<void (VandraAudioProcessor&, const juce::String&)> load; };
    const Case cases[] {
        { "state", [] (VandraAudioProcessor& p, const juce::String& text) {
              juce::MemoryBlock data;
              p.copyXmlToBinary (*juce::parseXML (text), data);
              p.setStateInformation (data.getData(), (int) data.getSize());
          } },
        { "preset text", [] (VandraAudioProcessor& p, const juce::String& text) { p.setStateFromText (text); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String text;
        {
            VandraAudioProcessor other;
            other.presetName.setValue ("Loaded");
            other.getStateAsText (text);
        }

        VandraAudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        ASSERT_TRUE (pumpUntil ([&] { return ! p.firstLoad.load(); }));
        p.presetName.setValue ("Kit");

        p.getParameters()[80]->setValueNotifyingHost (0.75f);
        ASSERT_TRUE (p.isTimerRunning (VandraAudioProcessor::timerPresetTweaked));
        c.load (p, text);
        EXPECT_FALSE (p.isTimerRunning (VandraAudioProcessor::timerPresetTweaked));
        EXPECT_FALSE (p.isTimerRunning (VandraAudioProcessor::timerUndoTransaction));
        EXPECT_EQ (msUntilMarked (p, 800, true), -1);
        EXPECT_TRUE (pumpUntilTimersRan (p, { VandraAudioProcessor::timerPresetTweaked }));
        EXPECT_EQ (p.presetName.toString(), "Loaded");

        p.getParameters()[80]->setValueNotifyingHost (0.25f);
        EXPECT_GE (msUntilMarked (p, 10000, false), 0);
        EXPECT_EQ (p.presetName.toString(), "Loaded*");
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
    ASSERT_TRUE (p.previewPlayer.waitUntilDecoded (10000));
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
