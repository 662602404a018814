#include "core/VxPreviewPlayer.h"
#include "engine/SampleLoader.h"

VxPreviewPlayer::VxPreviewPlayer (juce::AudioFormatManager& fm)
    : juce::Thread ("Preview Decoder"), formatManager (fm)
{
}

VxPreviewPlayer::~VxPreviewPlayer()
{
    signalThreadShouldExit();
    wake.signal();
    stopThread (4000);
}

void VxPreviewPlayer::queue (const juce::File& file, double hostRate)
{
    {
        const juce::ScopedLock sl (requestLock);
        requestFile = file;
        requestRate = hostRate;
        hasRequest = true;
    }
    pending = true;
    if (! isThreadRunning())
        startThread();
    wake.signal();
}

void VxPreviewPlayer::run()
{
    while (! threadShouldExit())
    {
        juce::File file;
        double rate = 0.0;
        {
            const juce::ScopedLock sl (requestLock);
            if (hasRequest)
            {
                file = requestFile;
                rate = requestRate;
                hasRequest = false;
            }
        }

        if (rate <= 0.0)
        {
            wake.wait (200);
            continue;
        }

        // A decoded preview nobody took yet is dropped in favour of the newer one.
        for (auto& s : slots)
        {
            int expected = slotReady;
            s.state.compare_exchange_strong (expected, slotFree);
        }

        Slot* target = nullptr;
        for (auto& s : slots)
        {
            int expected = slotFree;
            if (s.state.compare_exchange_strong (expected, slotDecoding))
            {
                target = &s;
                break;
            }
        }

        const bool ok = target != nullptr && decode (file, rate, target->buffer);

        bool newer = false;
        {
            const juce::ScopedLock sl (requestLock);
            newer = hasRequest;
        }

        if (target != nullptr)
            target->state = ok ? slotReady : slotFree;

        if (! ok && ! newer)
        {
            // An unreadable file is not played; whatever played stops, as a failed read did before.
            playing = false;
            pending = false;
        }
    }
}

bool VxPreviewPlayer::decode (const juce::File& file, double hostRate, juce::AudioBuffer<float>& out)
{
    if (! SampleLoader::isUsableSampleFile (file))
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels <= 0 || reader->lengthInSamples <= 0)
        return false;

    const auto ratio = reader->sampleRate / hostRate;
    if (! (ratio > 0.0) || ! std::isfinite (ratio) || (double) reader->lengthInSamples / reader->sampleRate > 120.0)
        return false;

    const auto length = (int) reader->lengthInSamples;
    const auto channels = (int) reader->numChannels;

    if (ratio == 1.0)
    {
        out.setSize (channels, length, false, true, false);
        reader->read (&out, 0, length, 0, true, true);
        return true;
    }

    juce::AudioBuffer<float> source (channels, length + 8);
    source.clear();
    reader->read (&source, 0, length, 0, true, true);

    const auto outLength = (int) std::floor ((double) length / ratio);
    if (outLength <= 0)
        return false;
    out.setSize (channels, outLength, false, true, false);
    for (int ch = 0; ch < channels; ++ch)
    {
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, source.getReadPointer (ch), out.getWritePointer (ch), outLength);
    }
    return true;
}

bool VxPreviewPlayer::update() noexcept
{
    for (int i = 0; i < (int) slots.size(); ++i)
    {
        int expected = slotReady;
        if (slots[(size_t) i].state.compare_exchange_strong (expected, slotPlaying))
        {
            if (playingSlot >= 0 && playingSlot != i)
                slots[(size_t) playingSlot].state = slotFree;
            playingSlot = i;
            readPos = 0;
            playing = true;
            pending = false;
            break;
        }
    }

    if (! playing.load() && playingSlot >= 0)
    {
        slots[(size_t) playingSlot].state = slotFree;
        playingSlot = -1;
    }
    return playing.load();
}

void VxPreviewPlayer::render (juce::AudioBuffer<float>& buffer, float gain) noexcept
{
    if (playingSlot < 0)
    {
        playing = false;
        return;
    }

    const auto& preview = slots[(size_t) playingSlot].buffer;
    const auto length = preview.getNumSamples();
    const auto n = juce::jmin (length - readPos, buffer.getNumSamples());

    if (n >= 1 && buffer.getNumChannels() >= 2)
    {
        if (preview.getNumChannels() == 1)
        {
            buffer.copyFrom (0, 0, preview, 0, readPos, n);
            buffer.copyFrom (1, 0, preview, 0, readPos, n);
        }
        else if (preview.getNumChannels() == 2)
        {
            buffer.copyFrom (0, 0, preview, 0, readPos, n);
            buffer.copyFrom (1, 0, preview, 1, readPos, n);
        }
    }

    const auto g = juce::jlimit (0.0f, 1.0f, gain);
    if (g == 0.0f)
        buffer.clear();
    else if (g != 1.0f)
        buffer.applyGain (g);

    readPos += juce::jmax (0, n);
    if (readPos >= length)
        playing = false;
}

bool VxPreviewPlayer::waitUntilDecoded (int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (pending.load())
    {
        bool anyReady = false;
        for (auto& s : slots)
            anyReady = anyReady || s.state.load() == slotReady;
        if (anyReady)
            return true;
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}
