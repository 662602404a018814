#include "engine/Vandra_MainEngine.h"

Vandra_MainEngine::Vandra_MainEngine (juce::AudioFormatManager& fm, SliceData& sd, juce::Value& chainPos,
                                      juce::Value& patIndex, VxOnsetDetector& detector)
    : trigSeq (chainPos, stepData, sd, patIndex, shapeTable1, shapeTable2),
      loader (fm, detector)
{
    spec = { 48000.0, 10, 2 };
    tempoPhasor.prepare (spec);
    tempoPhasor.setSyncedState (1.0);
    tempoPhasor.jumpToRate (0.1);

    // The loader's thread runs once with no file; real loads run on the thread that asks.
    loader.onLoaded = [this] (juce::dsp::AudioBlock<float>) { requestTimer (timerRebuildRequest, 20); };
    loader.startThread (juce::Thread::Priority::highest);

    // Room for a block's note-offs and note-ons, so the audio thread never grows it.
    noteBuffer.ensureSize (4096);
    deferredTimers.startPolling();
}

Vandra_MainEngine::~Vandra_MainEngine()
{
    loadPoll.stopTimer();
    deferredTimers.stopPolling();
    deferredTimers.cancelAll();
    numSlicerVoices = 0;
    synth.clearVoices();
    synth.clearSounds();
    loader.stopThread (-1);
}

//==============================================================================
void Vandra_MainEngine::timerCallback (int timerID)
{
    stopTimer (timerID);
    switch (timerID)
    {
        case timerRebuildRequest:
            // A rebuild asked for earlier (by a prepare) may already have made the sound from this very load;
            // building it again would silence blocks an offline render no longer waits for.
            if (ready.load() && soundSharesLoadedSample())
                break;
            ready = false;
            newRebuildGeneration();
            // A ready call still pending from an earlier rebuild would let blocks render before this one.
            stopTimer (timerReady);
            loader.rebuildRequest = true;
            loadPoll.begin();
            break;
        case timerRebuild:
            // The voices are rebuilt only while no block renders them. A second request parked before an
            // earlier rebuild made the engine ready comes when blocks render again: the sound is already built.
            if (ready.load())
                break;
            // A block that began while the engine was still ready may render the voices now: they are freed
            // only once a block has seen the newest request. The block that takes that request acknowledges
            // it before it asks for this timer again.
            if (acknowledgedGeneration.load() != rebuildGeneration.load())
                break;
            loadNewSample();
            break;
        case timerReady:
            ready = true;
            loader.rebuildRequest = false;
            loadPending = false;
            readyEvent.signal();
            break;
        default:
            break;
    }
}

//==============================================================================
bool Vandra_MainEngine::setNewSample (juce::File& file)
{
    // The loader's own thread runs once at construction with no file and ends at once; a load asked for in
    // that moment waits for it instead of being lost. Without a time limit: on a loaded machine the thread may
    // not have run at all a second later, and the file is not missing.
    loader.waitForThreadToExit (-1);

    // A refused or unreadable file changes nothing: the sample that played goes on playing, and a good load
    // still waiting for its voices keeps waiting for them.
    const bool earlierLoadPending = loadPending.exchange (true);
    const auto previous = loader.getFile();
    loader.setFile (file);
    if (loader.load() != SampleLoader::Result::loaded)
    {
        loader.setFile (previous);
        loadPending = earlierLoadPending;
        return false;
    }
    sampleFile = file;
    return true;
}

void Vandra_MainEngine::loadNewSample()
{
    // The sound shares the loader's buffer: a reload swaps in a new buffer and leaves this one to the sound.
    auto sample = loader.getSharedSample();
    if (sample == nullptr)
        return;

    numSlicerVoices = 0;
    synth.clearVoices();
    synth.clearSounds();

    juce::BigInteger notes;
    notes.setRange (0, 128, true);
    const int length = sample->getNumSamples() - 1;
    synth.addSound (new SlicerSound ("sample", std::move (sample), notes, 60, soundAttackSeconds, soundReleaseSeconds,
                                     120.0, spec.sampleRate));
    for (int i = 0; i < maxVoices; ++i)
    {
        auto* voice = new SlicerVoice (spec, stepData, shapeTable1, shapeTable2);
        synth.addVoice (voice);
        slicerVoices[(size_t) i] = voice;
    }
    numSlicerVoices = maxVoices;
    synth.setNoteStealingEnabled (true);
    synth.setCurrentPlaybackSampleRate (spec.sampleRate);

    sampleLength = (double) length;
    startTimer (timerReady, 1);
}

