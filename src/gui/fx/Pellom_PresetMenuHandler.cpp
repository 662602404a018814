/*
 * Builds the groove page's preset bar and reads and writes groove presets. Each bar button looks
 * up its enclosing Pellom_MainPanel when it is clicked and hands the action to it, so a bar
 * outside such a page ignores clicks. The name on the Preset button is mirrored into the
 * processor's groovePresetName. A saved preset is a "groove" tree of the sixteen stepValues, and
 * loading goes back through the page's loadPresetFromVt hook.
 */
#include "gui/fx/Pellom_PresetMenuHandler.h"
#include "gui/fx/Pellom_MainPanel.h"
#include "gui/editor/PluginEditor.h"
#include "core/PluginProcessor.h"

GrooveCtrlMenuPanel::GrooveCtrlMenuPanel()
{
    // Each button takes its name and caption from the same text; an empty tip leaves that button
    // without a tooltip.
    struct Spec { juce::TextButton* button; const char* text; const char* tip; };
    const Spec specs[] = { { &midiImportButton, "Midi Import", "Midi Import  :  imports groove template midi file" },
                           { &previousButton, "<", "" },
                           { &presetButton, "Preset", "" },
                           { &nextButton, ">", "" },
                           { &saveButton, "Save", "Save  :  overwrites current active preset" },
                           { &saveAsButton, "Save as", "Save as  :  creates a new preset with a new name" } };
    for (const auto& s : specs)
    {
        addAndMakeVisible (s.button);
        s.button->setName (s.text);
        s.button->setButtonText (s.text);
        s.button->setLookAndFeel (&look.get());
        s.button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff517c63u));
        s.button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff517c63u));
        s.button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xff517c63u).darker (0.3f));
        s.button->setColour (juce::TextButton::textColourOffId, theme->colours[0]);
        s.button->setTooltip (s.tip);
    }

    // The page is found again on every click instead of being stored, so the bar keeps no
    // reference to it; with no Pellom_MainPanel above the bar the action is skipped.
    auto withPage = [this] (std::function<void (Pellom_MainPanel&)> action)
    {
        return [this, action]
        {
            if (auto* page = findParentComponentOfClass<Pellom_MainPanel>())
                action (*page);
        };
    };
    midiImportButton.onClick = withPage ([] (Pellom_MainPanel& p) { p.loadMidiButtonClicked(); });
    previousButton.onClick = withPage ([] (Pellom_MainPanel& p) { p.presetArrowClicked (false); });
    nextButton.onClick = withPage ([] (Pellom_MainPanel& p) { p.presetArrowClicked (true); });
    // Both save actions pass the bar itself to the page's save handler.
    saveButton.onClick = withPage ([this] (Pellom_MainPanel& p) { p.presetSaveHandler (VxPresetMenuHandler::idSave, this); });
    saveAsButton.onClick = withPage ([this] (Pellom_MainPanel& p) { p.presetSaveHandler (VxPresetMenuHandler::idSaveAs, this); });
    presetButton.onClick = withPage ([this] (Pellom_MainPanel& p)
    {
        // The menu is sized from the bar: for a 600 x 40 bar the minimum width is 180 and each
        // item is 18 high.
        const auto options = juce::PopupMenu::Options()
                                 .withMinimumWidth ((int) (0.3f * (float) getWidth()))
                                 .withStandardItemHeight ((int) (0.46f * (float) getHeight()))
                                 .withMaximumNumColumns (8)
                                 .withTargetComponent (&presetButton)
                                 .withParentComponent (&p);
        // The choice arrives after this handler returns, so the callback checks that the bar still
        // exists and ignores id 0, the result of a dismissed menu.
        juce::Component::SafePointer<GrooveCtrlMenuPanel> safeThis (this);
        p.getMyPresetMenu().showMenuAsync (options, [safeThis] (int id)
        {
            if (safeThis != nullptr && id > 0)
                if (auto* page = safeThis->findParentComponentOfClass<Pellom_MainPanel>())
                    page->presetMenuHandler (id, safeThis.getComponent());
        });
        // This runs as soon as the menu is shown, while it is still open.
        presetButton.setState (juce::Button::buttonNormal);
    });
}

