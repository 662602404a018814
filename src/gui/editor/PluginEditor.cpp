/*
 * Implements the plug-in window, the two edge strips and a tooltip status line that polls only
 * while the mouse moves over the editor. The editor builds the main panel, footer and header
 * children, sizes every region from the window's width and height in resize_guiBounds, and places
 * them in resized. It forwards panel calls to the processor and handles loading samples: by drop,
 * by stepping through the sample's folder, by the side-panel browser, or through the
 * missing-sample overlay and its chooser. One-shot MultiTimer ids defer preset refreshes, size
 * saving, repaints and sample checks. The constructor makes the shared look the framework default
 * before any child is built, and the destructor clears each child's look before it may give that
 * default back.
 */
#include "gui/editor/PluginEditor.h"
#include "gui/editor/Vandra_MainPanel.h"
#include "gui/editor/VxEditorHooks.h"
#include "gui/editor/VxFileBrowser.h"
#include "gui/base/VxMenuTracker.h"
#include "core/PluginProcessor.h"
#include "engine/Vandra_MainEngine.h"

namespace
{
// Casts toward zero, dropping the fraction; every layout size goes through it, e.g. 0.007 * 1176 =
// 8.232 gives 8.
int trunc (float x) { return (int) x; }

// Shared by the overlay's "missing" message and the title of the chooser that replaces the missing
// file.
const juce::String missingSuffix (" is missing. Please select it manually.");
} // namespace

//==============================================================================
SideWood::SideWood (bool left) : isLeft (left) {}

void SideWood::resized()
{
    // Cached here so paint does not recompute the bounds on each repaint.
    bounds = getLocalBounds();
    boundsF = bounds.toFloat();
}

void SideWood::paint (juce::Graphics& g)
{
    g.setColour (fillColour);
    g.fillRect (boundsF);
    g.setColour (lineColour);
    // The separator sits on the inner edge: the right edge of the left strip and the left edge of
    // the right strip, so it borders the content between them.
    const auto x = isLeft ? boundsF.getRight() : boundsF.getX();
    g.drawLine (x, boundsF.getY(), x, boundsF.getBottom(), 1.3f);
}

//==============================================================================
TooltipComponent::TooltipComponent (const TooltipProvider* p) : provider (p)
{
    setName ("tooltip");
    // Starts empty, so nothing shows until the first poll finds a tip.
    setText ({}, juce::dontSendNotification);
    // Begins polling at once where the mouse can hover, so a tip under a mouse already over the
    // window appears without waiting for a mouse event.
    wake();
}

TooltipComponent::~TooltipComponent()
{
    // Stops polling first; the waker is a member, and it is removed so the watched component keeps
    // no listener that outlives this object.
    stopTimer();
    if (watched != nullptr)
        watched->removeMouseListener (&waker);
}

void TooltipComponent::watch (juce::Component& area)
{
    // Only one area is watched at a time; the listener leaves the previous area before joining the
    // new one.
    if (watched != nullptr)
        watched->removeMouseListener (&waker);
    watched = &area;
    // The true flag also delivers events from every nested child, so moving over any control of
    // the area wakes the polling.
    area.addMouseListener (&waker, true);
}

void TooltipComponent::wake()
{
    // Does nothing while already polling, and never starts for a mouse source that cannot hover.
    // The move time is reset so the one-second rest counts from this wake.
    if (! isTimerRunning() && juce::Desktop::getInstance().getMainMouseSource().canHover())
    {
        lastMoveMs = juce::Time::getMillisecondCounter();
        startTimer (pollMs);
    }
}

juce::String TooltipComponent::getTipFor (juce::Component* c) const
{
    // Order of lookup: no component gives no tip; a non-empty tip from the provider wins;
    // otherwise the component's own tooltip, unless a modal component blocks it; otherwise empty.
    if (c == nullptr)
        return {};
    if (provider != nullptr)
        if (auto tip = provider->getTipFor (*c); tip.isNotEmpty())
            return tip;
    if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
        if (! c->isCurrentlyBlockedByAnotherModalComponent())
            return client->getTooltip();
    return {};
}

