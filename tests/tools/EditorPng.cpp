// vandra_editor_png <out-dir> [page...]: renders the whole editor window once per page or window into
// <out-dir>/<page>.png at 1176 x 738 (unless the page says otherwise). With no page names, every page is written.
// A page is one entry of the table below: a name and what to do to the open editor before the snapshot.
#include "EditorHarness.h"
#include "engine/Vandra_MainEngine.h"
#include "gui/fx/VxFxPanel_Slicer.h"
#include "gui/fx/Pellom_MainPanel.h"
#include "PlaybackRig.h"
#include "gui/editor/VxFileBrowser.h"
#include "gui/editor/VxPresetFile.h"

#include <cmath>

#include <cstdio>

namespace
{
// One entry of the page table: the PNG's file name, the steps that set up the open editor, and the
// window size and settle time. An entry that gives only a name and steps gets the editor's base
// size and 150 ms.
struct Page
{
    const char* name;
    // Runs on an editor that has already been pumped for 50 ms. It may open windows, move
    // parameters or push audio through the processor before the page's settle time begins.
    std::function<void (vxed::EditorHarness&)> prepare;
    int width = VandraAudioProcessorEditor::baseWidth, height = VandraAudioProcessorEditor::baseHeight;
    // How long timers, async updates and animations run before the snapshot. A call-out box dismisses
    // itself after 200 ms in a process that is not in the foreground, so pages with one stay below that.
    int settleMs = 150;
};

// The FX page with every panel away from its defaults: all effects on, every knob and switch moved, a new order.
void editEveryEffect (vxed::EditorHarness& h)
{
    auto& state = h.proc().getValueTreeState();
    // k counts only the continuous parameters, so the five offsets cycle among knobs and switches
    // do not shift the pattern.
    int k = 0;
    for (auto* p : h.proc().getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID().startsWith ("fx_") && ranged->getParameterID() != "fx_lofi_mode")
            {
                // An interval of one whole unit or more in the real range marks a switch or
                // choice. These go to their top normalised value, 1.0.
                const bool isSwitch = ranged->getNormalisableRange().interval >= 1.0f;
                // A continuous knob moves from its default by 0.23 plus 0.11 × (k mod 5), wrapping
                // past 1.0. For example, a default of 0.5 with k = 3 gives 0.5 + 0.23 + 0.33 =
                // 1.06, which wraps to 0.06.
                const float v = isSwitch ? 1.0f : std::fmod (ranged->getDefaultValue() + 0.23f + 0.11f * (float) (k++ % 5), 1.0f);
                ranged->setValueNotifyingHost (v);
            }
    // fx_delay_timersync starts with "fx_", so the loop above has already switched it on. This
    // line turns it back off, so it must come after the loop.
    state.getParameter ("fx_delay_timersync")->setValueNotifyingHost (0.0f);
    // Left out of the loop by its id and given this one normalised value instead.
    state.getParameter ("fx_lofi_mode")->setValueNotifyingHost (0.6666f);
    h.proc().fxOrderChanged ("TB:3 1 7 2 5 4 6");
    h.showTab (Vandra_MainPanel::tabFx);
    // The page is looked up by component id. If nothing matches, the parameter changes still stand
    // and only the comb placeholder and the preset name are skipped.
    if (auto* page = h.template byId<VxFxPanel_Slicer> ("fx-page"))
    {
        page->combPanel.placeholder.setToggleState (true, juce::dontSendNotification);
        page->setFxPresetName ("Dusty Tape Chain");
    }
}

// The GROOVE page after importing a swung template from a MIDI file (every second sixteenth late, a few early).
void importGroove (vxed::EditorHarness& h)
{
    h.showTab (Vandra_MainPanel::tabGroove);
    auto* page = h.template byId<Pellom_MainPanel> ("groove-page");
    // Without the groove page nothing is imported, and the snapshot shows the tab as it stands.
    if (page == nullptr)
        return;

    juce::MidiFile file;
    // At 960 ticks per quarter note a sixteenth is 240 ticks, which is the spacing the loop below
    // uses.
    file.setTicksPerQuarterNote (960);
    juce::MidiMessageSequence notes;
    const int shifts[] = { 0, 70, -20, 95, 10, 60, -40, 110, 0, 80, -30, 50, 20, 90, -60, 120 };
    for (int k = 0; k < 16; ++k)
        notes.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 240.0 * k + shifts[k]);
    file.addTrack (notes);
    // A fixed name in the temp folder. It is deleted first because FileOutputStream writes after
    // any content already in the file.
    const auto midi = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vandra-png-groove.mid");
    {
        midi.deleteFile();
        juce::FileOutputStream out (midi);
        // Written as a type 1 MIDI file.
        file.writeTo (out, 1);
    }
    page->midiFileChosen (midi);
    // The page has already been handed the file, so the temporary copy is removed at once.
    midi.deleteFile();
    // sendNotification lets the lock's listeners react as they would to a click.
    page->locks[3].setToggleState (true, juce::sendNotification);
    page->presetBar.setPresetNameDisp ("Lazy Swing");
}

