/*
 * Groove editor page: sixteen step knobs bound to the grv_adj parameters, fifteen lock buttons for
 * steps 2 to 16, a random-range knob and Rnd and Reset buttons. Each knob value 0..1 is treated as
 * a shift of value - 0.5 and kept in stepValues by its onValueChange. Lock states and the range
 * are properties of the state's "groove" child and are written through the processor reached via
 * the parent editor. A MIDI file can be imported: it is size-checked, its chunks and events are
 * counted before parsing, and the note-ons of its first bar become one offset per step. Layout is
 * computed in resize_guiBounds only when the size changes, and paint draws the grid, a dot per
 * step and its shift.
 */
#include "gui/fx/Pellom_MainPanel.h"
#include "gui/fx/VxPresetFiles.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/Vandra_MainPanel.h"
#include "core/PluginProcessor.h"

#include <cmath>
#include <sys/stat.h>

namespace
{
int nearest (float v) { return (int) std::lrint (v); }

// The events the framework's reader would make of this file, counted without keeping them and given up past
// limit (the result is then limit + 1). Chunks are walked and events decoded as that reader does.
int countMidiEvents (const juce::MemoryBlock& block, int limit)
{
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    const size_t size = block.getSize();
    // Reads a four-byte big-endian tag, or 0 when fewer than four bytes remain, so a short file
    // cannot match any tag.
    const auto tagAt = [&] (size_t at) { return at + 4 <= size ? juce::ByteOrder::bigEndianInt (data + at) : 0u; };

    // the header, after a RIFF wrapper if there is one
    size_t pos = 0;
    // In a RIFF file "MThd" is searched at each multiple of four from 4 to 32; when none is found
    // pos stays 0 and the check below returns 0.
    if (tagAt (0) == juce::ByteOrder::bigEndianInt ("RIFF"))
        for (size_t at = 4; at <= 32; at += 4)
            if (tagAt (at) == juce::ByteOrder::bigEndianInt ("MThd"))
            {
                pos = at;
                break;
            }
    if (tagAt (pos) != juce::ByteOrder::bigEndianInt ("MThd"))
        return 0;
    // Skips the 8-byte chunk header and 6 header bytes; the header's own length field is not read.
    pos += 14;

    // Example with limit 3: a file with one track of five events returns 4, since the chunk counts
    // 1 and the third event makes 4.
    int count = 0;
    while (pos + 8 <= size)
    {
        const auto type = tagAt (pos);
        // The length is read only after pos + 8 <= size was checked, so all eight bytes are inside
        // the block.
        const size_t length = juce::ByteOrder::bigEndianInt (data + pos + 4);
        pos += 8;
        // Written as length > size - pos so the sum cannot overflow; a chunk running past the end
        // stops the walk.
        if (length > size - pos)
            break;
        // every chunk costs the reader a track, even an empty one
        if (++count > limit)
            return count;

        // Only MTrk chunks are decoded; any other chunk was counted once above and is skipped
        // whole.
        if (type == juce::ByteOrder::bigEndianInt ("MTrk"))
        {
            const juce::uint8* d = data + pos;
            int left = (int) length;
            // Running status: a message without a status byte reuses this one, which the
            // MidiMessage constructor is given.
            juce::uint8 lastStatus = 0;
            while (left > 0)
            {
                // The delta time is a variable-length value; an invalid one ends this track.
                const auto delay = juce::MidiMessage::readVariableLengthValue (d, left);
                if (! delay.isValid())
                    break;
                d += delay.bytesUsed;
                left -= delay.bytesUsed;
                // A delta with no bytes after it leaves no message to read.
                if (left <= 0)
                    break;

                int used = 0;
                // used is set to the number of bytes the message took; zero or less ends the
                // track.
                const juce::MidiMessage message (d, left, used, lastStatus, 0.0);
                if (used <= 0)
                    break;
                d += used;
                left -= used;
                if (++count > limit)
                    return count;
                // Only channel messages (status below 0xf0) become the running status; system and
                // meta messages leave it as it was.
                if (const auto first = *message.getRawData(); (first & 0xf0) != 0xf0)
                    lastStatus = first;
            }
        }
        // Moves to the next chunk by its stated length, wherever the event loop stopped.
        pos += length;
    }
    return count;
}
} // namespace

