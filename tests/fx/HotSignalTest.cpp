// Hot and damaged signals: a drive fed far beyond full scale, a float file at the float limit, and
// non-finite values caught inside a node's memory.
#include <gtest/gtest.h>

#include "NodeRenderHelpers.h"
#include "engine/SampleLoader.h"
#include "fx/Vandra_MainOutProc.h"
#include "fx/VxFxNode_3BandEQ.h"
#include "fx/VxFxNode_Comp.h"
#include "fx/VxFxNode_Delay.h"
#include "fx/VxFxNode_Drive.h"
#include "fx/VxFxNode_Lofi.h"
#include "fx/VxFxNode_ModFX.h"
#include "fx/VxFxNode_Reverb.h"
#include "fx/vxFxMainEngine.h"

#include <functional>
#include <limits>

using namespace noderender;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480;

// The shaper's largest output for a drive value: 2 max|f| / f(c) times the output trim, with f the fast
// sine over one period (what the shaper sees once its argument is wrapped).
double driveBound (float v)
{
    double maxApprox = 0.0;
    for (int i = -2000; i <= 2000; ++i)
    {
        const auto x = (float) (juce::MathConstants<double>::pi * i / 2000.0);
        maxApprox = juce::jmax (maxApprox, (double) std::abs (juce::dsp::FastMathApproximations::sin (x)));
    }

    const double d = 1.0 + 29.0 * std::pow ((double) v, 1.3);
    const double a = d * juce::MathConstants<double>::pi / 10.0;
    const double c = juce::jlimit (0.01, juce::MathConstants<double>::halfPi, a);
    return 2.0 * maxApprox / (double) juce::dsp::FastMathApproximations::sin ((float) c) * (1.0 - 0.5 * v);
}

// A 1 kHz sine (plus a little 3.3 kHz) whose peak rises linearly from 0 to `peak` over the buffer.
juce::AudioBuffer<float> rampedSine (int numSamples, float peak)
{
    juce::AudioBuffer<float> b (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto env = peak * (float) i / (float) (numSamples - 1);
        const auto t = (double) i / rate;
        const auto x = env * (float) (0.8 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t)
                                      + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 3300.0 * t));
        b.setSample (0, i, x);
        b.setSample (1, i, -x);
    }
    return b;
}

// The loudest 10 ms window's peak (a burst anywhere shows here).
float loudestWindow (const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int start = 0; start < b.getNumSamples(); start += 480)
        for (int c = 0; c < b.getNumChannels(); ++c)
            worst = juce::jmax (worst, b.getMagnitude (c, start, juce::jmin (480, b.getNumSamples() - start)));
    return worst;
}

void setEngineParam (vxFxMainEngine& engine, const juce::String& id, float v)
{
    engine.fxChainParameterChanged (id, v);
}

// The effect engine in its default order with `ids` set, then the output stage at +12 dB.
struct FullChain
{
    explicit FullChain (bool limiter)
    {
        out.parameterChanged ("out_gain", 12.0f);
        out.parameterChanged ("out_limit", limiter ? 1.0f : 0.0f);
        engine.prepareFxEngine (rate, blockSize);
        out.prepareToPlay (rate, blockSize);
    }

    void render (juce::AudioBuffer<float>& b)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < b.getNumSamples(); start += blockSize)
        {
            const int n = juce::jmin (blockSize, b.getNumSamples() - start);
            juce::AudioBuffer<float> piece (b.getArrayOfWritePointers(), 2, start, n);
            juce::dsp::AudioBlock<float> block (piece);
            engine.processFxEngine (block, midi, 120.0, false);
            out.processBlock (piece, midi);
        }
    }

    vxFxMainEngine engine;
    Vandra_MainOutProc out;
};

