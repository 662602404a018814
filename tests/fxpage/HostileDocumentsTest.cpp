// Every way a document from outside reaches the plug-in, fed documents that crash, freeze or fool the
// framework's XML parser: none may take the host down, change what the user had, or stop the sound.
#include "FxPageRig.h"
#include "PlaybackRig.h"
#include "core/VxXmlReader.h"
#include "gui/fx/Pellom_MainPanel.h"
#include "gui/fx/VxPresetFiles.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
std::string repeated (const std::string& s, int n)
{
    std::string out;
    out.reserve (s.size() * (size_t) n);
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// What an entry point reads: its root tag and an opening that would change what it loads if it were taken.
struct Shape
{
    std::string root, head;
    size_t cap;
};

struct Hostile
{
    const char* name;
    std::string (*make) (const Shape&);
};

std::string nestedDoc (const Shape& s, int levels)
{
    return s.head + repeated ("<a>", levels) + repeated ("</a>", levels) + "</" + s.root + ">";
}

// 150,000 distinct names, or as many as the entry's byte cap holds: attributes of one element, or elements.
// The parser keeps each in one sorted pool, inserting by moving all after it.
std::string manyNames (const Shape& s, bool asElements)
{
    const auto tail = (asElements ? "" : "/>") + ("</" + s.root + ">");
    auto doc = s.head + (asElements ? "" : "<q");
    for (int i = 1; i <= 150000 && doc.size() + tail.size() + 16 < s.cap; ++i)
        doc += (asElements ? "<n" : " n") + std::to_string (i) + (asElements ? "/>" : "=\"\"");
    return doc + tail;
}

// The documents; all but "cut short", "noise" and the two of many names hold a run of 30,000 open tags the
// parser would recurse into.
const Hostile hostileDocs[] = {
    { "30,000 levels", [] (const Shape& s) { return nestedDoc (s, 30000); } },
    { "200,000 levels", [] (const Shape& s) { return nestedDoc (s, 200000); } },
    { "larger than the cap",
      [] (const Shape& s) { return s.head + "<!--" + std::string (s.cap, 'x') + "--></" + s.root + ">"; } },
    { "cut short", [] (const Shape& s) { return s.head; } },
    { "noise",
      [] (const Shape&) {
          juce::Random rng (29);
          std::string out (4096, ' ');
          for (auto& c : out)
              c = (char) rng.nextInt (256);
          return out;
      } },
    { "a DOCTYPE entity that expands into elements",
      [] (const Shape& s) {
          return "<!DOCTYPE " + s.root + " [<!ENTITY e \"" + repeated ("<a>", 30000) + "\">]>" + s.head + "&e;</" + s.root + ">";
      } },
    { "a loose '&' jumping into a value",
      [] (const Shape& s) { return s.head + "&x<q v=\";" + repeated ("<a>", 30000) + "\"/></" + s.root + ">"; } },
    { "a stray quote in a tag",
      [] (const Shape& s) { return s.head + "<q \"" + repeated ("<a>", 30000) + "\"/></" + s.root + ">"; } },
    { "a broken UTF-8 sequence hiding a quote",
      [] (const Shape& s) { return s.head + "<q v=\"\xc3\"/><b w=\"" + repeated ("<a>", 30000) + "\"/></" + s.root + ">"; } },
    { "an instruction inside the root", [] (const Shape& s) { return s.head + "<?x?>text</" + s.root + ">"; } },
    { "150,000 distinct attribute names", [] (const Shape& s) { return manyNames (s, false); } },
    { "150,000 distinct element names", [] (const Shape& s) { return manyNames (s, true); } },
};

// HOME and XDG_CONFIG_HOME point into a folder of this test, so its settings files touch no other test.
class HostileDocuments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto& [name, saved] : savedEnv)
            if (const char* v = std::getenv (name))
                saved = std::string (v);
        setenv ("HOME", home.dir.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.file ("config").getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        for (auto& [name, saved] : savedEnv)
            saved ? (void) setenv (name, saved->c_str(), 1) : (void) unsetenv (name);
    }

    juce::File settingsFile() const { return home.file ("config").getChildFile ("Quenta").getChildFile ("Vandra.ini"); }

    TempFolder home;
    std::pair<const char*, std::optional<std::string>> savedEnv[2] = { { "HOME", {} }, { "XDG_CONFIG_HOME", {} } };
};

