#include <gtest/gtest.h>
#include "core/PluginProcessor.h"
#include "ProcessorWaits.h"
#include "TestFiles.h"
#include "engine/Vandra_MainEngine.h"
#include "engine/VxMessagePoll.h"
#include "AllocationHook.h"
#include <sys/stat.h>
#include <future>
#include <map>
#include <mutex>
#include <functional>
#include <thread>

namespace
{
float plain (VandraAudioProcessor& p, int index)
{
    float v = -1.0f;
    p.getValueFromValueTree (v, index);
    return v;
}

int indexOf (VandraAudioProcessor& p, const juce::String& id)
{
    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
        if (p.getParamIdAt (i) == id)
            return i;
    return -1;
}

std::unique_ptr<juce::XmlElement> stateOf (VandraAudioProcessor& p)
{
    auto xml = std::make_unique<juce::XmlElement> (p.stateTag);
    p.saveStateToXML (*xml);
    return xml;
}
} // namespace

TEST (StateXml, FreshStateHasEveryAttributeInOrder)
{
    VandraAudioProcessor p;
    const auto state = p.getXmlStateForSaveingPreset();
    EXPECT_EQ (state.getTagName(), "VANDRA");
    ASSERT_EQ (state.getNumAttributes(), 428);
    EXPECT_EQ (state.getAttributeName (0), "pluginVersion");
    EXPECT_DOUBLE_EQ (state.getDoubleAttribute ("pluginVersion"), 1.5);
    EXPECT_EQ (state.getAttributeName (3), "outlock");
    EXPECT_EQ (state.getAttributeName (28), "samplepath");
    EXPECT_EQ (state.getAttributeName (29), "slice1");
    EXPECT_EQ (state.getAttributeName (62), "fxorder");
    EXPECT_EQ (state.getAttributeName (64), "grid_slicestep1");
    EXPECT_EQ (state.getAttributeName (426), "ptrn_snapmidi");
    EXPECT_EQ (state.getAttributeName (427), "lastdir");
    EXPECT_EQ (state.getStringAttribute ("fxorder"), "TB:1 2 3 4 5 6 7");
    EXPECT_TRUE (state.getStringAttribute ("samplepath").isEmpty());
    EXPECT_DOUBLE_EQ (state.getDoubleAttribute ("slice7"), -1.0);
    EXPECT_DOUBLE_EQ (state.getDoubleAttribute ("grid_pitchstep3"), 48.0);
}

TEST (StateXml, FirstLoadRestoresEverythingLaterLoadsKeepLockedOutput)
{
    VandraAudioProcessor source;
    source.setValueToValueTree (291, 4.0f);
    ASSERT_TRUE (pumpUntilChoiceShown (source)); // the switch to pattern 5, which the step below then edits
    source.setValueToValueTree (80, 60.0f);
    source.setValueToValueTree (218, 0.8f);
    source.setValueToValueTree (286, 0.4f);
    source.setValueToValueTree (287, 7.0f);
    source.outLock = true;
    source.lastDir.setValue ("/tmp");
    source.presetName.setValue ("Breaks");
    source.sliceData.slicePoints.setProperty ("slice1", 0.0, nullptr);
    source.sliceData.slicePoints.setProperty ("slice2", 0.25, nullptr);
    source.setGrvStepLockState (3, true);
    const auto xml = stateOf (source);

    VandraAudioProcessor fresh; // within its first second
    fresh.loadStateFromXML (xml.get());
    EXPECT_FLOAT_EQ (plain (fresh, 80), 60.0f);
    EXPECT_NEAR (plain (fresh, 218), 0.8f, 1e-6);
    EXPECT_NEAR (plain (fresh, 286), 0.4f, 1e-6);
    EXPECT_FLOAT_EQ (plain (fresh, 287), 7.0f);
    EXPECT_FLOAT_EQ (plain (fresh, 291), 4.0f);
    EXPECT_TRUE (fresh.outLock.load());
    EXPECT_EQ (fresh.lastDir.toString(), "/tmp");
    EXPECT_EQ (fresh.presetName.toString(), "Breaks");
    EXPECT_DOUBLE_EQ ((double) fresh.sliceData.slicePoints.getProperty ("slice2"), 0.25);
    EXPECT_DOUBLE_EQ ((double) fresh.getGrooveTree().getProperty ("grv_steplock4"), 1.0);
    EXPECT_FALSE (fresh.firstLoad.load());
    EXPECT_EQ (fresh.targetPattern.load(), 4);

    // A later load with the lock on keeps the output section, the lock and the folder.
    VandraAudioProcessor later;
    later.loadStateFromXML (stateOf (later).get()); // ends the first-load window
    later.outLock = true;
    later.setValueToValueTree (287, 2.0f);
    later.lastDir.setValue ("/home");
    later.loadStateFromXML (xml.get());
    EXPECT_FLOAT_EQ (plain (later, 287), 2.0f);
    EXPECT_NEAR (plain (later, 286), 1.0f, 1e-6);
    EXPECT_FLOAT_EQ (plain (later, 80), 60.0f);
    EXPECT_EQ (later.lastDir.toString(), "/home");
}

TEST (StateXml, TagAndMissingAttributes)
{
    VandraAudioProcessor p;
    p.presetName.setValue ("Mine");

    juce::XmlElement other ("fxchain");
    other.setAttribute ("presetName", "Other");
    p.loadStateFromXML (&other);
    EXPECT_EQ (p.presetName.toString(), "Mine");
    p.loadStateFromXML (nullptr);

    p.setValueToValueTree (0, 3.0f);
    p.setValueToValueTree (287, 5.0f);
    p.sliceData.slicePoints.setProperty ("slice5", 0.5, nullptr);
    juce::XmlElement sparse ("vandra");
    sparse.setAttribute ("grid_slicestep2", 4.0);
    p.loadStateFromXML (&sparse);
    EXPECT_EQ (p.presetName.toString(), "Preset");
    EXPECT_DOUBLE_EQ ((double) p.sliceData.slicePoints.getProperty ("slice5"), -1.0);
    EXPECT_EQ (p.fxOrder.toString(), "TB:1 2 3 4 5 6 7");
    EXPECT_FLOAT_EQ (plain (p, 1), 4.0f);
    // A parameter missing from an older or partial state takes its default, not 0.
    EXPECT_FLOAT_EQ (plain (p, 0), 35.0f);
    EXPECT_FLOAT_EQ (plain (p, 16), 1.0f);
    EXPECT_FLOAT_EQ (plain (p, 288), 1.0f);
    EXPECT_FLOAT_EQ (plain (p, 287), 0.0f);
}

TEST (StateXml, DamagedValuesAreClampedOrRefused)
{
    VandraAudioProcessor p;
    auto xml = stateOf (p);
    xml->setAttribute ("grid_pitchstep1", "nan");
    xml->setAttribute ("grid_pitchstep2", "inf");
    xml->setAttribute ("grid_pitchstep3", 5000.0);
    xml->setAttribute ("out_gain", -40.0);
    xml->setAttribute ("slice1", 1.5);
    xml->setAttribute ("slice2", "nan");
    xml->setAttribute ("slice3", 0.5);
    xml->setAttribute ("sliceEnd", 7.0);
    xml->setAttribute ("prevvol", 9.0);
    xml->setAttribute ("miditrig_mode", 77.0);
    p.loadStateFromXML (xml.get());

    EXPECT_FLOAT_EQ (plain (p, 80), 48.0f);
    EXPECT_FLOAT_EQ (plain (p, 81), 48.0f);
    EXPECT_FLOAT_EQ (plain (p, 82), 96.0f);
    EXPECT_FLOAT_EQ (plain (p, 287), 0.0f);
    const auto& points = p.sliceData.slicePoints;
    EXPECT_DOUBLE_EQ ((double) points.getProperty ("slice1"), -1.0);
    EXPECT_DOUBLE_EQ ((double) points.getProperty ("slice2"), -1.0);
    EXPECT_DOUBLE_EQ ((double) points.getProperty ("slice3"), 0.5);
    EXPECT_DOUBLE_EQ ((double) points.getProperty ("sliceEnd"), 1.0);
    EXPECT_FLOAT_EQ (p.getPrevVol(), 1.0f);
    EXPECT_LE ((double) p.getUiStateTree().getProperty ("miditrig_mode"), 2.0);

    // Text that is no state at all leaves everything as it was.
    p.setValueToValueTree (80, 30.0f);
    p.setStateFromText ("<not xml");
    p.setStateFromText ("");
    p.setStateInformation ("garbage", 7);
    EXPECT_FLOAT_EQ (plain (p, 80), 30.0f);
}

TEST (StateXml, PasteMarksNothingEditedAndIsOneUndoStep)
{
    VandraAudioProcessor p;
    pumpMessages (50);
    p.presetName.setValue ("Kit");
    juce::String text;
    VandraAudioProcessor other;
    other.setValueToValueTree (84, 70.0f);
    other.presetName.setValue ("Kit");
    other.getStateAsText (text);
    EXPECT_TRUE (text.startsWith ("<?xml"));

    p.setStateFromText (text);
    // Nothing left that could mark the preset edited or close a step later.
    EXPECT_TRUE (pumpUntilTimersRan (p, { VandraAudioProcessor::timerPresetTweaked, VandraAudioProcessor::timerUndoTransaction }));
    EXPECT_EQ (p.presetName.toString(), "Kit");
    EXPECT_FLOAT_EQ (plain (p, 84), 70.0f);

    p.undo();
    EXPECT_FLOAT_EQ (plain (p, 84), 48.0f);
}

TEST (StateXml, HostChunkRoundTripAndSamplePathRules)
{
    TempFolder tmp;
    const auto wav = tmp.file ("loop.wav");
    ASSERT_TRUE (writeWav (wav, 44100.0, 1, 4410, [] (int, int i) { return std::sin (i * 0.05f) * 0.5f; }));

    VandraAudioProcessor a;
    a.samplePath.setValue (wav.getFullPathName());
    a.setValueToValueTree (100, 0.3f);
    juce::MemoryBlock chunk;
    a.getStateInformation (chunk);

    VandraAudioProcessor b;
    b.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_NEAR (plain (b, 100), 0.3f, 1e-6);
    EXPECT_EQ (b.samplePath.toString(), wav.getFullPathName());
    EXPECT_EQ (b.sampleFolder, tmp.dir.getFullPathName());
    EXPECT_TRUE (pumpUntilTimersRan (b, { VandraAudioProcessor::timerCheckSampleFile })); // the existence check runs 10 ms later

    // A folder, or a file that is not audio, named as the sample is never opened: it is reported as missing.
    for (const auto& bad : { tmp.dir, tmp.file ("notes.txt"), tmp.file ("gone.wav") })
    {
        if (bad.getFileExtension() == ".txt")
            bad.replaceWithText ("hello");
        auto xml = stateOf (b);
        xml->setAttribute ("samplepath", bad.getFullPathName());
        b.sampleMissing = false;
        b.loadStateFromXML (xml.get());
        EXPECT_TRUE (pumpUntilTimersRan (b, { VandraAudioProcessor::timerCheckSampleFile }));
        EXPECT_TRUE (b.sampleMissing.load()) << bad.getFullPathName();
        EXPECT_EQ (b.missingSampleName, bad.getFileName());
    }
}