GrooveCtrlMenuPanel::~GrooveCtrlMenuPanel()
{
    for (auto* b : { &midiImportButton, &previousButton, &presetButton, &nextButton, &saveButton, &saveAsButton })
        b->setLookAndFeel (nullptr);
}

void GrooveCtrlMenuPanel::recallPresetName()
{
    // The caption changes only inside an editor that has a processor; otherwise it keeps its text.
    if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
        if (editor->processor != nullptr)
            presetButton.setButtonText (editor->processor->groovePresetName);
}

void GrooveCtrlMenuPanel::setPresetNameDisp (juce::String name)
{
    // The caption is set even when no processor is found; only the stored name depends on one.
    presetButton.setButtonText (name);
    if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
        if (editor->processor != nullptr)
            editor->processor->groovePresetName = name;
}

void GrooveCtrlMenuPanel::resize_guiBounds()
{
    // One pixel of border on each side, a gap g of 1% of the inner width, and button widths as
    // fractions of it. For a width of 1002, w is 1000 and g is 10. The row ends at 941, so the
    // shift is (1002 - 941) / 2 = 30 and the row covers 31 to 971.
    const int w = juce::jmax (0, getWidth() - 2), h = juce::jmax (0, getHeight() - 2);
    const int g = (int) (0.01f * (float) w);
    const auto width = [w] (float k) { return (int) (k * (float) w); };

    int x = 1;
    slots[0] = { x, 1, width (0.21f), h };                             // Midi Import
    x = slots[0].getRight() + g;
    // Slot 1 is only a spacer; no button is placed in it.
    slots[1] = { x, 1, g, h };                                          // empty
    x = slots[1].getRight() + g;
    slots[2] = { x, 1, width (0.045f), h };                             // <
    slots[3] = { slots[2].getRight(), 1, width (0.31f), h };            // Preset
    slots[4] = { slots[3].getRight(), 1, width (0.045f), h };           // >
    slots[5] = { slots[4].getRight() + g, 1, width (0.12f), h };        // Save
    slots[6] = { slots[5].getRight() + g, 1, width (0.16f), h };        // Save as

    const int shift = (getWidth() - slots[6].getRight()) / 2;
    for (auto& s : slots)
        s.translate (shift, 0);
}

void GrooveCtrlMenuPanel::resized()
{
    // The slots are rebuilt only when the size changes, but the buttons are placed on every call.
    if (getLocalBounds() != lastBounds)
    {
        lastBounds = getLocalBounds();
        resize_guiBounds();
    }
    midiImportButton.setBounds (slots[0]);
    previousButton.setBounds (slots[2]);
    presetButton.setBounds (slots[3]);
    nextButton.setBounds (slots[4]);
    saveButton.setBounds (slots[5]);
    saveAsButton.setBounds (slots[6]);
}

//==============================================================================
Pellom_PresetMenuHandler::Pellom_PresetMenuHandler()
    : VxPresetMenuHandler ("/Library/Audio/Presets/Quenta/Pellom", ".pellom")
{
}

Pellom_PresetMenuHandler::~Pellom_PresetMenuHandler()
{
    fileChooser.reset();
}

std::unique_ptr<juce::XmlElement> Pellom_PresetMenuHandler::makePresetXml()
{
    // Keys are numbered from 1, so step index 2 is stored as grv_adj3.
    juce::ValueTree tree ("groove");
    for (int k = 0; k < 16; ++k)
        tree.setProperty ("grv_adj" + juce::String (k + 1), stepValues[(size_t) k], nullptr);
    return tree.createXml();
}

bool Pellom_PresetMenuHandler::applyPresetXml (const juce::XmlElement& xml, juce::String&)
{
    // any root name is a groove: only its attributes count
    auto tree = juce::ValueTree::fromXml (xml);
    loadPresetFromVt (tree);
    // A file without a "presetname" attribute sets an empty name.
    presetNameValue.setValue (xml.getStringAttribute ("presetname"));
    // Always reports success and never fills in the reason.
    return true;
}
