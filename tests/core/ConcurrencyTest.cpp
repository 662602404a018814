// The audio thread renders while the message thread edits, switches patterns and changes the sample.
// Run under ThreadSanitizer by scripts/sanitize.sh.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "PlaybackRig.h"

// Starts a render thread that plays four slices with delay and reverb on, flagging any block whose
// magnitude is not finite, while the message thread runs six rounds of pitch edits, pattern
// switches, effect-order flips, sample swaps and previews. The flags are atomics because both
// threads touch them; the thread is stopped and joined before either is checked.
TEST (Concurrency, RenderWhileTheMessageThreadEditsAndLoads)
{
    TempFolder tmp;
    const auto a = tmp.file ("a.wav"), b = tmp.file ("b.wav");
    ASSERT_TRUE (writePlateaus (a, 48000.0));
    // File b differs from a in rate (44100 against 48000), so each round swaps between unlike
    // samples.
    ASSERT_TRUE (writeWav (b, 44100.0, 2, 44100, [] (int c, int i) { return 0.3f * std::sin (0.02f * (float) (i * (c + 1))); }));

    PlaybackRig rig (48000.0, 256);
    rig.p.loadingNewSample (a);
    ASSERT_TRUE (rig.waitUntilReady());
    rig.setSlices ({ 0.0, 0.25, 0.5, 0.75 });
    rig.playStepsInOrder (16);
    rig.p.getValueTreeState().getParameter ("fx_delay_onoff")->setValueNotifyingHost (1.0f);
    rig.p.getValueTreeState().getParameter ("fx_rev_onoff")->setValueNotifyingHost (1.0f);

    std::atomic<bool> running { true }, finite { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        FakePlayHead head;
        head.playing = true;
        rig.p.engine->setPlayHead (&head);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (running)
        {
            buffer.clear();
            rig.p.processBlock (buffer, midi);
            // Advances 256 samples at 2 beats per second (120 BPM), about 0.0107 beats per block.
            head.ppq += 256 * 2.0 / 48000.0;
            for (int ch = 0; ch < 2; ++ch)
                if (! std::isfinite (buffer.getMagnitude (ch, 0, 256)))
                    finite = false;
            // Host automation on the audio thread too.
            rig.p.getValueTreeState().getParameter ("out_gain")->setValueNotifyingHost ((float) (blocks % 10) / 10.0f);
            ++blocks;
            // The pause gives the message thread room to run its rounds between blocks.
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    for (int round = 0; round < 6; ++round)
    {
        for (int s = 0; s < 16; ++s)
            rig.p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindPitch, s), (float) (40 + round + s));
        rig.p.setValueToValueTree (Vandra_ParamProfile::idxPatternSnap, (float) (round % 3));
        // Flips between the reversed and the forward effect order each round.
        rig.p.fxOrderChanged (round % 2 == 0 ? "TB:7 6 5 4 3 2 1" : "TB:1 2 3 4 5 6 7");
        rig.p.loadingNewSample (round % 2 == 0 ? b : a);
        rig.p.samplePreview (a);
        pumpMessages (60);
    }
    running = false;
    audio.join();
    EXPECT_TRUE (finite.load());
    // Shows the render thread kept producing blocks throughout, not just once or twice.
    EXPECT_GT (blocks.load(), 50);
}
