#include "core/VxMeter.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

VxGraphComp::VxGraphComp() = default;

void VxGraphComp::visibilityChanged() { updateTimer(); }
void VxGraphComp::parentHierarchyChanged() { updateTimer(); }

void VxGraphComp::updateTimer()
{
    // The fall-off only matters in a window; a meter that sits in no component (an instance without its
    // editor) costs no wake-ups.
    if (isVisible() && getParentComponent() != nullptr)
        ticker.start();
    else
        ticker.stop();
}

VxGraphComp::~VxGraphComp()
{
    ticker.stop();
    stopTimer();
}

void VxGraphComp::copySamples (const float* data, int numSamples)
{
    const int n = data != nullptr ? juce::jlimit (0, capacity, numSamples) : 0;
    auto& slot = slots[(size_t) writeIndex];
    std::copy (data, data + n, slot.data.begin());
    slot.count = n;

    // Publish the filled slot and take the one in between for the next block.
    writeIndex = sharedIndex.exchange (writeIndex | newDataBit, std::memory_order_acq_rel) & indexMask;
}

int VxGraphComp::useTimeSlice()
{
    if ((sharedIndex.load (std::memory_order_acquire) & newDataBit) != 0)
    {
        readIndex = sharedIndex.exchange (readIndex, std::memory_order_acq_rel) & indexMask;
        process();
    }
    return nextSliceMs();
}

//==============================================================================
VxMeter::VxMeter()
{
    setOpaque (true);
    setBaseColor (baseColour);
}

VxMeter::~VxMeter()
{
    cancelPendingUpdate();
}

float VxMeter::blockPeak (const float* data, int n) noexcept
{
    // Absolute peak, so negative excursions count; NaN and infinities are not levels.
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float a = std::abs (data[i]);
        if (a > peak && a <= FLT_MAX)
            peak = a;
    }
    return peak;
}

void VxMeter::setCollecting (bool shouldCollect) noexcept
{
    summary = 0;
    collecting = shouldCollect;
    resting = false;
}

void VxMeter::copySamples (const float* data, int numSamples)
{
    VxGraphComp::copySamples (data, numSamples);
    if (! collecting.load (std::memory_order_relaxed))
        return;

    // Fold this block into the summary: the larger peak (a finite, non-negative float orders like its bits) and
    // the summed length. Lock-free; the meter thread only ever takes the whole summary.
    const int n = data != nullptr ? juce::jlimit (0, capacity, numSamples) : 0;
    const auto peakBits = (juce::uint64) std::bit_cast<juce::uint32> (blockPeak (data, n));
    auto current = summary.load (std::memory_order_relaxed);
    juce::uint64 next = 0;
    do
    {
        const auto count = std::min<juce::uint64> ((current & 0xffffffffu) + (juce::uint64) n, 0x7fffffffu);
        next = (std::max (current >> 32, peakBits) << 32) | count;
    } while (! summary.compare_exchange_weak (current, next, std::memory_order_acq_rel, std::memory_order_relaxed));
}

bool VxMeter::hasPendingSignal() const noexcept
{
    return std::bit_cast<float> ((juce::uint32) (summary.load (std::memory_order_acquire) >> 32)) > silenceLevel;
}

void VxMeter::process()
{
    float peak = 0.0f;
    int n = 0;
    if (collecting.load (std::memory_order_relaxed))
    {
        // Every block since the last call, whether or not this thread saw it stored.
        const auto taken = summary.exchange (0, std::memory_order_acq_rel);
        peak = std::bit_cast<float> ((juce::uint32) (taken >> 32));
        n = (int) (taken & 0xffffffffu);
    }
    else
    {
        peak = blockPeak (getStoredBlock(), getStoredNumSamples());
        n = getStoredNumSamples();
    }
    lastProcessedPeak = peak;

    pendingPeak = std::max (pendingPeak, peak);
    sampleCounter += n;

    // A block that crosses several update points contributes its peak to the first one only.
    if (sampleCounter >= updatePeriod)
    {
        float current = level.load();
        bool raised = false;
        while (pendingPeak > current && ! (raised = level.compare_exchange_weak (current, pendingPeak)))
        {
        }
        pendingPeak = 0.0f;
        sampleCounter %= updatePeriod;

        // The fall-off timer rests with nothing lit: a new peak starts it again (on the message thread).
        if (raised && displayResting.exchange (false))
            triggerAsyncUpdate();
    }
}

