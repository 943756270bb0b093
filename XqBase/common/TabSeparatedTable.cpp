/*
 * Reads tab-separated text in one pass into a flat list of cells, row after row. The first line
 * fixes the column count; after that a tab ends each cell but the last of a row, which a line
 * break or the end of the text ends.
 */
#include "XqBase/common/TabSeparatedTable.h"

namespace Util {

namespace {

bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

} // namespace

TabSeparatedTable::TabSeparatedTable(std::string_view text)
{
    if (auto table = Parse(text))
        *this = std::move(*table);
}

std::optional<TabSeparatedTable> TabSeparatedTable::Parse(std::string_view text)
{
    TabSeparatedTable table;
    const std::size_t n = text.size();
    // An empty text is well formed and gives a table without rows or columns.
    if (n == 0)
        return table;
    std::size_t firstBreak = 0;
    while (firstBreak < n && !IsLineBreak(text[firstBreak]))
        ++firstBreak;
    unsigned int columns = 1;
    for (std::size_t i = 0; i < firstBreak; ++i)
        columns += text[i] == '\t';
    table.m_columns = columns;

    std::size_t pos = 0;
    unsigned int cell = 1;
    while (pos < n) {
        if (cell < columns) {
            // The search for the tab runs past line ends.
            const std::size_t tab = text.find('\t', pos);
            if (tab == std::string_view::npos)
                return std::nullopt;
            table.m_cells.emplace_back(text.substr(pos, tab - pos));
            pos = tab + 1;
            ++cell;
            if (pos >= n)
                return std::nullopt; // the text ends inside a row
            continue;
        }
        // Only line breaks end the last cell, so surplus tabs stay inside it.
        std::size_t end = pos;
        while (end < n && !IsLineBreak(text[end]))
            ++end;
        table.m_cells.emplace_back(text.substr(pos, end - pos));
        pos = end;
        // Takes a whole run of line breaks at once, so CR LF pairs and blank lines add no rows.
        while (pos < n && IsLineBreak(text[pos]))
            ++pos;
        // A row is counted once all its cells are stored, which keeps m_cells at rows times
        // columns, as Row() relies on.
        ++table.m_rows;
        cell = 1;
    }
    return table;
}

} // namespace Util
