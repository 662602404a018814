#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/ProbTable.h"
#include "engine/StepData.h"
#include "engine/WaveTables.h"

#include <memory>

// The loaded sample as the synthesiser's one sound. Its audio is one zero sample longer than the sample, so
// interpolation past the last sample reads silence.
class SlicerSound : public juce::SynthesiserSound
{
public:
    // Copies `source`.
    SlicerSound (const juce::String& name, juce::dsp::AudioBlock<float>& source, const juce::BigInteger& notes,
                 int rootNote, double attackSeconds, double releaseSeconds, double maxLengthSeconds,
                 double sourceSampleRate);
    // Shares the loader's buffer (already followed by its zero sample): a long sample is held once.
    SlicerSound (const juce::String& name, std::shared_ptr<juce::AudioBuffer<float>> paddedSource,
                 const juce::BigInteger& notes, int rootNote, double attackSeconds, double releaseSeconds,
                 double maxLengthSeconds, double sourceSampleRate);

    bool appliesToNote (int midiNoteNumber) override { return midiNotes[midiNoteNumber]; }
    bool appliesToChannel (int) override { return true; }

    const juce::String& getName() const noexcept { return name; }
    const juce::AudioBuffer<float>& getAudioData() const noexcept { return *data; }
    double getSourceSampleRate() const noexcept { return sourceSampleRate; }
    int getLength() const noexcept { return length; }
    int getAttackSamples() const noexcept { return attackSamples; }
    int getReleaseSamples() const noexcept { return releaseSamples; }
    int getRootNote() const noexcept { return rootNote; }

    // True when every sample is finite and far below the float limit, so no gain a voice applies can make
    // an infinity or NaN out of it.
    bool hasTameSamples() const noexcept { return tame; }

private:
    void setLengths (double attackSeconds, double releaseSeconds, double maxLengthSeconds);

    juce::String name;
    std::shared_ptr<juce::AudioBuffer<float>> data;
    double sourceSampleRate;
    juce::BigInteger midiNotes;
    int length = 0;
    int attackSamples = 0, releaseSamples = 0;
    int rootNote = 60;
    bool tame = false;

    JUCE_LEAK_DETECTOR (SlicerSound)
};

// One slice voice: a note carries only its step (note mod 16); everything else comes from the pattern store.
// The voice reads through the step's slice along the step's shape curve.
class SlicerVoice : public juce::SynthesiserVoice
{
public:
    SlicerVoice (juce::dsp::ProcessSpec spec, StepData& store, ProbTable& shapeTable1, ProbTable& shapeTable2);

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    // Read position at the end of the last rendered block while the key is down or the envelope is open; else 0.
    double getCurrentSamplePosition() const noexcept;
    // True while the voice plays a note and has a read position to show (key down or envelope open); its
    // position may then be 0, the sample's first frame.
    bool hasPlayPosition() const noexcept { return isVoiceActive() && (isKeyDown() || envelope > 0.0f); }

    // MIDI carries the accent velocity in 7 bits (0.5 arrives as 64/127). Taking the lower edge of the
    // received step brings the sequencer's 0.5 back to exactly 0.5, so an unaccented step plays at full level.
    static float accentVelocity (float received) noexcept
    {
        return ((float) juce::roundToInt (received * 127.0f) - 0.5f) / 127.0f;
    }

    // Inspection for tests and the play-position display.
    double getPitchRatio() const noexcept { return pitchRatio; }
    double getSliceStart() const noexcept { return sliceStart; }
    double getSliceLength() const noexcept { return sliceLength; }
    int getShapeCode() const noexcept { return shapeCode; }
    float getEnvelope() const noexcept { return envelope; }
    float getAttackIncrement() const noexcept { return attackInc; }
    float getLevel() const noexcept { return level[0]; }
    bool isReversed() const noexcept { return reverse; }

    // For tests: false sends every note through the reference loop (from the next note on).
    void setFastPathAllowed (bool allowed) noexcept { fastAllowed = allowed; }
    bool isOnFastPath() const noexcept { return fastReady; }

private:
    void endNote();

    // Decides per note whether every read position the shape can give stays well inside the sample, so the
    // block loop may skip the clamps and the end test.
    void updateFastPath (const SlicerSound& sound);