namespace
{
// Every value a state carries, taken from a processor, to compare two of them.
struct StateSnapshot
{
    explicit StateSnapshot (VandraAudioProcessor& p)
    {
        for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
            params.push_back (plain (p, i));
        for (int k = 0; k < 24; ++k)
            patterns.push_back (p.engine->getSnapTree (k).createXml()->toString());
        for (int n = 1; n <= 32; ++n)
            slices.push_back ((double) p.sliceData.slicePoints.getProperty (SliceData::sliceKey (n)));
        slices.push_back ((double) p.sliceData.slicePoints.getProperty ("sliceEnd"));
        for (auto key : { "monomode", "prevvol", "miditrig_onoff", "miditrig_mode", "detector_onoff", "detector_sens", "footer_panel" })
            keys.push_back ((double) (float) p.getUiStateTree().getProperty (key));
        for (int n = 0; n < p.getGrooveTree().getNumProperties(); ++n)
            keys.push_back ((double) p.getGrooveTree().getProperty (p.getGrooveTree().getPropertyName (n)));
        names = p.presetName.toString() + "|" + p.fxPresetName + "|" + p.groovePresetName + "|" + p.fxOrder.toString()
              + "|" + p.samplePath.toString();
    }
    std::vector<float> params;
    std::vector<juce::String> patterns;
    std::vector<double> slices, keys;
    juce::String names;
};
} // namespace

TEST (StateXml, FreshStateHas24PatternChildren)
{
    VandraAudioProcessor p;
    const auto state = p.getXmlStateForSaveingPreset();
    ASSERT_EQ (state.getNumChildElements(), 24);
    for (auto* child : state.getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "snapstate");
        EXPECT_EQ (child->getNumAttributes(), 6 + 160);
        EXPECT_DOUBLE_EQ (child->getDoubleAttribute ("grid_pitchstep7"), 48.0);
    }
}

TEST (StateXml, RandomisedRoundTripRestoresEverything)
{
    juce::Random rng (1234);
    VandraAudioProcessor a;
    const auto& table = a.getParamProfile();
    for (int k = 0; k < 24; ++k) // every pattern gets its own contents
    {
        auto tree = a.engine->getSnapTree (k);
        for (int n = 0; n < tree.getNumProperties(); ++n)
        {
            const auto id = tree.getPropertyName (n).toString();
            ASSERT_GE (indexOf (a, id), 0) << id;
            const auto range = table.getValRange (indexOf (a, id));
            const auto v = range.snapToLegalValue (range.start + rng.nextFloat() * (range.end - range.start));
            tree.setProperty (tree.getPropertyName (n), (double) v, nullptr);
        }
        a.engine->loadSnapStateFromValueTree (k, tree);
    }
    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
    {
        const auto range = table.getValRange (i);
        a.setValueToValueTree (i, range.snapToLegalValue (range.start + rng.nextFloat() * (range.end - range.start)));
    }
    a.setValueToValueTree (Vandra_ParamProfile::idxPatternSnap, 0.0f); // the parameters above are pattern 0's
    for (int n = 1; n <= 12; ++n)
        a.sliceData.slicePoints.setProperty (SliceData::sliceKey (n), (n - 1) / 12.0, nullptr);
    a.sliceData.slicePoints.setProperty ("sliceEnd", 0.9, nullptr);
    a.setMonoMode (false);
    a.setMidiTrigOnOff (1.0f);
    a.setMidiTrigMode (2.0f);
    a.setDetOnOff (1.0f);
    a.setDetSens (0.25f);
    a.setFooterPanelState (2.0f);
    a.setPrevVol (0.5f);
    a.setGrvRndRangeVal (0.75f);
    a.setGrvStepLockState (6, true);
    a.fxOrderChanged ("TB:7 6 5 4 3 2 1");
    a.presetName.setValue ("Round Trip");
    a.fxPresetName = "Chain A";
    a.groovePresetName = "Swing B";

    juce::MemoryBlock chunk;
    a.getStateInformation (chunk);
    VandraAudioProcessor b;
    b.setStateInformation (chunk.getData(), (int) chunk.getSize());

    const StateSnapshot sa (a), sb (b);
    for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
        EXPECT_NEAR (sb.params[(size_t) i], sa.params[(size_t) i], 1e-5) << a.getParamIdAt (i);
    for (int k = 0; k < 24; ++k)
    {
        auto ta = juce::parseXML (sa.patterns[(size_t) k]), tb = juce::parseXML (sb.patterns[(size_t) k]);
        ASSERT_EQ (ta->getNumAttributes(), tb->getNumAttributes());
        for (int n = 0; n < ta->getNumAttributes(); ++n)
            EXPECT_NEAR (tb->getDoubleAttribute (ta->getAttributeName (n)), ta->getAttributeValue (n).getDoubleValue(), 1e-6)
                << "pattern " << k << " " << ta->getAttributeName (n);
    }
    for (size_t n = 0; n < sa.slices.size(); ++n)
        EXPECT_NEAR (sb.slices[n], sa.slices[n], 1e-12) << n;
    EXPECT_EQ (sb.keys, sa.keys);
    EXPECT_EQ (sb.names, sa.names);
    EXPECT_FALSE (b.engine->getMonoMode());
    EXPECT_TRUE (b.midiTrigOn.load());
    EXPECT_EQ (b.engine->midiTrig.trigMode.load(), 2);
}

TEST (StateXml, DamagedStatesLoadSafely)
{
    TempFolder tmp;
    const auto fifo = tmp.file ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    VandraAudioProcessor source;
    const auto good = stateOf (source)->toString();

    using Mutate = std::function<void (juce::XmlElement&)>;
    const std::vector<std::pair<const char*, Mutate>> damaged = {
        { "children out of range", [] (juce::XmlElement& x) {
              for (auto* c : x.getChildIterator())
              {
                  c->setAttribute ("grid_sdivstep1", 9.0);
                  c->setAttribute ("grid_wavestep2", 500.0);
                  c->setAttribute ("seq_size", 40.0);
                  c->setAttribute ("seq_dir", -7.0);
                  c->setAttribute ("grid_pitchstep3", "nan");
                  c->setAttribute ("grid_volstep4", 1e30);
              } } },
        { "NaN slice points", [] (juce::XmlElement& x) { x.setAttribute ("slice1", "nan"); x.setAttribute ("sliceEnd", "-inf"); } },
        { "bad effect order", [] (juce::XmlElement& x) { x.setAttribute ("fxorder", "TB:1 1 1 9 -3 2 2 5 5 5 5 5"); } },
        { "sample path is a folder", [&] (juce::XmlElement& x) { x.setAttribute ("samplepath", tmp.dir.getFullPathName()); } },
        { "sample path is a FIFO", [&] (juce::XmlElement& x) { x.setAttribute ("samplepath", fifo.getFullPathName()); } },
        { "sample path is missing", [&] (juce::XmlElement& x) { x.setAttribute ("samplepath", tmp.file ("gone.wav").getFullPathName()); } },
        { "sample path is a device", [] (juce::XmlElement& x) { x.setAttribute ("samplepath", "/dev/zero"); } },
        { "10 MB attribute", [] (juce::XmlElement& x) { x.setAttribute ("presetName", juce::String::repeatedString ("x", 10 * 1024 * 1024)); } },
        { "children with other tags", [] (juce::XmlElement& x) { for (auto* c : x.getChildIterator()) c->setTagName ("junk"); } },
        { "more than 24 children", [] (juce::XmlElement& x) { for (int i = 0; i < 30; ++i) x.createNewChildElement ("snapstate"); } },
    };

    auto renderIsFinite = [] (VandraAudioProcessor& p) {
        p.prepareToPlay (44100.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int b = 0; b < 20; ++b)
        {
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        return false;
        }
        return true;
    };

    for (const auto& [what, mutate] : damaged)
    {
        SCOPED_TRACE (what);
        auto xml = juce::parseXML (good);
        ASSERT_NE (xml, nullptr);
        mutate (*xml);
        VandraAudioProcessor p;
        p.loadStateFromXML (xml.get());
        // The existence check of the sample has run (a FIFO or a device must not block it).
        EXPECT_TRUE (pumpUntilTimersRan (p, { VandraAudioProcessor::timerCheckSampleFile }));
        EXPECT_TRUE (renderIsFinite (p));
        for (int k = 0; k < 24; ++k)
        {
            auto tree = p.engine->getSnapTree (k);
            EXPECT_LE ((double) tree.getProperty ("grid_sdivstep1"), 7.0);
            EXPECT_LE ((double) tree.getProperty ("grid_wavestep2"), 51.0);
            EXPECT_LE ((double) tree.getProperty ("seq_size"), 15.0);
        }
    }

    // Not XML at all, or cut short: nothing is loaded, nothing breaks.
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    juce::Random rng (99);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        static_cast<char*> (noise.getData())[i] = (char) rng.nextInt (256);
    VandraAudioProcessor p;
    p.setValueToValueTree (80, 20.0f);
    p.setStateInformation (chunk.getData(), (int) chunk.getSize() / 2);
    p.setStateInformation (noise.getData(), (int) noise.getSize());
    p.setStateFromText (good.substring (0, good.length() / 2));
    EXPECT_FLOAT_EQ (plain (p, 80), 20.0f);
    EXPECT_TRUE (renderIsFinite (p));
}