void Vandra_MainEngine::prepare (juce::dsp::ProcessSpec& s)
{
    // A larger block at the rate the sample was made for needs neither a new decode nor new voices: the
    // engine keeps playing instead of going silent while the host's thread reads the file again.
    const bool sameRate = s.sampleRate == spec.sampleRate && loader.hasSampleAtRate (s.sampleRate)
                          && synth.getNumSounds() > 0;

    spec.maximumBlockSize = juce::jmax (spec.maximumBlockSize, s.maximumBlockSize);
    spec.sampleRate = s.sampleRate;

    if (! sameRate)
        ready = false; // nothing renders while the voices are rebuilt for the new rate

    tempoPhasor.prepare (spec);
    tempoPhasor.jumpToRate (std::abs (1.01 / (16.0 * 60.0 / bpm)));
    if (! tempoPhasor.isSynced())
        tempoPhasor.setSyncedState (1.0);
    beatPhaseInc = 1.0 / ((60.0 / bpm) * 4.0 * 0.5) / spec.sampleRate;

    synth.setCurrentPlaybackSampleRate (spec.sampleRate);
    trigSeq.prepare (spec);
    releaseSamples = (int) (soundReleaseSeconds * spec.sampleRate);

    loader.setSpec (spec);
    if (sameRate)
        return;

    if (SampleLoader::isUsableSampleFile (sampleFile))
    {
        loader.setFile (sampleFile);
        loader.load();
    }

    ready = false;
    newRebuildGeneration();
    stopTimer (timerReady);
    loader.rebuildRequest = true;
    if (loader.hasSampleAtRate (spec.sampleRate))
        loadPoll.begin();
}

//==============================================================================
void Vandra_MainEngine::updateTempo (double hostBpm)
{
    if (hostBpm > 0.0 && (float) hostBpm != (float) bpm)
    {
        bpm = hostBpm;
        trigSeq.setBpm ((float) hostBpm);
        tempoPhasor.jumpToRate (std::abs (1.01 / (16.0 * 60.0 / bpm)));
        if (! tempoPhasor.isSynced())
            tempoPhasor.setSyncedState (1.0);
        beatPhaseInc = 1.0 / ((60.0 / bpm) * 4.0 * 0.5) / spec.sampleRate;
    }
}

void Vandra_MainEngine::syncSequencer (double ppq)
{
    trigSeq.syncToHost (ppq);
}

