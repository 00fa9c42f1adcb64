// Format commands with undo, the automatic format of typed numbers, sheet
// settings, the shared default of new sheets, row heights and attribute
// moves.
#include <cstring>

#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "core/text/country.h"
#include "model/attrs/fmtcmds.h"
#include "model/attrs/rowheights.h"
#include "model/attrs/tests/attrtest.h"
#include "testsupport/folding_driver.h"

namespace {

using FmtCmdTest = AttrTest;

// Takes the column first, as AddrMake does, while CellStyleGet wants sheet, row, column, so the
// two are swapped here. Byte 12 of the style record holds the currency number, and 0 there means
// the style names none.
uint8_t CurrencyOf(int column, int row, int sheet = 0) {
    uint8_t rec[kStyleRecordSize];
    CellStyleGet(sheet, row, column, rec);
    return rec[12];
}

TEST_F(FmtCmdTest, PendingFormatsApplyToRangesAndUndo) {
    // Currency 28 on A1..B2, then Percent 2 over A1..C3.
    PendingCurrencySet(28);
    // The decimals go into the low four bits of the format chosen just before, so the format has
    // to be set first: Currency 0x20 with 2 gives 0x22, and further down Percent 0x30 gives 0x32.
    PendingFormatDecimals(2);
    ASSERT_EQ(RangeApplyPendingFormat(Range(0, 0, 1, 1)), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(1, 1, 0)) & 0x7F, 0x22u);
    EXPECT_EQ(CurrencyOf(1, 1), 28);
    // C3 lies outside the first range and starts with bit 12 set, so the loop below has a cell on
    // which the clearing of that bit can be seen.
    ASSERT_EQ(CellAttrSet(AddrMake(2, 2, 0), 0x10FF), kErrOk);
    PendingFormatSet(0x30);
    PendingFormatDecimals(2);
    ASSERT_EQ(RangeApplyPendingFormat(Range(0, 0, 2, 2)), kErrOk);
    for (int c = 0; c <= 2; ++c)
        for (int r = 0; r <= 2; ++r) {
            AttrWord w = CellAttrRawGet(AddrMake(c, r, 0));
            EXPECT_EQ(w & 0x7F, 0x32u);
            EXPECT_FALSE(w & kAttrBit12) << "format commands clear bit 12";
        }
    EXPECT_EQ(CurrencyOf(0, 0), 28) << "Percent keeps the currency style";
    // Fixed clears the currency byte; undo brings it back.
    PendingFormatSet(0x00);
    PendingFormatDecimals(1);
    ASSERT_EQ(RangeApplyPendingFormat(Range(0, 0, 1, 1)), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 0)) & 0x7F, 0x01u);
    EXPECT_EQ(CurrencyOf(0, 0), 0);
    // One undo takes back the last apply alone, the attribute word and the style byte together: A1
    // returns from 0x01 to Percent 0x32 and its currency from 0 to 28.
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 0)) & 0x7F, 0x32u);
    EXPECT_EQ(CurrencyOf(0, 0), 28);
}

// Applies one pending command at a time to a known word, to pin down which bits it may touch. The
// low seven bits hold the format, 0x80 protection, 0x100 negative and 0x200 parentheses.
TEST_F(FmtCmdTest, FormatCommandMasks) {
    struct Case {
        void (*set)();
        AttrWord before, after;
    };
    // In the first case 0x10FF keeps 0x80, loses bit 12 and takes 0x71 as its format, giving
    // 0x00F1. Reset also drops negative and parentheses but leaves protection, so 0x13F1 becomes
    // 0x00FF. The last case shows that a format alone keeps 0x300.
    const Case cases[] = {
        {[] { PendingFormatSet(0x71); }, 0x10FF, 0x00F1},
        {[] { PendingFormatReset(); }, 0x13F1, 0x00FF},
        {[] { PendingNegativeSet(true); }, 0x10FF, 0x01FF},
        {[] { PendingParensSet(true); }, 0x00FF, 0x02FF},
        {[] { PendingProtectSet(false); }, 0x10FF, 0x007F},
        {[] { PendingFormatSet(0x7E); }, 0x0312, 0x037E},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(CellAttrSet(AddrMake(4, 4, 1), c.before), kErrOk);
        // A setter replaces the pending command of the case before: parentheses give 0x02FF,
        // without the 0x100 that the negative case had asked for.
        c.set();
        ASSERT_EQ(RangeApplyPendingFormat(Range(4, 4, 4, 4, 1)), kErrOk);
        EXPECT_EQ(CellAttrRawGet(AddrMake(4, 4, 1)), c.after) << std::hex << c.before;
    }
    PendingCurrencySet(14);
    PendingFormatDecimals(2);
    // Works on a bare word with no cell behind it. Here the currency travels in the top byte: 14
    // goes there, 0xAA and bit 0x100 stay, and format 0x71 becomes 0x22.
    EXPECT_EQ(PendingFormatApplyWord(0x00AA0171), (14u << 24) | 0x00AA0122);
}

