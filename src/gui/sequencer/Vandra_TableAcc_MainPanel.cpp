/*
 * Builds the table and accent page: two slice tables, two shape tables and an accent editor, each
 * with four bars bound to processor parameters. MultiSliderPanel owns four vertical bar sliders
 * that ignore the mouse; it hit-tests each event itself and forwards it, so one drag can sweep
 * across the bars. Bars are bound to the parameters named by parameterId (n), which the table
 * variant builds from its slice flag and table index. VxTableComp adds a framed title and four
 * combo boxes bound to the "_menu" parameters. The main panel lays the five parts out in three
 * columns, and setAttachments binds all of them.
 */
#include "gui/sequencer/Vandra_TableAcc_MainPanel.h"

MultiSliderPanel::MultiSliderPanel()
{
    for (auto& b : bars)
    {
        // Bars are styled here but take no clicks; the panel routes every mouse event to them.
        b.setLookAndFeel (look);
        b.setSliderStyle (juce::Slider::LinearBarVertical);
        b.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
        b.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (b);
    }
    colourBars (theme->colours[26], theme->colours[26], false);
}

MultiSliderPanel::~MultiSliderPanel()
{
    // Attachments are dropped before the bars lose their LookAndFeel.
    for (auto& a : attachments)
        a.reset();
    for (auto& b : bars)
        b.setLookAndFeel (nullptr);
}

void MultiSliderPanel::colourBars (juce::Colour track, juce::Colour background, bool outlineTransparent)
{
    for (auto& b : bars)
    {
        b.setColour (juce::Slider::trackColourId, track);
        b.setColour (juce::Slider::thumbColourId, track);
        b.setColour (juce::Slider::backgroundColourId, background);
        // When the flag is false, the outline colour is left untouched.
        if (outlineTransparent)
            b.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x00000000u));
    }
}

void MultiSliderPanel::setAttachment (juce::AudioProcessorValueTreeState& state)
{
    for (int n = 0; n < 4; ++n)
        if (state.getParameter (parameterId (n)) != nullptr)
        {
            // Never two attachments on one control: the old one would hand the new one's update back.
            attachments[(size_t) n].reset();
            attachments[(size_t) n] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId (n),
                                                                                                             bars[(size_t) n]);
        }
}

juce::Slider* MultiSliderPanel::getSliderAtLocation (juce::Point<int> p)
{
    // Returns the last bar that holds the point, or nullptr in the gaps between bars and outside
    // them.
    juce::Slider* hit = nullptr;
    for (auto& b : bars)
        if (b.getBounds().contains (p))
            hit = &b;
    return hit;
}

void MultiSliderPanel::mouseDown (const juce::MouseEvent& e)
{
    if (auto* b = getSliderAtLocation (e.getPosition()))
        b->mouseDown (e);
}

void MultiSliderPanel::mouseDrag (const juce::MouseEvent& e)
{
    // Past the ends the pointer keeps acting on the first or last bar, and above or below on their ends.
    auto p = e.getPosition();
    // The clamp box is pulled in 1 pixel from the right and 2 from the bottom, and jmax keeps each
    // range valid for zero-size bars; a point in a gap between bars still finds no bar and changes
    // nothing.
    const int left = bars[0].getX(), right = juce::jmax (left, bars[3].getRight() - 1);
    const int top = bars[0].getY(), bottom = juce::jmax (top, bars[3].getBottom() - 2);
    p.x = juce::jlimit (left, right, p.x);
    p.y = juce::jlimit (top, bottom, p.y);
    if (auto* b = getSliderAtLocation (p))
        b->mouseDown (e.withNewPosition (p));
}

void MultiSliderPanel::mouseUp (const juce::MouseEvent& e)
{
    // The release goes to every bar, since the drag may have ended over a different bar from the
    // one pressed.
    for (auto& b : bars)
        b.mouseUp (e);
}

void MultiSliderPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Many window managers take Alt+click, so a double-click resets a bar too.
    if (auto* b = getSliderAtLocation (e.getPosition()))
        b->mouseDoubleClick (e);
}

void MultiSliderPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (auto* b = getSliderAtLocation (e.getPosition()))
        b->mouseWheelMove (e, wheel);
}

void MultiSliderPanel::resize_guiBounds()
{
    // The layout is recomputed only when the bounds change, so resized can call this every time.
    if (getLocalBounds() == lastBounds)
        return;
    lastBounds = getLocalBounds();
    const int W = getWidth(), H = getHeight();
    // Four bars of 23.5% and three gaps of 2% are centred: W = 200 gives w = 47, g = 4 and x0 = 0,
    // and W = 100 gives w = 23, g = 2 and x0 = 1.
    const int w = juce::jmax (0, (int) (0.235f * (float) W));
    const int g = (int) (0.02f * (float) W);
    const int x0 = (int) (0.5f * (float) (W - 3 * g - 4 * w));
    for (int n = 0; n < 4; ++n)
        barRects[(size_t) n] = { x0 + n * (w + g), 1, w, H < 2 ? 0 : H - 2 };
}

