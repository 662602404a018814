#include "fx/VxProcChain.h"
#include "fx/VxNodeHelpers.h"

namespace
{
// Default capacity for blocks that arrive before the first preparation.
constexpr int defaultChunk = 512;
} // namespace

VxProcChain::VxProcChain()
{
    for (auto& f : needsReset)
        f.store (true);
    for (auto& r : onOffGain)
        r.setCurrentAndTargetValue (0.0f);
    dryBuffer.setSize (2, defaultChunk);
}

VxProcChain::~VxProcChain()
{
    // Release the holders from the last to the first.
    for (int i = nodes.size(); --i >= 0;)
        nodes.remove (i);
}

VxProcChain::Node::Ptr VxProcChain::addNode (OrletProcBase* node, int index)
{
    Node::Ptr holder (new Node (node));

    juce::ReferenceCountedArray<Node> newNodes;
    newNodes.addArray (nodes);
    if (index < 0 || index >= newNodes.size())
        newNodes.add (holder);
    else
        newNodes.insert (index, holder);

    {
        const juce::ScopedLock sl (getCallbackLock());
        nodes.swapWith (newNodes);
        processors.fill (nullptr);
        for (int i = 0; i < juce::jmin (nodes.size(), numNodes); ++i)
            processors[(size_t) i] = nodes.getUnchecked (i)->processor.get();
        planGeneration.fetch_add (1, std::memory_order_release);
    }
    // The old array's references go here, outside the lock.
    return holder;
}

OrletProcBase* VxProcChain::getNodeProcessor (int i) const
{
    if (auto* n = nodes[i].get())
        return n->processor.get();
    return nullptr;
}

void VxProcChain::setParameter (int nodeIndex, int parameterIndex, float value)
{
    if (auto* node = getNodeProcessor (nodeIndex))
        if (auto* p = node->getParameters()[parameterIndex])
            p->setValueNotifyingHost (value);
}

void VxProcChain::setOnOffTarget (int nodeIndex, float target)
{
    if (! juce::isPositiveAndBelow (nodeIndex, numNodes) || ! std::isfinite (target))
        return;
    onOffGain[(size_t) nodeIndex].setTargetValue (juce::jlimit (0.0f, 1.0f, target));
    needsReset[(size_t) nodeIndex].store (true);
    planGeneration.fetch_add (1, std::memory_order_release);
}

int VxProcChain::rampStepsFor (double sampleRate) noexcept
{
    return vxfx::rampSteps (sampleRate);
}

void VxProcChain::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    const auto maxBlock = juce::jmax (1, maximumBlockSize);
    setRateAndBufferSizeDetails (sampleRate, maxBlock);

    const auto steps = rampStepsFor (sampleRate);
    for (auto& r : onOffGain)
        r.reset (steps);
    planSteady = false;

    dryBuffer.setSize (2, juce::jmax (maxBlock, defaultChunk));

    for (auto* n : nodes)
        n->processor->prepareToPlay (sampleRate, maxBlock);

    if (resetPending.exchange (false))
        resetNodes();
}

void VxProcChain::releaseResources()
{
    for (auto* n : nodes)
        n->processor->releaseResources();
}

void VxProcChain::reset()
{
    resetPending.store (true);
}

void VxProcChain::resetNodes()
{
    for (auto* n : nodes)
        n->processor->reset();
}

void VxProcChain::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    const juce::ScopedLock sl (getCallbackLock());
    juce::AudioProcessor::setPlayHead (newPlayHead);
    for (auto* n : nodes)
        n->processor->setPlayHead (newPlayHead);
}

double VxProcChain::getTailLengthSeconds() const
{
    double tail = 0.0;
    for (auto* n : nodes)
        tail = juce::jmax (tail, n->processor->getTailLengthSeconds());
    return tail;
}

