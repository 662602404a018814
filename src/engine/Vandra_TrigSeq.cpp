#include "engine/Vandra_TrigSeq.h"

#include <cmath>
#include <cstring>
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
    bool holdStep;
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

    publisher.startTimerHz (30);
}

Vandra_TrigSeq::~Vandra_TrigSeq()
{
    publisher.stopTimer();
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
    if (clockDirty.exchange (false, std::memory_order_relaxed) || clock.getEntry() != entry)
        clock.calcPhseIncFactor (entry, getSampleRate(), getTempo());
}

void Vandra_TrigSeq::reset()
{
    currentStep = -1;
    cycleCount = 0;
    previousEndPhase = -1.0;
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
    // The clock's own step length at the global speed: a quarter, half, one or two beats.
    const int spd = juce::jlimit (0, 3, (int) store.getPattern (0).speed);
    chainer.syncToSongPosition (ppq, MasterClock::stepLengthInBeats (MasterClock::entryForSpeed (spd)));
}

int Vandra_TrigSeq::getCurStepSize() const
{
    return store.getPattern (getSelectedPattern()).size;
}

void Vandra_TrigSeq::getSnapTree (int pattern, juce::ValueTree& out)
{
    out = store.getPattern (pattern).tree;
}

void Vandra_TrigSeq::copyPasteSnapshot (int from, int to)
{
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
    const int capacity = juce::jmax (1, phaseCapacity);
    int result = -1;

    // A host block larger than prepared is run as consecutive spans the size of the phase buffer.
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
                    holdStep,
                    midiPattern,
                    midiPatternOffset < 0 ? -1 : juce::jmax (0, midiPatternOffset - base) };

        if (base > 0)
            steps.clear();

        const int r = processSpan (span, steps);
        if (r >= 0)
            result = r;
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
    retrigRead = 0;
    retrigCount = 3;
    retrigLeft = row.retriggers;
    countdown = (int) (samplesPerStep * row.interval);

    const bool first = retrigSlots[0];
    retrigRead = 1;
    retrigCount = 2;

    if (first)
        fire = { true, true, offset, m };
    else if (inScan)
        chainer.countStep();
}

void Vandra_TrigSeq::retriggerPath (const Span& span, Fire& fire) noexcept
{
    if (! subActive)
        return;

    const int n = span.n;
    countdown -= n;
    if (countdown > 0)
        return;

    const auto& row = subDivTable[(size_t) juce::jlimit (0, 7, subCode)];
    if (retrigLeft > 1)
        countdown = (int) (samplesPerStep * row.interval - (n + 1));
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
        // The magnitude of the countdown, kept inside the block.
        fire = { true, true, juce::jlimit (0, n - 1, std::abs (countdown)), subStep };
}

void Vandra_TrigSeq::endDueNotes (const Span& span) noexcept
{
    // A note whose samples left fall inside this block ends at that sample; one due exactly at the block
    // end ends at the first sample of the next block, which is the same moment.
    int kept = 0;
    for (int i = 0; i < numSounding; ++i)
    {
        auto note = sounding[(size_t) i];
        if (note.samplesLeft < span.n)
        {
            span.midi.addEvent (juce::MidiMessage::noteOff (1, note.note, (juce::uint8) 0),
                                span.base + juce::jmax (note.samplesLeft, 0));
        }
        else
        {
            note.samplesLeft -= span.n;
            sounding[(size_t) kept++] = note;
        }
    }
    numSounding = kept;
}

void Vandra_TrigSeq::allNotesOff (const Span& span, int offset) noexcept
{
    for (int i = 0; i < numSounding; ++i)
        span.midi.addEvent (juce::MidiMessage::noteOff (1, sounding[(size_t) i].note, (juce::uint8) 0),
                            span.base + offset);
    numSounding = 0;
}

void Vandra_TrigSeq::addSoundingNote (const Span& span, int note, int samplesLeft, int offset) noexcept
{
    if (numSounding >= maxSoundingNotes)
    {
        // The list is full: the oldest note ends now rather than never.
        span.midi.addEvent (juce::MidiMessage::noteOff (1, sounding[0].note, (juce::uint8) 0), span.base + offset);
        for (int i = 1; i < numSounding; ++i)
            sounding[(size_t) (i - 1)] = sounding[(size_t) i];
        --numSounding;
    }
    sounding[(size_t) numSounding++] = { note, samplesLeft };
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

    if (monoMode.load (std::memory_order_relaxed) && c != StepData::noSliceCode && play && numSounding > 0)
        allNotesOff (span, juce::jmax (span.n - 11, 0));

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

    const double rest = noteLength - (span.releaseSamples * y + (span.n - offset));
    const int samplesLeft = juce::jmax (100, (int) juce::jlimit (-1.0e9, 1.0e9, rest));
    addSoundingNote (span, note, samplesLeft, offset);
    return true;
}

