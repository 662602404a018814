/*
 * Tests how PluginSettingState finds, reads, limits, merges and saves its settings file. Each test
 * runs against a throwaway home and config folder that the fixture points HOME and XDG_CONFIG_HOME
 * at. The helpers write and read that file directly as PROPERTIES/VALUE XML, so tests can plant
 * any content and check exactly what a save left behind. Two scoped helpers stand in for other
 * processes: one holds the file's lock, and one runs code at the moment a damaged file is about to
 * be moved aside.
 */
#include <gtest/gtest.h>
#include "TestFiles.h"
#include "core/PluginSettingState.h"

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// The keys a full save writes, in the order it writes them; the first-run and damaged-file tests
// compare both the count and the order against this list.
const char* const allKeys[] = { "presetLocation", "presetLocation_groove", "presetLocation_fxchain", "openglonoff",
                                "window_width", "window_height", "window_scalefactor", "resize_rightcorner",
                                "bookmark", "autopreview", "sliceadddeltoindex" };

using KeyValues = std::vector<std::pair<juce::String, juce::String>>;

// Points HOME and XDG_CONFIG_HOME at a fresh folder for each test and puts them back afterwards.
class SettingsFile : public ::testing::Test
{
protected:
    // The config folder is not created here, so each test starts with no settings folder at all.
    // The code under test, or writeSettings, has to create the chain.
    void SetUp() override
    {
        // An unset variable leaves its optional empty, so TearDown can tell "was unset" from "was
        // empty" and unset it again.
        for (auto& [name, saved] : savedEnv)
            if (const char* v = std::getenv (name))
                saved = std::string (v);
        root = uniqueTempFolder ("vandra-settings");
        // A failed ASSERT here skips the test body; TearDown still runs and puts the environment
        // back.
        ASSERT_TRUE (root.createDirectory().wasOk());
        home = root.getChildFile ("home");
        config = root.getChildFile ("config");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // XDG_CONFIG_HOME holds an absolute path, which the code under test only honours when it
        // is absolute (see LocationFollowsXdgConfigHome).
        setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        for (auto& [name, saved] : savedEnv)
        {
            // Restores exactly what SetUp saw, so a test that unsets or changes a variable, such
            // as the XDG cases, leaves nothing behind for the next test.
            if (saved)
                setenv (name, saved->c_str(), 1);
            else
                unsetenv (name);
        }
        root.deleteRecursively();
    }

    // The expected location while XDG_CONFIG_HOME holds the fixture's absolute config path.
    juce::File settingsFile() const { return config.getChildFile ("Quenta").getChildFile ("Vandra.ini"); }

    // Produces the same PROPERTIES/VALUE name/val shape the plug-in stores, so tests can plant bad
    // values, unknown keys or a partial key set. A failed write ends only this helper, not the
    // calling test.
    void writeSettings (const KeyValues& keyValues) const
    {
        juce::XmlElement doc ("PROPERTIES");
        for (const auto& [k, v] : keyValues)
        {
            auto* e = doc.createNewChildElement ("VALUE");
            e->setAttribute ("name", k);
            e->setAttribute ("val", v);
        }
        // Creates the parent folder first, since the fixture leaves the config folder absent.
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (doc.writeTo (settingsFile()));
    }

    // The keys of the file in their order, with their values.
    KeyValues readSettings() const
    {
        KeyValues out;
        auto doc = juce::parseXML (settingsFile());
        // A missing, unparseable or foreign-rooted file gives an empty list, so size checks fail
        // cleanly instead of crashing.
        if (doc == nullptr || ! doc->hasTagName ("PROPERTIES"))
            return out;
        // A value stored as a child element, as the bookmark tree is, comes back as its one-line
        // XML. An empty bookmark tree reads as "<Bookmark/>"; any other value reads as its val
        // attribute.
        for (auto* e : doc->getChildWithTagNameIterator ("VALUE"))
            out.emplace_back (e->getStringAttribute ("name"),
                              e->getFirstChildElement() != nullptr
                                  ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                  : e->getStringAttribute ("val"));
        return out;
    }

