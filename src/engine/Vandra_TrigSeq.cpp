#include "engine/Vandra_TrigSeq.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

const std::array<Vandra_TrigSeq::SubDivRow, 8> Vandra_TrigSeq::subDivTable { {
    { { true, false, false }, 1, 1.0 },
    { { true, true, false }, 1, 0.49 },
    { { false, true, false }, 1, 0.49 },
    { { true, true, true }, 2, 0.3 },
    { { true, true, false }, 1, 0.3 },
    { { true, false, true }, 2, 0.3 },
    { { false, true, true }, 2, 0.3 },
    { { false, false, true }, 2, 0.3 },
} };

namespace
{
constexpr int defaultPhaseCapacity = 512;

// Parameter values arrive in range from the host; a damaged value still must not index past a table.
int toInt (float v, int lo, int hi) noexcept
{
    if (! std::isfinite (v))
        return lo;
    return (int) juce::jlimit ((float) lo, (float) hi, v);
}

double toReal (float v, double lo, double hi) noexcept
{
    if (! std::isfinite (v))
        return lo;
    return juce::jlimit (lo, hi, (double) v);
}

bool onMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }

juce::uint64 packPending (float value) noexcept
{
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return (juce::uint64 (1) << 32) | bits;
}

float unpackPending (juce::uint64 packed) noexcept
{
    const auto bits = (juce::uint32) (packed & 0xffffffffu);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}
} // namespace

// One pass of the sequencer over a block, or over a part of an oversized block.
struct Vandra_TrigSeq::Span
{
    juce::MidiBuffer& midi;
    int base;              // sample offset of this span inside the host block
    int n;                 // span length
    const VxTrigState& trig;
    bool hostSynced;
    double sampleLength;
    int releaseSamples;
    int loopRestartOffset; // inside the span, or -1
    int holdFrom;          // no step starts by the clock from this offset on (n: none held)
    int midiPattern;
    int midiPatternOffset; // inside the span (0 when it took effect earlier), or -1
};

Vandra_TrigSeq::Vandra_TrigSeq (juce::Value& chainPos, StepData& s, SliceData& points, juce::Value& patIndex,
                                ProbTable& shapes1, ProbTable& shapes2)
    : store (s),
      slicePointTree (points.slicePoints),
      shapeTable1 (shapes1),
      shapeTable2 (shapes2)
{
    patternIndex.referTo (patIndex);
    chainPosition.referTo (chainPos);

    for (auto& g : grooveShifts)
        g.store (0.0, std::memory_order_relaxed);
    for (auto& a : accentSliders)
        a.store (1.0f, std::memory_order_relaxed);
    for (auto& p : pendingTree)
        p.store (0, std::memory_order_relaxed);

    phaseData.allocate ((size_t) defaultPhaseCapacity, true);
    phaseCapacity = defaultPhaseCapacity;
    recalcTiming();

    init();

    if (! onMessageThread())
        publishingPaused = true;
    publisher.startPolling();
}

Vandra_TrigSeq::~Vandra_TrigSeq()
{
    publisher.stopPolling();
    delete handedOverTrees.exchange (nullptr);
    patternIndex.removeListener (this);
    slicePointTree.removeListener (this);
}

void Vandra_TrigSeq::init()
{
    patternIndex = 0;
    selectedPattern.store (0, std::memory_order_relaxed);
    patternIndex.addListener (this);

    sliceNames.clear();
    for (int n = 1; n <= SliceData::maxSlices; ++n)
        sliceNames.set ("slice" + juce::String (n), n - 1);
    sliceNames.set ("sliceEnd", StepData::endPositionIndex);

    numSounding = 0;
    slicePointTree.addListener (this);

    for (int i = 0; i < orderSize; ++i)
        stepOrder[(size_t) i] = i % numSteps;

    lastPattern = -1;
}

//==============================================================================
void Vandra_TrigSeq::recalcTiming() noexcept
{
    const double sr = getSampleRate();
    const double bpm = getTempo();
    samplesPerStep = (int) juce::jlimit (1.0, 1.0e9, 60.0 * sr / bpm * 0.25);
    clock.calcSamplesPerBeat (sr, bpm);
    clock.calcPhseIncFactor (MasterClock::entryForSpeed (juce::jlimit (0, 3, getSpeed())), sr, bpm);
}

void Vandra_TrigSeq::setBpm (float bpm)
{
    if (! std::isfinite (bpm) || bpm <= 0.0f)
        return;
    tempo.store ((double) bpm, std::memory_order_relaxed);
    recalcTiming();
}

void Vandra_TrigSeq::prepare (juce::dsp::ProcessSpec& spec)
{
    if (std::isfinite (spec.sampleRate) && spec.sampleRate > 0.0)
    {
        sampleRate.store (spec.sampleRate, std::memory_order_relaxed);
        invSampleRate = 1.0 / spec.sampleRate;
    }

    const int wanted = (int) juce::jmax<juce::uint32> (1, spec.maximumBlockSize);
    if (wanted > phaseCapacity)
    {
        phaseData.allocate ((size_t) wanted, true);
        phaseCapacity = wanted;
    }

    recalcTiming();
}

