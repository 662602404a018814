/*
 * Tests a VxComboBox placed in a panel inside the sequencer editor. They cover the popup options
 * it derives from the editor width and item count, that its menu opens as a child of the editor
 * and not on the desktop, and that the current item is ticked. They also cover selection and
 * change notification after a result, the placeholder shown for an empty list, that nothing opens
 * outside an editor, and deleting the list while its menu is open. pumpMessages lets queued
 * messages run between steps.
 */
#include "SequencerRig.h"
#include "gui/sequencer/VxComboBox.h"

using namespace vxseq;

namespace
{
// A list inside a panel inside the editor, as the strip and the tools hold theirs.
struct ComboRig : EditorRig
{
    ComboRig()
    {
        panel = std::make_unique<juce::Component>();
        panel->setBounds (0, 0, 400, 100);
        editor->addAndMakeVisible (*panel);
        box = std::make_unique<VxComboBox>();
        box->setBounds (10, 10, 80, 20);
        panel->addAndMakeVisible (*box);
        // Counting onChange calls lets each test check for no notification or for exactly one.
        box->onChange = [this] { ++changes; };
    }

    ~ComboRig()
    {
        // Closes any menu still open and runs the loop before the box, panel and editor are
        // destroyed.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (10);
    }

    // The menu window the list opened inside the editor, if any.
    juce::Component* openMenu()
    {
        // The menu window is found among the editor's visible children by its runtime type name,
        // since the test has no type to compare against.
        for (auto* c : editor->getChildren())
            if (c->isVisible() && juce::String (typeid (*c).name()).contains ("MenuWindow"))
                return c;
        return nullptr;
    }

    std::unique_ptr<juce::Component> panel;
    std::unique_ptr<VxComboBox> box;
    int changes = 0;
};
} // namespace

TEST (VxComboBox, MenuScalesWithTheEditorWidth)
{
    ComboRig rig;
    struct Case { int width, minWidth, itemHeight; };
    // Each case gives an editor width and the expected minimum width and item height: 1176 gives
    // 64 and 27, 705 gives 38 and 16, and 300 gives 20 and 12.
    for (auto c : { Case { 1176, 64, 27 }, Case { 705, 38, 16 }, Case { 300, 20, 12 } })
    {
        rig.editor->setSize (c.width, 400);
        const auto options = rig.box->getPopupOptions (*rig.editor, 5);
        EXPECT_EQ (options.getMinimumWidth(), c.minWidth) << c.width;
        EXPECT_EQ (options.getStandardItemHeight(), c.itemHeight) << c.width;
        EXPECT_EQ (options.getParentComponent(), rig.editor.get());
        EXPECT_EQ (options.getTargetComponent(), rig.box.get());
        EXPECT_EQ (options.getMaximumNumColumns(), 16);
    }
    struct Cols { int items, minColumns; };
    // Up to 8 items need one column, 9 to 16 need two, and 17 to 24 need four.
    for (auto c : { Cols { 1, 1 }, Cols { 8, 1 }, Cols { 9, 2 }, Cols { 16, 2 }, Cols { 17, 4 }, Cols { 24, 4 } })
        EXPECT_EQ (rig.box->getPopupOptions (*rig.editor, c.items).getMinimumNumColumns(), c.minColumns) << c.items;
}

TEST (VxComboBox, OpensInsideTheEditorWithTicksAndNoChangeOnDismiss)
{
    ComboRig rig;
    for (int i = 1; i <= 24; ++i)
        rig.box->addItem ("Item " + juce::String (i), i);
    rig.box->setSelectedId (5, juce::dontSendNotification);
    // The window is made at once; headless, the menu's own tracker closes it soon after (no focused window).
    rig.box->showPopup();

    auto* menu = rig.openMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getParentComponent(), rig.editor.get());
    EXPECT_FALSE (menu->isOnDesktop());
    // 24 items mean four columns, each at least 64 wide.
    EXPECT_GE (menu->getWidth(), 64 * 4);

    // Passing true also visits submenu items; only the item with the selected ID 5 may be ticked.
    for (juce::PopupMenu::MenuItemIterator it (*rig.box->getRootMenu(), true); it.next();)
        EXPECT_EQ (it.getItem().isTicked, it.getItem().itemID == 5);

    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (50);
    EXPECT_EQ (rig.openMenu(), nullptr);
    EXPECT_EQ (rig.box->getSelectedId(), 5);
    EXPECT_FALSE (rig.box->isPopupActive());
    EXPECT_EQ (rig.changes, 0);
}

TEST (VxComboBox, ResultSelectsAsynchronouslyAndZeroChangesNothing)
{
    ComboRig rig;
    for (int i = 1; i <= 4; ++i)
        rig.box->addItem (juce::String (i), i);
    // A result of 0 is a dismissal: the selection stays at 0 and onChange is not called.
    VxComboBox::comboBoxPopupMenuFinishedCallback (0, rig.box.get());
    pumpMessages (20);
    EXPECT_EQ (rig.box->getSelectedId(), 0);
    EXPECT_EQ (rig.changes, 0);

    // A nonzero result sets the selection at once, but the change notification waits for the
    // message loop.
    VxComboBox::comboBoxPopupMenuFinishedCallback (3, rig.box.get());
    EXPECT_EQ (rig.box->getSelectedId(), 3);
    EXPECT_EQ (rig.changes, 0); // the notification comes on a later turn
    pumpMessages (20);
    EXPECT_EQ (rig.changes, 1);

    VxComboBox::comboBoxPopupMenuFinishedCallback (2, nullptr); // a list that went: nothing to do
}

TEST (VxComboBox, EmptyListShowsOneDisabledPlaceholder)
{
    ComboRig rig;
    rig.box->showPopup();
    pumpMessages (20);
    int count = 0;
    for (juce::PopupMenu::MenuItemIterator it (*rig.box->getRootMenu()); it.next();)
    {
        ++count;
        // With no items, the menu holds a single disabled "----" entry with ID 1, and dismissing
        // it selects nothing.
        EXPECT_EQ (it.getItem().itemID, 1);
        EXPECT_EQ (it.getItem().text, "----");
        EXPECT_FALSE (it.getItem().isEnabled);
    }
    EXPECT_EQ (count, 1);
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (30);
    EXPECT_EQ (rig.box->getSelectedId(), 0);
    EXPECT_EQ (rig.changes, 0);
}

TEST (VxComboBox, OutsideAnEditorNothingOpens)
{
    juce::Component parent;
    parent.setSize (200, 100);
    VxComboBox box;
    box.addItem ("a", 1);
    parent.addAndMakeVisible (box);
    box.showPopup();
    pumpMessages (20);
    // The box is still the only child and no menu is active, so no menu window was created.
    EXPECT_EQ (parent.getNumChildComponents(), 1);
    EXPECT_FALSE (box.isPopupActive());
    EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), false);
}

TEST (VxComboBox, DeletingTheListWhileItsMenuIsOpenIsSafe)
{
    ComboRig rig;
    for (int i = 1; i <= 10; ++i)
        rig.box->addItem (juce::String (i), i);
    rig.box->showPopup();
    ASSERT_NE (rig.openMenu(), nullptr);
    // The box and then its panel are destroyed while the menu is still showing; the menu must then
    // close without touching them.
    rig.box.reset();
    rig.panel.reset();
    pumpMessages (50);
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (50);
    EXPECT_EQ (rig.openMenu(), nullptr);
}