TEST_F(FmtCmdTest, TypedNumbersGiveAutomaticCellsTheirFormat) {
    // 0xFE is the automatic format 0x7E plus the protection bit. A cell in this state takes over
    // the format recognised in what is typed.
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 0), 0xFE), kErrOk);
    ASSERT_EQ(CellAutoFormat(100, 0x30, AddrMake(0, 0, 0)), kErrOk);   // 5%
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 0)) & 0x7F, 0x30u);
    ASSERT_EQ(CellAttrSet(AddrMake(1, 0, 0), 0xFE), kErrOk);
    // A plain number also ends the automatic state: the cell moves from 0x7E to 0x7F and from then
    // on follows its sheet's default.
    ASSERT_EQ(CellAutoFormat(100, 0x7F, AddrMake(1, 0, 0)), kErrOk);   // 7
    EXPECT_EQ(CellAttrRawGet(AddrMake(1, 0, 0)) & 0x7F, 0x7Fu);
    // A currency typed: Currency with the recognised currency and decimals.
    ASSERT_EQ(CellAttrSet(AddrMake(2, 0, 0), 0xFE), kErrOk);
    ASSERT_EQ(CellAutoFormat(14, 0x22, AddrMake(2, 0, 0)), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(2, 0, 0)) & 0x7F, 0x22u);
    EXPECT_EQ(CurrencyOf(2, 0), 14);
    // Cells with their own format keep it; code 0x7F follows the sheet default.
    ASSERT_EQ(CellAutoFormat(100, 0x30, AddrMake(3, 0, 0)), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(3, 0, 0)), kAttrInitial);
    // With the sheet default now automatic, the same untouched cell counts as automatic through
    // it, and the next typed format is written into the cell itself.
    ASSERT_EQ(SheetDefaultSet(0, 0x7F, 0x7E), kErrOk);
    ASSERT_EQ(CellAutoFormat(100, 0x41, AddrMake(3, 0, 0)), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(3, 0, 0)) & 0x7F, 0x41u);
}

TEST_F(FmtCmdTest, SheetWideSettings) {
    PendingFormatSet(0x42);
    // The argument is the sheet. The format comes from the pending command set just before and
    // becomes the default of that sheet.
    ASSERT_EQ(GlobalFormatSet(1), kErrOk);
    EXPECT_EQ(SheetAttrDefault(1) & 0x7F, 0x42u);
    struct Case {
        const char* typed;
        const char* stored;
    };
    // A zero label is stored with a label prefix. Text that starts with none gets a quotation mark
    // in front, while a leading apostrophe, caret or backslash is kept as typed.
    const Case cases[] = {{"null", "\"null"}, {"'left", "'left"}, {"^mid", "^mid"}, {"\\-", "\\-"}};
    char buf[600];
    for (const Case& c : cases) {
        ASSERT_EQ(GlobalZeroLabelSet(1, c.typed), kErrOk);
        GlobalZeroLabelGet(1, buf, sizeof buf);
        EXPECT_STREQ(buf, c.stored);
    }
    // Blank zeros are stored as a label with a prefix and no text, hence length 1. Switching the
    // label off leaves length 0, so the two states can be told apart.
    ASSERT_EQ(GlobalZeroBlank(1), kErrOk);
    GlobalZeroLabelGet(1, buf, sizeof buf);
    EXPECT_STREQ(buf, "\"");
    EXPECT_EQ(GlobalZeroLabelGet(1, nullptr, 0), 1) << "without a buffer only the length";
    ASSERT_EQ(GlobalZeroOff(1), kErrOk);
    EXPECT_EQ(GlobalZeroLabelGet(1, buf, sizeof buf), 0);
    EXPECT_EQ(GlobalZeroLabelGet(1, nullptr, 0), 0);
    ASSERT_EQ(GlobalNegativeSet(true), kErrOk);
    EXPECT_EQ(+IntlBlockCur.negative, 1);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(+IntlBlockCur.negative, 0);
    // The lock belongs to the file, so locking file 0 also refuses changes to its sheet 1.
    FileSetLocked(0, true);
    EXPECT_EQ(GlobalFormatSet(1), kErrFileSealed);
    EXPECT_EQ(GlobalZeroOff(1), kErrFileSealed);
    FileSetLocked(0, false);
}

