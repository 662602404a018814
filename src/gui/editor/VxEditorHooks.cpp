/*
 * Shift state comes from the replaceable query when one is set, otherwise from the real-time
 * modifier keys; audio-file checks are passed to SampleLoader.
 */
#include "gui/editor/VxEditorHooks.h"
#include "engine/SampleLoader.h"


namespace VxEditorHooks
{
std::function<bool()>& shiftQuery()
{
    static std::function<bool()> query;
    return query;
}

bool isShiftDown()
{
    if (const auto& q = shiftQuery())
        return q();
    return juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown();
}

bool isAudioFile (const juce::File& f) { return SampleLoader::isUsableSampleFile (f); }
} // namespace VxEditorHooks