TEST (StateXml, LoadWinsOverChangesMadeJustBeforeIt)
{
    // Host automation on the audio thread leaves a pattern switch and tree writes waiting for the message
    // thread; a state set right after must be what stays, in the parameters and in the stored patterns.
    VandraAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    pumpMessages (30);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto before = stateOf (p);

    juce::Random r (3);
    std::thread audio ([&] {
        for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
            if (auto* param = p.getParameterAt (i))
                param->setValueNotifyingHost (r.nextFloat());
    });
    audio.join();

    p.setStateInformation (saved.getData(), (int) saved.getSize());
    auto expectState = [&] (const char* when) {
        const auto now = stateOf (p);
        int wrong = 0;
        for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
        {
            const auto id = p.getParamIdAt (i);
            if (std::abs (now->getDoubleAttribute (id) - before->getDoubleAttribute (id)) > 1e-4 && ++wrong < 5)
                ADD_FAILURE() << when << ": " << id << " " << now->getDoubleAttribute (id) << " instead of "
                              << before->getDoubleAttribute (id);
        }
        for (int k = 0; k < 24; ++k)
        {
            const auto* a = now->getChildElement (k);
            const auto* b = before->getChildElement (k);
            ASSERT_TRUE (a != nullptr && b != nullptr);
            for (int i = 0; i < b->getNumAttributes(); ++i)
                if (std::abs (a->getDoubleAttribute (b->getAttributeName (i)) - b->getAttributeValue (i).getDoubleValue()) > 1e-4
                    && ++wrong < 5)
                    ADD_FAILURE() << when << ": pattern " << k + 1 << " " << b->getAttributeName (i) << " "
                                  << a->getStringAttribute (b->getAttributeName (i)) << " instead of " << b->getAttributeValue (i);
        }
    };
    expectState ("at once");
    for (int b = 0; b < 10; ++b)
    {
        pumpMessages (10);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }
    // Whatever the automation left waiting has run.
    EXPECT_TRUE (pumpUntilQuiet (p));
    expectState ("later");
}

TEST (StateXml, ChainPlacementAfterAReloadMadeOnAnotherPatternFollowsTheSpeed)
{
    // The speed set while pattern 6 is shown is stored in pattern 6's tree, not pattern 1's; after a reload
    // the chainer must still place itself with the speed the clock runs at.
    VandraAudioProcessor a;
    auto set = [] (VandraAudioProcessor& p, const char* id, float v) {
        auto* param = p.getValueTreeState().getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (v));
    };
    set (a, "ptrn_snap", 5.0f);
    ASSERT_TRUE (pumpUntilChoiceShown (a)); // the switch
    set (a, "seq_spd", 1.0f);
    set (a, "ptrn_chn_onoff", 1.0f);
    juce::MemoryBlock chunk;
    a.getStateInformation (chunk);

    VandraAudioProcessor b;
    b.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (pumpUntilChoiceShown (b));
    ASSERT_EQ (b.engine->trigSeq.getSpeed(), 1);
    // Pattern 1's record keeps the speed its own tree holds.
    EXPECT_EQ ((int) b.engine->stepData.getPattern (0).speed, 0);

    // At beat 10 with half-beat steps: 20 steps into the song, chain step 2 (16 steps each), 4 steps in.
    auto& seq = b.engine->trigSeq;
    seq.chainerSyncToHostSongPos (10.0);
    EXPECT_EQ (seq.getChainer().getPosition(), 1);
    EXPECT_EQ (seq.getChainer().getStepCounter(), 4);
}

namespace
{
// A processor whose 24 stored patterns all differ in their slice and pitch steps, pattern 1 shown.
struct DistinctPatterns
{
    DistinctPatterns()
    {
        p.prepareToPlay (48000.0, 512);
        juce::XmlElement state (p.stateTag);
        p.saveStateToXML (state);
        state.deleteAllChildElements();
        for (int k = 0; k < 24; ++k)
        {
            auto* pattern = state.createNewChildElement ("snapstate");
            for (int n = 1; n <= 16; ++n)
            {
                pattern->setAttribute ("grid_slicestep" + juce::String (n), sliceOf (k, n - 1));
                pattern->setAttribute ("grid_pitchstep" + juce::String (n), 30 + (k + n) % 40);
            }
        }
        for (int n = 1; n <= 16; ++n)
            state.setAttribute ("grid_slicestep" + juce::String (n), sliceOf (0, n - 1));
        p.loadStateFromXML (&state);
        pumpMessages (50);
    }

    static int sliceOf (int pattern, int step) { return (pattern * 5 + step * 3) % 32; }

    // Asks for pattern `k` from the host's audio thread: by automation, or by a MIDI note with selection on.
    void chooseOnAudioThread (int k, bool byMidi)
    {
        std::thread audio ([this, k, byMidi] {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            if (byMidi)
                midi.addEvent (juce::MidiMessage::noteOn (1, 24 + k, (juce::uint8) 100), 0);
            else if (auto* param = p.getParameterAt (Vandra_ParamProfile::idxPatternSnap))
                param->setValueNotifyingHost (param->convertTo0to1 ((float) k));
            p.processBlock (buffer, midi);
        });
        audio.join();
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& chunk)
    {
        return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    }

    VandraAudioProcessor p;
};
} // namespace

// A switch still waiting for the message thread when the host saves: the state holds the new pattern's index
// and steps. A save on the message thread applies the switch first, so the parameters show them at once; a
// save on a host thread leaves the switch to the message thread, which shows them soon after.
TEST (StateXml, SaveAppliesAPatternSwitchStillWaiting)
{
    struct Case
    {
        const char* name;
        bool byMidi, fromHostThread;
    };
    const Case cases[] = {
        { "automation, saved on the message thread", false, false },
        { "automation, saved on a host thread", false, true },
        { "MIDI note, saved on the message thread", true, false },
        { "MIDI note, saved on a host thread", true, true },
    };
    for (const auto& c : cases)
    {
        DistinctPatterns d;
        auto& p = d.p;
        p.setValueToValueTree (Vandra_ParamProfile::idxPatternSnapMidi, c.byMidi ? 1.0f : 0.0f);
        for (const int pattern : { 6, 13, 2 })
        {
            d.chooseOnAudioThread (pattern, c.byMidi);

            juce::MemoryBlock saved;
            if (c.fromHostThread)
            {
                std::atomic<bool> done { false };
                std::thread host ([&] {
                    p.getStateInformation (saved);
                    done = true;
                });
                EXPECT_TRUE (pumpUntil ([&] { return done.load(); }));
                host.join();
            }
            else
            {
                p.getStateInformation (saved);
            }

            const auto state = d.parse (saved);
            ASSERT_NE (state, nullptr) << c.name;
            EXPECT_EQ (state->getIntAttribute ("ptrn_snap"), pattern) << c.name;
            auto expectSteps = [&] (const char* when, bool parametersToo) {
                int wrong = 0;
                for (int s = 0; s < 16; ++s)
                {
                    const auto id = "grid_slicestep" + juce::String (s + 1);
                    const int index = Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, s);
                    if ((state->getIntAttribute (id) != DistinctPatterns::sliceOf (pattern, s)
                         || (parametersToo && plain (p, index) != (float) DistinctPatterns::sliceOf (pattern, s)))
                        && ++wrong <= 3)
                        ADD_FAILURE() << c.name << ", pattern " << pattern + 1 << ", " << when << ": " << id << " saved "
                                      << state->getIntAttribute (id) << ", parameter " << plain (p, index)
                                      << ", stored " << DistinctPatterns::sliceOf (pattern, s);
                }
            };
            expectSteps ("at once", ! c.fromHostThread);
            EXPECT_TRUE (pumpUntilChoiceShown (p));
            expectSteps ("after the save", true);
        }
    }
}

// A save from a host thread while the message thread waits for that very thread (a host holding its UI thread
// for the save) returns once its bound for the waiting switch has run out, with the state the switch will leave:
// the new pattern's index and its steps. The switch follows once the message thread is free again.
TEST (StateXml, SaveFromAHostThreadReturnsWhileTheMessageThreadWaitsForIt)
{
    DistinctPatterns d;
    auto& p = d.p;
    d.chooseOnAudioThread (9, false);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    auto save = std::async (std::launch::async, [&p] {
        juce::MemoryBlock m;
        p.getStateInformation (m);
        return m;
    });
    // This (the message) thread does nothing but wait for the saving thread.
    const bool returned = save.wait_for (std::chrono::seconds (15)) == std::future_status::ready;
    EXPECT_TRUE (returned) << "the save waited for the message thread that was waiting for it";
    if (! returned)
        pumpUntil ([&] { return save.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 60000);
    const auto saved = save.get();
    RecordProperty ("saveMs", (int) (juce::Time::getMillisecondCounterHiRes() - started));

    const auto state = d.parse (saved);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getIntAttribute ("ptrn_snap"), 9);
    EXPECT_EQ (state->getNumChildElements(), 24);
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (state->getIntAttribute ("grid_slicestep" + juce::String (s + 1)), DistinctPatterns::sliceOf (9, s)) << s;

    // Free again, the message thread applies the switch and drops the save it was handed.
    EXPECT_TRUE (pumpUntilChoiceShown (p));
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (plain (p, Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, s)),
                   (float) DistinctPatterns::sliceOf (9, s)) << s;
}

namespace
{
// A host's parameter callback that, on the message thread (where the plug-in tells the host at once), blocks
// for `blockMs` the first time: as a host whose callback waits for a lock its saving thread holds.
struct BlockingHost : juce::AudioProcessorListener
{
    explicit BlockingHost (int ms) : blockMs (ms) {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            return;
        ++inside;
        if (! blocked.exchange (true))
            juce::Thread::sleep (blockMs);
        --inside;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    const int blockMs;
    std::atomic<int> inside { 0 };
    std::atomic<bool> blocked { false };
};

// The steps a state holds are those of the pattern it names.
void expectWhole (const juce::XmlElement& state, const juce::String& what)
{
    const int pattern = state.getIntAttribute ("ptrn_snap");
    int wrong = 0;
    for (int s = 0; s < 16; ++s)
    {
        const auto id = "grid_slicestep" + juce::String (s + 1);
        if (state.getIntAttribute (id) != DistinctPatterns::sliceOf (pattern, s) && ++wrong <= 2)
            ADD_FAILURE() << what << ": pattern " << pattern + 1 << " saved with " << id << " = "
                          << state.getIntAttribute (id) << ", its own is " << DistinctPatterns::sliceOf (pattern, s);
    }
}
} // namespace

// A save from a host thread with a switch still waiting, where the host's parameter callback blocks for 2.5 s on
// the message thread when the switch tells it, and the instance deleted by the host right after: the save gives
// the switch only its bounded chance, so it returns whether or not the switch has ended, the delete is safe once
// the message thread has finished what it was doing, and the state is whole.
TEST (StateXml, ASaveFromAHostThreadWaitsOnlyItsBoundAndIsWhole)
{
    auto d = std::make_unique<DistinctPatterns>();
    BlockingHost host (2500);
    d->p.addListener (&host);
    d->chooseOnAudioThread (9, false);

    juce::MemoryBlock saved;
    std::atomic<bool> returned { false };
    juce::WaitableEvent messageThreadStopped;
    std::thread hostThread ([&] {
        d->p.getStateInformation (saved);
        returned = true;
        messageThreadStopped.wait (20000);
        d->p.removeListener (&host);
        d.reset();
    });
    // The message thread runs until the save has returned (it finishes the message it is in first), then
    // leaves the instance alone while the host deletes it.
    EXPECT_TRUE (pumpUntil ([&] { return returned.load(); }, 20000));
    messageThreadStopped.signal();
    hostThread.join();

    const auto state = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getIntAttribute ("ptrn_snap"), 9);
    expectWhole (*state, "blocking host");
}