TEST_F(FmtCmdTest, TheSharedDefaultChangesOnlyNewSheets) {
    DefaultSheetFormatSet(0x7F, 0x40, 0, 0, false);
    EXPECT_EQ(DefaultSheetWord() & 0x7F, 0x40u);
    for (int s = 0; s <= 3; ++s) EXPECT_EQ(SheetAttrDefault(s) & 0x7F, 0x71u) << s;
    // Sheets 0 to 3 are in use and hold their own copy of the default, so they stay at 0x71. Sheet
    // 9 has none yet and reads the shared word, which makes the change visible there.
    EXPECT_EQ(SheetAttrDefault(9) & 0x7F, 0x40u) << "a sheet not yet in use";
    DefaultSheetFormatSet(0x7F, 0x10, 0, 0, true);
    EXPECT_EQ(SheetAttrDefault(0) & 0x7F, 0x71u);
    EXPECT_EQ(SheetAttrDefault(9) & 0x7F, 0x10u);
}

TEST_F(FmtCmdTest, RowHeights) {
    // A row without a height of its own reports 14, and so do a sheet that is not in use and a row
    // number as high as 9000.
    EXPECT_EQ(RowHeightGet(0, 5), 14);
    EXPECT_EQ(RowHeightGet(300, 5), 14);
    EXPECT_EQ(RowHeightGet(0, 9000), 14);
    // A tall row reports 255 and lowers its second value.
    AttrWord w[kColumns];
    for (AttrWord& x : w) x = kAttrInitial;
    ASSERT_EQ(RowAttrWordsSet(0, 7, w, RowHeader{300, 250, 2, 0}), kErrOk);
    // The low byte of the height word holds the height, so 300 is capped at 255. The 45 cut off
    // are taken from the second value as well, giving 205. The upper byte carries flags and is
    // masked away.
    EXPECT_EQ(RowHeightGet(0, 7) & 0xFF, 255);
    // RowHeightSecond takes no arguments and answers for the row last asked of RowHeightGet, so
    // that call must come directly before it.
    EXPECT_EQ(RowHeightSecond(), 250 - 45);
    // Setting the word a row already has records nothing.
    UndoBeginCommand();
    // The second height is what remains of the height below the last argument: 20 - 16 = 4.
    ASSERT_EQ(RowHeightSet(0, 9, 20, 16), kErrOk);
    EXPECT_EQ(RowHeightGet(0, 9), 20);
    EXPECT_EQ(RowHeightSecond(), 4);
    // An unchanged head after the repeated call shows that no undo entry was added. The single
    // undo below therefore reaches the real change and brings row 9 back to 14.
    void* head = UndoHead();
    ASSERT_EQ(RowHeightSet(0, 9, 20, 16), kErrOk);
    EXPECT_EQ(UndoHead(), head);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(RowHeightGet(0, 9), 14);
    // Flags travel in the height word.
    ASSERT_EQ(RowsHeightWordSet(Range(0, 3, 0, 4, 2), 0xF018), kErrOk);
    EXPECT_EQ(RowHeightGet(2, 4), 0xF018);
    EXPECT_EQ(AttrRowHeader(AttrRowRecord(2, 3)).flags, 0x1C);
    FileSetLocked(0, true);
    // The refusal is also pushed on the error stack. Its depth is saved here and put back below,
    // so the expected error does not stay behind.
    uint16_t reported = g_errStack.count;
    EXPECT_EQ(RowHeightSet(0, 1, 30, 20), kErrFileSealed);
    ASSERT_EQ(g_errStack.count, reported + 1) << "shown in the error box";
    EXPECT_EQ(g_errStack.codes[reported], kErrFileSealed);
    g_errStack.count = reported;
    FileSetLocked(0, false);
}

