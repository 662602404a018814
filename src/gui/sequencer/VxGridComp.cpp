/*
 * Implements the rows of the step grid: a base that lays out a row label, a dice button and one
 * cell per step, and rows of combo boxes, toggle buttons and sliders bound to parameters named by
 * a prefix plus the 1-based step number. Shift-held edits spread. A row's change handler records
 * the source step, starts timer 0 and asks the processor to hold an undo transaction. The timer
 * callback then writes the source value, or the slider deltas, to the other steps through
 * writeSteps, and sets the controls directly when no processor is found. Step locks come from the
 * enclosing Vandra_GridSeqMain; toggle rows can be painted by dragging, and bar rows pass mouse
 * events to the bar under the pointer.
 */
#include "gui/sequencer/VxGridComp.h"
#include "gui/sequencer/Vandra_GridSeqMain.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/VxEditorHooks.h"
#include "core/PluginProcessor.h"

#include <cmath>

namespace
{
bool shiftHeld()
{
    return VxEditorHooks::isShiftDown();
}

// Null outside an editor, which makes the row edits below fall back or do nothing.
VandraAudioProcessor* processorAbove (const juce::Component& c)
{
    if (auto* editor = c.findParentComponentOfClass<VandraAudioProcessorEditor>())
        return &editor->getProcessor();
    return nullptr;
}

// Appended to every step tooltip.
const char* const stepTip = ". Press&hold Shift key > changes all step values";
} // namespace

//==============================================================================
VxSvgButton::VxSvgButton()
{
    setLookAndFeel (look);
    setTooltip ("Left click = randomize step values,  Right click = clear step values");
}

void VxSvgButton::mouseDown (const juce::MouseEvent& e)
{
    // Merges the modifiers held at this moment, so a Ctrl pressed after the event began still
    // counts; 1 is sent for right-click or Ctrl, 0 otherwise.
    const auto mods = e.mods.withFlags (juce::ModifierKeys::currentModifiers.getRawFlags());
    if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
        editor->stepRndRst (toolKind, (mods.isPopupMenu() || mods.isCtrlDown()) ? 1 : 0);
}

//==============================================================================
VxGridCompBase::VxGridCompBase (const juce::String& rowName, int kind, bool hasDice) : withDice (hasDice)
{
    label.setText (rowName, juce::dontSendNotification);
    label.setEditable (false, false, false);
    label.setLookAndFeel (labelLook);
    label.setColour (juce::Label::backgroundColourId, theme->colours[4]);
    label.setColour (juce::Label::textColourId, theme->colours[0]);

    dice.setButtonText (rowName);
    dice.toolKind = kind;
    dice.setColour (juce::TextButton::buttonColourId, theme->colours[4]);
    dice.setColour (juce::TextButton::textColourOffId, theme->colours[4]);
    // Opaque is correct because paint fills the whole area.
    setOpaque (true);
}

VxGridCompBase::~VxGridCompBase()
{
    // Stops the multi-timer first, so that no callback reaches a row being destroyed.
    stopTimer (0);
    // The label no longer keeps a pointer to the shared label look.
    label.setLookAndFeel (nullptr);
}

// Subclasses call this only once every entry of cells is filled.
void VxGridCompBase::addCells()
{
    for (auto* c : cells)
        addAndMakeVisible (c);
    addAndMakeVisible (label);
    if (withDice)
        addAndMakeVisible (dice);
}

void VxGridCompBase::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[0]);
}

// Returns the first column's x and the column width. For width 1002: W is 1000, L 19, D 21 and R
// 960; c is 58, and x0 is x + 42. The 30 is the 15 two-pixel gaps between 16 columns.
std::pair<int, int> VxGridCompBase::stepColumns (int x, int width)
{
    const int W = juce::jmax (width, 2) - 2;
    const int L = juce::jmin (W, (int) ((float) W * 0.02f) - 1);
    const int D = juce::jmin (W - L, L + 2);
    const int R = W - L - D;
    // At small window sizes the proportional width would push the 16th column past the edge: cap it to fit.
    const int c = juce::jmax (juce::jmin ((int) ((float) R * 0.0611f), (R - 30) / 16), 0);
    // Centres the columns in what is left after the label and dice: (960 − 928 − 30) × 0.5 adds 1.
    return { x + 1 + L + D + (int) ((float) (R - 16 * c - 30) * 0.5f), c };
}