// Thirty instances saved and loaded from a host thread while the message thread is held for good (it waits for
// that thread and runs nothing), and while it polls every millisecond beside eight busy threads: a load never
// waits for the message thread and a save at most its bound for the waiting switch, so each set costs little
// more than its own work (a benchmark measures it; the limit here is loose). Each state is whole (a switch was
// waiting in every instance) and each load takes at once.
TEST (StateXml, SavesAndLoadsFromAHostThreadNeverWaitLongForTheMessageThread)
{
    constexpr int count = 30;
    std::vector<std::unique_ptr<DistinctPatterns>> instances;
    for (int i = 0; i < count; ++i)
    {
        instances.push_back (std::make_unique<DistinctPatterns>());
        instances.back()->p.setValueToValueTree (Vandra_ParamProfile::idxPatternSnapMidi, i % 2 == 1 ? 1.0f : 0.0f);
    }
    auto patternFor = [] (int i, int round) { return (i * 5 + 3 + round) % 24; };
    std::vector<juce::MemoryBlock> saved ((size_t) count);
    enum class MessageThread { free, held, pollingBesideBusyThreads };

    // Each round: a switch waits in every instance (parked for the message thread's poll), then the host thread
    // saves each instance, moves a step, and loads the state back.
    auto round = [&] (int r, MessageThread mode) {
        for (int i = 0; i < count; ++i)
            instances[(size_t) i]->chooseOnAudioThread (patternFor (i, r), i % 2 == 1);
        std::atomic<bool> stopBusy { false };
        std::vector<std::thread> busy;
        if (mode == MessageThread::pollingBesideBusyThreads)
            for (int t = 0; t < 8; ++t)
                busy.emplace_back ([&stopBusy] {
                    volatile double x = 1.0;
                    while (! stopBusy.load())
                        x = x * 1.0000001 + 1e-9;
                });

        const auto started = juce::Time::getMillisecondCounterHiRes();
        auto work = std::async (std::launch::async, [&] {
            for (int i = 0; i < count; ++i)
            {
                auto& p = instances[(size_t) i]->p;
                p.getStateInformation (saved[(size_t) i]);
                if (auto* step = p.getParameterAt (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, 0)))
                    step->setValueNotifyingHost (step->convertTo0to1 (31.0f));
                p.setStateInformation (saved[(size_t) i].getData(), (int) saved[(size_t) i].getSize());
            }
            return juce::Time::getMillisecondCounterHiRes();
        });
        auto finished = [&] { return work.wait_for (std::chrono::seconds (0)) == std::future_status::ready; };
        if (mode == MessageThread::held)
            EXPECT_TRUE (work.wait_for (std::chrono::seconds (60)) == std::future_status::ready)
                << "a state call waited for the held message thread";
        else
            while (! finished())
                pumpMessages (mode == MessageThread::free ? 10 : 1);
        const auto elapsed = work.get() - started;
        stopBusy = true;
        for (auto& t : busy)
            t.join();

        for (int i = 0; i < count; ++i)
        {
            const auto state = juce::AudioProcessor::getXmlFromBinary (saved[(size_t) i].getData(), (int) saved[(size_t) i].getSize());
            if (state == nullptr)
            {
                ADD_FAILURE() << i << ": no state";
                continue;
            }
            EXPECT_EQ (state->getIntAttribute ("ptrn_snap"), patternFor (i, r)) << i;
            expectWhole (*state, "instance " + juce::String (i));
            EXPECT_EQ (plain (instances[(size_t) i]->p, Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, 0)),
                       (float) DistinctPatterns::sliceOf (patternFor (i, r), 0)) << i;
        }
        pumpMessages (100);
        return elapsed;
    };

    const auto free = round (0, MessageThread::free);
    const auto held = round (1, MessageThread::held);
    const auto polling = round (2, MessageThread::pollingBesideBusyThreads);
    RecordProperty ("freeMs", (int) free);
    RecordProperty ("heldMs", (int) held);
    RecordProperty ("pollingMs", (int) polling);
    // How long they take is the benchmark's to measure; a call that waited for the message thread would not have
    // returned in the held round at all.
}

// Saves and loads from a host thread while the message thread is busy for longer than any wait: decoding a long
// sample, switching patterns for a host whose parameter callback is slow, painting the open editor. No call
// waits for that work, none reads the model while the message thread changes it (ThreadSanitizer), and every
// state is whole.
TEST (StateXml, SavesAndLoadsFromAHostThreadWhileTheMessageThreadIsBusy)
{
    TempFolder folder;
    const auto wav = folder.file ("long.wav");
    ASSERT_TRUE (writeWav (wav, 48000.0, 2, 48000 * 30, [] (int, int i) { return 0.3f * std::sin (0.01f * (float) i); }));

    DistinctPatterns d;
    auto& p = d.p;
    // Every switch tells the host of its first step, and this host takes its time to answer.
    struct SlowHost : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            if (index == 0 && juce::MessageManager::getInstance()->isThisTheMessageThread())
                juce::Thread::sleep (300);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } host;
    p.addListener (&host);
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);

    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };
    std::thread hostThread ([&] {
        while (! stop)
        {
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            if (const auto state = d.parse (saved))
                expectWhole (*state, "round " + juce::String (rounds.load()));
            else
                ADD_FAILURE() << "no state";
            p.setStateInformation (saved.getData(), (int) saved.getSize());
            ++rounds;
        }
    });

    for (int k = 0; k < 3; ++k)
    {
        EXPECT_TRUE (p.loadingNewSample (wav));
        d.chooseOnAudioThread ((k * 7 + 2) % 24, false);
        pumpMessages (400);
        for (int frame = 0; frame < 4; ++frame)
        {
            editor->setSize (700 + 60 * frame, 440 + 38 * frame);
            (void) editor->createComponentSnapshot (editor->getLocalBounds());
            pumpMessages (10);
        }
    }
    stop = true;
    while (rounds.load() == 0 || ! pumpUntil ([&] { return true; }))
        pumpMessages (10);
    hostThread.join();
    EXPECT_GT (rounds.load(), 2);

    editor.reset();
    p.removeListener (&host);
    pumpMessages (50);
}

// A save tells the host nothing: after the host automated step values, the pattern choice and other
// parameters, and after the plug-in's own switch has told it the stored steps, neither a save on the message
// thread nor one on a host thread sends a value or a gesture.
TEST (StateXml, SaveTellsTheHostNothing)
{
    DistinctPatterns d;
    auto& p = d.p;
    struct CountingHost : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++edits; }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::atomic<int> edits { 0 }, gestures { 0 };
    } host;

    const int step = Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, 0);
    auto* stepParam = p.getParameterAt (step);
    auto* patternParam = p.getParameterAt (Vandra_ParamProfile::idxPatternSnap);
    auto* gain = p.getParameterAt (Vandra_ParamProfile::idxOutGain);
    ASSERT_NE (stepParam, nullptr);
    ASSERT_NE (patternParam, nullptr);
    ASSERT_NE (gain, nullptr);

    struct Case
    {
        const char* name;
        bool fromHostThread, fromAudioThread;
    };
    const Case cases[] = { { "UI thread, saved on the message thread", false, false },
                           { "UI thread, saved on a host thread", true, false },
                           { "audio thread, saved on the message thread", false, true },
                           { "audio thread, saved on a host thread", true, true } };
    int round = 0;
    for (const auto& c : cases)
    {
        // The host moves a step, chooses another pattern (the switch tells the host its steps), then moves the
        // step and other values again.
        auto automate = [&] (auto&& body) {
            if (c.fromAudioThread)
                std::thread (body).join();
            else
                body();
        };
        automate ([&] { stepParam->setValueNotifyingHost (stepParam->convertTo0to1 (7.0f)); });
        automate ([&] { patternParam->setValueNotifyingHost (patternParam->convertTo0to1 ((float) (3 + round))); });
        ASSERT_TRUE (pumpUntilChoiceShown (p)) << c.name;
        automate ([&] {
            stepParam->setValueNotifyingHost (stepParam->convertTo0to1 (11.0f + (float) round));
            gain->setValueNotifyingHost (0.3f + 0.1f * (float) round);
        });
        ASSERT_TRUE (pumpUntilQuiet (p)) << c.name; // the switch has told the host before it listens
        ++round;

        p.addListener (&host);
        juce::MemoryBlock saved;
        if (c.fromHostThread)
            std::thread ([&] { p.getStateInformation (saved); }).join();
        else
            p.getStateInformation (saved);
        EXPECT_TRUE (pumpUntilQuiet (p)) << c.name; // what the save left to the message thread has run
        p.removeListener (&host);

        EXPECT_EQ (host.edits.load(), 0) << c.name;
        EXPECT_EQ (host.gestures.load(), 0) << c.name;
        const auto state = d.parse (saved);
        ASSERT_NE (state, nullptr) << c.name;
        EXPECT_EQ (state->getIntAttribute ("grid_slicestep1"), 11 + round - 1) << c.name;
        host.edits = 0;
        host.gestures = 0;
    }
}

// Saves from a host thread while another host thread keeps choosing patterns (and the message thread switches
// to them): every state names one pattern and holds that pattern's own steps, never the index read after the
// choice with the steps from before it.
TEST (StateXml, EverySaveIsWholeWhileAnotherThreadChoosesPatterns)
{
    DistinctPatterns d;
    auto& p = d.p;
    auto* patternParam = p.getParameterAt (Vandra_ParamProfile::idxPatternSnap);
    ASSERT_NE (patternParam, nullptr);

    std::atomic<bool> stop { false };
    std::thread chooser ([&] {
        juce::Random r (77);
        while (! stop)
        {
            patternParam->setValueNotifyingHost (patternParam->convertTo0to1 ((float) r.nextInt (24)));
            std::this_thread::sleep_for (std::chrono::microseconds (r.nextInt (400)));
        }
    });
    std::atomic<int> saves { 0 };
    std::thread saver ([&] {
        for (int i = 0; i < 400; ++i)
        {
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            if (const auto state = d.parse (saved))
                expectWhole (*state, "save " + juce::String (i));
            else
                ADD_FAILURE() << "no state";
            ++saves;
        }
    });
    pumpUntil ([&] { return saves.load() == 400; }, 120000);
    saver.join();
    stop = true;
    chooser.join();
    pumpMessages (50);
}

