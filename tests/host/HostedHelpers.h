#pragma once

// What the hosted test files share: the bundle they host, the plug-in's component state saved or loaded the way
// a host that does it off its UI thread would (without JUCE's host taking its message-thread lock), and the
// plug-in's state document in JUCE's host-side chunk.
#include <gtest/gtest.h>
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

// The bundle hosted through JUCE's VST3 format, as a host creates it.
inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate = 44100.0, int block = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundlePath());
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], rate, block, error);
    if (error.isNotEmpty())
        ADD_FAILURE() << error;
    return instance;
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
// The plug-in's own state document, wrapped the way JUCE's VST3 host stores a component state.
inline juce::MemoryBlock hostChunkFor (const juce::XmlElement& pluginState)
{
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (pluginState, component);
    juce::XmlElement host ("VST3PluginState");
    host.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (host, chunk);
    return chunk;
}

// The plug-in's own state document inside a chunk from the hosted instance's getStateInformation.
inline std::unique_ptr<juce::XmlElement> pluginStateIn (const juce::MemoryBlock& hostChunk)
{
    const auto host = juce::AudioProcessor::getXmlFromBinary (hostChunk.getData(), (int) hostChunk.getSize());
    if (host == nullptr || host->getChildByName ("IComponent") == nullptr)
        return nullptr;
    juce::MemoryBlock component;
    if (! component.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText()))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}
} // namespace hosted