Pellom_MainPanel::Pellom_MainPanel (juce::AudioProcessorValueTreeState& state, juce::String& folder)
    : valueTreeState (state)
{
    // An empty folder string keeps presetFolder as it is.
    if (folder.isNotEmpty())
        presetFolder = folder;
    messageParent = this;
    addAndMakeVisible (presetBar);

    for (int k = 0; k < 16; ++k)
    {
        auto& knob = knobs[(size_t) k];
        addAndMakeVisible (knob);
        knob.setName (juce::String (k + 1));
        knob.setLookAndFeel (&knobLook.get());
        // The knob sweeps from 1.2π to 2.8π, 1.6π in all, stopping at both ends.
        knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setTooltip ("Step Shift  :  sets the timing shift factor of this step");
        knob.setColour (juce::Slider::rotarySliderOutlineColourId, theme->colours[13]);
        knob.setColour (juce::Slider::thumbColourId, theme->colours[13]);
        knob.setColour (juce::Slider::trackColourId, juce::Colour (0xfff55b1du));
        // stepValues keeps each knob as a shift around its centre: 0.5 gives 0 and 0.8 gives 0.3.
        knob.onValueChange = [this, k]
        {
            stepValues[(size_t) k] = knobs[(size_t) k].getValue() - 0.5;
            repaint();
        };
    }
    // step 1 is never moved by hand
    knobs[0].setVisible (false);

    // Done after the knobs are set up, so each attachment can move its knob to the parameter's
    // value.
    setAttachments (state);

    auto styleButton = [this] (juce::TextButton& b, const juce::String& text, const juce::String& tip)
    {
        addAndMakeVisible (b);
        b.setName (text);
        b.setButtonText (text);
        b.setLookAndFeel (&buttonLook.get());
        b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff517c63u));
        b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff517c63u));
        b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff517c63u).darker (0.3f));
        b.setColour (juce::TextButton::textColourOffId, theme->colours[0]);
        b.setTooltip (tip);
    };
    styleButton (resetButton, "Reset", "Reset  :  resets all step values");
    resetButton.onClick = [this] { resetSteps(); };

    // Locks and the random range are read from the "groove" child, not from parameters; a missing
    // property counts as 0 (unlocked) or 1 (full range).
    const auto groove = state.state.getChildWithName ("groove");
    for (int i = 0; i < 15; ++i)
    {
        auto& lock = locks[(size_t) i];
        addAndMakeVisible (lock);
        lock.setName ("Lock");
        lock.setButtonText ("Lock");
        lock.setLookAndFeel (&lockLook.get());
        // Lock i belongs to knob i + 1, so step 1 has no lock.
        lock.setClickingTogglesState (true);
        lock.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xfff55b1du));
        lock.setColour (juce::TextButton::buttonColourId, theme->colours[13]);
        lock.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff517c63u).darker (0.3f));
        lock.setColour (juce::TextButton::textColourOffId, theme->colours[0]);
        // Any stored value above 0 counts as locked.
        lock.setToggleState ((double) groove.getProperty ("grv_steplock" + juce::String (i + 1), 0.0) > 0.0,
                             juce::dontSendNotification);
        // The new state reaches the processor only when a parent editor is found; otherwise only
        // the button changes.
        lock.onClick = [this, i]
        {
            if (auto* p = findProcessor())
                p->setGrvStepLockState (i, locks[(size_t) i].getToggleState());
        };
    }

    addAndMakeVisible (rangeKnob);
    rangeKnob.setLookAndFeel (&rangeLook.get());
    rangeKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    rangeKnob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    rangeKnob.setRotaryParameters (juce::MathConstants<float>::pi * 1.3f, juce::MathConstants<float>::pi * 2.7f, true);
    rangeKnob.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // The range runs from 0 to 1 in steps of 0.01.
    rangeKnob.setRange (0.0, 1.0, 0.01);
    rangeKnob.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff517c63u));
    rangeKnob.setColour (juce::Slider::trackColourId, juce::Colour (0x00517c63u));
    rangeKnob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00505050u));
    rangeKnob.setColour (juce::Slider::textBoxTextColourId, theme->colours[0]);
    rangeKnob.setName ("GrvRange");
    rangeKnob.setTooltip ("Random Range  :  sets the randomize range (0 to 100%)");
    rangeKnob.setValue ((double) groove.getProperty ("grv_rndrange", 1.0), juce::sendNotificationAsync);
    // The range is sent to the processor once a drag ends, not on each move.
    rangeKnob.onDragEnd = [this]
    {
        if (auto* p = findProcessor())
            p->setGrvRndRangeVal ((float) rangeKnob.getValue());
    };

    styleButton (rndButton, "Rnd", "Randomize  :  randomizes all step values");
    rndButton.onClick = [this]
    {
        // A fresh seed per click makes repeated clicks differ; randomizeSteps itself only uses the
        // generator it is given.
        random.setSeedRandomly();
        randomizeSteps (random);
    };
}