void Vandra_TrigSeq::applyClockSettings() noexcept
{
    const int entry = MasterClock::entryForSpeed (juce::jlimit (0, 3, getSpeed()));
    // Read first: an exchange is a locked write, every block.
    if ((clockDirty.load (std::memory_order_relaxed) && clockDirty.exchange (false, std::memory_order_relaxed))
        || clock.getEntry() != entry)
        clock.calcPhseIncFactor (entry, getSampleRate(), getTempo());
}

void Vandra_TrigSeq::reset()
{
    currentStep = -1;
    cycleCount = 0;
    previousEndPhase = -1.0;
    skipNextWrap = false;
    held.valid = false;
    chainer.reset();
    retrigFlag = false;
    clearSubDivision();
}

void Vandra_TrigSeq::syncToHost (double ppq)
{
    clock.syncToHost (ppq);
}

void Vandra_TrigSeq::chainerSyncToHostSongPos (double ppq)
{
    // The clock's own step length at the speed the clock runs at (the last `seq_spd`): a quarter, half, one
    // or two beats. Pattern 0's stored speed can differ from it after a reload or a paste.
    const int spd = juce::jlimit (0, 3, getSpeed());
    chainer.syncToSongPosition (ppq, MasterClock::stepLengthInBeats (MasterClock::entryForSpeed (spd)));
}

int Vandra_TrigSeq::getCurStepSize() const
{
    return store.getPattern (getSelectedPattern()).size;
}

void Vandra_TrigSeq::getSnapTree (int pattern, juce::ValueTree& out)
{
    adoptHandedOverPatternTrees();
    out = store.getPattern (pattern).tree;
}

void Vandra_TrigSeq::copyPasteSnapshot (int from, int to)
{
    adoptHandedOverPatternTrees();
    store.copyPasteSnapshot (from, to);
}

//==============================================================================
int Vandra_TrigSeq::currentBlockPattern() const noexcept
{
    if (chainer.isOn())
        return juce::jlimit (0, StepData::numPatterns - 1, chainer.getPatternOfSlot());
    return juce::jlimit (0, StepData::numPatterns - 1, getSelectedPattern());
}

void Vandra_TrigSeq::enterPattern (int pattern) noexcept
{
    if (pattern != lastPattern)
    {
        lastPattern = pattern;
        subActive = false;
        retrigRead = retrigCount = 0;
    }
}

void Vandra_TrigSeq::clearSubDivision() noexcept
{
    subActive = false;
    retrigLeft = 0;
    retrigRead = retrigCount = 0;
}

int Vandra_TrigSeq::processBlock (juce::MidiBuffer& midi, VxEngineEventQueue&, const VxTrigState& trig,
                                  const VxStartStepQueue& startSteps, bool hostSynced, double sampleLength,
                                  int releaseSamples, int loopRestartOffset, bool holdStep, int midiPattern,
                                  int midiPatternOffset, int numSamples)
{
    if (numSamples <= 0)
        return -1;

    applyClockSettings();

    VxStartStepQueue steps = startSteps;
    const int restartAt = loopRestartOffset < 0 ? -1 : juce::jmin (loopRestartOffset, numSamples - 1);
    const int holdAt = holdStep ? juce::jlimit (0, numSamples, holdFrom.load (std::memory_order_relaxed)) : numSamples;
    const int capacity = juce::jmax (1, phaseCapacity);
    int result = -1;

    // A host block larger than prepared is run as consecutive spans the size of the phase buffer. Every
    // event is placed at its own sample, so the spans (like the host's blocks) change nothing.
    for (int base = 0; base < numSamples; base += capacity)
    {
        const int n = juce::jmin (capacity, numSamples - base);
        const bool restartHere = restartAt >= base && restartAt < base + n;

        Span span { midi,
                    base,
                    n,
                    trig,
                    hostSynced,
                    sampleLength,
                    releaseSamples,
                    restartHere ? restartAt - base : -1,
                    juce::jlimit (0, n, holdAt - base),
                    midiPattern,
                    midiPatternOffset < 0 ? -1 : juce::jmax (0, midiPatternOffset - base) };

        const int r = processSpan (span, steps);
        if (r >= 0)
            result = r;
        spanStart += n;
    }

    return result;
}

