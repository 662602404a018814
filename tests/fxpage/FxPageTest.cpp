#include "FxPageRig.h"

namespace
{
// Counts what reaches the engine from the toolbar, then passes it on.
struct EngineCalls
{
    explicit EngineCalls (FxOrderToolBar& t) : toolbar (t), original (t.sendOrderToEngine)
    {
        toolbar.sendOrderToEngine = [this] (const juce::String& order)
        {
            calls.add (order);
            original (order);
        };
    }
    ~EngineCalls() { toolbar.sendOrderToEngine = original; }
    FxOrderToolBar& toolbar;
    std::function<void (const juce::String&)> original;
    juce::StringArray calls;
};

juce::MouseEvent mouseUpOn (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {}, now, 1,
                             false);
}

// The user's drag, as the toolbar sees it after the drop: the item moved to its new place, then the mouse-up.
void dragItemToFront (FxOrderToolBar& bar, int itemId)
{
    auto& tb = bar.toolbar;
    for (int i = 0; i < tb.getNumItems(); ++i)
        if (tb.getItemId (i) == itemId)
        {
            tb.removeToolbarItem (i);
            break;
        }
    tb.addItem (bar.factory, itemId, 0);
    bar.mouseUp (mouseUpOn (tb));
}

// Level of one frequency in a signal (Goertzel).
double toneLevel (const float* x, int n, double freq, double rate)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * freq / rate, c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double s = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return std::sqrt (s1 * s1 + s2 * s2 - c * s1 * s2) / n;
}

// The level of a 4 kHz sine after the processor's effect engine.
double toneLevelThroughEngine (VandraAudioProcessor& p)
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::vector<float> out;
    int phase = 0;
    for (int block = 0; block < 60; ++block)
    {
        for (int i = 0; i < 512; ++i, ++phase)
        {
            const auto v = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 4000.0 * phase / rate));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        juce::dsp::AudioBlock<float> b (buffer);
        p.processFxEngine (b, midi, 120.0, false);
        if (block >= 40)
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    return toneLevel (out.data(), (int) out.size(), 4000.0, rate);
}
} // namespace

TEST (FxPage, LayoutAt1176x590)
{
    FxPageRig rig;
    auto& p = *rig.page;
    EXPECT_EQ (p.toolbarRect.getPosition(), juce::Point<int> (34, 13));
    EXPECT_EQ (p.toolbarRect.getHeight(), 29);
    EXPECT_EQ (p.toolbarRect.getWidth(), 7 * p.orderToolBar.toolbar.getItemComponent (0)->getWidth());
    EXPECT_LE (p.toolbarRect.getWidth(), 824);
    const juce::Rectangle<int> expected[] = { { 23, 53, 300, 256 },  { 328, 53, 300, 256 }, { 633, 53, 300, 256 },
                                              { 938, 53, 215, 256 }, { 23, 320, 375, 256 }, { 403, 320, 416, 256 },
                                              { 824, 320, 329, 256 } };
    auto panels = p.panels();
    for (size_t i = 0; i < panels.size(); ++i)
        EXPECT_EQ (panels[i]->getBounds(), expected[i]) << i;

    // the preset bar fills the rest of the row up to the right margin
    EXPECT_EQ (p.presetBarRect.getRight(), 1153);
    EXPECT_EQ (p.previousButton.getRight(), p.presetButton.getX());
    EXPECT_EQ (p.presetButton.getRight(), p.nextButton.getX());
    EXPECT_GT (p.previousButton.getX(), p.toolbarRect.getRight());
}