void MultiSliderPanel::resized()
{
    resize_guiBounds();
    for (int n = 0; n < 4; ++n)
        bars[(size_t) n].setBounds (barRects[(size_t) n]);
}

MultiSliderPanelForTable::MultiSliderPanelForTable (bool isSlice, int table) : slice (isSlice), tableIndex (table)
{
    colourBars (theme->colours[slice ? 24 : 25], juce::Colour (0x00000000u), true);
}

juce::String MultiSliderPanelForTable::parameterId (int n) const
{
    // tableIndex is zero-based: slice table 0, bar 2 gives slctable1_slice3, and shape table 1,
    // bar 0 gives shptable2_shape1.
    return juce::String (slice ? "slctable" : "shptable") + juce::String (tableIndex + 1) + (slice ? "_slice" : "_shape")
         + juce::String (n + 1);
}

//==============================================================================
VxAccEditorComp::VxAccEditorComp()
{
    addAndMakeVisible (panel);
}

void VxAccEditorComp::setAttachment (juce::AudioProcessorValueTreeState& state)
{
    panel.setAttachment (state);
}

void VxAccEditorComp::resize_guiBounds()
{
    if (getLocalBounds() == lastBounds)
        return;
    lastBounds = getLocalBounds();
    const int W = getWidth(), H = getHeight();
    // The bottom 19% holds the number labels: H = 100 gives d = 19, bars in the top 81 pixels, e =
    // 4, and labels at y = 85 with height 15.
    const int d = juce::jmin (H, (int) (0.19f * (float) H));
    barArea = { 0, 0, W, H - d };
    const int e = (int) (0.05f * (float) (H - d));
    const int w = juce::jmax (0, (int) (0.235f * (float) W));
    const int g = (int) (0.02f * (float) W);
    // This is the same horizontal formula as MultiSliderPanel over the same width, so each label
    // sits under its bar.
    const int x0 = (int) (0.5f * (float) (W - 3 * g - 4 * w));
    for (int n = 0; n < 4; ++n)
        labels[(size_t) n] = { x0 + n * (w + g), H - d + e, w, juce::jmax (0, d - e) };
}

void VxAccEditorComp::resized()
{
    resize_guiBounds();
    panel.setBounds (barArea);
}

void VxAccEditorComp::paint (juce::Graphics& g)
{
    g.setColour (theme->colours[0].darker (0.6f));
    g.setFont (juce::Font ("Bold", 1.0f, juce::Font::bold).withPointHeight (juce::jmax (0.01f, 0.7f * (float) labels[0].getHeight())));
    for (int n = 0; n < 4; ++n)
    {
        g.drawRect (labels[(size_t) n], 1);
        g.drawFittedText (juce::String (n + 1), labels[(size_t) n], juce::Justification::centred, 1, 0.3f);
    }
}

//==============================================================================
VxTableComp::VxTableComp (bool isSlice, int table) : bars (isSlice, table), slice (isSlice), tableIndex (table)
{
    addAndMakeVisible (bars);
    const auto colour = theme->colours[slice ? 24 : 25];
    for (int n = 0; n < 4; ++n)
    {
        auto& c = getChooser (n);
        c.setName (slice ? "slice" : "shape");
        c.setLookAndFeel (look);
        c.setEditableText (false);
        c.setJustificationType (juce::Justification::centred);
        c.setScrollWheelEnabled (true);
        c.setColour (juce::ComboBox::backgroundColourId, colour);
        c.setColour (juce::ComboBox::outlineColourId, colour);
        c.setColour (juce::ComboBox::textColourId, theme->colours[0]);
        if (slice)
        {
            // Slice choosers list "--" with id 1 and slices 1..32 with ids 2..33; shape choosers
            // list 1..48 with ids 2..49 and have no id 1.
            c.addItem ("--", 1);
            for (int i = 1; i <= 32; ++i)
                c.addItem (juce::String (i), i + 1);
        }
        else
        {
            for (int i = 1; i <= 48; ++i)
                c.addItem (juce::String (i), i + 1);
            // Shape choosers take no clicks; VxTableComp::mouseDown opens their popup instead.
            c.setInterceptsMouseClicks (false, false);
        }
        addAndMakeVisible (c);
    }
}

