#include "SampleViewFixture.h"

using namespace sampleview;

namespace
{
// Counts the writes that set a slice property to a real point, per property.
struct SliceWriteLog : juce::ValueTree::Listener
{
    explicit SliceWriteLog (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~SliceWriteLog() override { tree.removeListener (this); }
    void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
    {
        if (id.toString().startsWith ("slice") && id != juce::Identifier ("sliceEnd") && (double) t.getProperty (id) >= 0.0)
            setKeys.add (id.toString());
    }
    juce::ValueTree tree;
    juce::StringArray setKeys;
};

double uiState (ViewRig& rig, const char* key)
{
    return (double) rig.p.getValueTreeState().state.getChildWithName ("uistate").getProperty (key);
}
} // namespace

TEST (AutoSliceStrip, EqualDivisionThroughTheChooserAndTheEnginePlaysIt)
{
    TempFolder tmp;
    // Sixteen plateaus, one per sixteenth of the file: slice k of 8 up to 0.5 covers plateau k.
    const auto wav = tmp.file ("steps.wav");
    const int length = 96000;
    ASSERT_TRUE (writeWav (wav, 48000.0, 1, length, [] (int, int i) { return 0.05f * (float) (1 + (16 * i) / length); }));

    ViewRig rig;
    ASSERT_TRUE (rig.loadSample (wav));
    rig.store ({ 0.0, 0.3 }, 0.5);
    auto& s = rig.strip();
    EXPECT_TRUE (s.sliceCountChooser.isVisible());
    EXPECT_FALSE (s.sensSlider.isVisible());

    // "--" does nothing.
    s.sliceButton.triggerClick();
    pumpMessages (10);
    EXPECT_EQ (rig.setSlices(), 2);

    s.sliceCountChooser.setSelectedId (3, juce::sendNotificationSync); // "8"
    EXPECT_EQ (s.sliceCountChooser.getText(), "8");
    s.sliceButton.triggerClick();
    pumpUntil ([&] { return rig.setSlices() == 8; });
    EXPECT_EQ (s.sliceCountChooser.getText(), "--");
    ASSERT_EQ (rig.setSlices(), 8);
    for (int k = 1; k <= 8; ++k)
        EXPECT_DOUBLE_EQ (rig.slice (k), (k - 1) * 0.0625);
    EXPECT_EQ (rig.end(), 0.5);
    EXPECT_EQ (rig.p.engine->getCurSliceSize(), 8);

    // The engine plays the eight slices from their starts: steps 1..8 on with slices 1..8.
    auto& head = rig.head;
    for (int st = 0; st < 16; ++st)
    {
        rig.p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindOnOff, st), st < 8 ? 1.0f : 0.0f);
        rig.p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, st), (float) st);
    }
    head.playing = true;
    const double stepLength = 48000.0 * 60.0 / 120.0 / 4.0;
    std::vector<float> out;
    for (int done = 0; done < (int) (9 * stepLength); done += 512)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        rig.p.processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
            out.push_back (buffer.getSample (0, i));
        head.ppq += 512 * 120.0 / (60.0 * 48000.0);
    }
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR (out[(size_t) ((k + 0.5) * stepLength)], 0.05f * (float) (k + 1), 1e-4) << "step " << k;
}

TEST (AutoSliceStrip, DetectorSlicesAtTheStrongestOnsetsInTimeOrder)
{
    TempFolder tmp;
    const auto wav = tmp.file ("clicks.wav");
    ASSERT_TRUE (writeClicks (wav));

    ViewRig rig;
    ASSERT_TRUE (rig.loadSample (wav));
    ASSERT_EQ (rig.p.onsetDetector.getOnsetList().size(), 8u);
    auto& s = rig.strip();

    s.detectorButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return s.sensSlider.isVisible(); }));
    EXPECT_TRUE (s.reloadButton.isVisible());
    EXPECT_FALSE (s.sliceButton.isVisible());
    EXPECT_EQ (uiState (rig, "detector_onoff"), 1.0);

    // Sensitivity 1: seven slices (every onset but the weakest) and the end at 1.
    s.sensSlider.setValue (1.0, juce::sendNotificationSync);
    pumpUntil ([&] { return rig.setSlices() == 7; });
    ASSERT_EQ (rig.setSlices(), 7);
    EXPECT_EQ (rig.end(), 1.0);
    const double length = rig.p.onsetDetector.getAnalysedLength();
    double previous = -1.0;
    for (int k = 1; k <= 7; ++k)
    {
        EXPECT_GT (rig.slice (k), previous);
        previous = rig.slice (k);
    }
    // The weakest click (0.2, the sixth) is the one left out.
    const double weakest = clickSample (5) * 48000.0 / 44100.0 / length;
    for (int k = 1; k <= 7; ++k)
        EXPECT_GT (std::abs (rig.slice (k) - weakest), 0.01);

    // Sensitivity 0.4: int(7.99 x 0.4) = 3, the three strongest clicks (0.9, 0.8, 0.7: the 2nd, 7th and 4th).
    s.sensSlider.setValue (0.4, juce::sendNotificationSync);
    pumpUntil ([&] { return rig.setSlices() == 3; });
    ASSERT_EQ (rig.setSlices(), 3);
    const int strongest[] = { 1, 3, 6 };
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR (rig.slice (k + 1), clickSample (strongest[k]) * 48000.0 / 44100.0 / length, 0.01) << k;

    // Sensitivity 0 and reload: only the end.
    s.sensSlider.setValue (0.0, juce::sendNotificationSync);
    s.reloadButton.triggerClick();
    pumpUntil ([&] { return rig.setSlices() == 0 && rig.overlay().getNumMarkers() == 1; });
    EXPECT_EQ (rig.setSlices(), 0);
    EXPECT_EQ (rig.overlay().getNumMarkers(), 1);
    EXPECT_EQ (uiState (rig, "detector_sens"), 0.0);

    // Back to the chooser: "8" then Slice gives eight slices and "--".
    s.detectorButton.triggerClick();
    pumpUntil ([&] { return s.sliceButton.isVisible(); });
    EXPECT_EQ (uiState (rig, "detector_onoff"), 0.0);
    EXPECT_TRUE (s.sliceButton.isVisible());
    s.sliceCountChooser.setSelectedId (3, juce::sendNotificationSync);
    s.sliceButton.triggerClick();
    pumpUntil ([&] { return rig.setSlices() == 8; });
    EXPECT_EQ (rig.setSlices(), 8);
    EXPECT_EQ (s.sliceCountChooser.getText(), "--");
}

