#pragma once

// What the hosted test files share: the bundle they host, and the plug-in's component state saved or loaded
// the way a host that does it off its UI thread would (without JUCE's host taking its message-thread lock).
#include <juce_audio_processors/juce_audio_processors.h>

namespace hosted
{
// The bundle to host: the program's one argument after GoogleTest has taken its flags.
inline juce::String bundlePath()
{
    for (const auto& a : juce::JUCEApplicationBase::getCommandLineParameterArray())
        if (! a.startsWith ("--"))
            return a;
    return {};
}

inline juce::MemoryBlock saveWithoutHostLock (juce::AudioPluginInstance& p)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { data = client.getPreset(); }
        juce::MemoryBlock data;
    };
    Visitor v;
    p.getExtensions (v);
    return v.data;
}

inline bool loadWithoutHostLock (juce::AudioPluginInstance& p, const juce::MemoryBlock& preset)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor (const juce::MemoryBlock& d) : data (d) {}
        void visitVST3Client (const VST3Client& client) override { ok = client.setPreset (data); }
        const juce::MemoryBlock& data;
        bool ok = false;
    };
    Visitor v (preset);
    p.getExtensions (v);
    return v.ok;
}
} // namespace hosted
