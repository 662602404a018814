#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <atomic>

#include "core/VxMidiLearnHandler.h"

// The user's settings that belong to the installation, plus a few values the plug-in core shares.
class PluginSettingState : public VxMidiLearnHandler
{
public:
    PluginSettingState();
    ~PluginSettingState() override;

    void getSettingFile();
    void updateAndSaveSettingFile();
    void presetIsTweaked();
    int getSkinThemeIndex() const { return skinThemeIndex; }

    std::atomic<bool> playHeadPassed { false };
    bool openGlOn = false;
    int skinThemeIndex = 0;
    juce::String presetFilePath;
    juce::String lastSaveFolder;
    juce::Value presetName { juce::var (juce::String ("Preset")) };
    juce::Value presetLocation { juce::var (juce::String()) };
    int windowWidth = 705, windowHeight = 442;
    int defaultWidth = 705, defaultHeight = 442;
    float scaleFactor = 1.0f;
    bool rightCornerResize = true;
    juce::String stateTag { "VANDRA" };
    std::atomic<bool> firstLoad { true };
    std::atomic<bool> stateLoading { false };
    juce::ValueTree bookmarks { "Bookmark" };
    bool autoPreview = false;
    bool sliceAddDelToIndex = false;
};
