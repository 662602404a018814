#include "gui/editor/VxProcessLauncher.h"

#include <memory>
#include <mutex>
#include <vector>

namespace
{
// Started openers are kept until they end, so each one is reaped (no zombie is left behind).
struct ChildList
{
    std::mutex lock;
    std::vector<std::unique_ptr<juce::ChildProcess>> children;
};

ChildList& childList()
{
    static ChildList list;
    return list;
}
} // namespace

VxProcessLauncher::Runner& VxProcessLauncher::runner()
{
    static Runner r;
    return r;
}

VxProcessLauncher::ScopedRunner::ScopedRunner (Runner replacement) : previous (std::move (runner()))
{
    runner() = std::move (replacement);
}

VxProcessLauncher::ScopedRunner::~ScopedRunner()
{
    runner() = std::move (previous);
}

bool VxProcessLauncher::openFolder (const juce::File& folder)
{
    // A juce::File is always absolute, so the argument can never be read as an option.
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return false;
    return launch ({ "xdg-open", folder.getFullPathName() });
}

bool VxProcessLauncher::isOpenableWebAddress (const juce::String& address)
{
    if (! (address.startsWith ("https://") || address.startsWith ("http://")))
        return false;
    for (auto c : address)
        if (c <= 0x20 || c == 0x7f)
            return false;
    return address.fromFirstOccurrenceOf ("://", false, false).isNotEmpty();
}

bool VxProcessLauncher::openWebAddress (const juce::String& address)
{
    if (! isOpenableWebAddress (address))
        return false;
    return launch ({ "xdg-open", address });
}

bool VxProcessLauncher::launch (const juce::StringArray& args)
{
    if (auto& r = runner())
        return r (args);
    return startChildProcess (args);
}

bool VxProcessLauncher::startChildProcess (const juce::StringArray& args)
{
    auto& list = childList();
    const std::lock_guard<std::mutex> guard (list.lock);

    // isRunning waits for a finished child without blocking, which reaps it.
    list.children.erase (std::remove_if (list.children.begin(), list.children.end(),
                                         [] (const auto& c) { return ! c->isRunning(); }),
                         list.children.end());

    auto child = std::make_unique<juce::ChildProcess>();
    if (! child->start (args, 0))
        return false;
    list.children.push_back (std::move (child));
    return true;
}
