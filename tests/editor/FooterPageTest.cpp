#include "FooterRig.h"

using namespace vxfooter;

namespace
{
// Records every value written to one property of a tree.
struct PropertyLog : juce::ValueTree::Listener
{
    PropertyLog (juce::ValueTree t, juce::Identifier k) : tree (t), key (k) { tree.addListener (this); }
    ~PropertyLog() override { tree.removeListener (this); }
    void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& k) override
    {
        if (k == key)
            values.add (t.getProperty (k));
    }
    juce::ValueTree tree;
    juce::Identifier key;
    juce::Array<juce::var> values;
};

int shownPage (Vandra_FooterPanelMain& f)
{
    juce::Component* pages[] = { &f.getDefPanel(), &f.getPatternPanel(), &f.getMidiPanel() };
    int shown = -1;
    for (int i = 0; i < 3; ++i)
        if (pages[i]->isVisible())
        {
            EXPECT_EQ (shown, -1) << "two pages shown";
            shown = i;
        }
    EXPECT_TRUE (f.getPageButton (shown).getToggleState());
    return shown;
}

// A click handled at once, as a click's own handler turns a radio button on. A click through the message loop
// would give the page's 50 ms timer loop turns, and JUCE's timer thread may call a new timer early, by as much as
// the sleep it was in when the timer started.
void clickNow (juce::Button& b)
{
    b.setToggleState (true, juce::sendNotificationSync);
}
} // namespace

TEST (FooterPage, QuickClicksStoreOnlyTheLastPageWhichShowsAgainOnReopen)
{
    FooterRig rig;
    EXPECT_EQ (shownPage (*rig.footer), 0);

    PropertyLog log (uiState (rig.p), "footer_panel");
    clickNow (rig.footer->getPageButton (1));
    EXPECT_EQ (shownPage (*rig.footer), 1); // shown at once
    clickNow (rig.footer->getPageButton (2));
    EXPECT_EQ (shownPage (*rig.footer), 2);
    EXPECT_TRUE (pumpUntil ([&] { return ! log.values.isEmpty(); }));
    EXPECT_TRUE (pumpUntil ([&rig] { return ! rig.footer->isTimerRunning(); })); // no second store waits

    ASSERT_EQ (log.values.size(), 1);
    EXPECT_EQ ((double) log.values[0], 2.0);

    rig.closeEditor();
    rig.openEditor();
    EXPECT_EQ (shownPage (*rig.footer), 2);
}

TEST (FooterPage, APageChosenJustBeforeClosingIsNotStored)
{
    FooterRig rig;
    clickNow (rig.footer->getPageButton (1));
    rig.closeEditor();
    pumpMessages (100);
    EXPECT_EQ ((double) uiState (rig.p).getProperty ("footer_panel"), 0.0);
}

TEST (FooterPage, APresetLoadLeavesThePageOnScreen)
{
    FooterRig rig;
    rig.passFirstLoadWindow();
    click (rig.footer->getPageButton (2));
    pumpMessages (100);

    rig.loadState ([] (juce::XmlElement& x) { x.setAttribute ("footer_panel", 1.0); });
    EXPECT_EQ (shownPage (*rig.footer), 2);
}

TEST (FooterPage, StoredPagesOutsideTheThreeShowMain)
{
    struct Case { juce::var stored; int page; };
    const Case cases[] = {
        { 0.0, 0 }, { 1.0, 1 }, { 2.0, 2 }, { "2", 2 }, { 2.5, 0 }, { 3.0, 0 }, { 7.0, 0 }, { -1.0, 0 },
        { "abc", 0 }, { "", 0 }, { juce::var(), 0 }, { "1e9", 0 }, { std::numeric_limits<double>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Vandra_FooterPanelMain::pageFromState (c.stored), c.page) << c.stored.toString();

    // Through a whole state: a damaged page index opens MAIN.
    FooterRig rig;
    rig.passFirstLoadWindow();
    for (double stored : { 5.0, -3.0 })
    {
        rig.loadState ([stored] (juce::XmlElement& x) { x.setAttribute ("footer_panel", stored); });
        rig.closeEditor();
        rig.openEditor();
        EXPECT_EQ (shownPage (*rig.footer), 0) << stored;
    }
}