void Vandra_MainEngine::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, double& bpmOut,
                                      VxEngineEventQueue& queue, bool& restarted, int midiPattern,
                                      int midiPatternOffset)
{
    const auto n = buffer.getNumSamples();

    if (! ready.load() && offline.load() && loadPending.load())
        waitForLoadOffline();

    if (! ready.load())
    {
        publishPositions (nullptr, 0);
        samplesSincePositions = positionInterval;
        acknowledgeRebuild();
        buffer.clear();
        return;
    }

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* head = getPlayHead())
        position = head->getPosition();

    bool hostSynced = false;
    int loopRestart = -1;
    const bool playing = position.hasValue() && position->getIsPlaying();

    auto stopTransport = [&] {
        bpmOut = bpm;
        awaitingBeat = true;
        restartPending = true;
        chainerSyncPending = true;
        nearLoopEnd = false;
        loopExpectedPpq = -1.0;
    };

    if (! playing)
    {
        stopTransport();
    }
    else
    {
        updateTempo (position->getBpm().orFallback (0.0));
        bpmOut = bpm;

        const auto ppqOpt = position->getPpqPosition();
        if (! ppqOpt.hasValue())
        {
            stopTransport();
        }
        else if (*ppqOpt >= 0.0)
        {
            const auto ppq = *ppqOpt;
            auto chainerStep = [&] {
                if (chainerSyncPending)
                {
                    chainerSyncPending = false;
                    trigSeq.chainerSyncToHostSongPos (ppq);
                }
            };

            if (! cubaseFlag || ! awaitingBeat)
            {
                syncSequencer (ppq);
                hostSynced = true;
                chainerStep();
            }
            else
            {
                syncSequencer (ppq);
                double phase = ppq - std::floor (ppq);
                for (int i = 0; i < n; ++i)
                {
                    phase += beatPhaseInc;
                    phase -= std::floor (phase);
                    if (phase > 0.017 && phase < 0.1)
                    {
                        awaitingBeat = false;
                        syncSequencer (ppq);
                        hostSynced = true;
                        chainerStep();
                        break;
                    }
                }
            }

            // Loop watch, sample by sample so it does not depend on the block size: no step starts by the
            // clock from just before the loop end (the host jumps back there), and a jump back from the
            // loop's end restarts the sequence at the block's first sample.
            const auto loop = position->getLoopPoints();
            const bool looping = position->getIsLooping() && loop.hasValue() && loop->ppqEnd > loop->ppqStart;
            const double beatsPerSample = bpm / (60.0 * spec.sampleRate);
            nearLoopEnd = false;
            if (hostSynced && looping && loop->ppqStart <= ppq && ppq <= loop->ppqEnd)
            {
                if (loopExpectedPpq >= loop->ppqEnd - 0.05 && ppq < loopExpectedPpq - 0.01)
                    loopRestart = 0;

                const double holdAt = (loop->ppqEnd - 0.001 - ppq) / beatsPerSample;
                if (holdAt < (double) n)
                {
                    nearLoopEnd = true;
                    trigSeq.setHoldOffset (juce::jmax (0, (int) std::ceil (holdAt)));
                }
            }
            loopExpectedPpq = hostSynced && looping ? ppq + n * beatsPerSample : -1.0;
        }
    }

    noteBuffer.clear();
    if (hostSynced && restartPending)
    {
        trigSeq.reset();
        restarted = true;
        restartPending = false;
    }

    trigState.reset();
    startSteps.clear();
    midiTrig.process (midi, trigState, startSteps, n);

    const auto voiceCount = synth.getNumVoices();

    trigSeq.processBlock (noteBuffer, queue, trigState, startSteps, hostSynced, sampleLength.load(),
                          releaseSamples.load(), loopRestart, nearLoopEnd, midiPattern, midiPatternOffset, n);

    if (voiceCount > 0)
    {
        if (noteBuffer.isEmpty() && numSlicerVoices == voiceCount)
        {
            // No note starts or ends in this block: the synthesiser would only render its voices, in this
            // order, after taking its lock (which matters at tiny block sizes).
            if (buffer.getNumChannels() > 0)
                for (int i = 0; i < numSlicerVoices; ++i)
                    slicerVoices[(size_t) i]->renderNextBlock (buffer, 0, n);
        }
        else
        {
            synth.renderNextBlock (buffer, noteBuffer, 0, n);
        }

        // Only voices now playing are published, packed from the first slot, with their count. The editor
        // reads them a few times a second: with tiny blocks they are taken every positionInterval samples.
        samplesSincePositions += n;
        if (samplesSincePositions >= positionInterval)
        {
            samplesSincePositions = 0;
            const auto length = sampleLength.load();
            std::array<float, maxVoices> positions {};
            int sounding = 0;
            if (length > 0.0)
                for (int i = 0; i < numSlicerVoices && sounding < maxVoices; ++i)
                    if (const auto* v = slicerVoices[(size_t) i]; v->hasPlayPosition())
                        positions[(size_t) sounding++] = (float) juce::jlimit (0.0, 1.0, v->getCurrentSamplePosition() / length);
            publishPositions (positions.data(), sounding);
        }
    }
    else
    {
        publishPositions (nullptr, 0);
        samplesSincePositions = positionInterval;
    }
}