void VxProcChain::processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi, double bpm, bool clearTails)
{
    // A plain read first: the exchange is a locked instruction, and a reset is rare.
    if (resetPending.load (std::memory_order_relaxed) && resetPending.exchange (false))
        resetNodes();

    refreshPlan();

    if (bpm != lastBpm)
    {
        lastBpm = bpm;
        if (auto* delay = processors[(size_t) delayNode])
            delay->setBpm ((float) bpm);
    }

    if (clearTails)
        for (auto i : { combNode, delayNode, reverbNode })
            if (auto* node = processors[(size_t) i])
                node->clearDelayBuf();

    // Nodes are prepared for blocks up to the prepared size: larger blocks run in pieces. Pieces of at most
    // maxPiece samples also keep every node's working buffers in cache, so large host blocks cost no more per
    // sample than small ones.
    const auto piece = (size_t) juce::jmin (dryBuffer.getNumSamples(), maxPiece);
    if (block.getNumSamples() <= piece)
        processChunk (block, midi);
    else
        vxfx::inPieces (block, piece, [this, &midi] (vxfx::Block& sub) { processChunk (sub, midi); });
}

void VxProcChain::refreshPlan()
{
    // Nothing changed since the last block and no ramp moves: the plan stands. Every new on/off target
    // comes with a new generation, so the targets need not be read.
    const auto generation = planGeneration.load (std::memory_order_acquire);
    if (planSteady && generation == plannedGeneration)
    {
        bool sameOrder = true;
        for (size_t i = 0; i < order.size(); ++i)
            sameOrder = sameOrder && order[i] == plannedOrder[i];
        if (sameOrder)
            return;
    }

    for (auto& r : onOffGain)
        r.applyTarget();

    plannedGeneration = generation;
    plannedOrder = order;
    planSize = 0;
    planSteady = true;

    for (const auto c : order)
    {
        auto* node = juce::isPositiveAndBelow (c, numNodes) ? processors[(size_t) c] : nullptr;
        if (node == nullptr)
            continue;

        const auto& ramp = onOffGain[(size_t) c];
        const auto g = ramp.getTargetValue();
        if (ramp.isSmoothing() || (g > 0.0f && g < 1.0f))
        {
            // A fade (or a part-way setting) needs the per-node path, block by block.
            planSteady = false;
            return;
        }

        if (g >= 1.0f)
            plan[planSize++] = node;
    }

    // Off nodes are reset once per on/off change, as the per-node path does.
    for (const auto c : order)
        if (auto* node = juce::isPositiveAndBelow (c, numNodes) ? processors[(size_t) c] : nullptr)
            if (onOffGain[(size_t) c].getTargetValue() <= 0.0f && needsReset[(size_t) c].exchange (false))
                node->reset();
}

void VxProcChain::processChunk (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer& midi)
{
    if (planSteady)
    {
        // Every node fully on or off: the on nodes in order, nothing else to decide.
        for (size_t i = 0; i < planSize; ++i)
            plan[i]->processBlock (block, midi);
        return;
    }

    for (const auto c : order)
    {
        // The holders only change at construction: a plain pointer per node saves two locked
        // reference-count updates per node and block.
        auto* node = juce::isPositiveAndBelow (c, numNodes) ? processors[(size_t) c] : nullptr;
        if (node == nullptr)
            continue;

        auto& ramp = onOffGain[(size_t) c];

        if (! ramp.isSmoothing())
        {
            const auto g = ramp.getTargetValue();
            if (g <= 0.0f)
            {
                // Off: the signal passes; the node is reset once per on/off change.
                if (needsReset[(size_t) c].load (std::memory_order_relaxed) && needsReset[(size_t) c].exchange (false))
                    node->reset();
                continue;
            }

            if (g >= 1.0f)
            {
                node->processBlock (block, midi);
                continue;
            }
        }

        processFading (*node, ramp, block, midi);
    }
}

// Out of line: the steady loop above stays small.
void VxProcChain::processFading (OrletProcBase& node, VxSharedRamp& ramp, juce::dsp::AudioBlock<float>& block,
                                 juce::MidiBuffer& midi)
{
    // Fading (or held part-way by automation): cross-fade dry and wet so nothing jumps.
    const auto dry = vxfx::captureDry (dryBuffer, block);
    node.processBlock (block, midi);
    vxfx::crossfadeFromDry (block, dry, ramp);
}
