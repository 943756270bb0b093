#pragma once

#include "XqBase/common/String.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Util {

// A rectangular table read from rows separated by line breaks and cells separated by tabs.
// The first line fixes the number of columns. Cells are copied byte for byte.
class TabSeparatedTable {
public:
    using String = XqCore::Private::String;

    TabSeparatedTable() = default;
    // A malformed text gives a table of 0 rows and 0 columns.
    explicit TabSeparatedTable(std::string_view text);

    // Empty when the text is malformed: a row runs out of tabs or the text ends inside a row.
    static std::optional<TabSeparatedTable> Parse(std::string_view text);

    unsigned int RowCount() const { return m_rows; }
    unsigned int ColumnCount() const { return m_columns; }
    // The cells of row r; r must be below RowCount().
    std::span<const String> Row(unsigned int r) const
    {
        return std::span<const String>(m_cells.data() + static_cast<std::size_t>(r) * m_columns, m_columns);
    }

private:
    unsigned int m_rows = 0;
    unsigned int m_columns = 0;
    std::vector<String> m_cells;
};

} // namespace Util