void VxGridCompBase::resize_guiBounds()
{
    boundsI = getLocalBounds();
    boundsF = boundsI.toFloat();
    const int x = boundsI.getX(), y = boundsI.getY(), w = boundsI.getWidth(), h = boundsI.getHeight();
    // A vertical margin of 0.31 % of the height, which is 0 below about 323 px.
    const int m = (int) ((float) h * 0.0031f);
    const int W = juce::jmax (w, 2) - 2;
    const int H = juce::jmax (h - 2 * m, 0);
    const int L = juce::jmin (W, (int) ((float) W * 0.02f) - 1);
    // The label takes L − 1 px and the dice D − 3 px, leaving a one-pixel or three-pixel gap.
    labelRect = { x + 1, y + m, juce::jmax (L, 1) - 1, H };
    const int D = juce::jmin (W - L, L + 2);
    diceRect = { x + 1 + L, y + m, juce::jmax (D, 3) - 3, H };
    const auto [x0, c] = stepColumns (x, w);
    // Cells are 99 % of the inner height, with a gap of c + 2 between starts.
    const int ch = juce::jmax ((int) ((float) H * 0.99f), 0);
    for (int k = 0; k < numSteps; ++k)
    {
        const juce::Rectangle<int> r (x0 + k * (c + 2), y + m, c, ch);
        cellRects[(size_t) k] = r.isEmpty() ? juce::Rectangle<int>() : r;
    }
}

void VxGridCompBase::resized()
{
    resize_guiBounds();
    // Skips cells not created yet.
    for (int k = 0; k < numSteps; ++k)
        if (cells[(size_t) k] != nullptr)
            cells[(size_t) k]->setBounds (cellRects[(size_t) k]);
    label.setBounds (labelRect.isEmpty() ? juce::Rectangle<int>() : labelRect);
    dice.setBounds (diceRect.isEmpty() ? juce::Rectangle<int>() : diceRect);
}

// Disables every cell, then enables sizeIndex + 1 of them from start, wrapping past the end; with
// 16 steps, start 14 and sizeIndex 3 enable cells 14, 15, 0 and 1.
void VxGridCompBase::setStepStrtSize (int start, int sizeIndex)
{
    for (auto* c : cells)
    {
        c->setEnabled (false);
        c->setAlpha (0.5f);
    }
    // A window still being set up (no size yet) leaves every cell off.
    if (start < 0 || sizeIndex < 0)
        return;
    start = juce::jlimit (0, numSteps - 1, start);
    sizeIndex = juce::jlimit (0, numSteps - 1, sizeIndex);
    // Both values are clamped first, so the loop never enables more than numSteps cells.
    for (int k = 0; k <= sizeIndex; ++k)
    {
        auto* c = cells[(size_t) ((start + k) % numSteps)];
        c->setEnabled (true);
        c->setAlpha (1.0f);
    }
}

std::array<bool, VxGridCompBase::numSteps> VxGridCompBase::getLocks() const
{
    // With no grid above, every lock reads false.
    if (auto* grid = findParentComponentOfClass<Vandra_GridSeqMain>())
        return grid->getCurStepLockList();
    return {};
}

// Tests cell bounds, which are in this row's coordinates, so p must be too; returns the first hit
// or -1.
int VxGridCompBase::cellAt (juce::Point<int> p) const
{
    for (int k = 0; k < numSteps; ++k)
        if (cells[(size_t) k] != nullptr && cells[(size_t) k]->getBounds().contains (p))
            return k;
    return -1;
}

