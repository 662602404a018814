#include "FxPageRig.h"
#include "PlaybackRig.h"
#include "gui/fx/Pellom_MainPanel.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// A processor with its editor and a GROOVE page inside it.
struct GrooveRig
{
    GrooveRig()
    {
        editor.reset (dynamic_cast<VandraAudioProcessorEditor*> (processor.createEditor()));
        auto& main = *editor->getMainPanel();
        main.getTabs().setCurrentTabIndex (Vandra_MainPanel::tabGroove);
        page = main.groovePage.get();
        page->presetFolder = presets.dir.getFullPathName();
        page->setBounds (0, 0, 1176, 590);
    }
    ~GrooveRig() { editor.reset(); }
    float value (int step) { return processor.getValueTreeState().getParameter ("grv_adj" + juce::String (step))->getValue(); }
    std::vector<double> knobValues()
    {
        std::vector<double> v;
        for (auto& k : page->knobs)
            v.push_back (k.getValue());
        return v;
    }

    VandraAudioProcessor processor;
    TempFolder presets;
    std::unique_ptr<VandraAudioProcessorEditor> editor;
    Pellom_MainPanel* page = nullptr;
};

// A MIDI file with note-ons at the given ticks, on one track or after a tempo-only first track.
juce::File writeMidi (const juce::File& f, int ticksPerQuarter, std::vector<int> ticks, bool tempoTrackFirst = false)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    if (tempoTrackFirst)
    {
        juce::MidiMessageSequence tempo;
        tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
        file.addTrack (tempo);
    }
    juce::MidiMessageSequence notes;
    for (auto t : ticks)
    {
        notes.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), (double) t);
        notes.addEvent (juce::MidiMessage::noteOff (1, 36), (double) t + 10);
    }
    notes.updateMatchedPairs();
    file.addTrack (notes);
    f.deleteFile();
    juce::FileOutputStream out (f);
    EXPECT_TRUE (out.openedOk());
    EXPECT_TRUE (file.writeTo (out, 1));
    return f;
}

std::vector<int> sixteenths (int ticksPerStep)
{
    std::vector<int> t;
    for (int k = 0; k < 16; ++k)
        t.push_back (k * ticksPerStep);
    return t;
}
} // namespace

TEST (GroovePage, StepKnobSnap)
{
    Pellom_MainPanel::AdjSnapSlider knob;
    const std::pair<double, double> cases[] = { { 0.503, 0.5 }, { 0.4951, 0.5 }, { 0.495, 0.495 }, { 0.505, 0.505 },
                                                { 0.9, 0.9 } };
    for (auto [in, out] : cases)
        EXPECT_DOUBLE_EQ (knob.snapValue (in, juce::Slider::absoluteDrag), out) << in;
}

TEST (GroovePage, LayoutAt1176x590)
{
    GrooveRig rig;
    auto& p = *rig.page;
    EXPECT_EQ (p.presetBar.getBounds(), juce::Rectangle<int> (176, 454, 824, 59));
    EXPECT_EQ (p.knobs[1].getBounds(), juce::Rectangle<int> (149, 302, 55, 59));
    EXPECT_EQ (p.locks[0].getBounds(), juce::Rectangle<int> (149, 366, 55, 23));
    EXPECT_EQ (p.rndButton.getBounds(), juce::Rectangle<int> (1042, 302, 55, 29));
    EXPECT_EQ (p.resetButton.getBounds(), juce::Rectangle<int> (1042, 331, 55, 30));
    EXPECT_EQ (p.rangeKnob.getBounds(), juce::Rectangle<int> (1102, 302, 56, 29));
    auto& bar = p.presetBar;
    EXPECT_EQ (bar.midiImportButton.getBounds(), juce::Rectangle<int> (29, 1, 172, 57));
    EXPECT_EQ (bar.previousButton.getBounds(), juce::Rectangle<int> (225, 1, 36, 57));
    EXPECT_EQ (bar.presetButton.getBounds(), juce::Rectangle<int> (261, 1, 254, 57));
    EXPECT_EQ (bar.nextButton.getBounds(), juce::Rectangle<int> (515, 1, 36, 57));
    EXPECT_EQ (bar.saveButton.getBounds(), juce::Rectangle<int> (559, 1, 98, 57));
    EXPECT_EQ (bar.saveAsButton.getBounds(), juce::Rectangle<int> (665, 1, 131, 57));
    EXPECT_FALSE (p.knobs[0].isVisible());
}

