// Clipboard text read back into fields: tabs separate fields, any line end
// (CR LF and LF CR counted once) a row, a form feed a sheet; a line end at
// the very end opens no empty row, and a field is cut to what a cell holds.
#include <gtest/gtest.h>

#include <string>

#include "exchange/clip/cliptext.h"

namespace {

TEST(ClipText, TextSplitsIntoSheetsRowsAndFields) {
    struct Case {
        std::string text;
        ClipTextGrid grid;
    } cases[] = {
        {"a\tb\r\nc", {{{"a", "b"}, {"c"}}}},
        {"a\tb\r\nc\r\n", {{{"a", "b"}, {"c"}}}},
        {"1\n\r2\r3\n4", {{{"1"}, {"2"}, {"3"}, {"4"}}}},
        {"\t\tx\r\n\r\ny", {{{"", "", "x"}, {""}, {"y"}}}},
        {"1\t2\r\n\f\r\n3\r\n", {{{"1", "2"}}, {{"3"}}}},
        {"1\f\r\n", {{{"1"}}}},
        {"", {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ClipTextGrid grid;
        ClipTextSplit(c.text, &grid);
        EXPECT_EQ(grid, c.grid);
    }
}

TEST(ClipText, TheExtentIsTheLargestSheetAndRow) {
    int rows = 0, columns = 0, sheets = 0;
    ClipTextExtent("a\r\nb\tc\td\r\n\f\r\n1\r\n2\r\n3", &rows, &columns, &sheets);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(sheets, 2);
}

TEST(ClipText, AFieldIsCutToWhatACellHolds) {
    ClipTextGrid grid;
    ClipTextSplit(std::string(700, 'x') + "\tz", &grid);
    ASSERT_EQ(grid.size(), 1u);
    ASSERT_EQ(grid[0].size(), 1u);
    ASSERT_EQ(grid[0][0].size(), 2u);
    EXPECT_EQ(grid[0][0][0].size(), kClipFieldMax);
    EXPECT_EQ(grid[0][0][1], "z");
}

}  // namespace