bool VxGridCompBase::writeSteps (const juce::String& prefix, const std::array<float, numSteps>& values,
                                 const std::array<bool, numSteps>& write)
{
    auto* processor = processorAbove (*this);
    // false is returned only when there is no processor; callers then set their own controls
    // instead.
    if (processor == nullptr)
        return false;
    // Straight into the state tree: one undo step with the edit that started it, not one per cell.
    auto& state = processor->getValueTreeState();
    for (int k = 0; k < numSteps; ++k)
    {
        if (! write[(size_t) k])
            continue;
        auto* p = state.getParameter (prefix + juce::String (k + 1));
        // Steps without a parameter, and values that are NaN or infinite, are skipped.
        if (p == nullptr || ! std::isfinite (values[(size_t) k]))
            continue;
        const auto& range = p->getNormalisableRange();
        // Clamped into the range, then snapped to its interval, so 3.4 on a whole-number range
        // becomes 3.
        const float v = range.snapToLegalValue (juce::jlimit (range.start, range.end, values[(size_t) k]));
        // The parameter's Value holds the unnormalised value; the attachments then update the
        // controls.
        state.getParameterAsValue (p->paramID).setValue (v);
    }
    return true;
}

void VxGridCompBase::holdUndoStep (int ms)
{
    // The undo window is longer than the edit timer (110 against 50 ms, 160 against 100), so the
    // spread edits fall inside it.
    if (auto* processor = processorAbove (*this))
        processor->requestTimer (VandraAudioProcessor::timerUndoTransaction, ms);
}

//==============================================================================
template <typename Chooser>
VxGridChoiceRow<Chooser>::VxGridChoiceRow (const juce::String& rowName, int kind, const juce::String& paramPrefix,
                                           const juce::StringArray& items, const juce::String& tooltip)
    : VxGridCompBase (rowName, kind, true), prefix (paramPrefix)
{
    for (int k = 0; k < numSteps; ++k)
    {
        auto c = std::make_unique<Chooser> (juce::String());
        // Item IDs start at 1, so item index = ID − 1; the component name is the 0-based step.
        c->addItemList (items, 1);
        c->setName (juce::String (k));
        c->setEditableText (false);
        c->setJustificationType (juce::Justification::centred);
        c->setScrollWheelEnabled (true);
        c->setColour (juce::ComboBox::backgroundColourId, theme->colours[0].brighter (0.05f));
        c->setColour (juce::ComboBox::textColourId, juce::Colour (0xff494541u));
        c->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xffdbd3d1u).darker (0.99f));
        c->setTooltip (tooltip);
        c->onChange = [this, k]
        {
            // Without Shift a change stays on its own step.
            if (! shiftHeld())
                return;
            shiftSource = k;
            // Restarting the timer on each change means only the last change within 50 ms spreads.
            startTimer (0, 50);
            holdUndoStep (110);
        };
        // cells holds plain pointers; choosers owns the boxes.
        cells[(size_t) k] = c.get();
        choosers[(size_t) k] = std::move (c);
    }
    setTooltip (tooltip);
    addCells();
}

template <typename Chooser>
void VxGridChoiceRow<Chooser>::setCellLook (juce::LookAndFeel& look)
{
    for (auto& c : choosers)
        c->setLookAndFeel (&look);
}

template <typename Chooser>
VxGridChoiceRow<Chooser>::~VxGridChoiceRow()
{
    // The attachments go before the looks are reset, while the boxes still exist.
    stopTimer (0);
    attachments.clear();
    for (auto& c : choosers)
        c->setLookAndFeel (nullptr);
}

template <typename Chooser>
void VxGridChoiceRow<Chooser>::setAttachments (juce::AudioProcessorValueTreeState& state)
{
    // Cleared first, so binding again leaves no old attachment; a missing parameter leaves its
    // step unbound.
    attachments.clear();
    for (int k = 0; k < numSteps; ++k)
        if (auto* p = state.getParameter (prefix + juce::String (k + 1)))
            attachments.add (new juce::AudioProcessorValueTreeState::ComboBoxAttachment (state, p->paramID, *choosers[(size_t) k]));
}

template <typename Chooser>
void VxGridChoiceRow<Chooser>::timerCallback (int)
{
    // One-shot: the callback stops its own timer.
    stopTimer (0);
    const int source = juce::jlimit (0, numSteps - 1, shiftSource);
    const int index = choosers[(size_t) source]->getSelectedItemIndex();
    // A source with nothing selected spreads nothing.
    if (index < 0)
        return;
    std::array<float, numSteps> values;
    // The item index itself is written as each parameter's value.
    values.fill ((float) index);
    std::array<bool, numSteps> write;
    write.fill (true);
    if (writeSteps (prefix, values, write))
        return;
    for (int k = 0; k < numSteps; ++k)
        if (k != source)
            choosers[(size_t) k]->setSelectedItemIndex (juce::jlimit (0, choosers[(size_t) k]->getNumItems() - 1, index),
                                                        juce::sendNotificationSync);
}