void Vandra_TrigSeq::startStep (const StepData::Data& pat, int m, int offset, bool inScan, Fire& fire) noexcept
{
    const int c = juce::jlimit (0, 7, (int) pat.subDiv[(size_t) (m & 15)]);
    subCode = c;
    subActive = c > 0;

    fire = Fire {};

    if (c <= 0)
    {
        fire = { true, true, offset, m };
        return;
    }

    const auto& row = subDivTable[(size_t) c];
    subStep = m;
    retrigSlots = row.slots;
    retrigLeft = row.retriggers;
    // Counted in samples from the step's own sample, so every retrigger lands where its pattern puts it.
    countdown = juce::jmax (1, (int) (samplesPerStep * row.interval));
    retrigRead = 1;
    retrigCount = 2;

    if (retrigSlots[0])
        fire = { true, true, offset, m };
    else if (inScan)
        chainer.countStep();
}

void Vandra_TrigSeq::retriggerAt (int offset, Fire& fire) noexcept
{
    if (! subActive || --countdown > 0)
        return;

    const auto& row = subDivTable[(size_t) juce::jlimit (0, 7, subCode)];
    if (retrigLeft > 1)
        countdown = juce::jmax (1, (int) (samplesPerStep * row.interval));
    else
        subActive = false;
    --retrigLeft;

    bool slotOn = false;
    if (retrigCount > 0)
    {
        slotOn = retrigSlots[(size_t) retrigRead];
        ++retrigRead;
        --retrigCount;
    }

    retrigFlag = true;
    if (slotOn)
        fire = { true, true, offset, subStep };
}

void Vandra_TrigSeq::endDueNotes (const Span& span, int before) noexcept
{
    // Every note whose end lies before `before` (an offset in the span) ends at its own sample.
    const juce::int64 limit = spanStart + before;
    if (limit <= earliestEnd)
        return;

    int kept = 0;
    juce::int64 earliest = std::numeric_limits<juce::int64>::max();
    for (int i = 0; i < numSounding; ++i)
    {
        const auto note = sounding[(size_t) i];
        if (note.endTime < limit)
            span.midi.addEvent (juce::MidiMessage::noteOff (1, note.note, (juce::uint8) 0),
                                span.base + (int) std::max<juce::int64> (note.endTime - spanStart, 0));
        else
        {
            sounding[(size_t) kept++] = note;
            earliest = std::min (earliest, note.endTime);
        }
    }
    numSounding = kept;
    earliestEnd = earliest;
}

void Vandra_TrigSeq::allNotesOff (const Span& span, int offset) noexcept
{
    for (int i = 0; i < numSounding; ++i)
        span.midi.addEvent (juce::MidiMessage::noteOff (1, sounding[(size_t) i].note, (juce::uint8) 0),
                            span.base + offset);
    numSounding = 0;
    earliestEnd = std::numeric_limits<juce::int64>::max();
}

void Vandra_TrigSeq::addSoundingNote (const Span& span, int note, juce::int64 endTime, int offset) noexcept
{
    if (numSounding >= maxSoundingNotes)
    {
        // The list is full: the oldest note ends now rather than never.
        span.midi.addEvent (juce::MidiMessage::noteOff (1, sounding[0].note, (juce::uint8) 0), span.base + offset);
        for (int i = 1; i < numSounding; ++i)
            sounding[(size_t) (i - 1)] = sounding[(size_t) i];
        --numSounding;
    }
    sounding[(size_t) numSounding++] = { note, endTime };
    earliestEnd = std::min (earliestEnd, endTime);
}

