// Row flags, column widths fitted to their entries and the classic column
// and row commands, in the running program with its worksheet window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/undo/undo.h"
#include "display/select/selection.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/rowheights.h"
#include "model/attrs/stylepool.h"
#include "model/cells/entry.h"
#include "print/rowfit.h"
#include "testsupport/sheet_fixture.h"

namespace {

// Takes column, then row, then sheet, each counted from 0: At(1, 40) is the entry in row 41 of
// column B. The casts turn a negative argument into a huge unsigned number, so pass none.
CellAddr At(int column, int row, int sheet = 0) {
    return AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
}

class RowsAndColumns : public testsupport::SheetWindowTest {
protected:
    // A failed assertion or a skip in the base set-up only leaves that function, so its outcome is
    // tested here before a sheet is selected. The selection matters because the FmtRow and
    // FmtColumn commands below take no sheet argument, while the results are read back from sheet
    // 0.
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        FmtSheetSelect(0);
    }
    // A sum over a single column is that column's own width; a hidden column gives 0.
    static int Width(int column) { return ColWidthSum(0, column, 1); }
    // The rightmost dark pixel of a row of cells on the screen, -1 when none.
    int InkRight(int row) {
        // The row is measured from column 0 to the last column in the layout, so column 0 must be
        // in view. Ink of whichever cell lies furthest right decides, so a test that wants one
        // label's edge must leave the rest of the row empty.
        PaneLayout l = Layout();
        RECT first{0, 0, 0, 0}, last{0, 0, 0, 0};
        EXPECT_TRUE(PaneCellRect(l, 0, row, &first));
        EXPECT_TRUE(PaneCellRect(l, static_cast<int>(l.columns.back()), row, &last));
        RECT s = ToScreen(RECT{first.left, first.top, last.right, last.bottom});
        int right = -1;
        // The first and last pixel rows and the leftmost pixel column are left out, so dark pixels
        // on those edges don't count as text.
        for (int y = s.top + 1; y < s.bottom - 1; ++y)
            for (int x = s.left + 1; x < s.right; ++x)
                if (IsDark(HeadlessPixel(x, y))) right = std::max(right, x);
        return right;
    }
};