// Explicit instantiations, because the template's members are defined in this file.
template class VxGridChoiceRow<VxCustomComboBox_Slice>;
template class VxGridChoiceRow<VxCustomComboBox_Div>;
template class VxGridChoiceRow<VxCustomComboBox_Wave>;

namespace
{
juce::StringArray sliceItems()
{
    juce::StringArray s;
    for (int i = 1; i <= 32; ++i)
        s.add (juce::String (i));
    // 32 slice numbers and then four more entries at indices 32 to 35.
    s.addArray ({ "Random", "Table1", "Table2", "------" });
    return s;
}

juce::StringArray numberItems (int n)
{
    juce::StringArray s;
    for (int i = 1; i <= n; ++i)
        s.add (juce::String (i));
    return s;
}
} // namespace

VxGridSliceSelect::VxGridSliceSelect()
    : VxGridChoiceRow ("slice", 0, "grid_slicestep", sliceItems(),
                       juce::String ("Step Slice: sets the slice index of this step") + stepTip)
{
    setCellLook (*look);
}

// When the processor's sliceAddDelToIndex is set, moves each unlocked step whose slice is at or
// after index one up or one down, within 0 to 31; for an addition at 5, a step on 7 goes to 8, one
// on 31 stays 31 and one on 3 is unchanged.
void VxGridSliceSelect::slicePointIsAddedOrDeletedByHand (bool added, int index)
{
    auto* processor = processorAbove (*this);
    if (processor == nullptr || ! processor->sliceAddDelToIndex)
        return;
    const auto locks = getLocks();
    for (int k = 0; k < numSteps; ++k)
    {
        auto& c = *choosers[(size_t) k];
        // No selection counts as slice 0.
        const int s = juce::jmax (0, c.getSelectedItemIndex());
        // Entries after slice 32 (Random, Table1, Table2 and the last one) are never moved.
        if (s > 31 || locks[(size_t) k] || s < index)
            continue;
        c.setSelectedItemIndex (added ? juce::jmin (s + 1, 31) : juce::jmax (s - 1, 0), juce::sendNotificationSync);
    }
}

// Eight division patterns, one per item.
VxGridStepSubDiv::VxGridStepSubDiv()
    : VxGridChoiceRow ("div", 2, "grid_sdivstep", { "x", "xx", "_x", "xxx", "xx_", "x_x", "_xx", "__x" },
                       juce::String ("Step Division: sets the division of this step") + stepTip)
{
    setCellLook (*look);
}

// 52 shape items, matching the step shape chooser.
VxGridStepCurve::VxGridStepCurve()
    : VxGridChoiceRow ("shape", 3, "grid_wavestep", numberItems (52),
                       juce::String ("Step Shape :sets the shape of sample playback behavior of this step") + stepTip)
{
    setCellLook (*look);
}

//==============================================================================
VxGridToggleRow::VxGridToggleRow (const juce::String& rowName, int kind, bool hasDice, const juce::String& paramPrefix,
                                  bool paintable)
    : VxGridCompBase (rowName, kind, hasDice), prefix (paramPrefix), painting (paintable)
{
    for (int k = 0; k < numSteps; ++k)
    {
        auto b = std::make_unique<juce::TextButton>();
        b->setClickingTogglesState (true);
        // In a paintable row the buttons let clicks through, so this row's mouse handlers receive
        // them.
        b->setInterceptsMouseClicks (! painting, false);
        // Toggles change by a click, a painted drag, a Shift copy or the host; only the user's own edits spread.
        b->onClick = [this, k]
        {
            if (! shiftHeld())
                return;
            shiftSource = k;
            startTimer (0, 50);
            holdUndoStep (110);
        };
        cells[(size_t) k] = b.get();
        buttons[(size_t) k] = std::move (b);
    }
}

VxGridToggleRow::~VxGridToggleRow()
{
    stopTimer (0);
    attachments.clear();
    for (auto& b : buttons)
        b->setLookAndFeel (nullptr);
}

