#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The one way a document from outside (a host's state, a paste, a preset file, the settings file) becomes XML.
//
// The framework's parser recurses once per nesting level, so a deeply nested document overflows the stack and
// takes the host down with it; it also loops for ever on a processing instruction inside an element, and
// expands entities a DOCTYPE declares into elements. So every document is first scanned in one linear pass,
// without recursion, and refused unless it is a plain, whole document of the shape this plug-in writes: valid
// UTF-8, one root element, no declarations, no instructions inside the root, well-formed tags and entities, no
// deeper than maxDepth and no larger than the cap its caller gives. Only then is it parsed.
//
// The framework keeps every element and attribute name it parses in one sorted global pool and inserts each
// new one by moving all after it, so a document of a few hundred thousand distinct names holds the host for
// seconds. The scan therefore also caps the count of elements and of attributes.
namespace VxXmlReader
{
// The deepest document the plug-in writes is the settings file (PROPERTIES > VALUE > Bookmark): three levels.
constexpr int maxDepth = 16;
// A state (host chunk, clipboard text, preset entry) is about 100 KB and never much above 130 KB, even with
// the longest paths; the settings file is a few KB, but its bookmark list has no limit of its own.
constexpr size_t maxStateBytes = 2 * 1024 * 1024;
constexpr size_t maxSettingsBytes = 4 * 1024 * 1024;

// What a document may hold. The plug-in's state has 25 elements, 428 attributes on its root and 4,412 in all;
// an effect-chain preset has 8 elements, a groove preset one element with 17 attributes.
struct Limits
{
    size_t maxBytes;
    int maxElements;              // in the document
    int maxAttributesPerElement;
    int maxAttributes;            // in the document
    bool attributesOnRoot;
};

// A state (host chunk, clipboard text, preset entry) and every preset file.
constexpr Limits stateLimits { maxStateBytes, 256, 4096, 32768, true };

// The settings file: its bookmarks are attributes of one element, "bookmark2", "bookmark3" and so on, one per
// folder (the browser menu offers at most 9,000). PROPERTIES itself never has attributes: the framework first
// reads the root tag from the file's first 8 KB alone, and an attribute value with a UTF-8 sequence cut at that
// point makes it read on past what it read.
constexpr Limits settingsFileLimits { maxSettingsBytes, 256, 16384, 20480, false };
// A value in the settings file that reads as XML (the bookmarks), parsed again on its own.
constexpr Limits settingsValueLimits { maxSettingsBytes, 256, 16384, 20480, true };

// The elements and attributes scanned so far. Documents that are all parsed together (the settings file and
// the values in it) are checked against one tally, so their sum keeps within the caps.
struct Tally
{
    int elements = 0;
    int attributes = 0;
};

enum class Verdict
{
    ok,
    empty,             // nothing but white space
    tooLarge,          // more bytes than the cap
    tooDeep,           // nested deeper than maxDepth
    notWhole,          // the text ends before the root element does
    tooMany,           // more elements or attributes than the caps
    malformed,         // anything else this plug-in never writes
    unreadable         // passed the scan, but the parser gave no element
};

// Scans without parsing. `utf8` need not be null-terminated; a zero byte ends the text, as it ends it for the
// parser. A UTF-8 byte-order mark at the start is allowed. A given tally is added to, and the caps apply to
// its total.
Verdict check (const char* utf8, size_t numBytes, const Limits& limits, Tally* tally = nullptr);
Verdict check (const juce::String& text, const Limits& limits, Tally* tally = nullptr);
// With the counts of stateLimits and this byte cap.
Verdict check (const char* utf8, size_t numBytes, size_t maxBytes);
Verdict check (const juce::String& text, size_t maxBytes);

// Checks, then parses. Null when refused or unparsable, with the reason in `verdict` when it is given.
std::unique_ptr<juce::XmlElement> parse (const void* utf8, size_t numBytes, const Limits& limits, Verdict* verdict = nullptr,
                                         Tally* tally = nullptr);
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits, Verdict* verdict = nullptr,
                                         Tally* tally = nullptr);
std::unique_ptr<juce::XmlElement> parse (const void* utf8, size_t numBytes, size_t maxBytes, Verdict* verdict = nullptr);
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, size_t maxBytes, Verdict* verdict = nullptr);

// A host chunk as AudioProcessor::copyXmlToBinary writes it (a magic number, the length, the text), checked and
// parsed like any other document. Null when it is not such a chunk or its document is refused.
std::unique_ptr<juce::XmlElement> parseHostChunk (const void* data, int sizeInBytes, Verdict* verdict = nullptr);
} // namespace VxXmlReader