// A host that hands its queued values over on its own thread just before it saves, in parameter order: a step,
// the pattern choice, then a step after it. The save holds each step in the pattern it went to (the first in the
// pattern shown before, the second in the pattern chosen), names the pattern chosen with its steps as the
// waiting switch will show them, and loading it back gives the parameters those steps.
TEST (StateXml, AHostThreadSaveHoldsEveryStepInThePatternItWentTo)
{
    DistinctPatterns d;
    auto& p = d.p;
    auto* first = p.getParameterAt (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, 0));
    auto* second = p.getParameterAt (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, 1));
    auto* patternParam = p.getParameterAt (Vandra_ParamProfile::idxPatternSnap);
    ASSERT_TRUE (first != nullptr && second != nullptr && patternParam != nullptr);

    juce::MemoryBlock saved;
    float firstAfterLoad = -1.0f, secondAfterLoad = -1.0f;
    std::thread host ([&] {
        first->setValueNotifyingHost (first->convertTo0to1 (17.0f));
        patternParam->setValueNotifyingHost (patternParam->convertTo0to1 (8.0f));
        second->setValueNotifyingHost (second->convertTo0to1 (19.0f));
        p.getStateInformation (saved);
        p.setStateInformation (saved.getData(), (int) saved.getSize());
        firstAfterLoad = first->convertFrom0to1 (first->getValue());
        secondAfterLoad = second->convertFrom0to1 (second->getValue());
    });
    host.join(); // the message thread runs nothing meanwhile

    const auto state = d.parse (saved);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getIntAttribute ("ptrn_snap"), 8);
    EXPECT_EQ (state->getIntAttribute ("grid_slicestep1"), DistinctPatterns::sliceOf (8, 0));
    EXPECT_EQ (state->getIntAttribute ("grid_slicestep2"), 19);
    ASSERT_EQ (state->getNumChildElements(), 24);
    EXPECT_EQ (state->getChildElement (0)->getIntAttribute ("grid_slicestep1"), 17);
    EXPECT_EQ (state->getChildElement (0)->getIntAttribute ("grid_slicestep2"), DistinctPatterns::sliceOf (0, 1));
    EXPECT_EQ (state->getChildElement (8)->getIntAttribute ("grid_slicestep1"), DistinctPatterns::sliceOf (8, 0));
    EXPECT_EQ (state->getChildElement (8)->getIntAttribute ("grid_slicestep2"), 19);
    EXPECT_EQ (firstAfterLoad, (float) DistinctPatterns::sliceOf (8, 0));
    EXPECT_EQ (secondAfterLoad, 19.0f);

    // Pattern 1 keeps the step the host gave it.
    ASSERT_TRUE (pumpUntilChoiceShown (p));
    d.chooseOnAudioThread (0, false);
    EXPECT_TRUE (pumpUntilChoiceShown (p));
    EXPECT_EQ (plain (p, Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, 0)), 17.0f);
}

// A host builds an instance on its own thread while the message thread is in the middle of its poll of the
// instances it has (one of them slow): the build never waits for that poll, and the new instance is polled
// from the next poll on.
TEST (StateXml, BuildingOnAHostThreadNeverWaitsForThePoll)
{
    VandraAudioProcessor first;
    pumpMessages (50);
    struct SlowClient : VxMessagePoll::Client
    {
        void pollMessageThread() override
        {
            if (done)
                return;
            inside = true;
            releasedByTheBuild = built.wait (10000);
            done = true;
        }
        juce::WaitableEvent built;
        std::atomic<bool> inside { false }, done { false }, releasedByTheBuild { false };
    } slow;
    slow.startPolling();

    std::unique_ptr<VandraAudioProcessor> second;
    std::thread host ([&] {
        for (int i = 0; i < 2000 && ! slow.inside.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        second = std::make_unique<VandraAudioProcessor>();
        slow.built.signal();
    });
    EXPECT_TRUE (pumpUntil ([&] { return slow.done.load(); }, 20000));
    host.join();
    slow.stopPolling();
    EXPECT_TRUE (slow.inside.load());
    EXPECT_TRUE (slow.releasedByTheBuild.load()) << "the build waited for the poll in progress";

    // Polled now: a timer asked for from another thread starts.
    ASSERT_NE (second, nullptr);
    std::thread ([&] { second->requestTimer (VandraAudioProcessor::timerGuiRefresh, 5000); }).join();
    EXPECT_TRUE (pumpUntil ([&] { return second->isTimerRunning (VandraAudioProcessor::timerGuiRefresh); }));
    second.reset();
}

namespace
{
// Longer under the sanitizers or by hand (VANDRA_HOSTED_SOAK_SECONDS), short in the everyday run.
double soakSeconds (double fallback)
{
    if (const char* text = std::getenv ("VANDRA_HOSTED_SOAK_SECONDS"))
        if (const auto s = juce::String (text).getDoubleValue(); s > 0.0)
            return s;
    return fallback;
}
} // namespace

// The host sets a step while pattern S shows, chooses pattern T, sets the same step again and saves on its own
// thread: each value is in its own pattern. With the message thread held the save's wait for the choice runs
// out; with it free the save comes 0-12 ms after the last step, before or after the message thread's poll.
TEST (StateXml, AHostThreadSaveHoldsAStepSetBeforeAnotherChoiceInItsPattern)
{
    DistinctPatterns d;
    auto& p = d.p;
    auto* step = p.getParameterAt (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, 0));
    auto* patternParam = p.getParameterAt (Vandra_ParamProfile::idxPatternSnap);
    ASSERT_TRUE (step != nullptr && patternParam != nullptr);

    juce::Random r (5);
    int shown = 0;
    for (const bool held : { true, false })
    {
        int lost = 0;
        for (int round = 0; round < 30; ++round)
        {
            const int from = shown, to = (from + 1 + r.nextInt (23)) % 24;
            // Slices 32-35 are in no pattern, so each value tells where it went.
            const int x = 32 + r.nextInt (4), y = 32 + (x - 32 + 1 + r.nextInt (3)) % 4;
            const int gapMs = held ? 0 : r.nextInt (13);
            juce::MemoryBlock saved;
            std::atomic<bool> done { false };
            std::thread host ([&] {
                step->setValueNotifyingHost (step->convertTo0to1 ((float) x));
                patternParam->setValueNotifyingHost (patternParam->convertTo0to1 ((float) to));
                step->setValueNotifyingHost (step->convertTo0to1 ((float) y));
                std::this_thread::sleep_for (std::chrono::milliseconds (gapMs));
                p.getStateInformation (saved);
                done = true;
            });
            if (! held)
                EXPECT_TRUE (pumpUntil ([&] { return done.load(); }, 20000));
            host.join();

            const auto state = d.parse (saved);
            ASSERT_NE (state, nullptr);
            ASSERT_EQ (state->getNumChildElements(), 24);
            const auto where = juce::String (held ? "held" : "free") + ", round " + juce::String (round) + ", "
                               + juce::String (from + 1) + " to " + juce::String (to + 1) + ", gap "
                               + juce::String (gapMs) + " ms";
            const int inFrom = state->getChildElement (from)->getIntAttribute ("grid_slicestep1");
            const int inTo = state->getChildElement (to)->getIntAttribute ("grid_slicestep1");
            if ((inFrom != x || inTo != y) && ++lost <= 3)
                ADD_FAILURE() << where << ": pattern " << from + 1 << " holds " << inFrom << " (set " << x << "), pattern "
                              << to + 1 << " holds " << inTo << " (set " << y << ")";
            EXPECT_EQ (state->getIntAttribute ("ptrn_snap"), to) << where;
            EXPECT_EQ (state->getIntAttribute ("grid_slicestep1"), y) << where;
            ASSERT_TRUE (pumpUntilChoiceShown (p)) << where;
            shown = to;
        }
        EXPECT_EQ (lost, 0) << (held ? "message thread held" : "message thread free") << ": rounds that lost a step, of 30";
    }
}

// While the message thread rewrites the whole state (a load, a paste, an undo step), a host-thread save writes
// the state as it was when the rewrite began: whole, with the parameter values of that moment, among them one the
// host set just before, which changed nothing but a parameter.
TEST (StateXml, AHostThreadSaveDuringAWholeRewriteHoldsTheValuesItBegan)
{
    enum class Rewrite { load, paste, undo };
    for (const auto rewrite : { Rewrite::load, Rewrite::paste, Rewrite::undo })
    {
        const char* name = rewrite == Rewrite::load ? "load" : rewrite == Rewrite::paste ? "paste" : "undo step";
        DistinctPatterns d;
        auto& p = d.p;
        auto* gain = p.getParameterAt (Vandra_ParamProfile::idxOutGain);
        ASSERT_NE (gain, nullptr);

        // The document the load or paste brings: another name, another gain, another pattern with its steps.
        auto other = stateOf (p);
        other->setAttribute ("presetName", "Other");
        other->setAttribute ("out_gain", gain->convertFrom0to1 (0.1f));
        other->setAttribute ("ptrn_snap", 5);
        for (int s = 0; s < 16; ++s)
            other->setAttribute ("grid_slicestep" + juce::String (s + 1), DistinctPatterns::sliceOf (5, s));
        juce::String otherText;
        {
            VandraAudioProcessor carrier;
            carrier.loadStateFromXML (other.get());
            carrier.getStateAsText (otherText);
        }
        p.presetName.setValue ("Mine");
        if (rewrite == Rewrite::undo)
        {
            p.setNewTransaction();
            p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindPitch, 3), 60.0f);
            p.setNewTransaction();
        }
        pumpMessages (60);

        // The host's value, on its own thread; the message thread polls after it.
        const float hostGain = gain->convertFrom0to1 (0.83f);
        std::thread ([gain] { gain->setValueNotifyingHost (0.83f); }).join();
        pumpMessages (60);

        // The rewrite is held at its first parameter change while a host thread saves.
        struct HoldingHost : juce::AudioProcessorListener
        {
            explicit HoldingHost (VandraAudioProcessor& o) : owner (o) {}
            void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
            {
                if (juce::MessageManager::getInstance()->isThisTheMessageThread() && (owner.getStateRewrites() & 1u) != 0
                    && ! held.exchange (true))
                {
                    inside.signal();
                    saved.wait (20000);
                }
            }
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
            VandraAudioProcessor& owner;
            std::atomic<bool> held { false };
            juce::WaitableEvent inside, saved;
        } host (p);
        p.addListener (&host);
        juce::MemoryBlock chunk;
        std::thread saver ([&] {
            if (host.inside.wait (20000))
                p.getStateInformation (chunk);
            host.saved.signal();
        });
        // Marked edited or not yet, by the host's change 300 ms on: on a loaded machine that time may have passed.
        const auto nameBefore = p.presetName.toString();
        if (rewrite == Rewrite::load)
            p.loadStateFromXML (other.get());
        else if (rewrite == Rewrite::paste)
            p.setStateFromText (otherText);
        else
            p.undo();
        host.inside.signal();
        saver.join();
        p.removeListener (&host);
        pumpMessages (30);

        ASSERT_TRUE (host.held.load()) << name;
        const auto state = d.parse (chunk);
        ASSERT_NE (state, nullptr) << name;
        EXPECT_EQ (state->getStringAttribute ("presetName"), nameBefore) << name;
        EXPECT_TRUE (nameBefore.startsWith ("Mine")) << name;
        EXPECT_NEAR (state->getDoubleAttribute ("out_gain"), hostGain, 1e-4) << name << ": the host's value was lost";
        EXPECT_EQ (state->getIntAttribute ("ptrn_snap"), 0) << name;
        expectWhole (*state, name);
    }
}

