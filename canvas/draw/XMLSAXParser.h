#pragma once

#include "XqBase/Util/ExceptionBase.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct _xmlTextReader;

namespace Util {

// The attributes of one element in document order, namespace declarations left out. Valid only
// during the start-element call that receives it.
class XMLAttributes {
public:
    using Entry = std::pair<std::string, std::string>;

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const std::string& name(std::size_t i) const { return m_entries[i].first; }
    // The value of the named attribute; empty when the element has none.
    const std::string& value(std::string_view name) const;
    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

    void clear() { m_entries.clear(); }
    void add(std::string name, std::string value)
    {
        m_entries.emplace_back(std::move(name), std::move(value));
    }

private:
    std::vector<Entry> m_entries;
};

// Callbacks of the streaming XML reader; each does nothing unless overridden.
class XMLSAXParserHandler {
public:
    virtual ~XMLSAXParserHandler() = default;
    virtual void startElement(const char* name, const XMLAttributes& attributes);
    virtual void endElement(const char* name);
    virtual void characters(const char* text);
};

// Pulls the nodes of one XML file from the XML library's streaming reader and pushes them into the
// handler. The network is never used and entities are not substituted, so a document cannot pull
// another file's text into itself. UI thread; a parser reads one document at a time.
class XMLSAXParser {
public:
    // Entity substitution and no network, as the reader is opened; substitution is then switched
    // off again before the first node is read.
    static constexpr std::int32_t kDefaultOptions = 2050;

    XMLSAXParser();
    XMLSAXParser(const XMLSAXParser&) = delete;
    XMLSAXParser& operator=(const XMLSAXParser&) = delete;
    virtual ~XMLSAXParser();

    // Not owned; none means a handler that ignores everything.
    void SetHandler(XMLSAXParserHandler* handler) { m_handler = handler; }
    std::int32_t GetOptions() const { return m_options; }

    // False when the file is missing, larger than `maxBytes`, cannot be opened, or stops on an XML
    // error (what the handler received before stays with it). Handler exceptions pass through.
    bool ParseFile(const std::string& path, std::size_t maxBytes);
    // The first XML error of the last parse, with its document and line when the library knew them.
    const std::optional<Exception::XMLReader>& GetError() const { return m_error; }

private:
    bool ReadLoop();

    struct ReaderDeleter {
        void operator()(_xmlTextReader* reader) const;
    };

    XMLSAXParserHandler* m_handler = nullptr;
    std::unique_ptr<_xmlTextReader, ReaderDeleter> m_reader;
    std::int32_t m_options = kDefaultOptions;
    std::optional<Exception::XMLReader> m_error;
};

} // namespace Util