// The SLICER page with a sample shown, eight slices and the play positions of a running sequence.
void prepareSlicerWithSample (vxed::EditorHarness& h)
{
    // Static so both outlive this call. The processor keeps a pointer to the play head, and the
    // loaded sample file stays in the folder.
    static TempFolder folder;
    static FakePlayHead head;
    const auto file = folder.file ("Drum Loop.wav");
    const double rate = 44100.0;
    // Four seconds of stereo at 44100 Hz, cut into hits of 11025 samples (a quarter second), which
    // gives 16 hits. k restarts at each hit, so every hit decays from full level. Hit 2 is 70 +
    // 180 + 900 = 1150 Hz with a short 700-sample decay, while hit 1 is 160 Hz with added noise.
    // The left channel is scaled by 0.85 and the right by 0.7.
    writeWav (file, rate, 2, (int) (4.0 * rate), [rate] (int ch, int i) {
        const int hit = i / 11025, k = i % 11025;
        const double freq = 70.0 + 90.0 * (hit % 3) + (hit % 4 == 2 ? 900.0 : 0.0);
        const double decay = hit % 4 == 2 ? 700.0 : 2600.0;
        const double noise = hit % 2 == 1 ? 0.35 * std::sin (i * 1.7) * std::sin (i * 0.31) : 0.0;
        return (float) ((ch == 0 ? 0.85 : 0.7) * std::exp (-k / decay) * (std::sin (6.283185307 * freq * k / rate) + noise));
    });

    h.showTab (Vandra_MainPanel::tabSlicer);
    head.rate = rate;
    h.proc().setPlayHead (&head);
    h.ed().loadAudioFile (file);
    // Pushes silent 512-sample blocks through the processor and pumps the message loop until the
    // engine reports ready, for at most 500 rounds. After that the page is shown in whatever state
    // it has reached.
    for (int wait = 0; wait < 500 && ! h.proc().engine->isReady(); ++wait)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        h.proc().processBlock (buffer, midi);
        h.pump (2);
    }

    auto& view = *h.slicerPage().sliceEditor;
    view.autoSlice (8);
    h.proc().setMonoMode (false);
    // Step st plays slice (st × 3) mod 8. The sixteen steps therefore read 0, 3, 6, 1, 4, 7, 2, 5
    // twice, and every one of the eight slices is used.
    for (int st = 0; st < 16; ++st)
        h.proc().setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSlice, st),
                                      (float) ((st * 3) % 8));

    // Past the overlay's first second, then a bar and a half of playing.
    h.pump (1100);
    // Playing starts only after the pump, so the play positions come from the blocks below and not
    // from the wait.
    head.playing = true;
    for (int b = 0; b < 130; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        h.proc().processBlock (buffer, midi);
        // Advances the play head by one block's length in quarter notes: 512 × bpm / (60 × 44100).
        // The 130 blocks come to about 1.51 seconds of audio.
        head.ppq += 512 * head.bpm / (60.0 * rate);
    }
    // A short pump after the blocks, so the editor's timers run on the new play positions.
    h.pump (60);
}