void VxGridToggleRow::setUpButtons (juce::LookAndFeel& look, juce::Colour on, juce::Colour off, juce::Colour textOn,
                                    juce::Colour textOff, const juce::String& tooltip)
{
    for (auto& b : buttons)
    {
        b->setLookAndFeel (&look);
        b->setColour (juce::TextButton::buttonOnColourId, on);
        b->setColour (juce::TextButton::buttonColourId, off);
        b->setColour (juce::TextButton::textColourOnId, textOn);
        b->setColour (juce::TextButton::textColourOffId, textOff);
        b->setTooltip (tooltip);
    }
    setTooltip (tooltip);
    addCells();
}

void VxGridToggleRow::setAttachments (juce::AudioProcessorValueTreeState& state)
{
    // Cleared first for the same reason as in the choice rows.
    attachments.clear();
    for (int k = 0; k < numSteps; ++k)
        if (auto* p = state.getParameter (prefix + juce::String (k + 1)))
            attachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (state, p->paramID, *buttons[(size_t) k]));
}

void VxGridToggleRow::timerCallback (int)
{
    stopTimer (0);
    // The source toggle's state is copied to all steps, locks included.
    const bool value = buttons[(size_t) juce::jlimit (0, numSteps - 1, shiftSource)]->getToggleState();
    std::array<float, numSteps> values;
    values.fill (value ? 1.0f : 0.0f);
    std::array<bool, numSteps> write;
    write.fill (true);
    if (writeSteps (prefix, values, write))
        return;
    for (int k = 0; k < numSteps; ++k)
        if (k != shiftSource)
            buttons[(size_t) k]->setToggleState (value, juce::sendNotificationSync);
}

void VxGridToggleRow::mouseDown (const juce::MouseEvent& e)
{
    if (! painting)
        return;
    // The pressed cell flips, and the same new state is painted on every cell the drag enters; a
    // press between cells paints nothing.
    lastPainted = cellAt (e.getPosition());
    pressing = lastPainted >= 0;
    if (! pressing)
        return;
    auto& b = *buttons[(size_t) lastPainted];
    paintValue = ! b.getToggleState();
    b.setToggleState (paintValue, juce::sendNotificationSync);
}

void VxGridToggleRow::mouseDrag (const juce::MouseEvent& e)
{
    if (! painting || ! pressing)
        return;
    const int cell = cellAt (e.getPosition());
    // Only a change of cell sets a button, so moving inside one cell sets it once.
    if (cell >= 0 && cell != lastPainted)
        buttons[(size_t) cell]->setToggleState (paintValue, juce::sendNotificationSync);
    lastPainted = cell;
}

void VxGridToggleRow::mouseUp (const juce::MouseEvent&)
{
    // Ends the stroke so that a later drag without a press paints nothing.
    lastPainted = -1;
    pressing = false;
}

// onoff and rev are paintable with a dice button; lock is neither and has kind -1.
VxGridStepOnOff::VxGridStepOnOff() : VxGridToggleRow ("onoff", 1, true, "grid_onoffstep", true)
{
    const auto c = theme->colours[13];
    setUpButtons (*look, c, c.brighter (1.1f), juce::Colour (0xff707070u), juce::Colour (0xff707070u),
                  juce::String ("Step On/Off: sets the on/off state of this step") + stepTip);
}

VxGridStepRev::VxGridStepRev() : VxGridToggleRow ("rev", 4, true, "grid_revstep", true)
{
    const auto c = theme->colours[13];
    setUpButtons (*look, c, c.brighter (1.05f), theme->colours[0], theme->colours[0],
                  juce::String ("Step Reverse :toggles the reverse playback switch of this step") + stepTip);
    for (auto& b : buttons)
        b->setButtonText ("Rev");
}

VxGridStepLock::VxGridStepLock() : VxGridToggleRow ("lock", -1, false, "grid_lockstep", false)
{
    setUpButtons (*look, theme->colours[0], theme->colours[13], theme->colours[14], theme->colours[13],
                  "Step Lock: sets the lock on/off of this step. if lock is active, it will ignore randomize/setall/dup. "
                  "Press&hold Shift key > changes all step values");
    // Only the row's tooltip is cleared; each button keeps the tooltip that setUpButtons gave it.
    setTooltip ({});
}

