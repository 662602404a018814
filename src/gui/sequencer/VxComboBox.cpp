/*
 * Opens the box's own root menu asynchronously inside the enclosing plugin editor rather than as a
 * separate window. The editor's width sets the minimum item width and the item height, and the
 * item count sets the minimum number of columns. Before the menu opens, an empty list gets a
 * greyed placeholder and, otherwise, only the selected ID is ticked. The static callback then
 * applies a chosen ID.
 */
#include "gui/sequencer/VxComboBox.h"
#include "gui/editor/PluginEditor.h"

// Walks up the parents and returns the first editor it finds.
juce::Component* VxComboBox::findEditor() const
{
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (dynamic_cast<VandraAudioProcessorEditor*> (p) != nullptr)
            return p;
    return nullptr;
}

juce::PopupMenu::Options VxComboBox::getPopupOptions (juce::Component& editor, int numItems)
{
    // For an editor 1000 wide, items are at least 55 px wide and 23 px high; the floors of 20 and
    // 12 apply below about 364 and 522 px.
    const auto width = (float) editor.getWidth();
    // Eight items give one column, 12 give two and 36 give four.
    const int minColumns = numItems < 9 ? 1 : (numItems <= 16 ? 2 : 4);
    return juce::PopupMenu::Options()
        .withTargetComponent (this)
        .withParentComponent (&editor)
        .withItemThatMustBeVisible (getSelectedId())
        .withMinimumWidth (juce::jmax (20, (int) (0.055f * width)))
        .withMaximumNumColumns (16)
        .withMinimumNumColumns (minColumns)
        .withStandardItemHeight (juce::jmax (12, (int) (0.023f * width)));
}

void VxComboBox::showPopup()
{
    // The box's own menu, so a placeholder entry stays with the list.
    auto& menu = *getRootMenu();
    // A disabled, unticked entry with ID 1, so that an empty list still opens a menu.
    if (menu.getNumItems() == 0)
    {
        menu.addItem (1, "----", false, false);
    }
    else
    {
        const auto selected = getSelectedId();
        // Recursive, so that items in submenus are ticked too; entries with ID 0 are left alone.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            auto& item = it.getItem();
            if (item.itemID != 0)
                item.isTicked = item.itemID == selected;
        }
    }

    auto* editor = findEditor();
    // Clearing the pop-up state lets a later click try again.
    if (editor == nullptr)
    {
        hidePopup();
        return;
    }

    int numItems = 0;
    // Counts only the top level, because the iterator is not recursive here.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        ++numItems;

    menu.setLookAndFeel (&getLookAndFeel());
    // forComponent hands the callback a null box if the box is deleted before the menu closes.
    menu.showMenuAsync (getPopupOptions (*editor, numItems),
                        juce::ModalCallbackFunction::forComponent (comboBoxPopupMenuFinishedCallback,
                                                                   static_cast<juce::ComboBox*> (this)));
}

void VxComboBox::comboBoxPopupMenuFinishedCallback (int result, juce::ComboBox* box)
{
    if (box == nullptr)
        return;
    box->hidePopup();
    // The asynchronous notification delivers onChange after the menu callback has returned.
    if (result != 0)
        box->setSelectedId (result, juce::sendNotificationAsync);
}
