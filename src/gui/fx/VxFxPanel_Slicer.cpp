/*
 * Hosts the FX page: it owns the effect-order toolbar, the effect panels returned by panels() and
 * a three-button preset bar, and links them to the editor and processor it sits in. Toolbar order
 * changes go to the editor. Preset clicks go through the menu handler base, and a successful load
 * resets the processor's effect chain. resized computes every rectangle in resize_guiBounds and
 * then applies them, skipping the work when the size has not changed.
 */
#include "gui/fx/VxFxPanel_Slicer.h"
#include "gui/editor/PluginEditor.h"
#include "core/PluginProcessor.h"

VxFxPanel_Slicer::VxFxPanel_Slicer (juce::AudioProcessorValueTreeState& state, juce::Value effectOrder,
                                    juce::String& folder)
    : Orlet_PresetMenuHandler (effectOrder)
{
    // An empty folder keeps the preset folder the handler base already holds.
    if (folder.isNotEmpty())
        presetFolder = folder;
    messageParent = this;

    // The new order is forwarded only while the page sits inside the editor; otherwise it is
    // dropped.
    orderToolBar.sendOrderToEngine = [this] (const juce::String& order)
    {
        if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
            editor->fxOrderChanged (order);
    };

    addAndMakeVisible (orderToolBar);
    for (auto* panel : panels())
        addAndMakeVisible (panel);
    // Panels are added as children before their controls are bound to the state.
    setAttachments (state);

    juce::TextButton* buttons[] = { &previousButton, &presetButton, &nextButton };
    const char* texts[] = { "<", "Preset", ">" };
    for (int i = 0; i < 3; ++i)
    {
        auto* b = buttons[i];
        addAndMakeVisible (b);
        b->setName (texts[i]);
        b->setButtonText (texts[i]);
        b->setLookAndFeel (&presetButtonLook.get());
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffccccccu));
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff484848u));
        b->setColour (juce::TextButton::textColourOnId, juce::Colour (0xffccccccu));
        b->setColour (juce::TextButton::textColourOffId, juce::Colour (0xffccccccu));
    }
    // The connected edges make the two arrows and the name button draw as one bar.
    previousButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    presetButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    nextButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    presetButton.onClick = [this] { openPresetMenu(); };
    previousButton.onClick = [this] { presetArrowClicked (false); };
    nextButton.onClick = [this] { presetArrowClicked (true); };

    // paint fills the whole area, so the component can be marked opaque.
    setOpaque (true);
}

void VxFxPanel_Slicer::setAttachments (juce::AudioProcessorValueTreeState& state)
{
    for (auto* panel : panels())
        panel->setAttachment (state);
}

VxFxPanel_Slicer::~VxFxPanel_Slicer()
{
    for (auto* b : { &previousButton, &presetButton, &nextButton })
        b->setLookAndFeel (nullptr);
    // The toolbar callback is cleared so the toolbar no longer calls into this object.
    orderToolBar.sendOrderToEngine = nullptr;
    fileChooser.reset();
}

VandraAudioProcessor* VxFxPanel_Slicer::findProcessor() const
{
    // Returns null when the page is not inside the editor; every caller then does nothing.
    if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
        return editor->processor;
    return nullptr;
}

void VxFxPanel_Slicer::updatePresetFolderPath()
{
    if (auto* p = findProcessor())
    {
        p->presetLocationFxChain = presetFolder;
        p->updateAndSaveSettingFile();
    }
}

void VxFxPanel_Slicer::updateFxPresetName()
{
    // An empty button text leaves the stored name unchanged.
    if (auto* p = findProcessor())
        if (presetButton.getButtonText().isNotEmpty())
            p->fxPresetName = presetButton.getButtonText();
}

void VxFxPanel_Slicer::setFxPresetName (juce::String name)
{
    showPresetName (name);
}

void VxFxPanel_Slicer::resetEffectChain()
{
    if (auto* p = findProcessor())
        p->chain.reset();
}

void VxFxPanel_Slicer::openPresetMenu()
{
    // Menu sizes follow the last applied bounds, with floors of 20 and 10. For example, a 1000 ×
    // 600 page gives a minimum width of 210 and an item height of 30.
    const auto options = juce::PopupMenu::Options()
                             .withMinimumWidth (juce::jmax (20, (int) (0.21f * (float) lastBounds.getWidth())))
                             .withStandardItemHeight (juce::jmax (10, (int) (0.05f * (float) lastBounds.getHeight())))
                             .withMaximumNumColumns (8)
                             .withTargetComponent (&presetButton)
                             .withParentComponent (this);
    // The menu answers later; the SafePointer turns the callback into a no-op if the page was
    // deleted in the meantime.
    juce::Component::SafePointer<VxFxPanel_Slicer> safeThis (this);
    getMyPresetMenu().showMenuAsync (options, [safeThis] (int id)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->presetMenuItemChosen (id);
                                     });
    // The button is put back to its normal state so it does not keep a pressed look while the menu
    // is open.
    presetButton.setState (juce::Button::buttonNormal);
}