TEST (GroovePage, RandomiseAndReset)
{
    GrooveRig rig;
    auto& p = *rig.page;

    // range 0 with everything neutral changes nothing
    p.rangeKnob.setValue (0.0);
    juce::Random r0 (1);
    p.randomizeSteps (r0);
    for (auto v : rig.knobValues())
        EXPECT_DOUBLE_EQ (v, 0.5);
    // a range of 0 only pulls values into 0.05..0.95
    p.knobs[1].setValue (1.0, juce::sendNotificationSync);
    p.randomizeSteps (r0);
    EXPECT_NEAR (p.knobs[1].getValue(), 0.95, 1e-6);

    // full range: step 1 and locked steps stay, every other lands in 0.05..0.95
    p.knobs[0].setValue (0.8, juce::sendNotificationSync);
    p.locks[3].setToggleState (true, juce::sendNotification); // step 5
    p.knobs[4].setValue (0.01, juce::sendNotificationSync);
    p.rangeKnob.setValue (1.0);
    const auto start = rig.knobValues();
    juce::Random a (1234);
    p.randomizeSteps (a);
    const auto first = rig.knobValues();
    EXPECT_NEAR (first[0], 0.8, 1e-6);
    EXPECT_NEAR (first[4], 0.01, 1e-6);
    int moved = 0;
    for (int k = 1; k < 16; ++k)
        if (k != 4)
        {
            EXPECT_GE (first[(size_t) k], 0.05 - 1e-6);
            EXPECT_LE (first[(size_t) k], 0.95 + 1e-6);
            moved += first[(size_t) k] != start[(size_t) k] ? 1 : 0;
        }
    EXPECT_GT (moved, 10);
    EXPECT_NEAR (rig.value (3), (float) first[2], 1e-6f); // the parameters follow

    // the same seed from the same start gives the same groove; half range stays near the start
    for (int k = 1; k < 16; ++k)
        p.knobs[(size_t) k].setValue (start[(size_t) k], juce::sendNotificationSync);
    juce::Random b (1234);
    p.randomizeSteps (b);
    EXPECT_EQ (rig.knobValues(), first);

    p.resetButton.triggerClick();
    pumpMessages (20);
    for (auto v : rig.knobValues())
        EXPECT_DOUBLE_EQ (v, 0.5); // locks guard Rnd only, and step 1 resets too
    EXPECT_FLOAT_EQ (rig.value (5), 0.5f);
}

TEST (GroovePage, LocksAndRangeReachTheStateAndAreReadBack)
{
    GrooveRig rig;
    auto& p = *rig.page;
    auto groove = rig.processor.getGrooveTree();
    p.locks[2].triggerClick();
    pumpMessages (20);
    EXPECT_DOUBLE_EQ ((double) groove["grv_steplock3"], 1.0);

    p.rangeKnob.setValue (0.3);
    p.rangeKnob.onDragEnd();
    EXPECT_NEAR ((double) groove["grv_rndrange"], 0.3, 1e-6);

    // a state load brings other locks and range; the page shows them and the next Rnd uses that range
    groove.setProperty ("grv_steplock3", 0.0, nullptr);
    groove.setProperty ("grv_steplock7", 1.0, nullptr);
    groove.setProperty ("grv_rndrange", 0.0, nullptr);
    p.presetIsChanged (rig.processor.getValueTreeState());
    EXPECT_FALSE (p.locks[2].getToggleState());
    EXPECT_TRUE (p.locks[6].getToggleState());
    EXPECT_DOUBLE_EQ (p.rangeKnob.getValue(), 0.0);
    juce::Random r (5);
    p.randomizeSteps (r);
    for (auto v : rig.knobValues())
        EXPECT_DOUBLE_EQ (v, 0.5);
}

