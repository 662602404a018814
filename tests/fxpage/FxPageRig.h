#pragma once

#include <gtest/gtest.h>
#include "core/PluginProcessor.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/Vandra_MainPanel.h"
#include "gui/fx/VxFxPanel_Slicer.h"
#include "gui/editor/VxProcessLauncher.h"
#include "MessagePump.h"
#include "TestFiles.h"

// A processor with its editor and an FX page inside it, as the page lives in the plug-in.
struct FxPageRig
{
    FxPageRig()
    {
        processor.prepareToPlay (48000.0, 512);
        editor.reset (dynamic_cast<VandraAudioProcessorEditor*> (processor.createEditor()));
        auto& main = *editor->getMainPanel();
        main.getTabs().setCurrentTabIndex (Vandra_MainPanel::tabFx);
        page = main.fxPage.get();
        page->presetFolder = presets.dir.getFullPathName();
        page->setBounds (0, 0, 1176, 590);
    }

    ~FxPageRig() { editor.reset(); }

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.getValueTreeState().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
    float value (const juce::String& id) { return param (id).getValue(); }
    void setHost (const juce::String& id, float v) { param (id).setValueNotifyingHost (v); }

    VandraAudioProcessor processor;
    TempFolder presets;
    std::unique_ptr<VandraAudioProcessorEditor> editor;
    VxFxPanel_Slicer* page = nullptr;
};

// Replaces the preset dialogs for one test: questions get a fixed answer, messages are collected.
struct DialogRecorder
{
    explicit DialogRecorder (bool answer = true)
    {
        VxPresetMenuHandler::questionOverride() = [this, answer] (juce::Component*, const juce::String& text,
                                                                 std::function<void (bool)> done)
        {
            questions.add (text);
            done (answer);
        };
        VxPresetMenuHandler::messageOverride() = [this] (juce::Component*, const juce::String& text)
        { messages.add (text); };
    }
    ~DialogRecorder()
    {
        VxPresetMenuHandler::questionOverride() = nullptr;
        VxPresetMenuHandler::messageOverride() = nullptr;
    }
    juce::StringArray questions, messages;
};

// Records what the process launcher would start, instead of starting it.
struct LaunchRecorder
{
    LaunchRecorder()
        : scoped ([this] (const juce::StringArray& args)
                  {
                      launches.add (args.joinIntoString ("\n"));
                      return true;
                  })
    {
    }
    juce::StringArray launches;
    VxProcessLauncher::ScopedRunner scoped;
};