void TooltipComponent::timerCallback()
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Only a real mouse yields a component; touch or pen sources clear the line.
    auto* under = source.isMouse() ? source.getComponentUnderMouse() : nullptr;
    const auto tip = getTipFor (under);
    // Text is set only on a change, so a steady tip does not repaint the label on every 123 ms
    // tick.
    if (tip != getText())
        setText (tip, juce::dontSendNotification);

    // Without a watched area the countdown below is skipped, so polling never rests.
    if (watched == nullptr)
        return;
    // Rest once the mouse is away from the area or has stood still (the tip under it is then shown).
    const auto now = juce::Time::getMillisecondCounter();
    const auto position = source.getScreenPosition();
    // Any change of position restarts the rest countdown.
    if (position != lastMousePosition)
    {
        lastMousePosition = position;
        lastMoveMs = now;
    }
    // Over the area means under the mouse is the watched component itself or one of its
    // descendants.
    const bool overArea = under != nullptr && (under == watched.getComponent() || watched->isParentOf (under));
    // Unsigned millisecond arithmetic, so the subtraction still works when the counter wraps. With
    // 123 ms ticks and a 1000 ms rest, a mouse held still stops polling on the ninth tick after
    // its last move (8 × 123 = 984 < 1000, 9 × 123 = 1107).
    if (! overArea || now - lastMoveMs >= (juce::uint32) restAfterMs)
        stopTimer();
}