std::array<bool, VxGridCompBase::numSteps> VxGridStepLock::getCurStepLockList() const
{
    // One entry per step: true when its lock button is on.
    std::array<bool, numSteps> locks {};
    for (int k = 0; k < numSteps; ++k)
        locks[(size_t) k] = buttons[(size_t) k]->getToggleState();
    return locks;
}

//==============================================================================
VxGridSliderRow::VxGridSliderRow (const juce::String& rowName, int kind, const juce::String& paramPrefix)
    : VxGridCompBase (rowName, kind, true), prefix (paramPrefix)
{
    for (int k = 0; k < numSteps; ++k)
    {
        auto s = std::make_unique<juce::Slider>();
        s->setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
        s->setColour (juce::Slider::backgroundColourId, theme->colours[13]);
        s->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xffaaaaaau));
        s->setColour (juce::Slider::textBoxTextColourId, theme->colours[0].brighter (0.1f));
        cells[(size_t) k] = s.get();
        sliders[(size_t) k] = std::move (s);
        // Hooks are set after cells[k] and sliders[k] are filled, because the lambdas index
        // sliders.
        setUpSlider (k);
    }
}

VxGridSliderRow::~VxGridSliderRow()
{
    stopTimer (0);
    attachments.clear();
    for (auto& s : sliders)
        s->setLookAndFeel (nullptr);
}

void VxGridSliderRow::setUpSlider (int k)
{
    auto& s = *sliders[(size_t) k];
    // A drag start makes that slider the source and records its value as the base for the first
    // difference.
    s.onDragStart = [this, k]
    {
        shiftSource = k;
        lastValue = sliders[(size_t) k]->getValue();
    };
    s.onValueChange = [this, k]
    {
        // Only the source slider's own changes, and only with Shift held, are recorded.
        if (k != shiftSource || ! shiftHeld())
            return;
        const double now = sliders[(size_t) k]->getValue();
        // Each change adds only its step from the last value, so the differences add up to the
        // whole drag.
        differences.push_back (now - lastValue);
        lastValue = now;
        // Restarted on each change; the queued differences are applied 100 ms after the last one.
        startTimer (0, 100);
        holdUndoStep (160);
    };
}

void VxGridSliderRow::setAttachments (juce::AudioProcessorValueTreeState& state)
{
    attachments.clear();
    for (int k = 0; k < numSteps; ++k)
        if (auto* p = state.getParameter (prefix + juce::String (k + 1)))
            attachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (state, p->paramID, *sliders[(size_t) k]));
}

// Adds every queued difference, in order, to each unlocked step other than the source, clamping
// after each one. A step at 94 with +5 then −5 queued goes to 96, then 91.
void VxGridSliderRow::timerCallback (int)
{
    stopTimer (0);
    const auto locks = getLocks();
    std::array<float, numSteps> values;
    std::array<bool, numSteps> write;
    for (int k = 0; k < numSteps; ++k)
    {
        values[(size_t) k] = (float) sliders[(size_t) k]->getValue();
        // The source is written with its own value; locked steps are not written at all.
        write[(size_t) k] = k == shiftSource || ! locks[(size_t) k];
    }
    bool any = false;
    while (! differences.empty())
    {
        const double d = differences.front();
        differences.pop_front();
        if (! std::isfinite (d))
            continue;
        any = true;
        for (int k = 0; k < numSteps; ++k)
        {
            if (k == shiftSource || locks[(size_t) k])
                continue;
            auto& s = *sliders[(size_t) k];
            values[(size_t) k] = (float) juce::jlimit (s.getMinimum(), s.getMaximum(),
                                                       juce::jlimit (0.0, 96.0, (double) values[(size_t) k] + d));
        }
    }
    // With no finite difference nothing is written; a successful writeSteps updates the sliders
    // through their attachments.
    if (! any || writeSteps (prefix, values, write))
        return;
    for (int k = 0; k < numSteps; ++k)
        if (k != shiftSource && write[(size_t) k])
            sliders[(size_t) k]->setValue (values[(size_t) k], juce::sendNotificationSync);
}

