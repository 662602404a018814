/*
 * Builds the main panel: a tab component holding four pages, plus the calls the editor relays to
 * those pages. The constructor creates each page and adds it to the tabs without handing ownership
 * over. It then binds the slicer page and opens the tab given by `tabIndex`. The destructor stores
 * the open tab on the processor and deletes the pages before the tabs go. A change of the pattern
 * value restarts a 50 ms timer, so a burst of changes updates the arrange panel once.
 * `CustomTabbedComp` shades the page area and, on each tab change, tells the slicer page and the
 * groove page's preset bar.
 */
#include "gui/editor/Vandra_MainPanel.h"
#include "gui/editor/PluginEditor.h"
#include "core/PluginProcessor.h"

namespace
{
// Truncates toward zero. For example, 0.045 × 442 = 19.89 gives 19.
int trunc (float x) { return (int) x; }
} // namespace

void CustomTabbedComp::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::TabbedComponent::backgroundColourId));

    // The tab-bar strip is cut off on whichever side the tabs sit, so the gradient covers only the
    // page area.
    auto area = getLocalBounds();
    const auto depth = getTabBarDepth();
    switch (getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtTop: area.removeFromTop (depth); break;
        case juce::TabbedButtonBar::TabsAtBottom: area.removeFromBottom (depth); break;
        case juce::TabbedButtonBar::TabsAtLeft: area.removeFromLeft (depth); break;
        case juce::TabbedButtonBar::TabsAtRight: area.removeFromRight (depth); break;
        default: break;
    }

    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (area);
    // With no tab selected, the index is -1 and the component background is used instead.
    const auto c = getCurrentTabIndex() >= 0 ? getTabBackgroundColour (getCurrentTabIndex())
                                              : findColour (juce::TabbedComponent::backgroundColourId);
    // The end point leaves out the area's origin on purpose: the shading lies the same on every page.
    g.setGradientFill (juce::ColourGradient (c.brighter (0.1f), (float) area.getX(), (float) area.getY(),
                                             c.withSaturation (0.1f).darker (0.09f),
                                             (float) trunc (0.9f * (float) area.getWidth()),
                                             (float) trunc (1.1f * (float) area.getHeight()), false));
    g.fillRect (area);
}

void CustomTabbedComp::currentTabChanged (int newIndex, const juce::String&)
{
    // With no main panel above the tabs, nothing is told.
    auto* main = findParentComponentOfClass<Vandra_MainPanel>();
    if (main == nullptr)
        return;
    // Runs on every tab change, whichever page opens.
    if (auto* page = main->getSlicerPage())
        page->newPresetIsLoaded();
    if (newIndex == Vandra_MainPanel::tabGroove && main->groovePage != nullptr)
        main->groovePage->presetBar.recallPresetName();
}

//==============================================================================
Vandra_MainPanel::Vandra_MainPanel (juce::AudioProcessorValueTreeState& state, juce::Value stepPosition,
                                    SliceData& slices, juce::Value patternIndex, juce::Value samplePath,
                                    std::function<std::vector<float>()> playPositions, int tabIndex,
                                    juce::Value effectOrder, juce::String fxFolder, juce::String grooveFolder,
                                    VxOnsetDetector& detector)
    : valueTreeState (&state), fxPresetFolder (std::move (fxFolder)), groovePresetFolder (std::move (grooveFolder))
{
    // `referTo` shares the caller's value, so the FX page built from `effectOrderSrc` sees changes
    // made elsewhere.
    effectOrderSrc.referTo (effectOrder);

    addAndMakeVisible (tabs);
    tabs.setLookAndFeel (&tabLook.get());
    tabs.setOutline (0);
    tabs.setOutline (1);
    tabLook->setColour (juce::TabbedButtonBar::frontTextColourId, theme->colours[1]);
    tabLook->setColour (juce::TabbedButtonBar::tabTextColourId, theme->colours[1].withAlpha (0.5f));

    const auto tabColour = theme->colours[0];
    slicerPage = std::make_unique<Vandra_UnitPanel> (state, stepPosition, slices, samplePath, std::move (playPositions),
                                                     detector);
    // Passing false means the tabs never delete the pages; the `unique_ptr` members own them.
    tabs.addTab ("SLICER", tabColour, slicerPage.get(), false);
    // Only the slicer page is bound here; `setAttachments` binds every page.
    slicerPage->setAttachments (state);

    fxPage = std::make_unique<VxFxPanel_Slicer> (state, effectOrderSrc, fxPresetFolder);
    fxPage->setComponentID ("fx-page");
    tabs.addTab ("FX", tabColour, fxPage.get(), false);
    groovePage = std::make_unique<Pellom_MainPanel> (state, groovePresetFolder);
    groovePage->setComponentID ("groove-page");
    tabs.addTab ("GROOVE", tabColour, groovePage.get(), false);
    tableAccPage = std::make_unique<Vandra_TableAcc_MainPanel> (state);
    tabs.addTab ("TABLE/ACC", tabColour, tableAccPage.get(), false);

    // Clamps the index, so 7 gives 3 and -1 gives 0. The change message triggers
    // `currentTabChanged` for the first page shown.
    tabs.setCurrentTabIndex (juce::jlimit (0, 3, tabIndex), true);

    patternValue.referTo (patternIndex);
    // Pattern changes reach `valueChanged`. The listener is removed in the destructor.
    patternValue.addListener (this);

    // The panel's own one-shot: a free-standing delayed call would leak when the plug-in unloads first.
    fxPresetNameCall.action = [this]
    {
        if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
            if (editor->processor != nullptr && fxPage != nullptr)
                fxPage->setFxPresetName (editor->processor->fxPresetName);
    };
    // Runs once, 300 ms later. It does nothing if the panel then has no editor parent or the
    // processor is missing.
    fxPresetNameCall.startTimer (300);

    setOpaque (true);
}