// The plateau sample playing on all sixteen steps, with the editor and its effect and groove pages open.
struct PlayingRig : PlateauSampleRig
{
    PlayingRig()
    {
        ready = loadPlateaus();
        for (int s = 0; s < 16; ++s)
        {
            p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindOnOff, s), 1.0f);
            p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, s), (float) (s % 4));
        }
        head.playing = true;
    }

    void openEditor()
    {
        editor.reset (dynamic_cast<VandraAudioProcessorEditor*> (p.createEditor()));
        auto& main = *editor->getMainPanel();
        fx = main.fxPage.get();
        groove = main.groovePage.get();
        fx->presetFolder = orlets.dir.getFullPathName();
        groove->presetFolder = pelloms.dir.getFullPathName();
        p.presetLocation = zips.dir.getFullPathName();
        editor->alertSink = [this] (const juce::String& m) { alerts.add (m); };
    }

    ~PlayingRig() { editor.reset(); }

    // Nothing a load left to timers still waits: the preset name's refresh, the checks for a missing sample, an
    // edited mark, a pattern choice.
    bool quiet() const
    {
        using E = VandraAudioProcessorEditor;
        using P = VandraAudioProcessor;
        const auto& c = P::patternChoiceTimers;
        return ! editor->isTimerRunning (E::timerPresetRefresh) && ! editor->isTimerRunning (E::timerSampleCheck)
            && timersHaveRun (p, { P::timerCheckSampleFile, P::timerPresetTweaked, c[0], c[1], c[2] });
    }

    // The loudest sample of the next half second.
    float level()
    {
        pumpMessages (5);
        clearOutput();
        render (24000);
        float peak = 0.0f;
        for (auto v : left)
            peak = juce::jmax (peak, std::abs (v));
        return std::isfinite (peak) ? peak : -1.0f;
    }

    bool ready = false;
    TempFolder orlets, pelloms, zips;
    std::unique_ptr<VandraAudioProcessorEditor> editor;
    VxFxPanel_Slicer* fx = nullptr;
    Pellom_MainPanel* groove = nullptr;
    juce::StringArray alerts;
};

// Everything a hostile load could change.
struct Snapshot
{
    explicit Snapshot (PlayingRig& r)
    {
        auto& vts = r.p.getValueTreeState();
        for (auto* id : { "fx_eq_logain", "fx_delay_fb", "out_gain", "grid_onoffstep3", "grid_slicestep2", "seq_size" })
            params.add (vts.getParameter (id)->getValue());
        for (auto& k : r.groove->knobs)
            knobs.add (k.getValue());
        texts = { r.p.presetName.toString(), r.p.fxOrder.toString(), r.p.presetFilePath, r.fx->currentPresetFile,
                  r.fx->presetNameValue.toString(), r.groove->currentPresetFile, r.groove->presetNameValue.toString(),
                  r.p.groovePresetName, r.p.fxPresetName };
    }
    juce::String describe() const
    {
        juce::StringArray all (texts);
        for (auto v : params)
            all.add (juce::String (v));
        for (auto v : knobs)
            all.add (juce::String (v));
        return all.joinIntoString ("|");
    }

    juce::Array<float> params;
    juce::Array<double> knobs;
    juce::StringArray texts;
};

void writeBytes (const juce::File& f, const std::string& bytes)
{
    f.getParentDirectory().createDirectory();
    ASSERT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
}

void writeZip (const juce::File& f, const std::string& entry)
{
    juce::ZipFile::Builder b;
    b.addEntry (new juce::MemoryInputStream (entry.data(), entry.size(), true), 1, "hostile.vxpreset",
                juce::Time::getCurrentTime());
    f.deleteFile();
    juce::FileOutputStream out (f);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (b.writeToStream (out, nullptr));
}

// The bytes AudioProcessor::copyXmlToBinary would give for this text.
juce::MemoryBlock hostChunk (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

const Shape stateShape { "VANDRA", "<VANDRA presetName=\"Hostile\" fx_eq_logain=\"0.9\" fxorder=\"TB:7 6 5 4 3 2 1\">",
                         VxXmlReader::maxStateBytes };
} // namespace

