/*
 * Builds the plug-in's header bar and the call-out that asks before overwriting a preset. The
 * panel's constructor creates its nine text buttons from one table and routes most clicks, at
 * click time, to the enclosing editor, while the preset button's text follows a juce::Value
 * attached through setPresetNameSrc. resized places everything from proportions of the panel width
 * worked out in calcGuiBaseStuff. Save opens VxOverWritePresetWndw inside a CallOutBox anchored on
 * the save button; its two buttons forward a menu id to the editor and dismiss the box, and
 * VxCLAF_CallOutButton draws their text with a font the window derives from its own button
 * rectangles.
 */
#include "gui/editor/VxPluginMenuPanel.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/Vandra_MainPanel.h"
#include "gui/editor/Vandra_UnitPanel.h"

namespace
{
// Truncates toward zero rather than rounding, so the sizes derived from it never round up past
// their share.
int trunc (float x) { return (int) x; }

// Undo and redo change the steps under an open arranger; it is refreshed from the parameters.
void refreshArranger (VandraAudioProcessorEditor& editor)
{
    // Each link may be missing (no main panel or no slicer page yet), in which case nothing is
    // refreshed.
    if (auto* main = editor.getMainPanel())
        if (auto* page = main->getSlicerPage())
            page->updateArrangePanel();
}
} // namespace

VxPluginMenuPanel::VxPluginMenuPanel()
{
    // One row per button, so that look, text, id, tooltip, colours and listener are set the same
    // way for all nine; the reference binds to the member button itself, not a copy.
    struct Spec
    {
        juce::TextButton& button;
        const char* text;
        const char* id;
        const char* tooltip;
    };
    const Spec specs[] = {
        { versionLabel, "ver 1.5.1", "", "" },
        { menuButton, "Menu", "menu", "Menu  :  opens the plugin menu" },
        { presetButton, "Preset", "preset", "Preset  :  " },
        { presetLeft, "<", "preset_left", "Preset Select Arrow  :  " },
        { presetRight, "<", "preset_right", "Preset Select Arrow  :  " },
        { saveButton, "Save", "save", "Save  :  overwrites current active preset" },
        { saveAsButton, "Save as", "saveas", "Save as  :  creats a preset with a new name" },
        { undoButton, "Undo", "undo", "Undo  :  negates the last edit" },
        { redoButton, "Redo", "redo", "Redo  :  negates the last redo" },
    };
    for (const auto& s : specs)
    {
        addAndMakeVisible (s.button);
        s.button.setLookAndFeel (&buttonLook.get());
        s.button.setButtonText (s.text);
        s.button.setComponentID (s.id);
        s.button.setTooltip (s.tooltip);
        s.button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3a3a3a));
        s.button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff202020));
        s.button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffa9a9a9));
        s.button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff202020));
        s.button.addListener (this);
    }
    // The version text is a button only for its look; it lets clicks through to the panel behind
    // it.
    versionLabel.setInterceptsMouseClicks (false, false);

    // The editor is looked up when the button is clicked, not here: during construction the panel
    // has no parent yet. A click while the panel sits outside an editor does nothing.
    auto withEditor = [this] (std::function<void (VandraAudioProcessorEditor&)> action)
    {
        return [this, action]
        {
            if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
                action (*editor);
        };
    };
    menuButton.onClick = withEditor ([this] (auto& e) { e.openPluginMenu (&menuButton); });
    presetButton.onClick = withEditor ([this] (auto& e) { e.openPresetMenu (&presetButton); });
    presetLeft.onClick = withEditor ([] (auto& e) { e.presetArrow (0); });
    presetRight.onClick = withEditor ([] (auto& e) { e.presetArrow (1); });
    // Save needs no editor here; openOverWritePresetWndw does its own lookup.
    saveButton.onClick = [this] { openOverWritePresetWndw(); };
    // The same id is sent by the call-out's "Save as new" button in exitWndw.
    saveAsButton.onClick = withEditor ([] (auto& e) { e.menuItemSelected (100000002); });
    undoButton.onClick = withEditor ([] (auto& e)
    {
        e.triggerUndoRedo (0);
        // Runs after the undo or redo call, so the arranger reads the parameters as they stand
        // afterwards.
        refreshArranger (e);
    });
    redoButton.onClick = withEditor ([] (auto& e)
    {
        e.triggerUndoRedo (1);
        refreshArranger (e);
    });

    setOpaque (true);
}

