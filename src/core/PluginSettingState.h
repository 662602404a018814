#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <functional>
#include <memory>

#include "core/VxMidiLearnHandler.h"

// The user's settings that belong to the installation rather than to a project, plus a few values the plug-in
// core shares. Everything here runs on the message thread, except the atomic flags.
class PluginSettingState : public VxMidiLearnHandler
{
public:
    PluginSettingState();
    ~PluginSettingState() override;

    // Reads the settings file once; called by the processor's constructor.
    void getSettingFile();
    // Writes the keys this instance changed and saves at once.
    void updateAndSaveSettingFile();

    void setLastWidthHeight (juce::Point<int> size);
    void setScaleFactor (float scale);
    void setRightCornerResizeState (bool on);
    void selectPresetFolderLocation();
    void presetIsTweaked();
    int getSkinThemeIndex() const { return skinThemeIndex; }

    // Where the settings file lives: $XDG_CONFIG_HOME/Quenta/Vandra.ini, else ~/.config/Quenta/Vandra.ini.
    static juce::File getSettingsFileLocation();
    // The default preset folder of one of the Quenta plug-ins ("Vandra", "Orlet", "Pellom").
    static juce::File getDefaultPresetFolder (const juce::String& pluginName);

    // The end of the folder chooser: an empty result (cancelled) changes nothing.
    void presetFolderChosen (const juce::File& folder);

    std::unique_ptr<juce::PropertiesFile> appProperties;
    std::atomic<bool> playHeadPassed { false };
    bool openGlOn = false;
    int skinThemeIndex = 0;
    juce::String presetFilePath;
    juce::String lastSaveFolder;
    juce::Value presetName { juce::var (juce::String ("Preset")) };
    juce::Value presetLocation { juce::var (juce::String()) };
    juce::String presetLocationGroove;
    juce::String presetLocationFxChain;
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
    std::unique_ptr<juce::FileChooser> folderChooser;

    static constexpr float minScale = 0.4f, maxScale = 8.0f;

    // For tests: called with the name a damaged settings file is about to be moved to, just before the move.
    static std::function<void (const juce::File&)>& setAsideHook();

private:
    // The eleven stored values, in the file's key order.
    struct Stored
    {
        juce::String presetLocation, presetLocationGroove, presetLocationFxChain;
        bool openGl = false;
        int width = 705, height = 442;
        float scale = 1.0f;
        bool rightCorner = true;
        juce::ValueTree bookmarks { "Bookmark" };
        bool autoPreview = false, sliceAddDelToIndex = false;
    };

    Stored initialValues() const;
    Stored currentValues() const;
    void applyValues (const Stored&);
    Stored readValues (const juce::PropertySet& props, const Stored& start) const;
    juce::StringArray textsOf (const Stored&) const;

    juce::File settingsFile;
    // The text of each key as this instance last read or wrote it; a key whose member still gives this text
    // was not changed here, so another instance's value in the file is kept.
    juce::StringArray baseline;

    JUCE_DECLARE_NON_COPYABLE (PluginSettingState)
};