void Pellom_MainPanel::setAttachments (juce::AudioProcessorValueTreeState& state)
{
    // Old attachments go first, so calling this again rebinds the knobs to the given state.
    attachments.clear();
    // A missing grv_adj parameter leaves its knob unattached, at whatever value it holds.
    for (int k = 0; k < 16; ++k)
        if (state.getParameter ("grv_adj" + juce::String (k + 1)) != nullptr)
            attachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                state, "grv_adj" + juce::String (k + 1), knobs[(size_t) k]));
    // stepValues is rebuilt from the knobs, which the new attachments have just moved.
    for (int k = 0; k < 16; ++k)
        stepValues[(size_t) k] = knobs[(size_t) k].getValue() - 0.5;
    repaint();
}

Pellom_MainPanel::~Pellom_MainPanel()
{
    resetButton.setLookAndFeel (nullptr);
    rndButton.setLookAndFeel (nullptr);
    rangeKnob.setLookAndFeel (nullptr);
    for (auto& l : locks)
        l.setLookAndFeel (nullptr);
    attachments.clear();
    for (auto& k : knobs)
        k.setLookAndFeel (nullptr);
    midiFileChooser.reset();
    fileChooser.reset();
}

// Returns null when the panel has no editor parent; each caller here checks for that.
VandraAudioProcessor* Pellom_MainPanel::findProcessor() const
{
    if (auto* editor = findParentComponentOfClass<VandraAudioProcessorEditor>())
        return editor->processor;
    return nullptr;
}

void Pellom_MainPanel::presetIsChanged (juce::AudioProcessorValueTreeState& state)
{
    const auto groove = state.state.getChildWithName ("groove");
    // Set without notification, so loading a state does not send the locks back to the processor.
    for (int i = 0; i < 15; ++i)
        locks[(size_t) i].setToggleState ((double) groove.getProperty ("grv_steplock" + juce::String (i + 1), 0.0) > 0.0,
                                          juce::dontSendNotification);
    // the next Rnd uses the range the loaded state brought
    rangeKnob.setValue (juce::jlimit (0.0, 1.0, (double) groove.getProperty ("grv_rndrange", 1.0)),
                        juce::dontSendNotification);
}

void Pellom_MainPanel::loadPresetFromVt (juce::ValueTree& tree)
{
    for (int k = 0; k < 16; ++k)
    {
        // a missing or unusable shift is neutral
        const auto v = vxpreset::readClampedNumber (tree.getProperty ("grv_adj" + juce::String (k + 1)), 0.0, -1.0, 1.0);
        // Stored shifts run from -1 to 1 around the centre and a missing one reads as 0; adding
        // 0.5 makes a knob value (0.2 gives 0.7) before clampStep limits it for step k. Sync
        // notification updates stepValues at once.
        knobs[(size_t) k].setValue (clampStep (k, v + 0.5), juce::sendNotificationSync);
    }
    // A missing name gives the bar an empty string.
    presetBar.setPresetNameDisp (tree.getProperty ("presetname", juce::String()).toString());
}

