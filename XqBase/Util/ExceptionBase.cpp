#include "XqBase/Util/ExceptionBase.h"

namespace Exception {

using XqCore::Private::String;

Base::Base(String message) : m_message(std::move(message)) {}

Base::~Base() = default;

String Base::Describe() const
{
    String text = String("Base:\n\t") + m_message + "\n\t";
    text += String("%1 (%2): Thrown, GetLastError(): %3\n")
                .Arg(m_sourceFile)
                .ArgInt(m_line)
                .ArgUInt(m_systemErrorCode);
    return text;
}

void Base::SetThrowSite(String sourceFile, int32_t line, uint32_t systemErrorCode)
{
    m_sourceFile = std::move(sourceFile);
    m_line = line;
    m_systemErrorCode = systemErrorCode;
}

} // namespace Exception

namespace Util::Exception {

using XqCore::Private::String;

XMLReader::XMLReader(const String& text) : Base(String("xml parse error: %1").Arg(text)) {}

// Joined rather than substituted one placeholder at a time: the parser's text may itself hold "%2".
XMLReader::XMLReader(const String& text, const String& document, int32_t line)
    : Base(String("xml parse error: %1").Arg(text) + " at " + document + ":" + String().ArgInt(line))
{
}

} // namespace Util::Exception
