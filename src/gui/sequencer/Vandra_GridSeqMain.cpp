/*
 * Draws a strip of sixteen numbered labels above eleven step rows. GridSeqStepLed listens to a
 * shared position value and defers each change to an async callback. That callback recolours only
 * the label that lights and the one that goes dark. Vandra_GridSeqMain forwards parameter
 * attachments and the start and size window to every row in rowsInOrder. Its resized lays the rows
 * out as fixed shares of its height, computing every rectangle before any bounds are set.
 */
#include "gui/sequencer/Vandra_GridSeqMain.h"

GridSeqStepLed::GridSeqStepLed (const juce::Value& stepPosition)
{
    for (int k = 0; k < 16; ++k)
    {
        auto* l = labels.add (new juce::Label ({}, juce::String (k + 1)));
        l->setEditable (false, false, false);
        l->setLookAndFeel (&look);
        // Labels 1, 5, 9 and 13 swap text and background colours against the others.
        // restingBackground repeats the background rule, so a label that goes dark returns to this
        // look.
        const bool beat = k % 4 == 0;
        l->setColour (juce::Label::textColourId, theme->colours[beat ? 0 : 13]);
        l->setColour (juce::Label::backgroundColourId, restingBackground (k));
        addAndMakeVisible (l);
    }
    setOpaque (true);
    // referTo shares the caller's value source, so changes made through the caller's Value reach
    // valueChanged.
    position.referTo (stepPosition);
    position.addListener (this);
}

GridSeqStepLed::~GridSeqStepLed()
{
    position.removeListener (this);
    // The listener is removed and any pending callback cancelled, so handleAsyncUpdate cannot run
    // on a destroyed object.
    cancelPendingUpdate();
    for (auto* l : labels)
        l->setLookAndFeel (nullptr);
}

juce::Colour GridSeqStepLed::restingBackground (int step) const
{
    return theme->colours[step % 4 == 0 ? 13 : 0];
}

void GridSeqStepLed::valueChanged (juce::Value&)
{
    if (! isEnabled())
        return;
    // Several changes before the callback lead to one handleAsyncUpdate, which reads the latest
    // position. While the component is disabled, changes are dropped and the lit label stays as it
    // was until the next change.
    cancelPendingUpdate();
    triggerAsyncUpdate();
}

void GridSeqStepLed::handleAsyncUpdate()
{
    const int p = position.toString().getIntValue();
    // A label repaints itself when its colour changes: only the two LEDs concerned are redrawn.
    if (p < 0 || p > 15)
    {
        if (lit >= 0)
            labels[lit]->setColour (juce::Label::backgroundColourId, restingBackground (lit));
        lit = -1;
        return;
    }
    if (p == lit)
        return;
    // Example: lit is 3 and p is 4, so label 4 gets litColour and label 3 gets restingBackground
    // (3), which is colour 0.
    labels[p]->setColour (juce::Label::backgroundColourId, juce::Colour (litColour));
    if (lit >= 0)
        labels[lit]->setColour (juce::Label::backgroundColourId, restingBackground (lit));
    lit = p;
}

void GridSeqStepLed::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[0]);
}

void GridSeqStepLed::resize_guiBounds()
{
    const auto r = getLocalBounds();
    const auto [x0, c] = VxGridCompBase::stepColumns (r.getX(), r.getWidth());
    for (int k = 0; k < 16; ++k)
    {
        // Cells are c wide with 2 pixels between them: with x0 at 10 and c of 20, cell 1 starts at
        // 10 and cell 2 at 32.
        const juce::Rectangle<int> cell (x0 + k * (c + 2), r.getY(), c, juce::jmax (r.getHeight(), 0));
        labelRects[(size_t) k] = cell.isEmpty() ? juce::Rectangle<int>() : cell;
    }
}

void GridSeqStepLed::resized()
{
    // The rectangles are recomputed first, so the labels receive the cells for this size.
    resize_guiBounds();
    for (int k = 0; k < 16; ++k)
        labels[k]->setBounds (labelRects[(size_t) k]);
}

//==============================================================================
Vandra_GridSeqMain::Vandra_GridSeqMain (juce::Value stepPosition) : stepLed (stepPosition)
{
    for (auto* c : std::initializer_list<juce::Component*> { &stepLed, &sliceRow, &divRow, &onOffRow, &revRow, &shapeRow,
                                                             &pitchRow, &lockRow, &probRow, &atkRow, &gateRow, &levRow })
        addAndMakeVisible (c);
    setOpaque (true);
}

std::array<VxGridCompBase*, 11> Vandra_GridSeqMain::rowsInOrder()
{
    // Index i here matches rowRects[i] in resize_guiBounds, whose heights list uses the same order
    // with lock last at index 10.
    return { &sliceRow, &onOffRow, &divRow, &shapeRow, &revRow, &pitchRow, &probRow, &atkRow, &gateRow, &levRow, &lockRow };
}

void Vandra_GridSeqMain::setAttachments (juce::AudioProcessorValueTreeState& state)
{
    for (auto* row : rowsInOrder())
        row->setAttachments (state);
}

void Vandra_GridSeqMain::setStepStrtSize (int start, int sizeIndex)
{
    for (auto* row : rowsInOrder())
        row->setStepStrtSize (start, sizeIndex);
}

void Vandra_GridSeqMain::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[0]);
}

void Vandra_GridSeqMain::resize_guiBounds()
{
    const auto b = getLocalBounds();
    const int X = b.getX(), Y = b.getY(), W = b.getWidth(), H = b.getHeight();
    // Worked example with H 500 and Y 0: s is 20, ledRect is 19 high, top is 26, B is 455, r is
    // 429, u is 51, v is 27, p is 40 and q is 29.
    const int s = juce::jmax ((int) ((float) H * 0.04f), 0);
    ledRect = { X, Y + 2, W, juce::jmax (0, (int) ((float) s * 0.99f)) };
    const int top = Y + s + 2 + juce::jmax ((int) ((float) H * 0.008f), 1);
    const int B = (int) ((float) H * 0.91f);
    const int topClamped = juce::jmin (top, B);
    const int r = juce::jmax (B - top, 0);
    const int u = juce::jmin (r, (int) ((float) r * 0.119f));
    const int v = (int) ((float) u * 0.53f);
    const int p = (int) ((float) u * 0.785f);
    const int q = (int) ((float) v * 1.1f);
    // slice, on/off, div, shape, rev, pitch, prob, atk, gate, lev, lock
    const int heights[11] = { u, v, u, u, v, p, u, u, u, u, q };
    // If top passes B, rows start at B and r is 0, so every row has zero height.
    int y = topClamped;
    for (int i = 0; i < 11; ++i)
    {
        rowRects[(size_t) i] = { X, y, W, juce::jmax (0, heights[i]) };
        y += heights[i];
    }
    auto& lock = rowRects[10];
    // In the example the rows add up to 480 from y 26, so lock would end at 506. It is cut to end
    // at 500, giving it a height of 23.
    if (lock.getBottom() > Y + H)
    {
        const int lockTop = juce::jmin (lock.getY(), Y + H);
        lock = { X, lockTop, W, Y + H - lockTop };
    }
}

void Vandra_GridSeqMain::resized()
{
    resize_guiBounds();
    stepLed.setBounds (ledRect);
    auto rows = rowsInOrder();
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (rowRects[i]);
}
