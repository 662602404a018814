#include "core/PluginSettingState.h"
#include "core/VxXmlReader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
enum KeyIndex
{
    kPresetLocation, kPresetLocationGroove, kPresetLocationFxChain, kOpenGl, kWidth, kHeight,
    kScale, kRightCorner, kBookmark, kAutoPreview, kSliceAddDel, kNumKeys
};

const char* const keyNames[kNumKeys] = {
    "presetLocation", "presetLocation_groove", "presetLocation_fxchain", "openglonoff", "window_width",
    "window_height", "window_scalefactor", "resize_rightcorner", "bookmark", "autopreview", "sliceadddeltoindex"
};

// The editor's resize limits: 0.4 to 8 times its base size of 1176 x 738.
constexpr int minStoredWidth = 470, maxStoredWidth = 9408;
constexpr int minStoredHeight = 295, maxStoredHeight = 5904;

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Vandra";
    o.filenameSuffix = "ini";
    o.folderName = "Quenta";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.millisecondsBeforeSaving = 3000;
    return o;
}

// A missing file is fine (first run); anything that exists must be a regular file, so a FIFO or a device in
// its place can neither block the reader nor be replaced.
bool isUsableSettingsPath (const juce::File& f)
{
    struct stat st {};
    if (::stat (f.getFullPathName().toRawUTF8(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG (st.st_mode);
}

// The framework's properties file parses the document when it loads and every value that reads as XML when it
// loads the bookmarks and when it saves, with no bound on their nesting or their names. So before it sees the
// file, the document and each such value must pass the one checked reader. The plug-in writes only the XML
// form: the binary forms the framework also reads are not its own either.
bool isSoundSettingsFile (const juce::File& f)
{
    if (f.getSize() > (juce::int64) VxXmlReader::maxSettingsBytes)
        return false;
    juce::FileInputStream in (f);
    if (! in.openedOk())
        return true; // nothing will be read from it either
    juce::MemoryBlock data;
    if (in.readIntoMemoryBlock (data, (ssize_t) VxXmlReader::maxSettingsBytes + 1) > VxXmlReader::maxSettingsBytes)
        return false;

    if (data.isEmpty())
        return true; // an empty file holds nothing to lose
    VxXmlReader::Tally tally;
    const auto xml = VxXmlReader::parse (data.getData(), data.getSize(), VxXmlReader::settingsFileLimits, nullptr, &tally);
    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return false;

    for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
    {
        const auto* child = e->getFirstChildElement();
        const auto value = child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                            : e->getStringAttribute ("val");
        // The names of a value held as an element were counted with the file; a value held as text brings its own.
        if (value.trimStart().startsWithChar ('<')
            && VxXmlReader::check (value, VxXmlReader::settingsValueLimits, child != nullptr ? nullptr : &tally)
                   != VxXmlReader::Verdict::ok)
            return false;
    }
    return true;
}

// Moves `from` to `to` unless `to` exists (then errno is EEXIST). A file system that cannot rename without
// replacing gets a second link, then loses the first.
bool moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto* src = from.getFullPathName().toRawUTF8(); // the files' own paths: they outlive the call
    const auto* dst = to.getFullPathName().toRawUTF8();
    if (::renameat2 (AT_FDCWD, src, AT_FDCWD, dst, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    if (::link (src, dst) != 0)
        return false;
    if (::unlink (src) == 0)
        return true;
    const auto error = errno;
    ::unlink (dst);
    errno = error;
    return false;
}

// A damaged file is moved aside under a name of its own (never over an earlier one), so nothing the user had is
// lost and the plug-in starts from its defaults. False while it is still in place: then it must be neither
// read nor written over. Only the holder of the settings lock may call this: without it, another instance may
// have put a sound file in place since the check.
bool setAsideIfDamaged (const juce::File& f)
{
    if (! f.existsAsFile() || isSoundSettingsFile (f))
        return true;
    // A free name may be taken before the move: then the next one.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto kept = f.getParentDirectory().getNonexistentChildFile (f.getFileName() + ".damaged", "", false);
        if (const auto& hook = PluginSettingState::setAsideHook())
            hook (kept);
        if (moveWithoutReplacing (f, kept))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Reads the file as it is on disk now, without ever writing it.
std::unique_ptr<juce::PropertiesFile> readFileFromDisk (const juce::File& f)
{
    auto o = settingsOptions();
    o.doNotSave = true;
    o.millisecondsBeforeSaving = -1;
    return std::make_unique<juce::PropertiesFile> (f, o);
}

// Serialises the read-modify-write of all instances: flock on a lock file beside the settings file excludes
// other processes and other instances in this process alike (each holds its own open file).
class SettingsFileLock
{
public:
    SettingsFileLock (const juce::File& settings, int timeoutMs)
    {
        const auto dir = settings.getParentDirectory();
        if (! dir.createDirectory().wasOk())
            return;

        const auto lockPath = dir.getChildFile ("." + settings.getFileName() + ".lock").getFullPathName();
        fd = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;

        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        for (;;)
        {
            if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            {
                locked = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            if (juce::Time::getMillisecondCounter() >= deadline)
                return;
            juce::Thread::sleep (2);
        }
    }

    ~SettingsFileLock()
    {
        if (locked)
            ::flock (fd, LOCK_UN);
        if (fd >= 0)
            ::close (fd);
    }

    bool isLocked() const noexcept { return locked; }

private:
    int fd = -1;
    bool locked = false;
    JUCE_DECLARE_NON_COPYABLE (SettingsFileLock)
};

// Numbers are read strictly: text that is not a finite number counts as absent.
bool parseNumber (const juce::String& text, double& out)
{
    const auto s = text.trim();
    if (s.isEmpty() || ! s.containsOnly ("0123456789+-.eE") || ! s.containsAnyOf ("0123456789"))
        return false;
    const auto d = s.getDoubleValue();
    if (! std::isfinite (d))
        return false;
    out = d;
    return true;
}

bool readBool (const juce::PropertySet& p, const char* key, bool fallback)
{
    if (! p.containsKey (key))
        return fallback;
    const auto s = p.getValue (key).trim();
    if (s.equalsIgnoreCase ("true"))
        return true;
    if (s.equalsIgnoreCase ("false"))
        return false;
    double d = 0.0;
    return parseNumber (s, d) ? d != 0.0 : fallback;
}

int readInt (const juce::PropertySet& p, const char* key, int fallback)
{
    double d = 0.0;
    if (! p.containsKey (key) || ! parseNumber (p.getValue (key), d))
        return fallback;
    return (int) juce::jlimit (-2147483648.0, 2147483647.0, d);
}

// Preset folders must be absolute; anything else falls back to the default folder.
juce::String readFolder (const juce::PropertySet& p, const char* key, const juce::String& fallback)
{
    if (! p.containsKey (key))
        return fallback;
    const auto s = p.getValue (key);
    return juce::File::isAbsolutePath (s) ? s : fallback;
}

float limitScale (float scale)
{
    return std::isfinite (scale) ? juce::jlimit (PluginSettingState::minScale, PluginSettingState::maxScale, scale)
                                 : 1.0f;
}

juce::String boolText (bool b) { return juce::var (b).toString(); }
} // namespace

//==============================================================================
PluginSettingState::PluginSettingState()
{
    presetLocationGroove = getDefaultPresetFolder ("Pellom").getFullPathName();
    presetLocationFxChain = getDefaultPresetFolder ("Orlet").getFullPathName();
}

PluginSettingState::~PluginSettingState() = default;

juce::File PluginSettingState::getSettingsFileLocation()
{
    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and ignored.
    const auto* xdg = std::getenv ("XDG_CONFIG_HOME");
    juce::File base;
    if (xdg != nullptr && xdg[0] == '/')
        base = juce::File (juce::String::fromUTF8 (xdg));
    else
        base = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return base.getChildFile ("Quenta").getChildFile ("Vandra.ini");
}

juce::File PluginSettingState::getDefaultPresetFolder (const juce::String& pluginName)
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".vst3").getChildFile ("presets").getChildFile ("Quenta").getChildFile (pluginName);
}

//==============================================================================
PluginSettingState::Stored PluginSettingState::initialValues() const
{
    Stored s;
    s.presetLocationGroove = getDefaultPresetFolder ("Pellom").getFullPathName();
    s.presetLocationFxChain = getDefaultPresetFolder ("Orlet").getFullPathName();
    s.width = defaultWidth;
    s.height = defaultHeight;
    return s;
}

PluginSettingState::Stored PluginSettingState::currentValues() const
{
    Stored s;
    s.presetLocation = presetLocation.toString();
    s.presetLocationGroove = presetLocationGroove;
    s.presetLocationFxChain = presetLocationFxChain;
    s.openGl = openGlOn;
    s.width = windowWidth;
    s.height = windowHeight;
    s.scale = scaleFactor;
    s.rightCorner = rightCornerResize;
    s.bookmarks = bookmarks;
    s.autoPreview = autoPreview;
    s.sliceAddDelToIndex = sliceAddDelToIndex;
    return s;
}

void PluginSettingState::applyValues (const Stored& s)
{
    presetLocation.setValue (s.presetLocation);
    presetLocationGroove = s.presetLocationGroove;
    presetLocationFxChain = s.presetLocationFxChain;
    openGlOn = s.openGl;
    windowWidth = s.width;
    windowHeight = s.height;
    scaleFactor = s.scale;
    rightCornerResize = s.rightCorner;
    bookmarks = s.bookmarks;
    autoPreview = s.autoPreview;
    sliceAddDelToIndex = s.sliceAddDelToIndex;
}

PluginSettingState::Stored PluginSettingState::readValues (const juce::PropertySet& p, const Stored& start) const
{
    Stored s = start;
    s.presetLocation = readFolder (p, keyNames[kPresetLocation], getDefaultPresetFolder ("Vandra").getFullPathName());
    s.presetLocationGroove = readFolder (p, keyNames[kPresetLocationGroove], start.presetLocationGroove);
    s.presetLocationFxChain = readFolder (p, keyNames[kPresetLocationFxChain], start.presetLocationFxChain);
    s.openGl = readBool (p, keyNames[kOpenGl], false);

    int width = readInt (p, keyNames[kWidth], defaultWidth);
    int height = readInt (p, keyNames[kHeight], defaultHeight);
    if (width < 1 || height < 1)
    {
        width = defaultWidth;
        height = defaultHeight;
    }
    width = juce::jlimit (minStoredWidth, maxStoredWidth, width);
    height = juce::jlimit (minStoredHeight, maxStoredHeight, height);

    double scale = 1.0;
    if (p.containsKey (keyNames[kScale]) && ! parseNumber (p.getValue (keyNames[kScale]), scale))
        scale = 1.0;
    s.scale = limitScale ((float) scale);
    s.rightCorner = readBool (p, keyNames[kRightCorner], true);

    // A stored size with the current width keeps the current height.
    if (width != start.width)
    {
        s.width = width;
        s.height = height;
    }

    if (auto xml = p.getXmlValue (keyNames[kBookmark]))
    {
        auto tree = juce::ValueTree::fromXml (*xml);
        if (tree.isValid())
            s.bookmarks = tree;
    }

    s.autoPreview = readBool (p, keyNames[kAutoPreview], false);
    s.sliceAddDelToIndex = readBool (p, keyNames[kSliceAddDel], false);
    return s;
}

juce::StringArray PluginSettingState::textsOf (const Stored& s) const
{
    int width = s.width, height = s.height;
    if (width < 1 || height < 1)
    {
        width = defaultWidth;
        height = defaultHeight;
    }
    width = juce::jlimit (minStoredWidth, maxStoredWidth, width);
    height = juce::jlimit (minStoredHeight, maxStoredHeight, height);

    juce::String bookmarkText;
    if (auto xml = s.bookmarks.createXml())
        bookmarkText = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    juce::StringArray t;
    t.add (s.presetLocation);
    t.add (s.presetLocationGroove);
    t.add (s.presetLocationFxChain);
    t.add (boolText (s.openGl));
    t.add (juce::String (width));
    t.add (juce::String (height));
    t.add (juce::var ((double) limitScale (s.scale)).toString());
    t.add (boolText (s.rightCorner));
    t.add (bookmarkText);
    t.add (boolText (s.autoPreview));
    t.add (boolText (s.sliceAddDelToIndex));
    return t;
}

//==============================================================================
void PluginSettingState::getSettingFile()
{
    settingsFile = getSettingsFileLocation();
    appProperties.reset();

    if (isUsableSettingsPath (settingsFile))
    {
        // Without the lock a damaged file is neither read nor moved: this instance starts from its defaults and
        // takes the file up with its first save.
        const SettingsFileLock lock (settingsFile, 2000);
        if (lock.isLocked() ? setAsideIfDamaged (settingsFile) : isSoundSettingsFile (settingsFile))
            appProperties = std::make_unique<juce::PropertiesFile> (settingsFile, settingsOptions());
    }

    const juce::PropertySet noSettings;
    applyValues (readValues (appProperties != nullptr ? static_cast<const juce::PropertySet&> (*appProperties)
                                                      : noSettings,
                             currentValues()));
    baseline = textsOf (currentValues());
}

void PluginSettingState::updateAndSaveSettingFile()
{
    if (settingsFile == juce::File() || ! isUsableSettingsPath (settingsFile))
        return;

    const SettingsFileLock lock (settingsFile, 2000);
    if (! lock.isLocked())
        return;

    // Another process may have left a damaged file since: it goes aside before anything reads or replaces it.
    if (! setAsideIfDamaged (settingsFile))
        return;
    if (appProperties == nullptr)
        appProperties = std::make_unique<juce::PropertiesFile> (settingsFile, settingsOptions());

    // Another instance may have written since: keep its values for every key this instance did not change.
    const auto disk = readFileFromDisk (settingsFile);
    const auto& onDisk = disk->getAllProperties();
    const auto mine = textsOf (currentValues());
    const auto fromFile = textsOf (readValues (*disk, initialValues()));

    juce::StringPairArray merged (false);
    bool ownKey[kNumKeys] {};
    for (int i = 0; i < kNumKeys; ++i)
    {
        ownKey[i] = ! onDisk.containsKey (keyNames[i]) || mine[i] != baseline[i];
        merged.set (keyNames[i], ownKey[i] ? mine[i] : fromFile[i]);
    }

    // Keys this version does not know stay as they are.
    for (int i = 0; i < onDisk.size(); ++i)
        if (! merged.containsKey (onDisk.getAllKeys()[i]))
            merged.set (onDisk.getAllKeys()[i], onDisk.getAllValues()[i]);

    const bool unchanged = settingsFile.existsAsFile() && merged == onDisk;
    if (! unchanged)
    {
        appProperties->getAllProperties() = merged;
        if (! appProperties->save())
            return;
    }

    for (int i = 0; i < kNumKeys; ++i)
        if (ownKey[i])
            baseline.set (i, mine[i]);
}

void PluginSettingState::setLastWidthHeight (juce::Point<int> size)
{
    if (size.x != windowWidth)
    {
        windowWidth = size.x;
        windowHeight = size.y;
    }
}

void PluginSettingState::setScaleFactor (float scale)
{
    if (scale != scaleFactor)
    {
        scaleFactor = scale;
        updateAndSaveSettingFile();
    }
}

void PluginSettingState::setRightCornerResizeState (bool on)
{
    if (on != rightCornerResize)
    {
        rightCornerResize = on;
        updateAndSaveSettingFile();
    }
}

void PluginSettingState::selectPresetFolderLocation()
{
    const auto current = presetLocation.toString();
    const auto start = juce::File::isAbsolutePath (current) ? juce::File (current).getParentDirectory() : juce::File();

    folderChooser = std::make_unique<juce::FileChooser> ("Select Preset Folder of Vandra", start, juce::String(), true);
    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [this] (const juce::FileChooser& chooser) { presetFolderChosen (chooser.getResult()); });
}

void PluginSettingState::presetFolderChosen (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    if (path.isEmpty())
        return;
    presetLocation.setValue (path);
    updateAndSaveSettingFile();
}

std::function<void (const juce::File&)>& PluginSettingState::setAsideHook()
{
    static std::function<void (const juce::File&)> hook;
    return hook;
}

void PluginSettingState::presetIsTweaked()
{
    const auto name = presetName.toString();
    if (! name.containsChar ('*'))
        presetName.setValue (name + "*");
}