int Vandra_TrigSeq::processSpan (Span& span, VxStartStepQueue& steps)
{
    const int n = span.n;
    Fire fire;
    int result = -1;

    // 1. The pattern of this block.
    int p = currentBlockPattern();
    enterPattern (p);
    retrigFlag = false;
    const auto& pat = store.getPattern (p);

    if (! span.hostSynced)
    {
        // 2. Transport stopped: end everything once.
        previousEndPhase = -1.0;
        if (running)
        {
            running = false;
            allNotesOff (span, juce::jmax (n, 1) - 1);
            publishStepPosition (-1);
            chainer.publish (-1);
        }
    }
    else
    {
        // 3. Clock and groove.
        running = true;
        double* channels[] = { phaseData.getData() };
        juce::dsp::AudioBlock<double> phases (channels, 1, (size_t) n);
        clock.processBlock (phases, n);
        const double* ph = phaseData.getData();

        const double g = getGrooveShift ((currentStep + 1) & 15) * 0.0625 * (double) store.getPattern (0).grooveAmount;
        const int e = juce::jmin ((int) std::floor (juce::jmax (ph[n - 1] - g, 0.0) * 16.0), 15);
        if (currentStep == 15 && e == 0)
            currentStep = -1;
        const int t = span.holdStep ? currentStep : e;
        const double lastEndPhase = std::exchange (previousEndPhase, ph[n - 1]);

        if (span.loopRestartOffset == -1 && currentStep == t)
        {
            // 5. No boundary: sub-division retriggers.
            retriggerPath (span, fire);
        }
        else
        {
            // 4a. Wrap scan. A wrap that falls between two blocks counts too: otherwise the step order of
            // sizes that do not divide 16, and of the pendulums, would depend on where blocks begin.
            int wrap = -1;
            if (lastEndPhase - ph[0] > 0.5)
                wrap = 0;
            for (int i = 1; i < n && wrap < 0; ++i)
                if (ph[0] > ph[i])
                    wrap = i;
            if (wrap >= 0)
                ++cycleCount;

            const int dir = pat.direction, st = pat.startStep, size = pat.size;

            if (span.loopRestartOffset != -1)
            {
                // 4b. Restart at the nearest step to the clock. Nearest to the end of the cycle is step 0 of
                // the next one: it plays now, and the clock stays in step 15 until its own wrap, so the
                // sequence neither plays step 15 after it nor stalls for a cycle waiting to pass "step 16".
                // The clock's phase where the restart happens, not at the end of the block: with large blocks
                // the end lies steps later and the loop would start on the wrong step.
                chainer.process();
                const double restartPhase = ph[juce::jlimit (0, n - 1, span.loopRestartOffset)];
                const float nearest = std::fmod ((float) restartPhase + 0.001f, 1.0f) * 16.001f + 0.5f;
                const int rounded = juce::jlimit (0, 16, (int) std::floor (nearest));
                const int s = rounded >= 16 ? 0 : rounded;
                currentStep = rounded >= 16 ? 15 : s;
                cycleCount = 0;
                const int m = processSeqDirPos (s, dir, st, size + 1, 0, stepOrder);
                startStep (pat, m, span.loopRestartOffset, false, fire);
            }
            else
            {
                // 4c. Boundary scan; a later boundary replaces an earlier one.
                for (int i = 0; i < n; ++i)
                {
                    if (i == wrap)
                        currentStep = -1;
                    // A step shifted early by the groove never passes the last step.
                    const int s = juce::jmin ((int) std::floor (juce::jmax (ph[i] - g, 0.0) * 16.0), 15);
                    if (s > currentStep)
                    {
                        chainer.process();
                        currentStep = s;
                        retrigFlag = false;
                        const int m = processSeqDirPos (s, dir, st, size + 1, cycleCount, stepOrder);
                        startStep (pat, m, i, true, fire);
                    }
                }
            }
        }
    }

    // 6. Preparation of a step fired by the clock.
    int notePattern = p;
    bool passed = true;
    bool prepared = false;
    if (fire.fired)
    {
        prepared = true;
        const int m = fire.step & 15;
        if (span.midiPatternOffset >= 0 && fire.offset >= span.midiPatternOffset)
            notePattern = juce::jlimit (0, StepData::numPatterns - 1, span.midiPattern);

        const auto& np = store.getPattern (notePattern);
        const double prob = np.probability[(size_t) m];
        if (prob < 1.0)
            passed = random.nextDouble() <= prob;

        const int code = np.slice[(size_t) m];
        const int count = getCurSliceSize();
        if (code == 32 && count > 0)
            store.currentSlice[(size_t) m] = random.nextInt (count);
        else if ((code == 33 || code == 34) && count > 0)
            store.currentSlice[(size_t) m] = (code == 33 ? sliceTable1 : sliceTable2).pickSliceCode();
    }

    // 7. MIDI-trigger gating.
    if (std::get<0> (span.trig) == 2)
    {
        if (! steps.empty())
        {
            fire = { true, true, 0, steps.front() & 15 };
            steps.pop();
            if (! prepared)
            {
                notePattern = p;
                passed = true;
            }
        }
        else
        {
            fire = Fire {};
        }
    }
    else if ((std::get<0> (span.trig) == 0 || std::get<0> (span.trig) == 1) && ! std::get<1> (span.trig))
    {
        fire = Fire {};
    }

    // 8. Note-offs due in this block.
    endDueNotes (span);

    // 9. Emission.
    if (fire.fired)
    {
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
    }

    // 10. Step position.
    if (fire.fired && fire.publish && juce::isPositiveAndBelow (fire.offset, n))
        publishStepPosition (fire.step);

    // 11. Further start steps of trigger mode 2: each fires once at offset 0, without running the clock,
    // the boundary scan or the note-off countdown again.
    while (std::get<0> (span.trig) == 2 && ! steps.empty())
    {
        p = currentBlockPattern();
        enterPattern (p);
        retrigFlag = false;

        const int m = steps.front() & 15;
        steps.pop();

        int np = p;
        chainer.countStep();
        if (chainer.isOn())
        {
            const int cp = juce::jlimit (0, StepData::numPatterns - 1, chainer.getPatternOfSlot());
            if (cp != lastPattern)
            {
                np = cp;
                enterPattern (cp);
            }
        }
        emitNote (span, m, 0, np);
        result = m;
        publishStepPosition (m);
    }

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
    if (onMessageThread())
    {
        applyTreeWrite (pattern, index, value);
        return;
    }

    // Off the message thread the tree is left alone; the message thread applies the latest value.
    pendingTree[(size_t) (pattern * Vandra_ParamMaps::numIds + index)].store (packPending (value),
                                                                              std::memory_order_release);
    anyPendingTree.store (true, std::memory_order_release);
}