    // Uses the first match if a key repeats. The "<absent>" marker cannot be confused with a key
    // stored with an empty value.
    juce::String valueOf (const juce::String& key) const
    {
        for (const auto& [k, v] : readSettings())
            if (k == key)
                return v;
        return "<absent>";
    }

    // Each entry pairs a variable name with its value from before the test.
    std::pair<const char*, std::optional<std::string>> savedEnv[2] = { { "HOME", {} }, { "XDG_CONFIG_HOME", {} } };
    juce::File root, home, config;
};

// Another instance holding the settings lock, as the plug-in takes it: flock on the lock file beside the file.
struct OtherInstanceHoldsTheLock
{
    // Takes the same lock file the plug-in uses: a hidden sibling named after the settings file
    // plus ".lock". The flock call blocks until it gets the lock; in a fresh folder nobody else
    // holds it.
    explicit OtherInstanceHoldsTheLock (const juce::File& settings)
    {
        settings.getParentDirectory().createDirectory();
        const auto path = settings.getSiblingFile ("." + settings.getFileName() + ".lock").getFullPathName();
        fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // locked is false if either open or flock failed; tests assert it before relying on the
        // lock.
        locked = fd >= 0 && ::flock (fd, LOCK_EX) == 0;
    }
    ~OtherInstanceHoldsTheLock() { release(); }
    // Closing the descriptor drops the flock. Resetting fd to -1 lets a test release the lock
    // early without the destructor closing it a second time.
    void release()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

    int fd = -1;
    bool locked = false;
};

// Runs `hook` with the name a damaged file is about to be moved to, for one test.
struct SetAsideHook
{
    // The hook lives in one slot reached through the class, not an instance, so the destructor
    // clears it to keep later tests free of it.
    explicit SetAsideHook (std::function<void (const juce::File&)> hook) { PluginSettingState::setAsideHook() = std::move (hook); }
    ~SetAsideHook() { PluginSettingState::setAsideHook() = nullptr; }
};
} // namespace