//==============================================================================
VandraAudioProcessorEditor::VandraAudioProcessorEditor (VandraAudioProcessor& p, VxMeter& left, VxMeter& right,
                                                        VxOnsetDetector& detector, const juce::Value& guiRefreshValue)
    : juce::AudioProcessorEditor (p), processor (&p)
{
    // The value is shared with the processor; a change of it reaches valueChanged through the
    // listener added next.
    guiRefresh.referTo (guiRefreshValue);
    guiRefresh.addListener (this);

    // The framework resolves typefaces through the default look, so ours must be it while the window is open.
    auto& look = *mainLook;
    // Typefaces are cleared only when the default actually changes, so a second window over the
    // same shared look keeps the cache.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() != &look)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        juce::Typeface::clearTypefaceCache();
    }
    // Set in every case, so any window may hand the default back when it closes; the destructor
    // also requires that it is the last holder of the look.
    ownsDefaultLook = true;
    // These colours are set on the shared look, so they apply to every open window that uses it.
    look.setColour (juce::SidePanel::backgroundColour, theme->colours[1]);
    look.setColour (juce::SidePanel::dismissButtonNormalColour, juce::Colour (0xffdddddd));
    look.setColour (juce::SidePanel::dismissButtonOverColour, juce::Colour (0xffdddddd));
    look.setColour (juce::SidePanel::dismissButtonDownColour, juce::Colour (0xffdddddd));
    look.setColour (juce::BubbleComponent::backgroundColourId, theme->colours[0]);
    look.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff202020));
    look.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff242021));
    look.setColour (juce::PopupMenu::textColourId, juce::Colour (0xffeae8d3));
    look.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff242021));
    look.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffeae8d3));

    // The tab shown first comes from the "tab_panel" property of the UI state tree, 0 when the
    // property is absent.
    const auto tabIndex = (int) p.getUiStateTree().getProperty ("tab_panel", 0);

    // The play-position callback captures this; the destructor releases the main panel explicitly
    // while the editor is still whole.
    mainPanel = std::make_unique<Vandra_MainPanel> (p.getValueTreeState(), p.getStepPosSrc(), p.sliceData,
                                                    p.patternIndex, p.samplePath,
                                                    [this] { return getPlayPositions(); }, tabIndex, p.fxOrder,
                                                    p.presetLocationFxChain, p.presetLocationGroove, detector);
    addAndMakeVisible (*mainPanel);

    footer = std::make_unique<Vandra_FooterPanelMain> (p.getValueTreeState(), left, right, p.chainPosition,
                                                       p.keyboardState, p.sliceAddDelToIndex);
    footer->setComponentID ("footer");
    // The lock button mirrors the processor's atomic flag without a notification, so restoring it
    // fires no click handler.
    footer->getDefPanel().getLockButton().setToggleState (p.outLock.load(), juce::dontSendNotification);
    addAndMakeVisible (*footer);

    addAndMakeVisible (pluginMenuPanel);
    pluginMenuPanel.setPresetNameSrc (p.presetName);

    addAndMakeVisible (sampleNameLabel);
    sampleNameLabel.setComponentID ("sample-name");
    sampleNameLabel.setLookAndFeel (&sampleNameLook.get());
    sampleNameLabel.setEditable (false);
    // The label refers to the processor's sample-name value and follows each change of it.
    sampleNameLabel.getTextValue().referTo (p.sampleName);
    sampleNameLabel.setJustificationType (juce::Justification::centred);
    sampleNameLabel.setColour (juce::Label::textColourId, theme->colours[0].darker (0.3f));
    sampleNameLabel.setColour (juce::Label::backgroundColourId, theme->colours[5]);

    addAndMakeVisible (infoLabel);
    infoLabel.setComponentID ("info");
    infoLabel.setLookAndFeel (&infoLook.get());
    infoLabel.setEditable (false);

    addAndMakeVisible (tooltipLine);
    // Watches the whole editor, so mouse activity over any child wakes the polling. With no
    // provider, only components' own tooltips are shown.
    tooltipLine.watch (*this);
    tooltipLine.setComponentID ("tooltip");
    tooltipLine.setLookAndFeel (&tooltipLook.get());
    tooltipLine.setJustificationType (juce::Justification::centredLeft);
    tooltipLine.setColour (juce::Label::backgroundColourId, theme->colours[2]);
    tooltipLine.setColour (juce::Label::textColourId, juce::Colour (0xffababab));

    // Holds a reference, so the loop below configures the member buttons themselves rather than
    // copies.
    struct ButtonSpec
    {
        juce::TextButton& button;
        const char* text;
        const char* id;
    };
    for (const auto& s : { ButtonSpec { browserButton, "BROWSER", "browser" }, ButtonSpec { prevSampleButton, "<", "sample_prev" },
                           ButtonSpec { nextSampleButton, ">", "sample_next" } })
    {
        addAndMakeVisible (s.button);
        s.button.setButtonText (s.text);
        s.button.setComponentID (s.id);
        s.button.setLookAndFeel (&browserLook.get());
        s.button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff03a5a5).darker (0.5f));
        s.button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff03a5a5));
        s.button.setColour (juce::TextButton::textColourOffId, theme->colours[0]);
        s.button.setColour (juce::TextButton::textColourOnId, theme->colours[0].darker (0.2f));
    }
    browserButton.setTooltip ("File Browser  :  opens the browser panel for loading sample file");
    // Each click builds a fresh side panel (createSidePanel replaces the earlier one) and then
    // slides it in.
    browserButton.onClick = [this]
    {
        createSidePanel();
        if (sidePanel != nullptr)
            sidePanel->showOrHide (true);
    };
    prevSampleButton.onClick = [this] { browserArrowClicked (true); };
    nextSampleButton.onClick = [this] { browserArrowClicked (false); };

    addAndMakeVisible (leftWood);
    addAndMakeVisible (rightWood);

    for (auto* label : { &logoLabel, &makerLabel })
    {
        addAndMakeVisible (*label);
        label->setLookAndFeel (&logoLook.get());
        label->setEditable (false);
        label->setColour (juce::Label::backgroundColourId, theme->colours[1]);
        label->setColour (juce::Label::textColourId, theme->colours[3]);
    }
    logoLabel.setComponentID ("logo");
    logoLabel.setJustificationType (juce::Justification::centredLeft);
    logoLabel.setText ("VANDRA", juce::dontSendNotification);
    makerLabel.setComponentID ("maker");
    makerLabel.setJustificationType (juce::Justification::centredRight);
    makerLabel.setText ("Quenta", juce::dontSendNotification);

    // Resizing and its limits follow the processor's corner-resize setting.
    applyCornerResizer (p.rightCornerResize);

    // The stored scale is clamped to the settings range before use; e.g. a scale of 1.5 gives a
    // 1764 × 1107 window.
    const auto s = juce::jlimit (PluginSettingState::minScale, PluginSettingState::maxScale, p.scaleFactor);
    setSize (trunc ((float) baseWidth * s), trunc ((float) baseHeight * s));
    setOpaque (true);

    // A sample reported missing while the state was restored opens the overlay as soon as the
    // window exists.
    if (p.sampleMissing.load() && p.missingSampleName.isNotEmpty())
        checkSampleMissing();
}

