#include <gtest/gtest.h>
#include "core/PluginProcessor.h"
#include "MessagePump.h"
#include "TestFiles.h"

namespace
{
float plain (VandraAudioProcessor& p, int index)
{
    float v = -1.0f;
    p.getValueFromValueTree (v, index);
    return v;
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
    source.setValueToValueTree (80, 60.0f);
    source.setValueToValueTree (218, 0.8f);
    source.setValueToValueTree (286, 0.4f);
    source.setValueToValueTree (287, 7.0f);
    source.setValueToValueTree (291, 4.0f);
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
    pumpMessages (400);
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
    pumpMessages (100); // the existence check runs 10 ms later

    // A folder, or a file that is not audio, named as the sample is never opened: it is reported as missing.
    for (const auto& bad : { tmp.dir, tmp.file ("notes.txt"), tmp.file ("gone.wav") })
    {
        if (bad.getFileExtension() == ".txt")
            bad.replaceWithText ("hello");
        auto xml = stateOf (b);
        xml->setAttribute ("samplepath", bad.getFullPathName());
        b.sampleMissing = false;
        b.loadStateFromXML (xml.get());
        pumpMessages (100);
        EXPECT_TRUE (b.sampleMissing.load()) << bad.getFullPathName();
        EXPECT_EQ (b.missingSampleName, bad.getFileName());
    }
}