VxGridStepPitch::VxGridStepPitch() : VxGridSliderRow ("pitch", 5, "grid_pitchstep")
{
    const juce::String tip = juce::String ("Step Pitch: sets the pitch(playback speed) of this step") + stepTip;
    for (auto& s : sliders)
    {
        s->setLookAndFeel (look);
        s->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // The rotary arc runs from 1.3π to 2.7π radians, and the knob stops at its ends.
        s->setRotaryParameters (juce::MathConstants<float>::pi * 1.3f, juce::MathConstants<float>::pi * 2.7f, true);
        s->setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        // Whole steps from 0 to 96.
        s->setRange (0.0, 96.0, 1.0);
        s->setColour (juce::Slider::trackColourId, theme->colours[14]);
        s->setTooltip (tip);
    }
    addCells();
}

namespace
{
struct BarKind
{
    const char* row;
    int kind;
    const char* prefix;
    const char* name;
    int colour;
    const char* tip;
};

// colour is an index into the theme's colours; kind is passed on as the dice tool kind.
const BarKind barKinds[] = {
    { "atk", 7, "grid_atkstep", "ATK", 15, "Step Attack: sets the attack time of this step" },
    { "gate", 8, "grid_decstep", "GATE", 16, "Step Gate: sets the gate factor of this step" },
    { "lev", 9, "grid_volstep", "LEV", 17, "Step Level: sets the level of this step" },
    { "prob", 6, "grid_probstep", "PROB", 18, "Step Prob: sets the trigger probability of this step" },
};
} // namespace

// barKind is clamped into 0 to 3, so a value out of range takes the nearest entry.
VxGridStepSlider::VxGridStepSlider (int barKind)
    : VxGridSliderRow (barKinds[juce::jlimit (0, 3, barKind)].row, barKinds[juce::jlimit (0, 3, barKind)].kind,
                       barKinds[juce::jlimit (0, 3, barKind)].prefix)
{
    const auto& b = barKinds[juce::jlimit (0, 3, barKind)];
    for (auto& s : sliders)
    {
        s->setLookAndFeel (look);
        s->setName (b.name);
        s->setSliderStyle (juce::Slider::LinearBarVertical);
        // The bars take no clicks; the row passes events on to them instead.
        s->setInterceptsMouseClicks (false, false);
        // The level bars (kind 9) run from 0 to 2, the others from 0 to 1, with no step.
        s->setRange (0.0, b.kind == 9 ? 2.0 : 1.0, 0.0);
        s->setColour (juce::Slider::thumbColourId, theme->colours[b.colour]);
    }
    setTooltip (juce::String (b.tip) + stepTip);
    addCells();
}

int VxGridStepSlider::barAt (const juce::MouseEvent& e) const
{
    // Only x is tested, at half the row's height, so a pointer above or below a bar still finds
    // its column.
    const juce::Point<int> p (e.getPosition().x, getHeight() / 2);
    for (int k = 0; k < numSteps; ++k)
        if (sliders[(size_t) k]->getBounds().contains (p))
            return k;
    return -1;
}

void VxGridStepSlider::releaseAll (const juce::MouseEvent& e)
{
    for (auto& s : sliders)
        s->mouseUp (e);
}

// A press followed by releases on every bar makes each event one complete drag on a single bar.
void VxGridStepSlider::forward (const juce::MouseEvent* pressed)
{
    // Each event acts as one whole drag of the bar under the pointer, so a sweep sets bar after bar.
    if (pressed != nullptr && pressed->mods.isAnyMouseButtonDown())
    {
        const int bar = barAt (*pressed);
        if (bar >= 0)
            sliders[(size_t) bar]->mouseDown (*pressed);
        releaseAll (*pressed);
    }
}

void VxGridStepSlider::mouseUp (const juce::MouseEvent& e)
{
    releaseAll (e);
}

void VxGridStepSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int bar = barAt (e);
    if (bar >= 0)
        sliders[(size_t) bar]->mouseDoubleClick (e);
    releaseAll (e);
}

void VxGridStepSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int bar = barAt (e);
    // Bars disabled by setStepStrtSize ignore the wheel.
    if (bar >= 0 && sliders[(size_t) bar]->isEnabled())
        sliders[(size_t) bar]->mouseWheelMove (e, wheel);
}
