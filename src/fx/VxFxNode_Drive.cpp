/*
 * Runs a sine wave-shaper with output trim, two corner filters and a dry/wet mix on audio in
 * place. The parameter callback stores drive and mix in atomics and bumps a change counter. Each
 * chunk reads that counter, and only when it has moved does pullTargets map both values to ramp
 * targets, so drive and trim always come from one reading. A chunk copies the dry signal, shapes
 * and trims the wet signal per channel, then hands both to the filters to filter and mix.
 * prepareToPlay sizes every buffer to the prepared channels and block length, and processInPlace
 * splits longer blocks to fit.
 */
#include "fx/VxFxNode_Drive.h"

#include <cmath>

using namespace vxfx;

VxFxNode_Drive::VxFxNode_Drive()
{
    initialize();
}

float VxFxNode_Drive::highPassHz (float control) noexcept
{
    return firstOrderHighPassHz (control);
}

float VxFxNode_Drive::lowPassHz (float control, double sampleRate) noexcept
{
    return firstOrderLowPassHz (control, sampleRate);
}

void VxFxNode_Drive::initialize()
{
    // The three arrays run in parallel: index i gives one parameter's id, display name and
    // default, all on a 0..1 range.
    const char* ids[] = { "fx_drive_onoff", "fx_drive_drive", "fx_drive_dw", "fx_drive_hp", "fx_drive_lp" };
    const char* names[] = { "Drive On/Off", "Drive Drive", "Drive Dry/Wet", "Drive HP", "Drive LP" };
    const float defaults[] = { 0.0f, 0.0f, 1.0f, 0.0f, 1.0f };

    for (int i = 0; i < 5; ++i)
        addParameter (new FloatParameter (ids[i], names[i], 0.0f, 1.0f, defaults[i], *this));

    spec.sampleRate = 44100.0;

    const auto steps = rampSteps (spec.sampleRate);
    startRamps (steps, { { &drive, 1.0f }, { &trim, 1.0f }, { &dryGain, 0.0f }, { &wetGain, 1.0f } });

    filters.initialise (spec, steps);

    // Until prepareToPlay these use the default 512-sample block; rampScratch row 0 takes the trim
    // ramp, rows 1 and 2 the mix ramps.
    dryBuffer.setSize ((int) spec.numChannels, maxBlock);
    dryBuffer.clear();
    rampScratch.setSize (3, maxBlock);
    wetPointers.assign (spec.numChannels, nullptr);
    dryPointers.assign (spec.numChannels, nullptr);
}

void VxFxNode_Drive::parameterChanged (const juce::String& id, float value)
{
    // A host may send anything: non-finite values are ignored, the rest kept in range.
    if (! std::isfinite (value))
        return;

    value = juce::jlimit (0.0f, 1.0f, value);

    // The filter controls go straight to the filters; only drive and mix need the counter below.
    if (id == "fx_drive_drive")   driveValue.store (value);
    else if (id == "fx_drive_dw") mixValue.store (value);
    else if (id == "fx_drive_hp") filters.setHighPass (value);
    else if (id == "fx_drive_lp") filters.setLowPass (value);

    // After the value: the audio thread looks at the values only when this count moves.
    if (id == "fx_drive_drive" || id == "fx_drive_dw")
        valuesChanged.fetch_add (1, std::memory_order_release);
}

void VxFxNode_Drive::pullTargets() noexcept
{
    const auto d = driveValue.load (std::memory_order_relaxed);

    if (d != mappedDriveValue)
    {
        mappedDriveValue = d;
        // Example: d = 0 gives 1, d = 0.5 gives about 1 + 29 x 0.406 = 12.8, d = 1 gives 30.
        mappedDrive = 1.0f + 29.0f * std::pow (d, 1.3f);
    }

    drive.setTargetValue (mappedDrive);
    // Trim falls linearly from 1 at no drive to 0.5 at full drive.
    trim.setTargetValue (1.0f - 0.5f * d);
    const auto mix = mixValue.load (std::memory_order_relaxed);
    dryGain.setTargetValue (1.0f - mix);
    wetGain.setTargetValue (mix);
}

void VxFxNode_Drive::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    prepareSpec (spec, *this, newSampleRate, maximumBlockSize);
    preparedChannels = (int) spec.numChannels;
    maxBlock = (int) spec.maximumBlockSize;

    const auto steps = rampSteps (newSampleRate);
    filters.prepare (spec, steps);

    // Targets are taken before resetRamps so the reset works from the current parameter values.
    pullTargets();
    resetRamps (steps, { &drive, &trim, &dryGain, &wetGain });

    dryBuffer.setSize (preparedChannels, maxBlock);
    dryBuffer.clear();
    rampScratch.setSize (3, maxBlock);
    wetPointers.assign ((size_t) preparedChannels, nullptr);
    dryPointers.assign ((size_t) preparedChannels, nullptr);
    reset();
}

void VxFxNode_Drive::processChunk (juce::dsp::AudioBlock<float>& block) noexcept
{
    // The acquire load pairs with the release increment in parameterChanged, so the stored values
    // are visible once the count is.
    if (const auto changes = valuesChanged.load (std::memory_order_acquire); changes != valuesSeen)
    {
        valuesSeen = changes;
        pullTargets();
    }

    filters.followControls();

    const auto numSamples = block.getNumSamples();
    const auto channels = juce::jmin (block.getNumChannels(), (size_t) preparedChannels);

    if (numSamples == 0 || channels == 0)
        return;

    // Channels beyond the prepared ones are outside the node's contract and pass unchanged.
    auto audio = block.getSubsetChannelBlock (0, channels);

    // The shaper stage of SDrive::processBlock (with its sine) and the trim, in one pass per channel.
    const auto a = drive.getNextValue() * shaper.k;

    if (a != shapedA)
    {
        // The level compensation follows the drive only.
        shapedA = a;
        // Example: a = 0.314 gives c = 0.314 and invS = 1 / sin(0.314), about 3.24; any a of pi/2
        // or more gives invS = 1.
        const auto c = a < 0.01f ? 0.01f : juce::jmin (shaper.pi / 2.0f, a);
        shapedInvS = 1.0f / shaper.shaper (c);
    }

    const auto invS = shapedInvS;
    const auto trimRun = vxfx::kernels::takeRamp (trim, rampScratch.getWritePointer (0), numSamples);

    for (size_t ch = 0; ch < channels; ++ch)
    {
        wetPointers[ch] = audio.getChannelPointer (ch);
        auto* dry = dryBuffer.getWritePointer ((int) ch);
        // The dry copy is taken before the shaper overwrites the channel.
        vxfx::kernels::copySamples (dry, wetPointers[ch], numSamples);
        dryPointers[ch] = dry;
        vxfx::kernels::driveShaper (wetPointers[ch], numSamples, a, invS, SDrive<float>::argumentLimit, trimRun);
    }

    filters.processAndMix (wetPointers.data(), dryPointers.data(), channels, numSamples, wetGain, dryGain,
                           rampScratch.getWritePointer (1), rampScratch.getWritePointer (2));
}

void VxFxNode_Drive::processInPlace (juce::dsp::AudioBlock<float>& block) noexcept
{
    // Denormals are flushed so decaying filter tails stay cheap.
    juce::ScopedNoDenormals noDenormals;

    // A block longer than the prepared maximum runs in pieces that fit the dry buffer.
    inPieces (block, (size_t) maxBlock, [this] (Block& piece) { processChunk (piece); });
}
