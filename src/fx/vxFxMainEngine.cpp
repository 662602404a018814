/*
 * Routes effect parameters by ID to a chain of seven nodes, takes effect orders from the message
 * thread and runs the chain under a ramped master bypass. Node index k is both its addNode
 * position and its list in paramIds, and a parameter's place in that list is the index passed to
 * setParameter. fxOrderChanged stores a parsed order and raises orderChanged; processFxEngine
 * clears the flag and copies the order into the chain before processing. prepareFxEngine sets the
 * bypass ramp length and the dry buffer size.
 */
#include "fx/vxFxMainEngine.h"
#include "fx/VxNodeHelpers.h"
#include "fx/VxFxNode_3BandEQ.h"
#include "fx/VxFxNode_Comp.h"
#include "fx/VxFxNode_Lofi.h"
#include "fx/VxFxNode_Drive.h"
#include "fx/VxFxNode_ModFX.h"
#include "fx/VxFxNode_Delay.h"
#include "fx/VxFxNode_Reverb.h"

vxFxMainEngine::vxFxMainEngine()
{
    fxBypassGain.setCurrentAndTargetValue (1.0f);
    // A 512-sample dry buffer exists even before prepareFxEngine, so runChainCrossfaded does not
    // start with an empty one.
    bypassDry.setSize (2, 512);

    // Entry 0 of each list is the on/off switch, which fxChainParameterChanged also sends to
    // setOnOffTarget.
    paramIds[0] = { "fx_eq_onoff", "fx_eq_logain", "fx_eq_midgain", "fx_eq_higain", "fx_eq_lofreq", "fx_eq_midfreq",
                    "fx_eq_hifreq" };
    paramIds[1] = { "fx_comp_onoff", "fx_comp_thresh", "fx_comp_ratio", "fx_comp_gain", "fx_comp_atk", "fx_comp_rel",
                    "fx_comp_dw" };
    paramIds[2] = { "fx_lofi_onoff", "fx_lofi_mode", "fx_lofi_bit", "fx_lofi_gain", "fx_lofi_hp", "fx_lofi_lp",
                    "fx_lofi_dw" };
    paramIds[3] = { "fx_drive_onoff", "fx_drive_drive", "fx_drive_dw", "fx_drive_hp", "fx_drive_lp" };
    paramIds[4] = { "fx_comb_onoff", "fx_comb_rate", "fx_comb_wave", "fx_comb_dep", "fx_comb_wid", "fx_comb_del",
                    "fx_comb_fb", "fx_comb_fbp", "fx_comb_dw" };
    paramIds[5] = { "fx_delay_onoff", "fx_delay_timel", "fx_delay_timelsync", "fx_delay_timer", "fx_delay_timersync",
                    "fx_delay_fb", "fx_delay_fbx", "fx_delay_hp", "fx_delay_lp", "fx_delay_gain", "fx_delay_mix" };
    // "fx_rev_size" keeps its place so that the later indices match the node's parameters.
    paramIds[6] = { "fx_rev_onoff", "fx_rev_pre", "fx_rev_size", "fx_rev_dec", "fx_rev_damp", "fx_rev_gain",
                    "fx_rev_mix" };

    fxOrder.setValue ("TB:1 2 3 4 5 6 7");

    // Added in paramIds order, so chain index k is the node whose IDs are paramIds[k].
    chain.addNode (new VxFxNode_3BandEQ(), -1);
    chain.addNode (new VxFxNode_Comp(), -1);
    chain.addNode (new VxFxNode_Lofi(), -1);
    chain.addNode (new VxFxNode_Drive(), -1);
    chain.addNode (new VxFxNode_ModFX(), -1);
    chain.addNode (new VxFxNode_Delay(), -1);
    chain.addNode (new VxFxNode_Reverb(), -1);
}

vxFxMainEngine::~vxFxMainEngine() = default;

void vxFxMainEngine::fxChainParameterChanged (const juce::String& id, float value)
{
    if (! id.startsWith ("fx_"))
        return;

    for (int k = 0; k < (int) paramIds.size(); ++k)
    {
        // For example, "fx_comp_ratio" is found in list 1 at index 2, giving setParameter (1, 2,
        // value).
        const auto i = paramIds[(size_t) k].indexOf (id);
        if (i < 0)
            continue;

        // A matched ID with a NaN or infinite value is dropped without searching further.
        if (! std::isfinite (value))
            return;

        chain.setParameter (k, i, value);
        if (i == 0)
            chain.setOnOffTarget (k, value);
        return;
    }
}

