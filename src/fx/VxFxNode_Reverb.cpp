/*
 * Runs the plate reverb node. Pre-delay, decay and damp go straight to the diffuser and tank,
 * while gain and mix are stored in atomics with a pending bit. applyPending hands those to the
 * dry, wet and output ramps at the start of each block and in prepareToPlay. processBlock cuts the
 * block into pieces no longer than wetBuffer, and processChunk sends input channel 0 through the
 * diffuser and tank into wetBuffer before mixing it with the dry block. The constructor sizes the
 * buffers from the default spec; prepareToPlay sizes them again for the real block size and clears
 * the reverb state.
 */
#include "fx/VxFxNode_Reverb.h"

using namespace vxfx;

VxFxNode_Reverb::VxFxNode_Reverb()
{
    // Registration order is the parameter index the chain addresses.
    addParameter (new FloatParameter ("fx_rev_onoff", "Reverb On/Off", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_rev_pre", "Reverb Pre", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_rev_size", "Reverb Size", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_rev_dec", "Reverb Decay", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_rev_damp", "Reverb Damp", 0.0f, 1.0f, 0.5f, *this));
    addParameter (new FloatParameter ("fx_rev_gain", "Reverb Gain", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_rev_mix", "Reverb Mix", 0.0f, 1.0f, 0.5f, *this));

    spec.sampleRate = 44100.0;
    dryGain.setCurrentAndTargetValue (0.5f);
    wetGain.setCurrentAndTargetValue (0.5f);
    outGain.setCurrentAndTargetValue (1.0f);

    // Buffers exist before the first prepare so that an early block is still safe.
    allocateBuffers ((int) spec.maximumBlockSize);
}

VxFxNode_Reverb::~VxFxNode_Reverb() = default;

void VxFxNode_Reverb::allocateBuffers (int numSamples)
{
    bufferSize = juce::jmax (1, numSamples);
    wetBuffer.setSize (2, bufferSize, false, true, false);
    wetBuffer.clear();
}

void VxFxNode_Reverb::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    prepareSpec (spec, *this, sampleRate, maximumBlockSize, 2);

    diffuser.prepare (spec, sampleRate);
    tank.prepare ({ sampleRate, spec.maximumBlockSize, 2 });

    applyPending();
    // Ramps last about 0.4 ms; at 48 kHz that is floor (19.2) = 19 samples.
    const int steps = (int) std::floor (0.0004 * sampleRate);
    dryGain.reset (steps);
    wetGain.reset (steps);
    outGain.reset (steps);

    allocateBuffers ((int) spec.maximumBlockSize);
    reset();
}

void VxFxNode_Reverb::reset()
{
    diffuser.reset();
    tank.reset();
}

void VxFxNode_Reverb::clearDelayBuf()
{
    diffuser.reset();
    tank.reset();
}

void VxFxNode_Reverb::parameterChanged (const juce::String& id, float value)
{
    if (id == "fx_rev_pre")
    {
        diffuser.setPreDelay (value);
    }
    else if (id == "fx_rev_dec")
    {
        tank.setDecay (value);
    }
    else if (id == "fx_rev_damp")
    {
        tank.setDamp (value);
    }
    else if (id == "fx_rev_gain")
    {
        // Maps 0..1 to an output gain of 1..3: 0 gives 1, 0.5 gives about 1 + 2 × 0.435 = 1.87,
        // and 1 gives 3.
        gainTarget.store (1.0f + 2.0f * std::pow (juce::jlimit (0.0f, 1.0f, value), 1.2f));
        pending.fetch_or (pendingGain);
    }
    else if (id == "fx_rev_mix")
    {
        mixTarget.store (juce::jlimit (0.0f, 1.0f, value));
        pending.fetch_or (pendingMix);
    }
}

void VxFxNode_Reverb::applyPending()
{
    // The relaxed load skips the exchange when nothing is pending.
    if (pending.load (std::memory_order_relaxed) == 0)
        return;

    // The exchange takes every bit set so far and clears them together; a bit set after it waits
    // for the next call.
    const auto bits = pending.exchange (0);
    if ((bits & pendingMix) != 0)
        mixTarget.applyTo (dryGain, wetGain);
    if ((bits & pendingGain) != 0)
        outGain.setTargetValue (gainTarget.load());
}

void VxFxNode_Reverb::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    // The replacing context carries no MIDI, so an empty local buffer stands in for processBlock's
    // argument, which it ignores.
    juce::MidiBuffer midi;
    processBlock (block, midi);
}

void VxFxNode_Reverb::processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    applyPending();

    // Blocks larger than prepared run in pieces the buffers can hold.
    inPieces (block, (size_t) bufferSize, [this] (Block& sub) { processChunk (sub); });
    silenceIfNonFinite (block);
}

void VxFxNode_Reverb::processChunk (juce::dsp::AudioBlock<float>& block)
{
    const int n = (int) block.getNumSamples();
    // Capped at two because wetBuffer has only two channels.
    const int channels = (int) juce::jmin<size_t> (2, block.getNumChannels());
    if (channels == 0 || n == 0)
        return;

    // Only the first input channel reaches the reverb; it feeds both halves of the tank. The wet signal
    // lives in its own buffer, so the block itself stays the dry signal until the mix.
    auto* wetL = wetBuffer.getWritePointer (0);
    auto* wetR = wetBuffer.getWritePointer (1);
    const auto* in = block.getChannelPointer (0);
    for (int i = 0; i < n; ++i)
        wetL[i] = in[i];
    diffuser.process (wetL, n);
    tank.process (wetL, wetL, wetL, wetR, n);

    float* wet[2] = { wetL, wetR };

    // No ramp is moving, so each target stays fixed for the chunk and is read once. Chunks under 8
    // samples take the per-sample loop below.
    if (n >= 8 && ! (dryGain.isSmoothing() || wetGain.isSmoothing() || outGain.isSmoothing()))
    {
        const float dg = dryGain.getTargetValue(), wg = wetGain.getTargetValue(), og = outGain.getTargetValue();

        for (int c = 0; c < channels; ++c)
        {
            auto* out = block.getChannelPointer ((size_t) c);
            const auto* w = wet[c];
            for (int i = 0; i < n; ++i)
                out[i] = w[i] * wg * og + out[i] * dg;
        }
        return;
    }

    auto* out0 = block.getChannelPointer (0);
    // On a mono block out1 is null, and wetR is computed but not mixed.
    auto* out1 = channels > 1 ? block.getChannelPointer (1) : nullptr;

    for (int i = 0; i < n; ++i)
    {
        // Each ramp advances once per sample, not once per channel, so both channels get the same
        // gains at each sample.
        const float dg = dryGain.getNextValue();
        const float wg = wetGain.getNextValue();
        const float og = outGain.getNextValue();

        out0[i] = wetL[i] * wg * og + out0[i] * dg;
        if (out1 != nullptr)
            out1[i] = wetR[i] * wg * og + out1[i] * dg;
    }
}
