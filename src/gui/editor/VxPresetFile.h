#pragma once

#include <juce_core/juce_core.h>
#include "core/VxXmlReader.h"
#include <memory>

// Preset files: a zip archive named after the preset holding one entry "<name>.vxpreset" with the plug-in
// state as an XML document.
namespace VxPresetFile
{
// A state is about 100 KB: an entry is read no further than the cap of every state document.
constexpr juce::int64 maxEntryBytes = (juce::int64) VxXmlReader::maxStateBytes;
constexpr juce::int64 maxZipBytes = 64 * 1024 * 1024;

// The entry file that a name typed in the Save-as chooser stands for: a final lower-case ".zip" is dropped,
// then ".vxpreset" is appended unless the name already ends in it (any case). Bass, Bass.zip -> Bass.vxpreset;
// Bass.ZIP -> Bass.ZIP.vxpreset; Bass.txt -> Bass.txt.vxpreset.
juce::File entryFileForChosenFile (const juce::File& chosen);

// The archive of an entry file (or of any preset path): the same path with the extension ".zip".
juce::File zipFileFor (const juce::File& entryOrPreset);

// Writes the archive in one step: it is built in memory, written to a hidden temporary file beside the target
// and moved over it. On failure the old file is untouched and the result says why.
juce::Result write (const juce::File& zipFile, const juce::String& entryName, const juce::XmlElement& state);

// Reads the first entry of the archive as a state element whose tag is rootTag (case ignored, as the processor
// does). Refuses anything that is not a regular file, larger than the caps, empty, not XML or of another root.
juce::Result read (const juce::File& zipFile, const juce::String& rootTag, std::unique_ptr<juce::XmlElement>& state);
} // namespace VxPresetFile
