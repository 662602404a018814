#include "engine/Vandra_SlicerEngine.h"

#include <cmath>

#include <emmintrin.h>
#include <type_traits>

namespace
{
// Starts a note a hair before its slice point so the attack catches the transient: a fixed share of the
// whole sample, but never more than 2 ms of audio (the share reaches that at about 4.3 s). Unbounded, a long
// sample would start every hit tens of milliseconds early in its material, so late and on the previous tail.
constexpr double slicePreRoll = 0.000461680523585528;
constexpr double maxPreRollSeconds = 0.002;

// WaveTables::lookupRow for a phase already inside 0..1 (the clamp would change nothing).
inline double lookupInRange (const double* points, double x) noexcept
{
    const double index = (double) (WaveTables::numPoints - 1) * x;
    const auto i = (unsigned int) index;
    const double f = index - (double) i;
    const double x0 = points[i];
    return x0 + f * (points[i + 1] - x0);
}
// The phase wrap of the loops after renderGeneric: there the step is below 1e9, so 1 <= x < 2^53 when it wraps,
// and truncation is floor, exactly.
inline double wrapPhase (double x) noexcept
{
    return x >= 1.0 ? x - (double) (long long) x : x;
}

// True when every |x| <= 1e30 (false for NaN and infinities). Four at a time: a long sample is scanned once
// per load, on the message thread.
bool samplesAreTame (const float* x, int n) noexcept
{
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)), bound = _mm_set1_ps (1.0e30f);
    __m128 bad = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= n; i += 4)
        bad = _mm_or_ps (bad, _mm_cmpnle_ps (_mm_and_ps (_mm_loadu_ps (x + i), absMask), bound)); // NaN: not <=
    bool ok = _mm_movemask_ps (bad) == 0;
    for (; i < n; ++i)
        ok = ok && std::abs (x[i]) <= 1.0e30f;
    return ok;
}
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

    tame = true;
    for (int c = 0; c < data->getNumChannels() && tame; ++c)
        tame = samplesAreTame (data->getReadPointer (c), data->getNumSamples());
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

    const double soundLength = (double) s->getLength();
    const double preRoll = soundLength > 0.0 ? juce::jmin (slicePreRoll, maxPreRollSeconds * s->getSourceSampleRate() / soundLength)
                                             : slicePreRoll;
    const double d = juce::jmax (store.getSlicePosition (slice) - preRoll, 0.0);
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

    shapeRow = waveTables->row (shapeCode);
    shapeSlope = waveTables->slopeRow (shapeCode);
    phaseInc = shapePhaseStep * pitchRatio;
    updateFastPath (*s);
}

void SlicerVoice::updateFastPath (const SlicerSound& sound)
{
    const auto& audio = sound.getAudioData();
    const int bufLength = audio.getNumSamples();
    const double lastIndex = (double) (bufLength - 1);
    const double lo = waveTables->rowMin (shapeCode);
    const double hi = waveTables->rowMax (shapeCode);

    // Two samples of margin cover the rounding of the interpolation and of the bounds themselves.
    constexpr double margin = 2.0;
    double lowest, highest;
    bool lowOk;
    if (reverse)
    {
        lowest = sliceStart + (1.0 - hi) * sliceLength - margin;
        highest = sliceStart + (1.0 - lo) * sliceLength + margin;
        lowOk = lowest > 0.0; // a reversed note ends at position 0
    }
    else
    {
        lowest = sliceStart + lo * sliceLength - margin;
        highest = sliceStart + hi * sliceLength + margin;
        lowOk = lo >= 0.0 || lowest > 0.0; // with no negative point the position never drops below the start
    }

    fastPath = fastAllowed && bufLength >= 2 && audio.getNumChannels() >= 1 && sliceStart >= 0.0 && lowOk && highest < lastIndex
               && highest <= (double) sound.getLength() && std::isfinite (phaseInc) && phaseInc >= 0.0
               && phaseInc < 1.0e9;
    fastReady = fastPath && readPos >= 0.0 && readPos < lastIndex;
    clampReady = false;
    runsClamped = fastAllowed && std::isfinite (phaseInc) && phaseInc >= 0.0 && phaseInc < 1.0e9
                  && std::isfinite (sliceStart) && std::isfinite (sliceLength) && audio.getNumChannels() >= 1;

    srcLeft = bufLength >= 1 && audio.getNumChannels() >= 1 ? audio.getReadPointer (0) : nullptr;
    srcRight = audio.getNumChannels() > 1 ? audio.getReadPointer (1) : srcLeft;

    // Samples below 1e30 times a level below 1e6 and an envelope of at most 1 stay finite, so never NaN.
    checkNaN = ! (sound.hasTameSamples() && level[0] <= 1.0e6f && level[1] <= 1.0e6f);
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
    fastReady = false;
    clampReady = false;
    envelope = 0.0f;
    attackRunning = false;
    releasing = false;
}

