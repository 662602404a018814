#include <gtest/gtest.h>
#include "core/PluginProcessor.h"
#include "core/VxXmlReader.h"

using Verdict = VxXmlReader::Verdict;

namespace
{
juce::String nested (int levels, const juce::String& root = "VANDRA")
{
    return "<" + root + ">" + juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels)
           + "</" + root + ">";
}

const juce::String bom = juce::String::fromUTF8 ("\xef\xbb\xbf");

// A document and the verdict it must get.
struct DocumentCase
{
    const char* what;
    juce::String text;
    Verdict verdict;
};

// `count` distinct names: attributes n1="" n2="" ... on one element, or elements <n1/><n2/> ... in the root.
juce::String distinctNames (int count, bool asElements, const juce::String& root = "VANDRA")
{
    juce::MemoryOutputStream out;
    out << "<" << root << (asElements ? ">" : "");
    for (int i = 1; i <= count; ++i)
        out << (asElements ? "<n" : " n") << i << (asElements ? "/>" : "=\"\"");
    out << (asElements ? "</" + root + ">" : "/>");
    return out.toString();
}

// `elements` empty elements in the root, `perElement` attributes on each.
juce::String attributesOn (int elements, int perElement)
{
    juce::MemoryOutputStream out;
    out << "<VANDRA>";
    for (int e = 0; e < elements; ++e)
    {
        out << "<e";
        for (int i = 0; i < perElement; ++i)
            out << " a" << i << "=\"1\"";
        out << "/>";
    }
    out << "</VANDRA>";
    return out.toString();
}
} // namespace

// What the plug-in writes, in every form, reads back through the checked reader.
TEST (XmlReader, EverythingThePluginWritesReadsBack)
{
    VandraAudioProcessor p;
    p.presetName = juce::String::fromUTF8 ("A & B <\"quoted\"> \xc3\xa9t\xc3\xa9");

    juce::String text;
    p.getStateAsText (text);
    auto xml = VxXmlReader::parse (text, VxXmlReader::maxStateBytes);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), p.presetName.toString());
    EXPECT_EQ (xml->getNumChildElements(), 24);
    EXPECT_NE (VxXmlReader::parse (bom + text, VxXmlReader::maxStateBytes), nullptr);

    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    auto fromChunk = VxXmlReader::parseHostChunk (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (fromChunk, nullptr);
    EXPECT_TRUE (fromChunk->isEquivalentTo (xml.get(), false));

    // The deepest document written: the settings file with its bookmark list, three levels.
    juce::XmlElement settings ("PROPERTIES");
    auto* value = settings.createNewChildElement ("VALUE");
    value->setAttribute ("name", "bookmark");
    auto* bookmarks = value->createNewChildElement ("Bookmark");
    for (int i = 0; i < 200; ++i)
        bookmarks->setAttribute ("bookmark" + juce::String (i), "/home/u/Samples/" + juce::String (i));
    EXPECT_NE (VxXmlReader::parse (settings.toString(), VxXmlReader::maxSettingsBytes), nullptr);
}

