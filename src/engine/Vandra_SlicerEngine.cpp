#include "engine/Vandra_SlicerEngine.h"

#include <cmath>

namespace
{
// Starts a note a hair before its slice point so the attack catches the transient.
constexpr double slicePreRoll = 0.000461680523585528;
} // namespace

//==============================================================================
SlicerSound::SlicerSound (const juce::String& soundName, juce::dsp::AudioBlock<float>& source,
                          const juce::BigInteger& notes, int root, double attackSeconds, double releaseSeconds,
                          double maxLengthSeconds, double sampleRate)
    : name (soundName), sourceSampleRate (sampleRate), midiNotes (notes), rootNote (root)
{
    const int channels = (int) source.getNumChannels();
    const int samples = (int) source.getNumSamples();

    data = std::make_shared<juce::AudioBuffer<float>> (channels, samples + 1);
    data->clear();
    for (int c = 0; c < channels; ++c)
        data->copyFrom (c, 0, source.getChannelPointer ((size_t) c), samples);

    setLengths (attackSeconds, releaseSeconds, maxLengthSeconds);
}

SlicerSound::SlicerSound (const juce::String& soundName, std::shared_ptr<juce::AudioBuffer<float>> padded,
                          const juce::BigInteger& notes, int root, double attackSeconds, double releaseSeconds,
                          double maxLengthSeconds, double sampleRate)
    : name (soundName),
      data (std::move (padded)),
      sourceSampleRate (sampleRate),
      midiNotes (notes),
      rootNote (root)
{
    if (data == nullptr)
    {
        data = std::make_shared<juce::AudioBuffer<float>> (1, 1);
        data->clear();
    }
    setLengths (attackSeconds, releaseSeconds, maxLengthSeconds);
}

void SlicerSound::setLengths (double attackSeconds, double releaseSeconds, double maxLengthSeconds)
{
    length = data->getNumSamples();
    const double maxLength = maxLengthSeconds * sourceSampleRate;
    if (maxLength < (double) length)
        length = juce::jmax (0, (int) maxLength);

    attackSamples = juce::roundToInt (attackSeconds * sourceSampleRate);
    releaseSamples = juce::roundToInt (releaseSeconds * sourceSampleRate);
}

//==============================================================================
SlicerVoice::SlicerVoice (juce::dsp::ProcessSpec spec, StepData& stepData, ProbTable& table1, ProbTable& table2)
    : store (stepData), shapeTable1 (table1), shapeTable2 (table2), specSampleRate (spec.sampleRate)
{
}

bool SlicerVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<SlicerSound*> (sound) != nullptr;
}

void SlicerVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int)
{
    playingSound = nullptr;
    auto* s = dynamic_cast<SlicerSound*> (sound);
    if (s == nullptr)
        return;

    const auto& pattern = store.getPattern (store.getCurrentPattern());
    const int step = ((midiNoteNumber % 16) + 16) % 16;
    const int slice = store.currentSlice[(size_t) step];

    // A note is only ever sent for a real slice; anything else stays silent.
    if (! juce::isPositiveAndBelow (slice, StepData::numSlices))
    {
        endNote();
        return;
    }

    const double d = juce::jmax (store.getSlicePosition (slice) - slicePreRoll, 0.0);
    const int pitch = pattern.pitch[(size_t) step];
    reverse = pattern.reverse[(size_t) step];

    int code = pattern.shape[(size_t) step];
    if (code == 50)
        code = shapeTable1.pickShapeCode();
    else if (code == 51)
        code = shapeTable2.pickShapeCode();
    else if (code == 49)
    {
        random.setSeedRandomly();
        code = random.nextInt (WaveTables::numCurves);
    }
    shapeCode = juce::jlimit (0, WaveTables::numSlots - 1, code);
    playingSound = s;

    const double playbackRate = getSampleRate() > 0.0 ? getSampleRate() : specSampleRate;
    pitchRatio = std::pow (2.0, (double) (pitch + 12 - s->getRootNote()) / 12.0) * s->getSourceSampleRate() / playbackRate;
    if (! std::isfinite (pitchRatio) || pitchRatio <= 0.0)
        pitchRatio = 1.0;

    double e = store.getSlicePosition (slice + 1);
    if (d > e)
        e = store.getSlicePosition (StepData::endPositionIndex);

    const double soundLength = (double) s->getLength();
    sliceLength = std::floor (juce::jmax ((e - d) * soundLength, 10.0));
    sliceStart = std::floor (juce::jmax (d * soundLength, 0.0));

    shapePhase = 0.0;
    shapePhaseStep = 1.0 / sliceLength;
    readPos = reverse ? sliceStart + sliceLength : sliceStart;
    publishedPos = readPos;

    const float lev = (1.0f - (accentVelocity (velocity) - 0.5f) * 2.0f) * (float) (double) pattern.volume[(size_t) step];
    level[0] = level[1] = lev > 0.0f ? lev : 0.0f;

    const int attackSamples = s->getAttackSamples();
    attackRunning = attackSamples > 0;
    releasing = false;

    const double stepAttack = pattern.attack[(size_t) step];
    double attackLength = stepAttack > 0.0 ? stepAttack * store.getSliceLength (slice) : (double) attackSamples;
    attackLength = juce::jmax (attackLength, 1.0); // a zero-length slice must not give an infinite ramp

    if (attackSamples > 0)
    {
        envelope = 0.0f;
        attackInc = (float) (pitchRatio / attackLength);
    }
    else
    {
        envelope = 1.0f;
        attackInc = 0.0f;
    }

    const int releaseSamples = s->getReleaseSamples();
    releaseInc = releaseSamples < 1 ? -1.0f : (float) (-pitchRatio / (double) releaseSamples);
}