void Pellom_MainPanel::updatePresetFolderPath()
{
    // Without a parent editor the folder is neither stored nor saved.
    if (auto* p = findProcessor())
    {
        p->presetLocationGroove = presetFolder;
        p->updateAndSaveSettingFile();
    }
}

void Pellom_MainPanel::resetSteps()
{
    // 0.5 is a zero shift, and every knob, step 1 included, is reset; onValueChange updates
    // stepValues at once.
    for (auto& k : knobs)
        k.setValue (0.5, juce::sendNotificationSync);
}

void Pellom_MainPanel::randomizeSteps (juce::Random& generator)
{
    // The range is curved by a power of 1.8, so half range gives about 0.29; only a full range of
    // 1 gives exactly 1.
    const float a = std::pow ((float) rangeKnob.getValue(), 1.8f);
    // Step 1 (k = 0) is never randomized; lock k - 1 guards knob k.
    for (int k = 1; k < 16; ++k)
    {
        if (locks[(size_t) (k - 1)].getToggleState())
            continue;
        float v;
        // At full range each step is drawn anew from 0..1; otherwise it moves up or down from its
        // current value by up to a.
        if (a == 1.0f)
        {
            v = generator.nextFloat();
        }
        else
        {
            const auto c = (float) knobs[(size_t) k].getValue();
            const bool up = generator.nextBool();
            const float r = generator.nextFloat();
            // Example: c = 0.5, a = 0.29 and r = 0.4 going down give 0.384.
            v = juce::jlimit (0.0f, 1.0f, up ? c + r * a : c - r * a);
        }
        // Each result is held within 0.05..0.95, so a randomized step never reaches the knob's
        // ends.
        knobs[(size_t) k].setValue (juce::jlimit (0.05f, 0.95f, v), juce::sendNotificationSync);
    }
}

void Pellom_MainPanel::presetArrowClicked (bool next)
{
    // A negative index means there is nothing to load.
    const int index = presetSelectArrow (next, currentPresetFile);
    if (index >= 0)
        presetLoadHandler (index);
}

//==============================================================================
void Pellom_MainPanel::loadMidiButtonClicked()
{
    // The chooser lives in a member while the async dialog is open; the SafePointer drops the
    // result if the panel is gone by then.
    midiFileChooser = std::make_unique<juce::FileChooser> (
        "Select Groove Template Midi File", juce::File::getSpecialLocation (juce::File::userDesktopDirectory),
        vxpreset::wildcardsIgnoringCase ({ "mid", "midi" }));
    juce::Component::SafePointer<Pellom_MainPanel> safeThis (this);
    midiFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [safeThis] (const juce::FileChooser& fc)
                                  {
                                      if (safeThis != nullptr)
                                          safeThis->midiFileChosen (fc.getResult());
                                  });
}

void Pellom_MainPanel::midiFileChosen (const juce::File& file)
{
    // A cancelled dialog gives an empty path and does nothing.
    if (file.getFullPathName().isEmpty())
        return;

    juce::String error;
    if (! loadMidiFile (file, error))
    {
        // A failed load reports its reason and leaves the knobs and stepValues as they were.
        tellUser (this, "No groove was imported from \"" + file.getFileName() + "\". " + error);
        return;
    }

    {
        // The lock is held only for the copy, not while the knobs are set below.
        const juce::ScopedLock lock (stepValuesLock);
        stepValues = importOffsets;
    }
    for (int k = 0; k < 16; ++k)
        knobs[(size_t) k].setValue (clampStep (k, importOffsets[(size_t) k] + 0.5), juce::sendNotificationAsync);

    // The owning tab panel is told of the change only when one is found.
    if (auto* tabs = findParentComponentOfClass<Vandra_MainPanel>())
        tabs->childTabHasUpdated();
}

