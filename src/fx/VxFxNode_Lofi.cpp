/*
 * Runs a bit-reducing quantiser node on up to two channels in place, followed by corner filters
 * and a dry/wet mix. Parameter values land in atomics: mode and bit depth are read on every chunk,
 * while gain and mix are taken only when a change counter moves. Each chunk copies the dry signal,
 * runs one of four quantiser modes with optional scaling before and after, applies the ramped
 * gain, then filters and mixes. Modes 1 and 3 are delta-sigma loops whose per-channel integrator
 * and last output carry across blocks; only a mode change or clearMemory clears them. Above 44.1
 * kHz those loops step only on every hold-th sample.
 */
#include "fx/VxFxNode_Lofi.h"

#include <cmath>

using namespace vxfx;

namespace
{
float signOf (float x) noexcept
{
    // Returns -1, 0 or 1; both comparisons are false for zero and NaN, giving 0.
    return (float) ((x > 0.0f) - (x < 0.0f));
}
} // namespace

VxFxNode_Lofi::VxFxNode_Lofi()
{
    initialize();
}

float VxFxNode_Lofi::highPassHz (float control) noexcept
{
    return firstOrderHighPassHz (control);
}

float VxFxNode_Lofi::lowPassHz (float control, double sampleRate) noexcept
{
    return firstOrderLowPassHz (control, sampleRate);
}