VandraAudioProcessorEditor::~VandraAudioProcessorEditor()
{
    // Removed first, so no host load reaches valueChanged during teardown.
    guiRefresh.removeListener (this);
    // Ids 0 to 4 cover every TimerId value (0, 2, 3 and 4).
    for (int id = 0; id <= 4; ++id)
        stopTimer (id);
    // Menus of this window still open would call back into it; those of other windows (other instances in
    // the host) stay open.
    VxMenuTracker::dismissMenusOf (*this);

    // The settings are saved as the window closes.
    if (processor != nullptr)
        processor->updateAndSaveSettingFile();

    // Choosers and overlays go before the children whose looks are cleared below. The file browser
    // pointer does not own; the side panel just released deleted its content.
    missingChooser.reset();
    saveChooser.reset();
    sampleMissingWindow.reset();
    messageWindow.reset();
    sidePanel.reset();
    fileBrowser = nullptr;

    // Every child that was given a shared look has it cleared, so no child keeps a pointer to a
    // look that may be released with this editor.
    for (auto* c : std::initializer_list<juce::Component*> { &sampleNameLabel, &infoLabel, &tooltipLine, &browserButton,
                                                             &prevSampleButton, &nextSampleButton, &logoLabel, &makerLabel })
        c->setLookAndFeel (nullptr);

    // The panels are released before the default look is handed back, so none of them draws with
    // it afterwards.
    footer.reset();
    mainPanel.reset();

    // The last window hands the framework its own default look back before the shared one can go.
    if (ownsDefaultLook && &juce::LookAndFeel::getDefaultLookAndFeel() == &mainLook.get()
        && mainLook.getReferenceCount() == 1)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
std::vector<float> VandraAudioProcessorEditor::getPlayPositions() const
{
    // Empty when there is no processor or engine.
    std::vector<float> positions;
    if (processor == nullptr || processor->engine == nullptr)
        return positions;
    // The engine's count says which voices play; a voice at the sample's first frame is at 0.
    std::array<float, 8> published {};
    // The engine fills up to 8 slots and returns how many are in use; only those are kept, e.g. a
    // count of 3 gives three positions.
    const auto count = processor->engine->copyVoicePositions (published);
    positions.assign (published.begin(), published.begin() + count);
    return positions;
}

void VandraAudioProcessorEditor::applyCornerResizer (bool on)
{
    if (on)
    {
        setResizable (true, true);
        // At the base size of 1176 × 738 the limits are 470 × 295 up to 9408 × 5904.
        setResizeLimits (trunc ((float) baseWidth * 0.4f), trunc ((float) baseHeight * 0.4f), baseWidth * 8,
                         baseHeight * 8);
        // The aspect ratio is fixed only when a constrainer exists.
        if (auto* c = getConstrainer())
            c->setFixedAspectRatio (aspectRatio);
    }
    else
    {
        setResizable (false, false);
    }
}

void VandraAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (theme->colours[1]); }

void VandraAudioProcessorEditor::resize_guiBounds()
{
    // Every region is a fraction of the window. At 1176 × 738: strips 8 wide, header 28, bottom
    // row 25, footer 75, and the main panel 609 high starting at y = 29.
    const auto W = getWidth();
    const auto H = getHeight();
    const auto Wf = (float) W;
    windowRect = getLocalBounds();

    // Each band is clamped to what is left, so a very small window cannot produce negative sizes.
    const auto d = juce::jmin (trunc (0.007f * Wf), W);
    leftWoodRect = { 0, 0, d, H };
    rightWoodRect = { W - d, 0, d, H };
    auto work = juce::Rectangle<int> (d, 0, W - 2 * d, H);

    const auto t = juce::jmin (trunc (0.038f * (float) H), H);
    headerRowRect = work.removeFromTop (t);
    const auto b = juce::jmin (trunc (0.91f * (float) t), work.getHeight());
    bottomRowRect = work.removeFromBottom (b);
    const auto r = work.getHeight();
    const auto f = juce::jmin (trunc (0.11f * (float) r), r);
    footerRect = work.removeFromBottom (f);
    // The one-pixel trim leaves a gap between the header row and the main panel.
    mainPanelRect = work.withTrimmedTop (1);

    const auto inner = (float) (W - 2 * d);
    // At base size c = 87 and a = 26: browser button {8, 0, 87, 28}, previous {96, 0, 26, 28} and
    // next {123, 0, 26, 28}.
    const auto c = trunc (0.075f * inner);
    const auto a = trunc (0.3f * (float) c);
    browserRect = { d, 0, c, t };
    prevRect = { d + c + 1, 0, a, t };
    nextRect = prevRect.translated (a + 1, 0);

    auto row = headerRowRect;
    const auto e = trunc (0.01f * inner);
    row.removeFromLeft (e);
    row.removeFromRight (e);
    // Skips the room taken by the three browser buttons plus a gap of at least one pixel; at base
    // size 87 + 52 + 9 = 148. The logo then takes 117, the maker 94, and the header bar gets the
    // middle minus its margins.
    row.removeFromLeft (c + 2 * a + juce::jmax (trunc (0.008f * Wf), 1));
    logoRect = row.removeFromLeft (trunc (0.1f * Wf));
    makerRect = row.removeFromRight (trunc (0.08f * Wf));
    headerBarRect = row.reduced (trunc (0.05f * (float) row.getWidth()), trunc (0.15f * (float) t));

    const auto g2 = trunc (0.2f * (float) b);
    // At base size g2 = 5, giving info {12, 718, 107, 15}. The tooltip starts one info height plus
    // half of it (at least 1) past the info's left edge, at x = 34 with width 717.
    infoRect = { trunc (0.011f * Wf), bottomRowRect.getY() + g2, trunc (0.1f * Wf) - 2 * g2, b - 2 * g2 };
    tooltipRect = { infoRect.getX() + infoRect.getHeight() + juce::jmax (trunc (0.5f * (float) infoRect.getHeight()), 1),
                    infoRect.getY(), trunc (0.61f * Wf), infoRect.getHeight() };

    const auto s = trunc (0.036f * (float) H);
    const auto g3 = trunc (0.2f * (float) s);
    const auto nameX = trunc (0.7f * Wf);
    // At base size the sample name is {823, 33, 317, 16}.
    sampleNameRect = { nameX, t + g3, trunc (0.97f * Wf) - nameX, s - 2 * g3 };
}