TEST (GroovePage, DisplayShowsShiftsWhereThePartsSay)
{
    GrooveRig rig;
    auto& p = *rig.page;
    p.knobs[1].setValue (0.75, juce::sendNotificationSync);
    p.knobs[2].setValue (0.0, juce::sendNotificationSync);
    EXPECT_NEAR (p.stepValues[1], 0.25, 1e-6);
    EXPECT_NEAR (p.stepValues[2], -0.5, 1e-6);
    const auto image = p.createComponentSnapshot (p.getLocalBounds());
    // the dot of step 2 sits 0.245 step widths right of its grid line, the dot of step 3 0.49 left
    const int y = juce::roundToInt (p.displayRect.getCentreY());
    const auto dotColour = juce::Colour (0xfff55b1du);
    auto isDot = [&] (float x) { return image.getPixelAt (juce::roundToInt (x), y - 3) == dotColour; };
    EXPECT_TRUE (isDot ((float) p.knobRects[1].getCentreX() + 0.245f * p.stepWidth));
    EXPECT_TRUE (isDot ((float) p.knobRects[2].getCentreX() - 0.49f * p.stepWidth));
    EXPECT_TRUE (isDot ((float) p.knobRects[3].getCentreX()));
}

TEST (GroovePage, HostedRenderPlaysTheShiftedStepLate)
{
    TempFolder tmp;
    const auto wav = tmp.file ("plateaus.wav");
    ASSERT_TRUE (writePlateaus (wav, 48000.0));
    const double step = 48000.0 * 60.0 / 120.0 / 4.0;

    // where step 2 starts sounding, with its knob on the page at a value
    auto onsetOfStep2 = [&] (double knob)
    {
        PlaybackRig rig;
        rig.p.loadingNewSample (wav);
        EXPECT_TRUE (rig.waitUntilReady());
        rig.setSlices ({ 0.0, 0.25, 0.5, 0.75 });
        rig.playStepsInOrder (2);
        rig.p.getValueTreeState().getParameter ("groove_amt")->setValueNotifyingHost (1.0f / 1.5f); // amount 1

        juce::String folder;
        Pellom_MainPanel page (rig.p.getValueTreeState(), folder);
        page.knobs[1].setValue (knob, juce::sendNotificationSync);
        pumpMessages (20);

        rig.head.playing = true;
        rig.render ((int) (4 * step));
        size_t onset = 0;
        while (onset < rig.left.size() && rig.left[onset] < 0.15f)
            ++onset;
        return (double) onset;
    };

    const double straight = onsetOfStep2 (0.5);
    EXPECT_NEAR (straight, step, 0.03 * step); // the voice's short fade-in delays the threshold a little
    // a quarter of a step late (31.25 ms at 120 bpm), within a millisecond
    EXPECT_NEAR (onsetOfStep2 (0.75) - straight, 0.25 * step, 48.0);
}

