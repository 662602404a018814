/*
 * Maps between preset names, entry files and zip archives, and writes and reads an archive with a
 * single entry holding the state XML. write builds the whole archive in memory before touching the
 * disk, writes it to a temporary sibling and renames that over the target. read checks the file
 * type and size before opening the archive, reads the first entry under a running cap, then parses
 * it through VxXmlReader and checks the root tag. Each failure comes back as a juce::Result naming
 * the file.
 */
#include "gui/editor/VxPresetFile.h"
#include "core/VxXmlReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace VxPresetFile
{
juce::File entryFileForChosenFile (const juce::File& chosen)
{
    auto path = chosen.getFullPathName();
    if (chosen.getFileExtension() == ".zip")
        path = path.dropLastCharacters (4);
    if (! juce::File (path).getFileExtension().equalsIgnoreCase (".vxpreset"))
        path += ".vxpreset";
    return juce::File (path);
}

juce::File zipFileFor (const juce::File& entryOrPreset)
{
    return entryOrPreset.withFileExtension (".zip");
}

namespace
{
juce::Result failure (const juce::String& what, const juce::File& f)
{
    return juce::Result::fail (what + " \"" + f.getFileName() + "\"");
}
} // namespace

juce::Result write (const juce::File& zipFile, const juce::String& entryName, const juce::XmlElement& state)
{
    const auto text = state.toString();
    juce::MemoryOutputStream archive;
    {
        juce::ZipFile::Builder builder;
        // The stream copies the UTF-8 bytes of the state; the entry uses compression level 1.
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 1,
                          entryName, juce::Time::getCurrentTime());
        if (! builder.writeToStream (archive, nullptr))
            return failure ("Could not build the preset", zipFile);
    }

    const auto folder = zipFile.getParentDirectory();
    // createDirectory also succeeds for a folder that already exists; the isDirectory test covers
    // a file in its place.
    if (! folder.createDirectory().wasOk() || ! folder.isDirectory())
        return failure ("Could not create the folder of the preset", zipFile);
    if (zipFile.isDirectory())
        return failure ("A folder is in the way of the preset", zipFile);

    // A leading dot and a name that does not exist yet, so the temporary file clobbers nothing.
    const auto temp = folder.getNonexistentChildFile ("." + zipFile.getFileName() + ".part", "", false);
    bool written = false;
    {
        // The inner scope closes the stream before its size is checked and the file is renamed.
        juce::FileOutputStream out (temp, 16384);
        if (out.openedOk())
        {
            written = out.write (archive.getData(), archive.getDataSize());
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }

    // The size on disk must equal the archive size before the rename puts it in place.
    if (written && temp.getSize() == (juce::int64) archive.getDataSize()
        && std::rename (temp.getFullPathName().toRawUTF8(), zipFile.getFullPathName().toRawUTF8()) == 0)
        return juce::Result::ok();

    temp.deleteFile();
    return failure ("Could not write the preset", zipFile);
}

juce::Result read (const juce::File& zipFile, const juce::String& rootTag, std::unique_ptr<juce::XmlElement>& state)
{
    // Cleared first, so any failure leaves the caller with no state.
    state.reset();

    // Only a regular file: a FIFO or a device would block or never end.
    struct stat st {};
    if (zipFile.getFullPathName().isEmpty() || ::stat (zipFile.getFullPathName().toRawUTF8(), &st) != 0
        || ! S_ISREG (st.st_mode))
        return failure ("Preset file not found", zipFile);
    if ((juce::int64) st.st_size > maxZipBytes)
        return failure ("The preset file is too large", zipFile);

    juce::ZipFile zip (zipFile);
    if (zip.getNumEntries() < 1)
        return failure ("The preset file holds no preset", zipFile);

    const auto* entry = zip.getEntry (0);
    // The declared size is only a first check; the loop below enforces the cap on what actually
    // comes out.
    if (entry == nullptr || entry->uncompressedSize > maxEntryBytes)
        return failure ("The preset in this file is too large", zipFile);

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (0));
    if (in == nullptr)
        return failure ("The preset file is damaged", zipFile);

    // Read no more than the cap, whatever the archive declares. The stream grows its storage geometrically:
    // a block grown by each chunk would copy itself thousands of times on the way to the cap.
    juce::MemoryOutputStream data;
    char buffer[16384];
    for (;;)
    {
        // Zero at the end and a negative value on error both end the loop.
        const auto n = in->read (buffer, (int) sizeof (buffer));
        if (n <= 0)
            break;
        data.write (buffer, (size_t) n);
        // Checked after every chunk, so at most one 16 KiB chunk past the cap is ever held.
        if ((juce::int64) data.getDataSize() > maxEntryBytes)
            return failure ("The preset in this file is too large", zipFile);
    }
    if (data.getDataSize() == 0)
        return failure ("The preset file holds an empty preset", zipFile);

    VxXmlReader::Verdict verdict {};
    // A null result with none of the three verdicts below is reported as damaged.
    auto xml = VxXmlReader::parse (data.getData(), data.getDataSize(), VxXmlReader::maxStateBytes, &verdict);
    if (verdict == VxXmlReader::Verdict::tooLarge)
        return failure ("The preset in this file is too large", zipFile);
    if (verdict == VxXmlReader::Verdict::tooDeep)
        return failure ("The preset in this file is nested too deeply", zipFile);
    if (verdict == VxXmlReader::Verdict::tooMany)
        return failure ("The preset in this file has too many entries", zipFile);
    if (xml == nullptr)
        return failure ("The preset file is damaged", zipFile);
    if (! xml->getTagName().equalsIgnoreCase (rootTag))
        return failure ("This is not a Vandra preset:", zipFile);

    // The state is filled only after every check has passed.
    state = std::move (xml);
    return juce::Result::ok();
}
} // namespace VxPresetFile