void VandraAudioProcessorEditor::resized()
{
    // The rectangles are computed before any child is placed.
    resize_guiBounds();
    if (mainPanel != nullptr)
        mainPanel->setBounds (mainPanelRect);
    if (footer != nullptr)
        footer->setBounds (footerRect);
    browserButton.setBounds (browserRect);
    prevSampleButton.setBounds (prevRect);
    nextSampleButton.setBounds (nextRect);
    infoLabel.setBounds (infoRect);
    tooltipLine.setBounds (tooltipRect);
    sampleNameLabel.setBounds (sampleNameRect);
    pluginMenuPanel.setBounds (headerBarRect);
    leftWood.setBounds (leftWoodRect);
    rightWood.setBounds (rightWoodRect);
    logoLabel.setBounds (logoRect);
    makerLabel.setBounds (makerRect);

    // Windows over the whole editor follow its size.
    if (messageWindow != nullptr)
        messageWindow->setBounds (windowRect);
    if (sampleMissingWindow != nullptr)
        sampleMissingWindow->setBounds (windowRect);

    // Restarted by every resize, so a drag stores only its final size, 300 ms after the last
    // change.
    startTimer (timerStoreSize, 300);
}

//==============================================================================
void VandraAudioProcessorEditor::timerCallback (int timerID)
{
    // Every timer is one-shot: it is stopped before its work runs.
    stopTimer (timerID);
    switch (timerID)
    {
        case timerPresetRefresh:
            if (mainPanel != nullptr)
            {
                // The main panel learns of the new preset before it is told the parameters
                // changed.
                mainPanel->newPresetIsLoaded();
                mainPanel->presetIsChanged (processor->getValueTreeState());
            }
            if (footer != nullptr)
                footer->presetIsChanged (processor->getValueTreeState());
            break;
        case timerStoreSize:
            // The size is stored only while corner resizing is on; the scale is width over base
            // width, e.g. 1764 / 1176 = 1.5.
            if (processor->rightCornerResize)
            {
                processor->setLastWidthHeight ({ getWidth(), getHeight() });
                processor->setScaleFactor ((float) getWidth() / (float) baseWidth);
                processor->updateAndSaveSettingFile();
            }
            break;
        case timerRepaint: repaint(); break;
        case timerSampleCheck:
            // Runs the missing-sample check and then refreshes the waveform.
            checkSampleMissing();
            if (mainPanel != nullptr)
                mainPanel->updateSampleWaveformDisp();
            break;
        default: break;
    }
}

void VandraAudioProcessorEditor::valueChanged (juce::Value&)
{
    // A host's load: one made on a host thread set the parameters without telling their controls.
    auto& state = processor->getValueTreeState();
    if (mainPanel != nullptr)
    {
        // Controls are attached to the state again before the panels refresh from it.
        mainPanel->setAttachments (state);
        mainPanel->newPresetIsLoaded();
        mainPanel->presetIsChanged (state);
    }
    if (footer != nullptr)
    {
        footer->setAttachments (state);
        footer->presetIsChanged (state);
    }
    // The sample check and waveform refresh run 250 ms later, through timerSampleCheck.
    startTimer (timerSampleCheck, 250);
}