VxTableComp::~VxTableComp()
{
    attachments.clear();
    for (int n = 0; n < 4; ++n)
        getChooser (n).setLookAndFeel (nullptr);
}

juce::ComboBox& VxTableComp::getChooser (int n)
{
    // n must be 0..3, because std::array's operator[] does no bounds check.
    if (slice)
        return sliceChoosers[(size_t) n];
    return shapeChoosers[(size_t) n];
}

void VxTableComp::setAttachment (juce::AudioProcessorValueTreeState& state)
{
    bars.setAttachment (state);
    // Clearing first means a repeated call never leaves two attachments on one chooser; missing
    // ids are skipped, so the list can hold fewer than four entries and need not follow n.
    attachments.clear();
    for (int n = 0; n < 4; ++n)
    {
        // For example, slice table 0, chooser 1 gives slctable1_menu2.
        const auto id = juce::String (slice ? "slctable" : "shptable") + juce::String (tableIndex + 1) + "_menu" + juce::String (n + 1);
        if (state.getParameter (id) != nullptr)
            attachments.add (new juce::AudioProcessorValueTreeState::ComboBoxAttachment (state, id, getChooser (n)));
    }
}

void VxTableComp::mouseDown (const juce::MouseEvent& e)
{
    if (slice)
        return;
    for (int n = 0; n < 4; ++n)
        if (chooserRects[(size_t) n].contains (e.getPosition()))
        {
            auto& c = shapeChoosers[(size_t) n];
            // A click while the popup is open hides it and opens it again.
            if (c.isPopupActive())
                c.hidePopup();
            c.showPopup();
            return;
        }
}

void VxTableComp::resize_guiBounds()
{
    if (getLocalBounds() == lastBounds)
        return;
    lastBounds = getLocalBounds();
    const int W = getWidth(), H = getHeight();
    // Worked layout for 200 x 200: p = 4, frame 192 x 192, t = 21.12, o = 10, w = 180, bars from y
    // 35 to 154, chooser row at y 159 with height 30, and choosers 41 wide with gaps of 4 from x
    // 12.
    const int p = (int) (0.02f * (float) H);
    frameRect = { (float) p, (float) p, (float) juce::jmax (0, W - 2 * p), (float) juce::jmax (0, H - 2 * p) };
    const float fh = frameRect.getHeight();
    const float t = juce::jmax (0.0f, fh - 0.89f * fh);
    titleRect = { (float) p, (float) p, frameRect.getWidth(), t };
    const int o = (int) (0.05f * (float) W);
    const int w = juce::jmax (0, W - 2 * o);
    // jmin and jmax keep the bar box valid if its top passes 77% of the height.
    const int barTop = (int) ((float) p + t + (float) juce::jmax (1, (int) (0.05f * (float) H)));
    const int barBottom = (int) (0.77f * (float) H);
    barRect = { o, juce::jmin (barTop, barBottom), w, juce::jmax (0, barBottom - barTop) };
    // The chooser row starts 5% of the bar height below the bars and ends at 94.5% of the height;
    // capping its top there keeps its height from going negative.
    const int rowY = juce::jmin (barRect.getBottom() + juce::jmax (1, (int) (0.05f * (float) barRect.getHeight())), (int) (0.945f * (float) H));
    const int rowH = juce::jmax (0, (int) (0.945f * (float) H) - rowY);
    const int cw = juce::jmax (0, (int) (0.23f * (float) w));
    const int q = (int) (0.1f * (float) cw);
    for (int n = 0; n < 4; ++n)
        chooserRects[(size_t) n] = { o + (int) (0.5f * (float) (w - 3 * q - 4 * cw)) + n * (cw + q), rowY, cw, rowH };
}

void VxTableComp::resized()
{
    resize_guiBounds();
    bars.setBounds (barRect);
    for (int n = 0; n < 4; ++n)
        getChooser (n).setBounds (chooserRects[(size_t) n]);
}

void VxTableComp::paint (juce::Graphics& g)
{
    auto fill = theme->colours[slice ? 24 : 25];
    auto text = theme->colours[0];
    drawPanelFrame (g, frameRect, titleRect, juce::String (slice ? "SLICE TABLE " : "SHAPE TABLE ") + juce::String (tableIndex + 1), fill,
                    text);
}

