#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <array>
#include <atomic>

// Auditions a file from the browser. The file is decoded and converted to the host rate on a background
// thread; the audio thread only takes a finished buffer and plays it, so it never touches a file or allocates.
class VxPreviewPlayer : private juce::Thread
{
public:
    explicit VxPreviewPlayer (juce::AudioFormatManager& formatManager);
    ~VxPreviewPlayer() override;

    // Message thread. Queues `file`, decoded for `hostRate`; a preview already playing goes on until it is ready.
    void queue (const juce::File& file, double hostRate);
    // Message thread. Stops what plays; a queued file still plays once decoded.
    void cancel() noexcept { playing = false; }

    // Audio thread, at the start of each block: takes a newly decoded preview. Returns true while one plays.
    bool update() noexcept;
    // Audio thread: writes the next part of the preview into the (cleared) buffer at `gain` (0..1).
    void render (juce::AudioBuffer<float>& buffer, float gain) noexcept;

    bool isPlaying() const noexcept { return playing.load(); }
    bool isPending() const noexcept { return pending.load(); }
    // Test helper: waits until no decode is pending or running.
    bool waitUntilDecoded (int timeoutMs) const;

private:
    enum SlotState { slotFree, slotDecoding, slotReady, slotPlaying };
    struct Slot
    {
        juce::AudioBuffer<float> buffer;
        std::atomic<int> state { slotFree };
    };

    void run() override;

    juce::AudioFormatManager& formatManager;
    std::array<Slot, 3> slots;
    int playingSlot = -1; // audio thread only
    int readPos = 0;      // audio thread only

    juce::CriticalSection requestLock; // message thread and decoder only
    juce::File requestFile;
    double requestRate = 44100.0;
    bool hasRequest = false;

    std::atomic<bool> pending { false };
    std::atomic<bool> playing { false };
    juce::WaitableEvent wake;
};
