#include "core/VxXmlReader.h"

#include <cstring>

namespace VxXmlReader
{
namespace
{
// The magic number AudioProcessor::copyXmlToBinary puts before the text.
constexpr juce::uint32 hostChunkMagic = 0x21324356;

bool hasByteOrderMark (const unsigned char* p, size_t n)
{
    return n >= 3 && p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf;
}

// Every byte above 127 must belong to a whole UTF-8 sequence, counted as the framework counts it. Its parser
// steps over a lead byte and the bytes it announces without looking at them, and decodes a stray continuation
// byte or an over-long sequence to plain ASCII (0xbc reads as '<', 0xa2 as '"'): either could show the parser
// markup the scan did not see, or hide from it markup the scan did see. Sequences the framework's own writer
// can produce (code points beyond U+10FFFF among them) pass.
bool isValidUtf8 (const unsigned char* p, size_t n)
{
    for (size_t i = 0; i < n;)
    {
        const auto c = p[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        if (c < 0xc2)
            return false; // a stray continuation byte, or an over-long two-byte sequence
        const size_t extra = c < 0xe0 ? 1 : (c < 0xf0 ? 2 : 3);
        if (n - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((p[i + k] & 0xc0) != 0x80)
                return false;
        if ((c == 0xe0 && p[i + 1] < 0xa0) || (c == 0xf0 && p[i + 1] < 0x90))
            return false; // over-long
        i += extra + 1;
    }
    return true;
}

// One pass over the text, keeping only a position, a depth and counts. It accepts a subset of what the
// framework's parser reads, and for that subset it sees the same elements and attributes the parser does, so
// its depth is the depth the parser will recurse to and its counts are the names the parser will make.
// Anything outside the subset is refused rather than guessed at.
class Scanner
{
public:
    Scanner (const unsigned char* text, size_t length, const Limits& caps, Tally& counts)
        : s (text), n (length), limits (caps), tally (counts)
    {
    }

    Verdict run()
    {
        // Before the root: white space, comments and instructions (the XML declaration is one).
        bool sawMarkup = false;
        for (;;)
        {
            skipSpace();
            if (pos >= n)
                return sawMarkup ? Verdict::notWhole : Verdict::empty;
            if (s[pos] != '<')
                return Verdict::malformed;
            sawMarkup = true;
            if (startsWith ("<!--"))
            {
                if (! skipPast (pos + 4, "-->"))
                    return Verdict::notWhole;
                continue;
            }
            if (startsWith ("<?"))
            {
                if (! skipPast (pos + 2, "?>"))
                    return Verdict::notWhole;
                continue;
            }
            break; // a DOCTYPE or any other declaration fails as a tag below
        }

        if (const auto v = startTag(); v != Verdict::ok || depth == 0)
            return v;

        for (;;)
        {
            // Character data up to the next markup.
            if (const auto v = skipTextTo ('<'); v != Verdict::ok)
                return v;

            if (startsWith ("</"))
            {
                // The parser takes whatever stands before the next '>' as the closing tag.
                const auto* close = static_cast<const unsigned char*> (std::memchr (s + pos, '>', n - pos));
                if (close == nullptr)
                    return Verdict::notWhole;
                pos = (size_t) (close - s) + 1;
                if (--depth == 0)
                    return Verdict::ok; // the parser reads nothing after the root
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast (pos + 4, "-->"))
                    return Verdict::notWhole;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast (pos + 9, "]]>"))
                    return Verdict::notWhole;
            }
            else if (const auto v = startTag(); v != Verdict::ok)
            {
                // This also refuses an instruction inside an element, which the parser would loop on.
                return v;
            }
        }
    }

private:
    static bool isSpace (unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    static bool isNameChar (unsigned char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == '.' || c == ':';
    }

    void skipSpace()
    {
        while (pos < n && isSpace (s[pos]))
            ++pos;
    }

    bool startsWith (const char* text) const
    {
        const auto len = std::strlen (text);
        return n - pos >= len && std::memcmp (s + pos, text, len) == 0;
    }

    // Moves past the next `terminator` at or after `from`; false when there is none.
    bool skipPast (size_t from, const char* terminator)
    {
        const auto len = std::strlen (terminator);
        for (size_t i = from; i + len <= n; ++i)
        {
            if (s[i] == (unsigned char) terminator[0] && std::memcmp (s + i, terminator, len) == 0)
            {
                pos = i + len;
                return true;
            }
        }
        pos = n;
        return false;
    }

    void skipName()
    {
        while (pos < n && isNameChar (s[pos]))
            ++pos;
    }

    // At '&'. Only a short run of letters, digits and '#' ended by ';': the parser jumps to the next ';'
    // wherever it is, so a loose '&' could carry it past markup the scan has counted.
    Verdict entity()
    {
        size_t i = pos + 1;
        while (i < n && i - pos <= 16 && (isNameChar (s[i]) || s[i] == '#') && s[i] != '-' && s[i] != '.' && s[i] != ':')
            ++i;
        if (i >= n)
            return Verdict::notWhole;
        if (s[i] != ';')
            return Verdict::malformed;
        pos = i + 1;
        return Verdict::ok;
    }

    // Text (character data or an attribute value) up to `stop`, checking its entities; on ok, at `stop`.
    Verdict skipTextTo (unsigned char stop)
    {
        while (pos < n && s[pos] != stop)
        {
            if (s[pos] == '&')
            {
                if (const auto v = entity(); v != Verdict::ok)
                    return v;
            }
            else
            {
                ++pos;
            }
        }
        return pos < n ? Verdict::ok : Verdict::notWhole;
    }

    // At '<' of a start tag; on '>' the element is open and the depth one more.
    Verdict startTag()
    {
        const bool isRoot = ! rootSeen;
        rootSeen = true;
        if (++tally.elements > limits.maxElements)
            return Verdict::tooMany;
        int attributes = 0;

        ++pos;
        if (pos >= n)
            return Verdict::notWhole;
        if (! isNameChar (s[pos]))
            return Verdict::malformed;
        skipName();

        for (;;)
        {
            skipSpace();
            if (pos >= n)
                return Verdict::notWhole;
            const auto c = s[pos];
            if (c == '/')
            {
                if (pos + 1 >= n)
                    return Verdict::notWhole;
                if (s[pos + 1] != '>')
                    return Verdict::malformed;
                pos += 2;
                return Verdict::ok;
            }
            if (c == '>')
            {
                ++pos;
                return ++depth > maxDepth ? Verdict::tooDeep : Verdict::ok;
            }
            if (! isNameChar (c))
                return Verdict::malformed;
            if (isRoot && ! limits.attributesOnRoot)
                return Verdict::malformed;
            if (++attributes > limits.maxAttributesPerElement || ++tally.attributes > limits.maxAttributes)
                return Verdict::tooMany;

            skipName();
            skipSpace();
            if (pos >= n)
                return Verdict::notWhole;
            if (s[pos] != '=')
                return Verdict::malformed;
            ++pos;
            skipSpace();
            if (pos >= n)
                return Verdict::notWhole;
            const auto quote = s[pos];
            if (quote != '"' && quote != '\'')
                return Verdict::malformed;
            ++pos;
            if (const auto v = skipTextTo (quote); v != Verdict::ok)
                return v;
            ++pos;
        }
    }

    const unsigned char* s;
    size_t n;
    const Limits& limits;
    Tally& tally;
    size_t pos = 0;
    int depth = 0;
    bool rootSeen = false;
};

Limits stateLimitsWithCap (size_t maxBytes)
{
    auto limits = stateLimits;
    limits.maxBytes = maxBytes;
    return limits;
}

// The text as the parser sees it: up to the first zero byte, without a leading byte-order mark.
void trimmed (const char* utf8, size_t numBytes, const unsigned char*& text, size_t& length)
{
    text = reinterpret_cast<const unsigned char*> (utf8);
    length = utf8 != nullptr ? ::strnlen (utf8, numBytes) : 0;
    if (hasByteOrderMark (text, length))
    {
        text += 3;
        length -= 3;
    }
}
} // namespace

Verdict check (const char* utf8, size_t numBytes, const Limits& limits, Tally* tally)
{
    if (numBytes > limits.maxBytes)
        return Verdict::tooLarge;
    const unsigned char* text = nullptr;
    size_t length = 0;
    trimmed (utf8, numBytes, text, length);
    if (! isValidUtf8 (text, length))
        return Verdict::malformed;
    Tally own;
    return Scanner (text, length, limits, tally != nullptr ? *tally : own).run();
}

Verdict check (const juce::String& text, const Limits& limits, Tally* tally)
{
    return check (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits, tally);
}

Verdict check (const char* utf8, size_t numBytes, size_t maxBytes)
{
    return check (utf8, numBytes, stateLimitsWithCap (maxBytes));
}

Verdict check (const juce::String& text, size_t maxBytes)
{
    return check (text, stateLimitsWithCap (maxBytes));
}

std::unique_ptr<juce::XmlElement> parse (const void* utf8, size_t numBytes, const Limits& limits, Verdict* verdict,
                                         Tally* tally)
{
    const auto* chars = static_cast<const char*> (utf8);
    auto v = check (chars, numBytes, limits, tally);
    std::unique_ptr<juce::XmlElement> xml;
    if (v == Verdict::ok)
    {
        const unsigned char* text = nullptr;
        size_t length = 0;
        trimmed (chars, numBytes, text, length);
        xml = juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (text), (int) length));
        if (xml == nullptr)
            v = Verdict::unreadable;
    }
    if (verdict != nullptr)
        *verdict = v;
    return xml;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits, Verdict* verdict, Tally* tally)
{
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits, verdict, tally);
}

std::unique_ptr<juce::XmlElement> parse (const void* utf8, size_t numBytes, size_t maxBytes, Verdict* verdict)
{
    return parse (utf8, numBytes, stateLimitsWithCap (maxBytes), verdict);
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, size_t maxBytes, Verdict* verdict)
{
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxBytes, verdict);
}

std::unique_ptr<juce::XmlElement> parseHostChunk (const void* data, int sizeInBytes, Verdict* verdict)
{
    // The same unwrapping as AudioProcessor::getXmlFromBinary, so every chunk it reads still reads.
    if (data != nullptr && sizeInBytes > 8 && juce::ByteOrder::littleEndianInt (data) == hostChunkMagic)
    {
        const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        if (stringLength > 0)
            return parse (juce::addBytesToPointer (data, 8), (size_t) juce::jmin (sizeInBytes - 8, stringLength),
                          maxStateBytes, verdict);
    }
    if (verdict != nullptr)
        *verdict = Verdict::malformed;
    return {};
}
} // namespace VxXmlReader