double SlicerVoice::getCurrentSamplePosition() const noexcept
{
    return (isKeyDown() || envelope > 0.0f) ? publishedPos : 0.0;
}

inline bool SlicerVoice::envelopeGain (float& gain) noexcept
{
    if (attackRunning)
    {
        gain = envelope;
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
            return true;
        gain = before;
    }
    else
    {
        gain = 1.0f; // exact: x * 1 == x
    }
    return false;
}

inline bool SlicerVoice::envelopeStep (float& l, float& r) noexcept
{
    float gain;
    if (envelopeGain (gain))
        return true;
    l *= gain;
    r *= gain;
    return false;
}

template <bool Reverse, bool CheckNaN, bool Clamp>
inline bool SlicerVoice::renderFew (float* outL, float* outR, int startSample, int endSample, int bufLength,
                                    double soundLength) noexcept
{
    const float* left = srcLeft;
    const float* right = srcRight;
    const double* shape = shapeRow;
    const double* slope = shapeSlope;
    const double start = sliceStart, length = sliceLength, inc = phaseInc;
    const double lastIndex = (double) (bufLength - 1);
    double p = readPos, phase = shapePhase;
    bool ended = false;

    // One sample: true when the note ended at it.
    const auto step = [&] (int n) {
        int i;
        float f;
        if constexpr (Clamp)
        {
            const double pc = juce::jmin (p, lastIndex);
            i = juce::jmin ((int) pc, bufLength - 2);
            f = (float) (pc - (double) i);
        }
        else
        {
            i = (int) p;
            f = (float) (p - (double) i);
        }
        float l = (left[i] * (1.0f - f) + left[i + 1] * f) * level[0];
        float r = (right[i] * (1.0f - f) + right[i + 1] * f) * level[1];

        if (envelopeStep (l, r))
            return true;

        if constexpr (CheckNaN)
        {
            l = std::isnan (l) ? 0.0f : l;
            r = std::isnan (r) ? 0.0f : r;
        }
        outL[n] += l;
        outR[n] += r;

        // WaveTables::lookupRow without its clamp: the phase is always inside 0..1.
        const double index = (double) (WaveTables::numPoints - 1) * phase;
        const auto j = (unsigned int) index;
        const double w = shape[j] + (index - (double) j) * slope[j];
        p = Reverse ? start + (1.0 - w) * length : start + w * length;

        if (Clamp && (Reverse ? p <= 0.0 : (p > soundLength || p < 0.0)))
            return true;

        phase = wrapPhase (phase + inc);
        return false;
    };

    // A one-sample block (the common small block) goes straight through, without the loop's set-up.
    if (endSample - startSample == 1)
        ended = step (startSample);
    else
        for (int n = startSample; n < endSample && ! ended; ++n)
            ended = step (n);

    readPos = p;
    shapePhase = phase;
    return ended;
}

void SlicerVoice::renderSmallBlock (float* outL, float* outR, int startSample, int endSample) noexcept
{
    bool ended;
    if (checkNaN)
        ended = reverse ? renderFew<true, true, false> (outL, outR, startSample, endSample)
                        : renderFew<false, true, false> (outL, outR, startSample, endSample);
    else
        ended = reverse ? renderFew<true, false, false> (outL, outR, startSample, endSample)
                        : renderFew<false, false, false> (outL, outR, startSample, endSample);
    if (ended)
        endNote();
    publishedPos = readPos;
}

void SlicerVoice::renderSmallBlockClamped (float* outL, float* outR, int startSample, int endSample) noexcept
{
    // The checks of renderAnyBlock that can still fail once a block has passed them, then the loop with the clamps.
    if (! (readPos >= 0.0 && readPos <= (double) noteBufLength))
    {
        endNote();
        return;
    }
    const bool ended = reverse ? renderFew<true, true, true> (outL, outR, startSample, endSample, noteBufLength, noteSoundLength)
                               : renderFew<false, true, true> (outL, outR, startSample, endSample, noteBufLength, noteSoundLength);
    if (ended)
        endNote();
    else
        fastReady = fastPath && readPos < (double) (noteBufLength - 1);
    publishedPos = readPos;
}

void SlicerVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    // Idle voices cost one test per block; the cast is done once per note. Small blocks (down to one sample)
    // of a note inside the sample hand over at once, so they pay for no set-up here.
    if (playingSound == nullptr || getCurrentlyPlayingNote() < 0)
        return;
    if ((fastReady || clampReady) && numSamples > 0 && numSamples < 8 && output.getNumChannels() > 1)
    {
        if (fastReady)
            return renderSmallBlock (output.getWritePointer (0), output.getWritePointer (1), startSample,
                                     startSample + numSamples);
        return renderSmallBlockClamped (output.getWritePointer (0), output.getWritePointer (1), startSample,
                                        startSample + numSamples);
    }
    renderAnyBlock (output, startSample, numSamples);
}

void SlicerVoice::renderAnyBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) noexcept
{
    auto* s = playingSound;
    const int end = startSample + juce::jmax (0, numSamples);

    if (fastReady && output.getNumChannels() > 1)
    {
        float* outL = output.getWritePointer (0);
        float* outR = output.getWritePointer (1);
        bool ended;
        if (checkNaN)
            ended = reverse ? renderRuns<true, true, false> (outL, outR, startSample, end)
                            : renderRuns<false, true, false> (outL, outR, startSample, end);
        else
            ended = reverse ? renderRuns<true, false, false> (outL, outR, startSample, end)
                            : renderRuns<false, false, false> (outL, outR, startSample, end);
        if (ended)
            endNote();
        publishedPos = readPos;
        return;
    }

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
    bool ended;
    if (runsClamped && outR != nullptr && end - startSample >= 8)
        ended = reverse ? renderRuns<true, true, true> (outL, outR, startSample, end, bufLength, soundLength)
                        : renderRuns<false, true, true> (outL, outR, startSample, end, bufLength, soundLength);
    else if (runsClamped && outR != nullptr && end > startSample)
        ended = reverse ? renderFew<true, true, true> (outL, outR, startSample, end, bufLength, soundLength)
                        : renderFew<false, true, true> (outL, outR, startSample, end, bufLength, soundLength);
    else
        ended = renderGeneric (left, right, outL, outR, bufLength, soundLength, startSample, end);

    if (ended)
    {
        endNote();
    }
    else
    {
        fastReady = fastPath && readPos >= 0.0 && readPos < (double) (bufLength - 1);
        clampReady = runsClamped;
        noteBufLength = bufLength;
        noteSoundLength = soundLength;
    }

    publishedPos = readPos;
}

bool SlicerVoice::renderGeneric (const float* left, const float* right, float* outL, float* outR, int bufLength,
                                 double soundLength, int startSample, int endSample)
{
    const double lastIndex = (double) (bufLength - 1);
    const double* shape = shapeRow;

    for (int n = startSample; n < endSample; ++n)
    {
        const double p = juce::jmin (readPos, lastIndex);
        const int i = juce::jmin ((int) p, bufLength - 2);
        const float f = (float) (p - (double) i);

        float l = (left[i] * (1.0f - f) + left[i + 1] * f) * level[0];
        float r = (right[i] * (1.0f - f) + right[i + 1] * f) * level[1];

        if (envelopeStep (l, r))
            return true;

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
            return true;

        // The phase is never negative, so this is fmod (x, 1) exactly: x - floor (x) is exact for x >= 1.
        const double next = shapePhase + phaseInc;
        shapePhase = next >= 1.0 ? next - std::floor (next) : next;
    }
    return false;
}

