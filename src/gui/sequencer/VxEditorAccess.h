#pragma once

#include "core/PluginProcessor.h"
#include "gui/editor/PluginEditor.h"

// Panels reach the model through the first editor among their parents; without one they do nothing.
namespace VxEditorAccess
{
inline VandraAudioProcessorEditor* findEditor (const juce::Component& c)
{
    return c.findParentComponentOfClass<VandraAudioProcessorEditor>();
}

inline VandraAudioProcessor* findProcessor (const juce::Component& c)
{
    if (auto* editor = findEditor (c))
        return &editor->getProcessor();
    return nullptr;
}
} // namespace VxEditorAccess
