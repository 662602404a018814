/*
 * Tests the effect chain and the engine built on it, mostly through spy nodes whose output shows
 * what the chain did with them. The chain tests cover the on/off cross-fades and their
 * rate-dependent length, resets of off nodes, the processing order, tempo and restart forwarding,
 * node insertion, deferred resets and the splitting of large blocks. The engine tests cover its
 * seven nodes and parameter routing, order strings that take effect at the next block, and the
 * master bypass fade. The last test runs message-thread writers against a live audio thread.
 */
#include <gtest/gtest.h>
#include <thread>
#include "FxTestHelpers.h"
#include "fx/VxProcChain.h"
#include "fx/vxFxMainEngine.h"

using fxtest::SpyNode;

namespace
{
// A bare chain of seven spy nodes; node k computes y * 10 + (k + 1), so the output of a zero input
// spells the processing order in decimal digits.
struct SpyChain
{
    // Each spy is appended with index -1, so slot k holds spies[k]; the array keeps the same
    // pointers so tests can read what each node saw.
    SpyChain()
    {
        for (int k = 0; k < VxProcChain::numNodes; ++k)
        {
            // Scale 10 and offset k + 1: with every node on and a zero input the default order
            // gives 1, 12, 123 and so on up to 1234567, which a float holds exactly because it is
            // below 2^24.
            spies[(size_t) k] = new SpyNode (10.0f, (float) (k + 1));
            chain.addNode (spies[(size_t) k], -1);
        }
    }

    void prepare (double rate, int block)
    {
        chain.prepareToPlay (rate, block);
        buffer.setSize (2, block);
    }

    // Runs one block of a constant input and returns channel 0.
    const float* run (float input, int n, double bpm = 120.0, bool clear = false)
    {
        // avoidReallocating keeps the existing memory when n shrinks; the old contents are not
        // kept, but the fill below overwrites every sample anyway.
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), input, n);
        juce::dsp::AudioBlock<float> block (buffer);
        // bpm and clear go straight to the chain, which the tempo and restart tests rely on.
        chain.processBlock (block, midi, bpm, clear);
        // The pointer is valid only until the next run resizes or refills the buffer.
        return buffer.getReadPointer (0);
    }

    VxProcChain chain;
    std::array<SpyNode*, VxProcChain::numNodes> spies {};
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
} // namespace

// A plain base node starts at 120 BPM with a 10 kHz, 512-sample default spec, and both
// processBlock and process leave distinct ramps on both channels untouched.
TEST (OrletProcBase, BareNodeLeavesAudioAndStoresTempo)
{
    OrletProcBase node;
    EXPECT_FLOAT_EQ (node.bpm, 120.0f);
    EXPECT_DOUBLE_EQ (node.spec.sampleRate, 10000.0);
    EXPECT_EQ (node.spec.maximumBlockSize, 512u);
    node.setBpm (97.5f);
    EXPECT_FLOAT_EQ (node.bpm, 97.5f);

    juce::AudioBuffer<float> buf (2, 16);
    for (int i = 0; i < 16; ++i)
    {
        buf.setSample (0, i, (float) i);
        buf.setSample (1, i, (float) -i);
    }
    juce::dsp::AudioBlock<float> block (buf);
    juce::MidiBuffer midi;
    node.processBlock (block, midi);
    node.process (juce::dsp::ProcessContextReplacing<float> (block));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (buf.getSample (0, i), (float) i);
        EXPECT_EQ (buf.getSample (1, i), (float) -i);
    }
}

TEST (OrletProcBase, FloatParameterReportsValueInItsOwnRange)
{
    SpyNode node;
    // Index 1 is the spy's mode parameter, whose own range is not 0..1: a normalised 0.5 is
    // reported as about 2.
    auto* mode = node.getParameters()[1];
    mode->setValueNotifyingHost (0.5f);
    EXPECT_EQ (node.lastId, "spy_mode");
    EXPECT_NEAR (node.lastValue, 1.99995f, 1e-5f);
    // 1.5 lies outside the normalised range but is not clamped: the reported value doubles with
    // it, about 4 against about 2.
    mode->setValueNotifyingHost (1.5f);
    EXPECT_NEAR (node.lastValue, 3.9999f, 1e-6f);
}