void SlicerVoice::stopNote (float, bool)
{
    // Always release from wherever the envelope is, also mid-attack.
    attackRunning = false;
    releasing = true;
}

void SlicerVoice::endNote()
{
    clearCurrentNote();
    playingSound = nullptr;
    envelope = 0.0f;
    attackRunning = false;
    releasing = false;
}

double SlicerVoice::getCurrentSamplePosition() const noexcept
{
    return (isKeyDown() || envelope > 0.0f) ? publishedPos : 0.0;
}

void SlicerVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    // Idle voices cost one test per block; the cast is done once per note.
    auto* s = playingSound;
    if (s == nullptr || getCurrentlyPlayingNote() < 0)
        return;

    const auto& audio = s->getAudioData();
    const int bufLength = audio.getNumSamples();
    const int sourceChannels = audio.getNumChannels();
    const int outChannels = output.getNumChannels();

    // The buffer's last sample is the appended zero, so a position equal to the buffer length still reads
    // silence; a reversed slice that covers the whole sample starts exactly there.
    if (bufLength < 2 || sourceChannels < 1 || outChannels < 1 || ! std::isfinite (readPos) || readPos < 0.0
        || readPos > (double) bufLength)
    {
        endNote();
        return;
    }

    const float* left = audio.getReadPointer (0);
    const float* right = sourceChannels > 1 ? audio.getReadPointer (1) : left;
    float* outL = output.getWritePointer (0);
    float* outR = outChannels > 1 ? output.getWritePointer (1) : nullptr;
    const double soundLength = (double) s->getLength();
    const double lastIndex = (double) (bufLength - 1);
    const double phaseInc = shapePhaseStep * pitchRatio;
    const double* shape = waveTables->row (shapeCode);
    bool ended = false;

    const int end = startSample + juce::jmax (0, numSamples);
    for (int n = startSample; n < end; ++n)
    {
        const double p = juce::jmin (readPos, lastIndex);
        const int i = juce::jmin ((int) p, bufLength - 2);
        const float f = (float) (p - (double) i);

        float l = (left[i] * (1.0f - f) + left[i + 1] * f) * level[0];
        float r = (right[i] * (1.0f - f) + right[i + 1] * f) * level[1];

        if (attackRunning)
        {
            l *= envelope;
            r *= envelope;
            envelope += attackInc;
            if (envelope >= 1.0f)
            {
                envelope = 1.0f;
                attackRunning = false;
            }
        }
        else if (releasing)
        {
            const float before = envelope;
            envelope += releaseInc;
            if (envelope <= 0.0f)
            {
                ended = true;
                break;
            }
            l *= before;
            r *= before;
        }

        if (std::isnan (l))
            l = 0.0f;
        if (std::isnan (r))
            r = 0.0f;

        if (outR != nullptr)
        {
            outL[n] += l;
            outR[n] += r;
        }
        else
        {
            outL[n] += (l + r) * 0.5f;
        }

        const double w = WaveTables::lookupRow (shape, shapePhase);
        readPos = reverse ? sliceStart + (1.0 - w) * sliceLength : sliceStart + w * sliceLength;

        if (reverse ? readPos <= 0.0 : (readPos > soundLength || readPos < 0.0))
        {
            ended = true;
            break;
        }

        // The phase is never negative, so this is fmod (x, 1) exactly: x - floor (x) is exact for x >= 1.
        const double next = shapePhase + phaseInc;
        shapePhase = next >= 1.0 ? next - std::floor (next) : next;
    }

    if (ended)
        endNote();

    publishedPos = readPos;
}