bool Pellom_MainPanel::loadMidiFile (juce::File file, juce::String& error)
{
    // midiFile is cleared first, so any failure below leaves it empty.
    midiFile.clear();

    if (! file.existsAsFile())
    {
        error = "The file was not found.";
        return false;
    }
    // a pipe or device would hold the message thread on opening or reading
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes this check.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
    {
        error = "It is not a readable MIDI file.";
        return false;
    }
    if (file.getSize() > maxMidiFileBytes)
    {
        error = "The file is too large for a groove template.";
        return false;
    }

    juce::MemoryBlock data;
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
        {
            error = "It is not a readable MIDI file.";
            return false;
        }
        // the size may have grown since it was checked: never read past the cap
        if (in.readIntoMemoryBlock (data, (ssize_t) maxMidiFileBytes + 1) > (size_t) maxMidiFileBytes)
        {
            error = "The file is too large for a groove template.";
            return false;
        }
    }

    // counted before the reader keeps them, so a file packed with events is refused at once
    if (countMidiEvents (data, maxMidiEvents) > maxMidiEvents)
    {
        error = "It holds far more events than a groove template.";
        return false;
    }

    // Only note-ons are read, so note-offs are not paired (pairing takes time growing with the square of the
    // number of notes).
    juce::MemoryInputStream in (data, false);
    // Reads from the block already capped and counted, not from the file, so it sees exactly the
    // bytes counted above.
    if (! midiFile.readFrom (in, false))
    {
        error = "It is not a readable MIDI file.";
        return false;
    }

    // A positive time format is ticks per quarter note; zero or negative (SMPTE timing) is refused
    // below.
    const int timeFormat = midiFile.getTimeFormat();
    if (timeFormat <= 0)
    {
        error = "MIDI files timed in SMPTE frames cannot give a groove.";
        return false;
    }

    // every track's note-ons, in time order, at 960 ticks per quarter note
    std::vector<double> times;
    // Example: at 480 ticks per quarter note, a note-on at tick 240 becomes 480.
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        if (auto* track = midiFile.getTrack (t))
            for (auto* e : *track)
                if (e->message.isNoteOn()) // velocity 0 counts as a note-off
                    times.push_back (e->message.getTimeStamp() * 960.0 / (double) timeFormat);
    // Sorted across all tracks, so the loop below can stop at the first note past the bar.
    std::sort (times.begin(), times.end());

    std::array<double, 16> offsets {};
    int placed = 0;
    for (const auto t : times)
    {
        // After sorting, every later note is also past the last step, so the scan ends here.
        if (t >= ticksPerBar - 110) // past step 16's window
            break;
        // Notes before tick 130 go to step 0; later ones to (t - 130) / ticksPerStep + 1, so t =
        // 130 + 2.5 * ticksPerStep lands in step 3.
        const int c = t < 130.0 ? 0 : juce::jlimit (0, 15, (int) ((t - 130.0) / ticksPerStep) + 1);
        // The offset is the truncated tick distance from step c's grid point as a fraction of a
        // step; a later note in the same step overwrites an earlier one.
        offsets[(size_t) c] = std::trunc (t - ticksPerStep * c) / ticksPerStep;
        ++placed;
    }

    // A file whose notes all lie past the first bar places nothing and is refused.
    if (placed == 0)
    {
        error = "It has no notes in its first bar.";
        return false;
    }

    // importOffsets changes only when an import succeeds.
    importOffsets = offsets;
    return true;
}

