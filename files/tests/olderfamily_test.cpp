// A one-sheet book saved in the older family and opened again looks as it
// did: the same row heights, column widths, default font, formats,
// alignment, protection, names, cell pointer and settings as the same book
// saved in the current family.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/paint/geometry.h"
#include "files/records/views.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/rowheights.h"
#include "model/attrs/stylepool.h"
#include "model/numbers/intl.h"
#include "model/recalc/recalc.h"

namespace {

using wstest::At;

// What a user sees of a file's one sheet, line by line, so that a
// difference names itself.
std::vector<std::string> Look(FileId n) {
    const int s = FileFirstSheet(n);
    std::vector<std::string> out;
    auto line = [&](const std::string& what, long value) { out.push_back(what + " " + std::to_string(value)); };
    for (int row : {0, 1, 5, 8191}) line("row height " + std::to_string(row), RowHeight(s, row));
    line("default row height", SheetDefaultRowHeight(s));
    line("default font", SheetDefaultFontId(s));
    line("default font attributes", SheetDefaultFontAttrs(s));
    line("default format and protection", static_cast<long>(SheetAttrDefault(s)));
    line("label prefix", SheetLabelPrefix(s));
    for (const std::string& t : wstest::Sheets(n)) out.push_back("columns " + t);
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 4; ++r)
            line("format byte " + std::to_string(c) + ":" + std::to_string(r),
                 static_cast<long>(CellAttrWordGet(At(c, r, s)) & 0xFF));
    for (const auto& [where, what] : wstest::Cells(n, 14)) out.push_back("cell " + where + " " + what);
    for (const auto& [name, range] : wstest::Names(n, false)) out.push_back("name " + name + " " + range);
    ViewRecordFields v;
    if (WsSheetViewFieldsGet(0, s, &v)) {
        line("pointer column", v.pointerColumn);
        line("pointer row", v.pointerRow);
        line("left column", v.leftColumn);
        line("top row", v.topRow);
        line("title columns", v.titleColumns);
        line("title rows", v.titleRows);
        line("first title column", v.firstTitleColumn);
        line("first title row", v.firstTitleRow);
    }
    line("automatic recalculation", RecalcIsAutomatic());
    line("recalculation order", RecalcGetOrder());
    line("iterations", RecalcGetIterations());
    return out;
}

// The lines of one description missing from the other ("-") and the
// lines only the other has ("+"): empty when both describe the same.
std::string Differences(const std::vector<std::string>& want, const std::vector<std::string>& got) {
    std::string out;
    for (const std::string& l : want)
        if (std::find(got.begin(), got.end(), l) == got.end()) out += "- " + l + "\n";
    for (const std::string& l : got)
        if (std::find(want.begin(), want.end(), l) == want.end()) out += "+ " + l + "\n";
    return out;
}

class OlderFamily : public wstest::WorkbookTest {
protected:
    // Fills the only file, saves it under `name` (the family can hold all
    // of it: no warning), opens it again with the settings of a fresh
    // session and describes it.
    std::vector<std::string> RoundTrip(void (*fill)(), const char* name) {
        EXPECT_EQ(WorksheetEraseAll(), 0);
        fill();
        uint16_t warning = 0;
        DocSaveOptions options;
        options.warning = &warning;
        EXPECT_EQ(DocSaveFile(OnlyFile(), name, options), 0);
        EXPECT_EQ(warning, 0);
        EXPECT_EQ(WorksheetEraseAll(), 0);
        RecalcSetAutomatic(true);
        RecalcSetOrder(kRecalcNatural);
        RecalcSetIterations(1);
        FileId n = -1;
        EXPECT_EQ(DocOpenFile(name, nullptr, &n), 0);
        return n < 0 ? std::vector<std::string>{} : Look(n);
    }
};

void Plain() { wstest::Enter(At(0, 0), "1"); }

