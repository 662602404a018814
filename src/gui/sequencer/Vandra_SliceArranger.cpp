/*
 * Shows and edits which of 36 rows (32 slices, RANDOM, two tables and a dashed row) each of 16
 * steps uses. resize_guiBounds builds one flat cells vector (36 name cells, then 36 cells per
 * step) plus the paths painted behind them, and resized places one marker button per step on its
 * chosen cell. Clicks and drags are mapped to a cell, stored in stepRows and reported to the
 * owning Vandra_UnitPanel, while updateStepState reloads the rows from the grid_slicestep
 * parameters. The play-step Value moves an animated highlight to the playing step's column.
 */
#include "gui/sequencer/Vandra_SliceArranger.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/Vandra_UnitPanel.h"

const juce::StringArray& Vandra_SliceArranger::rowNames()
{
    // Built once on first call; index r is the row number, so rows 0..31 are SLICE 01..SLICE 32
    // and rows 32..35 are RANDOM, TABLE 1, TABLE 2 and the dashed row.
    static const juce::StringArray names = []
    {
        juce::StringArray n;
        for (int i = 1; i <= 32; ++i)
            n.add ("SLICE " + juce::String (i).paddedLeft ('0', 2));
        n.addArray ({ "RANDOM", "TABLE 1", "TABLE 2", "--------" });
        return n;
    }();
    return names;
}

Vandra_SliceArranger::Vandra_SliceArranger (Vandra_UnitPanel& unitPanel, juce::Value playStep) : owner (unitPanel)
{
    outlines.preallocateSpace (500);
    // The highlight and the markers ignore the mouse, so presses over them reach this component's
    // mouseDown and mouseDrag.
    highlight.setInterceptsMouseClicks (false, false);
    highlight.setColour (juce::Label::backgroundColourId, theme->colours[0]);
    highlight.setAlpha (0.11f);
    addAndMakeVisible (highlight);
    for (int s = 0; s < 16; ++s)
    {
        auto* m = markers.add (new juce::TextButton());
        m->setInterceptsMouseClicks (false, false);
        m->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffddc83au));
        m->setLookAndFeel (markerLook);
        addAndMakeVisible (m);
    }
    // Every step starts on row 35, the dashed row, until updateStepState reads the parameters.
    stepRows.fill (35);
    inOrder.setLookAndFeel (inOrderLook);
    inOrder.setTooltip ("In Order Button :  puts slice indexes in order");
    inOrder.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff03a5a5u).darker (0.2f));
    inOrder.setColour (juce::TextButton::buttonColourId, theme->colours[13]);
    inOrder.setColour (juce::TextButton::textColourOffId, theme->colours[0].darker (0.2f));
    inOrder.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffddc83au));
    inOrder.onClick = [this]
    {
        // With no editor above this component, only the unit panel is refreshed.
        if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
            editor->sliceInOrderButtonClicked();
        owner.updateArrangePanel();
    };
    addAndMakeVisible (inOrder);
    playStepValue.referTo (playStep);
    playStepValue.addListener (this);
    setOpaque (true);
}

Vandra_SliceArranger::~Vandra_SliceArranger()
{
    playStepValue.removeListener (this);
    animator.cancelAllAnimations (false);
    for (auto* m : markers)
        m->setLookAndFeel (nullptr);
    inOrder.setLookAndFeel (nullptr);
}

juce::Rectangle<int> Vandra_SliceArranger::getCell (int index) const
{
    // Out-of-range indices, and every index while the grid is too small to build cells, give an
    // empty rectangle, so markers then get zero size.
    return juce::isPositiveAndBelow (index, (int) cells.size()) ? cells[(size_t) index] : juce::Rectangle<int>();
}

void Vandra_SliceArranger::updateStepState (juce::AudioProcessorValueTreeState& state, int count)
{
    sliceCount = count == 0 ? 32 : count;
    for (int s = 0; s < 16; ++s)
        if (auto* v = state.getRawParameterValue ("grid_slicestep" + juce::String (s + 1)))
        {
            const float f = v->load();
            // A non-finite value falls back to row 35; any other value is truncated and clamped to
            // 0..35, so 40.7 gives 35.
            stepRows[(size_t) s] = std::isfinite (f) ? juce::jlimit (0, 35, (int) f) : 35;
        }
    resized();
}

