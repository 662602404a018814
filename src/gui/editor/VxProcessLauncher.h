#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// Hands a folder or a web address to the desktop's opener (xdg-open). The program is started with an
// argument list, never through a shell, so nothing in a path or address can become a command. Only an
// existing directory or an http(s) address is ever handed over.
class VxProcessLauncher
{
public:
    // Starts one program with its arguments (args[0] is the program); true when it was started.
    using Runner = std::function<bool (const juce::StringArray& args)>;

    // Opens the folder in the file manager; false (and nothing started) unless it is an existing directory.
    static bool openFolder (const juce::File& folder);
    // Opens the address in the web browser; false (and nothing started) unless it is a plain http(s) address.
    static bool openWebAddress (const juce::String& address);

    static bool isOpenableWebAddress (const juce::String& address);

    // Replaces the runner while it lives (tests record the arguments and spawn nothing).
    class ScopedRunner
    {
    public:
        explicit ScopedRunner (Runner replacement);
        ~ScopedRunner();

    private:
        Runner previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedRunner)
    };

private:
    static bool launch (const juce::StringArray& args);
    static bool startChildProcess (const juce::StringArray& args);
    static Runner& runner();
};
