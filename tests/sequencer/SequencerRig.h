/*
 * Gives the sequencer tests a processor prepared at 44100 Hz with 512-sample blocks and, by
 * default, its editor sized as a host opens it. Helpers read and write parameters as plain values,
 * build mouse events, and find components of a given type in the editor's tree.
 */
#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/PluginProcessor.h"
#include "gui/editor/PluginEditor.h"
#include "ProcessorWaits.h"

#include <memory>

namespace vxseq
{
// A processor with its editor, as a host opens them; panels under test are added to the editor.
struct EditorRig
{
    explicit EditorRig (bool openEditor = true)
    {
        processor = std::make_unique<VandraAudioProcessor>();
        processor->prepareToPlay (44100.0, 512);
        if (openEditor)
            open();
    }

    void open()
    {
        editor.reset (dynamic_cast<VandraAudioProcessorEditor*> (processor->createEditor()));
        editor->setSize (1176, 738);
    }

    // Order matters: open menus are dismissed and the editor deleted before the processor, with
    // messages pumped in between so callbacks the editor queued run while the processor still
    // exists. Virtual so derived rigs restore their own state first.
    virtual ~EditorRig()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();
        pumpMessages (20);
        processor.reset();
    }

    juce::AudioProcessorValueTreeState& state() { return processor->getValueTreeState(); }
    float raw (const juce::String& id) { return state().getRawParameterValue (id)->load(); }
    // Writes through the host path, so parameter listeners and attached controls hear it as a host
    // change.
    void setRaw (const juce::String& id, float value)
    {
        auto* p = state().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    std::unique_ptr<VandraAudioProcessor> processor;
    std::unique_ptr<VandraAudioProcessorEditor> editor;
};

inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                 int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto pf = p.toFloat();
    // The down position equals the position and the drag flag is false, so the receiver sees a
    // press in place, not a drag.
    return juce::MouseEvent (source, pf, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), pf,
                             juce::Time::getCurrentTime(), clicks, false);
}

// The direct children of parent that are of type T.
template <typename T>
T* findChild (juce::Component& parent)
{
    for (auto* c : parent.getChildren())
        if (auto* t = dynamic_cast<T*> (c))
            return t;
    return nullptr;
}

// Depth-first: each child is tested before its own subtree, and the first match in child order is
// returned; null when none matches.
template <typename T>
T* findDeep (juce::Component& parent)
{
    for (auto* c : parent.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (c))
            return t;
        if (auto* t = findDeep<T> (*c))
            return t;
    }
    return nullptr;
}
} // namespace vxseq
