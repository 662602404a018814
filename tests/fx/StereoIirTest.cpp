/*
 * Checks that vxfx::StereoIirCascade gives bit-identical output to a chain of juce::dsp::IIR
 * filters, with three biquad sections or two first-order sections. The reference wraps each
 * section's filter in a ProcessorDuplicator. Each case feeds the same noise to both forms across
 * its block sizes and channel count. It replaces every section's coefficients after each third
 * block and resets both after each of three rounds. A separate test compares the normalised
 * coefficients directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <juce_dsp/juce_dsp.h>
#include "fx/VxStereoIir.h"

// The stereo cascades must give exactly what a chain of juce::dsp::IIR filters gives (one per section and
// channel): the EQ, lo-fi and drive nodes replaced those filters with them and their sound must not move.
namespace
{
using Duplicator = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
using ArrayCoeffs = juce::dsp::IIR::ArrayCoefficients<float>;

// Compares bit patterns, so 0.0 and -0.0 count as different, unlike with ==.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// The block sizes are run in order, once in each of the three rounds.
struct Case
{
    double rate;
    int channels;
    std::vector<int> blockSizes;
};

// Coefficient sets the nodes use, drawn at random (corners and gains over their whole ranges).
std::array<float, 6> randomBiquad (std::mt19937& rng, double rate, size_t section)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // The corner is 20 × 1000^u, spread logarithmically from 20 Hz to 20 kHz and capped at 0.49 ×
    // rate (10804.5 Hz at 22050 Hz).
    const auto hz = juce::jmin (20.0f * std::pow (1000.0f, unit (rng)), (float) (0.49 * rate));
    // Gains range from -14 dB to +14 dB.
    const auto gain = juce::Decibels::decibelsToGain (28.0f * unit (rng) - 14.0f);
    const auto q = 0.3f + 2.0f * unit (rng);
    // Section 2 is a high shelf; every other section is a peak filter.
    return section == 2 ? ArrayCoeffs::makeHighShelf (rate, hz, q, gain) : ArrayCoeffs::makePeakFilter (rate, hz, q, gain);
}

std::array<float, 4> randomFirstOrder (std::mt19937& rng, double rate, size_t section)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto hz = juce::jlimit (1.0f, (float) (0.49 * rate), 20.0f * std::pow (1000.0f, unit (rng)));
    // Section 0 is a high-pass and section 1 a low-pass, with the corner kept between 1 Hz and
    // 0.49 × rate.
    return section == 0 ? ArrayCoeffs::makeFirstOrderHighPass (rate, hz) : ArrayCoeffs::makeFirstOrderLowPass (rate, hz);
}

// Runs noise (with quiet stretches, so that the states pass the snap-to-zero threshold) through both forms,
// block by block, with new coefficients every few blocks and a reset in the middle; every output bit must match.
template <size_t NumSections, bool Biquad, typename MakeArray>
void expectSameAsJuce (const Case& c, MakeArray&& makeArray)
{
    // The seed depends on the rate and the channel count, so each case draws a different but
    // repeatable stream.
    std::mt19937 rng (1234u + (unsigned) c.rate + (unsigned) c.channels);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    vxfx::StereoIirCascade<NumSections, Biquad> cascade;
    cascade.prepare ((size_t) c.channels);

    std::array<Duplicator, NumSections> reference;
    const juce::dsp::ProcessSpec spec { c.rate, 4096, (juce::uint32) c.channels };

    auto assign = [&]
    {
        for (size_t s = 0; s < NumSections; ++s)
        {
            const auto values = makeArray (rng, c.rate, s);
            *reference[s].state = values;
            cascade.setCoefficients (s, vxfx::StereoIirCascade<NumSections, Biquad>::Coefficients::fromArray (values));
        }
    };

    assign();
    for (auto& r : reference)
        r.prepare (spec);

    // Sized for the largest block, 4096 samples.
    juce::AudioBuffer<float> ours (c.channels, 4096), theirs (c.channels, 4096);
    int blockIndex = 0;

    for (int round = 0; round < 3; ++round)
    {
        for (const auto n : c.blockSizes)
        {
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    // Every fifth block is scaled to 1e-9, so filter states decay toward the
                    // snap-to-zero threshold.
                    const auto quiet = (blockIndex % 5) == 4;
                    const auto v = quiet ? 1.0e-9f * noise (rng) : noise (rng);
                    ours.setSample (ch, i, v);
                    theirs.setSample (ch, i, v);
                }

            juce::dsp::AudioBlock<float> block (theirs.getArrayOfWritePointers(), (size_t) c.channels, (size_t) n);
            juce::dsp::ProcessContextReplacing<float> context (block);
            // Each reference section processes the whole block in turn, as a chain.
            for (auto& r : reference)
                r.process (context);

            cascade.process (ours.getArrayOfWritePointers(), (size_t) c.channels, (size_t) n);

            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (sameBits (ours.getSample (ch, i), theirs.getSample (ch, i)))
                        << "rate " << c.rate << " channels " << c.channels << " block " << n << " channel " << ch
                        << " sample " << i << ": " << ours.getSample (ch, i) << " vs " << theirs.getSample (ch, i);

            // New coefficients arrive after every third block, while the filter states carry over.
            if (++blockIndex % 3 == 0)
                assign();
        }

        // Both forms start each round from zeroed states.
        cascade.reset();
        for (auto& r : reference)
            r.reset();
    }
}

// Covers one to three channels and block sizes from 1 to 4096, including odd ones.
const Case cases[] = {
    { 22050.0, 2, { 1, 1, 2, 3, 17, 64 } },
    { 44100.0, 1, { 5, 512, 1, 33 } },
    { 48000.0, 2, { 512, 511, 1, 7, 128 } },
    { 96000.0, 3, { 1, 4, 64, 300 } },
    { 192000.0, 2, { 4096, 1, 13 } },
};
} // namespace

TEST (StereoIir, BiquadCascadeMatchesJuceFiltersBitForBit)
{
    for (const auto& c : cases)
        expectSameAsJuce<3, true> (c, randomBiquad);
}

TEST (StereoIir, FirstOrderCascadeMatchesJuceFiltersBitForBit)
{
    for (const auto& c : cases)
        expectSameAsJuce<2, false> (c, randomFirstOrder);
}

// The raw JUCE coefficients come in the order b0, b1, b2, a1, a2. The cascade's normalised values
// must match each one bit for bit.
TEST (StereoIir, CoefficientsAreNormalisedLikeJuces)
{
    const auto values = ArrayCoeffs::makePeakFilter (48000.0, 1234.0f, 0.73f, 2.5f);
    juce::dsp::IIR::Coefficients<float> juceCoefficients (values);
    const auto ours = vxfx::BiquadCoefficients::fromArray (values);
    const auto* raw = juceCoefficients.getRawCoefficients();
    const float mine[] = { ours.b0, ours.b1, ours.b2, ours.a1, ours.a2 };

    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (sameBits (mine[i], raw[i])) << i;
}