TEST_F(FmtCmdTest, RowHeightsOfRangesAndRedrawnRows) {
    ASSERT_EQ(RowHeightSet(0, 4, 20, 16), kErrOk);
    // Forgets the redraw left by setting row 4, so that the box read below comes from
    // RowsHeightSet alone.
    ChangedMapClear();
    ASSERT_EQ(RowsHeightSet(Range(2, 3, 5, 4), 30), kErrOk);
    for (int row : {3, 4}) {
        EXPECT_EQ(RowRecordGet(0, row).height, 30) << row;
        EXPECT_EQ(RowRecordGet(0, row).flags & 2, 2) << row;
    }
    EXPECT_EQ(RowRecordGet(0, 4).height2, 4) << "only the height changes";
    // The row just below the range still has no stored height, which its record shows as 0xFFFF.
    // RowHeightGet turns such a row into the standard 14.
    EXPECT_EQ(RowRecordGet(0, 5).height, 0xFFFF);
    CellBox box = ChangedMapBox(0);
    EXPECT_EQ(box.firstColumn, 0);
    EXPECT_EQ(box.lastColumn, kColumns - 1) << "whole rows are redrawn";
    EXPECT_EQ(box.firstRow, 3);
    EXPECT_EQ(box.lastRow, 4);
    // A refresh changes nothing but draws the rows again.
    ChangedMapClear();
    RowHeader before = RowRecordGet(0, 4);
    ASSERT_EQ(RowsRefresh(Range(0, 9, 0, 9)), kErrOk);
    EXPECT_EQ(RowRecordGet(0, 4), before);
    EXPECT_EQ(ChangedMapBox(0).firstRow, 9);
    // An empty range is refused as not a range; it does not pass as a refresh of nothing.
    EXPECT_EQ(RowsRefresh(RangeEmpty()), kErrNotARange);
    FileSetLocked(0, true);
    EXPECT_EQ(RowsHeightSet(Range(0, 3, 0, 3), 40), kErrFileSealed);
    FileSetLocked(0, false);
    EXPECT_EQ(RowRecordGet(300, 3), RowHeader{});
}

TEST_F(FmtCmdTest, ClearingStylesKeepsTheFormat) {
    uint8_t rec[kStyleRecordSize] = {};
    uint8_t keep[kStyleRecordSize] = {};
    rec[12] = 9;
    ASSERT_EQ(RangeSetStyle(Range(1, 5, 2, 6), rec, keep), kErrOk);
    // The mask 0x7F limits the change to the format bits, so the style number given by
    // RangeSetStyle stays in the word.
    ASSERT_EQ(RangeSetAttr(Range(1, 5, 2, 6), 0x7F, 0x22), kErrOk);
    // Without a style in place at this point, the checks after the clearing would pass even if
    // RangeStylesClear did nothing.
    ASSERT_NE(AttrStyleIndex(CellAttrRawGet(AddrMake(1, 5, 0))), 0);
    ChangedMapClear();
    // Covers only the first of the two styled columns; the second one serves as the neighbour that
    // must keep currency 9.
    ASSERT_EQ(RangeStylesClear(Range(1, 5, 1, 6)), kErrOk);
    for (int row : {5, 6}) {
        AttrWord w = CellAttrRawGet(AddrMake(1, row, 0));
        EXPECT_EQ(w & 0x7F, 0x22u) << row;
        EXPECT_EQ(w & (kAttrStyleMask | kAttrStyleSet), 0u) << row;
        EXPECT_EQ(CurrencyOf(1, row), 0) << row;
        EXPECT_EQ(CurrencyOf(2, row), 9) << "outside the range";
    }
    // The borders of the old styles showed in the rows above and below.
    EXPECT_EQ(ChangedMapBox(0).firstRow, 4);
    EXPECT_EQ(ChangedMapBox(0).lastRow, 7);
    EXPECT_EQ(RangeStylesClear(RangeEmpty()), kErrNotARange);
}

