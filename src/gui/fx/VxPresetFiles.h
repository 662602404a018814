#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// The file side of the small preset formats (effect chains and grooves): safe writes, checked reads and the
// folder listing their menus show. Message thread only.
namespace vxpreset
{
// Preset files are a few kilobytes; anything far larger is not one of ours.
constexpr juce::int64 maxPresetFileBytes = 256 * 1024;
// Sub-folders deeper than this are not listed (and a deep tree cannot stall the menu).
constexpr int maxFolderDepth = 8;

bool hasExtensionIgnoringCase (const juce::File& file, const juce::String& extension);

// Chooser wildcards for extensions in every mix of upper and lower case ("*.mid;*.miD;...;*.MID"): file
// choosers here match their patterns case-sensitively.
juce::String wildcardsIgnoringCase (const juce::StringArray& extensionsWithoutDot);

// The path with the extension appended unless it already ends in it (in any case).
juce::File withExtension (const juce::File& file, const juce::String& extension);

// Writes the XML into a temporary file beside the target and then moves it over the target in one step, so a
// failed write (a full disk included) never costs the old file. Returns an error text, empty on success.
juce::String writeXmlSafely (const juce::XmlElement& xml, const juce::File& target);

// Parses a preset file: a regular file no larger than maxBytes holding an XML document. Returns null with an
// error text otherwise.
std::unique_ptr<juce::XmlElement> readXmlChecked (const juce::File& file, juce::String& error,
                                                  juce::int64 maxBytes = maxPresetFileBytes);

// A number from a preset file (text or a number): false when missing, not a number or not finite.
bool parseNumber (const juce::var& value, double& result);
// The same, giving the fallback when the value is unusable and the value clamped to lo..hi otherwise.
double readClampedNumber (const juce::var& value, double fallback, double lo, double hi);

// The preset files of a folder as the menus list them: every sub-folder (at any depth up to the cap, hidden
// ones left out, sorted by path) with its own files, then the files directly in the folder. A folder reached
// again through a link is listed once; past the caps of VxFolderScan the listing keeps what it found.
struct Listing
{
    struct Group
    {
        juce::String name;
        juce::Array<juce::File> files;
    };
    std::vector<Group> groups;
    juce::Array<juce::File> topFiles;
};

Listing scanFolder (const juce::File& folder, const juce::String& extension, int maxDepth = maxFolderDepth);
} // namespace vxpreset