// Everything the older family holds of a sheet's look.
void Dressed() {
    wstest::Enter(At(0, 0), "1234.5");
    wstest::Enter(At(0, 1), "0.25");
    wstest::Enter(At(0, 2), "-7");
    wstest::Enter(At(0, 3), "+A1*2");
    ASSERT_EQ(CellAttrSet(At(0, 0), 0x02), 0);   // fixed, 2 decimals
    ASSERT_EQ(CellAttrSet(At(0, 1), 0x31), 0);   // percent, 1 decimal
    ASSERT_EQ(CellAttrSet(At(0, 2), 0x40), 0);   // comma, no decimals
    ASSERT_EQ(CellAttrSet(At(0, 3), 0x92), 0);   // fixed, 2 decimals, unprotected
    ASSERT_EQ(CellAttrSet(At(5, 3), 0x12), 0);   // a formatted empty cell
    wstest::Enter(At(2, 0), "99");
    ASSERT_EQ(CellAttrSet(At(2, 0), 0x22), 0);   // currency, 2 decimals
    {
        // Its style names the default currency, which the family implies.
        uint8_t rec[kStyleRecordSize] = {};
        uint8_t keep[kStyleRecordSize] = {};
        rec[12] = static_cast<uint8_t>(IntlDefaultCurrency());
        ASSERT_EQ(RangeSetStyle(RangeMake(At(2, 0), At(2, 0)), rec, keep), 0);
        ASSERT_NE(AttrStyleIndex(CellAttrWordGet(At(2, 0))), 0);
    }
    ASSERT_EQ(CellStoreText(At(1, 0), "left", '\''), 0);
    ASSERT_EQ(CellStoreText(At(1, 1), "right", '"'), 0);
    ASSERT_EQ(CellStoreText(At(1, 2), "centre", '^'), 0);
    ASSERT_EQ(CellStoreText(At(1, 3), "-", '\\'), 0);
    ASSERT_EQ(CellStoreText(At(1, 4), "not printed", '|'), 0);
    ASSERT_EQ(SheetDefaultSet(0, kAttrFormatMask, 0x01), 0);
    ASSERT_EQ(SheetLabelPrefixSet(0, '^'), 0);
    ASSERT_EQ(SheetProtectSet(0, true), 0);
    ASSERT_EQ(ColDefaultWidthSet(0, 12), 0);
    ASSERT_EQ(ColWidthSet(0, 0, 1, 1, 20), 0);
    ASSERT_EQ(ColHide(0, 0, 3, 3), 0);
    ASSERT_EQ(RangeNameAssign("TOTAL", At(0, 0), At(0, 2), 0), 0);
    ASSERT_EQ(RangeNameAssign("ONE", At(1, 1), At(1, 1), 0), 0);
    ViewRecordFields v;
    v.pointerColumn = 2;
    v.pointerRow = 40;
    v.leftColumn = 1;
    v.topRow = 30;
    v.titleColumns = 1;
    v.titleRows = 2;
    v.firstTitleColumn = 0;
    v.firstTitleRow = 0;
    ASSERT_EQ(WsSheetViewFieldsSet(0, 0, v), 0);
    RecalcSetAutomatic(false);
    RecalcSetOrder(kRecalcColumnWise);
    RecalcSetIterations(7);
    RecalcIfNeeded(true);
}

TEST_F(OlderFamily, ANewSheetKeepsItsRowHeightThroughEitherFamily) {
    Plain();
    auto fresh = Look(OnlyFile());
    EXPECT_EQ(RowHeight(FileFirstSheet(OnlyFile()), 0), 14);
    EXPECT_EQ(Differences(fresh, RoundTrip(Plain, "D:\\PLAIN.CW4")), "");
    EXPECT_EQ(Differences(fresh, RoundTrip(Plain, "D:\\PLAIN.CW1")), "");
}

TEST_F(OlderFamily, ADressedSheetLooksTheSameAsInTheCurrentFamily) {
    EXPECT_EQ(WorksheetEraseAll(), 0);
    // Protection and formats give the sheet defaults of its own: its rows
    // must stay as high as a new sheet's.
    const std::string newRows = "row height 0 " + std::to_string(RowHeight(0, 0));
    Dressed();
    auto before = Look(OnlyFile());
    EXPECT_NE(std::find(before.begin(), before.end(), newRows), before.end());
    auto current = RoundTrip(Dressed, "D:\\DRESSED.CW4");
    auto older = RoundTrip(Dressed, "D:\\DRESSED.CW1");
    EXPECT_EQ(Differences(before, current), "");
    EXPECT_EQ(Differences(current, older), "");
}

// What the family has no record for is left out, and the save says so.
TEST_F(OlderFamily, WhatTheFamilyCannotHoldIsLeftOutWithAWarning) {
    struct Case {
        const char* what;
        void (*fill)();
    } cases[] = {
        {"a zero label", [] { ASSERT_EQ(SheetAttrTextSet(0, "'zero"), 0); }},
        {"a row height of its own", [] { ASSERT_EQ(RowHeightSet(0, 2, 30, 20), 0); }},
        {"a cell with a font", [] {
             uint8_t rec[kStyleRecordSize] = {};
             uint8_t keep[kStyleRecordSize] = {};
             rec[0] = kFontIdBold;
             ASSERT_EQ(RangeSetStyle(RangeMake(At(0, 0), At(0, 0)), rec, keep), 0);
         }},
        {"a default font", [] { ASSERT_EQ(SheetDefaultStyleSet(0, 16, 2), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        Enter(At(0, 0), "1");
        c.fill();
        uint16_t warning = 0;
        DocSaveOptions options;
        options.warning = &warning;
        ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\LOST.CW1", options), 0);
        EXPECT_EQ(warning, kErrSaveDropped);
    }
}

}  // namespace