// The cases run in order on one row, each starting from the word the last one left. Bits inside
// the mask are replaced and the rest stay: 0x801E under 0x80FF writes the low byte 0x1E (30) and
// bit 0x8000. Adding 0x4000 after that gives 0xC01E with the height untouched.
TEST_F(RowsAndColumns, TheFlagsOfARowsHeightWordAreSetUnderTheirMask) {
    const uint16_t plain = RowHeightGet(0, 5);
    const struct {
        const char* what;
        uint16_t bits, mask, expect;
    } cases[] = {
        {"a page break before the row", 0x4000, 0x4000, static_cast<uint16_t>(plain | 0x4000)},
        {"and away again", 0, 0x4000, plain},
        {"an explicit height of 30", 0x801E, 0x80FF, static_cast<uint16_t>((plain & 0x7F00) | 0x801E)},
        {"the height left alone under a flag mask", 0x4000, 0x4000, static_cast<uint16_t>((plain & 0x3F00) | 0xC01E)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(FmtRowHeightFlagsSet(5, c.bits, c.mask), kErrOk);
        EXPECT_EQ(RowHeightGet(0, 5), c.expect);
    }
    EXPECT_TRUE(FmtSheetChangedTest(0));
    // Row numbers past either end are refused with an error instead of being wrapped or clipped.
    EXPECT_EQ(FmtRowHeightFlagsSet(8192, 0x4000, 0x4000), kErrNotARange);
    EXPECT_EQ(FmtRowHeightFlagsSet(-1, 0x4000, 0x4000), kErrNotARange);
}

TEST_F(RowsAndColumns, ARowFlagIsTakenBackWithUndo) {
    const uint16_t plain = RowHeightGet(0, 7);
    UndoBeginCommand();
    ASSERT_EQ(FmtRowHeightFlagsSet(7, 0x4000, 0x4000), kErrOk);
    Settle();
    ASSERT_EQ(RowHeightGet(0, 7), plain | 0x4000);
    ASSERT_EQ(UndoCommand(), kErrOk);
    Settle();
    // The whole word is compared, so undo has to bring back the height and the other flags too,
    // not just clear the break.
    EXPECT_EQ(RowHeightGet(0, 7), plain);
}

// The range covers rows 0 to 20, so the 29 characters in row 1 decide the width. The 42 characters
// in row 40 must not count until the measured rows are widened to 50.
TEST_F(RowsAndColumns, AFittedColumnIsTheNarrowestThatShowsItsWidestEntryWhole) {
    ASSERT_EQ(CellEnterTyped(At(1, 1), "'Kvartalsrapport for regionene"), 0);
    ASSERT_EQ(CellEnterTyped(At(1, 2), "'Kort"), 0);
    ASSERT_EQ(CellEnterTyped(At(1, 40), "'En enda lengre tekst langt nede i kolonnen"), 0);
    Settle();
    ASSERT_EQ(FmtFitColumnWidths(RangeMake(At(1, 0), At(1, 20)), true), kErrOk);
    Settle();
    const int width = Width(1);
    EXPECT_GT(width, 9);
    EXPECT_EQ(FmtColumnContentWidth(0, 1, 0, 20), width) << "the entry in row 41 lies outside the rows";
    EXPECT_GT(FmtColumnContentWidth(0, 1, 0, 50), width);
    // The label ends inside its column, within the last character.
    PaneLayout l = Layout();
    RECT b{0, 0, 0, 0};
    ASSERT_TRUE(PaneCellRect(l, 1, 1, &b));
    const RECT s = ToScreen(b);
    // Row 1 holds only this label, so the row's rightmost ink is the label's end. It must lie left
    // of the column's edge, but by no more than two character units, which catches a column fitted
    // too wide as well as one too narrow.
    const int right = InkRight(1);
    EXPECT_LT(right, s.right);
    EXPECT_GE(right, s.right - 2 * l.charUnit);
    EXPECT_TRUE(FmtColumnWidthChangedTest(1));
}

TEST_F(RowsAndColumns, ColumnsWithoutCountedEntriesKeepTheirWidth) {
    ASSERT_EQ(CellEnterTyped(At(3, 3), "'Ikke talt med"), 0);
    // Only the format bits are replaced; the rest of the cell's attribute word is kept.
    ASSERT_EQ(CellAttrSet(At(3, 3), static_cast<AttrWord>((CellAttrWordGet(At(3, 3)) & ~kAttrFormatMask) | 0x76)),
              kErrOk);
    EXPECT_EQ(FmtColumnContentWidth(0, 3, 0, kMaxRow), -1) << "the hidden format shows nothing";
    EXPECT_EQ(FmtColumnContentWidth(0, 4, 0, kMaxRow), -1) << "an empty column";
    ASSERT_EQ(FmtFitColumnWidths(RangeMake(At(3, 0), At(4, kMaxRow)), false), kErrOk);
    // The measure answers -1 for both columns. Fitting has to take that as nothing to fit and
    // leave the default width of 9, not use it as a width.
    EXPECT_EQ(Width(3), 9);
    EXPECT_EQ(Width(4), 9);
}

TEST_F(RowsAndColumns, RightAlignedAndCentredEntriesOfTheDefaultFormatsCountInCharacters) {
    uint8_t style[kStyleRecordSize] = {};
    // The alignment sits in byte 5 of the style record from bit 2 upwards. The same record is used
    // for both styles, with only that byte changed.
    style[5] = static_cast<uint8_t>(2 << 2);   // right
    uint16_t right = 0;
    ASSERT_EQ(StylePoolAdd(SheetStylePool(0), style, &right), kErrOk);
    style[5] = static_cast<uint8_t>(3 << 2);   // centred
    uint16_t centred = 0;
    ASSERT_EQ(StylePoolAdd(SheetStylePool(0), style, &centred), kErrOk);
    const struct {
        const char* typed;
        uint16_t style;
        // The leading apostrophe isn't counted: "Tolv tegn her" has 13 characters and so needs 14,
        // and "12345" needs 6.
        int chars;   // the length and one for the sign's place
    } cases[] = {
        {"'Tolv tegn her", right, 14},
        {"12345", right, 6},
        {"'Midten", centred, 7},
    };
    int row = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const CellAddr a = At(6, row);
        ASSERT_EQ(CellEnterTyped(a, c.typed), 0);
        AttrWord resolved = 0;
        int currency = 0;
        CellAttrResolve(a, &resolved, &currency);
        // The character count is expected for these two formats only, so the test stops if an
        // entry resolves to another one.
        ASSERT_TRUE((resolved & kAttrFormatMask) == 0x71 || (resolved & kAttrFormatMask) == 0x7E);
        ASSERT_EQ(CellAttrSet(a, AttrWithStyle(CellAttrWordGet(a), c.style)), kErrOk);
        // Just the case's own row is measured; otherwise the 14 of the first case would hide the
        // smaller results after it.
        EXPECT_EQ(FmtColumnContentWidth(0, 6, row, row), c.chars);
        ++row;
    }
}