TEST (GroovePage, MidiImport)
{
    GrooveRig rig;
    DialogRecorder dialogs;
    auto& p = *rig.page;
    TempFolder tmp;

    auto import = [&] (const juce::File& f)
    {
        p.midiFileChosen (f);
        pumpMessages (30);
        return rig.knobValues();
    };

    // notes on the sixteenths give a straight groove
    p.knobs[5].setValue (0.9, juce::sendNotificationSync);
    for (auto v : import (writeMidi (tmp.file ("straight.mid"), 960, sixteenths (240))))
        EXPECT_NEAR (v, 0.5, 1e-6);
    EXPECT_FLOAT_EQ (rig.value (6), 0.5f);

    struct Case { std::vector<int> ticks; int step; double expected; };
    const Case cases[] = {
        { { 0, 250 }, 1, 0.5 + 10.0 / 240.0 },
        { { 129 }, 0, 1.0 }, // 0.5 + 129/240, clamped
        { { 130 }, 1, 0.5 - 110.0 / 240.0 },
        { { 235, 245 }, 1, 0.5 + 5.0 / 240.0 }, // the later note wins
        { { 3490 }, 15, 0.5 - 110.0 / 240.0 },
    };
    for (const auto& c : cases)
    {
        const auto v = import (writeMidi (tmp.file ("case.mid"), 960, c.ticks));
        EXPECT_NEAR (v[(size_t) c.step], c.expected, 1e-6) << c.ticks.back();
    }

    // notes from tick 3730 on are outside the bar
    auto v = import (writeMidi (tmp.file ("late.mid"), 960, { 0, 3730, 3800 }));
    EXPECT_NEAR (v[15], 0.5, 1e-6);

    // the same groove at 480 and 96 ticks per quarter lands on the same knobs as at 960
    const std::vector<int> groove960 { 0, 250, 470, 730, 960, 1200, 1450, 1670, 1920, 2170, 2400, 2650, 2880, 3110, 3360, 3610 };
    const auto at960 = import (writeMidi (tmp.file ("g960.mid"), 960, groove960));
    for (int tpq : { 480, 96 })
    {
        std::vector<int> scaled;
        for (auto t : groove960)
            scaled.push_back (t * tpq / 960);
        EXPECT_EQ (import (writeMidi (tmp.file ("g.MID"), tpq, scaled)), at960) << tpq;
    }
    EXPECT_NEAR (at960[1], 0.5 + 10.0 / 240.0, 1e-6);

    // a type-1 file whose first track holds only the tempo still gives its groove
    import (writeMidi (tmp.file ("straight2.mid"), 960, sixteenths (240)));
    v = import (writeMidi (tmp.file ("type1.midi"), 960, { 0, 250 }, true));
    EXPECT_NEAR (v[1], 0.5 + 10.0 / 240.0, 1e-6);
    EXPECT_TRUE (dialogs.messages.isEmpty());

    // files that give no groove change nothing and say so; an earlier import is not applied again
    p.knobs[3].setValue (0.2, juce::sendNotificationSync);
    const auto before = rig.knobValues();
    auto text = tmp.file ("groove.mid");
    text.replaceWithText ("this is not midi");
    juce::MemoryBlock huge;
    huge.setSize ((size_t) Pellom_MainPanel::maxMidiFileBytes + 1, true);
    tmp.file ("huge.mid").replaceWithData (huge.getData(), huge.getSize());
    juce::MidiFile smpte;
    smpte.setSmpteTimeFormat (25, 40);
    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 250.0);
    smpte.addTrack (seq);
    {
        juce::FileOutputStream out (tmp.file ("smpte.mid"));
        smpte.writeTo (out);
    }
    const juce::File bad[] = { text, tmp.file ("missing.mid"), tmp.file ("huge.mid"), tmp.file ("smpte.mid"),
                               writeMidi (tmp.file ("empty.mid"), 960, {}) };
    for (const auto& f : bad)
    {
        dialogs.messages.clear();
        EXPECT_EQ (import (f), before) << f.getFileName();
        EXPECT_EQ (dialogs.messages.size(), 1) << f.getFileName();
        if (f.getFileName() == "smpte.mid")
        {
            EXPECT_TRUE (dialogs.messages[0].contains ("SMPTE"));
        }
    }
}

namespace
{
// A one-track file at 960 ticks per quarter packed as tightly as MIDI allows: note-ons at the given ticks, then
// `fill` more after the bar, three bytes each (running status, no note-offs).
juce::File writePackedMidi (const juce::File& f, const std::vector<int>& ticks, int fill)
{
    juce::MemoryOutputStream track;
    auto varLen = [&] (int v)
    {
        juce::uint8 bytes[4];
        int n = 0;
        bytes[n++] = (juce::uint8) (v & 0x7f);
        while ((v >>= 7) != 0)
            bytes[n++] = (juce::uint8) ((v & 0x7f) | 0x80);
        while (n > 0)
            track.writeByte ((char) bytes[--n]);
    };
    int last = 0;
    bool first = true;
    auto noteAt = [&] (int t)
    {
        varLen (t - last);
        last = t;
        if (first)
            track.writeByte ((char) 0x90);
        first = false;
        track.writeByte (36);
        track.writeByte (100);
    };
    for (auto t : ticks)
        noteAt (t);
    for (int i = 0; i < fill; ++i)
        noteAt (4000);

    juce::MemoryOutputStream file;
    file.write ("MThd", 4);
    file.writeIntBigEndian (6);
    file.writeShortBigEndian (0);
    file.writeShortBigEndian (1);
    file.writeShortBigEndian (960);
    file.write ("MTrk", 4);
    file.writeIntBigEndian ((int) track.getDataSize());
    file << track.getMemoryBlock();
    f.deleteFile();
    EXPECT_TRUE (f.replaceWithData (file.getData(), file.getDataSize()));
    return f;
}
} // namespace