    // The attack or release gain of one sample (1 when neither runs). True when the note ended.
    [[gnu::always_inline]] inline bool envelopeGain (float& gain) noexcept;
    // envelopeGain applied to l and r (renderFew and renderGeneric). True when the note ended.
    [[gnu::always_inline]] inline bool envelopeStep (float& l, float& r) noexcept;

    // The reference loop: any output layout, any position. True when the note ended.
    bool renderGeneric (const float* left, const float* right, float* outL, float* outR, int bufLength,
                        double soundLength, int startSample, int endSample);

    // Stereo output for notes whose positions stay inside the sample (fastReady): the same arithmetic as
    // renderGeneric without its clamps and end test, so bit-identical. True when the note ended.
    // renderFew goes one sample at a time (small blocks); renderRuns computes positions first, then the audio
    // four samples at a time.
    template <bool Reverse, bool CheckNaN, bool Clamp>
    bool renderFew (float* outL, float* outR, int startSample, int endSample, int bufLength = 0,
                    double soundLength = 0.0) noexcept;
    // The parts of renderNextBlock: small blocks inside the sample, small blocks that may reach its ends
    // (clampReady), and everything else.
    [[gnu::noinline]] void renderSmallBlock (float* outL, float* outR, int startSample, int endSample) noexcept;
    [[gnu::noinline]] void renderSmallBlockClamped (float* outL, float* outR, int startSample, int endSample) noexcept;
    [[gnu::noinline]] void renderAnyBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) noexcept;
    // With Clamp it also serves notes that reach the sample's ends (the clamps and the end test of
    // renderGeneric, on bufLength and soundLength).
    template <bool Reverse, bool CheckNaN, bool Clamp>
    bool renderRuns (float* outL, float* outR, int startSample, int endSample, int bufLength = 0,
                     double soundLength = 0.0) noexcept;

    double pitchRatio = 1.0;
    double readPos = 0.0;
    float level[2] { 0.0f, 0.0f };
    float envelope = 0.0f, attackInc = 0.0f, releaseInc = -1.0f;
    bool attackRunning = false, releasing = false, reverse = false;
    double publishedPos = 0.0;
    double sliceLength = 10.0, sliceStart = 0.0;
    StepData& store;
    ProbTable& shapeTable1;
    ProbTable& shapeTable2;
    juce::SharedResourcePointer<WaveTables> waveTables;
    SlicerSound* playingSound = nullptr; // the sound of the current note, kept alive by the voice's own reference
    int shapeCode = 0;
    juce::Random random;
    double shapePhaseStep = 0.1, shapePhase = 0.0;
    double specSampleRate = 44100.0;
    double phaseInc = 0.0;           // shapePhaseStep * pitchRatio, fixed for the note
    const double* shapeRow = nullptr; // the note's shape table
    const double* shapeSlope = nullptr; // and the differences of its points
    bool fastAllowed = true;
    bool fastPath = false;            // positions of this note never need the clamps
    bool fastReady = false;           // fastPath, and the current position is inside the sample
    bool runsClamped = false;         // the phase step and slice allow renderRuns with its clamps
    bool clampReady = false;          // runsClamped, and a block has passed the reference checks
    int noteBufLength = 0;            // the sound's buffer length and length, for clampReady blocks
    double noteSoundLength = 0.0;
    bool checkNaN = true;             // the sound or the level could make a NaN
    const float* srcLeft = nullptr;   // the note's sound: its buffer lives as long as the sound
    const float* srcRight = nullptr;

    JUCE_LEAK_DETECTOR (SlicerVoice)
};

// The engine's synthesiser: one SlicerSound and eight SlicerVoices. Every note starts and ends at its own
// sample (the framework's default moves events by up to 32 samples, which would make the sound depend on
// the host's block size).
class Slicer : public juce::Synthesiser
{
public:
    Slicer() { setMinimumRenderingSubdivisionSize (1, true); }

    // Calls fn (SlicerVoice&) for every voice now playing, under one take of the synthesiser's lock
    // (getVoice would take it once per voice).
    template <typename Fn>
    void forEachActiveVoice (Fn&& fn)
    {
        const juce::ScopedLock sl (lock);
        for (auto* v : voices)
            if (auto* sv = dynamic_cast<SlicerVoice*> (v); sv != nullptr && sv->isVoiceActive())
                fn (*sv);
    }
};
