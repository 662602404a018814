// The delay and comb nodes run fused, stereo-in-one-pass loops. Their plain form (PlainDelayNodes.h) does
// the same arithmetic one stage at a time; every sample must come out bit-identical, whatever the rate, the
// block size, the channel count or the parameter moves.
#include "NodeRenderHelpers.h"
#include "PlainDelayNodes.h"
#include "fx/VxFxNode_Delay.h"
#include "fx/VxFxNode_ModFX.h"

#include <cstring>

using namespace noderender;

namespace
{
struct Move
{
    const char* id;
    float value;
};

// A fixed script of parameter moves, one list per step of the render.
std::vector<std::vector<Move>> delayScript()
{
    return {
        { { "fx_delay_fb", 0.7f }, { "fx_delay_fbx", 0.4f }, { "fx_delay_mix", 0.6f }, { "fx_delay_hp", 0.3f },
          { "fx_delay_lp", 0.6f }, { "fx_delay_gain", 0.5f }, { "fx_delay_timel", 0.2f }, { "fx_delay_timer", 0.45f } },
        {},
        { { "fx_delay_timel", 0.0f }, { "fx_delay_timer", 1.0f }, { "fx_delay_hp", 0.9f } },
        { { "fx_delay_timelsync", 1.0f }, { "fx_delay_timel", 0.5f }, { "fx_delay_fb", 1.0f } },
        { { "fx_delay_mix", 1.0f }, { "fx_delay_fbx", 1.0f }, { "fx_delay_lp", 0.0f } },
        { { "fx_delay_timersync", 1.0f }, { "fx_delay_timer", 0.1f }, { "fx_delay_mix", 0.0f } },
        { { "fx_delay_mix", 0.3f }, { "fx_delay_gain", 1.0f }, { "fx_delay_fb", 0.2f } },
        {},
    };
}

std::vector<std::vector<Move>> combScript()
{
    return {
        { { "fx_comb_rate", 0.6f }, { "fx_comb_dep", 0.8f }, { "fx_comb_wid", 0.5f }, { "fx_comb_del", 0.3f },
          { "fx_comb_fb", 0.7f }, { "fx_comb_dw", 0.6f } },
        {},
        { { "fx_comb_wave", 1.0f }, { "fx_comb_rate", 1.0f }, { "fx_comb_fbp", 1.0f } },
        { { "fx_comb_del", 0.0f }, { "fx_comb_dep", 1.0f }, { "fx_comb_fb", 1.0f } },
        { { "fx_comb_dw", 1.0f }, { "fx_comb_wid", 0.0f }, { "fx_comb_rate", 0.0f } },
        { { "fx_comb_del", 1.0f }, { "fx_comb_wave", 0.0f }, { "fx_comb_fbp", 0.0f }, { "fx_comb_dw", 0.0f } },
        { { "fx_comb_dw", 0.4f }, { "fx_comb_wid", 1.0f }, { "fx_comb_rate", 0.3f } },
        {},
    };
}

struct Setup
{
    double rate;
    int prepared;  // block size given to prepareToPlay
    int block;     // block size of the render
    int channels;  // of the rendered buffer
    bool viaProcess = false;
    double stepSeconds = 0.3; // long steps let the time glides come to rest
};

// Renders the script through a node: each step holds its moves for `stepSeconds` of noise with a few clicks,
// clears the lines once, and touches the tempo.
template <typename Node>
juce::AudioBuffer<float> renderScript (Node& node, const Setup& s, const std::vector<std::vector<Move>>& script,
                                       double stepSeconds)
{
    node.prepareToPlay (s.rate, s.prepared);
    const int stepLength = (int) (stepSeconds * s.rate);
    auto out = makeBuffer (s.channels, stepLength * (int) script.size());
    fillNoise (out, 0.6f, 11);
    for (int c = 0; c < s.channels; ++c)
        for (int i = 0; i < out.getNumSamples(); i += 4099)
            out.setSample (c, i, 2.5f);

    juce::MidiBuffer midi;
    juce::dsp::AudioBlock<float> all (out);
    for (size_t step = 0; step < script.size(); ++step)
    {
        for (const auto& m : script[step])
            setParam (node, m.id, m.value);
        if (step == 4)
            node.clearDelayBuf();
        node.setBpm (step == 5 ? 173.0f : 120.0f);

        const int begin = (int) step * stepLength;
        for (int start = begin; start < begin + stepLength; start += s.block)
        {
            auto sub = all.getSubBlock ((size_t) start, (size_t) juce::jmin (s.block, begin + stepLength - start));
            if (s.viaProcess)
                node.process (juce::dsp::ProcessContextReplacing<float> (sub));
            else
                node.processBlock (sub, midi);
        }
    }
    return out;
}

template <typename Fast, typename Plain>
void expectIdentical (const Setup& s, const std::vector<std::vector<Move>>& script)
{
    const double stepSeconds = s.stepSeconds;
    SCOPED_TRACE (testing::Message() << s.rate << " Hz, prepared " << s.prepared << ", blocks of " << s.block << ", "
                                     << s.channels << " channels" << (s.viaProcess ? ", via process()" : ""));
    Fast fast;
    Plain plain;
    const auto a = renderScript (fast, s, script, stepSeconds);
    const auto b = renderScript (plain, s, script, stepSeconds);

    for (int c = 0; c < s.channels; ++c)
    {
        int firstDiff = -1;
        for (int i = 0; i < a.getNumSamples() && firstDiff < 0; ++i)
            if (std::memcmp (a.getReadPointer (c) + i, b.getReadPointer (c) + i, sizeof (float)) != 0)
                firstDiff = i;
        EXPECT_EQ (firstDiff, -1) << "channel " << c << ": " << a.getSample (c, juce::jmax (0, firstDiff)) << " vs "
                                  << b.getSample (c, juce::jmax (0, firstDiff));
    }
    EXPECT_TRUE (allFinite (a));
}

const Setup setups[] {
    { 48000.0, 512, 512, 2 },  { 44100.0, 512, 1, 2 },    { 22050.0, 64, 7, 2 },   { 96000.0, 512, 333, 2 },
    { 192000.0, 256, 1000, 2 }, { 48000.0, 512, 512, 1 }, { 44100.0, 128, 31, 1 }, { 48000.0, 512, 100, 2, true },
    { 22050.0, 512, 512, 2, false, 16.0 }, { 22050.0, 64, 7, 2, false, 16.0 },
};
} // namespace

TEST (DelayNodesPlainForm, DelayMatchesBitForBit)
{
    for (const auto& s : setups)
        expectIdentical<VxFxNode_Delay, plainform::PlainDelay> (s, delayScript());
}

TEST (DelayNodesPlainForm, CombMatchesBitForBit)
{
    for (const auto& s : setups)
        expectIdentical<VxFxNode_ModFX, plainform::PlainComb> (s, combScript());
}