//==============================================================================
void VandraAudioProcessorEditor::fxOrderChanged (const juce::String& order) { processor->fxOrderChanged (order); }
void VandraAudioProcessorEditor::setMonoMode (bool mono, bool markEdited) { processor->setMonoMode (mono, markEdited); }
void VandraAudioProcessorEditor::setMidiTrigOnOff (float v) { processor->setMidiTrigOnOff (v); }
void VandraAudioProcessorEditor::setMidiTrigMode (float v) { processor->setMidiTrigMode (v); }
void VandraAudioProcessorEditor::setDetOnOff (float v) { processor->setDetOnOff (v); }
void VandraAudioProcessorEditor::setDetSens (float v) { processor->setDetSens (v); }

void VandraAudioProcessorEditor::triggerUndoRedo (int redo)
{
    // Any non-zero value redoes; zero undoes.
    if (redo != 0)
        processor->redo();
    else
        processor->undo();
}

void VandraAudioProcessorEditor::setStepSliceIndex (int step, int slice) { processor->setStepSliceIndex (step, slice); }
void VandraAudioProcessorEditor::sliceInOrderButtonClicked() { processor->SliceInOrder(); }
void VandraAudioProcessorEditor::stepRndRst (int mode) { processor->stepRndRst (mode); }
void VandraAudioProcessorEditor::stepRndRst (int kind, int mode) { processor->stepRndRst (kind, mode); }

void VandraAudioProcessorEditor::setAll (int kind, float value)
{
    // The tool scales slice and shape by 35; the shapes run to 51 (Random, Table1, Table2), so they get their own span.
    if (kind == 2)
        value *= 7.0f;
    else if (kind == 3)
        value *= 51.0f / 35.0f;
    processor->setAll (kind, value);
}

void VandraAudioProcessorEditor::rotateStepValues (int direction) { processor->rotateStepValues (direction); }
void VandraAudioProcessorEditor::dupStepState (int length) { processor->dupStepState (length); }
void VandraAudioProcessorEditor::previeAudioFile (juce::File file) { processor->samplePreview (file); }
void VandraAudioProcessorEditor::cancelFilePreview() { processor->cancelFilePreview(); }

//==============================================================================
void VandraAudioProcessorEditor::loadAudioFile (juce::File file)
{
    // The view shows what plays: only a file the engine took reaches it. A refused one leaves the sample
    // that plays on screen (the view also follows the sample path; this covers a reload of the same path).
    if (processor->loadingNewSample (file) && mainPanel != nullptr)
        mainPanel->loadAudioFile (file);
    // Runs whether or not the engine took the file, so a refused file can open the overlay.
    checkSampleMissing();
}

// Accepts every drag; the drop itself decides which file, if any, is loaded.
bool VandraAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray&) { return true; }

void VandraAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    // The first regular audio file of the drop; folders, other files and links to nowhere are passed over.
    for (const auto& path : files)
    {
        const juce::File file (path);
        // Relative paths and non-audio entries are skipped; the loop returns after the first load.
        if (juce::File::isAbsolutePath (path) && VxEditorHooks::isAudioFile (file))
        {
            loadAudioFile (file);
            return;
        }
    }
}

juce::Array<juce::File> VandraAudioProcessorEditor::listAudioFilesIn (const juce::File& folder) const
{
    juce::Array<juce::File> files;
    // Non-recursive and files only, so subfolders never enter the list.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (VxEditorHooks::isAudioFile (entry.getFile()))
            files.add (entry.getFile());
    // Sorted, so the arrows step in a stable name order.
    files.sort();
    return files;
}

void VandraAudioProcessorEditor::browserArrowClicked (bool previous)
{
    const auto current = processor->samplePath.toString();
    // Cleared first; every early return leaves the list empty.
    folderList.clear();
    if (current.isEmpty() || ! juce::File::isAbsolutePath (current))
        return;
    const auto folder = juce::File (current).getParentDirectory();
    if (! folder.isDirectory())
        return;

    for (const auto& f : listAudioFilesIn (folder))
        folderList.add (f.getFullPathName());

    // The current path must match an entry exactly; a sample not listed in its own folder moves
    // nothing.
    const auto i = folderList.indexOf (current);
    if (i < 0)
        return;
    const auto n = folderList.size();
    // Wraps at both ends: with n = 5, previous from index 0 goes to 4, and next from index 4 goes
    // to 0.
    const auto next = previous ? (i > 0 ? i : n) - 1 : (i + 1) % n;
    const juce::File file (folderList[next]);
    if (VxEditorHooks::isAudioFile (file))
    {
        // Loads through the processor alone and then checks for a missing sample.
        processor->loadingNewSample (file);
        checkSampleMissing();
    }
}