// A file packed with events is refused before it is read, however small; one within the cap still gives its groove.
TEST (GroovePage, MidiImportCapsTheEventsOfAFile)
{
    GrooveRig rig;
    DialogRecorder dialogs;
    auto& p = *rig.page;
    TempFolder tmp;
    const int cap = Pellom_MainPanel::maxMidiEvents;

    struct Case { const char* name; int fill; bool imported; };
    const Case cases[] = {
        { "packed.mid", 340000 - 2, false },    // about 1 MB, the size a template may have
        { "just-over.mid", cap - 2, false },    // the track and its events one past the cap
        { "at-cap.mid", cap - 3, true },
    };
    for (const auto& c : cases)
    {
        for (auto& k : p.knobs)
            k.setValue (0.3, juce::sendNotificationSync);
        const auto before = rig.knobValues();
        dialogs.messages.clear();

        const auto f = writePackedMidi (tmp.file (c.name), { 0, 250 }, c.fill);
        ASSERT_LE (f.getSize(), Pellom_MainPanel::maxMidiFileBytes) << c.name;
        p.midiFileChosen (f);
        pumpMessages (30);

        const auto after = rig.knobValues();
        if (c.imported)
        {
            EXPECT_TRUE (dialogs.messages.isEmpty()) << c.name;
            EXPECT_NEAR (after[1], 0.5 + 10.0 / 240.0, 1e-6) << c.name;
            EXPECT_NEAR (after[0], 0.5, 1e-6) << c.name;
            EXPECT_NEAR (after[15], 0.5, 1e-6) << c.name;
        }
        else
        {
            EXPECT_EQ (after, before) << c.name;
            ASSERT_EQ (dialogs.messages.size(), 1) << c.name;
            EXPECT_TRUE (dialogs.messages[0].contains (c.name)) << c.name;
        }
    }
}

