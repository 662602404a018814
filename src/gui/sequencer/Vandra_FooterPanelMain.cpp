/*
 * Builds the footer's three pages and the radio column of page buttons that switches between them,
 * restoring the page read from the uistate child at construction. A click shows and enables only
 * its page, then restarts a 50 ms timer. When the timer fires, the toggled page goes to the
 * processor, so only the last of several quick clicks is handed on. Layout splits the width into a
 * button column and one area shared by all pages.
 */
#include "gui/sequencer/Vandra_FooterPanelMain.h"
#include "gui/sequencer/VxEditorAccess.h"

Vandra_FooterPanelMain::Vandra_FooterPanelMain (juce::AudioProcessorValueTreeState& state, VxMeter& left,
                                                VxMeter& right, const juce::Value& chainerPosition,
                                                juce::MidiKeyboardState& keyboardState, bool sliceLink)
    : defPanel (state, left, right, sliceLink), patternPanel (state, chainerPosition), midiPanel (state, keyboardState)
{
    const auto& c = theme->colours;
    // pageFromState keeps this within 0 to 2, so it can index pageButtons below.
    const int stored = pageFromState (state.state.getChildWithName ("uistate").getProperty ("footer_panel"));

    addAndMakeVisible (defPanel);
    addAndMakeVisible (patternPanel);
    addAndMakeVisible (midiPanel);

    const char* texts[] = { "MAIN", "PATTERN", "MIDI" };
    for (int i = 0; i < numPages; ++i)
    {
        auto& b = pageButtons[i];
        addAndMakeVisible (b);
        // All three share one radio group, so turning one on turns the others off.
        b.setRadioGroupId (1000);
        b.setButtonText (texts[i]);
        b.setLookAndFeel (pageButtonLook);
        b.setClickingTogglesState (true);
        b.setTooltip ("Panel Change Button  :  changes main/pattern setting panels");
        b.setColour (juce::TextButton::buttonOnColourId, c[8].darker (0.1f));
        b.setColour (juce::TextButton::buttonColourId, c[0].darker (0.95f));
        b.setColour (juce::TextButton::textColourOffId, c[0].darker (1.8f));
        b.setColour (juce::TextButton::textColourOnId, c[0]);
        b.onClick = [this, i] {
            setActivePanelIndex (i);
            // startTimer restarts a running timer, so each click pushes the store back by another
            // 50 ms.
            startTimer (50);
        };
    }

    // No notification, so restoring the page does not start the store timer.
    pageButtons[stored].setToggleState (true, juce::dontSendNotification);
    setActivePanelIndex (stored);
    setOpaque (true);
}

Vandra_FooterPanelMain::~Vandra_FooterPanelMain()
{
    // A page chosen in the last 50 ms before closing is not stored.
    stopTimer();
    for (auto& b : pageButtons)
        b.setLookAndFeel (nullptr);
}

int Vandra_FooterPanelMain::pageFromState (const juce::var& stored)
{
    // The state carries a number; text that does not read as one of the three pages shows MAIN.
    const auto text = stored.toString().trim();
    if (text.isEmpty() || ! text.containsOnly ("0123456789.-+eE"))
        return pageMain;
    const double v = text.getDoubleValue();
    if (! (v >= 0.0 && v <= 2.0))
        return pageMain;
    // In range, the cast truncates: "1.9" gives 1 (PATTERN), while "2.5" and "-1" have already
    // fallen to MAIN.
    return (int) v;
}

void Vandra_FooterPanelMain::setActivePanelIndex (int index)
{
    juce::Component* pages[] = { &defPanel, &patternPanel, &midiPanel };
    for (int k = 0; k < numPages; ++k)
    {
        const bool active = k == index;
        pages[k]->setVisible (active);
        pages[k]->setEnabled (active);
    }
    // An index outside 0 to 2 leaves every page hidden and disabled, and lays none of them out.
    if (juce::isPositiveAndBelow (index, (int) numPages))
        pages[index]->resized();
}

void Vandra_FooterPanelMain::presetIsChanged (juce::AudioProcessorValueTreeState& state)
{
    midiPanel.presetIsChanged (state);
}

void Vandra_FooterPanelMain::setAttachments (juce::AudioProcessorValueTreeState& state)
{
    defPanel.setAttachments (state);
    patternPanel.setAttachments (state);
}

void Vandra_FooterPanelMain::timerCallback()
{
    stopTimer();
    int page = -1;
    // The radio group leaves at most one button on; with none on, nothing is handed to the
    // processor.
    for (int i = 0; i < numPages && page < 0; ++i)
        if (pageButtons[i].getToggleState())
            page = i;
    if (page < 0)
        return;
    if (auto* p = VxEditorAccess::findProcessor (*this))
        p->setFooterPanelState ((float) page);
}

void Vandra_FooterPanelMain::paint (juce::Graphics& g)
{
    g.fillAll (theme->colours[5]);
    g.setColour (theme->colours[5].darker (0.15f));
    g.fillPath (separators);
}

void Vandra_FooterPanelMain::resized()
{
    resize_guiBounds();
    for (int i = 0; i < numPages; ++i)
        pageButtons[i].setBounds (buttonRects[i]);
    defPanel.setBounds (pageArea);
    patternPanel.setBounds (pageArea);
    midiPanel.setBounds (pageArea);
}

void Vandra_FooterPanelMain::resize_guiBounds()
{
    guiBounds = getLocalBounds();
    const int W = getWidth(), H = getHeight();
    // With H = 100 and W = 640: e = 1 keeps the top line clear and f = 32, so the buttons start at
    // y 1, 33 and 65, the last one taking the rounding remainder of 35. g = 70, so the page area
    // starts at x 71 and is 569 wide. With H = 0, e is 0.
    const int e = juce::jmin (1, H);
    const int f = (int) ((float) (H - e) * 0.3333f);
    const int g = juce::jmax (0, (int) (0.11f * (float) W));

    buttonRects[0] = { 0, e, g, f };
    buttonRects[1] = { 0, e + f, g, f };
    buttonRects[2] = { 0, e + 2 * f, g, H - e - 2 * f };
    pageArea = { g + 1, 0, juce::jmax (0, W - g - 1), H };

    separators.clear();
    juce::Path top, column;
    top.addLineSegment ({ 0.0f, 0.0f, (float) W, 0.0f }, 1.5f);
    column.addLineSegment ({ (float) g, (float) e, (float) g, (float) H }, 1.5f);
    separators.addPath (top);
    separators.addPath (column);
}
