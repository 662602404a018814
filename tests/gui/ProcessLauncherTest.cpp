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
// syntax arrives as one argument and runs nothing.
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
    const auto odd = work.getChildFile ("a;touch x");
    ASSERT_TRUE (odd.createDirectory().wasOk());

    const juce::String oldPath (std::getenv ("PATH"));
    const auto oldCwd = juce::File::getCurrentWorkingDirectory();
    ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    work.setAsCurrentWorkingDirectory();

    const bool started = VxProcessLauncher::openFolder (odd);

    for (int i = 0; i < 500 && ! record.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
    oldCwd.setAsCurrentWorkingDirectory();

    ASSERT_TRUE (started);
    ASSERT_TRUE (record.existsAsFile());
    juce::StringArray lines;
    lines.addLines (record.loadFileAsString());
    EXPECT_EQ (lines[0], "1");
    EXPECT_EQ (lines[1], odd.getFullPathName());
    EXPECT_FALSE (work.getChildFile ("x").exists());
    EXPECT_FALSE (tmp.file ("x").exists());
    EXPECT_FALSE (oldCwd.getChildFile ("x").exists());
}