//==============================================================================
void Pellom_MainPanel::resize_guiBounds()
{
    // Every size below is a fraction of the panel; the jmax calls keep widths and heights from
    // going negative when the panel is tiny.
    const float W = (float) getWidth(), H = (float) getHeight();

    // The preset bar is inset by 15% of the width on each side and sits at 77% of the height.
    const int barX = (int) (0.15f * W);
    presetBarRect = { barX, (int) (0.77f * H), juce::jmax (0, getWidth() - 2 * barX), juce::jmax (0, (int) (0.1f * H)) };

    const float th = juce::jmax (0.0f, 0.08f * H);
    titleRect = { 0.1f * W, 0.11f * H, juce::jmax (0.0f, W - 0.2f * W), th };
    // The display sits below the title with a gap of 80% of the title height, at least one pixel.
    displayRect = { 0.1f * W, 0.11f * H + th + juce::jmax (1.0f, 0.8f * th), titleRect.getWidth(), juce::jmax (0.0f, 0.2f * H) };
    const auto& E = displayRect;
    stepWidth = E.getWidth() / 16.0f;
    // stepPositions are the left edges of 16 equal columns; at a display width of 320 each column
    // is 20 wide and step k = 2 starts 40 past the left.
    for (int k = 0; k < 16; ++k)
        stepPositions[(size_t) k] = E.getX() + (float) k * E.getWidth() / 16.0f;

    // The grid holds the outer edges, the centre line, quarter lines at 0.25 and 0.75 over the
    // middle 60% of the height, the half-way line at full height, and a short tick at each step
    // that is not a multiple of four.
    gridPath.clear();
    gridPath.startNewSubPath (E.getX(), E.getY());
    gridPath.lineTo (E.getX(), E.getBottom());
    gridPath.startNewSubPath (E.getRight(), E.getY());
    gridPath.lineTo (E.getRight(), E.getBottom());
    gridPath.startNewSubPath (E.getX(), E.getCentreY());
    gridPath.lineTo (E.getRight(), E.getCentreY());
    for (float f : { 0.25f, 0.75f })
    {
        gridPath.startNewSubPath (E.getX() + f * E.getWidth(), E.getY() + 0.2f * E.getHeight());
        gridPath.lineTo (E.getX() + f * E.getWidth(), E.getY() + 0.8f * E.getHeight());
    }
    gridPath.startNewSubPath (E.getX() + E.getWidth() / 2.0f, E.getY());
    gridPath.lineTo (E.getX() + E.getWidth() / 2.0f, E.getBottom());
    for (int j = 1; j < 16; ++j)
        if (j % 4 != 0)
        {
            gridPath.startNewSubPath (E.getX() + (float) j * stepWidth, E.getY() + 0.35f * E.getHeight());
            gridPath.lineTo (E.getX() + (float) j * stepWidth, E.getY() + 0.65f * E.getHeight());
        }

    dotSize = juce::jmax (0.0f, 0.1f * E.getHeight());
    valueLabelRect = { E.getX(), E.getBottom() + juce::jmax (1.0f, 0.05f * E.getHeight()), juce::jmax (0.0f, stepWidth),
                       juce::jmax (0.0f, 0.2f * E.getHeight()) };

    // Knob height is the step width and the width loses 5% (rounded down) on each side, so a
    // height of 40 gives a width of 36.
    const int KH = nearest (valueLabelRect.getWidth());
    const int KW = juce::jmax (0, KH - 2 * (int) (0.05f * (float) KH));
    const int top = nearest (valueLabelRect.getBottom() + (float) juce::jmax (1, (int) (0.01f * H)));
    // Knob k is centred on stepPositions[k], as its value label in paint is.
    for (int k = 0; k < 16; ++k)
        knobRects[(size_t) k] = { (int) stepPositions[(size_t) k] - KW / 2, top, KW, KH };
    // Lock i sits under knob i + 1, as wide as it and 40% of a knob height tall.
    for (int i = 0; i < 15; ++i)
    {
        const auto& kr = knobRects[(size_t) i + 1];
        lockRects[(size_t) i] = { kr.getX(), kr.getBottom() + (int) (0.1f * (float) KH), kr.getWidth(),
                                  juce::jmax (0, (int) (0.4f * (float) KH)) };
    }

    // Rnd and Reset stack right of the last knob, Rnd taking the upper half; the range knob fills
    // from there to 98.5% of the width, with zero width when there is no room.
    const auto& K = knobRects[15];
    const int x = K.getRight() + juce::jmax (1, (int) (0.013f * W));
    const int dy = (int) (0.01f * (float) K.getHeight());
    const int h2 = juce::jmax (0, K.getHeight() - 2 * dy);
    const int half = juce::jmin (h2, (int) (0.5f * (float) h2));
    rndRect = { x, K.getY() + dy, K.getWidth(), half };
    resetRect = { x, K.getY() + dy + half, K.getWidth(), h2 - half };
    const int start = x + K.getWidth() + juce::jmax (1, (int) (0.1f * (float) K.getWidth()));
    const int end = (int) (0.985f * W);
    rangeRect = { juce::jmin (start, end), rndRect.getY(), juce::jmax (0, end - start), rndRect.getHeight() };

    // The title is narrowed to its middle 40% only here, after displayRect has taken its full
    // width.
    titleRect = titleRect.withX (titleRect.getX() + 0.3f * titleRect.getWidth()).withWidth (0.4f * titleRect.getWidth());
}