bool vxFxMainEngine::parseFxOrder (const juce::String& text, VxPendingOrder::Order& result)
{
    if (! text.startsWith ("TB:"))
        return false;

    juce::StringArray tokens;
    // For example, "TB:2 1 3 4 5 6 7" gives the tokens "2", "1", "3" and so on, and the loop turns
    // them into the order {1, 0, 2, 3, 4, 5, 6}.
    tokens.addTokens (text.substring (3).trim(), " \t\r\n", "");
    // Too few or too many numbers reject the whole string.
    if (tokens.size() != VxProcChain::numNodes)
        return false;

    VxPendingOrder::Order order {};
    unsigned seen = 0;
    for (int i = 0; i < tokens.size(); ++i)
    {
        const auto& t = tokens[i];
        // Only a single digit from 1 to 7 passes, so the shifts below stay within bits 0 to 6.
        if (t.length() != 1 || ! t.containsOnly ("1234567"))
            return false;
        const auto node = t.getIntValue() - 1;
        // seen holds one bit per node, so a repeated digit finds its bit already set and rejects
        // the string.
        if ((seen & (1u << node)) != 0)
            return false;
        seen |= 1u << node;
        order[(size_t) i] = node;
    }

    // result is written only on success, so a caller's previous order survives a failed parse.
    result = order;
    return true;
}

void vxFxMainEngine::fxOrderChanged (const juce::String& text)
{
    VxPendingOrder::Order order;
    if (! parseFxOrder (text, order))
        return;

    // The order is stored before the flag is raised with release, so an audio thread that sees the
    // flag reads this order.
    pendingOrder.store (order);
    // Only accepted text reaches fxOrder.
    fxOrder.setValue (text);
    orderChanged.store (true, std::memory_order_release);
}

void vxFxMainEngine::prepareFxEngine (double sampleRate, int maximumBlockSize)
{
    // A zero or negative maximum block size becomes 1.
    const auto blockSize = juce::jmax (1, maximumBlockSize);

    // At 44.1 kHz the bypass ramp gets floor(17.64) = 17 steps.
    fxBypassGain.reset ((int) std::floor (0.0004 * sampleRate));
    // Host blocks longer than this buffer are still split into chunks by runChainCrossfaded.
    bypassDry.setSize (2, juce::jmax (blockSize, 512));

    chain.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    for (int i = 0; i < chain.getNumNodes(); ++i)
        if (auto* node = chain.getNodeProcessor (i))
            node->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    chain.prepareToPlay (sampleRate, blockSize);
}

void vxFxMainEngine::processFxEngine (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi, double bpm,
                                      bool restarted)
{
    // A plain read first: the exchange is a locked instruction, and a new order is rare.
    if (orderChanged.load (std::memory_order_relaxed) && orderChanged.exchange (false, std::memory_order_acq_rel))
        chain.order = pendingOrder.load();

    if (block.getNumSamples() == 0)
        return;

    fxBypassGain.applyTarget();

    // The chain runs while the bypass ramp moves or rests above zero.
    if (fxBypassGain.isSmoothing() || fxBypassGain.getCurrentValue() > 0.0f)
    {
        if (! fxActive.load (std::memory_order_relaxed))
            fxActive = true;
        // A partial gain needs the dry copy for the blend; at full gain the chain output is used
        // directly.
        if (fxBypassGain.isSmoothing() || fxBypassGain.getCurrentValue() < 1.0f)
            runChainCrossfaded (block, midi, bpm, restarted);
        else
            chain.processBlock (block, midi, bpm, restarted);
    }

    // Bypass closed: the chain is reset once and then skipped; the signal passes unchanged.
    if (! fxBypassGain.isSmoothing() && fxBypassGain.getCurrentValue() <= 0.0f && fxActive.load())
    {
        // Runs once per close, because setting fxActive to false stops later silent blocks from
        // resetting again.
        chain.resetNodes();
        fxActive = false;
    }
}

void vxFxMainEngine::runChainCrossfaded (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi, double bpm,
                                         bool restarted)
{
    if (bypassDry.getNumSamples() == 0)
        return;

    const auto total = block.getNumSamples();
    const auto chunk = (size_t) bypassDry.getNumSamples();

    // For example, 1200 samples with a 512-sample buffer run as chunks of 512, 512 and 176.
    for (size_t start = 0; start < total; start += chunk)
    {
        auto sub = block.getSubBlock (start, juce::jmin (chunk, total - start));
        // The dry copy is taken for each chunk before processBlock writes into sub.
        const auto dry = vxfx::captureDry (bypassDry, sub);
        // Only the first chunk carries the restart flag, so the chain sees it once per block.
        chain.processBlock (sub, midi, bpm, restarted && start == 0);
        vxfx::crossfadeFromDry (sub, dry, fxBypassGain);
    }
}