// Each shape is refused before the parser sees it; the parser would crash, loop for ever or give something
// other than what the scan saw on most of them.
TEST (XmlReader, RefusesWhatIsNotAPlainWholeDocument)
{
    const auto deepQuoted = juce::String::repeatedString ("<a>", 30000);
    const DocumentCase cases[] = {
        { "sixteen levels", nested (15), Verdict::ok },
        { "seventeen levels", nested (16), Verdict::tooDeep },
        { "30,000 levels", nested (30000), Verdict::tooDeep },
        { "200,000 levels", nested (200000), Verdict::tooDeep },
        { "self-closing tags do not nest", "<VANDRA>" + juce::String::repeatedString ("<a/>", 255) + "</VANDRA>", Verdict::ok },
        { "257 elements", "<VANDRA>" + juce::String::repeatedString ("<a/>", 256) + "</VANDRA>", Verdict::tooMany },
        { "4,096 attributes on one element", attributesOn (1, 4096), Verdict::ok },
        { "4,097 attributes on one element", attributesOn (1, 4097), Verdict::tooMany },
        { "32,768 attributes in all", attributesOn (8, 4096), Verdict::ok },
        { "32,769 attributes in all", attributesOn (8, 4096).replace ("<VANDRA>", "<VANDRA x=\"1\">"), Verdict::tooMany },
        { "150,000 distinct attribute names", distinctNames (150000, false), Verdict::tooMany },
        { "150,000 distinct element names", distinctNames (150000, true), Verdict::tooMany },
        { "markup in comments, CDATA and values does not count",
          "<?xml version=\"1.0\"?><!-- <a><a> --><VANDRA v='" + deepQuoted + "' w=\"&lt;&#60;&#x3c;\"><![CDATA[" + deepQuoted
              + "]]><!--" + deepQuoted + "--></VANDRA>",
          Verdict::ok },
        { "cut short", "<VANDRA presetName=\"x\"><snapstate seq_dir=\"1\"", Verdict::notWhole },
        { "root never closed", "<VANDRA><a></a>", Verdict::notWhole },
        { "only white space", " \n ", Verdict::empty },
        { "words", "just some words", Verdict::malformed },
        { "a DOCTYPE whose entity expands into elements",
          "<!DOCTYPE VANDRA [<!ENTITY e \"" + deepQuoted + "\">]><VANDRA>&e;</VANDRA>", Verdict::malformed },
        { "an instruction inside the root", "<VANDRA><?pi?>text</VANDRA>", Verdict::malformed },
        { "a loose '&' before a value holding markup",
          "<VANDRA>&x<q v=\";" + deepQuoted + "\"/></VANDRA>", Verdict::malformed },
        { "a stray quote inside a tag", "<VANDRA><a \"" + deepQuoted + "\"/></VANDRA>", Verdict::malformed },
        { "an attribute without quotes", "<VANDRA a=1/>", Verdict::malformed },
        { "a byte-order mark", bom + "<?xml version=\"1.0\"?>\n<VANDRA a=\"1\"/>", Verdict::ok },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (VxXmlReader::check (c.text, VxXmlReader::maxStateBytes), c.verdict);
        Verdict v {};
        const auto xml = VxXmlReader::parse (c.text, VxXmlReader::maxStateBytes, &v);
        EXPECT_EQ (v, c.verdict);
        EXPECT_EQ (xml != nullptr, c.verdict == Verdict::ok);
    }

    // A broken UTF-8 sequence: the parser steps over the quote after the lead byte and so reads the deep run
    // as elements, where a scan of the bytes would see it inside a value.
    const std::string broken = "<VANDRA><q v=\"\xc3\"/><b w=\"" + deepQuoted.toStdString() + "\"/></VANDRA>";
    EXPECT_EQ (VxXmlReader::check (broken.data(), broken.size(), VxXmlReader::maxStateBytes), Verdict::malformed);
    EXPECT_EQ (VxXmlReader::parse (broken.data(), broken.size(), VxXmlReader::maxStateBytes), nullptr);

    // The cap counts bytes; a zero byte ends the text as it ends it for the parser.
    const juce::String small = "<VANDRA a=\"1\"/>";
    EXPECT_EQ (VxXmlReader::check (small, (size_t) small.length() - 1), Verdict::tooLarge);
    const std::string withZero = std::string ("<VANDRA>") + '\0' + "</VANDRA>";
    EXPECT_EQ (VxXmlReader::check (withZero.data(), withZero.size(), 100), Verdict::notWhole);
}

