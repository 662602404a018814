#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

#include "gui/base/Vandra_Theme.h"
#include "gui/base/VxCLAF_Slicer.h"

// A toolbar whose items stay when one is dragged out of it: the seven effects are always all there.
class VxDraggableToolbar : public juce::Toolbar
{
public:
    void itemDragExit (const juce::DragAndDropTarget::SourceDetails&) override { updateAllItemPositions (true); }
    void resized() override { updateAllItemPositions (false); }
};

// The effect-order toolbar: seven effect blocks that the user drags into a new order. The effect-order value
// (shared with the effects engine) is the truth; the items follow it, and a reorder by the user is written
// into it and handed to the engine 30 ms after the mouse is released.
class FxOrderToolBar : public juce::Component,
                       public juce::Timer,
                       public juce::Value::Listener,
                       public juce::AsyncUpdater
{
public:
    class DemoToolbarItemFactory : public juce::ToolbarItemFactory
    {
    public:
        class CustomToolbarButton : public juce::ToolbarButton
        {
        public:
            CustomToolbarButton (int id, const juce::String& label, std::unique_ptr<juce::Drawable> image);
            ~CustomToolbarButton() override;
            bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferred, int& minimum,
                                      int& maximum) override;

        private:
            juce::SharedResourcePointer<VxCLAF_ToolbarButton> look;
        };

        void getAllToolbarItemIds (juce::Array<int>& ids) override;
        void getDefaultItemSet (juce::Array<int>& ids) override { getAllToolbarItemIds (ids); }
        juce::ToolbarItemComponent* createItem (int itemId) override;

    private:
        juce::SharedResourcePointer<Vandra_Theme> theme;
        juce::SharedResourcePointer<VxCLAF_ToolbarButton> look;
    };

    explicit FxOrderToolBar (juce::Value effectOrder);
    ~FxOrderToolBar() override;

    // Shows an effect order. Only a permutation of the seven effects is taken; any other text keeps the
    // order on show. If the toolbar's order then differs from the value, the value and the engine get it.
    void updateButtonOrderFromString (juce::String order);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;
    void valueChanged (juce::Value&) override;
    void handleAsyncUpdate() override;

    // "TB: 3 2 1 ..." becomes "TB:3 2 1 ...".
    static juce::String withoutBlankAfterPrefix (const juce::String& order);

    // Where an order the user made goes: the editor's forwarding call to the engine. Set by the owner.
    std::function<void (const juce::String&)> sendOrderToEngine;

    VxDraggableToolbar toolbar;
    DemoToolbarItemFactory factory;
    juce::Value orderValue;

private:
    void publishToolbarOrder();
    juce::SharedResourcePointer<VxCLAF_ToolbarButton> toolbarLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxOrderToolBar)
};