// Checks the defaults, that reading alone creates no file, the order of the first save, and a
// round trip through a second instance.
TEST_F (SettingsFile, FirstRunDefaultsThenAllKeysInOrder)
{
    PluginSettingState s;
    s.getSettingFile();
    const auto presets = home.getChildFile (".vst3/presets/Quenta");
    EXPECT_EQ (s.presetLocation.toString(), presets.getChildFile ("Vandra").getFullPathName());
    EXPECT_EQ (s.presetLocationGroove, presets.getChildFile ("Pellom").getFullPathName());
    EXPECT_EQ (s.presetLocationFxChain, presets.getChildFile ("Orlet").getFullPathName());
    EXPECT_FALSE (s.openGlOn);
    EXPECT_EQ (s.windowWidth, 705);
    EXPECT_EQ (s.windowHeight, 442);
    EXPECT_FLOAT_EQ (s.scaleFactor, 1.0f);
    EXPECT_TRUE (s.rightCornerResize);
    EXPECT_TRUE (s.bookmarks.hasType ("Bookmark"));
    EXPECT_EQ (s.bookmarks.getNumChildren(), 0);
    EXPECT_FALSE (s.autoPreview);
    EXPECT_FALSE (s.sliceAddDelToIndex);
    EXPECT_EQ (s.presetName.toString(), "Preset");
    EXPECT_EQ (s.stateTag, "VANDRA");
    EXPECT_TRUE (s.firstLoad.load());
    EXPECT_FALSE (s.stateLoading.load());
    EXPECT_EQ (s.getSkinThemeIndex(), 0);
    EXPECT_FALSE (settingsFile().exists()); // reading writes nothing

    // The first save writes every key, even though all still hold defaults.
    s.updateAndSaveSettingFile();
    const auto stored = readSettings();
    // ASSERT rather than EXPECT, so the indexed loop below never reads past the end of either
    // array.
    ASSERT_EQ (stored.size(), std::size (allKeys));
    for (size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ (stored[i].first, allKeys[i]);
    EXPECT_EQ (valueOf ("presetLocation"), presets.getChildFile ("Vandra").getFullPathName());
    EXPECT_EQ (valueOf ("openglonoff"), "0");
    EXPECT_EQ (valueOf ("window_width"), "705");
    EXPECT_EQ (valueOf ("window_height"), "442");
    EXPECT_EQ (valueOf ("window_scalefactor").getFloatValue(), 1.0f);
    EXPECT_EQ (valueOf ("resize_rightcorner"), "1");
    EXPECT_EQ (valueOf ("bookmark"), "<Bookmark/>");
    EXPECT_EQ (valueOf ("autopreview"), "0");

    // The values written come back.
    s.bookmarks.appendChild (juce::ValueTree ("mark").setProperty ("path", "/x/y", nullptr), nullptr);
    s.autoPreview = true;
    s.windowWidth = 900;
    s.windowHeight = 560;
    s.openGlOn = true;
    s.updateAndSaveSettingFile();
    // A new instance reads only what s saved, so this checks that the file round-trips, including
    // the nested bookmark child.
    PluginSettingState t;
    t.getSettingFile();
    EXPECT_TRUE (t.autoPreview);
    EXPECT_TRUE (t.openGlOn);
    EXPECT_EQ (t.windowWidth, 900);
    EXPECT_EQ (t.windowHeight, 560);
    ASSERT_EQ (t.bookmarks.getNumChildren(), 1);
    EXPECT_EQ (t.bookmarks.getChild (0)["path"].toString(), "/x/y");
}

// Unset, empty and relative values all fall back to HOME/.config; only the absolute path in the
// last case is used.
TEST_F (SettingsFile, LocationFollowsXdgConfigHome)
{
    struct Case { const char* xdg; bool useXdg; };
    const Case cases[] = { { nullptr, false }, { "", false }, { "relative/dir", false }, { "set", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xdg == nullptr ? "unset" : c.xdg);
        if (c.xdg == nullptr)
            unsetenv ("XDG_CONFIG_HOME");
        else if (juce::String (c.xdg) == "set")
            setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
        else
            setenv ("XDG_CONFIG_HOME", c.xdg, 1);

        // Evaluated per case, after the environment change above, because the location is worked
        // out from the environment at call time.
        const auto expected = c.useXdg ? settingsFile() : home.getChildFile (".config/Quenta/Vandra.ini");
        EXPECT_EQ (PluginSettingState::getSettingsFileLocation(), expected);
        PluginSettingState s;
        s.getSettingFile();
        s.updateAndSaveSettingFile();
        EXPECT_TRUE (expected.existsAsFile());
    }
}

// Each case plants only the keys it names; every other key is absent and must take its default.
TEST_F (SettingsFile, BadValuesAreClampedOrFallBack)
{
    struct Case
    {
        KeyValues stored;
        float scale;
        int width, height;
        bool rightCorner;
        juce::String presetFolder; // empty: the default folder
    };
    // Scale is held to 0.4..8 (12 gives 8, 0.1 and -3 give 0.4), and unreadable, NaN or
    // overflowing scales give 1.0. The width and height are taken together only when the width
    // differs from the default. Sizes outside the range come back as 470 by 295 or 9408 by 5904.
    // Only "0" or "false" turn the corner resize off. Only an absolute preset folder is kept.
    const Case cases[] = {
        { { { "window_scalefactor", "12" } }, 8.0f, 705, 442, true, {} },
        { { { "window_scalefactor", "0.1" } }, 0.4f, 705, 442, true, {} },
        { { { "window_scalefactor", "-3" } }, 0.4f, 705, 442, true, {} },
        { { { "window_scalefactor", "1.5" } }, 1.5f, 705, 442, true, {} },
        { { { "window_scalefactor", "abc" } }, 1.0f, 705, 442, true, {} },
        { { { "window_scalefactor", "nan" } }, 1.0f, 705, 442, true, {} },
        { { { "window_scalefactor", "1e999" } }, 1.0f, 705, 442, true, {} },
        { { { "window_width", "705" }, { "window_height", "500" } }, 1.0f, 705, 442, true, {} }, // same width keeps 442
        { { { "window_width", "800" }, { "window_height", "500" } }, 1.0f, 800, 500, true, {} },
        { { { "window_width", "0" }, { "window_height", "500" } }, 1.0f, 705, 442, true, {} },
        { { { "window_width", "-40" } }, 1.0f, 705, 442, true, {} },
        { { { "window_width", "wide" }, { "window_height", "tall" } }, 1.0f, 705, 442, true, {} },
        { { { "window_width", "100" }, { "window_height", "100" } }, 1.0f, 470, 295, true, {} },
        { { { "window_width", "99999999999" }, { "window_height", "99999" } }, 1.0f, 9408, 5904, true, {} },
        { { { "resize_rightcorner", "0" } }, 1.0f, 705, 442, false, {} },
        { { { "resize_rightcorner", "false" } }, 1.0f, 705, 442, false, {} },
        { { { "resize_rightcorner", "maybe" } }, 1.0f, 705, 442, true, {} },
        { { { "presetLocation", "/somewhere/presets" } }, 1.0f, 705, 442, true, "/somewhere/presets" },
        { { { "presetLocation", "relative/presets" } }, 1.0f, 705, 442, true, {} },
        { { { "presetLocation", "" } }, 1.0f, 705, 442, true, {} },
        { { { "bookmark", "not xml <" } }, 1.0f, 705, 442, true, {} },
    };

    for (const auto& c : cases)
    {
        // Every case has at least one pair, so front() is always valid here.
        SCOPED_TRACE (c.stored.front().first + "=" + c.stored.front().second);
        // Starts each case without the previous case's saved file.
        settingsFile().deleteFile();
        writeSettings (c.stored);
        PluginSettingState s;
        s.getSettingFile();
        EXPECT_FLOAT_EQ (s.scaleFactor, c.scale);
        EXPECT_EQ (s.windowWidth, c.width);
        EXPECT_EQ (s.windowHeight, c.height);
        EXPECT_EQ (s.rightCornerResize, c.rightCorner);
        EXPECT_EQ (s.presetLocation.toString(),
                   c.presetFolder.isNotEmpty() ? c.presetFolder
                                               : home.getChildFile (".vst3/presets/Quenta/Vandra").getFullPathName());
        EXPECT_TRUE (s.bookmarks.hasType ("Bookmark"));

        // What is written back is limited too.
        s.updateAndSaveSettingFile();
        // Whatever was read, the saved scale must stay within the same range.
        const float written = valueOf ("window_scalefactor").getFloatValue();
        EXPECT_GE (written, 0.4f);
        EXPECT_LE (written, 8.0f);
    }

    // A scale set beyond the range is kept while running but written limited.
    settingsFile().deleteFile();
    PluginSettingState s;
    s.getSettingFile();
    // setScaleFactor saves at once. The instance keeps 12 but the file gets 8, and 0.2 is written
    // as 0.4.
    s.setScaleFactor (12.0f);
    EXPECT_FLOAT_EQ (s.scaleFactor, 12.0f);
    EXPECT_FLOAT_EQ (valueOf ("window_scalefactor").getFloatValue(), 8.0f);
    s.setScaleFactor (0.2f);
    EXPECT_FLOAT_EQ (valueOf ("window_scalefactor").getFloatValue(), 0.4f);
}

TEST_F (SettingsFile, DamagedFileGivesDefaultsAndIsReplacedWhole)
{
    // A fixed seed keeps the random content the same on every run.
    juce::Random rng (42);
    juce::MemoryBlock randomBytes (4096);
    rng.fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());

    juce::MemoryBlock binaryMagic;
    binaryMagic.append ("PROP", 4); // the framework's binary properties magic, then a huge count
    // The largest int, so the count claims far more entries than the file holds.
    const int hugeCount = 0x7fffffff;
    binaryMagic.append (&hugeCount, sizeof (hugeCount));

    // Cut off in the middle of an attribute, with no closing root tag.
    const juce::String truncated = "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"window_scalefactor\" val=\"2.0\"/>\n  <VALUE name=\"window_wi";
    // Well-formed XML, but under a root other than PROPERTIES.
    const juce::String otherRoot = "<OTHER><VALUE name=\"window_scalefactor\" val=\"2\"/></OTHER>";
    // The framework reads the root tag from the first 8 KB alone; a UTF-8 sequence cut there made it read on.
    const std::string longRootTag = "<PROPERTIES a=\"" + std::string (8191 - 15, 'x') + "\xe2\x82\xac\">"
                                    + "<VALUE name=\"window_scalefactor\" val=\"2\"/></PROPERTIES>";
    // Values that read as XML are parsed too, on every save: their names count with the file's.
    std::string spreadNames = "<PROPERTIES><VALUE name=\"window_scalefactor\" val=\"2\"/>";
    // Three values, each holding an escaped element with 10000 attributes numbered n0 to n29999,
    // so no name repeats across the whole file.
    for (int v = 0; v < 3; ++v)
    {
        spreadNames += "<VALUE name=\"key" + std::to_string (v) + "\" val=\"&lt;q";
        for (int i = 0; i < 10000; ++i)
            spreadNames += " n" + std::to_string (v * 10000 + i) + "=&quot;&quot;";
        spreadNames += "/&gt;\"/>";
    }
    spreadNames += "</PROPERTIES>";
    // The empty block at index 2 is the one content with nothing to keep aside.
    const std::vector<juce::MemoryBlock> contents = {
        juce::MemoryBlock (truncated.toRawUTF8(), truncated.getNumBytesAsUTF8()),
        randomBytes,
        juce::MemoryBlock(),
        binaryMagic,
        juce::MemoryBlock (otherRoot.toRawUTF8(), otherRoot.getNumBytesAsUTF8()),
        juce::MemoryBlock (longRootTag.data(), longRootTag.size()),
        juce::MemoryBlock (spreadNames.data(), spreadNames.size()),
    };

    for (size_t i = 0; i < contents.size(); ++i)
    {
        SCOPED_TRACE ("content " + std::to_string (i));
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithData (contents[i].getData(), contents[i].getSize()));

        PluginSettingState s;
        s.getSettingFile();
        // Nothing from the damaged content is taken up; in particular, the 2.0 scale some contents
        // carry is ignored.
        EXPECT_FLOAT_EQ (s.scaleFactor, 1.0f);
        EXPECT_EQ (s.windowWidth, 705);
        EXPECT_TRUE (s.rightCornerResize);

        // Set directly, so only the explicit save below writes it.
        s.scaleFactor = 1.5f;
        s.updateAndSaveSettingFile();
        const auto stored = readSettings();
        // The damaged file is replaced by a full save, not merged into.
        EXPECT_EQ (stored.size(), std::size (allKeys));
        EXPECT_FLOAT_EQ (valueOf ("window_scalefactor").getFloatValue(), 1.5f);

        // Only the settings file, its lock and the damaged file, kept aside byte for byte, are left in the folder:
        // no half-written temporaries. An empty file holds nothing to keep.
        int kept = 0;
        // Non-recursive, with files and folders both listed, so a stray temporary or folder of any
        // kind fails the name check.
        for (const auto& f : settingsFile().getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        {
            if (f == settingsFile() || f.getFileName() == ".Vandra.ini.lock")
                continue;
            EXPECT_EQ (f.getFileName(), "Vandra.ini.damaged");
            juce::MemoryBlock keptBytes;
            EXPECT_TRUE (f.loadFileAsData (keptBytes));
            EXPECT_TRUE (keptBytes == contents[i]);
            ++kept;
            // Deleted so the next content starts with no .damaged file already taking the name.
            f.deleteFile();
        }
        // The empty content leaves only the settings file and its lock.
        EXPECT_EQ (kept, contents[i].isEmpty() ? 0 : 1);
    }
}