void VxFxNode_Lofi::initialize()
{
    addParameter (new FloatParameter ("fx_lofi_onoff", "Lofi On/Off", 0.0f, 1.0f, 0.0f, *this));
    // The top of 3.9999 keeps the truncated mode within 0..3.
    addParameter (new FloatParameter ("fx_lofi_mode", "Lofi Mode", 0.0f, 3.9999f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_lofi_bit", "Lofi Bit", 0.0f, 1.0f, 1.0f, *this));
    addParameter (new FloatParameter ("fx_lofi_gain", "Lofi Gain", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_lofi_hp", "Lofi HP", 0.0f, 1.0f, 0.0f, *this));
    addParameter (new FloatParameter ("fx_lofi_lp", "Lofi LP", 0.0f, 1.0f, 1.0f, *this));
    addParameter (new FloatParameter ("fx_lofi_dw", "Lofi D/W", 0.0f, 1.0f, 1.0f, *this));

    // Ramps and filters start at 44.1 kHz until prepareToPlay supplies the real rate.
    spec.sampleRate = 44100.0;

    const auto steps = rampSteps (spec.sampleRate);
    startRamps (steps, { { &gain, 1.0f }, { &dryGain, 0.0f }, { &wetGain, 1.0f } });

    filters.initialise (spec, steps);

    for (auto* buffer : { &signBuffer, &magnitudeBuffer, &ditherBuffer })
        buffer->setSize (stateChannels, maxBlock);

    dryBuffer.setSize ((int) spec.numChannels, maxBlock);
    rampScratch.setSize (3, maxBlock);
    reset();
}

void VxFxNode_Lofi::parameterChanged (const juce::String& id, float value)
{
    // A host may send anything: non-finite values are ignored, the rest kept in range.
    if (! std::isfinite (value))
        return;

    // Each id is clamped to its own range: 0..3.9999 for the mode, 0..1 for the rest.
    value = juce::jlimit (0.0f, id == "fx_lofi_mode" ? 3.9999f : 1.0f, value);

    if (id == "fx_lofi_mode")
    {
        // The mode is stored before its flag is set; processQuantiserStage relies on that order.
        modeTarget.store (juce::jlimit (0, 3, (int) value));
        modeChanged.store (true);
    }
    else if (id == "fx_lofi_bit")
    {
        // Example: 0 gives 2 bits, 0.5 gives 8 bits, 1 gives 14 bits.
        bitsTarget.store (juce::jlimit (2, 14, (int) (12.0f * value + 2.0f)));
    }
    else if (id == "fx_lofi_gain") gainTarget.store (1.0f + 2.98f * std::pow (value, 1.1f));
    else if (id == "fx_lofi_hp")   filters.setHighPass (value);
    else if (id == "fx_lofi_lp")   filters.setLowPass (value);
    else if (id == "fx_lofi_dw")   mixTarget.store (value);

    // After the target: the audio thread looks at the gain and mix targets only when this count moves.
    if (id == "fx_lofi_gain" || id == "fx_lofi_dw")
        targetsChanged.fetch_add (1, std::memory_order_release);
}

void VxFxNode_Lofi::pullTargets() noexcept
{
    gain.setTargetValue (gainTarget.load (std::memory_order_relaxed));
    const auto mix = mixTarget.load (std::memory_order_relaxed);
    dryGain.setTargetValue (1.0f - mix);
    wetGain.setTargetValue (mix);
}

void VxFxNode_Lofi::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    prepareSpec (spec, *this, newSampleRate, maximumBlockSize);
    preparedChannels = (int) spec.numChannels;
    maxBlock = (int) spec.maximumBlockSize;
    // Example: 44.1 and 48 kHz give 1, 88.2 and 96 kHz give 2, 192 kHz gives 4.
    hold = juce::jmax (1, (int) (newSampleRate / 44100.0));

    const auto steps = rampSteps (newSampleRate);
    filters.prepare (spec, steps);

    pullTargets();
    resetRamps (steps, { &gain, &dryGain, &wetGain });

    for (auto* buffer : { &signBuffer, &magnitudeBuffer, &ditherBuffer })
        buffer->setSize (stateChannels, maxBlock);

    dryBuffer.setSize (preparedChannels, maxBlock);
    rampScratch.setSize (3, maxBlock);
    reset();
}

void VxFxNode_Lofi::reset()
{
    // The modulators keep their state: only a mode change clears them.
    filters.reset();
    signBuffer.clear();
    magnitudeBuffer.clear();
    dryBuffer.clear();
}

void VxFxNode_Lofi::clearMemory()
{
    reset();
    // Unlike reset, this also clears the modulator state and the held output.
    std::fill (std::begin (integrator), std::end (integrator), 0.0f);
    std::fill (std::begin (previous), std::end (previous), 0.0f);
    held = 0.0f;
}

void VxFxNode_Lofi::fillDither (int numSamples, float amount) noexcept
{
    // One value per sample position, shared by both channels.
    auto* d = ditherBuffer.getWritePointer (0);

    // Uniform noise in -amount..amount.
    for (int j = 0; j < numSamples; ++j)
        d[j] = (2.0f * random.nextFloat() - 1.0f) * amount;
}

// Both counts are clamped through the references, so the calling modulator loops over the clamped
// sizes.
const float* VxFxNode_Lofi::startDithered (int& numChannels, int& numSamples, float amount) noexcept
{
    // The modulator state and the dither hold two channels of one prepared block.
    numChannels = juce::jmin (numChannels, stateChannels);
    numSamples = juce::jmin (numSamples, ditherBuffer.getNumSamples());
    fillDither (numSamples, amount);
    return ditherBuffer.getReadPointer (0);
}

template <typename Modulator>
void VxFxNode_Lofi::runHeldModulator (float* const* channels, int numChannels, int numSamples,
                                      Modulator&& modulate) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        auto* x = channels[c];

        for (int j = 0; j < numSamples; ++j)
        {
            // At high rates the output is held between modulator steps.
            if (hold > 1 && j % hold != 0)
            {
                x[j] = held;
                continue;
            }

            const auto y = modulate (x[j], c, j);
            // The output becomes the value the next step subtracts, closing the delta-sigma loop.
            previous[c] = y;
            held = y;
            x[j] = y;
        }
    }
}

void VxFxNode_Lofi::processBlock_DeltaSigmaQuantizer1 (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto* r = startDithered (numChannels, numSamples, dither);
    const auto lm = juce::jmax (levels, 2.0f);
    const auto invL = 1.0f / levels;

    runHeldModulator (channels, numChannels, numSamples, [&] (float x, int c, int j)
    {
        // Input minus last output plus the accumulated error; near-zero sums are scaled by leak so
        // the integrator can settle.
        const auto v = x - previous[c] + integrator[c];
        integrator[c] = std::abs (v) < 0.0001f ? leak * v : v;
        // Example at 8 bits: levels = 255 and |v| = 0.5 give round(127.5 + dither) = 128, so an
        // output of about 0.502.
        return signOf (v) * vxfx::kernels::roundHalfAway (r[j] + std::abs (v) * lm) * invL;
    });
}

void VxFxNode_Lofi::processBlock_NormalQuantizer2 (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto* r = startDithered (numChannels, numSamples, 2.0f * dither);
    const auto lm = juce::jmax (levels, 2.0f);
    const auto invL = 1.0f / levels;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* x = channels[c];
        auto* sign = signBuffer.getWritePointer (c);
        auto* magnitude = magnitudeBuffer.getWritePointer (c);

        for (int j = 0; j < numSamples; ++j)
        {
            // Three passes: split sign and magnitude, quantise the magnitude with dither, then put
            // the sign back.
            sign[j] = signOf (x[j]);
            magnitude[j] = std::abs (x[j]);
        }

        for (int j = 0; j < numSamples; ++j)
            magnitude[j] = fRound (magnitude[j] * lm + r[j]) * invL;

        for (int j = 0; j < numSamples; ++j)
            x[j] = sign[j] * magnitude[j];
    }
}

