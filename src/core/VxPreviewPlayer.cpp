/*
 * Hands decoded previews from a decoder thread to the audio thread through three slots whose
 * atomic states move between free, decoding, ready and playing. queue stores only the newest
 * request under requestLock and wakes run, which frees any ready slot not yet taken, decodes into
 * a free one and marks it ready. update claims a ready slot and frees the one played before it;
 * render reads that slot until its end, and the next update then frees it.
 */
#include "core/VxPreviewPlayer.h"
#include "engine/SampleLoader.h"

VxPreviewPlayer::VxPreviewPlayer (juce::AudioFormatManager& fm)
    : juce::Thread ("Preview Decoder"), formatManager (fm)
{
}

VxPreviewPlayer::~VxPreviewPlayer()
{
    // The exit flag is set before waking, so a run loop waiting on wake sees it at once instead of
    // after up to 200 ms.
    signalThreadShouldExit();
    wake.signal();
    // Never killed, even in a long decode: a thread killed in the host's process aborts it.
    stopThread (-1);
}

void VxPreviewPlayer::queue (const juce::File& file, double hostRate)
{
    {
        const juce::ScopedLock sl (requestLock);
        requestFile = file;
        requestRate = hostRate;
        // A second queue before the decoder takes the first overwrites it, so only the newest file
        // is decoded.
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

        // A rate of zero means no request was taken, and a queued hostRate of zero or below is
        // treated the same way.
        if (rate <= 0.0)
        {
            wake.wait (200);
            continue;
        }

        // A decoded preview nobody took yet is dropped in favour of the newer one.
        for (auto& s : slots)
        {
            int expected = slotReady;
            // Only ready slots are freed; a playing or decoding slot keeps its state.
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

        const auto result = target != nullptr ? SampleLoader::decodeFile (formatManager, file, rate, target->buffer, 0, this)
                                              : SampleLoader::Result::cannotDecode;
        if (result == SampleLoader::Result::stopped)
        {
            // Closing: nothing changes, the player is going away.
            target->state = slotFree;
            break;
        }
        const bool ok = result == SampleLoader::Result::loaded;

        bool newer = false;
        {
            const juce::ScopedLock sl (requestLock);
            newer = hasRequest;
        }

        // The state is stored only after the buffer is written, so update never claims a
        // half-filled buffer.
        if (target != nullptr)
            target->state = ok ? slotReady : slotFree;

        // When a newer request waits, pending stays set because the next loop iteration decodes
        // it.
        if (! ok && ! newer)
        {
            // An unreadable file is not played; whatever played stops, as a failed read did before.
            playing = false;
            pending = false;
        }
    }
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
    // n is what remains, capped at the block: length 1000, readPos 900 and block 512 give 100,
    // after which playing ends.
    const auto n = juce::jmin (length - readPos, buffer.getNumSamples());

    // Previews with other channel counts leave the buffer as given, yet readPos still advances.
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
    // Polls every 2 ms; returns true once a slot is ready or nothing is pending, and false after
    // the timeout.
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
