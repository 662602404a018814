#include "engine/Vandra_MainEngine.h"

Vandra_MainEngine::Vandra_MainEngine (juce::AudioFormatManager& fm, SliceData& sd, juce::Value& chainPos,
                                      juce::Value& patIndex, VxOnsetDetector& detector)
    : formatManager (fm), sliceData (sd), chainPosition (chainPos), patternIndex (patIndex), onsetDetector (detector)
{
}

Vandra_MainEngine::~Vandra_MainEngine()
{
    stopTimer (0);
    stopTimer (1);
    stopTimer (2);
}

void Vandra_MainEngine::prepare (juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
}

void Vandra_MainEngine::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, double& bpmOut,
                                      VxEngineEventQueue&, bool& restarted, int, int)
{
    // Silent until a sample is loaded and the voices are built.
    buffer.clear();
    bpmOut = bpm;
    restarted = false;
}

void Vandra_MainEngine::parameterChanged (const juce::String&, float) {}

bool Vandra_MainEngine::setNewSample (juce::File& file)
{
    sampleFile = file;
    return false;
}

juce::ValueTree Vandra_MainEngine::getSnapTree (int) { return {}; }

void Vandra_MainEngine::loadSnapStateFromValueTree (int, juce::ValueTree&) {}