VxPluginMenuPanel::~VxPluginMenuPanel()
{
    // Stops value callbacks reaching a panel that is being destroyed.
    presetNameSrc.removeListener (this);
    // Every button is detached from the shared look before the panel's members are torn down.
    for (auto* b : { &versionLabel, &menuButton, &presetButton, &presetLeft, &presetRight, &saveButton, &saveAsButton,
                     &undoButton, &redoButton })
        b->setLookAndFeel (nullptr);
}

void VxPluginMenuPanel::setPresetNameSrc (juce::Value source)
{
    // Removing first keeps a single registration when this is called again with another source.
    presetNameSrc.removeListener (this);
    presetNameSrc.referTo (source);
    presetNameSrc.addListener (this);
    // An empty name leaves the button's current text, which starts as "Preset".
    const auto text = presetNameSrc.toString();
    if (text.isNotEmpty())
        presetButton.setButtonText (text);
}

void VxPluginMenuPanel::valueChanged (juce::Value& v)
{
    const auto text = v.toString();
    if (text.isNotEmpty())
        presetButton.setButtonText (text);
}

// Fills the whole bounds, as setOpaque promises.
void VxPluginMenuPanel::paint (juce::Graphics& g) { g.fillAll (theme->colours[1]); }

void VxPluginMenuPanel::calcGuiBaseStuff()
{
    // The top row keeps a 1 px border top and bottom; undo and redo start at 2 and also end 1 px
    // above the bottom.
    const auto h = getHeight() - 2;
    // Each share of the width is clamped at 0; the gaps below are at least 1 px so neighbours
    // never touch.
    auto p = [this] (double x) { return juce::jmax (0, proportionOfWidth ((float) x)); };
    const auto g1 = juce::jmax (p (0.006), 1);
    const auto g2 = juce::jmax (p (0.004), 1);

    versionRect = { p (0.0268), 1, p (0.1), h };
    // Menu sits after the version text, an empty p(0.11) stretch and two gaps. With a width of
    // 1000: version at x 27, 100 wide (27 to 127); g1 = 6, so menu starts at 127 + 6 + 110 + 6 =
    // 249, 68 wide.
    menuRect = { versionRect.getRight() + g1 + p (0.11) + g1, 1, p (0.068), h };
    presetRect = { menuRect.getRight() + g1, 1, p (0.265), h };
    leftRect = { presetRect.getRight() + g2, 1, p (0.023), h };
    rightRect = { leftRect.getRight() + g2, 1, p (0.023), h };
    saveRect = { rightRect.getRight() + g1, 1, p (0.064), h };
    saveAsRect = { saveRect.getRight() + g1, 1, p (0.085), h };
    // Continuing at width 1000: save as ends at 803, so undo starts 50 px later at 853, and redo
    // at 911 + 6 = 917, ending at 975.
    undoRect = { saveAsRect.getRight() + juce::jmax (p (0.05), 1), 2, p (0.058), getHeight() - 3 };
    redoRect = { undoRect.getRight() + g1, 2, p (0.058), getHeight() - 3 };
}

void VxPluginMenuPanel::resized()
{
    calcGuiBaseStuff();
    versionLabel.setBounds (versionRect);
    menuButton.setBounds (menuRect);
    presetButton.setBounds (presetRect);
    presetLeft.setBounds (leftRect);
    // The right arrow is the left one mirrored about its own centre.
    presetRight.setTransform (juce::AffineTransform::scale (-1.0f, 1.0f, (float) (rightRect.getX() + rightRect.getWidth() / 2),
                                                            (float) (rightRect.getY() + rightRect.getHeight() / 2)));
    // The transform is set before the bounds; its pivot is the centre of rightRect in the panel's
    // coordinates, so the mirrored arrow lands in that same rectangle.
    presetRight.setBounds (rightRect);
    saveButton.setBounds (saveRect);
    saveAsButton.setBounds (saveAsRect);
    undoButton.setBounds (undoRect);
    redoButton.setBounds (redoRect);
}