TEST_F(FmtCmdTest, MovingRowsOverThemselvesKeepsThem) {
    // Each row gets its own number as its word, so a later check can tell which row a word came
    // from.
    for (int r = 10; r <= 20; ++r) ASSERT_EQ(CellAttrSet(AddrMake(1, r, 0), static_cast<AttrWord>(r)), kErrOk);
    // Source rows 10 to 20 and target rows 15 to 25 share rows 15 to 20. Copying in place from the
    // top down would overwrite those before they were read. Row 25 must end with 20, and the
    // vacated rows 10 to 14 fall back to the initial word.
    ASSERT_EQ(AttrMoveRange(AddrMake(0, 10, 0), AddrMake(255, 20, 0), AddrMake(0, 15, 0)), kErrOk);
    for (int r = 10; r <= 14; ++r) EXPECT_EQ(CellAttrRawGet(AddrMake(1, r, 0)), kAttrInitial) << r;
    for (int r = 15; r <= 25; ++r) EXPECT_EQ(CellAttrRawGet(AddrMake(1, r, 0)), static_cast<AttrWord>(r - 5)) << r;
    // Copy upward, overlapping, keeps the source.
    ASSERT_EQ(AttrCopyRows(AddrMake(1, 15, 0), AddrMake(1, 25, 0), AddrMake(1, 12, 0)), kErrOk);
    for (int r = 12; r <= 22; ++r) EXPECT_EQ(CellAttrRawGet(AddrMake(1, r, 0)), static_cast<AttrWord>(r - 2)) << r;
    EXPECT_EQ(CellAttrRawGet(AddrMake(1, 25, 0)), 20u);
}

TEST_F(FmtCmdTest, StylesFollowCopiesIntoOtherFiles) {
    FileId second = 0;
    ASSERT_EQ(FileListAppend(1, "B.CW4", &second), kErrOk);
    int other = FileFirstSheet(second);
    uint8_t rec[kStyleRecordSize] = {};
    uint8_t keep[kStyleRecordSize] = {};
    rec[5] = 3 << 2;   // centred
    ASSERT_EQ(RangeSetStyle(Range(0, 0, 0, 0), rec, keep), kErrOk);
    ASSERT_EQ(CellAttrCopy(AddrMake(4, 4, other), AddrMake(0, 0, 0), true), kErrOk);
    // The prefix is looked up with the word and sheet of the target, so the caret shows that the
    // centred style can be found from the second file too. A word without a style gives the
    // apostrophe.
    EXPECT_EQ(CellLabelPrefix(other, CellAttrRawGet(AddrMake(4, 4, other))), '^');
    EXPECT_EQ(CellLabelPrefix(0, kAttrInitial), '\'');
}

TEST_F(FmtCmdTest, SmallServices) {
    char name[16];
    ASSERT_EQ(FileNameNumbered(name, 7), kErrOk);
    EXPECT_STREQ(name, "FILE0007");
    // The number is padded to four digits; 10000 would need a fifth and is refused.
    EXPECT_EQ(FileNameNumbered(name, 10000), kErrNumberOutOfRange);
}

TEST_F(FmtCmdTest, SheetWideSettingsRepaintAndRefuseLockedFiles) {
    constexpr HWND kWindow = 0x51;
    ASSERT_EQ(ViewWindowRegister(kWindow, 0), kErrOk);
    struct Case {
        const char* what;
        ErrCode (*run)();
    };
    // The last two settings name no sheet, yet they must repaint the window and respect the lock
    // of file 0 like the others. The same table serves both passes.
    const Case cases[] = {
        {"format", [] { return GlobalFormatSet(0); }},
        {"label prefix", [] { return GlobalLabelPrefixSet(0, '^'); }},
        {"zero label", [] { return GlobalZeroLabelSet(0, "null"); }},
        {"zero off", [] { return GlobalZeroOff(0); }},
        {"negative", [] { return GlobalNegativeSet(true); }},
        {"currency string", [] { return GlobalCurrencyStringSet(true, "kr"); }},
    };
    // The first case sets the sheet default from the pending format, so one has to be chosen
    // before the loop.
    PendingFormatSet(0x41);
    for (const Case& c : cases) {
        int before = ViewInvalidateCount(kWindow);
        ASSERT_EQ(c.run(), kErrOk) << c.what;
        EXPECT_GT(ViewInvalidateCount(kWindow), before) << c.what;
    }
    FileSetLocked(0, true);
    for (const Case& c : cases) {
        int before = ViewInvalidateCount(kWindow);
        EXPECT_EQ(c.run(), kErrFileSealed) << c.what;
        // A refused setting must return before it invalidates anything, so the count has to stay
        // exactly the same.
        EXPECT_EQ(ViewInvalidateCount(kWindow), before) << c.what;
    }
    FileSetLocked(0, false);
}