// Every node on with every gain, feedback and decay at full.
void everyEffectAtFull (vxFxMainEngine& engine)
{
    for (const char* id : { "fx_eq_onoff", "fx_eq_logain", "fx_eq_midgain", "fx_eq_higain", "fx_comp_onoff",
                            "fx_comp_gain", "fx_lofi_onoff", "fx_lofi_gain", "fx_drive_onoff", "fx_drive_drive",
                            "fx_comb_onoff", "fx_comb_fb", "fx_delay_onoff", "fx_delay_fb", "fx_delay_fbx",
                            "fx_delay_gain", "fx_rev_onoff", "fx_rev_dec", "fx_rev_gain" })
        setEngineParam (engine, id, 1.0f);
}

bool writeFloatWav (const juce::File& f, const juce::AudioBuffer<float>& buf, double fileRate)
{
    f.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (f);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), fileRate, 2, 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (buf, 0, buf.getNumSamples());
}
} // namespace

// A hot input folds back like a sine instead of leaving the fast sine's range: the node's output stays
// within the shaper's own bound at every drive setting while the input rises to a peak of 8.
TEST (HotSignal, DriveNodeStaysBoundedForInputsUpToPeak8)
{
    for (float v : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        SCOPED_TRACE (testing::Message() << "drive " << v);
        VxFxNode_Drive node;
        setParam (node, "fx_drive_drive", v);
        node.prepareToPlay (rate, blockSize);

        auto b = rampedSine ((int) rate * 2, 8.0f);
        render (node, b, blockSize);

        ASSERT_TRUE (allFinite (b));
        // The filters after the shaper may overshoot a little; a fast sine run outside its period gave
        // 16 to 31 dB more.
        EXPECT_LT (loudestWindow (b), 1.5 * driveBound (v));
    }
}

// Through the default order with the EQ, compressor and lo-fi gains at full, the drive on and the output
// stage at +12 dB with the limiter off: what leaves is the drive's bound times the output gain.
TEST (HotSignal, DefaultChainWithEveryGainAtFullStaysBounded)
{
    for (float v : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (testing::Message() << "drive " << v);
        FullChain chain (false);
        for (const char* id : { "fx_eq_onoff", "fx_eq_logain", "fx_eq_midgain", "fx_eq_higain", "fx_comp_onoff",
                                "fx_comp_gain", "fx_lofi_onoff", "fx_lofi_gain", "fx_drive_onoff" })
            setEngineParam (chain.engine, id, 1.0f);
        setEngineParam (chain.engine, "fx_drive_drive", v);

        auto b = rampedSine ((int) rate * 2, 8.0f);
        chain.render (b);

        ASSERT_TRUE (allFinite (b));
        EXPECT_LT (loudestWindow (b), 1.5 * driveBound (v) * juce::Decibels::decibelsToGain (12.0));
    }
}

// A readable float file at plus and minus 3.4e38 is kept to a finite bound when decoded (at the file's own
// rate and resampled), and played through every effect at full and +12 dB it never gives NaN or infinity.
TEST (HotSignal, FloatFileAtTheFloatLimitStaysFiniteThroughEveryEffect)
{
    const auto folder = juce::File::createTempFile ("vandra-hot");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("limit.wav");

    const float big = 3.4e38f;
    juce::AudioBuffer<float> source (2, 24000);
    for (int i = 0; i < source.getNumSamples(); ++i)
    {
        const auto x = ((i / 7) % 2 == 0 ? big : -big);
        source.setSample (0, i, i % 5 == 0 ? 0.5f : x);
        source.setSample (1, i, -x);
    }
    ASSERT_TRUE (writeFloatWav (file, source, 48000.0));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    {
        // The file really holds the float limit.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> raw (2, 100);
        reader->read (&raw, 0, 100, 0, true, true);
        ASSERT_GT (raw.getMagnitude (0, 100), 1.0e38f);
    }

    for (double engineRate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (engineRate);
        juce::AudioBuffer<float> decoded;
        ASSERT_EQ (SampleLoader::decodeFile (formats, file, engineRate, decoded), SampleLoader::Result::loaded);
        ASSERT_TRUE (allFinite (decoded));
        EXPECT_LE (decoded.getMagnitude (0, decoded.getNumSamples()), 64.5f);
        // Loud float samples keep their sign and stay far above full scale.
        EXPECT_GT (decoded.getMagnitude (1, 0, decoded.getNumSamples()), 32.0f);

        for (bool limiter : { false, true })
        {
            FullChain chain (limiter);
            everyEffectAtFull (chain.engine);

            juce::AudioBuffer<float> b (2, (int) rate * 3);
            b.clear();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < b.getNumSamples(); ++i)
                    b.setSample (c, i, decoded.getSample (c, i % decoded.getNumSamples()));
            // Half a second of silence after it.
            b.clear ((int) rate * 5 / 2, (int) rate / 2);
            chain.render (b);
            EXPECT_TRUE (allFinite (b)) << "limiter " << limiter;
        }
    }
    folder.deleteRecursively();
}

