#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <vector>

#include "gui/base/Vandra_Theme.h"
#include "gui/base/VxCLAF_Slicer.h"
#include "gui/base/VxCLAF_Labels.h"
#include "gui/base/VxCLAF_IconButtons.h"
#include "gui/editor/VxMainMenuHandler.h"
#include "gui/editor/VxPluginMenuPanel.h"
#include "gui/editor/VxMessageWindow.h"
#include "gui/sequencer/Vandra_FooterPanelMain.h"

class VandraAudioProcessor;
class VxMeter;
class VxOnsetDetector;
class Vandra_MainPanel;

// One of the two thin strips at the window's left and right edges.
class SideWood : public juce::Component
{
public:
    explicit SideWood (bool left);
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Rectangle<int> bounds;
    juce::Rectangle<float> boundsF;
    bool isLeft;
    juce::Colour fillColour { juce::Colour (0xff78848a).darker (0.3f) };
    juce::Colour lineColour { juce::Colours::black.withAlpha (0.7f) };
};

// Gives the tooltip to show for a component; an empty text falls back to the component's own tooltip.
class TooltipProvider
{
public:
    virtual ~TooltipProvider() = default;
    virtual juce::String getTipFor (juce::Component&) const = 0;
};

// The status line that shows the tooltip of the component under the mouse. It polls while the mouse moves over the
// watched area (the editor) and rests once the mouse has left it or stood still for a second; any mouse event in
// the area wakes it again.
class TooltipComponent : public juce::Label, private juce::Timer
{
public:
    static constexpr int pollMs = 123;
    static constexpr int restAfterMs = 1000;

    explicit TooltipComponent (const TooltipProvider* provider);
    ~TooltipComponent() override;

    // Mouse events anywhere in `area` (and its children) wake the polling; without an area it never rests.
    void watch (juce::Component& area);

    juce::String getTipFor (juce::Component* component) const;
    void timerCallback() override;
    bool isPolling() const noexcept { return isTimerRunning(); }

private:
    struct Waker : juce::MouseListener
    {
        explicit Waker (TooltipComponent& o) : owner (o) {}
        void mouseEnter (const juce::MouseEvent&) override { owner.wake(); }
        void mouseMove (const juce::MouseEvent&) override { owner.wake(); }
        void mouseDown (const juce::MouseEvent&) override { owner.wake(); }
        void mouseDrag (const juce::MouseEvent&) override { owner.wake(); }
        void mouseUp (const juce::MouseEvent&) override { owner.wake(); }
        void mouseExit (const juce::MouseEvent&) override { owner.wake(); }
        TooltipComponent& owner;
    };

    void wake();

    const TooltipProvider* provider = nullptr;
    Waker waker { *this };
    juce::Component::SafePointer<juce::Component> watched;
    juce::Point<float> lastMousePosition;
    juce::uint32 lastMoveMs = 0;
};

