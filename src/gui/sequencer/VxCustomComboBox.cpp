/*
 * Builds the call-out panels of buttons that replace the drop-down lists of the step choosers.
 * VxStepChoicePanel holds one radio button per item in a four-column grid, shows the chooser's
 * selection and writes a click back to it, then dismisses the call-out box around it. The slice,
 * division and shape panels differ only in their items, look and Style. VxStepChooser::showPopup
 * asks a subclass for content and a PopupSpec, sizes the content from the editor's width, launches
 * a CallOutBox that points at the chooser, and keeps a SafePointer to it so that the destructor
 * can close it.
 */
#include "gui/sequencer/VxCustomComboBox.h"
#include "gui/editor/PluginEditor.h"

// A SafePointer, so the panel sees null rather than a deleted box if the chooser goes first.
VxStepChoicePanel::VxStepChoicePanel (juce::ComboBox& box) : chooser (&box) {}

void VxStepChoicePanel::build (const juce::StringArray& texts, juce::LookAndFeel& look, const Style& s)
{
    // Stored before the buttons are made, because resized reads it.
    style = s;
    for (int i = 0; i < texts.size(); ++i)
    {
        auto* b = buttons.add (new juce::TextButton (texts[i]));
        b->setName (texts[i]);
        b->setLookAndFeel (&look);
        // Sibling buttons sharing radio group 1000 turn each other off, so only one is ever on.
        b->setRadioGroupId (1000);
        b->setClickingTogglesState (true);
        b->setColour (juce::TextButton::buttonOnColourId, s.on);
        b->setColour (juce::TextButton::buttonColourId, s.off);
        b->setColour (juce::TextButton::textColourOffId, s.textOff);
        b->setColour (juce::TextButton::textColourOnId, s.textOn);
        // Button i stands for item index i, so the texts must be in the chooser's item order.
        b->onClick = [this, i] { choose (i); };
        addAndMakeVisible (b);
    }
}

void VxStepChoicePanel::showCurrentItem()
{
    if (chooser == nullptr)
        return;
    // OwnedArray returns null for an index out of range, so a chooser with nothing selected (-1)
    // turns no button on.
    if (auto* b = buttons[chooser->getSelectedItemIndex()])
        b->setToggleState (true, juce::dontSendNotification);
}

void VxStepChoicePanel::choose (int index)
{
    if (chooser != nullptr)
    {
        chooser->setSelectedItemIndex (index, juce::sendNotificationAsync);
        chooser->hidePopup();
    }
    // Dismissing posts the close, so the box is not deleted under this click.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void VxStepChoicePanel::paint (juce::Graphics& g)
{
    if (style.paintsBackground)
        g.fillAll (theme->colours[0]);
}

void VxStepChoicePanel::resized()
{
    const auto r = getLocalBounds();
    // Keeps one pixel free on each side; for a 402 by 302 slice panel, w is 400 and h is 300, so
    // cw is 97 and ch is 31.
    const int w = juce::jmax (r.getWidth(), 2) - 2, h = juce::jmax (r.getHeight(), 2) - 2;
    const int cw = juce::jmax (0, (int) ((float) w * style.cellWidth));
    const int ch = juce::jmax (0, (int) ((float) h * style.cellHeight));
    const int rows = style.rows;
    // Centres four columns with one-pixel gaps: 4 × 97 + 3 = 391, so x0 is 1 + 4 = 5; nine rows of
    // 31 with 8 gaps take 287, so y0 is 1 + 6 = 7.
    const int x0 = r.getX() + 1 + (int) ((float) (w - 4 * cw - 3) * 0.5f);
    const int y0 = r.getY() + 1 + (int) ((float) (h - rows * ch - (rows - 1)) * 0.5f);
    for (int i = 0; i < buttons.size(); ++i)
    {
        // Button i goes to column i % 4 and row i / 4, so 36 items fill 9 rows and 48 or 52 fill
        // 12 or 13.
        const juce::Rectangle<int> cell (x0 + (i % 4) * (cw + 1), y0 + (i / 4) * (ch + 1), cw, ch);
        // A cell that rounds to zero size gets empty bounds.
        buttons[i]->setBounds (cell.isEmpty() ? juce::Rectangle<int>() : cell);
    }
}

//==============================================================================
StepSlicePanel::StepSlicePanel (juce::ComboBox& box) : VxStepChoicePanel (box)
{
    juce::StringArray texts;
    // 32 slices plus four more entries give 36 buttons, which is exactly the nine rows of four
    // that Style asks for.
    for (int i = 1; i <= 32; ++i)
        texts.add ("Slice " + juce::String (i));
    texts.addArray ({ "Random", "Table1", "Table2", "--------" });
    const juce::SharedResourcePointer<Vandra_Theme> t;
    build (texts, *look, { 9, 0.244f, 0.105f, juce::Colour (0xff03a5a5u), juce::Colour (0xff505050u),
                           juce::Colour (0xff505050u), t->colours[0], true });
}

StepDivPanel::StepDivPanel (juce::ComboBox& box) : VxStepChoicePanel (box)
{
    juce::StringArray texts;
    // Eight buttons fill two rows of four.
    for (int i = 1; i <= 8; ++i)
        texts.add (juce::String (i));
    const juce::SharedResourcePointer<Vandra_Theme> t;
    build (texts, *look, { 2, 0.245f, 0.495f, juce::Colour (0xffd5ac20u).darker (0.15f), juce::Colour (0xff505050u),
                           juce::Colour (0xff505050u), t->colours[0], true });
}

waveformPanel::waveformPanel (juce::ComboBox& box, int numShapes) : VxStepChoicePanel (box)
{
    juce::StringArray texts;
    for (int i = 1; i <= numShapes; ++i)
        texts.add (juce::String (i));
    // The row count follows the button count: 48 needs 12 rows of four and 52 needs 13.
    const bool forTable = numShapes == 48;
    build (texts, *look, { forTable ? 12 : 13, 0.24f, forTable ? 0.081f : 0.0752f, juce::Colour (0xffde9143u),
                           juce::Colour (0xff2c2d2du).brighter (0.1f), juce::Colour (0xffeeebddu).darker (0.5f),
                           juce::Colour (0xff3e251bu), false });
}

WavePanelViewPort::WavePanelViewPort (juce::ComboBox& box, int numShapes) : panel (box, numShapes)
{
    // false means the viewport does not delete the panel, which is a member of this component.
    viewport.setViewedComponent (&panel, false);
    viewport.setScrollBarThickness (8);
    addAndMakeVisible (viewport);
}

void WavePanelViewPort::resized()
{
    const auto r = getLocalBounds();
    viewport.setBounds (r);
    const int h = r.getHeight();
    // The panel is twice the view's height and 8 px narrower, leaving room for the scroll bar; a
    // 300 px view scrolls a 600 px panel.
    panel.setBounds (r.getX(), juce::jmin (r.getY(), 2 * h), juce::jmax (r.getWidth() - 8, 0), juce::jmax (2 * h - r.getY(), 0));
}

//==============================================================================
VxStepChooser::VxStepChooser (const juce::String& name) : juce::ComboBox (name) {}

VxStepChooser::~VxStepChooser()
{
    // A box left open would point at a chooser that is gone; it closes with its chooser.
    if (auto* box = openBox.getComponent())
    {
        box->setVisible (false);
        box->dismiss();
    }
}

void VxStepChooser::mouseDown (const juce::MouseEvent& e)
{
    // A box closed by a click outside it leaves the pop-up state set; clear it so this press opens a new one.
    if (isPopupActive())
        hidePopup();
    juce::ComboBox::mouseDown (e);
}

void VxStepChooser::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (isPopupActive())
        hidePopup();
    juce::ComboBox::mouseWheelMove (e, wheel);
}

