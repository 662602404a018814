/*
 * Saves and loads effect-chain presets as XML for the preset menu base class. makePresetXml writes
 * one child per panel in childTags order plus the toolbar's order as "fxorder". applyPresetXml
 * matches children back to panels by tag and hands the order to the toolbar, which keeps its order
 * when the text is not a full permutation. The preset name then goes to the button and to the
 * updateFxPresetName hook.
 */
#include "gui/fx/Orlet_PresetMenuHandler.h"

Orlet_PresetMenuHandler::Orlet_PresetMenuHandler (juce::Value effectOrder)
    : VxPresetMenuHandler ("/Library/Audio/Presets/Quenta/Orlet", ".orlet"), orderToolBar (effectOrder)
{
}

Orlet_PresetMenuHandler::~Orlet_PresetMenuHandler()
{
    // The chooser is released in the body, before any member is destroyed.
    fileChooser.reset();
}

const juce::StringArray& Orlet_PresetMenuHandler::childTags()
{
    static const juce::StringArray tags { "eq", "comp", "lofi", "drive", "comb", "delay", "reverb" };
    return tags;
}

std::array<VxFxPanelBase*, 7> Orlet_PresetMenuHandler::panels()
{
    // Same order as childTags, so index i pairs a panel with its tag.
    return { &eqPanel, &compPanel, &lofiPanel, &drivePanel, &combPanel, &delayPanel, &reverbPanel };
}

std::unique_ptr<juce::XmlElement> Orlet_PresetMenuHandler::makePresetXml()
{
    juce::ValueTree tree (rootTag);
    int index = 0;
    for (auto* panel : panels())
        tree.addChild (panel->getStateValueTree(), index++, nullptr);
    tree.setProperty ("fxorder", orderToolBar.orderValue.toString(), nullptr);
    return tree.createXml();
}

bool Orlet_PresetMenuHandler::applyPresetXml (const juce::XmlElement& xml, juce::String& reason)
{
    if (! xml.hasTagName (rootTag))
    {
        reason = "It is not an effect-chain preset.";
        return false;
    }

    // Children go to their panels by tag, whatever order the file has them in; a missing one leaves its panel.
    auto root = juce::ValueTree::fromXml (xml);
    const auto& tags = childTags();
    auto all = panels();
    for (int i = 0; i < tags.size(); ++i)
    {
        auto child = root.getChildWithName (tags[i]);
        if (child.isValid())
            all[(size_t) i]->loadStateFromValueTree (child);
    }

    const auto order = xml.getStringAttribute ("fxorder");
    // An empty or missing attribute keeps the order on show.
    if (order.isNotEmpty())
        orderToolBar.updateButtonOrderFromString (order);

    const auto name = xml.getStringAttribute ("presetname");
    // The name value is set even when empty; only the button then keeps its old text.
    presetNameValue.setValue (name);
    showPresetName (name);
    updateFxPresetName();
    return true;
}

void Orlet_PresetMenuHandler::savedAsName (const juce::String& name)
{
    showPresetName (name);
    updateFxPresetName();
}

void Orlet_PresetMenuHandler::showPresetName (const juce::String& name)
{
    if (name.isNotEmpty())
        presetButton.setButtonText (name);
}