//==============================================================================
void VandraAudioProcessorEditor::createSidePanel()
{
    const auto volume = processor->getPrevVol();
    // A third of the width, at least 200; at base width it is 393.
    const auto width = juce::jmax (trunc (0.335f * (float) getWidth()), 200);

    // Cleared first, because replacing the side panel deletes the browser it owned.
    fileBrowser = nullptr;
    sidePanel = std::make_unique<juce::SidePanel> ("", width, true, nullptr, true);
    addAndMakeVisible (*sidePanel);
    sidePanel->setColour (juce::SidePanel::dismissButtonNormalColour, juce::Colour (0xff41a49e));
    sidePanel->setName ("File Browser");
    sidePanel->setComponentID ("side-panel");

    auto browser = std::make_unique<VxFileBrowser> (volume, processor->bookmarks, processor->lastDir,
                                                    processor->autoPreview);
    browser->setComponentID ("file-browser");
    browser->setSize (width, getHeight());
    browser->setAlwaysOnTop (true);
    fileBrowser = browser.get();
    // The side panel takes ownership of the browser and deletes it; fileBrowser only points at it.
    sidePanel->setContent (browser.release(), true);

    // The panel's callbacks check this pointer, so they do nothing once the editor is gone.
    juce::Component::SafePointer<VandraAudioProcessorEditor> safeThis (this);
    sidePanel->onPanelMove = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->resized();
    };
    sidePanel->onPanelShowHide = [safeThis] (bool shown)
    {
        if (safeThis == nullptr)
            return;
        // The logo and the left strip are hidden while the panel shows.
        safeThis->logoLabel.setVisible (! shown);
        safeThis->leftWood.setVisible (! shown);
        if (shown)
        {
            safeThis->resized();
        }
        else
        {
            // On hide a repaint follows 300 ms later and the settings are saved.
            safeThis->startTimer (timerRepaint, 300);
            safeThis->processor->updateAndSaveSettingFile();
        }
    };
}

//==============================================================================
void VandraAudioProcessorEditor::checkSampleMissing()
{
    // Needs both the flag and a name; otherwise nothing opens.
    if (! processor->sampleMissing.load() || processor->missingSampleName.isEmpty())
        return;

    const auto file = processor->missingSampleFile;
    // An existing file was refused as unreadable or too long; a file that is absent is reported as
    // missing.
    const auto message = file.existsAsFile()
                             ? processor->missingSampleName
                                   + " could not be loaded: it is not a readable audio file of at most 120 seconds. "
                                     "Please select another one."
                             : processor->missingSampleName + missingSuffix;

    // Replaces any earlier overlay.
    sampleMissingWindow = std::make_unique<VxSampleMissingWindow> (message, theme->colours[38], theme->colours[39],
                                                                   juce::Colour (0xff000000), juce::Colour (0xff000000),
                                                                   juce::Colour (0xff000000), juce::Colour (0xff000000));
    sampleMissingWindow->setComponentID ("sample-missing");
    addAndMakeVisible (*sampleMissingWindow);
    sampleMissingWindow->toFront (false);
    // Before the first layout windowRect is empty, so the local bounds are used instead.
    sampleMissingWindow->setBounds (windowRect.isEmpty() ? getLocalBounds() : windowRect);
}

void VandraAudioProcessorEditor::sampleMissingButtonClicked (int choice)
{
    if (sampleMissingWindow != nullptr)
    {
        sampleMissingWindow->setVisible (false);
        sampleMissingWindow->toBack();
        removeChildComponent (sampleMissingWindow.get());
        // The button that called here belongs to the window: delete it once this call has returned.
        juce::MessageManager::callAsync ([old = std::shared_ptr<VxSampleMissingWindow> (sampleMissingWindow.release())] {});
    }

    // Choice 1 opens a chooser; any other choice only closes the overlay.
    if (choice == 1)
    {
        const auto title = "\"" + processor->missingSampleName + "\"" + missingSuffix;
        // The chooser is the framework's own dialog, parented to this window, and offers only the
        // audio extensions of audioWildcard.
        missingChooser = std::make_unique<juce::FileChooser> (title, missingSampleStartFolder(), audioWildcard, false,
                                                              false, this);
        juce::Component::SafePointer<VandraAudioProcessorEditor> safeThis (this);
        missingChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                     [safeThis] (const juce::FileChooser& chooser)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->missingSampleFileChosen (chooser.getResult());
                                     });
    }

    // Cleared whatever the choice, so the overlay does not open again until the processor reports
    // another missing sample.
    processor->sampleMissing = false;
}