// A host-thread save held at its n-th allocation (n = 1 to 24: inside its reading and after it) while the message
// thread loads another document whole: wherever the load falls, the save is one document through and through,
// its name, pattern index, steps and every pattern's own.
TEST (StateXml, AHostThreadSaveOvertakenByALoadIsOneDocument)
{
    DistinctPatterns d;
    auto& p = d.p;

    struct Document
    {
        juce::String name;
        int pattern, shift;
        int slice (int k, int s) const { return (DistinctPatterns::sliceOf (k, s) + shift) % 32; }
    };
    const Document docs[] { { "Document A", 3, 0 }, { "Document B", 11, 9 } };
    std::unique_ptr<juce::XmlElement> states[2];
    for (int n = 0; n < 2; ++n)
    {
        const auto& doc = docs[n];
        states[n] = stateOf (p);
        states[n]->setAttribute ("presetName", doc.name);
        states[n]->setAttribute ("ptrn_snap", doc.pattern);
        for (int s = 0; s < 16; ++s)
        {
            const auto id = "grid_slicestep" + juce::String (s + 1);
            states[n]->setAttribute (id, doc.slice (doc.pattern, s));
            for (int k = 0; k < 24; ++k)
                states[n]->getChildElement (k)->setAttribute (id, doc.slice (k, s));
        }
    }
    // Empty when `state` is `doc` through and through.
    auto mismatch = [] (const juce::XmlElement& state, const Document& doc) {
        juce::StringArray wrong;
        if (state.getIntAttribute ("ptrn_snap") != doc.pattern)
            wrong.add ("pattern " + juce::String (state.getIntAttribute ("ptrn_snap")));
        for (int s = 0; s < 16; ++s)
        {
            const auto id = "grid_slicestep" + juce::String (s + 1);
            if (state.getIntAttribute (id) != doc.slice (doc.pattern, s))
                wrong.add ("step " + juce::String (s + 1) + " " + state.getStringAttribute (id));
            for (int k = 0; k < 24; ++k)
                if (const auto* child = state.getChildElement (k); child == nullptr || child->getIntAttribute (id) != doc.slice (k, s))
                    wrong.add ("pattern " + juce::String (k) + " step " + juce::String (s + 1));
        }
        return wrong.joinIntoString (", ");
    };

    struct Hold
    {
        int allocationsLeft = 0;
        std::atomic<bool> reached { false };
        juce::WaitableEvent go;
    };
    int heldAfterReading = 0;
    for (int n = 1; n <= 24; ++n)
    {
        const auto& from = docs[n % 2];
        const auto& to = docs[(n + 1) % 2];
        p.loadStateFromXML (states[n % 2].get());
        pumpMessages (20);

        Hold hold;
        hold.allocationsLeft = n;
        juce::MemoryBlock chunk;
        std::atomic<bool> saved { false };
        std::thread host ([&] {
            allocationHook::setForThisThread (
                [] (void* context) {
                    auto& h = *static_cast<Hold*> (context);
                    if (--h.allocationsLeft == 0)
                    {
                        h.reached = true;
                        h.go.wait (20000);
                    }
                },
                &hold);
            p.getStateInformation (chunk);
            allocationHook::setForThisThread (nullptr, nullptr);
            saved = true;
        });
        for (int ms = 0; ms < 20000 && ! hold.reached.load() && ! saved.load(); ++ms)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        const bool held = hold.reached.load();
        const auto rewritesBefore = p.getStateRewrites();
        if (held)
            p.loadStateFromXML (states[(n + 1) % 2].get());
        hold.go.signal();
        host.join();

        const auto state = d.parse (chunk);
        ASSERT_NE (state, nullptr) << "allocation " << n;
        const auto name = state->getStringAttribute ("presetName");
        const auto* doc = name == from.name ? &from : name == to.name ? &to : nullptr;
        ASSERT_NE (doc, nullptr) << "allocation " << n << ": named " << name;
        EXPECT_EQ (mismatch (*state, *doc), "") << "allocation " << n << ": " << name << " with the other's values";
        if (held && doc == &from && p.getStateRewrites() != rewritesBefore)
            ++heldAfterReading;
    }
    pumpMessages (30);
    // Most holds fall after the save has read what it writes (its copy of the document is large).
    EXPECT_GT (heldAfterReading, 12) << "the load never came after the save's reading: the test proved nothing";
}

// A host that holds its own lock across its worker's loads and saves, and whose parameter callback takes that lock,
// while a control of the open editor is dragged on the UI thread (a gesture, then values the host is told of):
// every call returns, and no state call on the worker reaches a parameter's host notification.
TEST (StateXml, HostThreadStateCallsNeverWaitOnAParameterTheEditorIsTelling)
{
    DistinctPatterns d;
    auto& p = d.p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);

    struct LockingHost : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { take(); }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { take(); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { take(); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        void take()
        {
            if (std::this_thread::get_id() == worker.load())
            {
                ++heardInAStateCall;
                return;
            }
            // Polled, so a lock that is never released is reported rather than hanging the test.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (5);
            while (! projectLock.try_lock())
            {
                if (std::chrono::steady_clock::now() > giveUp)
                {
                    ++deadlocks;
                    return;
                }
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
            projectLock.unlock();
        }

        std::mutex projectLock;
        std::atomic<std::thread::id> worker {};
        std::atomic<int> heardInAStateCall { 0 }, deadlocks { 0 };
    } host;
    p.addListener (&host);

    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };
    std::thread worker ([&] {
        juce::MemoryBlock saved;
        while (! stop)
        {
            {
                const std::lock_guard<std::mutex> lock (host.projectLock);
                host.worker = std::this_thread::get_id();
                p.getStateInformation (saved);
                p.setStateInformation (saved.getData(), (int) saved.getSize());
                host.worker = std::thread::id();
            }
            ++rounds;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    juce::Random r (17);
    auto* dragged = p.getParameterAt (Vandra_ParamProfile::idxOutGain);
    auto* step = p.getParameterAt (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindPitch, 2));
    // The soak's length, and at least a few of the worker's rounds however slow the build (a bound for a hang).
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto end = start + 1000.0 * soakSeconds (3.0), latest = start + 120000.0;
    auto goOn = [&] {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        return (now < end || rounds.load() <= 5) && now < latest;
    };
    while (goOn() && host.deadlocks.load() == 0)
    {
        auto* param = r.nextBool() ? dragged : step;
        param->beginChangeGesture();
        for (int i = 0; i < 8; ++i)
            param->setValueNotifyingHost (r.nextFloat());
        param->endChangeGesture();
        pumpMessages (r.nextInt ({ 1, 4 }));
    }
    stop = true;
    worker.join();
    p.removeListener (&host);
    editor.reset();
    pumpMessages (50);

    EXPECT_EQ (host.deadlocks.load(), 0) << "host callbacks that waited 5 s for the lock the worker held";
    EXPECT_EQ (host.heardInAStateCall.load(), 0) << "host notifications from inside the worker's state calls";
    EXPECT_GT (rounds.load(), 5);
}

// A switch the message thread is showing when a host thread saves, with a step value from the host arriving in
// the middle of it (as JUCE's host hands over its queue inside its save): the save waits for the switch to end,
// so the state holds what the switch told the host last, not a value the switch then wrote over.
TEST (StateXml, ASaveWhileASwitchIsShownWaitsForItsEnd)
{
    DistinctPatterns d;
    auto& p = d.p;
    auto* second = p.getParameterAt (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, 1));
    ASSERT_NE (second, nullptr);

    // The host's ears: the last value told of each parameter; the first one told holds the switch until a host
    // thread has set the second step, then until that thread's save has returned or a while has passed (a save
    // that waits for the switch's end returns only after it).
    struct Host : juce::AudioProcessorListener
    {
        explicit Host (VandraAudioProcessor& o) : owner (o) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                return;
            told[index] = value;
            if (! held.exchange (true))
            {
                heldInASwitch = (owner.getPatternRewrites() & 1u) != 0;
                inside.signal();
                hostSetInASwitch = hostSet.wait (10000);
                saveReturned.wait (25);
            }
        }
        VandraAudioProcessor& owner;
        bool heldInASwitch = false, hostSetInASwitch = false;
        juce::WaitableEvent hostSet, saveReturned;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::map<int, float> told;
        std::atomic<bool> held { false };
        juce::WaitableEvent inside;
    } host (p);
    p.addListener (&host);

    d.chooseOnAudioThread (9, false);
    juce::MemoryBlock saved;
    std::atomic<bool> done { false }, boundUsedUp { false };
    std::thread hostThread ([&] {
        if (host.inside.wait (20000))
        {
            second->setValueNotifyingHost (second->convertTo0to1 (33.0f));
            host.hostSet.signal();
            const auto started = juce::Time::getMillisecondCounterHiRes();
            p.getStateInformation (saved);
            host.saveReturned.signal();
            // The save gives the switch at most its bound: on a loaded machine the switch may outlast it.
            boundUsedUp = juce::Time::getMillisecondCounterHiRes() - started >= VandraAudioProcessor::waitingChoiceBoundMs;
        }
        done = true;
    });
    EXPECT_TRUE (pumpUntil ([&] { return done.load(); }, 20000));
    hostThread.join();
    pumpMessages (50);
    p.removeListener (&host);

    ASSERT_TRUE (host.heldInASwitch);
    ASSERT_TRUE (host.hostSetInASwitch);
    const auto state = d.parse (saved);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getIntAttribute ("ptrn_snap"), 9);
    const int index = Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, 1);
    ASSERT_TRUE (host.told.count (index) > 0) << "the switch told the host nothing of the second step";
    if (boundUsedUp && state->getIntAttribute ("grid_slicestep2") == 33)
        GTEST_SKIP() << "the switch outlasted the save's bound on this machine: nothing to compare";
    EXPECT_EQ (state->getIntAttribute ("grid_slicestep2"), juce::roundToInt (second->convertFrom0to1 (host.told[index])))
        << "the state holds another second step than the host was told last";
}