// A pipe named like a MIDI file is refused without being opened: opening it would wait for a writer. Here a
// writer stands by with a groove, so an import that opened the pipe would apply it instead of refusing.
TEST (GroovePage, MidiImportRefusesAPipe)
{
    GrooveRig rig;
    DialogRecorder dialogs;
    auto& p = *rig.page;
    TempFolder tmp;

    const auto groove = writePackedMidi (tmp.file ("groove.mid"), { 0, 250 }, 0);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (groove.loadFileAsData (bytes));
    const auto pipe = tmp.file ("pipe.mid");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    std::atomic<bool> importDone { false };
    std::thread writer ([&]
    {
        for (int i = 0; i < 2000 && ! importDone; ++i)
        {
            // opens only while a reader has the pipe open
            const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                [[maybe_unused]] const auto written = ::write (fd, bytes.getData(), bytes.getSize());
                ::close (fd);
                return;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    for (auto& k : p.knobs)
        k.setValue (0.3, juce::sendNotificationSync);
    const auto before = rig.knobValues();
    p.midiFileChosen (pipe);
    importDone = true;
    writer.join();
    pumpMessages (30);

    EXPECT_EQ (rig.knobValues(), before);
    EXPECT_EQ (dialogs.messages.size(), 1);
}

TEST (GroovePresets, SaveLoadAndBadFiles)
{
    GrooveRig rig;
    DialogRecorder dialogs;
    auto& p = *rig.page;

    // all neutral: sixteen shifts of 0
    p.saveAsFileChosen (rig.presets.file ("Flat"), &p);
    auto xml = juce::parseXML (rig.presets.file ("Flat.pellom"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "groove");
    ASSERT_EQ (xml->getNumAttributes(), 17);
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_EQ (xml->getAttributeName (k), "grv_adj" + juce::String (k + 1));
        EXPECT_EQ (xml->getAttributeValue (k), "0.0");
    }
    EXPECT_EQ (xml->getStringAttribute ("presetname"), "Flat");
    EXPECT_EQ (p.presetBar.presetButton.getButtonText(), "Flat");
    EXPECT_EQ (rig.processor.groovePresetName, "Flat");

    // a groove round trip
    p.knobs[1].setValue (0.75, juce::sendNotificationSync);
    p.knobs[9].setValue (0.1, juce::sendNotificationSync);
    p.saveAsFileChosen (rig.presets.file ("Swing.PELLOM"), &p);
    p.resetSteps();
    p.getMyPresetMenu();
    ASSERT_EQ (p.presetFiles.size(), 2);
    ASSERT_TRUE (p.presetLoadHandler (p.presetFiles.indexOf (rig.presets.file ("Swing.PELLOM").getFullPathName())));
    pumpMessages (20);
    EXPECT_NEAR (p.knobs[1].getValue(), 0.75, 1e-6);
    EXPECT_NEAR (p.knobs[9].getValue(), 0.1, 1e-6);
    EXPECT_NEAR (rig.value (10), 0.1f, 1e-6f);
    EXPECT_EQ (p.presetBar.presetButton.getButtonText(), "Swing");

    // another root name still loads; out-of-range and unusable shifts are clamped or neutral
    rig.presets.file ("Other.pellom").replaceWithText (
        "<somethingelse grv_adj1=\"-0.3\" grv_adj2=\"-0.7\" grv_adj3=\"5\" grv_adj4=\"nan\" grv_adj5=\"0.25\" presetname=\"Other\"/>");
    p.getMyPresetMenu();
    ASSERT_TRUE (p.presetLoadHandler (p.presetFiles.indexOf (rig.presets.file ("Other.pellom").getFullPathName())));
    pumpMessages (20);
    const auto v = rig.knobValues();
    EXPECT_DOUBLE_EQ (v[0], 0.5);
    EXPECT_DOUBLE_EQ (v[1], 0.0);
    EXPECT_DOUBLE_EQ (v[2], 1.0);
    EXPECT_DOUBLE_EQ (v[3], 0.5);
    EXPECT_DOUBLE_EQ (v[4], 0.75);
    EXPECT_DOUBLE_EQ (v[9], 0.5); // missing: neutral
    const auto current = p.currentPresetFile;

    // corrupt or oversized files change nothing, are not made current, and say so
    rig.presets.file ("Broken.pellom").replaceWithText ("<groove grv_adj2=\"0.3\"");
    juce::String big = "<groove grv_adj2=\"0.3\">";
    while (big.length() < 300000)
        big << "<!-- padding padding padding padding -->";
    rig.presets.file ("Big.pellom").replaceWithText (big + "</groove>");
    for (auto* name : { "Broken.pellom", "Big.pellom" })
    {
        dialogs.messages.clear();
        p.getMyPresetMenu();
        EXPECT_FALSE (p.presetLoadHandler (p.presetFiles.indexOf (rig.presets.file (name).getFullPathName())));
        pumpMessages (20);
        EXPECT_EQ (rig.knobValues(), v) << name;
        EXPECT_EQ (p.currentPresetFile, current);
        EXPECT_EQ (dialogs.messages.size(), 1);
    }
}

// As for effect chains: a full disk during an overwrite keeps the old groove file whole.
TEST (GroovePresets, FullDiskDuringAnOverwriteKeepsTheOldFile)
{
    GrooveRig rig;
    DialogRecorder dialogs;
    auto& p = *rig.page;
    p.saveAsFileChosen (rig.presets.file ("Keep"), &p);
    const auto file = rig.presets.file ("Keep.pellom");
    p.knobs[3].setValue (0.9, juce::sendNotificationSync);
    expectFullDiskSaveKeepsTheOldFile (p, file, rig.presets.dir, dialogs);
}

TEST (GroovePresets, ByteOrderMarkIsAccepted)
{
    GrooveRig rig;
    DialogRecorder dialogs;
    auto& p = *rig.page;
    ASSERT_TRUE (rig.presets.file ("Marked.pellom")
                     .replaceWithText (juce::String::fromUTF8 ("\xef\xbb\xbf<groove grv_adj2=\"0.25\" presetname=\"Marked\"/>")));
    p.getMyPresetMenu();
    ASSERT_TRUE (p.presetLoadHandler (0));
    pumpMessages (20);
    EXPECT_TRUE (dialogs.messages.isEmpty()) << dialogs.messages.joinIntoString ("|");
    EXPECT_NEAR (p.knobs[1].getValue(), 0.75, 1e-6);
    EXPECT_EQ (p.presetBar.presetButton.getButtonText(), "Marked");
}