Vandra_MainPanel::~Vandra_MainPanel()
{
    // Timers and the listener are stopped first, so no callback reaches a page while it is being
    // deleted.
    stopTimer();
    fxPresetNameCall.stopTimer();
    patternValue.removeListener (this);

    // The open tab comes back when the editor opens again (not saved with the plug-in state).
    const auto index = tabs.getCurrentTabIndex();
    if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
        if (editor->processor != nullptr)
            editor->processor->setTabPanelState ((float) index);

    // Each page is deleted here while the tab component still exists. The look-and-feel is then
    // detached from the tabs.
    tableAccPage.reset();
    groovePage.reset();
    fxPage.reset();
    slicerPage.reset();
    tabs.setLookAndFeel (nullptr);
}

void Vandra_MainPanel::paint (juce::Graphics& g) { g.fillAll (theme->colours[5]); }

void Vandra_MainPanel::resize_guiBounds()
{
    // The tab bar takes 4.5% of the height. For example, a height of 442 gives 19.
    tabs.setTabBarDepth (trunc (0.045f * (float) getHeight()));
}

void Vandra_MainPanel::resized()
{
    // The depth is set before the bounds, so the tabs lay out once with the new depth.
    resize_guiBounds();
    tabs.setBounds (getLocalBounds());
}

// Each change pushes the update another 50 ms away.
void Vandra_MainPanel::valueChanged (juce::Value&) { startTimer (50); }

void Vandra_MainPanel::timerCallback()
{
    // Stopped first, so the arrange panel updates once per burst.
    stopTimer();
    if (slicerPage != nullptr)
        slicerPage->updateArrangePanel();
}

void Vandra_MainPanel::updateSampleWaveformDisp()
{
    if (slicerPage != nullptr)
        slicerPage->updateSampleWaveformDisp();
}

void Vandra_MainPanel::newPresetIsLoaded()
{
    if (slicerPage != nullptr)
        slicerPage->newPresetIsLoaded();
}

void Vandra_MainPanel::loadAudioFile (juce::File file)
{
    if (slicerPage != nullptr)
        slicerPage->loadAudioFile (file);
}

void Vandra_MainPanel::presetIsChanged (juce::AudioProcessorValueTreeState& state)
{
    if (slicerPage != nullptr)
        slicerPage->presetIsChanged (state);
    if (groovePage != nullptr)
        groovePage->presetIsChanged (state);
}

void Vandra_MainPanel::setAttachments (juce::AudioProcessorValueTreeState& state)
{
    if (slicerPage != nullptr)
        slicerPage->setAttachments (state);
    if (fxPage != nullptr)
        fxPage->setAttachments (state);
    if (groovePage != nullptr)
        groovePage->setAttachments (state);
    if (tableAccPage != nullptr)
        tableAccPage->setAttachments (state);
}

void Vandra_MainPanel::childTabHasUpdated()
{
    const auto depth = tabs.getTabBarDepth();
    // Setting the same depth again would change nothing. Going through 0 and back forces the tab
    // bar to lay out again.
    tabs.setTabBarDepth (0);
    tabs.setTabBarDepth (depth);
}

void Vandra_MainPanel::stepCtrlStateHasChanged (juce::String name, float value)
{
    if (valueTreeState != nullptr)
        valueTreeState->state.getOrCreateChildWithName ("stepctrl", nullptr).setProperty (name, (double) value, nullptr);
}