void VxTableComp::drawPanelFrame (juce::Graphics& g, juce::Rectangle<float>& frame, juce::Rectangle<float>& title, juce::String text,
                                  juce::Colour& fill, juce::Colour& textColour)
{
    // Nothing is drawn before the first layout gives the frame a size.
    if (frame.isEmpty())
        return;
    const float e = 0.009f * frame.getWidth();
    juce::Path p;
    p.addRoundedRectangle (frame, 6.0f);
    const float y = frame.getY() + e + title.getHeight();
    const juce::Rectangle<float> inner (frame.getX() + e, y, juce::jmax (0.0f, frame.getWidth() - 2.0f * e),
                                        juce::jmax (0.0f, frame.getY() + e + juce::jmax (0.0f, frame.getHeight() - 2.0f * e) - y));
    // With even-odd winding the inner rectangle becomes a hole, so the fill is a border 0.9% of
    // the width thick, with a top band as tall as e plus the title.
    p.addRoundedRectangle (inner, 9.0f);
    p.closeSubPath();
    p.setUsingNonZeroWinding (false);
    g.setGradientFill (juce::ColourGradient (fill.brighter (0.1f), frame.getTopLeft(), fill.darker (0.3f), frame.getBottomRight(), false));
    g.fillPath (p);
    g.setColour (textColour);
    g.setFont (juce::Font ("SemiBold", 1.0f, juce::Font::bold).withPointHeight (juce::jmax (0.01f, 0.73f * title.getHeight())));
    // The text sits in the title band moved down by 8% of its height and made 92% as tall.
    const juce::Rectangle<float> r (title.getX(), title.getY() + 0.08f * title.getHeight(), title.getWidth(), 0.92f * title.getHeight());
    g.drawFittedText (text, r.toNearestInt(), juce::Justification::centred, 1, 0.5f);
}

//==============================================================================
Vandra_TableAcc_MainPanel::Vandra_TableAcc_MainPanel (juce::AudioProcessorValueTreeState& state)
{
    setComponentID ("tableacc-page");
    for (auto* t : { &sliceTable1, &shapeTable1, &sliceTable2, &shapeTable2 })
        addAndMakeVisible (t);
    addAndMakeVisible (accent);
    // setAttachments can be called again later to rebind all five parts.
    setAttachments (state);
}

void Vandra_TableAcc_MainPanel::setAttachments (juce::AudioProcessorValueTreeState& state)
{
    for (auto* t : { &sliceTable1, &shapeTable1, &sliceTable2, &shapeTable2 })
        t->setAttachment (state);
    accent.setAttachment (state);
}

void Vandra_TableAcc_MainPanel::resize_guiBounds()
{
    if (getLocalBounds() == lastBounds)
        return;
    lastBounds = getLocalBounds();
    const float W = (float) getWidth(), H = (float) getHeight();
    separators.clear();
    for (float f : { 0.3333f, 0.6666f })
    {
        separators.startNewSubPath (f * W, 0.0f);
        separators.lineTo (f * W, H);
    }
    // Slice tables stack in the first third and shape tables in the second; two tables of 35% plus
    // a 10% gap fill 80% of the height, so H = 600 gives h0 = 210, v = 60 and top = 60.
    const int c = (int) (0.3333f * W);
    const int g = (int) (0.1f * 0.3333f * W);
    const int h0 = juce::jmax (0, (int) (0.35f * H));
    const int v = (int) (0.1f * H);
    const int top = (int) (0.5f * (H - (float) v - 2.0f * (float) h0));
    const int w = juce::jmax (0, c - 2 * g);
    places[0] = { g, top, w, h0 };
    places[1] = { g, top + h0 + v, w, h0 };
    places[2] = { c + g, top, w, h0 };
    places[3] = { c + g, top + h0 + v, w, h0 };
    // The accent editor sits lower, at 36%, with its title 30% of its height just above it: H =
    // 600 gives a = 63 and a title at y 150.
    places[4] = { juce::jmin (getWidth(), 2 * c) + g, (int) (0.36f * H), w, h0 };
    const int a = juce::jmax (0, (int) (0.3f * (float) places[4].getHeight()));
    accentTitle = { places[4].getX(), places[4].getY() - (int) (1.05f * (float) a), places[4].getWidth(), a };
}

void Vandra_TableAcc_MainPanel::resized()
{
    resize_guiBounds();
    sliceTable1.setBounds (places[0]);
    sliceTable2.setBounds (places[1]);
    shapeTable1.setBounds (places[2]);
    shapeTable2.setBounds (places[3]);
    accent.setBounds (places[4]);
}

void Vandra_TableAcc_MainPanel::paint (juce::Graphics& g)
{
    g.setColour (theme->colours[0].darker (0.5f));
    g.strokePath (separators, juce::PathStrokeType (0.5f));
    g.setColour (theme->colours[0].darker (0.6f));
    g.setFont (juce::Font ("Bold", 1.0f, juce::Font::bold).withPointHeight (juce::jmax (0.01f, 0.5f * (float) accentTitle.getHeight())));
    g.drawFittedText ("ACCENT", accentTitle, juce::Justification::centred, 1, 0.3f);
}