TEST (VxProcChain, RampStepsFollowTheRate)
{
    // The fade length grows with the rate, twice the rate giving twice the steps (19 at 48 kHz, 38
    // at 96 kHz, 76 at 192 kHz), and falls to 0 steps, an immediate switch, at 2500 and 2000 Hz.
    const std::pair<double, int> cases[] = { { 44100.0, 17 }, { 48000.0, 19 }, { 96000.0, 38 }, { 22050.0, 8 },
                                             { 192000.0, 76 }, { 2500.0, 0 }, { 2000.0, 0 } };
    for (const auto& [rate, steps] : cases)
        EXPECT_EQ (VxProcChain::rampStepsFor (rate), steps) << rate;
}

TEST (VxProcChain, SwitchingOnCrossFadesOverTheRampThenStaysWet)
{
    for (const auto& [rate, steps] : { std::pair { 44100.0, 17 }, std::pair { 48000.0, 19 }, std::pair { 96000.0, 38 } })
    {
        VxProcChain chain;
        auto* inv = new SpyNode (-1.0f, 0.0f); // wet = -dry
        chain.addNode (inv, -1);
        chain.prepareToPlay (rate, 128);

        juce::AudioBuffer<float> buf (2, 128);
        juce::MidiBuffer midi;
        juce::dsp::AudioBlock<float> block (buf);

        // Only the target is set here; the fade starts in the next processBlock.
        chain.setOnOffTarget (0, 1.0f);
        buf.clear();
        block.fill (1.0f);
        chain.processBlock (block, midi, 120.0, false);
        // g runs (k + 1) / steps: out = 1 - 2 g, a straight line from dry to wet.
        for (int i = 0; i < 128; ++i)
        {
            // At 44.1 kHz with 17 steps, sample 0 has g = 1/17 and reads 1 - 2/17 ≈ 0.882, sample
            // 16 reaches g = 1 and reads -1, and every later sample stays -1.
            const auto g = i < steps ? (float) (i + 1) / (float) steps : 1.0f;
            EXPECT_NEAR (buf.getSample (0, i), 1.0f - 2.0f * g, 1e-5f) << rate << " " << i;
            // Both channels get exactly the same gain.
            EXPECT_EQ (buf.getSample (1, i), buf.getSample (0, i));
        }

        // Switching off: back to dry over the same length, and the rest of the block is dry, not silent.
        chain.setOnOffTarget (0, 0.0f);
        // The previous block was processed in place, so the input must be refilled with ones.
        block.fill (1.0f);
        chain.processBlock (block, midi, 120.0, false);
        for (int i = 0; i < 128; ++i)
        {
            const auto g = i < steps ? 1.0f - (float) (i + 1) / (float) steps : 0.0f;
            EXPECT_NEAR (buf.getSample (0, i), 1.0f - 2.0f * g, 1e-5f) << rate << " " << i;
        }
    }
}

