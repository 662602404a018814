// The editor window: layout, size and scale, the corner resizer and the stored size.
#include "EditorHarness.h"
#include "ProcessorWaits.h"
#include <gtest/gtest.h>

using namespace vxed;

// At 1176x738 the two 8 px wood strips leave 1160 px. The 28 px header row sits on top and the 609
// px main panel runs from 29 to 638. The 75 px footer follows, then the 25 px bottom row ends at
// 738.
TEST (EditorWindow, LayoutAtBaseSize)
{
    EditorHarness h;
    auto& e = h.ed();
    ASSERT_EQ (e.getWidth(), 1176);
    ASSERT_EQ (e.getHeight(), 738);

    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &e.leftWood, { 0, 0, 8, 738 } },
        { &e.rightWood, { 1168, 0, 8, 738 } },
        { &e.browserButton, { 8, 0, 87, 28 } },
        { &e.prevSampleButton, { 96, 0, 26, 28 } },
        { &e.nextSampleButton, { 123, 0, 26, 28 } },
        { &e.logoLabel, { 167, 0, 117, 28 } },
        { &e.makerLabel, { 1063, 0, 94, 28 } },
        { &e.pluginMenuPanel, { 322, 4, 703, 20 } },
        { e.getMainPanel(), { 8, 29, 1160, 609 } },
        { e.getFooter(), { 8, 638, 1160, 75 } },
        { &e.infoLabel, { 12, 718, 107, 15 } },
        { &e.tooltipLine, { 34, 718, 717, 15 } },
        { &e.sampleNameLabel, { 823, 33, 317, 16 } },
    };
    // The failure message carries the component's ID and name so the wrong entry can be found.
    for (const auto& [component, bounds] : expected)
    {
        // `getMainPanel()` and `getFooter()` return pointers, so a null one stops the test before
        // it is dereferenced.
        ASSERT_NE (component, nullptr);
        EXPECT_EQ (component->getBounds(), bounds) << component->getComponentID() << " " << component->getName();
    }
    EXPECT_EQ (e.headerRowRect, juce::Rectangle<int> (8, 0, 1160, 28));
    EXPECT_EQ (e.bottomRowRect, juce::Rectangle<int> (8, 713, 1160, 25));
    EXPECT_EQ (e.windowRect, e.getLocalBounds());
    // The sample name sits over the top of the main panel, in front of it.
    EXPECT_GT (e.getIndexOfChildComponent (&e.sampleNameLabel), e.getIndexOfChildComponent (e.getMainPanel()));
}

TEST (EditorWindow, OpensAtBaseSizeTimesTheStoredScale)
{
    EditorHarness h (false);
    // Expected sizes are base times scale with the fraction dropped: 0.6 gives 705.6 by 442.8,
    // expected as 705 by 442. The range runs 0.4 to 8.0, so 0.1 gives the 0.4 size of 470 by 295.
    const std::tuple<float, int, int> cases[] = { { 1.0f, 1176, 738 }, { 0.5f, 588, 369 }, { 0.6f, 705, 442 },
                                                  { 0.4f, 470, 295 },  { 2.0f, 2352, 1476 }, { 8.0f, 9408, 5904 },
                                                  // stored values outside the range are clamped
                                                  { 0.1f, 470, 295 },  { 20.0f, 9408, 5904 } };
    for (const auto& [scale, w, hgt] : cases)
    {
        h.proc().scaleFactor = scale;
        // The scale is set before `open`, so each editor opens with that case's stored value.
        h.open (0, 0);
        EXPECT_EQ (h.ed().getWidth(), w) << scale;
        EXPECT_EQ (h.ed().getHeight(), hgt) << scale;
        // Closing before the next case makes every case measure a freshly opened editor.
        h.close();
    }
}

