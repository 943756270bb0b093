/*
 * Runs the SAX parser over small documents written to a temporary folder and compares the
 * callbacks it makes with an expected log. A handler turns callbacks into text and tracks nesting,
 * so one string comparison covers order, names, attributes and text together. The second test
 * feeds in documents that must fail, or must leave something out, and looks at the return value,
 * the error and the log.
 */
#include "canvas/draw/XMLSAXParser.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Writes down every callback as one line.
class RecordingHandler : public Util::XMLSAXParserHandler {
public:
    void startElement(const char* name, const Util::XMLAttributes& attributes) override
    {
        log += std::string("<") + name;
        for (const auto& [key, value] : attributes)
            log += " " + key + "=" + value;
        // Looks up x on every element, so the log also shows that a missing attribute reads as an
        // empty string.
        log += "|x=" + attributes.value("x") + "\n";
        maxDepth = std::max(maxDepth, ++depth);
    }
    void endElement(const char* name) override
    {
        log += std::string("</") + name + "\n";
        --depth;
    }
    void characters(const char* text) override { log += std::string("'") + text + "'\n"; }

    std::string log;
    int depth = 0, maxDepth = 0;
};

std::string WriteFile(const XqTest::TempFolder& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder.Join(name);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the path is returned. Binary mode keeps the byte count equal to the text's length, which the
    // size limit test needs.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(XMLSAXParser, PushesElementsAttributesAndText)
{
    XqTest::TempFolder folder;
    const std::string path = WriteFile(
        folder, "a.xml",
        "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY e 'EXPANDED'>]><?pi data?>"
        "<r xmlns='urn:a' xmlns:p='urn:p' b='2' p:a='1' x='&e;&amp;'><!--c--><e/>t&amp;u<![CDATA[skip]]>&e;"
        "<p:f x='9'>v</p:f></r>");
    Util::XMLSAXParser parser;
    EXPECT_EQ(parser.GetOptions(), 2050);
    RecordingHandler handler;
    parser.SetHandler(&handler);
    EXPECT_TRUE(parser.ParseFile(path, 1 << 20));
    EXPECT_FALSE(parser.GetError());
    // Namespace declarations are not reported as attributes. In x, &amp; is decoded while &e;
    // stays as written; in content, the entity reference and the CDATA section give no callback.
    EXPECT_EQ(handler.log, "<r b=2 p:a=1 x=&e;&|x=&e;&\n"
                           "<e|x=\n"
                           "</e\n"
                           "'t&u'\n"
                           "<p:f x=9|x=9\n"
                           "'v'\n"
                           "</p:f\n"
                           "</r\n");

    // Without a handler the same document must still parse.
    Util::XMLSAXParser ignoring;
    EXPECT_TRUE(ignoring.ParseFile(path, 1 << 20));
}

TEST(XMLSAXParser, RefusalsAndErrors)
{
    XqTest::TempFolder folder;
    const std::string secret = WriteFile(folder, "secret.txt", "TOPSECRET");
    RecordingHandler handler;
    // Both the handler and the parser start fresh for each document, so log, maxDepth and error
    // belong to the latest call alone.
    const auto parse = [&](const std::string& text, std::size_t maxBytes = 1 << 20) {
        handler = RecordingHandler();
        Util::XMLSAXParser parser;
        parser.SetHandler(&handler);
        const bool ok = parser.ParseFile(WriteFile(folder, "doc.xml", text), maxBytes);
        return std::make_pair(ok, parser.GetError() ? parser.GetError()->GetMessage().StdString() : "");
    };

    // A mismatched end tag: false, with the library's text, the document and the line.
    const auto [ok, error] = parse("<a>\n<b>\n</a>");
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.rfind("xml parse error: Opening and ending tag mismatch: b line 2 and a at ", 0), 0u)
        << error;
    EXPECT_EQ(error.substr(error.size() - 9), "doc.xml:3") << error;

    // The document is 4 bytes long, one more than the limit allows.
    EXPECT_FALSE(parse("<a/>", 3).first);
    Util::XMLSAXParser missing;
    EXPECT_FALSE(missing.ParseFile(folder.Join("absent.xml"), 1 << 20));
    // A file that cannot be opened gives false with no error set, unlike a document that fails to
    // parse.
    EXPECT_FALSE(missing.GetError());

    // An external entity is neither fetched nor expanded.
    const std::string xxe = "<!DOCTYPE r [<!ENTITY x SYSTEM 'file://" + secret + "'>]><r>a&x;b</r>";
    EXPECT_TRUE(parse(xxe).first);
    EXPECT_EQ(handler.log, "<r|x=\n'a'\n'b'\n</r\n");

    // Nesting stops at the library's own limit, so the callers' stacks stay small.
    std::string deep;
    for (int i = 0; i < 20000; ++i)
        deep += "<g>";
    // The elements are never closed, so false is due in any case; the bound on maxDepth is what
    // shows the limit.
    EXPECT_FALSE(parse(deep).first);
    EXPECT_LE(handler.maxDepth, 257);
}

} // namespace