// An id of 0 means the menu was dismissed, so nothing is passed on.
void VxFxPanel_Slicer::presetMenuItemChosen (int id)
{
    // only a load clears the effect tails: saving or opening a folder leaves the sound alone
    if (id >= 1 && presetMenuHandler (id, this))
        resetEffectChain();
}

void VxFxPanel_Slicer::presetArrowClicked (bool next)
{
    // A negative index means there is no preset to step to.
    const int index = presetSelectArrow (next, currentPresetFile);
    if (index >= 0 && presetLoadHandler (index))
        resetEffectChain();
}

void VxFxPanel_Slicer::resize_guiBounds()
{
    const int w = getWidth(), h = getHeight();
    // f truncates toward zero, so every size is a whole number of pixels, rounded down.
    const auto f = [] (float k, int v) { return (int) (k * (float) v); };

    const int m = f (0.02f, w);
    const int TY = f (0.023f, h), TH = juce::jmax (0, f (0.05f, h));
    const int TW = juce::jmax (0, w - 2 * f (0.15f, w)), TX = m + f (0.01f, w);
    const int a = juce::jmax (1, f (0.005f, w));
    const int iw = juce::jmax (0, w - 2 * m), ih = juce::jmax (0, h - 2 * m);
    // Each top-row panel is about 26.5% of the inner width. With w 1000, m is 20, PW is 255 and a
    // is 5, and the fourth panel takes the rest: 180 wide, ending at R = 980.
    const int PW = juce::jmax (0, iw - f (0.735f, iw)), PH = juce::jmax (0, ih - f (0.53f, ih));
    const int PY = TY + TH + juce::jmax (2, f (0.41f, TH));
    const int R = w - m;

    panelRects[0] = { m, PY, PW, PH };
    panelRects[1] = { m + a + PW, PY, PW, PH };
    panelRects[2] = { m + 2 * a + 2 * PW, PY, PW, PH };
    panelRects[3] = { juce::jmin (w - m, m + 3 * a + 3 * PW), PY, juce::jmax (0, w - 2 * m - 3 * a - 3 * PW), PH };

    // The second row has three panels: CW is 1.25 PW, DW is 1.11 CW, and the reverb panel takes
    // what is left up to R. With PW 255 that gives widths of 318, 352 and 280.
    const int Y2 = PY + PH + juce::jmax (1, f (0.019f, h));
    const int CW = juce::jmax (0, f (1.25f, PW));
    const int DW = juce::jmax (0, f (1.11f, CW));
    const int reverbX = m + 2 * a + CW + DW;
    panelRects[4] = { m, Y2, CW, PH };
    panelRects[5] = { m + a + CW, Y2, DW, PH };
    panelRects[6] = { juce::jmin (R, reverbX), Y2, juce::jmax (0, R - reverbX), PH };

    // the toolbar is narrowed to whole items, so no rounding rest shows right of the last one
    toolbarRect = { TX, TY, TW, TH };
    // The toolbar is sized first so its items get their widths, which the narrowing below then
    // reads.
    orderToolBar.setBounds (toolbarRect);
    if (orderToolBar.toolbar.getNumItems() > 0)
        if (auto* first = orderToolBar.toolbar.getItemComponent (0))
            toolbarRect.setWidth (7 * first->getWidth());

    const int tw = toolbarRect.getWidth();
    // The preset bar starts a 4% gap to the right of the narrowed toolbar and runs to R. It is
    // split 11%, 78% and 11% among the left arrow, the name button and the right arrow.
    const int px = TX + tw + juce::jmax (1, f (0.04f, tw));
    const int PAW = juce::jmax (0, R - px);
    presetBarRect = { juce::jmin (R, px), TY, PAW, TH };
    previousRect = { presetBarRect.getX(), TY, f (0.11f, PAW), TH };
    presetRect = { previousRect.getRight(), TY, f (0.78f, PAW), TH };
    nextRect = { presetRect.getRight(), TY, f (0.11f, PAW), TH };
}

void VxFxPanel_Slicer::resized()
{
    // Nothing is recomputed when the bounds are unchanged; lastBounds is also what sizes the
    // preset menu.
    if (getLocalBounds() == lastBounds)
        return;
    lastBounds = getLocalBounds();
    resize_guiBounds();

    orderToolBar.setBounds (toolbarRect);
    auto all = panels();
    // Each panel takes the rectangle with its index in panels().
    for (size_t i = 0; i < all.size(); ++i)
        all[i]->setBounds (panelRects[i]);
    previousButton.setBounds (previousRect);
    presetButton.setBounds (presetRect);
    nextButton.setBounds (nextRect);
}

void VxFxPanel_Slicer::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[0]);
    const auto r = toolbarRect.toFloat();
    g.setColour (juce::Colour (0xff303030u));
    // The dark backing is drawn 0.2% wider and 10% taller than the toolbar, centred on it.
    g.fillRoundedRectangle (r.withSizeKeepingCentre (r.getWidth() * 1.002f, r.getHeight() * 1.1f), 2.0f);
}