bool Vandra_TrigSeq::emitNote (const Span& span, int m, int offset, int notePattern) noexcept
{
    m &= 15;
    const auto& pat = store.getPattern (notePattern);
    const int count = getCurSliceSize();
    const int c = pat.slice[(size_t) m];
    const auto isSet = [this] (int slice) {
        return juce::isPositiveAndBelow (slice, StepData::numSlices) && store.getSlicePosition (slice) != -1.0;
    };

    bool valid = false;
    if (c >= 0 && c <= 31)
        valid = isSet (c);
    else if (c == 32)
        valid = true;
    else if (c == 33 || c == 34)
        // The slice chosen when the step fired is the one checked and the one played.
        valid = count >= 1 && isSet (store.currentSlice[(size_t) m]);

    const bool play = pat.on[(size_t) m] && valid;

    // Mono: what sounds ends where the new note begins, so two slices never overlap.
    if (monoMode.load (std::memory_order_relaxed) && c != StepData::noSliceCode && play && numSounding > 0)
        allNotesOff (span, offset);

    const int s = (c >= 32 && c <= 34 && count > 0) ? (int) store.currentSlice[(size_t) m] : c;
    store.currentSlice[(size_t) m] = s;

    if (! play || s < 0 || s >= count)
        return false;

    // Note number and velocity carry the step and the accent to the voices.
    const int r = juce::jlimit (0, 7, (int) store.voiceRotation[(size_t) m]);
    const int note = juce::jmin (16 * r + m, 127);
    const float accent = (float) store.getPattern (0).accentAmount;
    const float slider = getAccentSlider (m & 3);
    const float velocity = 0.5f + 0.5f * accent * (1.0f - (0.1f + 0.9f * slider));
    store.voiceRotation[(size_t) m] = (r + 1) % 8;

    span.midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), span.base + offset);
    store.setCurrentPattern (notePattern);

    double y = 1.0;
    const int q = pat.pitch[(size_t) m];
    if (q != 48)
    {
        const double ratio = std::pow (2.0, (q - 48) / 12.0);
        y = 1.0 / (subActive ? juce::jlimit (1.0, 16.0, ratio) : juce::jlimit (0.0625, 16.0, ratio));
    }

    const double start = store.getSlicePosition (s);
    const double end = s < count - 1 ? store.getSlicePosition (s + 1) : store.getSlicePosition (StepData::endPositionIndex);
    const float len = (float) ((end - start) * span.sampleLength);
    store.setSliceLength (s, len);

    const double gate = pat.gate[(size_t) m];
    const double interval = subActive ? subDivTable[(size_t) juce::jlimit (0, 7, subCode)].interval : 1.0;
    const float p1 = (float) (len * y);
    const float p2 = (float) (p1 * (gate * 0.9 + 0.1));
    const float p3 = (float) (p2 * interval);
    const double noteLength = std::isfinite (p3) ? juce::jlimit (-1.0e9, 1.0e9, (double) (int) juce::jlimit (-1.0e9f, 1.0e9f, p3)) : 0.0;

    // The note lasts its length less the release, at least 100 samples, counted from its own sample.
    const double rest = noteLength - span.releaseSamples * y;
    const int length = juce::jmax (100, (int) juce::jlimit (-1.0e9, 1.0e9, rest));
    addSoundingNote (span, note, spanStart + offset + length, offset);
    return true;
}

void Vandra_TrigSeq::prepareFire (const Span& span, Fire& fire, int& notePattern, bool& passed) noexcept
{
    const int m = fire.step & 15;
    if (span.midiPatternOffset >= 0 && fire.offset >= span.midiPatternOffset)
        notePattern = juce::jlimit (0, StepData::numPatterns - 1, span.midiPattern);

    const auto& np = store.getPattern (notePattern);
    const double prob = np.probability[(size_t) m];
    passed = prob >= 1.0 || random.nextDouble() <= prob;

    const int code = np.slice[(size_t) m];
    const int count = getCurSliceSize();
    if (code == 32 && count > 0)
        store.currentSlice[(size_t) m] = random.nextInt (count);
    else if ((code == 33 || code == 34) && count > 0)
        store.currentSlice[(size_t) m] = (code == 33 ? sliceTable1 : sliceTable2).pickSliceCode();
}

int Vandra_TrigSeq::emitFire (const Span& span, const Fire& fire, int notePattern, bool passed) noexcept
{
    // Notes due up to this sample end first, so an end and a start at one sample come in that order.
    endDueNotes (span, fire.offset + 1);

    int result = -1;
    if (! retrigFlag)
        chainer.countStep();

    if (passed)
    {
        if (chainer.isOn())
        {
            const int cp = juce::jlimit (0, StepData::numPatterns - 1, chainer.getPatternOfSlot());
            if (cp != lastPattern)
            {
                notePattern = cp;
                enterPattern (cp);
            }
        }
        emitNote (span, fire.step, fire.offset, notePattern);
        result = fire.step;
    }

    if (fire.publish)
        publishStepPosition (fire.step);
    return result;
}

void Vandra_TrigSeq::fireStartSteps (const Span& span, VxStartStepQueue& steps, int upTo, int& result) noexcept
{
    // Start steps of trigger mode 2 fire at their notes' own samples, one after the other, from the pattern
    // of the moment and without a probability test.
    while (! steps.empty() && steps.frontOffset() - span.base < upTo)
    {
        const int offset = juce::jlimit (0, span.n - 1, steps.frontOffset() - span.base);
        const int p = currentBlockPattern();
        enterPattern (p);
        retrigFlag = false;
        const Fire fire { true, true, offset, steps.front() & 15 };
        steps.pop();
        int notePattern = p;
        if (span.midiPatternOffset >= 0 && offset >= span.midiPatternOffset)
            notePattern = juce::jlimit (0, StepData::numPatterns - 1, span.midiPattern);
        const int r = emitFire (span, fire, notePattern, true);
        if (r >= 0)
            result = r;
    }
}