void VxStepChooser::showPopup()
{
    VxStepChoicePanel* panel = nullptr;
    // makeContent also sets panel; on the early return below the unique_ptr deletes the unused
    // content.
    auto content = makeContent (panel);
    auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>();
    if (editor == nullptr || panel == nullptr)
        return;

    // Called before launch, so the current item is already on when the box appears.
    panel->showCurrentItem();

    const auto spec = getPopupSpec();
    const int width = editor->getWidth();
    // For an editor 1000 wide, a slice chooser has a 350 px margin and content 300 by 210; a
    // division chooser gets 380, and 240 by 72.
    const int m = (int) ((float) width * spec.margin);
    const int c = juce::jmax (width - 2 * m, 0);
    content->setBounds (m, m, c, (int) ((float) c * spec.aspect));

    // The chooser's bounds in editor coordinates, which the box's arrow points at.
    const auto area = editor->getLocalArea (this, getLocalBounds());
    // The box takes ownership of content and is owned by the editor as its parent.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), area, editor);
    box.setColour (juce::BubbleComponent::backgroundColourId, spec.background);
    box.setColour (juce::BubbleComponent::outlineColourId, spec.outline);
    // The SafePointer becomes null once the box deletes itself.
    openBox = &box;
}

std::unique_ptr<juce::Component> VxCustomComboBox_Slice::makeContent (VxStepChoicePanel*& panel)
{
    auto p = std::make_unique<StepSlicePanel> (*this);
    panel = p.get();
    return p;
}

VxStepChooser::PopupSpec VxCustomComboBox_Slice::getPopupSpec() const
{
    return { 0.35f, 0.7f, theme->colours[0], juce::Colour (0xff202020u) };
}

std::unique_ptr<juce::Component> VxCustomComboBox_Div::makeContent (VxStepChoicePanel*& panel)
{
    auto p = std::make_unique<StepDivPanel> (*this);
    panel = p.get();
    return p;
}

VxStepChooser::PopupSpec VxCustomComboBox_Div::getPopupSpec() const
{
    return { 0.38f, 0.3f, theme->colours[0], juce::Colour (0xff202020u) };
}

std::unique_ptr<juce::Component> VxCustomComboBox_Wave::makeContent (VxStepChoicePanel*& panel)
{
    auto p = std::make_unique<WavePanelViewPort> (*this, shapes);
    // The button panel lives inside the view, so it is not the content component itself.
    panel = &p->panel;
    return p;
}

VxStepChooser::PopupSpec VxCustomComboBox_Wave::getPopupSpec() const
{
    // Shape pop-ups use a much darker background with a light outline.
    return { 0.35f, 0.7f, theme->colours[0].darker (3.5f), juce::Colour (0xffddddddu) };
}