// A host-thread save straight after an undo or redo of a paste or a load, before the message thread has run
// again: the state holds what the message thread saves once it has, every pattern and parameter. The undone
// document differs from the kept one in all 24 patterns and in a parameter, but not in the pattern chosen.
TEST (StateXml, AHostThreadSaveStraightAfterAnUndoOrRedoHoldsThatMoment)
{
    enum class Rewrite { paste, load };
    for (const auto rewrite : { Rewrite::paste, Rewrite::load })
        for (const bool redo : { false, true })
        {
            const juce::String name = juce::String (rewrite == Rewrite::paste ? "paste" : "load")
                                      + (redo ? ", redone" : ", undone");
            DistinctPatterns d;
            auto& p = d.p;
            auto* gain = p.getParameterAt (Vandra_ParamProfile::idxOutGain);
            ASSERT_NE (gain, nullptr);

            auto other = stateOf (p);
            other->setAttribute ("out_gain", gain->convertFrom0to1 (0.2f));
            for (int k = 0; k < 24; ++k)
                for (int s = 0; s < 16; ++s)
                    other->getChildElement (k)->setAttribute ("grid_slicestep" + juce::String (s + 1),
                                                              DistinctPatterns::sliceOf (k + 7, s));
            for (int s = 0; s < 16; ++s)
                other->setAttribute ("grid_slicestep" + juce::String (s + 1), DistinctPatterns::sliceOf (7, s));

            const auto settle = [&p] {
                return pumpUntil ([&p] {
                    for (auto id : { VandraAudioProcessor::timerUndoTransaction, VandraAudioProcessor::timerPresetTweaked,
                                     VandraAudioProcessor::timerSnapshotSwitch, VandraAudioProcessor::timerMidiPatternWrite,
                                     VandraAudioProcessor::timerSnapshotReapply })
                        if (p.isTimerWaiting (id))
                            return false;
                    return true;
                });
            };
            if (rewrite == Rewrite::paste)
                p.setStateFromText (other->toString());
            else
                p.loadStateFromXML (other.get());
            ASSERT_TRUE (settle()) << name;
            ASSERT_EQ (stateOf (p)->getChildElement (3)->getIntAttribute ("grid_slicestep1"),
                       DistinctPatterns::sliceOf (10, 0)) << name;
            p.undo();
            if (redo)
            {
                ASSERT_TRUE (settle()) << name;
                p.redo();
            }

            // The host's thread saves at once; the message thread runs again only afterwards.
            juce::MemoryBlock chunk;
            std::thread ([&] { p.getStateInformation (chunk); }).join();
            ASSERT_TRUE (settle()) << name;
            juce::MemoryBlock settled;
            p.getStateInformation (settled);

            const auto saved = d.parse (chunk), expected = d.parse (settled);
            ASSERT_NE (saved, nullptr) << name;
            ASSERT_NE (expected, nullptr) << name;
            const int shift = redo ? 7 : 0;
            EXPECT_EQ (expected->getChildElement (3)->getIntAttribute ("grid_slicestep1"),
                       DistinctPatterns::sliceOf (3 + shift, 0)) << name << ": the step itself went wrong";
            int patternsApart = 0;
            for (int k = 0; k < 24; ++k)
                if (! saved->getChildElement (k)->isEquivalentTo (expected->getChildElement (k), false))
                    ++patternsApart;
            EXPECT_EQ (patternsApart, 0) << name << ": patterns saved as before the step";
            // The edited mark on the name follows on its own timer; the parameters are the moment's.
            for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
            {
                const auto id = p.getParamIdAt (i);
                EXPECT_EQ (saved->getStringAttribute (id, "none"), expected->getStringAttribute (id, "none")) << name << ": " << id;
            }
        }
}

// When the message thread finishes a load a host thread made, the value tree takes the parameters' values. A value
// the host sets on its own thread while that runs (the listener below lands it between the read of a parameter and
// the tree's change, where a thread switch would) stays, and the host is told nothing: the plug-in never sets an
// older value back on its own.
TEST (StateXml, FinishingAHostThreadLoadKeepsAValueTheHostSetsMeanwhile)
{
    struct Case
    {
        const char* id;
        float before, meanwhile;
    };
    const Case cases[] = { { "ptrn_chn_stpsnap13", 5.0f, 9.0f }, { "out_gain", 0.25f, 0.75f } };
    for (const auto& c : cases)
    {
        VandraAudioProcessor p;
        pumpMessages (20);
        const int index = indexOf (p, c.id);
        ASSERT_GE (index, 0) << c.id;
        auto* param = p.getParameterAt (index);
        ASSERT_NE (param, nullptr);

        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        auto onHostThread = [] (auto&& body) { std::thread (body).join(); };
        onHostThread ([&] { p.setStateInformation (saved.getData(), (int) saved.getSize()); });
        // The host moves the parameter; the tree still holds the loaded value.
        onHostThread ([&] { param->setValue (param->convertTo0to1 (c.before)); });

        struct Meanwhile : juce::ValueTree::Listener
        {
            void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& key) override
            {
                if (key.toString() == "value" && ! done.exchange (true))
                    std::thread ([this] { param->setValue (param->convertTo0to1 (value)); }).join();
            }
            juce::RangedAudioParameter* param = nullptr;
            float value = 0.0f;
            std::atomic<bool> done { false };
        } meanwhile;
        meanwhile.param = param;
        meanwhile.value = c.meanwhile;
        auto child = p.getValueTreeState().state.getChildWithProperty ("id", juce::String (c.id));
        ASSERT_TRUE (child.isValid()) << c.id;
        child.addListener (&meanwhile);

        struct CountingHost : juce::AudioProcessorListener
        {
            void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++edits; }
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
            std::atomic<int> edits { 0 };
        } host;
        p.addListener (&host);
        // A save on the message thread finishes the handed-over load first.
        p.getStateInformation (saved);
        p.removeListener (&host);
        child.removeListener (&meanwhile);

        EXPECT_TRUE (meanwhile.done.load()) << c.id << ": the tree never took the value";
        EXPECT_FLOAT_EQ (plain (p, index), c.meanwhile) << c.id << ": an older value was set back over the host's";
        EXPECT_EQ (host.edits.load(), 0) << c.id << ": the host was told a value it did not set";
    }
}

// The host chooses another pattern, sets a step, and chooses the pattern shown again before the switch has run:
// the step went into the pattern chosen when it was set, and the parameter shows the pattern shown again, so
// the state holds what the host reads, what it plays, and loads back the same.
TEST (StateXml, AChoiceBackToThePatternShownShowsItAgain)
{
    DistinctPatterns d;
    auto& p = d.p;
    const int index = Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, 0);
    auto* step = p.getParameterAt (index);
    ASSERT_NE (step, nullptr);
    ASSERT_NE (DistinctPatterns::sliceOf (0, 0), 5);

    d.chooseOnAudioThread (9, false);
    std::thread ([step] { step->setValueNotifyingHost (step->convertTo0to1 (5.0f)); }).join();
    d.chooseOnAudioThread (0, false);
    ASSERT_TRUE (pumpUntilChoiceShown (p));

    const auto state = stateOf (p);
    EXPECT_EQ (state->getIntAttribute ("ptrn_snap"), 0);
    EXPECT_EQ (state->getChildElement (9)->getIntAttribute ("grid_slicestep1"), 5);
    EXPECT_EQ (state->getChildElement (0)->getIntAttribute ("grid_slicestep1"), DistinctPatterns::sliceOf (0, 0));
    EXPECT_EQ (state->getIntAttribute ("grid_slicestep1"), DistinctPatterns::sliceOf (0, 0));
    EXPECT_EQ (juce::roundToInt (step->convertFrom0to1 (step->getValue())), DistinctPatterns::sliceOf (0, 0))
        << "the parameter shows another value than the pattern shown holds";
}

// A switch's value on its way to a parameter while a host thread loads a state from start to end: the load set its
// own first and never looks again, so the switch puts the load's back. The parameter then shows the pattern the
// state chose, as the state holds and plays it, and the host is told so; the pattern switched to keeps its steps.
TEST (StateXml, AValueASwitchWritesDuringAHostThreadLoadGivesWayToTheLoad)
{
    DistinctPatterns d;
    auto& p = d.p;
    const int step = 4;
    const int index = Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, step);
    auto* param = p.getParameterAt (index);
    ASSERT_NE (param, nullptr);

    // The document chooses pattern 7 and shows its steps; the switch goes to 12.
    auto doc = stateOf (p);
    doc->setAttribute ("ptrn_snap", 7);
    for (int n = 0; n < 16; ++n)
        doc->setAttribute ("grid_slicestep" + juce::String (n + 1), DistinctPatterns::sliceOf (7, n));
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*doc, chunk);
    ASSERT_NE (DistinctPatterns::sliceOf (7, step), DistinctPatterns::sliceOf (12, step));

    // The step's own tree hears of the switch's value before the value-tree state sets the parameter: the whole
    // load runs there, between the switch's look for a load and its value landing.
    struct LoadInside : juce::ValueTree::Listener
    {
        LoadInside (VandraAudioProcessor& o, const juce::MemoryBlock& c) : owner (o), chunk (c) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
        {
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread() || (owner.getPatternRewrites() & 1u) == 0
                || loaded.exchange (true))
                return;
            std::thread ([this] { owner.setStateInformation (chunk.getData(), (int) chunk.getSize()); }).join();
        }
        VandraAudioProcessor& owner;
        const juce::MemoryBlock& chunk;
        std::atomic<bool> loaded { false };
    } inside (p, chunk);
    struct Host : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float value) override { told[i] = value; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::map<int, float> told;
    } host;
    auto tree = p.getValueTreeState().state.getChildWithProperty ("id", p.getParamIdAt (index));
    ASSERT_TRUE (tree.isValid());
    tree.addListener (&inside);
    p.addListener (&host);

    d.chooseOnAudioThread (12, false);
    EXPECT_TRUE (pumpUntilChoiceShown (p));
    EXPECT_TRUE (pumpUntilSettled (p));
    p.removeListener (&host);
    tree.removeListener (&inside);
    ASSERT_TRUE (inside.loaded.load()) << "the switch never wrote the step";

    const auto shown = [&] (int i) {
        auto* q = p.getParameterAt (i);
        return juce::roundToInt (q->convertFrom0to1 (q->getValue()));
    };
    EXPECT_EQ (shown (Vandra_ParamProfile::idxPatternSnap), 7);
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ (shown (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, n)), DistinctPatterns::sliceOf (7, n))
            << "step " << n + 1 << " shows another value than the state chose";
    ASSERT_TRUE (host.told.count (index) > 0);
    EXPECT_EQ (juce::roundToInt (param->convertFrom0to1 (host.told[index])), DistinctPatterns::sliceOf (7, step))
        << "the host was last told the switch's value";
    const auto state = stateOf (p);
    EXPECT_EQ (state->getIntAttribute ("ptrn_snap"), 7);
    EXPECT_EQ (state->getIntAttribute ("grid_slicestep5"), DistinctPatterns::sliceOf (7, step));
    EXPECT_EQ (state->getChildElement (12)->getIntAttribute ("grid_slicestep5"), DistinctPatterns::sliceOf (12, step));
    EXPECT_EQ (state->getChildElement (7)->getIntAttribute ("grid_slicestep5"), DistinctPatterns::sliceOf (7, step));
}