TEST (VxProcChain, SwitchingIsClickFreeOnASine)
{
    VxProcChain chain;
    chain.addNode (new SpyNode (-1.0f, 0.0f), -1);
    chain.prepareToPlay (44100.0, 512);
    juce::MidiBuffer midi;

    const auto input = fxtest::sine (512 * 8, 110.0, 44100.0, 0.9f);
    std::vector<float> out;
    for (int b = 0; b < 8; ++b)
    {
        // Two fades, on at block 2 and off at block 5; each completes inside one 512-sample block
        // because 17 steps is far shorter.
        if (b == 2)
            chain.setOnOffTarget (0, 1.0f);
        if (b == 5)
            chain.setOnOffTarget (0, 0.0f);
        // A fresh buffer per block takes both channels from the same slice of one continuous sine,
        // so any jump at a block edge comes from the chain.
        juce::AudioBuffer<float> buf (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            buf.copyFrom (ch, 0, input.data() + b * 512, 512);
        juce::dsp::AudioBlock<float> block (buf);
        chain.processBlock (block, midi, 120.0, false);
        out.insert (out.end(), buf.getReadPointer (0), buf.getReadPointer (0) + 512);
    }

    // A hard switch would jump by up to 1.8; the fade bounds the step to 2 x 0.9 / 17 plus the sine's own slope.
    const auto slope = 0.9f * juce::MathConstants<float>::twoPi * 110.0f / 44100.0f;
    // Numbers: 1.8 / 17 ≈ 0.106 from the fade, plus 0.9 · 2π · 110 / 44100 ≈ 0.0141 from the sine,
    // plus 1e-4 of float slack.
    EXPECT_LT (fxtest::maxJump (out.data(), (int) out.size()), 2.0f * 0.9f / 17.0f + slope + 1e-4f);
}

TEST (VxProcChain, ImmediateSwitchAtLowRates)
{
    VxProcChain chain;
    chain.addNode (new SpyNode (-1.0f, 0.0f), -1);
    chain.prepareToPlay (2400.0, 32);
    chain.setOnOffTarget (0, 1.0f);
    juce::AudioBuffer<float> buf (2, 32);
    juce::dsp::AudioBlock<float> block (buf);
    block.fill (1.0f);
    juce::MidiBuffer midi;
    chain.processBlock (block, midi, 120.0, false);
    // At 2400 Hz the very first sample is already fully inverted: there is no fade at all.
    EXPECT_EQ (buf.getSample (0, 0), -1.0f);
}

TEST (VxProcChain, OffNodesAreResetOncePerChange)
{
    SpyChain sc;
    sc.prepare (44100.0, 64);
    // Two blocks yet one reset per spy: the first block resets every node because each starts off,
    // and an unchanged state triggers nothing more.
    sc.run (0.0f, 64);
    sc.run (0.0f, 64);
    for (auto* s : sc.spies)
        EXPECT_EQ (s->resets.load(), 1);

    // Setting the value it already has still marks the node; the reset happens because it is off.
    sc.chain.setOnOffTarget (3, 0.0f);
    sc.run (0.0f, 64);
    // Only the marked node is reset; its neighbour keeps a count of 1.
    EXPECT_EQ (sc.spies[3]->resets.load(), 2);
    EXPECT_EQ (sc.spies[2]->resets.load(), 1);

    // A node that is on is not reset; once switched off and faded out, it is reset once.
    sc.chain.setOnOffTarget (1, 1.0f);
    sc.run (0.0f, 64);
    sc.run (0.0f, 64);
    // Two blocks with node 1 on leave its count at 1.
    EXPECT_EQ (sc.spies[1]->resets.load(), 1);
    sc.chain.setOnOffTarget (1, 0.0f);
    sc.run (0.0f, 64);
    sc.run (0.0f, 64);
    sc.run (0.0f, 64);
    // Three blocks after switching off: the 17-step fade-out fits inside the first 64 samples, and
    // the count still rises by exactly one across all three.
    EXPECT_EQ (sc.spies[1]->resets.load(), 2);
}

TEST (VxProcChain, OrderDecidesTheProcessingSequence)
{
    SpyChain sc;
    sc.prepare (44100.0, 64);
    for (int k = 0; k < VxProcChain::numNodes; ++k)
        sc.chain.setOnOffTarget (k, 1.0f);
    sc.run (0.0f, 64); // ramps settle

    // Sample 10 comes after settled ramps, so every digit is present and exact.
    EXPECT_EQ (sc.run (0.0f, 64)[10], 1234567.0f);
    // order lists slot indices in processing sequence; assigning it directly takes effect at the
    // next run.
    sc.chain.order = { 6, 5, 4, 3, 2, 1, 0 };
    EXPECT_EQ (sc.run (0.0f, 64)[10], 7654321.0f);
    sc.chain.order = { 2, 0, 6, 1, 5, 3, 4 };
    // Trace: node 2 gives 3, node 0 makes 31, node 6 makes 317, then 3172, 31726, 317264, 3172645.
    EXPECT_EQ (sc.run (0.0f, 64)[10], 3172645.0f);
}

TEST (VxProcChain, TempoReachesOnlyTheDelayAndOnlyWhenItChanges)
{
    SpyChain sc;
    sc.prepare (44100.0, 32);
    sc.run (0.0f, 32, 120.0);
    EXPECT_EQ (sc.spies[5]->bpmCalls, 1); // the first block always counts as a change
    EXPECT_FLOAT_EQ (sc.spies[5]->bpm, 120.0f);
    // The same tempo again sends nothing.
    sc.run (0.0f, 32, 120.0);
    EXPECT_EQ (sc.spies[5]->bpmCalls, 1);
    // A new value is forwarded once, carrying that value.
    sc.run (0.0f, 32, 133.5);
    EXPECT_EQ (sc.spies[5]->bpmCalls, 2);
    EXPECT_FLOAT_EQ (sc.spies[5]->bpm, 133.5f);
    for (int k = 0; k < VxProcChain::numNodes; ++k)
    {
        if (k != 5)
        {
            EXPECT_EQ (sc.spies[(size_t) k]->bpmCalls, 0);
        }
    }
}

TEST (VxProcChain, RestartClearsCombDelayAndReverbEvenWhenOff)
{
    SpyChain sc;
    sc.prepare (44100.0, 32);
    // A block with the restart flag clears slots 4, 5 and 6 once each, even though no node was
    // switched on, and leaves the other slots alone.
    sc.run (0.0f, 32, 120.0, true);
    const int expected[] = { 0, 0, 0, 0, 1, 1, 1 };
    for (int k = 0; k < VxProcChain::numNodes; ++k)
        EXPECT_EQ (sc.spies[(size_t) k]->clears, expected[k]) << k;
    // Without the flag no further clear follows.
    sc.run (0.0f, 32, 120.0, false);
    EXPECT_EQ (sc.spies[4]->clears, 1);
}

TEST (VxProcChain, AddNodeInsertsOrAppends)
{
    VxProcChain chain;
    auto* a = new SpyNode();
    auto* b = new SpyNode();
    auto* c = new SpyNode();
    auto* d = new SpyNode();
    auto* e = new SpyNode();
    chain.addNode (a, -1);
    chain.addNode (b, -1);
    chain.addNode (c, 99);
    chain.addNode (d, 2);
    chain.addNode (e, 0);
    // Trace: a, b gives [a, b]; c at 99 is past the end and appended, [a, b, c]; d at 2 goes
    // before c, [a, b, d, c]; e at 0 goes first, [e, a, b, d, c].
    ASSERT_EQ (chain.getNumNodes(), 5);
    EXPECT_EQ (chain.getNodeProcessor (0), e);
    EXPECT_EQ (chain.getNodeProcessor (1), a);
    EXPECT_EQ (chain.getNodeProcessor (2), b);
    EXPECT_EQ (chain.getNodeProcessor (3), d);
    EXPECT_EQ (chain.getNodeProcessor (4), c);
    // Indices past the end or negative give nullptr.
    EXPECT_EQ (chain.getNodeProcessor (5), nullptr);
    EXPECT_EQ (chain.getNodeProcessor (-1), nullptr);
}

TEST (VxProcChain, ResetFromAnotherThreadRunsAtTheNextBlockStart)
{
    SpyChain sc;
    sc.prepare (44100.0, 32);
    sc.run (0.0f, 32);
    const auto before = sc.spies[0]->resets.load();

    // The other thread is joined before the checks so its call has finished; reset() only marks a
    // pending reset and touches no node.
    std::thread other ([&] { sc.chain.reset(); });
    other.join();
    EXPECT_TRUE (sc.chain.isResetPending());
    EXPECT_EQ (sc.spies[0]->resets.load(), before);

    // The next block start carries out the pending reset on every node exactly once and clears the
    // flag.
    sc.run (0.0f, 32);
    EXPECT_FALSE (sc.chain.isResetPending());
    for (auto* s : sc.spies)
        EXPECT_EQ (s->resets.load(), before + 1);
}

TEST (VxProcChain, LargerBlocksThanPreparedRunInPieces)
{
    SpyChain sc;
    sc.prepare (44100.0, 600);
    // The buffer keeps its 600-sample size from the first prepare; only the chain is prepared
    // again.
    sc.chain.prepareToPlay (44100.0, 64); // nodes now expect at most 512-sample pieces (the chain's floor)
    for (int k = 0; k < VxProcChain::numNodes; ++k)
        sc.chain.setOnOffTarget (k, 1.0f);

    // 5000 samples is more than nine times the 512 limit, so the block must run in several pieces,
    // yet each spy must see every sample exactly once.
    const auto* out = sc.run (0.0f, 5000);
    for (auto* s : sc.spies)
    {
        EXPECT_LE (s->maxChunk, 512);
        EXPECT_EQ (s->samplesSeen, 5000);
    }
    // The fades end within the first piece, so the last sample carries every digit in default
    // order.
    EXPECT_EQ (out[4999], 1234567.0f);
}

//==============================================================================
namespace
{
// The effect engine with a known node put in front of the real ones: node 0 inverts the signal.
struct EngineWithSpy
{
    EngineWithSpy (double rate, int block)
    {
        spy = new SpyNode (-1.0f, 0.0f);
        // The spy is inserted at slot 0 before prepareFxEngine, so it is prepared along with the
        // engine's own nodes and runs first in the default order.
        engine.chain.addNode (spy, 0);
        engine.prepareFxEngine (rate, block);
        engine.chain.setOnOffTarget (0, 1.0f);
        // The settling block lets the spy's fade complete before any test reads output.
        run (block, 0.5f); // settle the node's own fade
    }

    const float* run (int n, float input = 1.0f, double bpm = 120.0, bool restarted = false)
    {
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), input, n);
        juce::dsp::AudioBlock<float> block (buffer);
        // bpm and restarted pass straight to processFxEngine; input fills both channels.
        engine.processFxEngine (block, midi, bpm, restarted);
        return buffer.getReadPointer (0);
    }

    vxFxMainEngine engine;
    SpyNode* spy = nullptr;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
} // namespace

