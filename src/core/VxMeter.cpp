#include "core/VxMeter.h"

#include <algorithm>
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
    {
        if (! isTimerRunning())
            startTimer (30);
    }
    else
    {
        stopTimer();
    }
}

VxGraphComp::~VxGraphComp()
{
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
    return sliceIntervalMs;
}

//==============================================================================
VxMeter::VxMeter()
{
    setOpaque (true);
    setBaseColor (baseColour);
}

void VxMeter::process()
{
    const float* data = getStoredBlock();
    const int n = getStoredNumSamples();

    // Absolute peak, so negative excursions count; NaN and infinities are not levels.
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float a = std::abs (data[i]);
        if (a > peak && a <= FLT_MAX)
            peak = a;
    }

    pendingPeak = std::max (pendingPeak, peak);
    sampleCounter += n;

    // A block that crosses several update points contributes its peak to the first one only.
    if (sampleCounter >= updatePeriod)
    {
        float current = level.load();
        while (pendingPeak > current && ! level.compare_exchange_weak (current, pendingPeak))
        {
        }
        pendingPeak = 0.0f;
        sampleCounter %= updatePeriod;
    }
}

void VxMeter::timerCallback()
{
    const float current = level.load();
    float db = current > 0.0f ? 20.0f * std::log10 (current) : -100.0f;
    db = juce::jlimit (-100.0f, 100.0f, db);
    const int lit = std::max (0, juce::roundToInt ((float) (totalSegments - hotSegments) + db / dbPerSegment));

    float expected = level.load();
    float next = 0.0f;
    do
    {
        next = expected * fallFactor;
        if (next < 0.0f)
            next = 0.0f;
    } while (! level.compare_exchange_weak (expected, next));

    // One repaint per visible change: a meter that is hidden or not yet on screen is not asked again every tick.
    if (lit != litSegments || needsRepaint)
    {
        litSegments = lit;
        needsRepaint = false;
        repaint();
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
}

void VxMeter::moved()
{
    needsRepaint = true;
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
