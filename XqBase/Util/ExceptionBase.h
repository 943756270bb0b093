#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <utility>

namespace Exception {

// The program's base exception: a message and the site that threw it. Thrown by value, caught by
// reference at the edge of the work it aborts.
class Base {
public:
    explicit Base(XqCore::Private::String message);
    Base(const Base&) = default;
    Base& operator=(const Base&) = default;
    virtual ~Base();

    // "Base:\n\t<message>\n\t<file> (<line>): Thrown, GetLastError(): <code>\n"
    virtual XqCore::Private::String Describe() const;

    void SetThrowSite(XqCore::Private::String sourceFile, int32_t line, uint32_t systemErrorCode);
    void SetLocation(XqCore::Private::String sourceFile, int32_t line, uint32_t systemErrorCode)
    {
        SetThrowSite(std::move(sourceFile), line, systemErrorCode);
    }

    const XqCore::Private::String& GetMessage() const { return m_message; }
    const XqCore::Private::String& GetSourceFile() const { return m_sourceFile; }
    int32_t GetLine() const { return m_line; }
    // The thread's last system error (errno) when the exception was raised; all ones until set.
    uint32_t GetSystemErrorCode() const { return m_systemErrorCode; }

private:
    XqCore::Private::String m_message;
    XqCore::Private::String m_sourceFile;
    int32_t m_line = -1;
    uint32_t m_systemErrorCode = 0xFFFFFFFFu;
};

} // namespace Exception

namespace Util::Exception {

// An XML document that could not be read: "xml parse error: <text> at <document>:<line>", the
// place left out when it is not known.
class XMLReader : public ::Exception::Base {
public:
    explicit XMLReader(const XqCore::Private::String& text);
    XMLReader(const XqCore::Private::String& text, const XqCore::Private::String& document, int32_t line);
};

} // namespace Util::Exception