// Built once on first use. The usage text, the name check and the render loop in main all read
// this same table, so they agree on names and order.
const std::vector<Page>& pages()
{
    static const std::vector<Page> table = {
        { "slicer", [] (auto& h) { h.showTab (Vandra_MainPanel::tabSlicer); } },
        { "slicer-sample", prepareSlicerWithSample },
        { "slicer-pattern", [] (auto& h) {
              h.showTab (Vandra_MainPanel::tabSlicer);
              // A pattern that is not the default: every row edited, a short window, a direction, mono off.
              auto& s = h.proc().getValueTreeState();
              // Takes a value in the parameter's own range and converts it to 0..1. An id with no
              // parameter is skipped silently.
              auto set = [&s] (const juce::String& id, float v) {
                  if (auto* p = s.getParameter (id))
                      p->setValueNotifyingHost (p->convertTo0to1 (v));
              };
              for (int k = 1; k <= 16; ++k)
              {
                  const auto n = juce::String (k);
                  // Every row is derived from k with a modulus so that the rows differ. For k = 1:
                  // slice 5, pitch 48 + 11 − 12 = 47, probability 0.25. For k = 16: slice 80 mod
                  // 36 = 8, pitch 37, probability 1.0.
                  set ("grid_slicestep" + n, (float) ((k * 5) % 36));
                  set ("grid_onoffstep" + n, k % 3 == 0 ? 0.0f : 1.0f);
                  set ("grid_sdivstep" + n, (float) (k % 8));
                  set ("grid_wavestep" + n, (float) ((k * 7) % 52));
                  set ("grid_revstep" + n, k % 4 == 1 ? 1.0f : 0.0f);
                  set ("grid_pitchstep" + n, 48.0f + (float) ((k * 11) % 25) - 12.0f);
                  set ("grid_probstep" + n, 0.2f + 0.05f * (float) k);
                  set ("grid_atkstep" + n, (float) (k % 5) / 5.0f);
                  set ("grid_decstep" + n, 1.0f - (float) (k % 4) / 5.0f);
                  set ("grid_volstep" + n, 0.25f + 0.1f * (float) k);
                  set ("grid_lockstep" + n, k % 6 == 0 ? 1.0f : 0.0f);
              }
              set ("seq_dir", 3);
              set ("seq_strt", 2);
              set ("seq_size", 9);
              set ("seq_spd", 1);
              set ("groove_amt", 0.6f);
              set ("acc_amt", 0.35f);
          } },
        { "slicer-arranger", [] (auto& h) {
              h.showTab (Vandra_MainPanel::tabSlicer);
              auto& s = h.proc().getValueTreeState();
              // Slices follow (k × 7) mod 36 (7, 14, 21, 28, 35, 6, …), set before the arranger
              // opens so it shows a reordered pattern.
              for (int k = 1; k <= 16; ++k)
                  if (auto* p = s.getParameter ("grid_slicestep" + juce::String (k)))
                      p->setValueNotifyingHost (p->convertTo0to1 ((float) ((k * 7) % 36)));
              h.slicerPage().openCloseSliceArranger (true);
          } },
        { "step-tools", [] (auto& h) {
              h.showTab (Vandra_MainPanel::tabSlicer);
              h.slicerPage().openRndPanel();
          } },
        { "fx", [] (auto& h) { editEveryEffect (h); } },
        { "groove", [] (auto& h) { importGroove (h); } },
        { "table-acc", [] (auto& h) {
              h.showTab (Vandra_MainPanel::tabTableAcc);
              auto& s = h.proc().getValueTreeState();
              auto set = [&s] (const juce::String& id, float v) {
                  if (auto* p = s.getParameter (id))
                      p->setValueNotifyingHost (p->convertTo0to1 (v));
              };
              // For n = 1 to 4: the slice goes 25, 50, 75, 100; the shape goes 80 down to 20; the
              // accent slider goes 1.0 down to 0.4 in steps of 0.2.
              for (int n = 1; n <= 4; ++n)
              {
                  const auto e = juce::String (n);
                  set ("slctable1_slice" + e, 25.0f * (float) n);
                  set ("slctable1_menu" + e, (float) (n * 3));
                  set ("shptable1_shape" + e, 100.0f - 20.0f * (float) n);
                  set ("shptable1_menu" + e, (float) (n * 9));
                  set ("acc_slider" + e, 1.0f - 0.2f * (float) (n - 1));
              }
          } },
        { "browser", [] (auto& h) {
              // A sample folder to look at: sub-folders, samples of both cases, one selected.
              const auto folder = vxed::useTemporaryHome().getChildFile ("Samples");
              for (auto* sub : { "Breaks", "Drum Loops" })
                  folder.getChildFile (sub).createDirectory();
              // The extensions mix upper and lower case. writeWav writes the same 4410-sample mono
              // sine into every file, whatever its extension.
              for (auto* name : { "Amen_170bpm.wav", "KICK_01.WAV", "Snare Roll.aif", "Vinyl Noise.flac" })
                  writeWav (folder.getChildFile (name), 44100.0, 1, 4410, [] (int, int i) { return 0.2f * std::sin (0.05f * (float) i); });
              // Points the browser at the folder before it is opened.
              h.proc().lastDir = folder.getFullPathName();
              h.ed().browserButton.triggerClick();
              // Gives the browser 300 ms to open and list the folder before a file is selected.
              // The page's 600 ms settle follows after that.
              h.pump (300);
              // The tree is reached only through a VxFileBrowser. Any other kind of browser is
              // left with nothing selected.
              if (auto* browser = dynamic_cast<VxFileBrowser*> (h.ed().fileBrowser))
                  browser->getTree().setSelectedFile (folder.getChildFile ("KICK_01.WAV"));
          }, 1176, 738, 600 },
        { "save-confirm", [] (auto& h) { h.ed().getHeaderBar().saveButton.triggerClick(); } },
        { "save-confirm-small", [] (auto& h) { h.ed().getHeaderBar().saveButton.triggerClick(); }, 470, 295 },
        { "save-confirm-large", [] (auto& h) { h.ed().getHeaderBar().saveButton.triggerClick(); }, 2352, 1476 },
        { "about", [] (auto& h) { h.ed().menuItemSelected (VxMainMenuHandler::idAbout); } },
        // Menus close themselves soon in a process without focus: these pages are taken at once.
        { "plugin-menu", [] (auto& h) { h.ed().openPluginMenu (&h.ed().getHeaderBar().menuButton); }, 1176, 738, 0 },
        { "preset-menu", [] (auto& h) {
              // Preset zips go into a Presets folder under the temporary home. Names that contain
              // a slash end up in sub-folders.
              const auto folder = vxed::useTemporaryHome().getChildFile ("Presets");
              // The entry inside each zip is named from the part after the last slash. "Drums/Amen
              // Chops" becomes Amen Chops.vxpreset inside Drums/Amen Chops.zip, and "Bass" stays
              // Bass.vxpreset. Every entry holds the processor's current state.
              for (auto* name : { "Drums/Amen Chops", "Drums/Break Stutter", "Keys/Lofi Keys", "Bass", "Vocal Slices" })
                  VxPresetFile::write (folder.getChildFile (juce::String (name) + ".zip"),
                                       juce::String (name).fromLastOccurrenceOf ("/", false, false) + ".vxpreset",
                                       h.proc().getXmlStateForSaveingPreset());
              h.proc().presetLocation = folder.getFullPathName();
              // Bass.zip is marked as the current preset file.
              h.proc().presetFilePath = folder.getChildFile ("Bass.zip").getFullPathName();
              h.ed().openPresetMenu (&h.ed().getHeaderBar().presetButton);
          }, 1176, 738, 0 },
        { "save-as", [] (auto& h) {
              const auto folder = vxed::useTemporaryHome().getChildFile ("Presets");
              for (auto* name : { "Bass", "Chopped Amen", "Lofi Keys" })
                  VxPresetFile::write (folder.getChildFile (juce::String (name) + ".zip"), juce::String (name) + ".vxpreset",
                                       h.proc().getXmlStateForSaveingPreset());
              h.proc().presetLocation = folder.getFullPathName();
              h.ed().menuItemSelected (VxMainMenuHandler::idSaveAs);
          }, 1176, 738, 600 },
        { "sample-missing", [] (auto& h) {
              // All three fields are set before checkSampleMissing runs, so the check sees a
              // missing sample with a name and a path.
              h.proc().missingSampleName = "Break_120bpm.wav";
              h.proc().missingSampleFile = juce::File ("/nowhere/Break_120bpm.wav");
              h.proc().sampleMissing = true;
              h.ed().checkSampleMissing();
          } },
        { "slicer-small", [] (auto& h) { h.showTab (Vandra_MainPanel::tabSlicer); }, 705, 442 },
        { "footer-main", [] (auto& h) {
              h.click (h.ed().getFooter()->getPageButton (0));
              // A -3 dBFS block on the left and -12 dBFS on the right, as the audio thread hands them over.
              std::vector<float> left (512), right (512);
              for (size_t i = 0; i < left.size(); ++i)
              {
                  // A step of 0.05 radians makes one cycle about 126 samples, so the 512-sample
                  // block holds about four cycles.
                  const auto s = (float) std::sin (0.05 * (double) i);
                  left[i] = 0.708f * s;
                  right[i] = 0.25f * s;
              }
              h.proc().meterL.copySamples (left.data(), 512);
              h.proc().meterR.copySamples (right.data(), 512);
          }, 1176, 738, 60 },
        { "footer-pattern", [] (auto& h) {
              auto& page = h.ed().getFooter()->getPatternPanel();
              // Page button 1 is clicked first so that the pattern panel is showing before its own
              // buttons are clicked.
              h.click (h.ed().getFooter()->getPageButton (1));
              h.click (page.getPowerButton());
              h.click (page.getMidiButton());
              h.click (page.getPatternButtons().getButton (4));
              // The digit at index 16 of each id sets the value ("ptrn_chn_stpsnap" is 16
              // characters long): stpsnap2 gets 0.2, stpsnap3 0.3 and stpsnap4 0.4. An id with no
              // parameter is skipped.
              for (auto* id : { "ptrn_chn_stpsnap2", "ptrn_chn_stpsnap3", "ptrn_chn_stpsnap4" })
                  if (auto* param = h.proc().getValueTreeState().getParameter (id))
                      param->setValueNotifyingHost (0.1f * (float) (id[16] - '0'));
              h.proc().engine->trigSeq.getChainer().publish (2);
          } },
        { "footer-midi", [] (auto& h) {
              auto& page = h.ed().getFooter()->getMidiPanel();
              h.click (h.ed().getFooter()->getPageButton (2));
              h.click (page.getPowerButton());
              h.click (page.getModePanel().getButton (2));
              // Notes 60 and 63 on channel 1 at full velocity, held with no note-off when the
              // snapshot is taken.
              h.proc().keyboardState.noteOn (1, 60, 1.0f);
              h.proc().keyboardState.noteOn (1, 63, 1.0f);
          } },
    };
    return table;
}
} // namespace