void Vandra_MainEngine::publishPositions (const float* positions, int count) noexcept
{
    // A sequence lock: the version is odd while the set changes, so a reader never mixes two sets (a stale
    // count over newer slots would show a line for a voice that no longer plays).
    const auto version = positionsVersion.load (std::memory_order_relaxed);
    positionsVersion.store (version + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    for (int i = 0; i < maxVoices; ++i)
        voicePos[(size_t) i].store (i < count ? positions[i] : 0.0f, std::memory_order_relaxed);
    voicesPlaying.store (count, std::memory_order_relaxed);
    positionsVersion.store (version + 2, std::memory_order_release);
}

int Vandra_MainEngine::copyVoicePositions (std::array<float, 8>& out) const noexcept
{
    static_assert (maxVoices == 8);
    // The writer holds the odd version for a few stores; a reader that keeps meeting it shows nothing this time.
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto before = positionsVersion.load (std::memory_order_acquire);
        if ((before & 1u) != 0)
            continue;
        const int count = juce::jlimit (0, maxVoices, voicesPlaying.load (std::memory_order_relaxed));
        for (int i = 0; i < count; ++i)
            out[(size_t) i] = voicePos[(size_t) i].load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);
        if (positionsVersion.load (std::memory_order_relaxed) == before)
            return count;
    }
    return 0;
}

bool Vandra_MainEngine::soundSharesLoadedSample()
{
    auto sample = loader.getSharedSample();
    auto* sound = synth.getNumSounds() > 0 ? dynamic_cast<SlicerSound*> (synth.getSound (0).get()) : nullptr;
    return sample != nullptr && sound != nullptr && &sound->getAudioData() == sample.get();
}

void Vandra_MainEngine::newRebuildGeneration() noexcept
{
    // After `ready` went false: a block that reads this generation reads false for `ready` from then on.
    rebuildGeneration.fetch_add (1);
}

void Vandra_MainEngine::acknowledgeRebuild() noexcept
{
    // The request is taken first, so the generation read after it is at least the one that asked for it.
    const bool requested = loader.rebuildRequest.exchange (false);
    acknowledgedGeneration.store (rebuildGeneration.load());
    if (requested)
        requestTimer (timerRebuild, 10);
}

void Vandra_MainEngine::waitForLoadOffline()
{
    // The load finishes on the message thread; rendering on it would wait for itself.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return;

    readyEvent.reset();
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) maxOfflineWaitMs;
    while (! ready.load() && loadPending.load())
    {
        // This block stands for the next one the rebuild waits for.
        acknowledgeRebuild();
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            loadPending = false; // give up on this load; later blocks render at once
            break;
        }
        readyEvent.wait (5);
    }
}

void Vandra_MainEngine::parameterChanged (const juce::String& id, float value)
{
    trigSeq.parameterChanged (id, value);
}

//==============================================================================
juce::ValueTree Vandra_MainEngine::getSnapTree (int pattern)
{
    if (! juce::isPositiveAndBelow (pattern, StepData::numPatterns))
        return {};
    juce::ValueTree out;
    trigSeq.getSnapTree (pattern, out);
    return out;
}

void Vandra_MainEngine::loadSnapStateFromValueTree (int pattern, juce::ValueTree& tree)
{
    if (! juce::isPositiveAndBelow (pattern, StepData::numPatterns))
        return;
    // An earlier load from another thread lands first, so it never replaces this one.
    trigSeq.adoptHandedOverPatternTrees();
    stepData.loadSnapStateFromValueTree (pattern, tree);
}

void Vandra_MainEngine::loadPatternValues (std::array<juce::ValueTree, StepData::numPatterns>& trees)
{
    for (int k = 0; k < StepData::numPatterns; ++k)
        if (auto& tree = trees[(size_t) k]; tree.isValid())
            stepData.loadValuesFromValueTree (k, tree);
}

void Vandra_MainEngine::copyPasteSnapshot (int from, int to)
{
    if (juce::isPositiveAndBelow (from, StepData::numPatterns) && juce::isPositiveAndBelow (to, StepData::numPatterns))
        trigSeq.copyPasteSnapshot (from, to);
}
