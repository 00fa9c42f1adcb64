// Row heights fitted to the fonts of their cells: after a font change, after
// the pending format, with explicit heights, and taken back by undo.
#include <cstring>

#include "model/attrs/fmtcmds.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/rowheights.h"
#include "model/attrs/tests/attrtest.h"
#include "print/print.h"

namespace {

class RowFitTest : public AttrTest {
protected:
    void SetUp() override {
        AttrTest::SetUp();
        ASSERT_NE(FmtLayerOfFile(0), nullptr);
        AttrFontMeasureHookSet(StubMeasure);
    }
    static FontRequest SizeRequest(int size) {
        FontRequest req = FontRequestBoldItalic(-1, -1);
        req.mask.size = 0;
        req.value.size = static_cast<int16_t>(size);
        return req;
    }
    static RowHeader Header(int sheet, int row) { return AttrRowHeader(AttrRowRecord(sheet, row)); }
    static RangeRecord Rows(int first, int last, int s1 = 0, int s2 = -1) {
        return Range(0, first, kMaxColumn, last, s1, s2);
    }
    // A 24-point font on the cells, then the rows fitted (mode 1).
    static void Font24(const RangeRecord& cells) {
        ASSERT_EQ(RangeSetFont(cells, SizeRequest(24)), kErrOk);
        ASSERT_EQ(FmtFitRowHeights(cells, 0, 1), kErrOk);
    }
    static constexpr RowHeader kTall{48, 12, 2, 0};   // a 24-point line
};

TEST_F(RowFitTest, ATallFontMakesRowsTallerAndTheDefaultFontTakesItBack) {
    // Rows 2 and 3 share one row record: both are fitted.
    ViewRowLayoutClear();
    ASSERT_NO_FATAL_FAILURE(Font24(Range(1, 2, 1, 3)));
    EXPECT_EQ(Header(0, 2), kTall);
    EXPECT_EQ(Header(0, 3), kTall);
    EXPECT_EQ(RowHeightGet(0, 2), 48);
    EXPECT_EQ(Header(0, 4), RowHeader{}) << "rows outside the range";
    EXPECT_TRUE(ViewRowLayoutPending());

    // A second cell of the row in the default font changes nothing.
    ASSERT_EQ(CellAttrSet(AddrMake(5, 2, 0), 0x71), kErrOk);
    ASSERT_EQ(FmtFitRowHeights(Rows(2, 2), 0, 1), kErrOk);
    EXPECT_EQ(Header(0, 2), kTall);

    // Back to the default font: the rows have the default height again.
    ASSERT_EQ(RangeStyleFontClear(Range(1, 2, 1, 3)), kErrOk);
    ASSERT_EQ(FmtFitRowHeights(Range(1, 2, 1, 3), 0, 1), kErrOk);
    EXPECT_EQ(Header(0, 2), RowHeader{});
    EXPECT_EQ(AttrRowRecord(0, 3), AttrEmptyRowRecord());

    // A bold default font is a font of its own.
    ASSERT_EQ(RangeSetFont(Range(1, 2, 1, 2), FontRequestBoldItalic(1, -1)), kErrOk);
    ASSERT_EQ(FmtFitRowHeights(Rows(2, 2), 0, 1), kErrOk);
    EXPECT_EQ(Header(0, 2), (RowHeader{24, 6, 2, 0}));
}

TEST_F(RowFitTest, ExplicitHeightsStayUnlessEveryRowIsFitted) {
    struct Case {
        const char* what;
        uint16_t heightWord;   // set before the font, 0: none
        int mode;
        RowHeader want;
    } cases[] = {
        {"a fitted height follows the font", 0, 1, kTall},
        {"an explicit height stays", 30 | 0x8000, 1, {30, 0xFFFF, 0, 0}},
        {"mode 0 fits it all the same", 30 | 0x8000, 0, kTall},
        {"a height that follows the fonts is fitted", 30, 1, kTall},
    };
    int row = 10;
    for (const Case& c : cases) {
        ++row;
        if (c.heightWord) {
            ASSERT_EQ(RowsHeightWordSet(Rows(row, row), c.heightWord), kErrOk);
        }
        ASSERT_EQ(RangeSetFont(Range(0, row, 0, row), SizeRequest(24)), kErrOk);
        ASSERT_EQ(FmtFitRowHeights(Range(0, row, 0, row), 0, c.mode), kErrOk);
        EXPECT_EQ(Header(0, row), c.want) << c.what;
    }
}

TEST_F(RowFitTest, FlagsThatTheFontsDecide) {
    // Style flag 4 is carried in the header.
    uint8_t keep[kStyleRecordSize];
    std::memset(keep, 0xFF, sizeof keep);
    keep[6] = static_cast<uint8_t>(~0x10);
    uint8_t value[kStyleRecordSize] = {};
    value[6] = 0x10;
    ASSERT_EQ(RangeSetStyle(Range(2, 1, 2, 1), value, keep), kErrOk);
    ASSERT_NO_FATAL_FAILURE(Font24(Range(2, 1, 2, 1)));
    EXPECT_EQ(Header(0, 1), (RowHeader{48, 12, 6, 0}));
    // A font that cannot be measured keeps the height.
    ASSERT_EQ(RangeSetFont(Range(3, 1, 3, 1), SizeRequest(7)), kErrOk);
    ASSERT_EQ(FmtFitRowHeights(Rows(1, 1), 0, 1), kErrOk);
    EXPECT_EQ(Header(0, 1), (RowHeader{48, 0xFFFF, 6, 0}));
}

TEST_F(RowFitTest, RangesFlagsAndLockedFiles) {
    ASSERT_EQ(RangeSetFont(Range(1, 5, 1, 5, 0, 1), SizeRequest(24)), kErrOk);
    // With the flag only whole rows are fitted.
    ASSERT_EQ(FmtFitRowHeights(Range(1, 5, 1, 5, 0, 1), 1, 1), kErrOk);
    EXPECT_EQ(Header(0, 5), RowHeader{});
    FileSetLocked(0, true);
    EXPECT_EQ(FmtFitRowHeights(Rows(5, 5, 0, 1), 0, 1), kErrFileSealed);
    EXPECT_EQ(Header(1, 5), RowHeader{});
    FileSetLocked(0, false);
    EXPECT_EQ(FmtFitRowHeights(RangeEmpty(), 0, 1), kErrNotARange);
    // Every sheet of the range; a range of all rows.
    ASSERT_EQ(FmtFitRowHeights(Range(0, 0, kMaxColumn, kMaxRow, 0, 3), 1, 1), kErrOk);
    EXPECT_EQ(Header(0, 5), kTall);
    EXPECT_EQ(Header(1, 5), kTall);
    EXPECT_EQ(Header(1, 6), RowHeader{});
}

TEST_F(RowFitTest, ThePendingFormatFitsItsRowsAndUndoTakesItBack) {
    FmtSheetSelect(0);
    FmtFontDesc big;
    big.size = 24;
    std::strcpy(big.face, "Arial");
    int id = FmtFontFind(&big, 0);
    ASSERT_GE(id, 32);
    // General with a style part that names the 24-point font.
    PendingFormatSet(0x71);
    PendingFormat& p = g_pendingFormat;
    std::memset(p.styleKeep, 0xFF, sizeof p.styleKeep);
    std::memset(p.styleValue, 0, sizeof p.styleValue);
    p.styleKeep[0] = 0;
    p.styleKeep[1] = 0xF0;
    StyleFontIdSet(p.styleValue, static_cast<uint16_t>(id));
    p.stylePending = 1;
    ASSERT_EQ(RowsHeightWordSet(Rows(8, 8), 30 | 0x8000), kErrOk);
    uint16_t explicitWord = RowHeightGet(0, 8);
    uint16_t before = RowHeightGet(0, 7);
    ASSERT_EQ(RangeApplyPendingFormat(Range(1, 7, 2, 8)), kErrOk);
    EXPECT_EQ(Header(0, 7), kTall);
    EXPECT_EQ(RowHeightGet(0, 8), explicitWord) << "the explicit height stays";
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(RowHeightGet(0, 7), before);
    EXPECT_EQ(Header(0, 7), RowHeader{});
    EXPECT_EQ(CellAttrRawGet(AddrMake(1, 7, 0)), kAttrInitial);
}

TEST_F(RowFitTest, RowsOfTheDefaultHeightReportTheSheetsDefaultLine) {
    FmtSheetSelect(1);
    FmtFontDesc d;
    d.size = 24;
    std::strcpy(d.face, "Arial");
    int f24 = FmtFontFind(&d, 0);
    ASSERT_GE(f24, 0);
    ASSERT_EQ(SheetDefaultStyleSet(1, 16, f24), kErrOk);
    ASSERT_EQ(SheetDefaultRowHeight(1), 48);
    // A row without a record, one with flags only, and a row past the sheet.
    AttrWord w[kColumns];
    for (AttrWord& x : w) x = kAttrInitial;
    ASSERT_EQ(RowAttrWordsSet(1, 6, w, RowHeader{0xFFFF, 0xFFFF, 2, 7}), kErrOk);
    for (int row : {5, 6, 9000}) {
        EXPECT_EQ(RowHeightGet(1, row), 48) << row;
        EXPECT_EQ(RowHeightSecond(), 12) << row;
    }
    // An explicit height with the default second value.
    ASSERT_EQ(RowAttrWordsSet(1, 7, w, RowHeader{30, 0xFFFF, 2, 0}), kErrOk);
    EXPECT_EQ(RowHeightGet(1, 7), 30);
    EXPECT_EQ(RowHeightSecond(), 12);
}

}  // namespace
