#include "XqBase/common/TabSeparatedTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace TabSeparatedTableTests {

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::optional<Rows> Read(std::string_view text)
{
    const auto table = Util::TabSeparatedTable::Parse(text);
    if (!table)
        return std::nullopt;
    Rows rows;
    for (unsigned int r = 0; r < table->RowCount(); ++r) {
        std::vector<std::string> cells;
        for (const auto& cell : table->Row(r))
            cells.push_back(cell.StdString());
        EXPECT_EQ(cells.size(), table->ColumnCount());
        rows.push_back(cells);
    }
    return rows;
}

} // namespace

TEST(TabSeparatedTable, ParseTable)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<Rows> rows;
    };
    const Case cases[] = {
        {"empty", "", Rows{}},
        {"one line", "a\tb\tc", Rows{{"a", "b", "c"}}},
        {"final line without break", "a\tb\nc\td", Rows{{"a", "b"}, {"c", "d"}}},
        {"final break adds no row", "a\tb\nc\td\n", Rows{{"a", "b"}, {"c", "d"}}},
        {"blank lines and CR LF", "a\tb\r\n\r\n\nc\td\r\n", Rows{{"a", "b"}, {"c", "d"}}},
        {"extra tabs stay in the last cell", "a\tb\nc\td\te\n", Rows{{"a", "b"}, {"c", "d\te"}}},
        {"missing cells come from the next line", "a\tb\tc\nd\ne\tf\ng\th\ti\n",
         Rows{{"a", "b", "c"}, {"d\ne", "f\ng", "h\ti"}}},
        {"no further tab", "a\tb\nc\nd\n", std::nullopt},
        {"ends with a tab", "a\tb\nc\t", std::nullopt},
        {"leading break gives one column", "\nx\ty\nz", Rows{{""}, {"x\ty"}, {"z"}}},
        {"empty cells", "a\t\tb\n\t\t\n", Rows{{"a", "", "b"}, {"", "", ""}}},
        {"bytes copied as they are", " a \t\"b\"\\n", Rows{{" a ", "\"b\"\\n"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text), c.rows) << c.name;
}

TEST(TabSeparatedTable, ConstructorGivesEmptyTableOnError)
{
    const Util::TabSeparatedTable good("k\tv\nx\ty\n");
    EXPECT_EQ(good.RowCount(), 2u);
    EXPECT_EQ(good.ColumnCount(), 2u);
    EXPECT_EQ(good.Row(1)[1].StdString(), "y");
    const Util::TabSeparatedTable bad("k\tv\nx\n");
    EXPECT_EQ(bad.RowCount(), 0u);
    EXPECT_EQ(bad.ColumnCount(), 0u);
}

} // namespace TabSeparatedTableTests