int main (int argc, char** argv)
{
    // With no output folder given, prints the usage and every page name, then exits with 2.
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: vandra_editor_png <out-dir> [page...]\npages:");
        for (const auto& p : pages())
            std::fprintf (stderr, " %s", p.name);
        std::fprintf (stderr, "\n");
        return 2;
    }

    // Sets up the message loop and GUI for the whole run; it has to exist before any harness is
    // made.
    juce::ScopedJuceInitialiser_GUI juce;
    // Called before any editor exists. Pages call it again to get the folder they write samples
    // and presets into.
    vxed::useTemporaryHome();

    const auto outDir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // createDirectory also succeeds when the folder already exists, so only a real failure ends
    // the run with 1.
    if (! outDir.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", outDir.getFullPathName().toRawUTF8());
        return 1;
    }

    juce::StringArray wanted;
    for (int i = 2; i < argc; ++i)
        wanted.add (argv[i]);
    // Every name is checked before anything is rendered, so one unknown name exits with 2 before
    // any file is written.
    for (const auto& name : wanted)
        if (std::none_of (pages().begin(), pages().end(), [&] (const Page& p) { return name == p.name; }))
        {
            std::fprintf (stderr, "unknown page: %s\n", name.toRawUTF8());
            return 2;
        }

    int failures = 0;
    for (const auto& page : pages())
    {
        // With no names given every page is rendered; otherwise only the listed ones, in table
        // order rather than command-line order.
        if (! wanted.isEmpty() && ! wanted.contains (page.name))
            continue;

        // A new harness is made for each page at that page's size. Only state held in statics,
        // such as the slicer sample's folder and play head, lasts from one page to the next.
        vxed::EditorHarness h (true, page.width, page.height);
        // Lets the new editor run for 50 ms before the page's steps begin.
        h.pump (50);
        page.prepare (h);
        h.pump (page.settleMs);

        const auto image = h.snapshot();
        const auto file = outDir.getChildFile (juce::String (page.name) + ".png");
        // Removed first because FileOutputStream would write after any old content.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            ++failures;
            // A page that fails to write is counted and the loop goes on, so the remaining pages
            // are still written.
            continue;
        }
        std::printf ("%s\n", file.getFullPathName().toRawUTF8());
    }
    // Exits with 1 if any page could not be written.
    return failures == 0 ? 0 : 1;
}