// The plug-in's window and the hub between the panels and the model.
class VandraAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::FileDragAndDropTarget,
                                   public juce::MultiTimer,
                                   public VxMainMenuHandler,
                                   public juce::Value::Listener
{
public:
    enum TimerId { timerPresetRefresh = 0, timerStoreSize = 2, timerRepaint = 3, timerSampleCheck = 4 };

    VandraAudioProcessorEditor (VandraAudioProcessor& processor, VxMeter& meterL, VxMeter& meterR,
                                VxOnsetDetector& detector, const juce::Value& guiRefreshValue);
    ~VandraAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback (int timerID) override;
    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void valueChanged (juce::Value&) override;
    void menuItemSelected (int itemId) override;

    // Forwarding calls of the panels.
    void fxOrderChanged (const juce::String& order);
    // markEdited false passes a stored mode on without marking the preset as edited.
    void setMonoMode (bool mono, bool markEdited = true);
    void setMidiTrigOnOff (float onOff);
    void setMidiTrigMode (float mode);
    void setDetOnOff (float onOff);
    void setDetSens (float sensitivity);
    void triggerUndoRedo (int redo);
    void setStepSliceIndex (int step, int slice);
    void sliceInOrderButtonClicked();
    void stepRndRst (int mode);
    void stepRndRst (int kind, int mode);
    void setAll (int kind, float value);
    void rotateStepValues (int direction);
    void dupStepState (int length);
    void previeAudioFile (juce::File file);
    void cancelFilePreview();

    void loadAudioFile (juce::File file);
    void browserArrowClicked (bool previous);
    void createSidePanel();
    void sampleMissingButtonClicked (int choice);
    void closeMessageWndw();
    void showSnapCopyPastePopMenu (int pattern, juce::TextButton& button);
    void resize_guiBounds();

    // Menus and presets (the header bar's buttons lead here).
    void openPluginMenu (juce::Button* button);
    void openPresetMenu (juce::Button* button);
    void presetArrow (int direction);
    // 0 saves over the current preset (Save as without one), 1 opens the Save-as chooser.
    void savePreset (const int& mode);
    // Loads the preset of a preset-menu id; false (and the user told why) when it cannot be read.
    bool loadMyPreset (int id);
    // The end of the Save-as chooser: the file the user typed or picked (empty when cancelled).
    void saveAsChosen (const juce::File& chosen);
    void copyStateToClipboard();
    void pasteStateFromClipboard();
    void initializeAllParams();
    static juce::String getAboutText();

    // Asynchronous alerts and questions of the preset actions; tests replace them to read what the user is
    // told and to answer.
    void showAlert (const juce::String& message);
    void askQuestion (const juce::String& question, std::function<void (bool)> answer);
    std::function<void (const juce::String&)> alertSink;
    std::function<void (const juce::String&, std::function<void (bool)>)> questionSink;

    // Shows a message over the whole window (the About text); it replaces any earlier one.
    void showMessageWindow (const juce::String& message);
    // Opens the sample-missing window when the processor reports a missing or refused sample.
    void checkSampleMissing();
    // Makes the window resizable by the corner resizer within 0.4 to 8 times the base size, or fixed.
    void applyCornerResizer (bool on);

    // The pattern copy menu as it is shown, and its continuation with a chosen id (0: dismissed).
    juce::PopupMenu buildSnapCopyPasteMenu (int pattern) const;
    void snapCopyPasteChosen (int pattern, int itemId);
    // The missing-sample chooser's start folder, and its continuation with the picked file.
    juce::File missingSampleStartFolder() const;
    void missingSampleFileChosen (const juce::File& file);
    // The pattern of the folder lists (the arrows): regular audio files, any case of extension.
    juce::Array<juce::File> listAudioFilesIn (const juce::File& folder) const;

    VandraAudioProcessor& getProcessor() noexcept { return *processor; }
    Vandra_MainPanel* getMainPanel() const noexcept { return mainPanel.get(); }
    Vandra_FooterPanelMain* getFooter() const noexcept { return footer.get(); }
    juce::SidePanel* getSidePanel() const noexcept { return sidePanel.get(); }
    VxMessageWindow* getMessageWindow() const noexcept { return messageWindow.get(); }
    VxSampleMissingWindow* getSampleMissingWindow() const noexcept { return sampleMissingWindow.get(); }
    juce::FileChooser* getMissingSampleChooser() const noexcept { return missingChooser.get(); }
    VxPluginMenuPanel& getHeaderBar() noexcept { return pluginMenuPanel; }
    std::vector<float> getPlayPositions() const;

    static constexpr int baseWidth = 1176;
    static constexpr int baseHeight = 738;
    static constexpr float aspectRatio = 1176.0f / 738.0f;

    // Shared looks.
    juce::SharedResourcePointer<VxCLAF_TooltipLabel> tooltipLook;
    juce::SharedResourcePointer<VxCLAF_SlicerMain> mainLook;
    juce::SharedResourcePointer<VxCLAF_BrowserButton> browserLook;
    juce::SharedResourcePointer<VxCLAF_SampleNameLabel> sampleNameLook;
    juce::SharedResourcePointer<VxCLAF_InfoSvgLabel> infoLook;
    juce::SharedResourcePointer<VxCLAF_LogoLabel> logoLook;

    // The header bar.
    VxPluginMenuPanel pluginMenuPanel;

    // Layout, as resize_guiBounds computed it last.
    juce::Rectangle<int> windowRect, leftWoodRect, rightWoodRect, headerRowRect, bottomRowRect, footerRect,
        mainPanelRect, browserRect, prevRect, nextRect, logoRect, makerRect, headerBarRect, infoRect, tooltipRect,
        sampleNameRect;

    juce::SharedResourcePointer<Vandra_Theme> theme;
    const int baseW = baseWidth, baseH = baseHeight;
    const float baseAspect = aspectRatio;

    std::unique_ptr<Vandra_MainPanel> mainPanel;
    std::unique_ptr<Vandra_FooterPanelMain> footer;
    juce::Label sampleNameLabel, infoLabel;
    SideWood leftWood { true }, rightWood { false };
    juce::Label logoLabel, makerLabel;
    juce::TextButton browserButton, prevSampleButton, nextSampleButton;
    juce::StringArray folderList;
    const juce::String audioWildcard { "*.wav; *.aiff; *.aif; *.mp3; *.flac; *.ogg" };
    juce::Component* fileBrowser = nullptr;            // VxFileBrowser, owned by the side panel
    std::unique_ptr<juce::SidePanel> sidePanel;
    TooltipComponent tooltipLine { nullptr };
    std::unique_ptr<VxMessageWindow> messageWindow;
    std::unique_ptr<VxSampleMissingWindow> sampleMissingWindow;
    std::unique_ptr<juce::FileChooser> missingChooser;
    juce::Value guiRefresh;
    std::unique_ptr<juce::FileChooser> saveChooser;
    VandraAudioProcessor* processor = nullptr;

private:
    juce::Result writePresetFile (const juce::File& zip, const juce::String& entryName, const juce::String& presetName);

    bool ownsDefaultLook = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VandraAudioProcessorEditor)
};