TEST (FxPage, ADraggedOrderReachesTheEngineOnceAndTheEngineRunsIt)
{
    FxPageRig rig;
    auto& bar = rig.page->orderToolBar;
    EngineCalls engine (bar);

    dragItemToFront (bar, 7);
    pumpUntil ([&] { return ! engine.calls.isEmpty() && rig.processor.fxOrder.toString() == "TB:7 1 2 3 4 5 6"; });
    EXPECT_EQ (engine.calls, juce::StringArray ("TB:7 1 2 3 4 5 6"));
    EXPECT_EQ (rig.processor.fxOrder.toString(), "TB:7 1 2 3 4 5 6");
    dispatchPosted();
    EXPECT_EQ (engine.calls.size(), 1); // the value coming back ends the exchange

    // a mouse-up without a reorder calls nothing, once its 30 ms wait has run
    bar.mouseUp (mouseUpOn (bar));
    EXPECT_TRUE (pumpUntil ([&bar] { return ! bar.isTimerRunning(); }));
    dispatchPosted();
    EXPECT_EQ (engine.calls.size(), 1);

    // the engine really runs the order: a high cut before a hard drive is made up again by the drive,
    // a cut after it stays
    rig.setHost ("fx_eq_onoff", 1.0f);
    rig.setHost ("fx_eq_higain", 0.0f);
    rig.setHost ("fx_eq_hifreq", 0.0f);
    rig.setHost ("fx_drive_onoff", 1.0f);
    rig.setHost ("fx_drive_drive", 1.0f);

    rig.processor.fxOrderChanged ("TB:1 4 2 3 5 6 7");
    const double eqFirst = toneLevelThroughEngine (rig.processor);
    rig.processor.fxOrderChanged ("TB:4 1 2 3 5 6 7");
    const double driveFirst = toneLevelThroughEngine (rig.processor);
    EXPECT_GT (eqFirst, 2.0 * driveFirst) << eqFirst << " " << driveFirst;
    rig.processor.fxOrderChanged ("TB:1 4 2 3 5 6 7");
    EXPECT_NEAR (toneLevelThroughEngine (rig.processor), eqFirst, 0.05 * eqFirst);
}

TEST (FxPage, OrderTextsFromOutside)
{
    FxPageRig rig;
    auto& bar = rig.page->orderToolBar;
    EngineCalls engine (bar);

    // a blank after the prefix: shown and rewritten without it, and the rewrite reaches the engine
    rig.processor.fxOrder.setValue ("TB: 3 2 1 4 5 6 7");
    pumpUntil ([&] { return ! engine.calls.isEmpty() && rig.processor.fxOrder.toString() == "TB:3 2 1 4 5 6 7"; });
    EXPECT_EQ (bar.toolbar.toString(), "TB:3 2 1 4 5 6 7");
    EXPECT_EQ (rig.processor.fxOrder.toString(), "TB:3 2 1 4 5 6 7");
    EXPECT_EQ (engine.calls, juce::StringArray ("TB:3 2 1 4 5 6 7"));

    // anything but a permutation of the seven keeps the order on show; the engine refuses it too
    const char* invalid[] = { "TB:1 1 2 3 4 5 6", "TB:1 2 3 4 5 6", "TB:1 2 3 4 5 6 7 8", "TB:a b c d e f g",
                              "1 2 3 4 5 6 7", "TB:0 1 2 3 4 5 6", "TB:9 1 2 3 4 5 6", "" };
    for (auto* text : invalid)
    {
        engine.calls.clear();
        bar.updateButtonOrderFromString (text);
        pumpMessages (20);
        EXPECT_EQ (bar.toolbar.toString(), "TB:3 2 1 4 5 6 7") << text;
        EXPECT_TRUE (engine.calls.isEmpty()) << text;

        VxPendingOrder::Order parsed;
        EXPECT_FALSE (vxFxMainEngine::parseFxOrder (text, parsed)) << text;
    }
    EXPECT_EQ (bar.toolbar.getNumItems(), 7);
}

TEST (FxPage, DraggingAnItemOutKeepsAllSeven)
{
    FxPageRig rig;
    auto& tb = rig.page->orderToolBar.toolbar;
    auto* item = tb.getItemComponent (2);
    juce::DragAndDropTarget::SourceDetails details ("_toolbarItem_", item, {});
    tb.itemDragExit (details);
    EXPECT_EQ (tb.getNumItems(), 7);
    EXPECT_EQ (tb.toString(), "TB:1 2 3 4 5 6 7");
}