void Pellom_MainPanel::resized()
{
    // Local bounds always start at 0,0, so layout is recomputed only when the size changes;
    // otherwise the stored rectangles are reused.
    if (getLocalBounds() != lastBounds)
    {
        lastBounds = getLocalBounds();
        resize_guiBounds();
    }
    presetBar.setBounds (presetBarRect);
    for (int k = 0; k < 16; ++k)
        knobs[(size_t) k].setBounds (knobRects[(size_t) k]);
    for (int i = 0; i < 15; ++i)
        locks[(size_t) i].setBounds (lockRects[(size_t) i]);
    rndButton.setBounds (rndRect);
    resetButton.setBounds (resetRect);
    rangeKnob.setBounds (rangeRect);
}

void Pellom_MainPanel::paint (juce::Graphics& g)
{
    // The title is drawn twice: a faint copy, then one shifted by 1% of its width and 5% of its
    // height.
    g.setFont (vxBoldFontAtPoints ("Bold", 0.85f * titleRect.getHeight()));
    g.setColour (juce::Colour (0xfff55b1du).withAlpha (0.4f));
    g.drawFittedText ("GROOVE  EDITOR", titleRect.toNearestInt(), juce::Justification::centred, 1, 0.5f);
    g.setColour (theme->colours[13].withAlpha (0.89f));
    g.drawFittedText ("GROOVE  EDITOR",
                      titleRect.translated (0.01f * titleRect.getWidth(), 0.05f * titleRect.getHeight()).toNearestInt(),
                      juce::Justification::centred, 1, 0.5f);

    g.strokePath (gridPath, juce::PathStrokeType (2.0f));

    const float mid = displayRect.getCentreY();
    g.setFont (vxBoldFontAtPoints ("Medium", 0.65f * valueLabelRect.getHeight()));
    for (int k = 0; k < 16; ++k)
    {
        const float v = (float) knobs[(size_t) k].getValue();
        // The dot maps knob value 0..1 to a shift of -0.49..0.49 of a step; a value of 0.75 gives
        // 0.245.
        const float d = juce::jlimit (-0.49f, 0.49f, v * 0.98f - 0.49f);
        const float cx = (float) knobRects[(size_t) k].getCentreX() + d * stepWidth;
        g.setColour (juce::Colour (0xfff55b1du));
        g.fillEllipse (cx - dotSize / 2.0f, mid - dotSize / 2.0f, dotSize, dotSize);

        // The label rounds down, toward minus infinity, to a thousandth; positive values get a
        // leading plus and zero gets none.
        const double u = (double) (std::floor (d * 1000.0f) * 0.001f);
        const auto text = u > 0.0 ? "+" + juce::String (u) : juce::String (u);
        g.setColour (juce::Colour (0xff423f3fu));
        const juce::Rectangle<float> label ((float) stepPositions[(size_t) k] - stepWidth / 2.0f,
                                            valueLabelRect.getY(), stepWidth, valueLabelRect.getHeight());
        g.drawFittedText (text, label.toNearestInt(), juce::Justification::centred, 1, 0.3f);
    }
}
