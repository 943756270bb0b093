/*
 * Splits a comma-separated table into terminated names packed in one character buffer, then looks
 * them up by index or by name through pointers into that buffer. A name's index is its position in
 * the table; a number after '=' has no effect on it.
 */
#include "dsp/eq/detail/EnumNameTable.h"

#include <cstring>

namespace PlumblineDSP::detail {

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

EnumNameTable::EnumNameTable(std::string_view table)
{
    // Each entry keeps its own terminator inside m_text; offsets first, pointers once it is full.
    std::vector<std::size_t> starts;
    std::size_t pos = 0;
    while (pos < table.size()) {
        std::size_t end = table.find(',', pos);
        if (end == std::string_view::npos) {
            end = table.size();
        }
        std::string_view entry = table.substr(pos, end - pos);
        // A name has to follow its comma directly: the cut keeps what precedes the first
        // separator, so a leading blank leaves an empty name.
        const std::size_t cut = entry.find_first_of("= \t\n");
        if (cut != std::string_view::npos) {
            entry = entry.substr(0, cut);
        }
        starts.push_back(m_text.size());
        m_text.insert(m_text.end(), entry.begin(), entry.end());
        m_text.push_back('\0');
        // A trailing comma ends the loop here without adding an empty name.
        pos = end + 1;
    }
    for (std::size_t s : starts) {
        m_names.push_back(m_text.data() + s);
    }
}

const char* EnumNameTable::Name(std::size_t index) const
{
    return index < m_names.size() ? m_names[index] : nullptr;
}

std::optional<std::size_t> EnumNameTable::FindNoCase(std::string_view name) const
{
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        const char* candidate = m_names[i];
        const std::size_t length = std::strlen(candidate);
        if (length != name.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t c = 0; c < length && same; ++c) {
            same = Lower(candidate[c]) == Lower(name[c]);
        }
        if (same) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace PlumblineDSP::detail
