#include "XqBase/common/Enum.h"

namespace XqCore::EnumDetail {

namespace {

// The segment of the declaration text that starts at or after `from`, without leading blanks.
std::size_t SegmentStart(std::string_view text, std::size_t from) noexcept
{
    while (from < text.size() && IsBlank(text[from]))
        ++from;
    return from;
}

std::size_t SegmentEnd(std::string_view text, std::size_t from) noexcept
{
    const std::size_t comma = text.find(',', from);
    return comma == std::string_view::npos ? text.size() : comma;
}

char FoldAscii(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

} // namespace

void NameTable::Initialize() const noexcept
{
    std::call_once(m_once, [this] {
        std::size_t offset = 0;
        for (std::size_t i = 0; i < m_count; ++i) {
            offset = SegmentStart(m_declaration, offset);
            m_names[i] = m_storage + offset;
            std::size_t k = offset;
            while (k < m_declaration.size() && !IsNameEnd(m_declaration[k]))
                ++k;
            const std::size_t end = SegmentEnd(m_declaration, offset);
            if (k < m_declaration.size())
                m_storage[k] = '\0';
            offset = end + 1;
        }
    });
}

std::string_view NameTable::RawName(std::size_t index) const noexcept
{
    if (index >= m_count)
        return {};
    std::size_t offset = 0;
    for (std::size_t i = 0;; ++i) {
        offset = SegmentStart(m_declaration, offset);
        std::size_t end = SegmentEnd(m_declaration, offset);
        if (i == index) {
            while (end > offset && IsBlank(m_declaration[end - 1]))
                --end;
            return m_declaration.substr(offset, end - offset);
        }
        offset = end + 1;
    }
}

std::optional<std::size_t> NameTable::FindNoCase(std::string_view text) const noexcept
{
    for (std::size_t i = 0; i < m_count; ++i) {
        const std::string_view raw = RawName(i);
        for (std::size_t p = 0;; ++p) {
            if (p == raw.size() || IsNameEnd(raw[p])) {
                if (p == text.size())
                    return i;
                break;
            }
            if (p == text.size() || FoldAscii(raw[p]) != FoldAscii(text[p]))
                break;
        }
    }
    return std::nullopt;
}

} // namespace XqCore::EnumDetail
