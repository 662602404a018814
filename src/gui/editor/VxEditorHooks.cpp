#include "gui/editor/VxEditorHooks.h"
#include "engine/SampleLoader.h"

#include <memory>
#include <vector>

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

std::function<bool (const juce::StringArray&)>& processLauncher()
{
    static std::function<bool (const juce::StringArray&)> launcher;
    return launcher;
}

bool launchProcess (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return false;
    if (const auto& l = processLauncher())
        return l (arguments);

    // Finished children are reaped at the next launch, so none is left behind as a zombie for long.
    static std::vector<std::unique_ptr<juce::ChildProcess>> running;
    running.erase (std::remove_if (running.begin(), running.end(), [] (auto& c) { return ! c->isRunning(); }),
                   running.end());
    auto child = std::make_unique<juce::ChildProcess>();
    if (! child->start (arguments, 0))
        return false;
    running.push_back (std::move (child));
    return true;
}

bool openFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;
    return launchProcess ({ "xdg-open", folder.getFullPathName() });
}

bool openUrl (const juce::URL& url)
{
    const auto text = url.toString (true);
    if (! (text.startsWithIgnoreCase ("https://") || text.startsWithIgnoreCase ("http://")))
        return false;
    return launchProcess ({ "xdg-open", text });
}

bool isAudioFile (const juce::File& f) { return SampleLoader::isUsableSampleFile (f); }
} // namespace VxEditorHooks
