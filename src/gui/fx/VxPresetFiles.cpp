#include "gui/fx/VxPresetFiles.h"
#include "core/VxXmlReader.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/stat.h>

namespace vxpreset
{
namespace
{
bool isRegularFile (const juce::File& f)
{
    struct stat info {};
    return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

std::string realPathOf (const juce::File& f)
{
    char buffer[PATH_MAX];
    if (::realpath (f.getFullPathName().toRawUTF8(), buffer) != nullptr)
        return buffer;
    return f.getFullPathName().toStdString();
}

// Sub-folders below dir, following links but never entering a folder twice (a link loop ends here).
void collectFolders (const juce::File& dir, int depth, int maxDepth, std::set<std::string>& visited,
                     juce::Array<juce::File>& out)
{
    if (depth >= maxDepth)
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (dir, false, "*", juce::File::findDirectories))
    {
        const auto child = entry.getFile();
        if (entry.isHidden() || ! visited.insert (realPathOf (child)).second)
            continue;
        out.add (child);
        collectFolders (child, depth + 1, maxDepth, visited, out);
    }
}

juce::Array<juce::File> presetFilesIn (const juce::File& dir, const juce::String& extension, bool skipHidden)
{
    juce::Array<juce::File> files;
    for (const auto& entry : juce::RangedDirectoryIterator (dir, false, "*", juce::File::findFiles))
    {
        const auto f = entry.getFile();
        if ((skipHidden && entry.isHidden()) || ! hasExtensionIgnoringCase (f, extension) || ! isRegularFile (f))
            continue;
        files.add (f);
    }
    files.sort();
    return files;
}
} // namespace

bool hasExtensionIgnoringCase (const juce::File& file, const juce::String& extension)
{
    return file.getFileExtension().equalsIgnoreCase (extension);
}

juce::String wildcardsIgnoringCase (const juce::StringArray& extensions)
{
    juce::StringArray patterns;
    for (const auto& ext : extensions)
    {
        const auto lower = ext.toLowerCase();
        const int n = lower.length();
        if (n == 0 || n > 8)
            continue;
        for (int mask = 0; mask < (1 << n); ++mask)
        {
            juce::String variant;
            for (int i = 0; i < n; ++i)
            {
                const auto c = lower[i];
                variant += juce::String::charToString ((mask >> i) & 1 ? juce::CharacterFunctions::toUpperCase (c) : c);
            }
            patterns.addIfNotAlreadyThere ("*." + variant);
        }
    }
    return patterns.joinIntoString (";");
}

juce::File withExtension (const juce::File& file, const juce::String& extension)
{
    if (hasExtensionIgnoringCase (file, extension))
        return file;
    return juce::File (file.getFullPathName() + extension);
}

juce::String writeXmlSafely (const juce::XmlElement& xml, const juce::File& target)
{
    if (! target.getParentDirectory().isDirectory())
        return "The folder does not exist.";
    if (target.isDirectory())
        return "A folder of that name is in the way.";

    // A full disk can cut a write short without the stream noticing: the temporary file replaces the target
    // only when all of it is there.
    juce::MemoryOutputStream text;
    xml.writeTo (text, {});

    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    bool written = false;
    {
        juce::FileOutputStream out (temp.getFile());
        if (out.openedOk())
        {
            written = out.write (text.getData(), text.getDataSize());
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }
    if (! written || temp.getFile().getSize() != (juce::int64) text.getDataSize())
        return "The file could not be written.";
    if (! temp.overwriteTargetFileWithTemporary())
        return "The file could not be replaced.";
    return {};
}

std::unique_ptr<juce::XmlElement> readXmlChecked (const juce::File& file, juce::String& error, juce::int64 maxBytes)
{
    if (! isRegularFile (file))
    {
        error = "The file was not found.";
        return {};
    }
    if (file.getSize() > maxBytes)
    {
        error = "The file is too large to be a preset.";
        return {};
    }

    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        error = "The file could not be read.";
        return {};
    }

    juce::MemoryBlock data;
    // the size may have grown since it was checked: never read past the cap
    if (in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1) > (size_t) maxBytes)
    {
        error = "The file is too large to be a preset.";
        return {};
    }

    // checked before it is parsed: a cut file is not applied half-way, a deeply nested one cannot crash the host
    VxXmlReader::Verdict verdict {};
    auto xml = VxXmlReader::parse (data.getData(), data.getSize(), (size_t) maxBytes, &verdict);
    switch (verdict)
    {
        case VxXmlReader::Verdict::ok:         break;
        case VxXmlReader::Verdict::tooLarge:   error = "The file is too large to be a preset."; break;
        case VxXmlReader::Verdict::notWhole:   error = "The file is incomplete."; break;
        case VxXmlReader::Verdict::tooDeep:    error = "The file is nested too deeply to be a preset."; break;
        case VxXmlReader::Verdict::empty:
        case VxXmlReader::Verdict::malformed:
        case VxXmlReader::Verdict::unreadable: error = "The file is not a readable preset."; break;
    }
    return xml;
}

bool parseNumber (const juce::var& value, double& result)
{
    if (value.isVoid() || value.isUndefined())
        return false;

    double v = 0.0;
    if (value.isString())
    {
        const auto text = value.toString().trim();
        if (text.isEmpty())
            return false;
        const auto s = text.toStdString();
        char* end = nullptr;
        errno = 0;
        v = std::strtod (s.c_str(), &end);
        if (end == s.c_str() || *end != '\0')
            return false;
    }
    else if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
    {
        v = (double) value;
    }
    else
    {
        return false;
    }

    if (! std::isfinite (v))
        return false;
    result = v;
    return true;
}

double readClampedNumber (const juce::var& value, double fallback, double lo, double hi)
{
    double v = 0.0;
    if (! parseNumber (value, v))
        return fallback;
    return juce::jlimit (lo, hi, v);
}

Listing scanFolder (const juce::File& folder, const juce::String& extension, int maxDepth)
{
    Listing listing;
    if (! folder.isDirectory())
        return listing;

    std::set<std::string> visited { realPathOf (folder) };
    juce::Array<juce::File> folders;
    collectFolders (folder, 0, maxDepth, visited, folders);
    folders.sort();

    for (const auto& f : folders)
        listing.groups.push_back ({ f.getFileName(), presetFilesIn (f, extension, false) });

    listing.topFiles = presetFilesIn (folder, extension, true);
    return listing;
}
} // namespace vxpreset
