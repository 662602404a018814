#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

// The octave numbering hosts use for note names: the footer names its MIDI notes in the host's own numbering.
namespace VxHostOctave
{
// Tests replace the host type; an empty function means the real host.
inline std::function<juce::PluginHostType::HostType()>& hostTypeOverride()
{
    static std::function<juce::PluginHostType::HostType()> f;
    return f;
}

inline juce::PluginHostType::HostType currentHostType()
{
    if (auto& f = hostTypeOverride())
        return f();
    return juce::PluginHostType().type;
}

// 1 for the hosts that call note 60 "C4", 2 for the one that calls it "C5", else 0 (note 60 is "C3").
inline int offsetFor (juce::PluginHostType::HostType type)
{
    using H = juce::PluginHostType;
    if (type == H::AvidProTools || type == H::CakewalkSonar8 || type == H::CakewalkSonarGeneric
        || type == H::CakewalkByBandlab || type == H::Reaper)
        return 1;
    return type == H::FruityLoops ? 2 : 0;
}

inline int currentOffset() { return offsetFor (currentHostType()); }
} // namespace VxHostOctave
