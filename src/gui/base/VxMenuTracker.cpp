#include "gui/base/VxMenuTracker.h"

#include <algorithm>
#include <vector>

namespace
{
struct Entry
{
    juce::Component::SafePointer<juce::Component> window, opener;
};

std::vector<Entry>& entries()
{
    static std::vector<Entry> list;
    return list;
}

juce::Component::SafePointer<juce::Component>& pendingOpener()
{
    static juce::Component::SafePointer<juce::Component> opener;
    return opener;
}

bool inside (const juce::Component& area, const juce::Component* c)
{
    return c != nullptr && (c == &area || area.isParentOf (c));
}
} // namespace

void VxMenuTracker::menuOptionsSeen (const juce::PopupMenu::Options& options)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // A menu without a target or parent (a text field's own menu, a menu at the mouse) belongs to what was clicked.
    auto* opener = options.getTargetComponent();
    if (opener == nullptr)
        opener = options.getParentComponent();
    if (opener == nullptr)
        opener = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    if (opener == nullptr)
        opener = juce::Component::getCurrentlyFocusedComponent();
    pendingOpener() = opener;
}

void VxMenuTracker::menuWindowMade (juce::Component& window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& list = entries();
    list.erase (std::remove_if (list.begin(), list.end(), [] (const Entry& e) { return e.window == nullptr; }), list.end());
    list.push_back ({ &window, pendingOpener() });
    pendingOpener() = nullptr;
}

juce::Array<juce::Component*> VxMenuTracker::openMenusOf (const juce::Component& area)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::Array<juce::Component*> menus;
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
    {
        auto* c = modal.getModalComponent (i);
        if (c == nullptr || menus.contains (c))
            continue;
        const auto entry = std::find_if (entries().begin(), entries().end(), [c] (const Entry& e) { return e.window == c; });
        const bool known = entry != entries().end();
        // A menu built with a look that does not report it is still the framework's "menu" window.
        const bool isMenu = known || c->getName() == "menu";
        if (isMenu && (inside (area, c) || (known && inside (area, entry->opener.getComponent()))))
            menus.add (c);
    }
    return menus;
}

int VxMenuTracker::dismissMenusOf (const juce::Component& area)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::Array<juce::Component::SafePointer<juce::Component>> menus;
    for (auto* c : openMenusOf (area))
        menus.add (c);
    int closed = 0;
    for (auto& menu : menus)
    {
        if (menu == nullptr || ! menu->isCurrentlyModal (false))
            continue;
        // The look may go with the window that closes; the framework's menu window then falls back to the default.
        menu->setLookAndFeel (nullptr);
        // The menu window's own Escape: it hides, leaves the modal state and is deleted after its callback ran.
        if (menu != nullptr)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        ++closed;
    }
    return closed;
}