TEST (vxFxMainEngine, BuildsSevenNodesAndTheDefaultOrder)
{
    vxFxMainEngine engine;
    EXPECT_EQ (engine.chain.getNumNodes(), 7);
    // The order text is 1-based, while chain.order holds 0-based slot indices.
    EXPECT_EQ (engine.fxOrder.toString(), "TB:1 2 3 4 5 6 7");
    EXPECT_EQ (engine.chain.order, (std::array<int, 7> { 0, 1, 2, 3, 4, 5, 6 }));
    EXPECT_FLOAT_EQ (engine.fxBypassGain.getCurrentValue(), 1.0f);
    // Parameter counts per node, 53 in all; each paramIds list has as many entries as its node has
    // parameters.
    const int counts[] = { 7, 7, 7, 5, 9, 11, 7 };
    int total = 0;
    for (int k = 0; k < 7; ++k)
    {
        EXPECT_EQ (engine.chain.getNodeProcessor (k)->getParameters().size(), counts[k]) << k;
        EXPECT_EQ (engine.paramIds[(size_t) k].size(), counts[k]);
        total += engine.paramIds[(size_t) k].size();
    }
    EXPECT_EQ (total, 53);
}

TEST (vxFxMainEngine, EveryEffectParameterReachesItsNode)
{
    vxFxMainEngine engine;
    int reached = 0;
    for (int k = 0; k < 7; ++k)
    {
        auto* node = engine.chain.getNodeProcessor (k);
        for (int i = 0; i < engine.paramIds[(size_t) k].size(); ++i)
        {
            const auto& id = engine.paramIds[(size_t) k][i];
            // The i-th ID in a node's list must name that node's i-th parameter.
            auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (node->getParameters()[i]);
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (p->paramID, id) << "node " << k << " index " << i;

            // A different value per index, so a change routed to the wrong parameter would show.
            const auto v = 0.123f + 0.01f * (float) i;
            engine.fxChainParameterChanged (id, v);
            EXPECT_NEAR (p->getValue(), v, 1e-6f) << id;
            ++reached;
        }
    }
    EXPECT_EQ (reached, 53);

    // IDs outside the lists change nothing.
    std::vector<float> before;
    for (int k = 0; k < 7; ++k)
        for (auto* p : engine.chain.getNodeProcessor (k)->getParameters())
            before.push_back (p->getValue());
    // Near misses (a bare prefix, an extra letter, an empty ID) and IDs from outside the effect
    // lists.
    for (auto* id : { "out_width", "out_gain", "seq_speed", "fx_", "fx_rev_mixx", "" })
        engine.fxChainParameterChanged (id, 0.9f);
    size_t n = 0;
    for (int k = 0; k < 7; ++k)
        for (auto* p : engine.chain.getNodeProcessor (k)->getParameters())
            EXPECT_EQ (p->getValue(), before[n++]);
}

