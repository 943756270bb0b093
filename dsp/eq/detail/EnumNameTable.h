#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// The names of an enumeration from its one comma-separated table; each name ends at the first
// '=', blank, tab or newline. Built once (static initialisation); read-only afterwards, so any
// thread may read it; no allocation after construction.
namespace PlumblineDSP::detail {

class EnumNameTable {
public:
    explicit EnumNameTable(std::string_view table);

    std::size_t Size() const { return m_names.size(); }
    // Null outside the table.
    const char* Name(std::size_t index) const;
    // The index of a name, compared without regard to ASCII case.
    std::optional<std::size_t> FindNoCase(std::string_view name) const;

private:
    std::vector<char> m_text;
    std::vector<const char*> m_names;
};

} // namespace PlumblineDSP::detail
