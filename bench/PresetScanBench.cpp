// Building the preset menus of hostile preset folders, as every "Preset" click and arrow press does on the
// message thread: a folder of 30,000 sub-folders (each with a preset) and links that fan out ten levels deep
// (each folder holding a preset and three links to the next: 3^10 paths to the last one).
#include <benchmark/benchmark.h>

#include "gui/editor/VxPresetList.h"
#include "gui/fx/Pellom_PresetMenuHandler.h"

namespace
{
struct Fixture
{
    Fixture()
    {
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("vandra-bench-presets", "", false);
        const auto many = dir.getChildFile ("many");
        for (int i = 0; i < 30000; ++i)
            addPresets (many.getChildFile ("f" + juce::String (i)));

        auto from = dir.getChildFile ("fan");
        from.createDirectory();
        for (int i = 1; i <= 10; ++i)
        {
            const auto real = dir.getChildFile ("real/F" + juce::String (i));
            real.createDirectory();
            for (auto* name : { "l1", "l2", "l3" })
                real.createSymbolicLink (from.getChildFile (name), true);
            addPresets (real);
            from = real;
        }
    }
    ~Fixture() { dir.deleteRecursively(); }

    static void addPresets (const juce::File& folder)
    {
        folder.createDirectory();
        for (auto* name : { "p.zip", "p.pellom" })
            folder.getChildFile (name).create();
    }

    juce::File dir;
};

juce::File folderFor (int which)
{
    static Fixture fixture;
    return fixture.dir.getChildFile (which == 0 ? "many" : "fan");
}

void BM_PresetMenu (benchmark::State& state)
{
    const auto folder = folderFor ((int) state.range (0));
    VxPresetList list;
    for (auto _ : state)
        benchmark::DoNotOptimize (list.build (folder, {}));
    state.counters["presets"] = (double) list.getPaths().size();
}

void BM_GroovePresetMenu (benchmark::State& state)
{
    Pellom_PresetMenuHandler handler;
    handler.presetFolder = folderFor ((int) state.range (0)).getFullPathName();
    for (auto _ : state)
        benchmark::DoNotOptimize (handler.getMyPresetMenu());
    state.counters["presets"] = (double) handler.presetFiles.size();
}
} // namespace

// 0: 30,000 folders, 1: ten levels of links fanning out
BENCHMARK (BM_PresetMenu)->ArgName ("tree")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_GroovePresetMenu)->ArgName ("tree")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
