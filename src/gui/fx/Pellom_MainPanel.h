#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include "gui/fx/Pellom_PresetMenuHandler.h"
#include "gui/base/VxCLAF_Knobs.h"
#include "gui/base/VxCLAF_Sliders.h"

// The GROOVE page: a timing shift knob per step with a one-bar display of the shifts, locks for steps 2 to 16,
// randomise within a range, reset, groove presets and the import of a groove template from a MIDI file.
class VandraAudioProcessor;

class Pellom_MainPanel : public Vandra_GuiBase,
                         public Pellom_PresetMenuHandler
{
public:
    // A step knob lands exactly on neutral when released close to it.
    class AdjSnapSlider : public juce::Slider
    {
    public:
        double snapValue (double value, juce::Slider::DragMode) override
        {
            return (value > 0.495 && value < 0.505) ? 0.5 : value;
        }
    };

    // Ticks of one step and one bar at 960 per quarter note, the resolution the import works in.
    static constexpr int ticksPerStep = 240;
    static constexpr int ticksPerBar = 3840;
    // A groove template is a small file; anything larger is refused unread.
    static constexpr juce::int64 maxMidiFileBytes = 1024 * 1024;
    // Events (and tracks) a file may hold: thousands of bars of dense drumming; beyond that it is refused before
    // the reader builds anything.
    static constexpr int maxMidiEvents = 100000;

    Pellom_MainPanel (juce::AudioProcessorValueTreeState& state, juce::String& presetFolder);
    ~Pellom_MainPanel() override;

    // Binds (again) every step knob to its parameter, which it then shows.
    void setAttachments (juce::AudioProcessorValueTreeState& state);

    // Re-reads the locks and the random range from the groove state (after a preset or state load).
    void presetIsChanged (juce::AudioProcessorValueTreeState& state);
    void loadPresetFromVt (juce::ValueTree& tree) override;
    void updatePresetFolderPath() override;

    void resetSteps();
    // Randomises the free steps 2 to 16 within the range on screen; the Rnd button seeds the generator anew.
    void randomizeSteps (juce::Random& generator);
    void presetArrowClicked (bool next);

    // MIDI import: the chooser, its result, and the reading of one file into importOffsets. A file that cannot
    // give a groove changes nothing and says why.
    void loadMidiButtonClicked();
    void midiFileChosen (const juce::File& file);
    bool loadMidiFile (juce::File file, juce::String& error);

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    juce::SharedResourcePointer<VxCLAF_NumbBoxSlider> rangeLook;
    juce::SharedResourcePointer<VxCLAF_GrooveCtrlButton> buttonLook;
    juce::SharedResourcePointer<VxCLAF_AdjKnob> knobLook;
    juce::SharedResourcePointer<VxCLAF_GrvLockButton> lockLook;
    std::array<AdjSnapSlider, 16> knobs;
    std::array<juce::TextButton, 15> locks;
    juce::TextButton resetButton, rndButton;
    juce::Slider rangeKnob;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> attachments;
    juce::Random random;
    juce::MidiFile midiFile;
    std::unique_ptr<juce::FileChooser> midiFileChooser;
    std::array<double, 16> importOffsets {};

    // Layout.
    juce::Rectangle<float> titleRect, displayRect, valueLabelRect;
    juce::Path gridPath;
    float dotSize = 0.0f, stepWidth = 0.0f;
    std::array<double, 16> stepPositions {};
    std::array<juce::Rectangle<int>, 16> knobRects;
    std::array<juce::Rectangle<int>, 15> lockRects;
    juce::Rectangle<int> presetBarRect, rndRect, resetRect, rangeRect;

private:
    VandraAudioProcessor* findProcessor() const;
    static double clampStep (int step, double x) { return juce::jlimit (step == 0 ? 0.5 : 0.0, 1.0, x); }

    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::Rectangle<int> lastBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pellom_MainPanel)
};