int Vandra_TrigSeq::processSpan (Span& span, VxStartStepQueue& steps)
{
    const int n = span.n;
    int result = -1;
    const int mode = span.trig.mode;
    const bool runGated = mode == 0 || mode == 1;

    // The run state of trigger modes 0 and 1 at the span's first sample; later changes apply at their samples.
    bool run = span.trig.numChanges > 0 ? span.trig.runAtStart : span.trig.run;
    int nextChange = 0;
    const auto applyChangesUpTo = [&] (int i) {
        bool started = false;
        while (nextChange < span.trig.numChanges && span.trig.changes[(size_t) nextChange].offset <= span.base + i)
        {
            const bool now = span.trig.changes[(size_t) nextChange++].run;
            started = started || (now && ! run);
            run = now;
        }
        return started && run;
    };
    applyChangesUpTo (-1);

    if (mode != 2)
        steps.clear();

    if (! span.hostSynced)
    {
        // Transport stopped: start steps still sound; everything ends once.
        held.valid = false;
        fireStartSteps (span, steps, n, result);
        previousEndPhase = -1.0;
        enterPattern (currentBlockPattern());
        if (running)
        {
            running = false;
            endDueNotes (span, n - 1);
            allNotesOff (span, juce::jmax (n, 1) - 1);
            publishStepPosition (-1);
            chainer.publish (-1);
        }
        endDueNotes (span, n);
        return result;
    }

    // Clock and steps. Every step start and every retrigger fires at its own sample, however many of them
    // the block holds. The per-sample work runs only at samples where something can happen (a run change, a
    // restart, a retrigger, a start step, the clock's wrap or its next step); the samples between them only
    // advance the clock and the retrigger countdown. The clock's phase is accumulated exactly as it always was.
    running = true;
    const double inc = clock.getPhaseIncrement();
    double a = clock.getPhase();
    double before = previousEndPhase;
    const double grooveAmount = (double) store.getPattern (0).grooveAmount;

    const auto sampleAt = [&] (int i, double phase) {
        const bool started = runGated && applyChangesUpTo (i);
        // Trigger modes 0 and 1 with the run off, and mode 2 (start steps only), hold back the clock's steps.
        const bool clockGated = mode == 2 || (runGated && ! run);

        const int p = currentBlockPattern();
        enterPattern (p);
        retrigFlag = false;
        const auto& pat = store.getPattern (p);
        Fire fire;
        bool boundary = false;

        // The clock's wrap back to the bar's start. A wrap that falls between two blocks counts too.
        if (before >= 0.0 && before - phase > 0.5)
        {
            if (skipNextWrap)
            {
                // A restart rounded up to the next bar already played its first step.
                skipNextWrap = false;
                currentStep = 0;
            }
            else
            {
                ++cycleCount;
                currentStep = -1;
            }
        }

        if (i == span.loopRestartOffset)
        {
            // Restart at the nearest step to the clock. Nearest to the end of the cycle is step 0 of the next
            // one: it plays now, and the clock's own wrap a moment later does not play it again.
            chainer.process();
            const float nearest = std::fmod ((float) phase + 0.001f, 1.0f) * 16.001f + 0.5f;
            const int rounded = juce::jlimit (0, 16, (int) std::floor (nearest));
            const int s = rounded >= 16 ? 0 : rounded;
            const int clockStep = juce::jmin ((int) std::floor (phase * 16.0), 15);
            skipNextWrap = rounded >= 16 && clockStep == 15;
            currentStep = rounded >= 16 ? (skipNextWrap ? 15 : 0) : s;
            cycleCount = 0;
            const int m = processSeqDirPos (s, pat.direction, pat.startStep, pat.size + 1, 0, stepOrder);
            startStep (pat, m, i, false, fire);
            boundary = true;
        }
        else
        {
            if (i < span.holdFrom)
            {
                // A step shifted early by the groove never passes the last step.
                const double g = getGrooveShift ((currentStep + 1) & 15) * 0.0625 * grooveAmount;
                const int s = juce::jmin ((int) std::floor (juce::jmax (phase - g, 0.0) * 16.0), 15);
                if (s > currentStep)
                {
                    boundary = true;
                    chainer.process();
                    currentStep = s;
                    const int m = processSeqDirPos (s, pat.direction, pat.startStep, pat.size + 1, cycleCount, stepOrder);
                    // A step held back by the trigger neither sounds nor counts.
                    startStep (pat, m, i, ! clockGated, fire);
                }
            }
            if (! boundary)
                retriggerAt (i, fire);
        }

        if (clockGated)
        {
            // Kept for a moment: a start that follows within the catch window plays it at its own sample.
            if (runGated && (fire.fired || boundary))
                held = { true, spanStart + i, fire, boundary };
            fire = Fire {};
        }
        else if (started && ! fire.fired && ! boundary && held.valid && spanStart + i - held.time <= runStartCatch)
        {
            // Note 48 came just after a step the clock placed a hair before it (a note on the beat can land a
            // sample after the clock's step): the step plays at the note's sample.
            retrigFlag = ! held.boundary;
            if (held.fire.fired)
                fire = { true, true, i, held.fire.step };
            else if (held.boundary)
                chainer.countStep(); // a step whose first slot is a rest still counts
        }
        if (started)
            held.valid = false;

        if (fire.fired)
        {
            int notePattern = p;
            bool passed = true;
            prepareFire (span, fire, notePattern, passed);
            const int r = emitFire (span, fire, notePattern, passed);
            if (r >= 0)
                result = r;
        }

        if (mode == 2)
            fireStartSteps (span, steps, i + 1, result);
    };

    for (int i = 0; i < n;)
    {
        // What every sample does first; nothing in a quiet stretch changes the pattern.
        enterPattern (currentBlockPattern());

        int next = n;
        if (runGated && nextChange < span.trig.numChanges)
            next = juce::jmin (next, juce::jmax (i, span.trig.changes[(size_t) nextChange].offset - span.base));
        if (span.loopRestartOffset >= i)
            next = juce::jmin (next, span.loopRestartOffset);
        if (subActive)
            next = juce::jmin (next, i + juce::jmax (countdown - 1, 0));
        if (mode == 2 && ! steps.empty())
            next = juce::jmin (next, juce::jmax (i, steps.frontOffset() - span.base));

        // The clock's next step: the first sample whose grooved phase reaches it (the step test of sampleAt
        // solved for the phase; 16 x is exact, so this is the same comparison).
        const double g = getGrooveShift ((currentStep + 1) & 15) * 0.0625 * grooveAmount;
        const double stepAt = currentStep < 0 ? -std::numeric_limits<double>::infinity()
                            : currentStep >= 15 ? std::numeric_limits<double>::infinity()
                                                : (currentStep + 1) / 16.0;
        // Below this phase no step can start: kept a little under the exact point, so that rounding never
        // lets the fast loop pass it; the samples in between take the exact test.
        const double stepBound = juce::jmin (1.0, stepAt + g - 1.0e-9);

        int j = i;
        double phase = 0.0;
        while (j < n)
        {
            // Fast run: while the ramp neither wraps nor nears a step, a sample only adds the increment. The
            // phase is a - offset (exact), so nothing here rounds differently from wrapPhase.
            const double offset = a >= 0.0 && a < 1.0 ? 0.0 : (a >= 1.0 && a < 2.0 ? 1.0 : -1.0);
            if (offset >= 0.0 && before == a - offset && inc >= 0.0)
            {
                const int end = j < span.holdFrom ? juce::jmin (next, span.holdFrom) : next;
                const double bound = offset + (j < span.holdFrom ? stepBound : 1.0);
                while (j < end && a + inc < bound)
                {
                    a += inc;
                    ++j;
                }
                before = a - offset;
                if (j >= n)
                    break;
            }

            // One sample with the exact tests.
            a += inc;
            phase = MasterClock::wrapPhase (a);
            if (j >= next || (before >= 0.0 && before - phase > 0.5) || (j < span.holdFrom && phase - g >= stepAt))
                break;
            before = phase;
            ++j;
        }

        if (j > i)
        {
            if (subActive)
                countdown -= j - i;
            retrigFlag = false;
        }
        if (j >= n)
            break;

        sampleAt (j, phase);
        before = phase;
        i = j + 1;
    }

    clock.setPhase (before);
    previousEndPhase = before;
    endDueNotes (span, n);
    return result;
}

