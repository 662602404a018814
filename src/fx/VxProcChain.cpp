#include "fx/VxProcChain.h"

VxProcChain::VxProcChain() = default;
VxProcChain::~VxProcChain() = default;

void VxProcChain::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
}

void VxProcChain::processBlock (juce::dsp::AudioBlock<float>&, juce::MidiBuffer&, double, bool) {}

void VxProcChain::reset() {}