namespace
{
// What the host was told of each parameter, in order.
struct HostEars : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float value) override
    {
        const std::lock_guard<std::mutex> lock (m);
        told[i].push_back (value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<float> heard (int i)
    {
        const std::lock_guard<std::mutex> lock (m);
        return told[i];
    }
    std::mutex m;
    std::map<int, std::vector<float>> told;
};

// Runs `work` once, when the tree of parameter `index` hears a write made inside a pattern switch on the message
// thread: before the value-tree state sets the parameter to the value written.
struct OnceInsideASwitch : juce::ValueTree::Listener
{
    OnceInsideASwitch (VandraAudioProcessor& o, int index, std::function<void()> w)
        : owner (o), work (std::move (w)), tree (o.getValueTreeState().state.getChildWithProperty ("id", o.getParamIdAt (index)))
    {
        tree.addListener (this);
    }
    ~OnceInsideASwitch() override { tree.removeListener (this); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread() || (owner.getPatternRewrites() & 1u) == 0
            || fired.exchange (true))
            return;
        work();
    }
    VandraAudioProcessor& owner;
    std::function<void()> work;
    juce::ValueTree tree;
    std::atomic<bool> fired { false };
};

// Chooses pattern `k` from the host's audio thread and runs its switch at once, before the value-tree state's flush
// has put the choice into the pattern index's tree, so the switch writes the index.
void chooseAndSwitchAtOnce (DistinctPatterns& d, int k)
{
    d.chooseOnAudioThread (k, false);
    d.p.runTimerNowIfWaiting (VandraAudioProcessor::timerSnapshotSwitch);
}

int shownValue (VandraAudioProcessor& p, int index)
{
    auto* q = p.getParameterAt (index);
    return juce::roundToInt (q->convertFrom0to1 (q->getValue()));
}
} // namespace

// The host chooses pattern 12, then, on its own thread, pattern 3 while the switch to 12 is between reading the
// choice and writing the pattern index. What the switch writes is the first choice's echo, not a choice: the
// plug-in shows, plays and saves 3, the last index the host was told is 3, and the overtaken switch wrote nothing
// more.
TEST (StateXml, AChoiceLandingAsASwitchWritesTheIndexIsTheOneThatHolds)
{
    DistinctPatterns d;
    auto& p = d.p;
    const int first = 12, second = 3;
    auto* snap = p.getParameterAt (Vandra_ParamProfile::idxPatternSnap);
    ASSERT_NE (snap, nullptr);

    OnceInsideASwitch inside (p, Vandra_ParamProfile::idxPatternSnap, [&] {
        std::thread ([&] { snap->setValueNotifyingHost (snap->convertTo0to1 ((float) second)); }).join();
    });
    HostEars host;
    p.addListener (&host);
    chooseAndSwitchAtOnce (d, first);
    EXPECT_TRUE (pumpUntilChoiceShown (p));
    EXPECT_TRUE (pumpUntilSettled (p));
    p.removeListener (&host);
    ASSERT_TRUE (inside.fired.load()) << "the switch never wrote the index";

    EXPECT_EQ (shownValue (p, Vandra_ParamProfile::idxPatternSnap), second);
    EXPECT_EQ (p.getShownPattern(), second);
    EXPECT_EQ (p.targetPattern.load(), second);
    EXPECT_EQ (p.engine->trigSeq.getSelectedPattern(), second) << "another pattern plays";
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ (shownValue (p, Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, n)), DistinctPatterns::sliceOf (second, n))
            << "step " << n + 1;
    const auto told = host.heard (Vandra_ParamProfile::idxPatternSnap);
    ASSERT_FALSE (told.empty());
    EXPECT_EQ (juce::roundToInt (snap->convertFrom0to1 (told.back())), second) << "the host was last told another pattern";
    // Overtaken at its index, the switch to the first wrote none of its steps.
    for (int n = 0; n < 16; ++n)
    {
        const int index = Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, n);
        for (const auto v : host.heard (index))
            EXPECT_EQ (shownValue (p, index), juce::roundToInt (p.getParameterAt (index)->convertFrom0to1 (v)))
                << "step " << n + 1 << " of the first choice reached the host";
    }

    const auto state = stateOf (p);
    EXPECT_EQ (state->getIntAttribute ("ptrn_snap"), second);
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ (state->getIntAttribute ("grid_slicestep" + juce::String (n + 1)), DistinctPatterns::sliceOf (second, n));
    for (int k = 0; k < 24; ++k)
        for (int n = 0; n < 16; ++n)
            EXPECT_EQ (state->getChildElement (k)->getIntAttribute ("grid_slicestep" + juce::String (n + 1)), DistinctPatterns::sliceOf (k, n))
                << "pattern " << k + 1 << ", step " << n + 1;
}

// A host-thread load runs while a switch's value is on its way to its parameter (past the switch's look for a load,
// not yet landed): the pattern index, or a step. The document wins whole: every pattern's record and tree, the
// pattern chosen, shown and played, every parameter and a save are the document's, and nothing marks the preset
// edited.
TEST (StateXml, AHostThreadLoadDuringASwitchsValueLeavesTheWholeDocument)
{
    // The document's patterns differ from those the switch reads.
    const auto docSlice = [] (int k, int n) { return (k * 7 + n * 5 + 1) % 32; };
    const auto docPitch = [] (int k, int n) { return 50 + (k * 3 + n) % 40; };
    const int docPattern = 7, switchedTo = 12;

    for (const bool atIndex : { true, false })
    {
        SCOPED_TRACE (atIndex ? "the pattern index on its way" : "a step on its way");
        DistinctPatterns d;
        auto& p = d.p;

        auto doc = stateOf (p);
        doc->setAttribute ("presetName", "Loaded");
        doc->setAttribute ("ptrn_snap", docPattern);
        doc->setAttribute ("fx_eq_logain", 0.25);
        for (int n = 0; n < 16; ++n)
        {
            doc->setAttribute ("grid_slicestep" + juce::String (n + 1), docSlice (docPattern, n));
            doc->setAttribute ("grid_pitchstep" + juce::String (n + 1), docPitch (docPattern, n));
        }
        for (int k = 0; k < 24; ++k)
            for (int n = 0; n < 16; ++n)
            {
                doc->getChildElement (k)->setAttribute ("grid_slicestep" + juce::String (n + 1), docSlice (k, n));
                doc->getChildElement (k)->setAttribute ("grid_pitchstep" + juce::String (n + 1), docPitch (k, n));
            }
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*doc, chunk);

        const int seam = atIndex ? Vandra_ParamProfile::idxPatternSnap : Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, 4);
        OnceInsideASwitch inside (p, seam, [&] {
            std::thread ([&] { p.setStateInformation (chunk.getData(), (int) chunk.getSize()); }).join();
        });
        chooseAndSwitchAtOnce (d, switchedTo);
        EXPECT_TRUE (pumpUntilQuiet (p));
        EXPECT_TRUE (pumpUntilSettled (p));
        ASSERT_TRUE (inside.fired.load()) << "the switch never wrote the value";

        EXPECT_EQ (p.targetPattern.load(), docPattern);
        EXPECT_EQ (p.getShownPattern(), docPattern);
        EXPECT_EQ (p.engine->trigSeq.getSelectedPattern(), docPattern) << "another pattern plays";
        for (int k = 0; k < 24; ++k)
        {
            const auto& rec = p.engine->stepData.getPattern (k);
            const auto stored = p.engine->getSnapTree (k);
            for (int n = 0; n < 16; ++n)
            {
                SCOPED_TRACE ("pattern " + std::to_string (k + 1) + ", step " + std::to_string (n + 1));
                EXPECT_EQ (rec.slice[(size_t) n], docSlice (k, n));
                EXPECT_EQ (rec.pitch[(size_t) n], docPitch (k, n));
                EXPECT_EQ ((int) stored.getProperty ("grid_slicestep" + juce::String (n + 1)), docSlice (k, n));
                EXPECT_EQ ((int) stored.getProperty ("grid_pitchstep" + juce::String (n + 1)), docPitch (k, n));
            }
        }

        const auto state = stateOf (p);
        for (int i = 0; i < Vandra_ParamProfile::numParams; ++i)
        {
            const auto& id = p.getParamIdAt (i);
            auto* q = p.getParameterAt (i);
            const auto wanted = q->convertFrom0to1 (q->convertTo0to1 ((float) doc->getDoubleAttribute (id)));
            EXPECT_FLOAT_EQ (q->convertFrom0to1 (q->getValue()), wanted) << id << " differs from the document";
            EXPECT_FLOAT_EQ ((float) state->getDoubleAttribute (id), wanted) << id << " is saved otherwise";
        }
        for (int k = 0; k < 24; ++k)
            for (int n = 0; n < 16; ++n)
            {
                EXPECT_EQ (state->getChildElement (k)->getIntAttribute ("grid_slicestep" + juce::String (n + 1)), docSlice (k, n));
                EXPECT_EQ (state->getChildElement (k)->getIntAttribute ("grid_pitchstep" + juce::String (n + 1)), docPitch (k, n));
            }
        EXPECT_EQ (p.presetName.toString(), "Loaded") << "the loaded preset is marked edited";
    }
}
