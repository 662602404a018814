/*
 * Builds the effect-order toolbar and keeps it in step with a shared order value. The constructor
 * shows the value's order, or the default when that is not a full permutation, then writes the
 * toolbar's own text form back into the value. A mouse release starts a 30 ms timer whose callback
 * publishes the toolbar's order to the value and to sendOrderToEngine. A change of the value
 * arrives through the listener, is deferred as an async update and is shown through
 * updateButtonOrderFromString. Because publishToolbarOrder returns when the toolbar text already
 * equals the value, the echo of a value this class wrote ends there.
 */
#include "gui/fx/FxOrderToolBar.h"
#include "fx/vxFxMainEngine.h"
#include "BinaryData.h"

namespace
{
// Item ids 1 to 7 index this array as id - 1, so the label for id 3 is "LOFI".
const char* const effectNames[] = { "EQ", "COMP", "LOFI", "DRIVE", "COMB", "DELAY", "REVERB" };
// The fallback whenever the stored order is not a full permutation; it has no blank after "TB:",
// the same form withoutBlankAfterPrefix gives.
constexpr const char* defaultOrder = "TB:1 2 3 4 5 6 7";

// True only when the engine's parser accepts the text; the parsed order itself is thrown away.
bool isFullOrder (const juce::String& order)
{
    VxPendingOrder::Order parsed;
    return vxFxMainEngine::parseFxOrder (order, parsed);
}
} // namespace

FxOrderToolBar::DemoToolbarItemFactory::CustomToolbarButton::CustomToolbarButton (int id, const juce::String& label,
                                                                                  std::unique_ptr<juce::Drawable> image)
    : juce::ToolbarButton (id, label, std::move (image), nullptr)
{
    // The destructor clears this again before the look member is released.
    setLookAndFeel (&look.get());
}

FxOrderToolBar::DemoToolbarItemFactory::CustomToolbarButton::~CustomToolbarButton()
{
    setLookAndFeel (nullptr);
}

bool FxOrderToolBar::DemoToolbarItemFactory::CustomToolbarButton::getToolbarItemSizes (int, bool isVertical,
                                                                                       int& preferred, int& minimum,
                                                                                       int& maximum)
{
    // Returning false says the item cannot be shown on a vertical toolbar; horizontally a button
    // prefers 100 pixels and may shrink to 20 or grow to 500.
    if (isVertical)
        return false;
    preferred = 100;
    minimum = 20;
    maximum = 500;
    return true;
}

void FxOrderToolBar::DemoToolbarItemFactory::getAllToolbarItemIds (juce::Array<int>& ids)
{
    // These are also the default set, so a default layout holds each effect once.
    for (int id = 1; id <= 7; ++id)
        ids.add (id);
}

juce::ToolbarItemComponent* FxOrderToolBar::DemoToolbarItemFactory::createItem (int itemId)
{
    // Ids outside 1 to 7 give no item; inside, id - 1 indexes effectNames.
    if (itemId < 1 || itemId > 7)
        return nullptr;

    auto icon = juce::Drawable::createFromImageData (BinaryData::hammer_svg_svg, BinaryData::hammer_svg_svgSize);
    // An empty rectangle stands in when the icon data cannot be parsed, so the button always has a
    // drawable.
    if (icon == nullptr)
        icon = std::make_unique<juce::DrawableRectangle>();

    auto* item = new CustomToolbarButton (itemId, effectNames[itemId - 1], std::move (icon));
    // Each effect takes its own theme entry: id 1 uses entry 28 and id 7 uses entry 34.
    item->setColour (juce::Toolbar::backgroundColourId, theme->colours[27 + itemId]);
    item->setTooltip ("FX Chain Order  :  you can change the order of fx chain");
    return item;
}

//==============================================================================
FxOrderToolBar::FxOrderToolBar (juce::Value effectOrder)
{
    // referTo shares the underlying value, so writes here reach every other Value referring to the
    // same source.
    orderValue.referTo (effectOrder);

    toolbar.setLookAndFeel (&toolbarLook.get());
    toolbar.setColour (juce::Toolbar::backgroundColourId, juce::Colour (0xff473f31u));
    addAndMakeVisible (toolbar);

    // A stored "TB: 1 2 ..." is compacted first so it can match the toolbar's own text form.
    auto order = withoutBlankAfterPrefix (orderValue.toString());
    toolbar.restoreFromString (factory, isFullOrder (order) ? order : juce::String (defaultOrder));
    toolbar.setEditingActive (true);
    toolbar.setVertical (false);
    toolbar.setStyle (juce::Toolbar::textOnly);

    // written back without the engine call: the engine already runs this order
    orderValue.setValue (toolbar.toString());

    // The true flag also listens on the toolbar's child items, so a release over any item starts
    // the publish timer.
    toolbar.addMouseListener (this, true);
    // Added only after the write above, so the constructor's own write starts no async update.
    orderValue.addListener (this);
    stopTimer();
    setOpaque (true);
}

FxOrderToolBar::~FxOrderToolBar()
{
    // The timer and any pending async update are stopped before the listeners go, so neither can
    // publish during teardown.
    stopTimer();
    cancelPendingUpdate();
    orderValue.removeListener (this);
    toolbar.removeMouseListener (this);
    toolbar.clear();
    toolbar.setLookAndFeel (nullptr);
}

juce::String FxOrderToolBar::withoutBlankAfterPrefix (const juce::String& order)
{
    // Only the one blank right after the prefix is dropped: "TB:  1" keeps one blank, and text
    // without the prefix comes back unchanged.
    if (order.startsWith ("TB: "))
        return "TB:" + order.substring (4);
    return order;
}

void FxOrderToolBar::updateButtonOrderFromString (juce::String order)
{
    order = withoutBlankAfterPrefix (order);
    // Restoring only on a real difference avoids rebuilding all seven items when the value merely
    // echoes the toolbar.
    if (isFullOrder (order) && order != toolbar.toString())
        toolbar.restoreFromString (factory, order);
    // A waiting release timer is dropped because the order is published right below.
    stopTimer();
    publishToolbarOrder();
}

void FxOrderToolBar::publishToolbarOrder()
{
    const auto text = toolbar.toString();
    // Equal text means nothing changed, so neither the value nor the engine is touched; this also
    // ends the echo of the value's own listener.
    if (text == orderValue.toString())
        return;

    orderValue.setValue (text);
    if (sendOrderToEngine != nullptr)
        sendOrderToEngine (text);
}

void FxOrderToolBar::mouseUp (const juce::MouseEvent&)
{
    // Each release restarts the 30 ms wait, so several quick releases lead to a single publish.
    startTimer (30);
}

void FxOrderToolBar::timerCallback()
{
    stopTimer();
    publishToolbarOrder();
}

void FxOrderToolBar::valueChanged (juce::Value&)
{
    // The update runs later on the message thread; cancelling first means several quick changes
    // end in one read of the latest value.
    stopTimer();
    cancelPendingUpdate();
    triggerAsyncUpdate();
}

void FxOrderToolBar::handleAsyncUpdate()
{
    updateButtonOrderFromString (orderValue.toString());
}

void FxOrderToolBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff473f31u));
}

void FxOrderToolBar::resized()
{
    toolbar.setBounds (getLocalBounds());
}
