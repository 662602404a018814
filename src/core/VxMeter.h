#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "core/VxFrameTicker.h"
#include <array>
#include <atomic>

// A component fed with one channel of samples by the audio thread and processed on a time-slice thread.
// The hand-over is a triple buffer: the audio thread never waits and never allocates, and the processing
// side always gets the newest complete block.
class VxGraphComp : public juce::Component,
                    public juce::TimeSliceClient,
                    public juce::Timer
{
public:
    static constexpr int capacity = 512;

    VxGraphComp();
    ~VxGraphComp() override;

    // Turns the stored block into the display state (time-slice thread).
    virtual void process() = 0;
    // Stores the first min(numSamples, capacity) samples (audio thread; lock-free).
    virtual void copySamples (const float* data, int numSamples);

    int useTimeSlice() override;
    // How long the time-slice thread waits before the next call (time-slice thread).
    virtual int nextSliceMs() { return sliceIntervalMs; }
    void timerCallback() override {}
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // Runs the fall-off ticks only while the meter sits in a visible parent. The ticks call timerCallback every
    // 30 ms, on the window's frame callbacks when it has a window (no wake-ups of their own), else on the timer.
    void updateTimer();
    bool isTicking() const noexcept { return ticker.isRunning(); }
    bool isTickingOnFrames() const noexcept { return ticker.isOnFrames(); }
    void stopTicking() { ticker.stop(); }

    // The block last taken by useTimeSlice (time-slice thread).
    const float* getStoredBlock() const noexcept { return slots[(size_t) readIndex].data.data(); }
    int getStoredNumSamples() const noexcept { return slots[(size_t) readIndex].count; }

private:
    struct Slot
    {
        std::array<float, capacity> data {};
        int count = capacity;
    };

    static constexpr int indexMask = 3, newDataBit = 4;

    std::array<Slot, 3> slots;
    int writeIndex = 0; // audio thread only
    int readIndex = 1;  // time-slice thread only
    std::atomic<int> sharedIndex { 2 | newDataBit }; // the slot in between, and whether it holds a new block
    const int sliceIntervalMs = 5;
    VxFrameTicker ticker { *this, 30, [this] { timerCallback(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxGraphComp)
};

// Segmented peak meter: 14 segments of 3 dB, 0 dB at the top of segment 12, falling by 0.93 every 30 ms.
//
// While an editor shows the meter (collecting), the audio thread also folds the peak and length of every block
// into one atomic summary, so the meter thread can poll at the display's pace, or rest while the output is
// silent, without missing a block; the editor's message poll wakes a resting meter thread when a signal comes.
// The fall-off timer stops once nothing is lit and starts again when a new peak raises the level.
class VxMeter : public VxGraphComp, private juce::AsyncUpdater
{
public:
    VxMeter();
    ~VxMeter() override;

    void copySamples (const float* data, int numSamples) override;
    void process() override;
    int nextSliceMs() override;
    void timerCallback() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;

    void setBaseColor (juce::Colour colour);

    float getLevel() const noexcept { return level.load(); }
    int getLitSegments() const noexcept { return litSegments; }

    // Message thread, while no block can be in flight or with the meter thread stopped.
    void setCollecting (bool shouldCollect) noexcept;
    // Any thread: blocks summarised and not yet processed hold a signal above silence.
    bool hasPendingSignal() const noexcept;
    // The meter thread last found silence and polls slowly (it needs waking when a signal comes).
    bool isResting() const noexcept { return resting.load(); }
    // The fall-off timer has stopped with nothing lit.
    bool isDisplayResting() const noexcept { return displayResting.load(); }

    static constexpr int hotSegments = 2, warmSegments = 2, baseSegments = 10;
    static constexpr int totalSegments = hotSegments + warmSegments + baseSegments;
    static constexpr float dbPerSegment = 3.0f;
    static constexpr float fallFactor = 0.93f;
    static constexpr int updatePeriod = 128;
    static constexpr int activeSliceMs = 30;   // the display's pace
    static constexpr int restingSliceMs = 500;
    static constexpr float silenceLevel = 1.0e-5f; // -100 dB: nothing a meter could show

private:
    void handleAsyncUpdate() override;
    static float blockPeak (const float* data, int n) noexcept;

    int litSegments = 0;
    int sampleCounter = 0;   // time-slice thread
    float pendingPeak = 0.0f; // time-slice thread
    std::atomic<float> level { 0.0f };
    std::atomic<bool> collecting { false };
    std::atomic<juce::uint64> summary { 0 }; // peak bits << 32 | sample count, of the blocks not yet processed
    std::atomic<bool> resting { false };
    std::atomic<bool> displayResting { false };
    float lastProcessedPeak = 0.0f; // time-slice thread
    bool needsRepaint = true;
    juce::Image litImage, unlitImage;
    juce::Colour backgroundColour { 0xff423f3f };
    juce::Colour baseColour { 0xff2cb4ad };
    juce::Colour lowColour, middleColour, highColour;
    int imageWidth = 0, imageHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxMeter)
};