// Another process leaves a damaged file while this instance runs: its next save keeps that file aside first,
// and a deeply nested one is never parsed on the way.
TEST_F (SettingsFile, FileDamagedWhileRunningIsKeptAsideBeforeTheNextSave)
{
    // 30000 nested elements; the save must move this aside without parsing it.
    const juce::String deep = "<PROPERTIES>" + juce::String::repeatedString ("<a>", 30000)
                              + juce::String::repeatedString ("</a>", 30000) + "</PROPERTIES>";
    // One content is unterminated XML; the other is well-formed but deeply nested.
    for (const auto& damaged : { juce::String ("<PROPERTIES><VALUE name=\"window_scalefactor\" val=\"2.0\"/>"), deep })
    {
        // Clears the lock, any kept-aside file and the settings file, so each round starts at
        // first run.
        settingsFile().getParentDirectory().deleteRecursively();
        PluginSettingState s;
        s.getSettingFile();
        // This first save creates a sound file, which the line below then overwrites behind the
        // instance's back.
        s.updateAndSaveSettingFile();
        ASSERT_TRUE (settingsFile().replaceWithText (damaged));

        // The save triggered here must first move the damaged file aside byte for byte, then write
        // its own.
        s.setScaleFactor (1.5f);
        EXPECT_FLOAT_EQ (valueOf ("window_scalefactor").getFloatValue(), 1.5f);
        EXPECT_EQ (settingsFile().getSiblingFile ("Vandra.ini.damaged").loadFileAsString(), damaged);
    }
}