template <bool Reverse, bool CheckNaN, bool Clamp>
bool SlicerVoice::renderRuns (float* outL, float* outR, int startSample, int endSample, int bufLength,
                              double soundLength) noexcept
{
    // Runs of up to 256 samples: the phases and envelope gains (each depends on the one before), the read
    // positions two at a time, then the interpolation four at a time.
    constexpr int run = 256;
    alignas (16) double ph[run + 2];
    alignas (16) int idx[run + 4];
    alignas (16) float frac[run + 4];
    alignas (16) float gain[run];

    const float* left = srcLeft;
    const float* right = srcRight;
    const double* shape = shapeRow;
    const double* slope = shapeSlope;
    const double inc = phaseInc;
    const __m128d start2 = _mm_set1_pd (sliceStart), length2 = _mm_set1_pd (sliceLength);
    const __m128d one2 = _mm_set1_pd (1.0), points2 = _mm_set1_pd ((double) (WaveTables::numPoints - 1));
    const __m128 one4 = _mm_set1_ps (1.0f), lev0v = _mm_set1_ps (level[0]), lev1v = _mm_set1_ps (level[1]);
    const __m128d lastIndex2 = _mm_set1_pd ((double) (bufLength - 1)), soundLength2 = _mm_set1_pd (soundLength);
    const __m128d zero2 = _mm_setzero_pd();
    const __m128i lastPair4 = _mm_set1_epi32 (bufLength - 2);
    double phase = shapePhase;
    bool ended = false;

    // Positions of samples k + 1 and k + 2 from the phases of samples k and k + 1 (WaveTables::lookupRow
    // without its clamp: the phase is always inside 0..1).
    __m128d lastPair = _mm_setzero_pd(); // the positions of the last pair computed
    const auto positions = [&] (int k, __m128d phases) {
        const __m128d index = _mm_mul_pd (points2, phases);
        const __m128i ii = _mm_cvttpd_epi32 (index);
        const __m128d fr = _mm_sub_pd (index, _mm_cvtepi32_pd (ii));
        const auto j0 = (unsigned int) _mm_cvtsi128_si32 (ii);
        const auto j1 = (unsigned int) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (ii, 1));
        const __m128d x0 = _mm_loadh_pd (_mm_load_sd (shape + j0), shape + j1);
        const __m128d d = _mm_loadh_pd (_mm_load_sd (slope + j0), slope + j1);
        const __m128d w = _mm_add_pd (x0, _mm_mul_pd (fr, d));
        const __m128d p = Reverse ? _mm_add_pd (start2, _mm_mul_pd (_mm_sub_pd (one2, w), length2))
                                  : _mm_add_pd (start2, _mm_mul_pd (w, length2));
        lastPair = p;
        if constexpr (Clamp)
        {
            // jmin (p, lastIndex), then jmin ((int) p, bufLength - 2); the mask tells which positions end the note.
            const __m128d pc = _mm_min_pd (lastIndex2, p);
            __m128i pi = _mm_cvttpd_epi32 (pc);
            const __m128i over = _mm_cmpgt_epi32 (pi, lastPair4);
            pi = _mm_or_si128 (_mm_and_si128 (over, lastPair4), _mm_andnot_si128 (over, pi));
            _mm_storel_epi64 ((__m128i*) (idx + k + 1), pi);
            _mm_storel_pi ((__m64*) (frac + k + 1), _mm_cvtpd_ps (_mm_sub_pd (pc, _mm_cvtepi32_pd (pi))));
            return Reverse ? _mm_movemask_pd (_mm_cmple_pd (p, zero2))
                           : _mm_movemask_pd (_mm_or_pd (_mm_cmpgt_pd (p, soundLength2), _mm_cmplt_pd (p, zero2)));
        }
        else
        {
            const __m128i pi = _mm_cvttpd_epi32 (p);
            _mm_storel_epi64 ((__m128i*) (idx + k + 1), pi);
            _mm_storel_pi ((__m64*) (frac + k + 1), _mm_cvtpd_ps (_mm_sub_pd (p, _mm_cvtepi32_pd (pi))));
            return 0;
        }
    };

    // An end found at the position of sample m: samples 0..m-1 sound, as in renderGeneric, and the note ends
    // (the phase and envelope computed past it no longer matter). The second half of a pair past count is unused.
    const auto endsAt = [] (int k, int mask) { return (mask & 1) != 0 ? k + 1 : k + 2; };

    for (int n = startSample; n < endSample && ! ended;)
    {
        const int todo = juce::jmin (run, endSample - n);
        const bool withGain = attackRunning || releasing;
        int count = todo;

        // Sample k reads at idx[k] + frac[k]: k = 0 at readPos, k + 1 at the position from the phase of sample k.
        if constexpr (Clamp)
        {
            const double p = juce::jmin (readPos, (double) (bufLength - 1));
            idx[0] = juce::jmin ((int) p, bufLength - 2);
            frac[0] = (float) (p - (double) idx[0]);
        }
        else
        {
            idx[0] = (int) readPos;
            frac[0] = (float) (readPos - (double) idx[0]);
        }

        // Far from the wrap the phase needs no test (the rounding of 256 additions is far below the margin).
        if (! withGain && phase + (double) todo * inc < 0.999999)
        {
            // The phases of samples k and k + 1 as a pair: the next pair is (b + inc, (b + inc) + inc), the same
            // additions one after the other as below.
            const __m128d inc2 = _mm_set1_pd (inc), incHigh = _mm_set_pd (inc, 0.0);
            __m128d pair = _mm_set_pd (phase + inc, phase);
            int k = 0;
#pragma GCC unroll 2
            for (; k + 1 < todo; k += 2)
            {
                if (const int e = positions (k, pair); Clamp && e != 0 && endsAt (k, e) <= count)
                {
                    count = endsAt (k, e);
                    ended = true;
                    break;
                }
                pair = _mm_add_pd (_mm_add_pd (_mm_unpackhi_pd (pair, pair), inc2), incHigh);
            }
            phase = _mm_cvtsd_f64 (pair);
            if (k < todo && ! ended)
            {
                const double a = phase;
                phase = a + inc;
                if (const int e = positions (k, _mm_set1_pd (a)); Clamp && (e & 1) != 0) // the second half is not used
                {
                    count = k + 1;
                    ended = true;
                }
            }
        }
        else
        {
            for (int k = 0; k < todo; ++k)
            {
                if (withGain && envelopeGain (gain[k]))
                {
                    ended = true;
                    count = k;
                    break;
                }

                ph[k] = phase;
                phase = wrapPhase (phase + inc);
            }

            if ((count & 1) != 0)
                ph[count] = ph[count - 1]; // a valid phase for the unused half of the last pair
            for (int k = 0; k < count; k += 2)
                if (const int e = positions (k, _mm_load_pd (ph + k)); Clamp && e != 0 && endsAt (k, e) <= count)
                {
                    count = endsAt (k, e);
                    ended = true;
                    break;
                }
        }

        float* oL = outL + n;
        float* oR = outR + n;
        const auto interpolate = [&] (auto withGainTag) {
            constexpr bool WithGain = decltype (withGainTag)::value;
            int j = 0;
#pragma GCC unroll 2
            for (; j + 4 <= count; j += 4)
            {
                const __m128 f = _mm_load_ps (frac + j);
                const int i0 = idx[j], i1 = idx[j + 1], i2 = idx[j + 2], i3 = idx[j + 3];

                // Pairs (x[i], x[i + 1]) of four positions, split into the x[i] and the x[i + 1].
                const auto gather = [i0, i1, i2, i3] (const float* x, __m128& a, __m128& b) {
                    const __m128 lo = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), (const __m64*) (x + i0)), (const __m64*) (x + i1));
                    const __m128 hi = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), (const __m64*) (x + i2)), (const __m64*) (x + i3));
                    a = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0));
                    b = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1));
                };
                __m128 la, lb, ra, rb;
                gather (left, la, lb);
                gather (right, ra, rb);

                const __m128 omf = _mm_sub_ps (one4, f);
                __m128 l = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (la, omf), _mm_mul_ps (lb, f)), lev0v);
                __m128 r = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (ra, omf), _mm_mul_ps (rb, f)), lev1v);
                if constexpr (WithGain)
                {
                    const __m128 g = _mm_load_ps (gain + j);
                    l = _mm_mul_ps (l, g);
                    r = _mm_mul_ps (r, g);
                }
                if constexpr (CheckNaN)
                {
                    l = _mm_and_ps (l, _mm_cmpord_ps (l, l));
                    r = _mm_and_ps (r, _mm_cmpord_ps (r, r));
                }
                _mm_storeu_ps (oL + j, _mm_add_ps (_mm_loadu_ps (oL + j), l));
                _mm_storeu_ps (oR + j, _mm_add_ps (_mm_loadu_ps (oR + j), r));
            }
            for (; j < count; ++j)
            {
                const int i = idx[j];
                const float f = frac[j];
                float l = (left[i] * (1.0f - f) + left[i + 1] * f) * level[0];
                float r = (right[i] * (1.0f - f) + right[i + 1] * f) * level[1];
                if constexpr (WithGain)
                {
                    l *= gain[j];
                    r *= gain[j];
                }
                oL[j] += std::isnan (l) ? 0.0f : l;
                oR[j] += std::isnan (r) ? 0.0f : r;
            }
        };
        if (withGain)
            interpolate (std::true_type {});
        else
            interpolate (std::false_type {});

        if (count > 0) // the position of sample count: the first of the last pair when count is odd
            readPos = _mm_cvtsd_f64 ((count & 1) != 0 ? lastPair : _mm_unpackhi_pd (lastPair, lastPair));
        n += count;
    }

    shapePhase = phase;
    return ended;
}
