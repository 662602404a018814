#pragma once

#include <gtest/gtest.h>
#include "core/PluginProcessor.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/Vandra_MainPanel.h"
#include "gui/fx/VxFxPanel_Slicer.h"
#include "gui/editor/VxProcessLauncher.h"
#include "MessagePump.h"
#include "TestFiles.h"
#include "FileSizeCap.h"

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

// "Save" over the page's current preset `file` in `dir` with the disk full (as FileSizeCap simulates it): the old
// file stays byte for byte, the user is asked once and told once, the page keeps the file as its preset, and no
// temporary file is left.
template <typename Page>
void expectFullDiskSaveKeepsTheOldFile (Page& page, const juce::File& file, const juce::File& dir, const DialogRecorder& dialogs)
{
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    {
        FileSizeCap cap (64);
        ASSERT_TRUE (cap.ok);
        page.presetSaveHandler (VxPresetMenuHandler::idSave, &page);
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (before, after);
    EXPECT_EQ (dialogs.questions.size(), 1);
    EXPECT_EQ (dialogs.messages.size(), 1);
    EXPECT_EQ (page.currentPresetFile, file.getFullPathName());
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}