TEST (EditorWindow, CornerResizerLimitsAndFixedAspect)
{
    EditorHarness h (false);
    h.proc().rightCornerResize = true;
    h.open (0, 0);
    ASSERT_TRUE (h.ed().isResizable());
    auto* c = h.ed().getConstrainer();
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (c->getMinimumWidth(), 470);
    EXPECT_EQ (c->getMinimumHeight(), 295);
    EXPECT_EQ (c->getMaximumWidth(), 9408);
    EXPECT_EQ (c->getMaximumHeight(), 5904);
    // 1176 / 738 = 1.5934959, the base aspect.
    EXPECT_NEAR (c->getFixedAspectRatio(), 1.5934959, 1e-6);

    // A drag through the constrainer keeps the aspect and the limits.
    juce::Rectangle<int> bounds (0, 0, 3000, 1000);
    // The flags mark a drag of the bottom and right edges only, inside a 20000 square limit. A
    // 3000x1000 request, aspect 3, must come back near 1.59.
    c->checkBounds (bounds, h.ed().getBounds(), { 0, 0, 20000, 20000 }, false, false, true, true);
    EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 1.5934959, 0.01);
    // 100x60 is below the minimum and must be raised to at least 470 wide.
    bounds = { 0, 0, 100, 60 };
    c->checkBounds (bounds, h.ed().getBounds(), { 0, 0, 20000, 20000 }, false, false, true, true);
    EXPECT_GE (bounds.getWidth(), 470);
    h.close();

    h.proc().rightCornerResize = false;
    h.open (0, 0);
    EXPECT_FALSE (h.ed().isResizable());
}

TEST (EditorWindow, ResizeIsStoredOnlyWithTheCornerResizer)
{
    // The same steps run with and without the corner resizer, and only the first run may store
    // anything.
    for (const bool corner : { true, false })
    {
        EditorHarness h (false);
        h.proc().rightCornerResize = corner;
        h.proc().scaleFactor = 1.0f;
        h.open (0, 0);
        // `stored` waits until the store-size timer is no longer running, so any pending store has
        // finished.
        auto stored = [&h] { return pumpUntil ([&h] { return ! h.ed().isTimerRunning (VandraAudioProcessorEditor::timerStoreSize); }); };
        // Whatever opening the editor started must settle first, so the later store comes only
        // from `setSize`.
        EXPECT_TRUE (stored());
        const auto start = juce::Time::getMillisecondCounter();
        h.ed().setSize (882, 553);
        // Nothing is stored before 300 ms have passed without another resize (checked when the machine kept up).
        h.pump (100);
        // The 250 ms bound keeps a 50 ms margin under the 300 ms quiet time. A slow pump could
        // pass it and store legitimately.
        if (juce::Time::getMillisecondCounter() - start < 250)
            EXPECT_FLOAT_EQ (h.proc().scaleFactor, 1.0f);
        EXPECT_TRUE (stored());
        if (corner)
        {
            // 882 / 1176 = 0.75, and 738 * 0.75 = 553.5, given here as 553.
            EXPECT_FLOAT_EQ (h.proc().scaleFactor, 882.0f / 1176.0f);
            EXPECT_EQ (h.proc().windowWidth, 882);
            EXPECT_EQ (h.proc().windowHeight, 553);
            // and the settings file holds it
            auto props = PluginSettingState::getSettingsFileLocation();
            juce::PropertiesFile::Options o;
            o.storageFormat = juce::PropertiesFile::storeAsXML;
            // A separate `PropertiesFile` on the settings location reads the value back from the
            // file, not from the processor.
            juce::PropertiesFile file (props, o);
            EXPECT_NEAR (file.getDoubleValue ("window_scalefactor"), 882.0 / 1176.0, 1e-5);
        }
        else
        {
            EXPECT_FLOAT_EQ (h.proc().scaleFactor, 1.0f);
        }
    }
}

