/*
 * Checks that effect nodes rendered through the noderender helpers stay numerically stable. The
 * delay-memory nodes get every parameter pushed to its extremes at four sample rates, and must
 * give the same output whether audio comes as one large block or as prepared-size blocks. Every
 * node must also accept a block larger than the size it was prepared for. Output must stay finite
 * and, in renderCheck, below 100 in magnitude. Nodes come from factories, so each check starts
 * with a fresh node.
 */
#include "NodeRenderHelpers.h"
#include "fx/VxFxNode_3BandEQ.h"
#include "fx/VxFxNode_Comp.h"
#include "fx/VxFxNode_Delay.h"
#include "fx/VxFxNode_Drive.h"
#include "fx/VxFxNode_Lofi.h"
#include "fx/VxFxNode_ModFX.h"
#include "fx/VxFxNode_Reverb.h"

#include <functional>
#include <memory>

using namespace noderender;

namespace
{
using Factory = std::function<std::unique_ptr<OrletProcBase>()>;

template <typename Node>
Factory factory()
{
    // Type-erased constructor, so different node types can share one list.
    return [] { return std::make_unique<Node>(); };
}

// The nodes with delay memory (comb, delay, reverb).
std::vector<std::pair<const char*, Factory>> delayNodes()
{
    return { { "comb", factory<VxFxNode_ModFX>() }, { "delay", factory<VxFxNode_Delay>() },
             { "reverb", factory<VxFxNode_Reverb>() } };
}

std::vector<std::pair<const char*, Factory>> allNodes()
{
    auto v = delayNodes();
    // Inserted at the front, so the list runs eq, comp, lofi, drive, then the delay nodes.
    v.insert (v.begin(), { { "eq", factory<VxFxNode_3BandEQ>() }, { "comp", factory<VxFxNode_Comp>() },
                           { "lofi", factory<VxFxNode_Lofi>() }, { "drive", factory<VxFxNode_Drive>() } });
    return v;
}

void renderCheck (OrletProcBase& node, double sr, int seed, const std::string& what)
{
    // 0.1 s of full-scale noise at the node's own rate, rendered in 512-sample blocks.
    auto b = makeBuffer (2, (int) (0.1 * sr));
    fillNoise (b, 1.0f, seed);
    render (node, b, 512);
    EXPECT_TRUE (allFinite (b)) << what;
    EXPECT_LT (maxAbs (b), 100.0f) << what;
}
} // namespace

TEST (FxNodeSafety, EveryParameterAtZeroAndOneStaysFiniteAtEveryRate)
{
    for (auto& [name, make] : delayNodes())
        for (double sr : { 22050.0, 44100.0, 96000.0, 192000.0 })
        {
            auto node = make();
            node->prepareToPlay (sr, 512);
            const auto& params = node->getParameters();
            const std::string where = std::string (name) + " at " + std::to_string ((int) sr);

            // All parameters go to 0 together, then to 1. The single-parameter sweep below starts
            // from the all-at-1 state, and each parameter keeps its last value as the sweep moves
            // on.
            for (float all : { 0.0f, 1.0f })
            {
                for (auto* p : params)
                    p->setValueNotifyingHost (all);
                renderCheck (*node, sr, 1, where + ", all at " + std::to_string (all));
            }

            for (int i = 0; i < params.size(); ++i)
                for (float v : { 0.0f, 1.0f })
                {
                    params[i]->setValueNotifyingHost (v);
                    // The parameter index doubles as the noise seed.
                    renderCheck (*node, sr, i, where + ", parameter " + std::to_string (i) + " at " + std::to_string (v));
                }
        }
}

TEST (FxNodeSafety, A8192SampleBlockRunsThroughEveryNode)
{
    for (auto& [name, make] : allNodes())
        for (int prepared : { 512, 8192 })
        {
            auto node = make();
            node->prepareToPlay (44100.0, prepared);
            // Parameter 0 of each node is set to 1, whatever that parameter controls.
            node->getParameters()[0]->setValueNotifyingHost (1.0f);
            auto b = makeBuffer (2, 8192);
            fillNoise (b, 0.9f, 5);
            juce::MidiBuffer midi;
            juce::dsp::AudioBlock<float> block (b);
            // Calls processBlock directly so the whole 8192 samples arrive as one block.
            node->processBlock (block, midi);
            EXPECT_TRUE (allFinite (b)) << name << " prepared for " << prepared;
        }
}

TEST (FxNodeSafety, ALargeBlockSoundsTheSameAsTheSameAudioInPreparedBlocks)
{
    for (auto& [name, make] : delayNodes())
    {
        auto a = make();
        auto b = make();
        a->prepareToPlay (44100.0, 512);
        b->prepareToPlay (44100.0, 512);
        // Both nodes get the same settle call, so their states match before the comparison.
        settle (*a, 2.5, 44100.0);
        settle (*b, 2.5, 44100.0);

        auto one = makeBuffer (2, 8192);
        fillNoise (one, 0.9f, 6);
        auto pieces = one;
        render (*a, one, 8192);
        render (*b, pieces, 512);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 8192; ++i)
                ASSERT_EQ (one.getSample (c, i), pieces.getSample (c, i)) << name << " " << c << " " << i;
    }
}