TEST (vxFxMainEngine, OnOffParametersDriveTheNodeRamps)
{
    vxFxMainEngine engine;
    engine.prepareFxEngine (44100.0, 64);
    juce::AudioBuffer<float> buf (2, 64);
    juce::dsp::AudioBlock<float> block (buf);
    juce::MidiBuffer midi;
    engine.processFxEngine (block, midi, 120.0, false); // first block: all nodes off and reset once
    EXPECT_FALSE (engine.chain.needsResetFlag (5));

    // Switching the delay on marks slot 5 at once, before any block runs.
    engine.fxChainParameterChanged ("fx_delay_onoff", 1.0f);
    EXPECT_TRUE (engine.chain.needsResetFlag (5));
    engine.processFxEngine (block, midi, 120.0, false);
    // 64 samples outlast the 17-step fade at 44.1 kHz, so slot 5 is fully on while slot 4 stays
    // off.
    EXPECT_FLOAT_EQ (engine.chain.getOnOffGain (5), 1.0f);
    EXPECT_FLOAT_EQ (engine.chain.getOnOffGain (4), 0.0f);
}

TEST (vxFxMainEngine, EffectOrderStringsTable)
{
    using O = std::array<int, 7>;
    const O start { 6, 5, 4, 3, 2, 1, 0 };
    struct Case
    {
        const char* text;
        bool accepted;
        O order;
    };
    // An accepted string is TB: followed by the digits 1 to 7, each exactly once, separated by
    // single spaces; digit d names slot d - 1, so "TB:3 1 7 2 6 4 5" gives { 2, 0, 6, 1, 5, 3, 4
    // }.
    const Case cases[] = {
        { "TB:1 2 3 4 5 6 7", true, { 0, 1, 2, 3, 4, 5, 6 } },
        { "TB:3 1 7 2 6 4 5", true, { 2, 0, 6, 1, 5, 3, 4 } },
        { "TB:7 6 5 4 3 2 1", true, { 6, 5, 4, 3, 2, 1, 0 } },
        { "TB:1 2 3 4 5 6 6", false, start },   // duplicate
        { "TB:1 2 3 4 5 6 7 1", false, start }, // eight entries
        { "TB:1 2 3 4 5 6", false, start },     // six
        { "TB:0 1 2 3 4 5 6", false, start },   // 0
        { "TB:1 2 3 4 5 6 8", false, start },   // 8
        { "TB:-1 2 3 4 5 6 7", false, start },
        { "", false, start },
        { "TB:", false, start },
        { "garbage", false, start },
        { "XX:1 2 3 4 5 6 7", false, start },   // wrong prefix
        { "TB:1 2 3 4 5 6 7x", false, start },
        { "TB:1  2 3 4 5 6 7", false, start },  // empty token
        { "TB:12 3 4 5 6 7 1", false, start },
    };

    for (const auto& c : cases)
    {
        vxFxMainEngine engine;
        // Each case starts from the reversed order, applied by one block so that chain.order
        // equals start.
        engine.fxOrderChanged ("TB:7 6 5 4 3 2 1");
        juce::AudioBuffer<float> buf (2, 16);
        juce::dsp::AudioBlock<float> block (buf);
        juce::MidiBuffer midi;
        engine.processFxEngine (block, midi, 120.0, false);
        ASSERT_EQ (engine.chain.order, start);

        // fxOrderChanged only stores the text and raises orderChanged when the string is accepted;
        // a rejected string leaves both the stored text and the flag as they were.
        engine.fxOrderChanged (c.text);
        EXPECT_EQ (engine.orderChanged.load(), c.accepted) << c.text;
        EXPECT_EQ (engine.fxOrder.toString(), c.accepted ? juce::String (c.text) : juce::String ("TB:7 6 5 4 3 2 1"))
            << c.text;
        // The new order is taken over at the next block.
        EXPECT_EQ (engine.chain.order, start);
        // The block applies an accepted order and lowers the flag; after a rejection the order
        // stays at start.
        engine.processFxEngine (block, midi, 120.0, false);
        EXPECT_EQ (engine.chain.order, c.order) << c.text;
        EXPECT_FALSE (engine.orderChanged.load());
    }
}

