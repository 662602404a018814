#include <gtest/gtest.h>

#include "gui/editor/VxProcessLauncher.h"
#include "TestFiles.h"

#include <cstdlib>

namespace
{
struct RecordingRunner
{
    RecordingRunner()
        : scoped ([this] (const juce::StringArray& args) {
              calls.add (args);
              return true;
          })
    {
    }

    juce::Array<juce::StringArray> calls;
    VxProcessLauncher::ScopedRunner scoped;
};
} // namespace

TEST (ProcessLauncher, OnlyAnExistingDirectoryReachesTheOpener)
{
    TempFolder tmp;
    const auto file = tmp.file ("plain.txt");
    ASSERT_TRUE (file.replaceWithText ("x"));
    const auto odd = tmp.file ("a;touch x $(touch y) `touch z` \"q\"");
    ASSERT_TRUE (odd.createDirectory().wasOk());

    RecordingRunner rec;
    EXPECT_FALSE (VxProcessLauncher::openFolder (juce::File()));
    EXPECT_FALSE (VxProcessLauncher::openFolder (tmp.file ("missing")));
    EXPECT_FALSE (VxProcessLauncher::openFolder (file));
    EXPECT_TRUE (VxProcessLauncher::openFolder (odd));

    ASSERT_EQ (rec.calls.size(), 1);
    EXPECT_EQ (rec.calls[0], juce::StringArray ("xdg-open", odd.getFullPathName()));
}

TEST (ProcessLauncher, WebAddressesMustBePlainHttp)
{
    RecordingRunner rec;
    const char* refused[] = { "", "file:///etc/passwd", "javascript:alert(1)", "-n", "http://", "https://a b",
                              "https://x\n", "ftp://host" };
    for (auto* a : refused)
        EXPECT_FALSE (VxProcessLauncher::openWebAddress (a)) << a;
    EXPECT_TRUE (VxProcessLauncher::openWebAddress ("https://quenta.example/vandra?x=1;y=2"));
    ASSERT_EQ (rec.calls.size(), 1);
    EXPECT_EQ (rec.calls[0], juce::StringArray ("xdg-open", "https://quenta.example/vandra?x=1;y=2"));
}

// The real launch: a stand-in xdg-open first on PATH records what it was given. A folder name full of shell
// syntax (a command separator, command substitutions, a quote that would end a quoted path) arrives as one
// argument and runs nothing: a shell would create the marker file x in the working folder.
TEST (ProcessLauncher, RealLaunchPassesOneArgumentWithoutAShell)
{
    TempFolder tmp;
    const auto bin = tmp.file ("bin");
    ASSERT_TRUE (bin.createDirectory().wasOk());
    const auto record = tmp.file ("record.txt");
    const auto script = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record.getFullPathName()
                                         + ".part'\nmv '" + record.getFullPathName() + ".part' '"
                                         + record.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));

    const auto work = tmp.file ("work");
    ASSERT_TRUE (work.createDirectory().wasOk());

    // the stand-in first on PATH and the work folder current, both undone however the test ends
    struct Environment
    {
        Environment (const juce::File& binFolder, const juce::File& cwd)
        {
            ::setenv ("PATH", (binFolder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
            cwd.setAsCurrentWorkingDirectory();
        }
        ~Environment()
        {
            ::setenv ("PATH", oldPath.toRawUTF8(), 1);
            oldCwd.setAsCurrentWorkingDirectory();
        }
        const juce::String oldPath { std::getenv ("PATH") };
        const juce::File oldCwd { juce::File::getCurrentWorkingDirectory() };
    } environment (bin, work);
    const auto oldCwd = environment.oldCwd;

    for (auto* name : { "a;touch x", "a$(touch x)b", "q`touch x`r", "s\"; touch x; \"t" })
    {
        const auto odd = work.getChildFile (name);
        ASSERT_TRUE (odd.createDirectory().wasOk()) << name;
        record.deleteFile();
        work.getChildFile ("x").deleteFile(); // each name shows its own fault

        const bool started = VxProcessLauncher::openFolder (odd);
        for (int i = 0; i < 500 && ! record.existsAsFile(); ++i)
            juce::Thread::sleep (10);
        juce::Thread::sleep (50); // anything a shell ran after the opener has finished too

        EXPECT_TRUE (started) << name;
        juce::StringArray lines;
        lines.addLines (record.loadFileAsString());
        EXPECT_EQ (lines[0], "1") << name;
        EXPECT_EQ (lines[1], odd.getFullPathName()) << name;
        for (const auto& dir : { work, odd, tmp.dir, oldCwd })
            EXPECT_FALSE (dir.getChildFile ("x").exists()) << name << " in " << dir.getFullPathName();
    }
}
