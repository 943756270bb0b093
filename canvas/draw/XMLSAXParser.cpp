/*
 * Streams one XML document through libxml2's pull reader and replays its start tags, end tags and
 * text as handler calls, in document order. ParseFile drops the state of the previous parse, opens
 * the file and hooks up the error recorder; ReadLoop then drives the reader to the end or to the
 * first failure. Errors arrive by a callback from inside the library, which writes into the
 * parser's own error slot.
 */
#include "canvas/draw/XMLSAXParser.h"

#include <libxml/xmlreader.h>

#include <filesystem>
#include <system_error>

namespace Util {

const std::string& XMLAttributes::value(std::string_view name) const
{
    // Static, so the returned reference outlives the call.
    static const std::string kNone;
    for (const Entry& entry : m_entries)
        if (entry.first == name)
            return entry.second;
    return kNone;
}

void XMLSAXParserHandler::startElement(const char*, const XMLAttributes&) {}
void XMLSAXParserHandler::endElement(const char*) {}
void XMLSAXParserHandler::characters(const char*) {}

void XMLSAXParser::ReaderDeleter::operator()(_xmlTextReader* reader) const
{
    xmlFreeTextReader(reader);
}

XMLSAXParser::XMLSAXParser() = default;
XMLSAXParser::~XMLSAXParser() = default;

namespace {

const char* Text(const xmlChar* text)
{
    // The library returns null where a node has no such text, and building a std::string from null
    // is undefined.
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The attribute the reader stands on, its entity references left as written: the reader's own
// value would have the document's internal entities substituted.
std::string AttributeValue(xmlTextReaderPtr reader)
{
    std::string value;
    // With substitution off, a value can come in pieces: x&foo;y is read as text x, reference foo,
    // text y, and is joined again as x&foo;y.
    while (xmlTextReaderReadAttributeValue(reader) == 1) {
        if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ENTITY_REFERENCE)
            value.append("&").append(Text(xmlTextReaderConstName(reader))).append(";");
        else
            value += Text(xmlTextReaderConstValue(reader));
    }
    return value;
}

// Keeps the first error; called from inside the library, so it must not throw.
void RecordError(void* target, xmlErrorPtr error)
{
    auto& slot = *static_cast<std::optional<Exception::XMLReader>*>(target);
    // Warnings rank below XML_ERR_ERROR and are skipped, so they never occupy the slot.
    if (slot || !error || error->level < XML_ERR_ERROR)
        return;
    try {
        std::string text = error->message ? error->message : "";
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const XqCore::Private::String message(text);
        if (error->file && error->line > 0)
            slot.emplace(message, XqCore::Private::String(error->file), error->line);
        else
            slot.emplace(message);
    } catch (...) {
    }
}

} // namespace

bool XMLSAXParser::ParseFile(const std::string& path, std::size_t maxBytes)
{
    // The old reader goes first because its error callback still points at m_error.
    m_reader.reset();
    m_error.reset();
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A file of exactly maxBytes is accepted. Returning here leaves GetError empty, so false does
    // not imply a recorded error.
    if (error || size > maxBytes)
        return false;
    m_reader.reset(xmlReaderForFile(path.c_str(), nullptr, m_options));
    if (!m_reader)
        return false;
    xmlTextReaderSetStructuredErrorHandler(m_reader.get(), RecordError, &m_error);
    return ReadLoop();
}

bool XMLSAXParser::ReadLoop()
{
    if (!m_reader)
        return false;
    XMLSAXParserHandler ignoreAll;
    XMLSAXParserHandler& handler = m_handler ? *m_handler : ignoreAll;
    xmlTextReaderPtr reader = m_reader.get();
    xmlTextReaderSetParserProp(reader, XML_PARSER_SUBST_ENTITIES, 0);
    XMLAttributes attributes;
    int status = 0;
    while ((status = xmlTextReaderRead(reader)) == 1) {
        switch (xmlTextReaderNodeType(reader)) {
        case XML_READER_TYPE_ELEMENT: {
            const std::string name = Text(xmlTextReaderConstName(reader));
            // Must be asked while the reader stands on the element; on an attribute the answer
            // would be 0.
            const bool empty = xmlTextReaderIsEmptyElement(reader) == 1;
            attributes.clear();
            // By number: reading a value moves the reader off its attribute.
            const int count = xmlTextReaderAttributeCount(reader);
            for (int i = 0; i < count && xmlTextReaderMoveToAttributeNo(reader, i) == 1; ++i) {
                if (xmlTextReaderIsNamespaceDecl(reader) == 1)
                    continue;
                std::string attribute = Text(xmlTextReaderConstName(reader));
                attributes.add(std::move(attribute), AttributeValue(reader));
            }
            xmlTextReaderMoveToElement(reader);
            handler.startElement(name.c_str(), attributes);
            // The reader reports no end node for <a/>, so the end call is made here to keep starts
            // and ends paired.
            if (empty)
                handler.endElement(name.c_str());
            break;
        }
        case XML_READER_TYPE_END_ELEMENT:
            handler.endElement(Text(xmlTextReaderConstName(reader)));
            break;
        case XML_READER_TYPE_TEXT:
            handler.characters(Text(xmlTextReaderConstValue(reader)));
            break;
        // CDATA sections, comments, whitespace-only text and entity references in content end up
        // here and do not reach the handler.
        default:
            break;
        }
    }
    // 0 means the document was read to its end, -1 that reading failed.
    return status == 0;
}

} // namespace Util