// The steps build on each other: showing the column gives 15 only because the first step set it
// before the hiding. A width of 0 isn't the same as hiding, since it returns the column to the
// default 9.
TEST_F(RowsAndColumns, TheClassicColumnCommandsSetHideAndShowAColumn) {
    const struct {
        const char* what;
        ErrCode (*command)();
        int expect;
    } steps[] = {
        {"width 15", [] { return FmtColumnWidthSet(2, 15); }, 15},
        {"hidden", [] { return FmtColumnHide(2); }, 0},
        {"shown with the width it had", [] { return FmtColumnShow(2); }, 15},
        {"width 0 is the default again", [] { return FmtColumnWidthSet(2, 0); }, 9},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(s.command(), kErrOk);
        EXPECT_EQ(Width(2), s.expect);
    }
    EXPECT_TRUE(FmtColumnWidthChangedTest(2));
    // A caller that holds the redraw back keeps it held.
    ViewModeSuspend();
    ASSERT_EQ(FmtColumnWidthSet(2, 11), kErrOk);
    // The width command must leave the suspend flag as it found it: still set here, and clear
    // after the resume below.
    EXPECT_NE(ViewFlags() & kViewFlagSuspend, 0);
    ViewModeResume();
    ASSERT_EQ(FmtColumnWidthSet(2, 10), kErrOk);
    EXPECT_EQ(ViewFlags() & kViewFlagSuspend, 0);
    // One above the widest accepted value and one past the last column, 255, each with its own
    // error.
    EXPECT_EQ(FmtColumnWidthSet(2, 241), kErrNumberOutOfRange);
    EXPECT_EQ(FmtColumnWidthSet(256, 10), kErrNotARange);
}

TEST_F(RowsAndColumns, TheSelectionsCommandsReachEveryRangeOfIt) {
    SelListClear();
    // The two ranges are columns 1 to 2 with rows 2 to 4, and the single cell in column 5, row 9.
    // Column 3 and rows 1, 5 and 8 lie just outside them and show that a command doesn't spill
    // over into the gap.
    ASSERT_EQ(SelListAppend(RangeMake(At(1, 2), At(2, 4))), 1);
    ASSERT_EQ(SelListAppend(RangeMake(At(5, 9), At(5, 9))), 1);
    ASSERT_EQ(FmtSelColumnsWidth(12), kErrOk);
    EXPECT_EQ(Width(1), 12);
    EXPECT_EQ(Width(2), 12);
    EXPECT_EQ(Width(3), 9);
    EXPECT_EQ(Width(5), 12);
    ASSERT_EQ(FmtSelRowsFlags(0x4000, 0x4000), kErrOk);
    for (int row : {2, 3, 4, 9}) EXPECT_TRUE(RowHeightGet(0, row) & 0x4000) << row;
    for (int row : {1, 5, 8}) EXPECT_FALSE(RowHeightGet(0, row) & 0x4000) << row;
    ASSERT_EQ(FmtSelColumnsHide(), kErrOk);
    EXPECT_EQ(Width(1), 0);
    EXPECT_EQ(Width(5), 0);
    EXPECT_EQ(Width(3), 9);
}

}  // namespace