// An instance that cannot get the lock (another holds it past the wait) reads a sound file but leaves a damaged
// one where it is, unread: the holder may put a sound file there at any moment, and that must never be moved
// aside as damaged. The instance starts from its defaults and takes the file up with its first save.
TEST_F (SettingsFile, WithoutTheLockTheFileIsReadButNeverMoved)
{
    // Held from before any instance starts, so every read below runs without the lock.
    OtherInstanceHoldsTheLock other (settingsFile());
    ASSERT_TRUE (other.locked);

    writeSettings ({ { "window_scalefactor", "2" } });
    {
        PluginSettingState a;
        a.getSettingFile();
        // A sound file is still read while another process holds the lock.
        EXPECT_FLOAT_EQ (a.scaleFactor, 2.0f);
    }

    const juce::String damaged = "<PROPERTIES><VALUE name=\"window_scalefactor\" val=\"3\"/>";
    ASSERT_TRUE (settingsFile().replaceWithText (damaged));
    // The holder replaces it with a sound file of its own; if this instance is about to move a file, just before.
    bool otherWrote = false;
    // Stands in for the lock holder replacing the file; otherWrote makes sure it writes only once.
    auto otherWrites = [&]
    {
        otherWrote = true;
        writeSettings ({ { "window_scalefactor", "1.5" }, { "window_width", "900" } });
    };
    PluginSettingState a;
    {
        // Fires only if the instance tries to move the damaged file. The test then lets the holder
        // write first, so a wrong move would carry the holder's sound file aside.
        SetAsideHook hook ([&] (const juce::File&) { if (! otherWrote) otherWrites(); });
        a.getSettingFile();
    }
    // Defaults: without the lock the damaged content is neither used nor moved.
    EXPECT_FLOAT_EQ (a.scaleFactor, 1.0f);
    EXPECT_EQ (a.windowWidth, 705);
    // If no move was tried, the damaged file must still be there untouched; the holder writes
    // afterwards, so both branches end with the holder's file.
    if (! otherWrote)
    {
        EXPECT_EQ (settingsFile().loadFileAsString(), damaged);
        otherWrites();
    }
    EXPECT_EQ (valueOf ("window_scalefactor"), "1.5");
    EXPECT_EQ (valueOf ("window_width"), "900");
    // Matches numbered names too, so no set-aside under any free name went unnoticed.
    EXPECT_TRUE (settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "Vandra.ini.damaged*").isEmpty());

    // With the lock free, this instance's own change is saved beside the other's.
    other.release();
    // The save, now with the lock, merges: it writes this instance's scale and keeps the width the
    // other instance wrote.
    a.setScaleFactor (1.25f);
    EXPECT_FLOAT_EQ (valueOf ("window_scalefactor").getFloatValue(), 1.25f);
    EXPECT_EQ (valueOf ("window_width"), "900");
}