//==============================================================================
void Vandra_TrigSeq::parameterChanged (const juce::String& id, float value)
{
    const int index = paramMaps->indexOf (id);
    if (index < 0)
        return;

    using M = Vandra_ParamMaps;
    const int p = juce::jlimit (0, StepData::numPatterns - 1, getSelectedPattern());
    auto& rec = store.getPattern (p);
    auto& rec0 = store.getPattern (0);

    if (index < M::grooveAmount)
    {
        const int kind = index / 16;
        const auto step = (size_t) (index % 16);

        switch (kind * 16)
        {
            case M::slice:       rec.slice[step] = toInt (value, 0, 35); break;
            case M::onOff:       rec.on[step] = value > 0.0f; break;
            case M::subDiv:      rec.subDiv[step] = toInt (value, 0, 7); break;
            case M::shape:       rec.shape[step] = toInt (value, 0, 51); break;
            case M::reverse:     rec.reverse[step] = toInt (value, 0, 1) != 0; break;
            case M::pitch:       rec.pitch[step] = toInt (value, 0, 96); break;
            case M::attack:      rec.attack[step] = curves->attack (toReal (value, 0.0, 1.0)); break;
            case M::gate:        rec.gate[step] = curves->gate (toReal (value, 0.0, 1.0)); break;
            case M::volume:      rec.volume[step] = toReal (value, 0.0, 2.0); break;
            case M::probability: rec.probability[step] = toReal (value, 0.0, 1.0); break;
            default: break;
        }
        writeTree (p, index, value);
        return;
    }

    if (index == M::grooveAmount)
    {
        rec0.grooveAmount = toReal (value, 0.0, 1.5);
        writeTree (0, index, value);
        return;
    }

    if (index >= M::seqDir && index <= M::seqSpeed)
    {
        switch (index)
        {
            case M::seqDir:   rec.direction = toInt (value, 0, 5); break;
            case M::seqStart: rec.startStep = toInt (value, 0, 15); break;
            case M::seqSize:  rec.size = toInt (value, 0, 15); break;
            default:
            {
                const int spd = toInt (value, 0, 3);
                rec0.speed = spd;
                speed.store (spd, std::memory_order_relaxed);
                clock.setSeqSpd (spd, getSampleRate(), getTempo());
                // The audio thread recomputes too, in case a tempo change raced with this one.
                clockDirty.store (true, std::memory_order_relaxed);
                break;
            }
        }
        writeTree (p, index, value);
        return;
    }

    if (index >= M::sliceTable1Weight && index < M::grooveAdjust)
    {
        const int group = (index - M::sliceTable1Weight) / 4;
        const int k = (index - M::sliceTable1Weight) % 4;
        ProbTable* tables[] = { &sliceTable1, &sliceTable2, &shapeTable1, &shapeTable2 };
        auto& table = *tables[group / 2];
        if (group % 2 == 0)
            table.setWeight (k, toInt (value, 0, 100));
        else
            table.setChoice (k, toInt (value, 0, group < 4 ? 32 : 47));
        return;
    }

    if (index >= M::grooveAdjust && index < M::accentSlider)
    {
        const float knob = (float) toReal (value, 0.0, 1.0);
        grooveShifts[(size_t) (index - M::grooveAdjust)].store ((double) (knob * 0.9998f - 0.4999f),
                                                                 std::memory_order_relaxed);
        return;
    }

    if (index >= M::accentSlider && index < M::accentAmount)
    {
        accentSliders[(size_t) (index - M::accentSlider)].store ((float) toReal (value, 0.0, 1.0),
                                                                  std::memory_order_relaxed);
        return;
    }

    switch (index)
    {
        case M::accentAmount:
            rec0.accentAmount = toReal (value, 0.0, 1.0);
            writeTree (0, index, value);
            return;

        case M::patternSnap:
        {
            const int snap = toInt (value, 0, StepData::numPatterns - 1);
            selectedPattern.store (snap, std::memory_order_relaxed);
            store.setCurrentPattern (snap);
            if (onMessageThread())
            {
                pendingPatternIndex.store (-1, std::memory_order_relaxed);
                patternIndex = snap;
            }
            else
            {
                pendingPatternIndex.store (snap, std::memory_order_relaxed);
            }
            return;
        }

        case M::chainOnOff: chainer.setOn (value > 0.0f); return;
        case M::chainIncrement:
        {
            const int k = std::isfinite (value) ? (int) juce::jlimit (-1000.0f, 1000.0f, value) : -1;
            chainer.setIncrement (k == 0 ? 16 : (k == 1 ? 8 : 4));
            return;
        }
        case M::chainStart: chainer.setStart (toInt (value, 0, 63)); return;
        case M::chainSize:  chainer.setSize (toInt (value, 0, 63) + 1); return;
        case M::chainSync:  chainer.setSync (value > 0.0f); return;
        default: break;
    }

    if (index >= M::chainStepPattern && index < M::chainSync)
        chainer.setChainStep (index - M::chainStepPattern, toInt (value, 0, 23));
}

