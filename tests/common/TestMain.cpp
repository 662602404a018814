#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <cstdlib>

#ifndef VANDRA_CLIPBOARD_TESTS
 #define VANDRA_CLIPBOARD_TESTS ""
#endif

namespace juce
{
// JUCE's hidden window, which owns what this process copies to the clipboard (0 until the desktop is opened).
extern ::Window juce_messageWindowHandle;
} // namespace juce

namespace
{
// A display has one clipboard, shared by every test process on it. CTest runs the tests named in
// VANDRA_CLIPBOARD_TESTS (tests/CMakeLists.txt) one at a time; any other test that takes the clipboard fails
// here, so a new clipboard test cannot end up running beside another one unnoticed.
class ClipboardGuard : public ::testing::EmptyTestEventListener
{
public:
    ~ClipboardGuard() override
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    void OnTestStart (const ::testing::TestInfo&) override { ownedBefore = ownsClipboard(); }

    void OnTestEnd (const ::testing::TestInfo& test) override
    {
        const auto name = juce::String (test.test_suite_name()) + "." + test.name();
        if (! ownedBefore && ownsClipboard() && ! juce::StringArray::fromTokens (VANDRA_CLIPBOARD_TESTS, ":", {}).contains (name))
            ADD_FAILURE() << name << " copied to the clipboard: add it to VANDRA_CLIPBOARD_TESTS in tests/CMakeLists.txt, "
                                     "so that no test beside it uses the clipboard at the same time";
    }

private:
    bool ownsClipboard()
    {
        if (juce::juce_messageWindowHandle == 0)
            return false;
        if (display == nullptr)
            display = XOpenDisplay (nullptr);
        return display != nullptr
            && XGetSelectionOwner (display, XInternAtom (display, "CLIPBOARD", False)) == juce::juce_messageWindowHandle;
    }

    Display* display = nullptr;
    bool ownedBefore = false;
};

// Each test process has a home of its own: otherwise the tests of a program would share the settings file, the
// bookmarks and the default preset folders with the tests CTest runs beside them.
struct PrivateHome
{
    PrivateHome()
        : dir (juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("vandra-test-home-" + juce::String (juce::Time::getHighResolutionTicks()) + "-"
                                                 + juce::String::toHexString (juce::Random().nextInt64()),
                                             "", false))
    {
        dir.getChildFile (".config").createDirectory();
        ::setenv ("HOME", dir.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", dir.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }
    ~PrivateHome() { dir.deleteRecursively(); }

    juce::File dir;
};

// Every test program runs as a JUCE application, its tests on the main thread, which is the message thread as a
// host's would be. JUCE makes Xlib thread-safe and installs its tolerant X error handlers only for an application,
// and only when it first opens the display: a program that opened it otherwise (any earlier test touching the
// desktop) dies of the first X error (BadAtom under a bare Xvfb) once a test puts a window on the desktop.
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
    ::testing::UnitTest::GetInstance()->listeners().Append (new ClipboardGuard());
    const PrivateHome home;
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new TestApplication(); };
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