void VxPluginMenuPanel::openOverWritePresetWndw()
{
    // Built before the editor lookup; if there is no editor, the unique_ptr deletes it on return.
    auto window = std::make_unique<VxOverWritePresetWndw> (*this, "Overwrite existing file?", theme->colours[38],
                                                           theme->colours[39], juce::Colour (0xff000000),
                                                           juce::Colour (0xff000000), juce::Colour (0xff000000),
                                                           juce::Colour (0xff000000));
    auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>();
    if (editor == nullptr)
        return;

    const auto w = (float) editor->getWidth();
    // Sized from the editor width: 1000 px gives a window of 190 by 100.
    window->setSize (trunc (0.19f * w), trunc (0.1f * w));
    // The save button's rectangle in editor coordinates, which is where the box points.
    const auto target = editor->getLocalArea (this, saveButton.getBounds());
    // The box takes ownership of the window and shows it over the editor.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (window), target, editor);
    box.setLookAndFeel (&buttonLook.get());
    box.setColour (juce::BubbleComponent::backgroundColourId, theme->colours[38]);
    box.setColour (juce::BubbleComponent::outlineColourId, theme->colours[38].darker (0.1f));
}

//==============================================================================
VxOverWritePresetWndw::VxOverWritePresetWndw (VxPluginMenuPanel& o, juce::String m, juce::Colour a, juce::Colour b,
                                              juce::Colour c, juce::Colour d, juce::Colour e, juce::Colour f)
    : message (std::move (m)), c1 (a), c2 (b), c3 (c), c4 (d), c5 (e), c6 (f), owner (o)
{
    // Each click passes its own button, so exitWndw can tell which one was pressed.
    for (auto* button : { &overwriteButton, &saveAsNewButton })
    {
        addAndMakeVisible (*button);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffeeeeee));
        button->setColour (juce::TextButton::buttonOnColourId, theme->colours[38]);
        button->setColour (juce::TextButton::textColourOffId, theme->colours[6]);
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xffeeeeee));
        button->onClick = [this, button] { exitWndw (button); };
    }
    // The box's look draws the buttons; this one only sets their text so that it fits.
    for (auto* button : { &overwriteButton, &saveAsNewButton })
        button->setLookAndFeel (&buttonTextLook.get());
    overwriteButton.setComponentID ("overwrite");
    saveAsNewButton.setComponentID ("saveasnew");
    // Only the command id is stored (no command manager): 0 marks overwrite, 1 save-as-new, and
    // exitWndw reads it back.
    overwriteButton.setCommandToTrigger (nullptr, 0, false);
    saveAsNewButton.setCommandToTrigger (nullptr, 1, false);
}

VxOverWritePresetWndw::~VxOverWritePresetWndw()
{
    for (auto* button : { &overwriteButton, &saveAsNewButton })
        button->setLookAndFeel (nullptr);
}

int VxOverWritePresetWndw::getButtonTextMargin() const
{
    // A margin of 18% of the button height, at least 2 px: a 24 px button gives 4.
    return juce::jmax (2, trunc (0.18f * (float) overwriteRect.getHeight()));
}