juce::File VandraAudioProcessorEditor::missingSampleStartFolder() const
{
    // Start folder in order: the missing file's own folder if it exists, then the stored sample
    // folder, then the user's home.
    const auto missingFolder = processor->missingSampleFile.getParentDirectory();
    if (processor->missingSampleFile != juce::File() && missingFolder.isDirectory())
        return missingFolder;
    if (juce::File::isAbsolutePath (processor->sampleFolder) && juce::File (processor->sampleFolder).isDirectory())
        return juce::File (processor->sampleFolder);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void VandraAudioProcessorEditor::missingSampleFileChosen (const juce::File& file)
{
    // A cancelled chooser gives an empty file, so nothing loads.
    if (file == juce::File() || ! file.existsAsFile())
        return;
    processor->loadingNewSample (file);
    checkSampleMissing();
}

//==============================================================================
void VandraAudioProcessorEditor::showMessageWindow (const juce::String& message)
{
    // Replaces any earlier message window.
    messageWindow = std::make_unique<VxMessageWindow> (message, theme->colours[38], theme->colours[39],
                                                       juce::Colour (0xff000000), juce::Colour (0xff000000),
                                                       juce::Colour (0xff000000), juce::Colour (0xff000000));
    messageWindow->setComponentID ("message");
    messageWindow->toFront (false);
    addAndMakeVisible (*messageWindow);
    messageWindow->setBounds (windowRect.isEmpty() ? getLocalBounds() : windowRect);
}

void VandraAudioProcessorEditor::closeMessageWndw()
{
    // Hiding keeps the window object; it stays until the next message or the editor's destruction.
    if (messageWindow == nullptr)
        return;
    messageWindow->setVisible (false);
    messageWindow->toBack();
}

//==============================================================================
juce::PopupMenu VandraAudioProcessorEditor::buildSnapCopyPasteMenu (int pattern) const
{
    juce::PopupMenu targets;
    // Pattern is zero-based and item ids are one-based, and the source pattern is left out;
    // pattern 0 offers ids 2 to 24.
    for (int n = 1; n <= 24; ++n)
        if (n != pattern + 1)
            targets.addItem (n, "Pattern " + juce::String (n));
    juce::PopupMenu menu;
    menu.addSubMenu ("Copy pattern " + juce::String (pattern + 1) + " & paste it to", targets);
    return menu;
}

void VandraAudioProcessorEditor::showSnapCopyPastePopMenu (int pattern, juce::TextButton& button)
{
    const auto W = (float) getWidth();
    juce::Component::SafePointer<VandraAudioProcessorEditor> safeThis (this);
    // Sizes follow the window width: at base width the menu is at least 117 wide with 23-pixel
    // items.
    buildSnapCopyPasteMenu (pattern).showMenuAsync (juce::PopupMenu::Options()
                                                        .withMinimumWidth (trunc (0.1f * W))
                                                        .withStandardItemHeight (trunc (0.02f * W))
                                                        .withMaximumNumColumns (8)
                                                        .withTargetComponent (&button)
                                                        .withParentComponent (this),
                                                    [safeThis, pattern] (int result)
                                                    {
                                                        if (safeThis != nullptr)
                                                            safeThis->snapCopyPasteChosen (pattern, result);
                                                    });
}

void VandraAudioProcessorEditor::snapCopyPasteChosen (int pattern, int itemId)
{
    // Id 0 (dismissed) and ids beyond 24 do nothing.
    if (itemId <= 0 || itemId > 24)
        return;
    // The one-based id is turned back into a zero-based target; the processor reapplies the
    // snapshot 50 ms later through its own timer.
    processor->copyPasteSnapshot (pattern, itemId - 1);
    processor->startTimer (VandraAudioProcessor::timerSnapshotReapply, 50);
}

//==============================================================================