TEST (vxFxMainEngine, MasterBypassCrossFadesAndResetsTheChainOnce)
{
    EngineWithSpy e (44100.0, 64);
    EXPECT_EQ (e.run (64)[10], -1.0f); // chain on: inverted
    const auto resetsBefore = e.spy->resets.load();

    e.engine.fxBypassGain.setTargetValue (0.0f); // "out_fxbyp" 1
    // The fade to dry runs over 17 samples at 44.1 kHz, the same length as the chain's node ramp.
    const auto* out = e.run (64);
    // g falls 1 - (k + 1) / 17; out = dry + g (wet - dry) = 1 - 2 g, then the dry signal at full level.
    for (int i = 0; i < 64; ++i)
    {
        const auto g = i < 17 ? 1.0f - (float) (i + 1) / 17.0f : 0.0f;
        EXPECT_NEAR (out[i], 1.0f - 2.0f * g, 1e-5f) << i;
    }
    // Once fully bypassed, the chain is reset exactly once and marked inactive.
    EXPECT_EQ (e.spy->resets.load(), resetsBefore + 1);
    EXPECT_FALSE (e.engine.fxActive.load());

    // Skipped from now on; no more resets.
    const auto processed = e.spy->processCalls;
    // While bypassed, the block passes through untouched and the spy's process count stops rising.
    out = e.run (64, 0.25f);
    EXPECT_EQ (out[0], 0.25f);
    EXPECT_EQ (out[63], 0.25f);
    e.run (64);
    EXPECT_EQ (e.spy->processCalls, processed);
    EXPECT_EQ (e.spy->resets.load(), resetsBefore + 1);

    // Bypass off: the chain runs again, fading in.
    e.engine.fxBypassGain.setTargetValue (1.0f);
    // Raising the target makes the chain active again in the same block, fading the wet signal in
    // from sample 0.
    out = e.run (64);
    EXPECT_TRUE (e.engine.fxActive.load());
    for (int i = 0; i < 64; ++i)
    {
        const auto g = i < 17 ? (float) (i + 1) / 17.0f : 1.0f;
        EXPECT_NEAR (out[i], 1.0f - 2.0f * g, 1e-5f) << i;
    }
}