juce::Font VxOverWritePresetWndw::getButtonFont() const
{
    // At most 0.6 of the button height; smaller where the wider text would not fit between the margins.
    auto font = vxBoldFontAtPoints ("Bold", juce::jmax (1.0f, 0.6f * (float) overwriteRect.getHeight()));
    // The narrower button decides, so one size fits both. In a 190 by 100 window each button is 62
    // by 24: margin 4, room 54, starting height 14.4.
    const auto room = (float) (juce::jmin (overwriteRect.getWidth(), saveAsNewRect.getWidth()) - 2 * getButtonTextMargin());
    const auto widest = juce::jmax (font.getStringWidthFloat (overwriteButton.getButtonText()),
                                    font.getStringWidthFloat (saveAsNewButton.getButtonText()));
    // Scaled by room over the wider width with 2% slack: if that text measured 80, 14.4 × 54 / 80
    // × 0.98 ≈ 9.5. The widest > 0 test keeps the division safe, and a negative room yields a
    // height of 1.
    if (widest > room && widest > 0.0f)
        font = font.withHeight (juce::jmax (1.0f, font.getHeight() * juce::jmax (0.0f, room) / widest * 0.98f));
    return font;
}

void VxCLAF_CallOutButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    // Any button not inside the overwrite window is drawn as the preset look draws it.
    auto* window = dynamic_cast<VxOverWritePresetWndw*> (button.getParentComponent());
    if (window == nullptr)
        return VxCLAF_PresetButton::drawButtonText (g, button, highlighted, down);
    g.setFont (window->getButtonFont());
    // The colour follows the pressed state, not a toggle state.
    g.setColour (button.findColour (button.isDown() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    // A scale of 1: the text is never squeezed; the font was chosen so that it fits.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (window->getButtonTextMargin(), 0),
                      juce::Justification::centred, 1, 1.0f);
}

void VxOverWritePresetWndw::exitWndw (juce::Button* button)
{
    // A null button dismisses nothing and sends nothing.
    if (button == nullptr)
        return;
    const auto command = button->getCommandID();
    // The editor is reached through the owner panel; without one, no menu item is sent but the box
    // is still dismissed.
    if (auto* editor = owner.findParentComponentOfClass<VandraAudioProcessorEditor>())
        editor->menuItemSelected (command == 0 ? 100000001 : 100000002);
    // Dismissing is asynchronous: the box deletes this window later, never inside this call.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void VxOverWritePresetWndw::calcGuiBaseStuff()
{
    // With a 190 by 100 window: e = 15, and textRect becomes 15, 21, 160 by 15.
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto e = trunc (0.15f * H);
    textRect = { e, trunc (0.21f * H), getWidth() - 2 * e, trunc (0.155f * H) };

    // d is the line under the text. At 190 by 100: d = 37, h = 62, l = 18, h2 = 26, m = 2, o = 19,
    // w = trunc(0.41 × 152) = 62, y = 57, bh = 24; so the buttons are 19, 57 and 109, 57, each 62
    // by 24.
    const auto d = trunc (0.21f * H) + trunc (0.155f * H) + 1;
    const auto h = getHeight() - 1 - d;
    const auto l = trunc (0.3f * (float) h);
    const auto h2 = h - 2 * l;
    const auto m = trunc (0.1f * (float) h2);
    const auto o = trunc (0.1f * W);
    const auto w = trunc (0.41f * (W - 2.0f * (float) o));
    const auto y = d + l + m;
    const auto bh = h2 - m;
    // A window too small for positive sizes gives empty rectangles, hiding both buttons.
    overwriteRect = (w > 0 && bh > 0) ? juce::Rectangle<int> (o, y, w, bh) : juce::Rectangle<int>();
    saveAsNewRect = (w > 0 && bh > 0) ? juce::Rectangle<int> (getWidth() - o - w, y, w, bh) : juce::Rectangle<int>();
}

void VxOverWritePresetWndw::resized()
{
    calcGuiBaseStuff();
    overwriteButton.setBounds (overwriteRect);
    saveAsNewButton.setBounds (saveAsNewRect);
}

void VxOverWritePresetWndw::paint (juce::Graphics& g)
{
    g.fillAll (c1);
    g.setColour (c2);
    // The point height is tied to the text row, and drawFittedText may squeeze it to a tenth of
    // its width on its single line.
    g.setFont (juce::Font ("SemiBold", 1.0f, juce::Font::bold).withPointHeight (0.9f * (float) textRect.getHeight()));
    g.drawFittedText (message, textRect, juce::Justification::centred, 1, 0.1f);
}