TEST (EditorWindow, ForwardingCallsReachTheModel)
{
    EditorHarness h;
    auto& e = h.ed();
    auto& p = h.proc();
    auto ui = p.getUiStateTree();

    // Each setter is checked where it lands: the ui state tree or, for the trigger switch, the
    // processor's atomic.
    e.setMonoMode (false);
    EXPECT_EQ ((double) ui.getProperty ("monomode"), 0.0);
    e.setMidiTrigOnOff (1.0f);
    EXPECT_TRUE (p.midiTrigOn.load());
    e.setMidiTrigMode (2.0f);
    EXPECT_EQ ((double) ui.getProperty ("miditrig_mode"), 2.0);
    e.setDetOnOff (1.0f);
    e.setDetSens (0.25f);
    EXPECT_EQ ((double) ui.getProperty ("detector_onoff"), 1.0);
    EXPECT_EQ ((double) ui.getProperty ("detector_sens"), 0.25);

    // Sub-division values arrive as 0..1 and are scaled to 0..7.
    e.setAll (2, 1.0f);
    float v = -1.0f;
    // The value 1.0 lands as 7, the top of 0..7, read from the sub-division entry at step 5.
    p.getValueFromValueTree (v, Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSubDiv, 5));
    EXPECT_EQ (v, 7.0f);
    e.setAll (5, 0.5f);
    p.getValueFromValueTree (v, Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindPitch, 0));
    EXPECT_EQ (v, 48.0f);

    // Slice indices are not scaled: 9 is stored as 9.
    e.setStepSliceIndex (3, 9);
    p.getValueFromValueTree (v, Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, 3));
    EXPECT_EQ (v, 9.0f);
}

TEST (EditorWindow, PatternCopyMenuListsEveryOtherPattern)
{
    EditorHarness h;
    // Item IDs are one-based pattern numbers. Pattern index 0 lists 2..24, index 23 lists 1..23,
    // and index 9 lists 1..24 without 10: 23 items each time.
    for (const auto& [pattern, first, last] : { std::tuple { 0, 2, 24 }, std::tuple { 23, 1, 23 }, std::tuple { 9, 1, 24 } })
    {
        const auto menu = h.ed().buildSnapCopyPasteMenu (pattern);
        juce::PopupMenu::MenuItemIterator top (menu);
        ASSERT_TRUE (top.next());
        EXPECT_EQ (top.getItem().text, "Copy pattern " + juce::String (pattern + 1) + " & paste it to");
        ASSERT_NE (top.getItem().subMenu, nullptr);
        std::vector<int> ids;
        juce::PopupMenu::MenuItemIterator sub (*top.getItem().subMenu);
        while (sub.next())
        {
            ids.push_back (sub.getItem().itemID);
            EXPECT_EQ (sub.getItem().text, "Pattern " + juce::String (sub.getItem().itemID));
        }
        ASSERT_EQ (ids.size(), 23u);
        EXPECT_EQ (ids.front(), first);
        EXPECT_EQ (ids.back(), last);
        EXPECT_EQ (std::count (ids.begin(), ids.end(), pattern + 1), 0);
        // The menu has exactly one top-level item.
        EXPECT_FALSE (top.next());
    }

    // Copying pattern 1 into pattern 3 shows at once when pattern 3 is the one on screen.
    auto& p = h.proc();
    const auto pitch1 = Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindPitch, 0);
    p.setValueToValueTree (pitch1, 60.0f);
    // The pitch is written to the pattern on screen and pumped before the switch, so pattern 1
    // holds 60 when copied.
    h.pump (100);
    // Index 2 shows pattern 3, whose step 0 pitch reads 48 and differs from pattern 1's 60.
    p.setValueToValueTree (Vandra_ParamProfile::idxPatternSnap, 2.0f);
    ASSERT_TRUE (pumpUntilChoiceShown (p));
    float v = 0.0f;
    p.getValueFromValueTree (v, pitch1);
    ASSERT_EQ (v, 48.0f);
    // Index 0 is copied to item ID 3, the pattern now on screen, so its pitch must become 60.
    h.ed().snapCopyPasteChosen (0, 3);
    EXPECT_TRUE (pumpUntilChoiceShown (p)); // the re-apply of the pattern shown
    p.getValueFromValueTree (v, pitch1);
    EXPECT_EQ (v, 60.0f);
    // A dismissed menu does nothing.
    h.ed().snapCopyPasteChosen (5, 0);
}