int VxMeter::nextSliceMs()
{
    if (! collecting.load (std::memory_order_relaxed))
        return VxGraphComp::nextSliceMs();
    // Nothing is lost between calls, so the thread keeps the display's pace while there is sound and rests
    // during silence (the editor's message poll wakes it when a signal comes).
    const bool silent = lastProcessedPeak <= silenceLevel && ! hasPendingSignal();
    resting = silent;
    return silent ? restingSliceMs : activeSliceMs;
}

void VxMeter::handleAsyncUpdate()
{
    // Show the new peak at once, then fall from it at the usual pace.
    updateTimer();
    if (isTicking())
        timerCallback();
}

void VxMeter::timerCallback()
{
    // Fall first, so that the segments below come from exactly the level that fell (the meter thread may raise it
    // at any moment).
    float current = level.load();
    float next = 0.0f;
    do
    {
        next = current * fallFactor;
        if (next < 0.0f)
            next = 0.0f;
    } while (! level.compare_exchange_weak (current, next));

    float db = current > 0.0f ? 20.0f * std::log10 (current) : -100.0f;
    db = juce::jlimit (-100.0f, 100.0f, db);
    const int lit = std::max (0, juce::roundToInt ((float) (totalSegments - hotSegments) + db / dbPerSegment));

    // One repaint per visible change: a meter that is hidden or not yet on screen is not asked again every tick.
    if (lit != litSegments || needsRepaint)
    {
        litSegments = lit;
        needsRepaint = false;
        repaint();
        return;
    }

    // Nothing lit and nothing to repaint: the level can only light a segment again by rising, and a rise restarts
    // the timer. The flag goes up before the level is read again, so a rise in between is never missed.
    if (lit == 0 && isTicking())
    {
        displayResting = true;
        if (level.load() == next)
            stopTicking();
        else
            displayResting = false;
    }
}

void VxMeter::resized()
{
    imageWidth = getWidth();
    imageHeight = getHeight();

    if (imageWidth <= 0 || imageHeight <= 0)
    {
        litImage = {};
        unlitImage = {};
        needsRepaint = true;
        updateTimer();
        return;
    }

    litImage = juce::Image (juce::Image::RGB, imageWidth, imageHeight, true);
    unlitImage = juce::Image (juce::Image::RGB, imageWidth, imageHeight, true);

    juce::Graphics lit (litImage);
    juce::Graphics unlit (unlitImage);
    const int segmentHeight = (imageHeight - 1) / totalSegments;
    const int segmentWidth = imageWidth - 2;

    for (int i = 1; i <= totalSegments; ++i)
    {
        const int y = (imageHeight - 1) - i * segmentHeight;
        lit.setColour (i <= baseSegments ? lowColour : (i <= baseSegments + warmSegments ? middleColour : highColour));
        lit.fillRect (1, y, segmentWidth, segmentHeight);
        unlit.setColour (backgroundColour);
        unlit.fillRect (1, y, segmentWidth, segmentHeight);

        for (auto* g : { &lit, &unlit })
        {
            g->setColour (juce::Colours::black);
            g->drawLine (1.0f, (float) y, (float) (imageWidth - 1), (float) y, 2.0f);
        }
    }

    for (auto* g : { &lit, &unlit })
    {
        g->setColour (juce::Colours::black);
        g->drawRect (0, 0, imageWidth, imageHeight, 1);
    }

    needsRepaint = true;
    updateTimer();
}

void VxMeter::moved()
{
    needsRepaint = true;
    updateTimer();
}

void VxMeter::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    if (litImage.isValid())
    {
        g.drawImageAt (litImage, 0, 0);
        const int unlitHeight = std::max (0, imageHeight - juce::roundToInt ((float) litSegments / (float) totalSegments
                                                                             * (float) imageHeight));
        if (unlitHeight > 0)
            g.drawImage (unlitImage, 0, 0, imageWidth, unlitHeight, 0, 0, imageWidth, unlitHeight);
    }

    needsRepaint = false;
}

void VxMeter::setBaseColor (juce::Colour colour)
{
    baseColour = colour;
    lowColour = colour.darker (0.55f);
    middleColour = colour.brighter (0.1f);
    highColour = colour.brighter (0.99f);

    if (getWidth() > 0 && getHeight() > 0)
        resized();
}