TEST_F(FmtCmdTest, AMoveRedrawsTheCellsItLeaves) {
    struct Case {
        const char* what;
        int fromRow, toRow, toSheet;
    };
    // Each block is six rows high, so source and target do not overlap: rows 30 to 35 go to 50 to
    // 55, and rows 60 to 65 go to 40 to 45.
    const Case cases[] = {{"down", 30, 50, 0}, {"up", 60, 40, 0}, {"to another sheet", 30, 30, 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(CellAttrSet(AddrMake(2, c.fromRow, 0), 0x12), kErrOk) << c.what;
        ChangedMapClear();
        ASSERT_EQ(AttrMoveRange(AddrMake(2, c.fromRow, 0), AddrMake(3, c.fromRow + 5, 0), AddrMake(2, c.toRow, c.toSheet)),
                  kErrOk)
            << c.what;
        EXPECT_EQ(CellAttrRawGet(AddrMake(2, c.fromRow, 0)), kAttrInitial) << c.what;
        EXPECT_EQ(CellAttrRawGet(AddrMake(2, c.toRow, c.toSheet)), 0x12u) << c.what;
        CellBox box = ChangedMapBox(0);
        // These are bounds and not exact values, because a move within the sheet may widen the
        // same box to take in the target cells.
        EXPECT_LE(box.firstColumn, 2) << c.what;
        EXPECT_LE(box.firstRow, c.fromRow) << c.what;
        EXPECT_GE(box.lastRow, c.fromRow + 5) << c.what;
        // Clears the target again, so that the cases do not build on cells left by an earlier one.
        ASSERT_EQ(CellAttrSet(AddrMake(2, c.toRow, c.toSheet), kAttrInitial), kErrOk);
    }
}

TEST_F(FmtCmdTest, StylesCopiedIntoAnotherFileNameTheSameFontThere) {
    FileId second = 0;
    ASSERT_EQ(FileListAppend(1, "B.CW4", &second), kErrOk);
    int other = FileFirstSheet(second);
    // The target's table gets a font of its own first, at the number the
    // source uses for its 24-point Arial.
    auto font = [](int sheet, int size, const char* face) {
        // FmtFontFind takes no sheet and works on the one selected here. Without this call both
        // fonts would go into the same table.
        FmtSheetSelect(sheet);
        FmtFontDesc d;
        d.size = static_cast<int16_t>(size);
        std::strcpy(d.face, face);
        return FmtFontFind(&d, 0);
    };
    int big = font(0, 24, "Arial");
    ASSERT_GE(big, kFontBuiltinCount);
    // Both files now use the same number for different fonts. A copy that carried the number over
    // unchanged would show 9-point Courier New in the target, so the copy has to translate it.
    ASSERT_EQ(font(other, 9, "Courier New"), big);
    uint8_t rec[kStyleRecordSize] = {};
    uint8_t keep[kStyleRecordSize] = {};
    StyleFontIdSet(rec, static_cast<uint16_t>(big));
    ASSERT_EQ(RangeSetStyle(Range(0, 0, 0, 0), rec, keep), kErrOk);
    // Both copy modes have to translate the font, so each writes to a column of its own, 4 and 5.
    for (bool whole : {true, false}) {
        CellAddr target = AddrMake(whole ? 4 : 5, 4, other);
        ASSERT_EQ(CellAttrCopy(target, AddrMake(0, 0, 0), whole), kErrOk);
        uint8_t got[kStyleRecordSize];
        CellStyleGet(other, 4, AddrColumn(target), got);
        // The number is resolved in the second file's own table, since it means nothing outside
        // the file it belongs to.
        const FmtFontDesc* d = FmtFontEntryOf(FmtLayerOfFile(second), StyleFontId(got));
        ASSERT_NE(d, nullptr) << whole;
        EXPECT_EQ(d->size, 24) << whole;
        EXPECT_STREQ(d->face, "Arial") << whole;
    }
    // Moving cells carries the font the same way.
    ASSERT_EQ(AttrMoveRange(AddrMake(0, 0, 0), AddrMake(0, 0, 0), AddrMake(6, 4, other)), kErrOk);
    uint8_t moved[kStyleRecordSize];
    CellStyleGet(other, 4, 6, moved);
    EXPECT_EQ(FmtFontEntryOf(FmtLayerOfFile(second), StyleFontId(moved))->size, 24);
}

TEST_F(FmtCmdTest, EveryPendingFormatSetterSchedulesTheLinkRefresh) {
    const struct {
        const char* what;
        void (*set)();
    } setters[] = {
        {"format", [] { PendingFormatSet(0x30); }},  {"reset", [] { PendingFormatReset(); }},
        {"negative", [] { PendingNegativeSet(true); }}, {"parentheses", [] { PendingParensSet(false); }},
        {"protect", [] { PendingProtectSet(true); }},  {"currency", [] { PendingCurrencySet(3); }},
    };
    for (const auto& s : setters) {
        // Both flags are cleared before each setter, so a refresh scheduled by the previous one
        // cannot count for it.
        g_taskTable.flags[kTaskClipFormats] &= static_cast<uint16_t>(~(kTaskPending | kTaskReady));
        s.set();
        EXPECT_TRUE(g_taskTable.flags[kTaskClipFormats] & (kTaskPending | kTaskReady)) << s.what;
    }
    // Leaves no refresh scheduled by the last setter when the test ends.
    g_taskTable.flags[kTaskClipFormats] &= static_cast<uint16_t>(~(kTaskPending | kTaskReady));
}

// A country driver whose two-byte characters 0x0FA2 and 0x0FDE are wide
// forms of the quotation mark and the caret.
uint16_t WidePrefixFold(uint16_t code) {
    // The first byte of the character is the high half of the code, so the bytes 0F A2 arrive as
    // 0x0FA2. A result of 0 means that the character has no one-byte form.
    if (code == 0x0FA2) return '"';
    if (code == 0x0FDE) return '^';
    return 0;
}

TEST_F(FmtCmdTest, AZeroLabelBeginningWithAWidePrefixTakesTheOneBytePrefix) {
    ASSERT_EQ(testsupport::AttachFoldingDriver(WidePrefixFold), kErrOk);
    // In the first case the two bytes 0F A2 are replaced by one quotation mark. 0x0FB1 folds to 0,
    // so it counts as text: both bytes stay and a quotation mark goes in front.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"\x0f\xa2null", "\"null"},
        {"\x0f\xde" "x", "^x"},
        {"\x0f\xb1" "x", "\"\x0f\xb1" "x"},   // another two-byte character is text
    };
    char buf[600];
    for (const auto& c : cases) {
        ASSERT_EQ(GlobalZeroLabelSet(1, c.typed), kErrOk) << c.stored;
        GlobalZeroLabelGet(1, buf, sizeof buf);
        EXPECT_STREQ(buf, c.stored);
    }
    // Detached so that the folding does not outlast this test.
    CtyDetach();
}

TEST_F(FmtCmdTest, ARowLowerThanItsAscentKeepsASecondHeightAFileCanHold) {
    // The difference 5 - 11 is -6, which the stored second height cannot hold, so it stops at 0
    // while the height itself stays 5.
    ASSERT_EQ(RowHeightSet(0, 9, 5, 11), kErrOk);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(RowRecordGet(0, 9), (RowHeader{5, 0, 2, 0}));
    EXPECT_EQ(RowHeightGet(0, 9), 5);
    EXPECT_EQ(RowHeightSecond(), 0);
}

}  // namespace