void Vandra_TrigSeq::applyTreeWrite (int pattern, int index, float value)
{
    using M = Vandra_ParamMaps;
    auto tree = store.getPattern (pattern).tree;
    const juce::Identifier key (paramMaps->getId (index));

    juce::var v;
    if (index < M::attack)
    {
        const int kind = (index / 16) * 16;
        if (kind == M::onOff)
            v = value > 0.0f;
        else
        {
            const int hi = kind == M::slice ? 35 : kind == M::subDiv ? 7 : kind == M::shape ? 51 : kind == M::reverse ? 1 : 96;
            v = toInt (value, 0, hi);
        }
    }
    else if (index < M::grooveAmount)
    {
        const int kind = (index / 16) * 16;
        v = toReal (value, 0.0, kind == M::volume ? 2.0 : 1.0);
    }
    else if (index == M::grooveAmount)
        v = toReal (value, 0.0, 1.5);
    else if (index == M::accentAmount)
        v = toReal (value, 0.0, 1.0);
    else if (index >= M::seqDir && index <= M::seqSpeed)
    {
        const int hi = index == M::seqDir ? 5 : index == M::seqSpeed ? 3 : 15;
        v = toInt (value, 0, hi);
    }
    else
        return;

    tree.setProperty (key, v, nullptr);
}

void Vandra_TrigSeq::publishToMessageThread()
{
    updateStepPositionValue();
    chainPosition = chainer.getPublished();

    const int pending = pendingPatternIndex.exchange (-1, std::memory_order_relaxed);
    if (pending >= 0)
        patternIndex = pending;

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
