// The data commands' kept ranges are names of the file: they are written
// with it and come back when it is opened again.
#include <gtest/gtest.h>

#include <string>

#include "files/tests/workbook_fixture.h"
#include "model/analysis/common.h"
#include "model/analysis/fillcmd.h"
#include "model/analysis/regressioncmd.h"
#include "model/analysis/sortcmd.h"
#include "model/analysis/whatif_labeled.h"

namespace {

using wstest::At;

// Sheets are printed from 0 and rows from 1, so At(0, 1) to At(2, 9) reads "0:A2..0:C10". A column
// is one character counted from 'A', which suits columns up to Z.
std::string Text(const RangeRecord& r) {
    if (!RangeIsSet(r)) return "none";
    RangeRecord o = RangeOrdered(r);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d:%c%d..%d:%c%d", AddrSheet(o.start), 'A' + AddrColumn(o.start),
                  AddrRow(o.start) + 1, AddrSheet(o.end), 'A' + AddrColumn(o.end), AddrRow(o.end) + 1);
    return buf;
}

class SettingsFileTest : public wstest::WorkbookTest {};

TEST_F(SettingsFileTest, SettingsComeBackWithTheFile) {
    ASSERT_EQ(WorksheetEraseAll(), 0);
    Enter(At(0, 0), "1");
    RangeRecord data = RangeMake(At(0, 1), At(2, 9)), fill = RangeMake(At(4, 0), At(4, 5));
    RangeRecord x = RangeMake(At(0, 1), At(1, 9)), out = RangeMake(At(6, 0), At(6, 0));
    RangeRecord down = RangeMake(At(1, 11), At(2, 14));
    ASSERT_EQ(SortSetDataRange(&data, false), 0);
    ASSERT_EQ(SortSetKey(2, RangeMake(At(1, 1), At(1, 1)), SortDescendingLetter()), 0);
    ASSERT_EQ(FillSetSettings(&fill, nullptr, nullptr, nullptr, nullptr, false), 0);
    // Y is passed as null and the intercept as -1 because neither is being set; Y must still read
    // "none" after the reload.
    ASSERT_EQ(RegressionSet(&x, nullptr, &out, -1, false), 0);
    ASSERT_EQ(WhatIfLabeledSetRanges(nullptr, nullptr, &down, nullptr, nullptr), 0);
    // Input names carry bytes above 0x7F: they must come back as they went.
    ASSERT_EQ(WhatIfLabeledSetInput(kVarDown, 1, RangeMake(At(7, 7), At(7, 7))), 0);

    // Everything below is read from the reopened file, so a negative id ends the test here.
    FileId n = SaveAndReopen("D:\\KEPT.CW4");
    ASSERT_GE(n, 0);
    RangeRecord got;
    EXPECT_TRUE(SortGetDataRange(&got));
    EXPECT_EQ(Text(got), "0:A2..0:C10");
    EXPECT_EQ(Text(FillGetSettings().range), "0:E1..0:E6");
    EXPECT_EQ(Text(RegressionGet().x), "0:A2..0:B10");
    EXPECT_EQ(Text(RegressionGet().output), "0:G1..0:G1");
    EXPECT_EQ(Text(RegressionGet().y), "none");
    // The range is B12..C15, and each of its two columns counts as one variable.
    EXPECT_EQ(WhatIfLabeledVariableCount(kVarDown), 2);
    int kind = -1, index = -1;
    // C13 lies in the second column of that range, so the pick must give index 1, counted from 0,
    // together with the input cell H8 stored for it.
    ASSERT_EQ(WhatIfLabeledPickCell(RangeMake(At(2, 12), At(2, 12))), 0);
    ASSERT_TRUE(WhatIfLabeledPicked(&kind, &index, &got));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Text(got), "0:H8..0:H8");
}

}  // namespace