void Vandra_TrigSeq::writeTree (int pattern, int index, float value)
{
    const auto slot = (size_t) (pattern * Vandra_ParamMaps::numIds + index);
    if (onMessageThread())
    {
        // A value another thread stored earlier and left waiting is older than this one: it must not be applied
        // over it later.
        pendingTree[slot].store (0, std::memory_order_relaxed);
        applyTreeWrite (pattern, index, value);
    }
    else
    {
        // Off the message thread the tree is left alone; the message thread applies the latest value.
        pendingTree[slot].store (packPending (value), std::memory_order_release);
        anyPendingTree.store (true, std::memory_order_release);
    }

    // Counted only once the value is in the tree or waits for it, so a copy whose count includes this store
    // holds the value once it has applied the waiting writes.
    auto& record = stored[slot];
    auto last = record.load (std::memory_order_relaxed);
    juce::uint64 next;
    do
        next = ((((last >> 32) + 1u) & 0xffffffffu) << 32) | (packPending (value) & 0xffffffffu);
    while (! record.compare_exchange_weak (last, next, std::memory_order_release, std::memory_order_relaxed));
}

Vandra_TrigSeq::StoredWrite Vandra_TrigSeq::getStored (int pattern, int index) const noexcept
{
    if (! juce::isPositiveAndBelow (pattern, StepData::numPatterns) || ! juce::isPositiveAndBelow (index, Vandra_ParamMaps::numIds))
        return {};
    const auto packed = stored[(size_t) (pattern * Vandra_ParamMaps::numIds + index)].load (std::memory_order_acquire);
    return { unpackPending (packed), (juce::uint32) (packed >> 32) };
}

