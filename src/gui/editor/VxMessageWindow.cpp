/*
 * Draws full-window message overlays: a black background, a panel inset by 35 % of the window
 * height, and centred text fitted into the panel. VxMessageWindow closes itself through the
 * enclosing editor on any click. VxSampleMissingWindow adds Select and Cancel buttons that report
 * 1 or 0 to the editor. Both work out their rectangles in resized and only read them in paint,
 * through the shared vxPaintMessagePanel.
 */
#include "gui/editor/VxMessageWindow.h"
#include "gui/editor/PluginEditor.h"

namespace
{
// Cuts toward zero, so 10.9 becomes 10 and 8.4 becomes 8.
int trunc (float x) { return (int) x; }

juce::Rectangle<int> messagePanel (juce::Rectangle<int> window)
{
    // A 400-high window gives c = 140, so the panel is 140 in from each edge and 120 high.
    const auto c = trunc (0.35f * (float) window.getHeight());
    return window.reduced (c, c);
}
} // namespace

void vxPaintMessagePanel (juce::Graphics& g, juce::Rectangle<int> window, juce::Rectangle<int> panel,
                          juce::Rectangle<int> text, int fontBase, const juce::String& message, juce::Colour c1,
                          juce::Colour c2)
{
    g.setColour (juce::Colour (0xff000000));
    g.fillRect (window);
    g.setColour (c1);
    g.fillRect (panel);
    g.setColour (c2);
    // The point height is 16 % of fontBase, so a text area 76 high gets text of about 12 points.
    g.setFont (juce::Font ("SemiBold", 1.0f, juce::Font::bold).withPointHeight (0.16f * (float) fontBase));
    // Ten lines of a long message can be taller than the text area; they never spill out of the panel.
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (panel);
    // Up to ten lines, and each line may be squeezed to a tenth of its width before it is cut.
    g.drawFittedText (message, text, juce::Justification::centred, 10, 0.1f);
}

//==============================================================================
VxMessageWindow::VxMessageWindow (juce::String m, juce::Colour a, juce::Colour b, juce::Colour c, juce::Colour d,
                                  juce::Colour e, juce::Colour f)
    : message (std::move (m)), c1 (a), c2 (b), c3 (c), c4 (d), c5 (e), c6 (f)
{
    setOpaque (true);
}

void VxMessageWindow::resized()
{
    panelRect = messagePanel (getLocalBounds());
    // With a 120-high panel, f = 18 gives a text area 84 high; cutting trunc(8.4) = 8 from it
    // leaves 76, which becomes fontBase.
    const auto f = trunc (0.15f * (float) panelRect.getHeight());
    textRect = panelRect.reduced (f, f);
    const auto h = textRect.getHeight();
    textRect.setHeight (h - trunc (0.1f * (float) h));
    fontBase = textRect.getHeight();
}

void VxMessageWindow::paint (juce::Graphics& g)
{
    vxPaintMessagePanel (g, getLocalBounds(), panelRect, textRect, fontBase, message, c1, c2);
}

void VxMessageWindow::mouseDown (const juce::MouseEvent&)
{
    // Outside an editor a click does nothing.
    if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
        editor->closeMessageWndw();
}

//==============================================================================
VxSampleMissingWindow::VxSampleMissingWindow (juce::String m, juce::Colour a, juce::Colour b, juce::Colour c,
                                              juce::Colour d, juce::Colour e, juce::Colour f)
    : message (std::move (m)), c1 (a), c2 (b), c3 (c), c4 (d), c5 (e), c6 (f)
{
    for (auto* button : { &selectButton, &cancelButton })
    {
        addAndMakeVisible (*button);
        button->setLookAndFeel (&buttonLook.get());
        button->setWantsKeyboardFocus (true);
        // Off and on colours are swapped between text and fill, so a pressed button draws as the
        // inverse of an unpressed one.
        button->setColour (juce::TextButton::textColourOffId, c2.darker (1.9f));
        button->setColour (juce::TextButton::textColourOnId, c2);
        button->setColour (juce::TextButton::buttonColourId, c2);
        button->setColour (juce::TextButton::buttonOnColourId, c2.darker (1.9f));
    }
    // The IDs let either button be found by its component ID.
    selectButton.setComponentID ("select");
    cancelButton.setComponentID ("cancel");

    selectButton.onClick = [this]
    {
        if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
            editor->sampleMissingButtonClicked (1);
    };
    cancelButton.onClick = [this]
    {
        if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
            editor->sampleMissingButtonClicked (0);
    };
    setOpaque (true);
}

VxSampleMissingWindow::~VxSampleMissingWindow()
{
    // Both buttons drop the shared look before it is released, so neither keeps a pointer to it.
    selectButton.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
}

void VxSampleMissingWindow::calcGuiBaseStuff()
{
    panelRect = messagePanel (getLocalBounds());
    const auto ph = panelRect.getHeight();
    const auto f = trunc (0.15f * (float) ph);
    const auto h = ph - 2 * f;
    // The text starts only 1 % below the panel top, not f below it, which leaves room under the
    // text for the buttons; a 120-high panel gives h = 84 and a text height of 76.
    textRect = { panelRect.getX() + f, panelRect.getY() + trunc (0.01f * (float) ph), panelRect.getWidth() - 2 * f,
                 h - trunc (0.1f * (float) h) };
    fontBase = textRect.getHeight();

    const auto y = textRect.getBottom() + 2;
    // For a text area 76 high and 200 wide: buttons 22 high and 50 wide with a gap of 40, starting
    // 30 in, so the pair is centred 2 pixels below the text.
    const auto bh = trunc (0.3f * (float) textRect.getHeight());
    const auto w = trunc (0.25f * (float) textRect.getWidth());
    const auto gap = trunc (0.2f * (float) textRect.getWidth());
    const auto x = textRect.getX() + trunc (0.5f * (float) (textRect.getWidth() - gap - 2 * w));
    selectRect = { x, y, w, bh };
    cancelRect = { x + w + gap, y, w, bh };
}

void VxSampleMissingWindow::resized()
{
    calcGuiBaseStuff();
    selectButton.setBounds (selectRect);
    cancelButton.setBounds (cancelRect);
}

void VxSampleMissingWindow::paint (juce::Graphics& g)
{
    vxPaintMessagePanel (g, getLocalBounds(), panelRect, textRect, fontBase, message, c1, c2);
}