TEST_F (HostileDocuments, NoEntryPointCrashesChangesAnythingOrStopsTheSound)
{
    PlayingRig rig;
    ASSERT_TRUE (rig.ready);
    rig.openEditor();
    DialogRecorder dialogs;
    // Past the first-load second: what follows loads as presets and pastes do.
    ASSERT_TRUE (pumpUntil ([&rig] { return ! rig.p.firstLoad.load(); }));

    rig.p.getValueTreeState().getParameter ("fx_eq_logain")->setValueNotifyingHost (0.3f);
    rig.p.fxOrderChanged ("TB:2 1 3 4 5 6 7");
    rig.groove->knobs[1].setValue (0.7, juce::sendNotificationSync);
    rig.p.presetName = "Mine*"; // already marked edited: the edit timer of the changes above leaves it
    pumpMessages (50);
    const float before = rig.level();
    ASSERT_GT (before, 0.05f);
    const Snapshot original (rig);

    const Shape orletShape { "fxchain", "<fxchain fxorder=\"TB:7 6 5 4 3 2 1\" presetname=\"Hostile\"><eq fx_eq_logain=\"0.9\"/>",
                             (size_t) vxpreset::maxPresetFileBytes };
    const Shape pellomShape { "groove", "<groove grv_adj2=\"0.3\" presetname=\"Hostile\">", (size_t) vxpreset::maxPresetFileBytes };

    struct EntryPoint
    {
        const char* name;
        Shape shape;
        int messages; // what the user is told: nothing for a host or a paste, one message for a file they chose
        std::function<void (const std::string&)> load;
    };
    const EntryPoint entryPoints[] = {
        { "host state", stateShape, 0,
          [&] (const std::string& doc) {
              const auto chunk = hostChunk (doc);
              rig.p.setStateInformation (chunk.getData(), (int) chunk.getSize());
          } },
        { "clipboard paste", stateShape, 0,
          [&] (const std::string& doc) {
              juce::SystemClipboard::copyTextToClipboard (juce::String::fromUTF8 (doc.data(), (int) doc.size()));
              rig.editor->pasteStateFromClipboard();
          } },
        { "preset archive", stateShape, 1,
          [&] (const std::string& doc) {
              writeZip (rig.zips.file ("hostile.zip"), doc);
              auto location = rig.p.presetLocation.toString();
              auto current = rig.p.presetFilePath;
              rig.editor->getMyPresetPopupMenu (location, current);
              EXPECT_FALSE (rig.editor->loadMyPreset (1));
          } },
        { ".orlet file", orletShape, 1,
          [&] (const std::string& doc) {
              writeBytes (rig.orlets.file ("hostile.orlet"), doc);
              rig.fx->getMyPresetMenu();
              ASSERT_EQ (rig.fx->presetFiles.size(), 1);
              rig.fx->presetMenuItemChosen (VxPresetMenuHandler::idFirstFile);
          } },
        { ".pellom file", pellomShape, 1,
          [&] (const std::string& doc) {
              writeBytes (rig.pelloms.file ("hostile.pellom"), doc);
              rig.groove->getMyPresetMenu();
              ASSERT_EQ (rig.groove->presetFiles.size(), 1);
              EXPECT_FALSE (rig.groove->presetLoadHandler (0));
          } },
    };

    for (const auto& entry : entryPoints)
    {
        for (const auto& doc : hostileDocs)
        {
            SCOPED_TRACE (std::string (entry.name) + ": " + doc.name);
            dialogs.messages.clear();
            rig.alerts.clear();
            entry.load (doc.make (entry.shape));
            EXPECT_TRUE (pumpUntil ([&rig] { return rig.quiet(); }));
            EXPECT_EQ (Snapshot (rig).describe(), original.describe());
            EXPECT_EQ (dialogs.messages.size() + rig.alerts.size(), entry.messages)
                << (dialogs.messages.joinIntoString ("|") + rig.alerts.joinIntoString ("|"));
            EXPECT_GT (rig.level(), before * 0.5f);
        }
    }
}

// A damaged settings file is kept aside whole, the plug-in starts from its defaults and plays, and its later
// writes leave the kept copy alone.
TEST_F (HostileDocuments, DamagedSettingsFileIsKeptAsideAndThePluginStartsFromDefaults)
{
    const Shape shape { "PROPERTIES", "<PROPERTIES><VALUE name=\"window_scalefactor\" val=\"2.0\"/>", VxXmlReader::maxSettingsBytes };
    std::vector<std::pair<std::string, std::string>> docs;
    for (const auto& doc : hostileDocs)
        docs.emplace_back (doc.name, doc.make (shape));
    // The framework parses a value that reads as XML, here escaped inside the file, when it loads the bookmarks
    // and again when it saves.
    docs.emplace_back ("deep XML inside a value",
                       shape.head + "<VALUE name=\"bookmark\" val=\"&lt;Bookmark&gt;" + repeated ("&lt;a&gt;", 30000)
                           + "\"/></PROPERTIES>");

    const auto folder = settingsFile().getParentDirectory();
    for (const auto& [name, bytes] : docs)
    {
        SCOPED_TRACE (name);
        folder.deleteRecursively();
        writeBytes (settingsFile(), bytes);
        {
            PlayingRig rig;
            ASSERT_TRUE (rig.ready);
            EXPECT_FLOAT_EQ (rig.p.scaleFactor, 1.0f);
            EXPECT_GT (rig.level(), 0.05f);
            rig.p.setScaleFactor (1.5f);
        }

        const auto kept = folder.findChildFiles (juce::File::findFiles, false, "Vandra.ini.damaged*");
        ASSERT_EQ (kept.size(), 1);
        juce::MemoryBlock keptBytes;
        ASSERT_TRUE (kept[0].loadFileAsData (keptBytes));
        EXPECT_TRUE (keptBytes == juce::MemoryBlock (bytes.data(), bytes.size()));

        juce::MemoryBlock now;
        ASSERT_TRUE (settingsFile().loadFileAsData (now));
        const auto xml = VxXmlReader::parse (now.getData(), now.getSize(), VxXmlReader::maxSettingsBytes);
        ASSERT_NE (xml, nullptr);
        EXPECT_NE (xml->toString().indexOf ("1.5"), -1);
    }

    // A second damaged file is kept beside the first, not over it.
    folder.deleteRecursively();
    writeBytes (settingsFile(), "<PROPERTIES");
    { PluginSettingState s; s.getSettingFile(); }
    writeBytes (settingsFile(), "<PROPERTIES><VALUE");
    { PluginSettingState s; s.getSettingFile(); }
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "Vandra.ini.damaged*").size(), 2);
}
