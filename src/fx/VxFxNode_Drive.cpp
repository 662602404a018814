#include "fx/VxFxNode_Drive.h"

#include <cmath>

namespace
{
int rampSteps (double sampleRate) noexcept
{
    return (int) std::floor ((double) 0.0004f * sampleRate);
}

// A first-order corner at or above Nyquist turns the bilinear pole unstable: keep it below.
float clampCutoff (float hz, double sampleRate) noexcept
{
    return juce::jlimit (1.0f, (float) (0.49 * sampleRate), hz);
}
template <typename Ramp>
bool retarget (Ramp& ramp, float target) noexcept
{
    if (target == ramp.getTargetValue())
        return false;

    ramp.setTargetValue (target);
    return true;
}
} // namespace

VxFxNode_Drive::VxFxNode_Drive()
{
    initialize();
}

float VxFxNode_Drive::highPassHz (float control) noexcept
{
    return std::exp (2.9957323f + 4.6051702f * control);
}

float VxFxNode_Drive::lowPassHz (float control, double sampleRate) noexcept
{
    const auto top = std::log (juce::jmin (14000.0f, (float) (sampleRate / 2.0)));
    return std::exp (5.0106354f + (top - 5.0106354f) * control);
}

void VxFxNode_Drive::initialize()
{
    const char* ids[] = { "fx_drive_onoff", "fx_drive_drive", "fx_drive_dw", "fx_drive_hp", "fx_drive_lp" };
    const char* names[] = { "Drive On/Off", "Drive Drive", "Drive Dry/Wet", "Drive HP", "Drive LP" };
    const float defaults[] = { 0.0f, 0.0f, 1.0f, 0.0f, 1.0f };

    for (int i = 0; i < 5; ++i)
        addParameter (new FloatParameter (ids[i], names[i], 0.0f, 1.0f, defaults[i], *this));

    sampleRate = 44100.0;
    spec.sampleRate = sampleRate;

    const auto steps = rampSteps (sampleRate);
    const std::pair<Ramp*, float> starts[] = { { &drive, 1.0f }, { &trim, 1.0f }, { &lowPassControl, 1.0f },
                                               { &highPassControl, 0.0f }, { &dryGain, 0.0f }, { &wetGain, 1.0f } };

    for (auto& [ramp, value] : starts)
    {
        ramp->reset (steps);
        ramp->setCurrentAndTargetValue (value);
    }

    updateHighPass (0.0f);
    updateLowPass (1.0f);
    highPass.prepare (spec);
    lowPass.prepare (spec);

    dryBuffer.setSize ((int) spec.numChannels, maxBlock);
    dryBuffer.clear();
}

void VxFxNode_Drive::parameterChanged (const juce::String& id, float value)
{
    // A host may send anything: non-finite values are ignored, the rest kept in range.
    if (! std::isfinite (value))
        return;

    value = juce::jlimit (0.0f, 1.0f, value);

    if (id == "fx_drive_drive")   driveValue.store (value);
    else if (id == "fx_drive_dw") mixValue.store (value);
    else if (id == "fx_drive_hp") highPassTarget.store (value);
    else if (id == "fx_drive_lp") lowPassTarget.store (value);
}

void VxFxNode_Drive::pullTargets() noexcept
{
    const auto d = driveValue.load (std::memory_order_relaxed);
    drive.setTargetValue (1.0f + 29.0f * std::pow (d, 1.3f));
    trim.setTargetValue (1.0f - 0.5f * d);
    // A changed corner is marked, so that a ramp of 0 steps, which jumps without counting, still reaches
    // the coefficients.
    lowPassChanged = retarget (lowPassControl, lowPassTarget.load (std::memory_order_relaxed)) || lowPassChanged;
    highPassChanged = retarget (highPassControl, highPassTarget.load (std::memory_order_relaxed)) || highPassChanged;
    const auto mix = mixValue.load (std::memory_order_relaxed);
    dryGain.setTargetValue (1.0f - mix);
    wetGain.setTargetValue (mix);
}

void VxFxNode_Drive::updateHighPass (float control) noexcept
{
    // Assigned in place: filter states stay and nothing is allocated.
    *highPass.state = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderHighPass (
        sampleRate, clampCutoff (highPassHz (control), sampleRate));
}

void VxFxNode_Drive::updateLowPass (float control) noexcept
{
    *lowPass.state = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderLowPass (
        sampleRate, clampCutoff (lowPassHz (control, sampleRate), sampleRate));
}

void VxFxNode_Drive::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    spec.sampleRate = newSampleRate;
    const auto inputs = getMainBusNumInputChannels();
    preparedChannels = inputs > 0 ? inputs : 2;
    spec.numChannels = (juce::uint32) preparedChannels;
    maxBlock = juce::jmax (maxBlock, maximumBlockSize);
    spec.maximumBlockSize = (juce::uint32) maxBlock;

    highPass.prepare (spec);
    lowPass.prepare (spec);

    pullTargets();
    const auto steps = rampSteps (newSampleRate);

    for (auto* ramp : { &drive, &trim, &lowPassControl, &highPassControl, &dryGain, &wetGain })
    {
        ramp->reset (steps);
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());
    }

    dryBuffer.setSize (preparedChannels, maxBlock);
    dryBuffer.clear();
    reset();

    updateHighPass (highPassControl.getCurrentValue());
    updateLowPass (lowPassControl.getCurrentValue());
    highPassChanged = lowPassChanged = false;
}

void VxFxNode_Drive::processChunk (juce::dsp::AudioBlock<float>& block) noexcept
{
    pullTargets();

    if (highPassChanged || highPassControl.isSmoothing())
    {
        highPassChanged = false;
        updateHighPass (highPassControl.getNextValue());
    }

    if (lowPassChanged || lowPassControl.isSmoothing())
    {
        lowPassChanged = false;
        updateLowPass (lowPassControl.getNextValue());
    }

    const auto numSamples = block.getNumSamples();
    const auto channels = juce::jmin (block.getNumChannels(), (size_t) preparedChannels);

    if (numSamples == 0 || channels == 0)
        return;

    // Channels beyond the prepared ones are outside the node's contract and pass unchanged.
    auto audio = block.getSubsetChannelBlock (0, channels);

    for (size_t ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::copy (dryBuffer.getWritePointer ((int) ch), audio.getChannelPointer (ch), (int) numSamples);

    juce::dsp::ProcessContextReplacing<float> context (audio);
    shaper.processBlock (context, drive.getNextValue());
    audio.multiplyBy (trim);

    highPass.process (context);
    lowPass.process (context);

    if (wetGain.getNextValue() >= 1.0f)
        return;

    audio.multiplyBy (wetGain);

    juce::dsp::AudioBlock<float> dry (dryBuffer.getArrayOfWritePointers(), channels, numSamples);
    dry.multiplyBy (dryGain);
    audio.add (dry);
}

void VxFxNode_Drive::processAll (juce::dsp::AudioBlock<float>& block) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    // A block longer than the prepared maximum runs in pieces that fit the dry buffer.
    const auto total = block.getNumSamples();

    for (size_t start = 0; start < total; start += (size_t) maxBlock)
    {
        auto piece = block.getSubBlock (start, juce::jmin ((size_t) maxBlock, total - start));
        processChunk (piece);
    }
}

void VxFxNode_Drive::processBlock (juce::dsp::AudioBlock<float>& block, juce::MidiBuffer&)
{
    processAll (block);
}

void VxFxNode_Drive::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto out = context.getOutputBlock();

    if (context.usesSeparateInputAndOutputBlocks())
        out.copyFrom (context.getInputBlock());

    processAll (out);
}