// A host chunk is unwrapped as the framework's own reader does, and its document is checked the same way.
TEST (XmlReader, HostChunksAreUnwrappedThenChecked)
{
    auto chunkOf = [] (const juce::String& text, int declaredLength = -1) {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt (declaredLength >= 0 ? declaredLength : (int) text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    const auto good = chunkOf ("<VANDRA presetName=\"x\"/>");
    auto xml = VxXmlReader::parseHostChunk (good.getData(), (int) good.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "x");

    Verdict v {};
    const auto deep = chunkOf (nested (30000));
    EXPECT_EQ (VxXmlReader::parseHostChunk (deep.getData(), (int) deep.getSize(), &v), nullptr);
    EXPECT_EQ (v, Verdict::tooDeep);

    // A length that claims more than the chunk holds reads only what is there; a length of zero is no state.
    const auto liar = chunkOf ("<VANDRA presetName=\"y\"/>", 1 << 30);
    xml = VxXmlReader::parseHostChunk (liar.getData(), (int) liar.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "y");
    const auto none = chunkOf ("<VANDRA/>", 0);
    EXPECT_EQ (VxXmlReader::parseHostChunk (none.getData(), (int) none.getSize()), nullptr);
    EXPECT_EQ (VxXmlReader::parseHostChunk (good.getData(), 8), nullptr);
}

// The settings file keeps its bookmarks as attributes of one element, so far more attributes pass on one of
// its elements than in a state; its root has none; and a value parsed after the file shares the file's caps.
TEST (XmlReader, SettingsDocumentsHaveTheirOwnCaps)
{
    // As the framework writes it: the list is the element inside the VALUE of key "bookmark".
    auto bookmarkList = [] (int bookmarks) {
        juce::MemoryOutputStream out;
        out << "<Bookmark";
        for (int i = 2; i < bookmarks + 2; ++i)
            out << " bookmark" << i << "=\"/home/u/Samples/" << i << "\"";
        out << "/>";
        return out.toString();
    };
    auto settingsWith = [&] (int bookmarks, bool rootAttribute = false) {
        return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES") + (rootAttribute ? " x=\"1\">" : ">")
               + "<VALUE name=\"presetLocation\" val=\"/p\"/><VALUE name=\"window_width\" val=\"705\"/>"
               + "<VALUE name=\"bookmark\">" + bookmarkList (bookmarks) + "</VALUE></PROPERTIES>";
    };
    const auto& file = VxXmlReader::settingsFileLimits;

    const DocumentCase cases[] = {
        { "9,000 bookmarks, all the browser offers", settingsWith (9000), Verdict::ok },
        { "16,384 bookmarks", settingsWith (16384), Verdict::ok },
        { "16,385 bookmarks", settingsWith (16385), Verdict::tooMany },
        { "an attribute on the root", settingsWith (1, true), Verdict::malformed },
        { "a root start tag past 8 KB", "<PROPERTIES x=\"" + juce::String::repeatedString ("a", 8190) + "\"/>", Verdict::malformed },
        { "150,000 distinct attribute names", "<PROPERTIES>" + distinctNames (150000, false, "VALUE") + "</PROPERTIES>",
          Verdict::tooMany },
        { "150,000 distinct element names", distinctNames (150000, true, "PROPERTIES"), Verdict::tooMany },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Verdict v {};
        EXPECT_EQ (VxXmlReader::parse (c.text, file, &v) != nullptr, c.verdict == Verdict::ok);
        EXPECT_EQ (v, c.verdict);
    }

    // A state holds no such list.
    EXPECT_EQ (VxXmlReader::check (settingsWith (9000), VxXmlReader::maxSettingsBytes), Verdict::tooMany);

    // The bookmark list parsed on its own has its attributes on its root.
    const auto list = bookmarkList (9000);
    EXPECT_EQ (VxXmlReader::check (list, VxXmlReader::settingsValueLimits), Verdict::ok);
    EXPECT_EQ (VxXmlReader::check (list, file), Verdict::malformed);

    // Documents checked against one tally share the caps.
    VxXmlReader::Tally tally;
    EXPECT_EQ (VxXmlReader::check (settingsWith (12000), file, &tally), Verdict::ok);
    EXPECT_EQ (tally.attributes, 12000 + 5);
    EXPECT_EQ (tally.elements, 5);
    EXPECT_EQ (VxXmlReader::check (list, VxXmlReader::settingsValueLimits, &tally), Verdict::tooMany);
}
