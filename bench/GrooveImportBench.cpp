// The MIDI groove import of files packed with events, on the message thread as the user's "Midi Import" runs it:
// 1 MB of note-ons (the most a template file may be), a file just within the event cap, a file of many tracks
// and an ordinary groove.
#include <benchmark/benchmark.h>

#include "core/PluginProcessor.h"
#include "gui/fx/Pellom_MainPanel.h"

namespace
{
void writeVarLen (juce::MemoryOutputStream& out, int v)
{
    juce::uint8 bytes[4];
    int n = 0;
    bytes[n++] = (juce::uint8) (v & 0x7f);
    while ((v >>= 7) != 0)
        bytes[n++] = (juce::uint8) ((v & 0x7f) | 0x80);
    while (n > 0)
        out.writeByte ((char) bytes[--n]);
}

// `tracks` tracks of `notesPerTrack` note-ons each, 100 ticks apart, three bytes per note (running status, no
// note-offs).
juce::File writeMidi (const juce::String& name, int tracks, int notesPerTrack)
{
    juce::MemoryOutputStream file;
    file.write ("MThd", 4);
    file.writeIntBigEndian (6);
    file.writeShortBigEndian (1);
    file.writeShortBigEndian ((short) tracks);
    file.writeShortBigEndian (960);
    for (int t = 0; t < tracks; ++t)
    {
        juce::MemoryOutputStream track;
        for (int i = 0; i < notesPerTrack; ++i)
        {
            writeVarLen (track, i == 0 ? 0 : 100);
            if (i == 0)
                track.writeByte ((char) 0x90);
            track.writeByte (36);
            track.writeByte (100);
        }
        file.write ("MTrk", 4);
        file.writeIntBigEndian ((int) track.getDataSize());
        file << track.getMemoryBlock();
    }
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    f.replaceWithData (file.getData(), file.getDataSize());
    return f;
}

void BM_GrooveImport (benchmark::State& state)
{
    const int tracks = (int) state.range (0), notes = (int) state.range (1);
    const auto file = writeMidi ("vandra-bench-groove-" + juce::String (tracks) + "x" + juce::String (notes) + ".mid",
                                 tracks, notes);
    VandraAudioProcessor processor;
    juce::String folder;
    Pellom_MainPanel page (processor.getValueTreeState(), folder);

    bool imported = false;
    for (auto _ : state)
    {
        juce::String error;
        imported = page.loadMidiFile (file, error);
        benchmark::DoNotOptimize (imported);
    }
    state.counters["bytes"] = (double) file.getSize();
    state.counters["imported"] = imported ? 1.0 : 0.0;
    file.deleteFile();
}
} // namespace

BENCHMARK (BM_GrooveImport)
    ->ArgNames ({ "tracks", "notes" })
    ->Args ({ 1, 340000 })
    ->Args ({ 1, Pellom_MainPanel::maxMidiEvents - 1 })
    ->Args ({ 30000, 2 })
    ->Args ({ 1, 16 })
    ->Unit (benchmark::kMillisecond);