namespace
{
struct NodeCase
{
    const char* name;
    std::function<std::unique_ptr<OrletProcBase>()> make;
    std::vector<std::pair<const char*, float>> params;
};

std::vector<NodeCase> nodesWithMemory()
{
    return {
        { "eq", [] { return std::make_unique<VxFxNode_3BandEQ>(); }, { { "fx_eq_logain", 0.9f }, { "fx_eq_higain", 0.2f } } },
        { "comp", [] { return std::make_unique<VxFxNode_Comp>(); }, { { "fx_comp_thresh", 0.2f } } },
        { "lofi", [] { return std::make_unique<VxFxNode_Lofi>(); }, { { "fx_lofi_mode", 0.5f } } },
        { "drive", [] { return std::make_unique<VxFxNode_Drive>(); }, { { "fx_drive_hp", 0.5f }, { "fx_drive_lp", 0.5f } } },
        { "comb", [] { return std::make_unique<VxFxNode_ModFX>(); }, { { "fx_comb_fb", 1.0f } } },
        { "delay", [] { return std::make_unique<VxFxNode_Delay>(); }, { { "fx_delay_fb", 1.0f } } },
        { "reverb", [] { return std::make_unique<VxFxNode_Reverb>(); }, { { "fx_rev_dec", 1.0f }, { "fx_rev_mix", 1.0f } } },
    };
}
} // namespace

// A NaN or infinity that reaches a node's memory (lines, filter and envelope states) is gone one block
// later: that block is silent, the following ones are finite, silence stays silent and sound still passes.
TEST (HotSignal, NonFiniteStateIsGoneOneBlockLater)
{
    const float poisons[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() };

    for (const auto& nc : nodesWithMemory())
    {
        for (float poison : poisons)
        {
            SCOPED_TRACE (testing::Message() << nc.name << " " << poison);
            auto node = nc.make();
            for (const auto& [id, v] : nc.params)
                setParam (*node, id, v);
            node->prepareToPlay (rate, blockSize);

            auto sound = makeBuffer (2, blockSize * 20);
            fillNoise (sound, 0.5f, 3);
            render (*node, sound, blockSize);

            // One block carrying the poison in both channels reaches every state the input feeds.
            auto bad = makeBuffer (2, blockSize);
            fillNoise (bad, 0.5f, 4);
            bad.setSample (0, 100, poison);
            bad.setSample (1, 200, poison);
            render (*node, bad, blockSize);

            // From the next block on: finite, and silence in gives silence out (nothing of the poison or of
            // the tail it broke remains; an infinity the drive's bounded shaper absorbed only leaves its
            // filters' short tail).
            auto silence = makeBuffer (2, (int) rate * 2);
            render (*node, silence, blockSize);
            EXPECT_TRUE (allFinite (silence));
            const int lastSecond = (int) rate;
            EXPECT_LT (energy (silence, 0, lastSecond, silence.getNumSamples())
                           + energy (silence, 1, lastSecond, silence.getNumSamples()), 1.0e-10);

            // And the node still plays.
            auto after = makeBuffer (2, blockSize * 40);
            fillNoise (after, 0.5f, 5);
            render (*node, after, blockSize);
            EXPECT_TRUE (allFinite (after));
            EXPECT_GT (energy (after, 0, blockSize * 20, blockSize * 40), 1.0) << "the node went silent for good";
        }
    }
}