TEST (AutoSliceStrip, SliderSweepSlicesOnceAtTheLastValueAndStoresIt)
{
    TempFolder tmp;
    const auto wav = tmp.file ("clicks.wav");
    ASSERT_TRUE (writeClicks (wav));

    ViewRig rig;
    ASSERT_TRUE (rig.loadSample (wav));
    rig.view->deleteAllSlice();
    auto& s = rig.strip();
    s.detectorButton.triggerClick();

    ASSERT_TRUE (pumpUntil ([&] { return s.sensSlider.isVisible(); }));

    // The three moves come faster than the 30 ms wait however slow the machine: the wait is a message-thread
    // timer, and the message thread is busy with the moves until the last one.
    SliceWriteLog log (rig.p.sliceData.slicePoints);
    for (double v : { 1.0, 0.6, 0.3 })
        s.sensSlider.setValue (v, juce::sendNotificationSync);
    EXPECT_TRUE (log.setKeys.isEmpty()); // nothing until 30 ms after the last move

    pumpUntil ([&] { return ! log.setKeys.isEmpty(); });
    EXPECT_TRUE (pumpUntil ([&s] { return ! s.isTimerRunning(); })); // and nothing more after it
    // int(7.99 x 0.3) = 2: only slices 1 and 2 were ever written, so no earlier value sliced.
    EXPECT_EQ (rig.setSlices(), 2);
    log.setKeys.sort (false);
    EXPECT_EQ (log.setKeys.joinIntoString (","), "slice1,slice2");
    EXPECT_NEAR (uiState (rig, "detector_sens"), 0.3, 1e-6);
}

TEST (AutoSliceStrip, StoredSettingsOpenTheDetectorSetWithoutSlicing)
{
    ViewRig rig (false);
    auto& t = rig.p.sliceData.slicePoints;
    t.setProperty (SliceData::sliceKey (1), 0.0, nullptr);
    t.setProperty (SliceData::sliceKey (2), 0.5, nullptr);
    auto ui = rig.p.getValueTreeState().state.getChildWithName ("uistate");
    ui.setProperty ("detector_onoff", 1.0, nullptr);
    ui.setProperty ("detector_sens", 0.25, nullptr);

    rig.open();
    auto& strip = rig.strip();
    EXPECT_TRUE (strip.detectorButton.getToggleState());
    EXPECT_TRUE (strip.sensSlider.isVisible());
    EXPECT_TRUE (strip.reloadButton.isVisible());
    EXPECT_FALSE (strip.sliceCountChooser.isVisible());
    EXPECT_EQ (strip.sensSlider.getValue(), 0.25);
    EXPECT_TRUE (pumpUntil ([&strip] { return ! strip.isTimerRunning(); })); // no slicing waits either
    EXPECT_EQ (rig.setSlices(), 2);

    // A damaged stored sensitivity reads as 0.
    ui.setProperty ("detector_sens", std::numeric_limits<double>::quiet_NaN(), nullptr);
    strip.setAttachments (rig.p.getValueTreeState());
    EXPECT_EQ (strip.sensSlider.getValue(), 0.0);
}

TEST (AutoSliceStrip, OnsetSlicingWithNothingAnalysedChangesNothing)
{
    ViewRig rig;
    rig.store ({ 0.0, 0.5 }, 0.8);
    rig.view->sliceDetector (1.0f);
    rig.view->sliceDetector (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (rig.setSlices(), 2);
    EXPECT_EQ (rig.end(), 0.8);
}