TEST (vxFxMainEngine, MasterBypassRampLengthFollowsTheRate)
{
    for (const auto& [rate, steps] : { std::pair { 48000.0, 19 }, std::pair { 96000.0, 38 }, std::pair { 2500.0, 1 } })
    {
        EngineWithSpy e (rate, 128);
        e.engine.fxBypassGain.setTargetValue (0.0f);
        const auto* out = e.run (128);
        // The first fully dry sample is the last step of the ramp.
        int firstDry = -1;
        for (int i = 0; i < 128 && firstDry < 0; ++i)
            if (out[i] == 1.0f)
                firstDry = i;
        // At 48 kHz g reaches 1 - 19/19 = 0 at sample 18; at 2500 Hz this ramp still has one step,
        // so sample 0 is already dry, whereas the chain's node fade has 0 steps at that rate.
        EXPECT_EQ (firstDry, steps - 1) << rate;
    }
}

TEST (vxFxMainEngine, BypassOverLargeBlocksKeepsTheSignal)
{
    EngineWithSpy e (44100.0, 64);
    e.engine.fxBypassGain.setTargetValue (0.0f);
    // 3000 samples, far above the prepared 64: the fade ends early in the block and the last
    // sample is fully dry.
    const auto* out = e.run (3000);
    EXPECT_EQ (out[2999], 1.0f);
    e.engine.fxBypassGain.setTargetValue (1.0f);
    out = e.run (3000);
    EXPECT_EQ (out[2999], -1.0f);
    // The way back reaches full wet as well, and the spy never receives more than 512 samples at
    // once.
    EXPECT_LE (e.spy->maxChunk, 512);
}