void Vandra_SliceArranger::resize_guiBounds()
{
    bounds = getLocalBounds();
    const int x = bounds.getX(), y = bounds.getY(), W = bounds.getWidth(), H = bounds.getHeight();
    // Worked example for 800 x 720: gw = 720, gh = 710, rh = 19 (a 36th of gh), lw = 72, cw = 40,
    // x0 = 40, y0 = 18, R = 752, bottom = 702.
    const int gw = juce::jmax (0, W - 2 * (int) (0.05f * (float) W));
    const int gh = juce::jmax (0, H - 2 * (int) (0.008f * (float) H));
    const int rh = juce::jmax (0, (int) ((float) gh * 0.027777778f));
    const int lw = juce::jmax (0, (int) (0.1f * (float) gw));
    const int cw = juce::jmax (0, (int) ((float) (gw - lw) * 0.0625f));
    const int x0 = x + W / 2 - gw / 2;
    const int y0 = y + H / 2 - 18 * rh;
    const int R = x0 + lw + 16 * cw, bottom = y0 + 36 * rh;

    cells.clear();
    // Step cells are added only after all 36 name cells exist, so cells holds 0, 36 or 612 entries
    // and index 36 + 36 s + r stays valid.
    if (rh > 0 && lw > 0)
        for (int k = 0; k < 36; ++k)
            cells.push_back ({ x0, y0 + k * rh, lw, rh });
    if (rh > 0 && cw > 0 && cells.size() == 36)
        for (int s = 0; s < 16; ++s)
            for (int r = 0; r < 36; ++r)
                cells.push_back ({ x0 + lw + s * cw, y0 + (35 - r) * rh, cw, rh });
    for (int s = 0; s < 16; ++s)
        columnX[(size_t) s] = x0 + lw + s * cw;

    outlines.clear();
    for (auto& c : cells)
        outlines.addRectangle (c);
    bands.clear();
    for (int k = 0; k < 36 && k < (int) cells.size(); k += 2)
        bands.addRectangle ((float) x0, (float) cells[(size_t) k].getY(), (float) (R - x0), (float) rh);
    groupLines.clear();
    for (int s : { 0, 4, 8, 12 })
    {
        groupLines.startNewSubPath ((float) columnX[(size_t) s], (float) y0);
        groupLines.lineTo ((float) columnX[(size_t) s], (float) bottom);
    }
    // The first horizontal line separates the four non-slice rows from SLICE 32; the rest group
    // the slices in fours.
    for (int k = 4; k <= 32; k += 4)
    {
        groupLines.startNewSubPath ((float) x0, (float) (y0 + k * rh));
        groupLines.lineTo ((float) R, (float) (y0 + k * rh));
    }
    dragTop = y0;
    dragBottom = bottom;
    highlightRect = { columnX[(size_t) juce::jlimit (0, 15, highlightedStep)], y0, cw, 36 * rh };
    const int d = (int) (0.045f * (float) W);
    inOrderRect = { R + juce::jmax (1, (int) (0.25f * (float) d)), (int) (0.84f * (float) H), d, d };
}

void Vandra_SliceArranger::resized()
{
    resize_guiBounds();
    for (int s = 0; s < 16; ++s)
        markers[s]->setBounds (getCell (36 + 36 * s + stepRows[(size_t) s]));
    inOrder.setBounds (inOrderRect);
    highlight.setBounds (highlightRect);
}

void Vandra_SliceArranger::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[13]);
    g.setColour (theme->colours[13].darker (0.12f));
    g.fillPath (bands);
    g.setColour (theme->colours[0].withAlpha (0.23f));
    g.strokePath (outlines, juce::PathStrokeType (1.0f));
    g.setColour (theme->colours[0].brighter (0.33f));
    g.strokePath (groupLines, juce::PathStrokeType (0.2f));
    g.setColour (theme->colours[0]);
    const float h = cells.empty() ? 0.0f : (float) cells[0].getHeight();
    g.setFont (juce::Font ("Bold", 1.0f, juce::Font::bold).withPointHeight (juce::jmax (0.01f, 0.8f * h)));
    for (int r = 0; r < 36 && r < (int) cells.size(); ++r)
        g.drawFittedText (rowNames()[r], getCell (35 - r), juce::Justification::centred, 1, 0.3f);
}

void Vandra_SliceArranger::mouseHandler (juce::Point<int> p)
{
    for (size_t j = 0; j < cells.size(); ++j)
    {
        if (! cells[j].contains (p))
            continue;
        if (j < 36)
            return;
        // Inverse of the cell index: j = 113 gives step (113 - 36) / 36 = 2 and row 113 % 36 = 5.
        const int step = (int) (j - 36) / 36, row = (int) (j % 36);
        stepRows[(size_t) step] = row;
        owner.stepSliceHasChanged (step, row);
        resized();
        return;
    }
}

void Vandra_SliceArranger::mouseDown (const juce::MouseEvent& e)
{
    mouseHandler (e.getPosition());
}

void Vandra_SliceArranger::mouseDrag (const juce::MouseEvent& e)
{
    auto p = e.getPosition();
    // A drag above or below the grid keeps setting the top or bottom row of the column under x;
    // the -1 stays inside the last row, whose bottom edge contains() excludes.
    p.y = juce::jlimit (dragTop, juce::jmax (dragTop, dragBottom - 1), p.y);
    mouseHandler (p);
}

void Vandra_SliceArranger::valueChanged (juce::Value&)
{
    if (! isEnabled())
        return;
    // -1 leaves the highlight where it is, and an unchanged step does nothing.
    const int a = (int) playStepValue.toString().getDoubleValue();
    if (a == -1 || a == highlightedStep)
        return;
    highlightedStep = juce::jlimit (0, 15, a);
    highlightRect.setX (columnX[(size_t) highlightedStep]);
    // fadeOut leaves a fading image at the old column while the label itself is shown again and
    // moved at once to the new column at its 0.11 alpha; negative values other than -1 move it
    // over 40 ms instead.
    animator.cancelAllAnimations (true);
    animator.fadeOut (&highlight, 10);
    highlight.setVisible (true);
    animator.animateComponent (&highlight, highlightRect, 0.11f, a >= 0 ? 0 : 40, false, 0.0, 0.0);
}
