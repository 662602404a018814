#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test program runs as a JUCE application, its tests on the main thread, which is the message thread as a
// host's would be. JUCE makes Xlib thread-safe and installs its tolerant X error handlers only for an application,
// and only when it first opens the display: a program that opened it otherwise (any earlier test touching the
// desktop) dies of the first X error (BadAtom under a bare Xvfb) once a test puts a window on the desktop.
namespace
{
class TestApplication : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "VandraTests"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override { quit(); }
    void unhandledException (const std::exception*, const juce::String&, int) override {}
    void shutdown() override {}

    void initialise (const juce::String&) override
    {
        setApplicationReturnValue (RUN_ALL_TESTS());
        quit();
    }
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new TestApplication(); };
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