void VxFxNode_Lofi::processBlock_DeltaSigmaQuantizer2 (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto* r = startDithered (numChannels, numSamples, 0.1f * dither);
    const auto lm = juce::jmax (levels, 2.0f);
    const auto invL = 1.0f / levels;

    runHeldModulator (channels, numChannels, numSamples, [&] (float x, int c, int j)
    {
        // A zero input forces v to zero, so silence stays silent whatever the loop holds.
        const auto v = x == 0.0f ? 0.0f : x - previous[c] + integrator[c];
        const auto m = std::abs (v) * lm;
        integrator[c] = m < 0.0001f ? leak * v : v;
        // floor(m + 0.5) rounds halves upward on the magnitude.
        return signOf (v) * std::floor (r[j] + m + 0.5f) * invL;
    });
}

void VxFxNode_Lofi::processQuantiserStage (float* const* channels, int numChannels, int numSamples,
                                           bool contextScaling, Ramp* gainAfter) noexcept
{
    // The flag first: a mode stored before its flag is then never missed.
    if (modeChanged.load (std::memory_order_relaxed) && modeChanged.exchange (false))
    {
        for (int c = 0; c < stateChannels; ++c)
            integrator[c] = previous[c] = 0.0f;
    }

    mode = modeTarget.load();
    const auto bits = bitsTarget.load (std::memory_order_relaxed);

    // Levels and dither are recomputed only when the bit depth moves. Away from startBits the
    // dither is 0.00001, because 1/levels is at least 1/16383 for 2..14 bits.
    if (bits != levelsBits)
    {
        levelsBits = bits;
        levels = (float) ((1 << bits) - 1);
        invLevels = 1.0f / levels;
        dither = bits == startBits ? 0.001f : juce::jmin (1.0f / levels, 0.00001f);
    }

    // The modulator state and the work buffers hold two channels of one prepared block.
    numChannels = juce::jmin (numChannels, stateChannels);
    numSamples = juce::jmin (numSamples, ditherBuffer.getNumSamples());

    // The scalings pair up to a net factor of 1 (0.5 then 2, or 0.7 then 1.4). The process() path
    // scales only modes 2 and 3; processBlock scales every mode.
    const auto scaled = ! contextScaling || mode >= 2;
    const auto before = contextScaling ? 0.5f : 0.7f;
    const auto after = contextScaling ? 2.0f : 1.4f;

    if (numChannels <= 0 || numSamples <= 0)
        return;

    const auto n = (size_t) numSamples;
    // The gain ramp is written into scratch row 0, leaving rows 1 and 2 for the mix.
    const auto gainRun = gainAfter != nullptr ? vxfx::kernels::takeRamp (*gainAfter, rampScratch.getWritePointer (0), n)
                                              : vxfx::kernels::RampRun {};

    if (mode == 0)
    {
        // Scalings, rounding and gain in one pass.
        const auto lm = juce::jmax (levels, 2.0f);

        for (int c = 0; c < numChannels; ++c)
            vxfx::kernels::roundingQuantiser (channels[c], n, scaled, before, after, lm, invLevels, gainRun);

        return;
    }

    if (scaled)
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (channels[c], before, numSamples);

    // Mode 3 falls to the default.
    switch (mode)
    {
        case 1:  processBlock_DeltaSigmaQuantizer1 (channels, numChannels, numSamples); break;
        case 2:  processBlock_NormalQuantizer2 (channels, numChannels, numSamples); break;
        default: processBlock_DeltaSigmaQuantizer2 (channels, numChannels, numSamples); break;
    }

    if (scaled)
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (channels[c], after, numSamples);

    // Per-sample gain from the ramp run, applied after the quantiser and its scaling.
    if (gainAfter != nullptr)
        for (int c = 0; c < numChannels; ++c)
            for (size_t i = 0; i < n; ++i)
                channels[c][i] *= gainRun.at (i);
}

