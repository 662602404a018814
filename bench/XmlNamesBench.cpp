// Documents of 150,000 distinct names through every way one reaches the plug-in: the framework's parser would
// take seconds over each (it keeps every name in one sorted pool), so each must be refused by the scan before
// it. Then, for scale, what the documents just within the caps cost when they are read.
#include <benchmark/benchmark.h>

#include "core/PluginProcessor.h"
#include "core/VxXmlReader.h"
#include "gui/editor/VxPresetFile.h"
#include "gui/fx/VxPresetFiles.h"

#include <cstdlib>

namespace
{
enum Entry { hostChunk, paste, presetArchive, orletFile, pellomFile, settingsFile };

struct Shape
{
    const char* head;
    const char* tail;
    size_t cap;
};

Shape shapeOf (int entry)
{
    switch (entry)
    {
        case orletFile:    return { "<fxchain presetname=\"x\">", "</fxchain>", (size_t) vxpreset::maxPresetFileBytes };
        case pellomFile:   return { "<groove presetname=\"x\">", "</groove>", (size_t) vxpreset::maxPresetFileBytes };
        case settingsFile: return { "<PROPERTIES>", "</PROPERTIES>", VxXmlReader::maxSettingsBytes };
        default:           return { "<VANDRA presetName=\"x\">", "</VANDRA>", VxXmlReader::maxStateBytes };
    }
}

// Up to 150,000 distinct names, as many as the entry's byte cap allows: attributes of one element, or elements.
std::string manyNames (int entry, bool asElements)
{
    const auto shape = shapeOf (entry);
    std::string doc = shape.head;
    doc += asElements ? "" : "<q";
    const auto room = shape.cap - 64;
    for (int i = 1; i <= 150000 && doc.size() < room; ++i)
        doc += (asElements ? "<n" : " n") + std::to_string (i) + (asElements ? "/>" : "=\"\"");
    doc += asElements ? "" : "/>";
    return doc + shape.tail;
}

juce::MemoryBlock hostChunkOf (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Settings go to a folder of the benchmark's own, never to the user's.
struct ScratchConfig
{
    ScratchConfig()
    {
        if (const char* v = std::getenv ("XDG_CONFIG_HOME"))
            saved = v;
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vandra-bench-xml", "", false);
        dir.createDirectory();
        setenv ("XDG_CONFIG_HOME", dir.getFullPathName().toRawUTF8(), 1);
    }
    ~ScratchConfig()
    {
        saved.isNotEmpty() ? (void) setenv ("XDG_CONFIG_HOME", saved.toRawUTF8(), 1) : (void) unsetenv ("XDG_CONFIG_HOME");
        dir.deleteRecursively();
    }
    juce::File settings() const { return PluginSettingState::getSettingsFileLocation(); }

    juce::File dir;
    juce::String saved;
};

void writeFile (const juce::File& f, const std::string& bytes)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithData (bytes.data(), bytes.size());
}

void BM_RefuseManyNames (benchmark::State& state)
{
    const auto entry = (int) state.range (0);
    const auto doc = manyNames (entry, state.range (1) != 0);
    ScratchConfig config;
    VandraAudioProcessor processor;
    const auto chunk = hostChunkOf (doc);
    const auto text = juce::String::fromUTF8 (doc.data(), (int) doc.size());

    const auto file = config.dir.getChildFile (entry == presetArchive ? "p.zip" : "p.preset");
    if (entry == presetArchive)
    {
        juce::ZipFile::Builder b;
        b.addEntry (new juce::MemoryInputStream (doc.data(), doc.size(), true), 1, "p.vxpreset", juce::Time());
        juce::FileOutputStream out (file);
        b.writeToStream (out, nullptr);
    }
    else if (entry == orletFile || entry == pellomFile)
    {
        writeFile (file, doc);
    }

    bool refused = true;
    for (auto _ : state)
    {
        switch (entry)
        {
            case hostChunk: processor.setStateInformation (chunk.getData(), (int) chunk.getSize()); break;
            case paste:     processor.setStateFromText (text); break;
            case presetArchive:
            {
                std::unique_ptr<juce::XmlElement> xml;
                refused = refused && VxPresetFile::read (file, "VANDRA", xml).failed();
                break;
            }
            case orletFile:
            case pellomFile:
            {
                juce::String error;
                refused = refused && vxpreset::readXmlChecked (file, error) == nullptr;
                break;
            }
            case settingsFile:
            {
                state.PauseTiming();
                config.dir.deleteRecursively();
                writeFile (config.settings(), doc);
                state.ResumeTiming();
                PluginSettingState settings;
                settings.getSettingFile();
                refused = refused && config.settings().getSiblingFile ("Vandra.ini.damaged").existsAsFile();
                break;
            }
            default: break;
        }
    }
    // A host chunk or a paste that got through would have renamed the preset.
    if (entry == hostChunk || entry == paste)
        refused = processor.presetName.toString() != "x";
    state.counters["refused"] = refused ? 1.0 : 0.0;
    state.counters["bytes"] = (double) doc.size();
}

// A state just within the caps, read as a host chunk: 32,768 distinct attribute names (its presetName and
// 32,767 on eight elements).
void BM_StateAtTheCaps (benchmark::State& state)
{
    ScratchConfig config;
    std::string doc = "<VANDRA presetName=\"y\">";
    for (int e = 0; e < 8; ++e)
    {
        doc += "<snapstate";
        for (int i = e == 0 ? 1 : 0; i < 4096; ++i)
            doc += " n" + std::to_string (e * 4096 + i) + "=\"1\"";
        doc += "/>";
    }
    doc += "</VANDRA>";
    const auto chunk = hostChunkOf (doc);
    bool read = true;
    for (auto _ : state)
    {
        // A new instance each time, and the names of the last one out of the pool: every run meets them as new.
        state.PauseTiming();
        auto processor = std::make_unique<VandraAudioProcessor>();
        juce::StringPool::getGlobalPool().garbageCollect();
        state.ResumeTiming();
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        read = read && processor->presetName.toString() == "y";
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
    state.counters["read"] = read ? 1.0 : 0.0;
}

// A settings file with `n` bookmarks, read by a new instance.
void BM_SettingsWithBookmarks (benchmark::State& state)
{
    ScratchConfig config;
    juce::MemoryOutputStream list;
    list << "<Bookmark";
    for (int i = 2; i < state.range (0) + 2; ++i)
        list << " bookmark" << i << "=\"/home/u/Samples/" << i << "\"";
    list << "/>";
    const auto text = "<PROPERTIES><VALUE name=\"bookmark\">" + list.toString() + "</VALUE></PROPERTIES>";
    bool read = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        writeFile (config.settings(), text.toStdString());
        juce::StringPool::getGlobalPool().garbageCollect();
        state.ResumeTiming();
        PluginSettingState settings;
        settings.getSettingFile();
        read = read && settings.bookmarks.getNumProperties() == (int) state.range (0);
    }
    state.counters["read"] = read ? 1.0 : 0.0;
}
} // namespace

// entry: 0 host chunk, 1 paste, 2 preset archive, 3 .orlet, 4 .pellom, 5 settings file; names: 0 attributes, 1 elements
BENCHMARK (BM_RefuseManyNames)
    ->ArgNames ({ "entry", "elements" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StateAtTheCaps)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SettingsWithBookmarks)->ArgName ("bookmarks")->Arg (100)->Arg (9000)->Arg (16384)->Unit (benchmark::kMillisecond);