// A damaged file goes aside under a free name; a file that takes that name in the meantime is never replaced.
TEST_F (SettingsFile, SetAsideNeverReplacesAFileThatAppearsMeanwhile)
{
    // Unterminated XML, so the read must set it aside.
    const juce::String damaged = "<PROPERTIES><VALUE";
    settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (settingsFile().replaceWithText (damaged));
    juce::StringArray names;
    {
        // On the first call the hook takes the proposed name itself. The code must then notice the
        // name is taken and propose the next one instead of overwriting it.
        SetAsideHook hook ([&] (const juce::File& name)
        {
            names.add (name.getFileName());
            if (names.size() == 1)
                name.replaceWithText ("kept by someone else");
        });
        PluginSettingState s;
        s.getSettingFile();
        EXPECT_FLOAT_EQ (s.scaleFactor, 1.0f);
    }
    // The first free name is tried first, then the same name with 2 appended.
    EXPECT_EQ (names, juce::StringArray ("Vandra.ini.damaged", "Vandra.ini.damaged2"));
    EXPECT_EQ (settingsFile().getSiblingFile ("Vandra.ini.damaged").loadFileAsString(), "kept by someone else");
    EXPECT_EQ (settingsFile().getSiblingFile ("Vandra.ini.damaged2").loadFileAsString(), damaged);
    // After the move the file is gone; a read that finds damage writes no replacement.
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (SettingsFile, PathThatIsNoRegularFileIsLeftAlone)
{
    // A FIFO must not block the reader, and neither it nor a folder is replaced.
    const auto dir = settingsFile().getParentDirectory();
    dir.createDirectory();
    // Opening a FIFO for reading with no writer would block, so a reader that opens it without
    // checking its type would hang the test.
    ASSERT_EQ (mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0600), 0);
    {
        PluginSettingState s;
        s.getSettingFile();
        EXPECT_FLOAT_EQ (s.scaleFactor, 1.0f);
        s.setScaleFactor (2.0f);
        // Both the immediate save of setScaleFactor and the explicit save must skip a path that is
        // no regular file.
        s.updateAndSaveSettingFile();
    }
    struct stat st {};
    ASSERT_EQ (stat (settingsFile().getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_TRUE (S_ISFIFO (st.st_mode));

    settingsFile().deleteFile();
    // The same path as a folder must also be left as it is.
    ASSERT_TRUE (settingsFile().createDirectory().wasOk());
    {
        PluginSettingState s;
        s.getSettingFile();
        s.setScaleFactor (2.0f);
    }
    EXPECT_TRUE (settingsFile().isDirectory());
}

TEST_F (SettingsFile, WritesOnlyOnChange)
{
    PluginSettingState s;
    s.getSettingFile();
    s.updateAndSaveSettingFile();
    ASSERT_TRUE (settingsFile().existsAsFile());

    // Deleting the file makes any write by the setters below visible as the file reappearing.
    settingsFile().deleteFile();
    // Each of these setters is passed the value already held, so none counts as a change.
    s.setScaleFactor (1.0f);
    s.setRightCornerResizeState (true);
    s.setLastWidthHeight ({ 705, 600 }); // same width: nothing changes, nothing is saved
    EXPECT_EQ (s.windowHeight, 442);
    EXPECT_FALSE (settingsFile().exists());

    // A real change saves at once, recreating the file.
    s.setRightCornerResizeState (false);
    EXPECT_EQ (valueOf ("resize_rightcorner"), "0");
    s.setScaleFactor (2.0f);
    EXPECT_FLOAT_EQ (valueOf ("window_scalefactor").getFloatValue(), 2.0f);

    // A save with nothing changed leaves the file untouched.
    const auto before = settingsFile().getLastModificationTime();
    // Backdates the modification time by 60 seconds, so a rewrite shows even on a file system with
    // coarse timestamps.
    settingsFile().setLastModificationTime (before - juce::RelativeTime::seconds (60));
    const auto older = settingsFile().getLastModificationTime();
    s.updateAndSaveSettingFile();
    EXPECT_EQ (settingsFile().getLastModificationTime(), older);

    // Unlike the scale and corner setters, this one only stores the size; the next save writes it.
    s.setLastWidthHeight ({ 1000, 628 });
    EXPECT_EQ (valueOf ("window_width"), "705"); // stored, not saved
    s.updateAndSaveSettingFile();
    EXPECT_EQ (valueOf ("window_width"), "1000");
    EXPECT_EQ (valueOf ("window_height"), "628");
}

// Saves from several instances merge key by key: each writes only what it changed since it read,
// and keys it does not know survive.
TEST_F (SettingsFile, InstancesKeepEachOthersChanges)
{
    // An unknown key that every save below must carry over.
    writeSettings ({ { "futurekey", "kept" } });
    PluginSettingState a, b;
    a.getSettingFile();
    b.getSettingFile();

    // Saved at once, before b writes anything.
    a.setScaleFactor (2.0f);
    b.autoPreview = true;
    b.updateAndSaveSettingFile();
    a.presetLocation = "/elsewhere/presets";
    a.updateAndSaveSettingFile();
    // b has nothing new, so this save must not put back the scale or preset folder b read at the
    // start.
    b.updateAndSaveSettingFile(); // a destructor's last write must not undo a's changes

    EXPECT_FLOAT_EQ (valueOf ("window_scalefactor").getFloatValue(), 2.0f);
    EXPECT_EQ (valueOf ("autopreview"), "1");
    EXPECT_EQ (valueOf ("presetLocation"), "/elsewhere/presets");
    EXPECT_EQ (valueOf ("futurekey"), "kept");

    // An instance changing a key back to its first value is a change too.
    b.scaleFactor = 1.0f;
    b.autoPreview = false;
    b.updateAndSaveSettingFile();
    EXPECT_FLOAT_EQ (valueOf ("window_scalefactor").getFloatValue(), 2.0f); // b never changed the scale
    EXPECT_EQ (valueOf ("autopreview"), "0");

    // Writers on two threads at once: each one's last value survives.
    PluginSettingState c, d;
    c.getSettingFile();
    d.getSettingFile();
    // Each thread writes a different key 40 times, so the file must end with c's width 640 (600 +
    // 40) and d's "/groove/40".
    std::thread tc ([&]
    {
        for (int i = 1; i <= 40; ++i)
        {
            // The width differs from the default on every call, so the size is stored each time.
            c.setLastWidthHeight ({ 600 + i, 400 });
            c.updateAndSaveSettingFile();
        }
    });
    std::thread td ([&]
    {
        for (int i = 1; i <= 40; ++i)
        {
            d.presetLocationGroove = "/groove/" + juce::String (i);
            d.updateAndSaveSettingFile();
        }
    });
    tc.join();
    td.join();
    EXPECT_EQ (valueOf ("window_width"), "640");
    EXPECT_EQ (valueOf ("presetLocation_groove"), "/groove/40");
}

TEST_F (SettingsFile, PresetFolderChoiceAndTweakedName)
{
    PluginSettingState s;
    s.getSettingFile();
    const auto old = s.presetLocation.toString();
    // An empty File is a cancelled choice: no change and no write.
    s.presetFolderChosen (juce::File()); // cancelled
    EXPECT_EQ (s.presetLocation.toString(), old);
    EXPECT_FALSE (settingsFile().exists());

    const auto chosen = root.getChildFile ("my presets");
    // A chosen folder is saved at once.
    s.presetFolderChosen (chosen);
    EXPECT_EQ (s.presetLocation.toString(), chosen.getFullPathName());
    EXPECT_EQ (valueOf ("presetLocation"), chosen.getFullPathName());

    struct Case { const char* name; const char* once; };
    // A mark is added only when the name has no "*" anywhere, so "Pre*set" stays as it is and an
    // empty name becomes "*". The second call checks that the mark is never doubled.
    const Case cases[] = { { "Preset", "Preset*" }, { "Preset*", "Preset*" }, { "Pre*set", "Pre*set" }, { "", "*" } };
    for (const auto& c : cases)
    {
        s.presetName = juce::String (c.name);
        s.presetIsTweaked();
        EXPECT_EQ (s.presetName.toString(), c.once);
        s.presetIsTweaked();
        EXPECT_EQ (s.presetName.toString(), c.once);
    }
}
