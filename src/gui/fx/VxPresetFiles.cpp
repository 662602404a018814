/*
 * Reads and writes the small XML preset files and lists the preset files of a folder tree.
 * scanFolder opens a VxFolderScan at the root and hands it to readFolder. readFolder recurses into
 * every sub-folder the scan lets it enter, adding each one to a shared vector before reading that
 * folder's own files; scanFolder then sorts the vector by path and turns it into named groups.
 * writeXmlSafely builds the text in memory and moves a temporary file over the target only when
 * the byte count on disk matches. readXmlChecked applies the size cap both before and during the
 * read and turns the parser's verdict into a user text, while parseNumber and readClampedNumber
 * turn attribute values into finite doubles.
 */
#include "gui/fx/VxPresetFiles.h"
#include "core/VxXmlReader.h"
#include "gui/base/VxFolderScan.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>

namespace vxpreset
{
namespace
{
// stat follows links, so a link to a regular file passes, but a folder, pipe or device that
// carries the extension does not.
bool isRegularFile (const juce::File& f)
{
    struct stat info {};
    return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

// One sub-folder reached during the walk, with the preset files that sit directly in it.
struct FoundFolder
{
    juce::File folder;
    juce::Array<juce::File> files;
};

// The preset files of an entered folder (sorted), and above the depth cap each of its sub-folders that the scan
// lets in, in path order, read in turn into `found`.
juce::Array<juce::File> readFolder (VxFolderScan& scan, const juce::File& dir, const juce::String& extension,
                                    bool skipHiddenFiles, int depth, int maxDepth, std::vector<FoundFolder>& found)
{
    juce::Array<juce::File> files, folders;
    for (const auto& e : scan.read (dir))
    {
        if (e.isFolder)
        {
            // Hidden folders are always left out. Hidden files are skipped only in the root call,
            // because every recursive call passes false. A sub-folder sits at depth + 1, so with
            // maxDepth 0 no sub-folder is read, and with 8 folders down to depth 8 are read.
            if (! e.isHidden && depth < maxDepth)
                folders.add (e.file);
        }
        else if (! (skipHiddenFiles && e.isHidden) && hasExtensionIgnoringCase (e.file, extension)
                 && isRegularFile (e.file))
        {
            files.add (e.file);
        }
    }

    folders.sort();
    for (const auto& sub : folders)
    {
        // A folder the scan refuses is skipped together with everything below it, and it gets no
        // group.
        if (! scan.enter (sub))
            continue;
        found.push_back ({ sub, {} });
        // An index is kept rather than a reference, because the recursive call pushes more folders
        // and may reallocate the vector.
        const auto index = found.size() - 1;
        auto subFiles = readFolder (scan, sub, extension, false, depth + 1, maxDepth, found);
        found[index].files = std::move (subFiles);
    }

    files.sort();
    return files;
}
} // namespace

bool hasExtensionIgnoringCase (const juce::File& file, const juce::String& extension)
{
    return file.getFileExtension().equalsIgnoreCase (extension);
}

// Every upper/lower mix of each lowercased extension. For example, "mid" has n = 3 and gives 8
// masks: mask 0 gives "*.mid", mask 1 upper-cases the first letter to give "*.Mid", and mask 5
// gives "*.MiD". Empty extensions and those over 8 characters are skipped, which caps each
// extension at 256 patterns. Characters without case produce repeats, and addIfNotAlreadyThere
// drops them.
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

// The extension is appended as given, so it must carry its dot: "a" with ".ext" becomes "a.ext",
// while "a.EXT" is returned unchanged.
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
    // The text is built in memory first, so its exact byte count is known for the size check after
    // the write.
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
    // A size mismatch catches a short write the stream reported as fine. A TemporaryFile that is
    // not moved deletes its file, so the target stays untouched.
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
    // This cheap check refuses an oversized file before it is opened.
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
    // The empty, malformed and unreadable verdicts all map to one message.
    switch (verdict)
    {
        case VxXmlReader::Verdict::ok:         break;
        case VxXmlReader::Verdict::tooLarge:   error = "The file is too large to be a preset."; break;
        case VxXmlReader::Verdict::notWhole:   error = "The file is incomplete."; break;
        case VxXmlReader::Verdict::tooDeep:    error = "The file is nested too deeply to be a preset."; break;
        case VxXmlReader::Verdict::tooMany:    error = "The file has too many entries to be a preset."; break;
        case VxXmlReader::Verdict::empty:
        case VxXmlReader::Verdict::malformed:
        case VxXmlReader::Verdict::unreadable: error = "The file is not a readable preset."; break;
    }
    return xml;
}

// Text must parse in full after trimming: " 2 " gives 2, while "1.5x" and "" are refused. Text
// such as "1e999", "inf" or "nan" parses but fails the finiteness check. A bool counts as 1 or 0.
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

// For example, with lo 0 and hi 5, "7" gives 5, while "abc" gives the fallback, which is itself
// not clamped.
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
    VxFolderScan scan;
    // A root the scan cannot enter gives an empty listing.
    if (! scan.enter (folder))
        return listing;

    std::vector<FoundFolder> found;
    listing.topFiles = readFolder (scan, folder, extension, true, 0, maxDepth, found);
    // Sorting by full path puts a parent before its nested folders ("A" < "A/B" < "B"). A group is
    // named only by its last path component, so two groups can show the same name.
    std::sort (found.begin(), found.end(), [] (const FoundFolder& a, const FoundFolder& b) { return a.folder < b.folder; });
    for (auto& f : found)
        listing.groups.push_back ({ f.folder.getFileName(), std::move (f.files) });
    return listing;
}
} // namespace vxpreset
