#include "engine/Vandra_SlicerEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// The voices' loops read the sample at positions they work out ahead (runs, pairs, small-block hand-overs).
// Here every channel of the sample is its own allocation of exactly the sample plus its zero, so a read one
// past either end is a read outside an allocation, which the address sanitizer reports (a JUCE buffer keeps
// all channels in one block with slack after it, where such a read would go unseen). Every shape code, the
// pitch range, both directions, slices at the sample's ends and block sizes from 1 sample, at equal and far
// apart source and playback rates; the output must stay finite.
namespace
{
struct TightSample
{
    TightSample (int channels, int length)
    {
        for (int c = 0; c < channels; ++c)
        {
            auto& v = data.emplace_back (std::make_unique<float[]> ((size_t) length + 1));
            for (int i = 0; i < length; ++i)
                v[(size_t) i] = (float) (0.5 * std::sin (0.03 * i * (c + 1)) + (i % 7 == 0 ? 0.3 : 0.0));
            v[(size_t) length] = 0.0f;
            pointers.push_back (v.get());
        }
        buffer = std::make_shared<juce::AudioBuffer<float>> (pointers.data(), channels, length + 1);
    }

    std::vector<std::unique_ptr<float[]>> data;
    std::vector<float*> pointers;
    std::shared_ptr<juce::AudioBuffer<float>> buffer;
};
} // namespace

TEST (VoiceReadBounds, EveryShapePitchAndDirectionStaysInsideTheSampleAtEveryBlockSize)
{
    struct Rates
    {
        double source, playback;
    };
    const Rates rates[] = { { 44100.0, 44100.0 }, { 192000.0, 22050.0 }, { 22050.0, 192000.0 } };
    std::vector<int> shapes;
    for (int s = 0; s < WaveTables::numSlots; s += 6)
        shapes.push_back (s);
    for (int s : { 49, 50, 51, WaveTables::numSlots - 1 })
        shapes.push_back (s);

    constexpr int length = 3000, total = 2600;
    int sounding = 0;
    for (int channels : { 1, 2 })
        for (const auto& rate : rates)
        {
            TightSample sample (channels, length);
            StepData store;
            ProbTable table1, table2;
            // The same notes through the reference loop: without a sanitizer a read past the sample's end still
            // shows, as samples that differ from the clamped reference or a note that fails to end.
            Slicer synth, reference;
            for (auto* s : { &synth, &reference })
            {
                s->setCurrentPlaybackSampleRate (rate.playback);
                juce::BigInteger notes;
                notes.setRange (0, 128, true);
                s->addSound (new SlicerSound ("sample", sample.buffer, notes, 60, 0.001, 0.002, 120.0, rate.source));
                for (int i = 0; i < 8; ++i)
                {
                    auto* voice = new SlicerVoice ({ rate.playback, 512, 2 }, store, table1, table2);
                    voice->setFastPathAllowed (s == &synth);
                    s->addVoice (voice);
                }
            }

            // Slices 2 and 3 end at the sample's very end; slice 3 is shorter than a note's least length.
            const double starts[] = { 0.0, 0.5, 0.97, 0.9998 };
            for (int i = 0; i < 32; ++i)
                store.setSlicePosition (i, i < 4 ? starts[i] : -1.0);
            store.setSlicePosition (32, 1.0);

            for (int shape : shapes)
                for (int pitch : { 0, 40, 48, 96 })
                    for (int slice = 0; slice < 4; ++slice)
                        for (bool reverse : { false, true })
                            for (int blockSize : { 1, 7, 64, 1000 })
                            {
                                auto& pattern = store.patterns[0];
                                store.currentSlice[0] = slice;
                                pattern.shape[0] = shape;
                                pattern.reverse[0] = reverse;
                                pattern.pitch[0] = pitch;

                                juce::AudioBuffer<float> block (2, blockSize), referenceBlock (2, blockSize);
                                bool finite = true, same = true;
                                for (int start = 0; start < total; start += blockSize)
                                {
                                    const int n = std::min (blockSize, total - start);
                                    juce::MidiBuffer midi;
                                    if (start <= 3 && 3 < start + n)
                                        midi.addEvent (juce::MidiMessage::noteOn (1, 0, 0.5f), 3 - start);
                                    if (start <= 2000 && 2000 < start + n)
                                        midi.addEvent (juce::MidiMessage::noteOff (1, 0, 0.0f), 2000 - start);
                                    block.clear();
                                    referenceBlock.clear();
                                    synth.renderNextBlock (block, midi, 0, n);
                                    reference.renderNextBlock (referenceBlock, midi, 0, n);
                                    for (int c = 0; c < 2; ++c)
                                        for (int i = 0; i < n; ++i)
                                        {
                                            const float x = block.getSample (c, i);
                                            finite = finite && std::isfinite (x);
                                            same = same && x == referenceBlock.getSample (c, i);
                                            sounding += x != 0.0f ? 1 : 0;
                                        }
                                }
                                synth.allNotesOff (0, false);
                                reference.allNotesOff (0, false);
                                ASSERT_TRUE (finite) << "shape " << shape << " pitch " << pitch << " slice " << slice
                                                     << " reverse " << reverse << " block " << blockSize;
                                // 49..51 pick their curve at random, so there the two renders play different curves.
                                const bool picksAtRandom = shape >= 49 && shape <= 51;
                                ASSERT_TRUE (same || picksAtRandom) << "shape " << shape << " pitch " << pitch << " slice "
                                                                    << slice << " reverse " << reverse << " block " << blockSize;
                            }
        }
    EXPECT_GT (sounding, 0);
}
