#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <utility>

// Calls `tick` every `intervalMs` on the message thread while started. On a window the calls ride the display's
// frame callbacks, which the window runs anyway, so a running ticker adds no wake-ups of its own; a component on
// no window (headless, or before the host shows it) falls back to a timer. The frame callbacks come at the
// display's rate: a tick is due once `intervalMs` has passed on the ticker's own schedule, so the ticks keep the
// interval on average (a frame is never late by more than one frame).
class VxFrameTicker : private juce::Timer
{
public:
    VxFrameTicker (juce::Component& owner, int intervalMs, std::function<void()> tick)
        : component (owner), interval (intervalMs), onTick (std::move (tick))
    {
    }

    ~VxFrameTicker() override { stop(); }

    void start()
    {
        stopAfterFrame = false;
        if (isRunning())
            return;
        nextTickMs = juce::Time::getMillisecondCounterHiRes() + interval;
        attach();
    }

    void stop()
    {
        stopTimer();
        // Within a frame callback the attachment is still calling: it goes once the callback has returned.
        if (inFrame)
            stopAfterFrame = frames != nullptr;
        else
            frames.reset();
    }

    bool isRunning() const noexcept { return (frames != nullptr && ! stopAfterFrame) || isTimerRunning(); }
    bool isOnFrames() const noexcept { return frames != nullptr; }

private:
    void attach()
    {
        if (component.getPeer() != nullptr)
        {
            stopTimer();
            frames = std::make_unique<juce::VBlankAttachment> (&component, [this] { onFrame(); });
        }
        else
        {
            frames.reset();
            startTimer (interval);
        }
    }

    void onFrame()
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (now < nextTickMs - 0.25 * interval)
            return;
        // Behind by more than a few ticks (the window was away): start the schedule afresh.
        nextTickMs = now > nextTickMs + 3.0 * interval ? now + interval : nextTickMs + interval;
        inFrame = true;
        onTick();
        inFrame = false;
        if (std::exchange (stopAfterFrame, false))
            frames.reset();
    }

    void timerCallback() override
    {
        // A window appeared since the start: move to its frames.
        if (component.getPeer() != nullptr)
            attach();
        onTick();
    }

    juce::Component& component;
    const int interval;
    std::function<void()> onTick;
    std::unique_ptr<juce::VBlankAttachment> frames;
    double nextTickMs = 0.0;
    bool inFrame = false, stopAfterFrame = false;

    JUCE_DECLARE_NON_COPYABLE (VxFrameTicker)
};