juce::var Vandra_TrigSeq::treeValueFor (int index, float value)
{
    using M = Vandra_ParamMaps;
    if (index < 0)
        return {};
    if (index < M::attack)
    {
        const int kind = (index / 16) * 16;
        if (kind == M::onOff)
            return value > 0.0f;
        const int hi = kind == M::slice ? 35 : kind == M::subDiv ? 7 : kind == M::shape ? 51 : kind == M::reverse ? 1 : 96;
        return toInt (value, 0, hi);
    }
    if (index < M::grooveAmount)
    {
        const int kind = (index / 16) * 16;
        return toReal (value, 0.0, kind == M::volume ? 2.0 : 1.0);
    }
    if (index == M::grooveAmount)
        return toReal (value, 0.0, 1.5);
    if (index == M::accentAmount)
        return toReal (value, 0.0, 1.0);
    if (index >= M::seqDir && index <= M::seqSpeed)
    {
        const int hi = index == M::seqDir ? 5 : index == M::seqSpeed ? 3 : 15;
        return toInt (value, 0, hi);
    }
    return {};
}

void Vandra_TrigSeq::applyTreeWrite (int pattern, int index, float value)
{
    const auto v = treeValueFor (index, value);
    if (v.isVoid())
        return;
    adoptHandedOverPatternTrees();
    auto tree = store.getPattern (pattern).tree;
    tree.setProperty (juce::Identifier (paramMaps->getId (index)), v, nullptr);
    store.noteTreeEdit();
}

void Vandra_TrigSeq::publishToMessageThread()
{
    updateStepPositionValue();
    chainPosition = chainer.getPublished();

    const int pending = pendingPatternIndex.exchange (-1, std::memory_order_relaxed);
    if (pending >= 0)
        patternIndex = pending;

    applyDeferredTreeWrites();
}

void Vandra_TrigSeq::applyDeferredTreeWrites()
{
    adoptHandedOverPatternTrees();
    if (anyPendingTree.exchange (false, std::memory_order_acquire))
    {
        for (size_t i = 0; i < pendingTree.size(); ++i)
        {
            const auto packed = pendingTree[i].exchange (0, std::memory_order_acquire);
            if (packed != 0)
                applyTreeWrite ((int) i / Vandra_ParamMaps::numIds, (int) i % Vandra_ParamMaps::numIds,
                                unpackPending (packed));
        }
    }
}

void Vandra_TrigSeq::handOverPatternTrees (std::array<juce::ValueTree, StepData::numPatterns>&& trees)
{
    auto handed = std::make_unique<HandedOverTrees>();
    handed->trees = std::move (trees);
    // A newer load replaces one the message thread has not taken yet.
    delete handedOverTrees.exchange (handed.release(), std::memory_order_acq_rel);
}

void Vandra_TrigSeq::adoptHandedOverPatternTrees()
{
    std::unique_ptr<HandedOverTrees> handed (handedOverTrees.exchange (nullptr, std::memory_order_acq_rel));
    if (handed == nullptr)
        return;
    for (int k = 0; k < StepData::numPatterns; ++k)
        if (const auto& tree = handed->trees[(size_t) k]; tree.isValid())
            store.adoptTree (k, tree);
}

void Vandra_TrigSeq::discardDeferredWrites()
{
    pendingPatternIndex.store (-1, std::memory_order_relaxed);
    discardDeferredTreeWrites();
}

void Vandra_TrigSeq::discardDeferredTreeWrites (int pattern)
{
    if (! juce::isPositiveAndBelow (pattern, StepData::numPatterns))
        return;
    for (int i = 0; i < Vandra_ParamMaps::numIds; ++i)
        pendingTree[(size_t) (pattern * Vandra_ParamMaps::numIds + i)].store (0, std::memory_order_relaxed);
}

void Vandra_TrigSeq::discardDeferredTreeWrites()
{
    anyPendingTree.store (false, std::memory_order_release);
    for (auto& p : pendingTree)
        p.store (0, std::memory_order_relaxed);
}

void Vandra_TrigSeq::valueChanged (juce::Value& v)
{
    // Someone else chose the pattern; a newer choice waiting to be published wins.
    if (v.refersToSameSourceAs (patternIndex) && pendingPatternIndex.load (std::memory_order_relaxed) < 0)
        selectedPattern.store (juce::jlimit (0, StepData::numPatterns - 1, (int) patternIndex.getValue()),
                               std::memory_order_relaxed);
}

void Vandra_TrigSeq::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    const auto name = id.toString();
    if (! sliceNames.contains (name))
        return;

    const double value = tree.getProperty (id).toString().getDoubleValue();
    store.setSlicePosition (sliceNames[name], value);
    sliceCount.store (store.countSetSlices(), std::memory_order_relaxed);
}