TEST (vxFxMainEngine, RestartAndTempoAreForwarded)
{
    vxFxMainEngine engine;
    auto* spyDelaySlot = new SpyNode();
    engine.chain.addNode (spyDelaySlot, 5); // becomes the node the chain treats as the delay
    engine.prepareFxEngine (44100.0, 32);
    juce::AudioBuffer<float> buf (2, 32);
    juce::dsp::AudioBlock<float> block (buf);
    juce::MidiBuffer midi;
    // A restart block at 141 BPM: the spy in slot 5 gets one tempo call with that value and one
    // clear.
    engine.processFxEngine (block, midi, 141.0, true);
    EXPECT_EQ (spyDelaySlot->bpmCalls, 1);
    EXPECT_FLOAT_EQ (spyDelaySlot->bpm, 141.0f);
    EXPECT_EQ (spyDelaySlot->clears, 1);
}

//==============================================================================
// Message-thread writers against a running audio thread; meant to be run under ThreadSanitizer too.
TEST (vxFxMainEngine, ConcurrentOrderResetAndParameterWrites)
{
    vxFxMainEngine engine;
    engine.prepareFxEngine (48000.0, 256);
    std::atomic<bool> stop { false };
    // blocks shows that the audio thread ran; finite records any non-finite value seen at sample
    // 100.
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buf (2, 256);
        juce::MidiBuffer midi;
        const auto src = fxtest::sine (256, 220.0, 48000.0, 0.5f);
        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                buf.copyFrom (ch, 0, src.data(), 256);
            juce::dsp::AudioBlock<float> block (buf);
            // The tempo cycles through 120, 121 and 122 so tempo changes keep reaching the chain,
            // and every 50th block carries the restart flag.
            engine.processFxEngine (block, midi, 120.0 + (blocks.load() % 3), blocks.load() % 50 == 0);
            if (! std::isfinite (buf.getSample (0, 100)))
                finite = false;
            ++blocks;
        }
    });

    // One rejected string is included so accepted and rejected changes interleave.
    const char* orders[] = { "TB:7 6 5 4 3 2 1", "TB:1 2 3 4 5 6 7", "TB:3 1 7 2 6 4 5", "bad" };
    juce::Random rng (7);
    for (int i = 0; i < 400; ++i)
    {
        engine.fxOrderChanged (orders[i % 4]);
        // Every seventh pass requests a chain reset from this thread.
        if (i % 7 == 0)
            engine.chain.reset();
        const auto k = rng.nextInt (7);
        const auto& ids = engine.paramIds[(size_t) k];
        engine.fxChainParameterChanged (ids[rng.nextInt (ids.size())], rng.nextFloat());
        // The chosen node's first listed parameter flips between 0 and 1 on alternate passes.
        engine.fxChainParameterChanged (ids[0], (float) (i & 1));
        // The master bypass target flips every ten passes, so fades in both directions happen
        // while blocks run.
        engine.fxBypassGain.setTargetValue ((i / 10) % 2 == 0 ? 1.0f : 0.0f);
        // The pause gives the audio thread time to run blocks between writes.
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_TRUE (finite.load());
    // Whatever order was applied last, each entry must be a valid slot index.
    for (auto c : engine.chain.order)
        EXPECT_TRUE (c >= 0 && c < 7);
}