void VxFxNode_Lofi::processChunk (juce::dsp::AudioBlock<float>& block, bool contextScaling) noexcept
{
    if (const auto changes = targetsChanged.load (std::memory_order_acquire); changes != targetsSeen)
    {
        targetsSeen = changes;
        pullTargets();
    }
    filters.followControls();

    const auto numSamples = block.getNumSamples();
    // Channels are limited by the block, the prepared count and the two that the state arrays
    // hold.
    const auto channels = juce::jmin (block.getNumChannels(), (size_t) preparedChannels, (size_t) stateChannels);

    if (numSamples == 0 || channels == 0)
        return;

    // Channels beyond the two the quantiser holds are outside the node's contract and pass unchanged.
    auto audio = block.getSubsetChannelBlock (0, channels);

    // Fixed stack arrays: unused entries stay null.
    float* pointers[stateChannels] = {};
    const float* dryPointers[stateChannels] = {};

    for (size_t ch = 0; ch < channels; ++ch)
    {
        pointers[ch] = audio.getChannelPointer (ch);
        auto* dry = dryBuffer.getWritePointer ((int) ch);
        vxfx::kernels::copySamples (dry, pointers[ch], numSamples);
        dryPointers[ch] = dry;
    }

    processQuantiserStage (pointers, (int) channels, (int) numSamples, contextScaling, &gain);

    filters.processAndMix (pointers, dryPointers, channels, numSamples, wetGain, dryGain,
                           rampScratch.getWritePointer (1), rampScratch.getWritePointer (2));
}

void VxFxNode_Lofi::processAll (juce::dsp::AudioBlock<float>& block, bool contextScaling) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    // A block longer than the prepared maximum runs in pieces that fit the work buffers.
    // An empty block does nothing at all, as in pieces: the glides count real blocks only.
    if (const auto n = block.getNumSamples(); n > 0 && n <= (size_t) maxBlock)
        processChunk (block, contextScaling);
    else
        inPieces (block, (size_t) maxBlock, [this, contextScaling] (Block& piece) { processChunk (piece, contextScaling); });
}

void VxFxNode_Lofi::processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer&)
{
    processAll (block, false);
    // The output passes through silenceIfNonFinite last.
    silenceIfNonFinite (block);
}

void VxFxNode_Lofi::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    // The context path turns on context scaling: 0.5 before and 2 after, limited to modes 2 and 3.
    auto out = replacingOutput (context);
    processAll (out, true);
    silenceIfNonFinite (out);
}
