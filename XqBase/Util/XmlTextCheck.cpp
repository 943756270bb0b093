#include "XqBase/Util/XmlTextCheck.h"

#include <algorithm>

namespace Util {

namespace {

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The parser takes every byte from 0x7F up for a letter.
bool IsNameStart(unsigned char c) { return IsAsciiLetter(c) || c == '_' || c >= 0x7F; }

bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// Complete UTF-8 sequences only: the parser then never steps over the end or over a delimiter
// while it reads a multi-byte character. Control characters other than blanks and the byte-order
// mark anywhere but first (which the parser skips as white space) are refused too, so that the
// bytes the scan below treats as delimiters are exactly the parser's.
std::optional<std::string> CheckEncoding(std::string_view text)
{
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && !IsBlank(c)) || c == 0x7F)
                return "a control character at byte " + std::to_string(i);
            ++i;
            continue;
        }
        const std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || length > n - i)
            return "not UTF-8 at byte " + std::to_string(i);
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return "not UTF-8 at byte " + std::to_string(i);
        if (c == 0xEF && i > 0) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]), b2 = static_cast<unsigned char>(text[i + 2]);
            if ((b1 == 0xBB && b2 == 0xBF) || (b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF)))
                return "a byte-order mark at byte " + std::to_string(i);
        }
        i += length;
    }
    return std::nullopt;
}

// Walks the markup the way TinyXML reads it, without recursion, and stops where the parser would
// stop (it gives up at its first error).
class Scan {
public:
    Scan(std::string_view text, const XmlTextLimits& limits) : m_text(text), m_limits(limits) {}

    void Run()
    {
        if (Starts("\xEF\xBB\xBF"))
            m_p = 3;
        SkipBlank();
        while (m_p < m_text.size() && !m_refused) {
            if (m_text[m_p] != '<') {
                // Outside the root the parser stops at text; inside it, text runs to the next '<'.
                if (m_depth == 0)
                    return;
                const std::size_t next = m_text.find('<', m_p);
                if (next == std::string_view::npos)
                    return;
                m_p = next;
                continue;
            }
            if (m_depth > 0 && Starts("</")) {
                if (!SkipPast(2, ">"))
                    return;
                --m_depth;
            } else if (StartsIgnoringCase("<?xml")) {
                if (!Declaration())
                    return;
            } else if (Starts("<!--")) {
                // The end is looked for after the opening, as the parser does: "<!-->" opens.
                SkipPast(4, "-->");
            } else if (Starts("<![CDATA[")) {
                SkipPast(9, "]]>");
            } else if (m_p + 1 < m_text.size() && IsNameStart(static_cast<unsigned char>(m_text[m_p + 1]))) {
                if (!Element())
                    return;
            } else {
                // Anything else, a processing instruction among them, ends at the first '>'.
                SkipPast(1, ">");
            }
            SkipBlank();
        }
    }

    std::size_t Elements() const { return m_elements; }
    bool Refused() const { return m_refused; }

private:
    bool Starts(std::string_view prefix) const { return m_text.substr(m_p).starts_with(prefix); }

    bool StartsIgnoringCase(std::string_view prefix) const
    {
        if (m_text.size() - m_p < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = m_text[m_p + i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i])
                return false;
        }
        return true;
    }

    bool AtEnd() const { return m_p >= m_text.size(); }
    unsigned char Current() const { return static_cast<unsigned char>(m_text[m_p]); }

    void SkipBlank()
    {
        while (!AtEnd() && IsBlank(Current()))
            ++m_p;
    }

    // Past the first `end` from `skip` bytes on.
    bool SkipPast(std::size_t skip, std::string_view end)
    {
        const std::size_t at = m_text.find(end, std::min(m_p + skip, m_text.size()));
        m_p = at == std::string_view::npos ? m_text.size() : at + end.size();
        return at != std::string_view::npos;
    }

    // name = value, the value quoted or running to a blank, '/' or '>'; false where the parser fails.
    bool Attribute()
    {
        if (AtEnd() || !IsNameStart(Current()))
            return false;
        while (!AtEnd() && IsNameChar(Current()))
            ++m_p;
        SkipBlank();
        if (AtEnd() || Current() != '=')
            return false;
        ++m_p;
        SkipBlank();
        if (AtEnd())
            return false;
        if (Current() == '"' || Current() == '\'') {
            const std::size_t close = m_text.find(m_text[m_p], m_p + 1);
            if (close == std::string_view::npos)
                return false;
            m_p = close + 1;
        } else {
            while (!AtEnd() && !IsBlank(Current()) && Current() != '/' && Current() != '>') {
                if (Current() == '"' || Current() == '\'')
                    return false;
                ++m_p;
            }
        }
        return !AtEnd();
    }

    bool Declaration()
    {
        m_p += 5;
        while (!AtEnd()) {
            if (Current() == '>') {
                ++m_p;
                return true;
            }
            SkipBlank();
            if (StartsIgnoringCase("version") || StartsIgnoringCase("encoding") || StartsIgnoringCase("standalone")) {
                if (!Attribute())
                    return false;
            } else {
                while (!AtEnd() && Current() != '>' && !IsBlank(Current()))
                    ++m_p;
            }
        }
        return false;
    }

    // An element's start tag; an element that is not empty opens a level.
    bool Element()
    {
        if (++m_elements > m_limits.maxElements || m_depth + 1 > m_limits.maxDepth) {
            m_refused = true;
            return false;
        }
        ++m_p;
        while (!AtEnd() && IsNameChar(Current()))
            ++m_p;
        for (;;) {
            SkipBlank();
            if (AtEnd())
                return false;
            if (Current() == '/') {
                if (m_p + 1 >= m_text.size() || m_text[m_p + 1] != '>')
                    return false;
                m_p += 2;
                return true;
            }
            if (Current() == '>') {
                ++m_p;
                ++m_depth;
                return true;
            }
            if (!Attribute())
                return false;
        }
    }

    std::string_view m_text;
    XmlTextLimits m_limits;
    std::size_t m_p = 0;
    std::size_t m_depth = 0;
    std::size_t m_elements = 0;
    bool m_refused = false;
};

} // namespace

std::optional<std::string> CheckXmlText(std::string_view text, const XmlTextLimits& limits)
{
    text = text.substr(0, text.find('\0'));
    if (auto refused = CheckEncoding(text))
        return refused;
    Scan scan(text, limits);
    scan.Run();
    if (scan.Refused())
        return scan.Elements() > limits.maxElements
                   ? "more than " + std::to_string(limits.maxElements) + " elements"
                   : "elements nested more than " + std::to_string(limits.maxDepth) + " deep";
    return std::nullopt;
}

} // namespace Util
