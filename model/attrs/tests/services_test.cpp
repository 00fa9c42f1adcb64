// Attribute services: property queries over a selection, border widths,
// row comparisons, format descriptions, clearing sheets and label alignment.
#include <algorithm>
#include <cstring>
#include <vector>

#include "model/attrs/layer.h"
#include "model/attrs/fmtcmds.h"
#include "model/attrs/services.h"
#include "model/attrs/tests/attrtest.h"
#include "model/cells/entry.h"

namespace {

using ServicesTest = AttrTest;

// Sets up attribute words, style records and labels in small ranges, then checks what the
// attribute services report about them or change in them. Style replaces part of one record byte:
// bits set in keepMask survive, value supplies the rest, and the other bytes are kept whole.
// Property queries carry their state in a RangePropertyQuery, where mode 1 starts a comparison and
// mode 2 continues it with the next range. The pending label prefix is shared by the alignment
// tests, which set it back to the apostrophe when they finish.
void Style(const RangeRecord& r, int byte, uint8_t value, uint8_t keepMask) {
    uint8_t rec[kStyleRecordSize] = {};
    uint8_t keep[kStyleRecordSize];
    std::memset(keep, 0xFF, sizeof keep);
    keep[byte] = keepMask;
    rec[byte] = value;
    ASSERT_EQ(RangeSetStyle(r, rec, keep), kErrOk);
}

TEST_F(ServicesTest, ItalicMixedBoldUniform) {
    Style(Range(0, 0, 3, 3), 0, 8, 0);          // built-in font 8: bold
    // A keep mask of 0 replaces byte 0 outright: columns 0 and 1 now hold 24, columns 2 and 3
    // still 8. Bit 8 is set in both halves and bit 16 in one, hence bold uniform and italic mixed.
    Style(Range(0, 0, 1, 3), 0, 8 | 16, 0);     // bold italic on half of it
    EXPECT_TRUE(Mixed(Range(0, 0, 3, 3), AttrProperty::Italic));
    EXPECT_FALSE(Mixed(Range(0, 0, 3, 3), AttrProperty::Bold));
    EXPECT_TRUE(Mixed(Range(0, 0, 3, 3), AttrProperty::BoldItalic));
    EXPECT_FALSE(Mixed(Range(2, 0, 3, 3), AttrProperty::Italic));
}

TEST_F(ServicesTest, ASelectionIsComparedAcrossItsRanges) {
    Style(Range(0, 0, 0, 0), 0, 16, 0);          // italic in A1
    Style(Range(5, 5, 5, 5), 0, 16, 0);          // and in F6
    RangePropertyQuery q;
    q.property = AttrProperty::Italic;
    // Each range alone is uniform; the selection walk hands the query on.
    EXPECT_EQ(RangePropertyUniform(Range(0, 0, 0, 0), &q, 1), 0);
    EXPECT_EQ(RangePropertyUniform(Range(5, 5, 5, 5), &q, 2), 0);
    // An empty range has no cell to compare, so the uniform answer reached so far stands.
    EXPECT_EQ(RangePropertyUniform(RangeEmpty(), &q, 2), 0);
    EXPECT_EQ(RangePropertyUniform(Range(7, 7, 7, 7), &q, 1), 0) << "mode 1 starts afresh";
    // The mode 1 call on H8 made a cell without italic the reference, so the italic A1, which
    // began the first comparison, now differs.
    EXPECT_EQ(RangePropertyUniform(Range(0, 0, 0, 0), &q, 2), 1);
    EXPECT_TRUE(q.mixed);
    EXPECT_EQ(RangePropertyUniform(Range(5, 5, 5, 5), &q, 2), 1) << "once mixed, the selection stays mixed";
}

// Each case gives one cell a style that differs from its neighbour's
// (the all-zero record) in a few bits; exactly the properties that read
// those bits report the pair as mixed.
TEST_F(ServicesTest, StylePropertiesCompareTheirOwnBitsOnly) {
    using P = AttrProperty;
    // Every case is asked about all of these, so a property that reads a bit too many fails just
    // as one that misses a bit does.
    const P all[] = {P::Alignment,  P::Byte5Low,   P::Byte4Field, P::Byte1Field,   P::Byte1FieldZero, P::ColourA,
                     P::ColourB,    P::Byte6Bit0,  P::Byte6Bit3,  P::Byte6Bit4,    P::Word6Field,     P::Byte7Field,
                     P::Byte8Field, P::Word8Field, P::BorderBottom, P::BorderTop, P::BorderSides,    P::BorderAll};
    // The 16-bit values let a case reach into the following byte: 0x0102 at byte 3 stores 0x02
    // there and 0x01 in byte 4, which gives colour B together with its flag. Likewise 0x0200 at
    // byte 6 changes only byte 7.
    struct Case {
        int byte;
        uint16_t first, second;   // little-endian at byte, byte + 1
        std::vector<P> mixed;
    } cases[] = {
        {5, 0, 0x04, {P::Alignment}},
        {5, 0, 0x01, {P::Byte5Low}},
        {4, 0, 0x04, {P::Byte4Field}},
        {4, 0, 0x02, {P::ColourA}},
        {2, 0, 0x05, {}},                               // colour A without its flag
        {3, 0x0102, 0x0103, {P::ColourB}},              // byte 3 with flag bit 0 of byte 4
        {3, 0x0002, 0x0003, {}},                        // and without it
        {1, 0x20, 0x40, {P::Byte1Field}},               // both nonzero
        {1, 0x00, 0xE0, {P::Byte1Field, P::Byte1FieldZero}},
        {1, 0x00, 0x10, {}},                            // bit 4 is no part of the field
        {6, 0, 0x01, {P::Byte6Bit0}},
        {6, 0, 0x08, {P::Byte6Bit3}},
        {6, 0, 0x10, {P::Byte6Bit4}},
        {6, 0, 0x06, {}},
        {6, 0, 0x0020, {P::Word6Field}},
        {6, 0, 0x0200, {P::Word6Field}},                // byte 7 bit 1
        {7, 0, 0x04, {P::Byte7Field}},
        {7, 0, 0x40, {P::Byte7Field}},
        {7, 0, 0x80, {}},
        {8, 0, 0x01, {P::Byte8Field}},
        {8, 0, 0x10, {P::Byte8Field}},
        {8, 0, 0x0020, {P::Word8Field}},
        {8, 0, 0x0200, {P::Word8Field}},                // byte 9 bit 1, below the bottom border
        {9, 0, 0x04, {P::BorderBottom, P::BorderAll}},
        {10, 0, 0x01, {P::BorderTop, P::BorderAll}},
        {10, 0, 0x10, {P::BorderSides, P::BorderAll}},
        {11, 0, 0x01, {P::BorderSides, P::BorderAll}},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte " << c.byte << ": " << c.first << " / " << c.second);
        uint16_t values[2] = {c.first, c.second};
        for (int col = 0; col < 2; ++col) {
            uint8_t rec[kStyleRecordSize] = {};
            // With nothing kept, the record is written whole, so the two cells differ in the bits
            // of the case and nowhere else.
            uint8_t keep[kStyleRecordSize] = {};
            rec[c.byte] = static_cast<uint8_t>(values[col]);
            // The highest byte in the table is 11, so this writes up to byte 12, which has to lie
            // within the record.
            rec[c.byte + 1] = static_cast<uint8_t>(values[col] >> 8);
            ASSERT_EQ(RangeSetStyle(Range(col, row, col, row), rec, keep), kErrOk);
        }
        for (P p : all) {
            bool expected = std::find(c.mixed.begin(), c.mixed.end(), p) != c.mixed.end();
            EXPECT_EQ(Mixed(Range(0, row, 1, row), p), expected) << "asked " << static_cast<int>(p);
        }
        // A row for each case keeps the styles of earlier cases out of the compared range.
        ++row;
    }
}

// Label cells answer by their prefix; other cells are passed over. A
// reference of -1 is taken from the first label, else given by the caller.
TEST_F(ServicesTest, LabelAlignmentComparesThePrefixesOfLabels) {
    // References are alignment numbers, not prefix characters. The cases show the apostrophe
    // matching both 0 and 1, the quote matching 2 and the bar matching 5. In "^0 ^" only columns 0
    // and 3 are compared, so the row is uniform.
    struct Case {
        int reference;
        const char* cells;   // a prefix per column; '0' a number, ' ' empty
        bool mixed;
    } cases[] = {
        {-1, "\"\"", false},
        {-1, "'\"", true},
        {-1, "^0 ^", false},          // a number and an empty cell in between
        {-1, "|^", true},
        {-1, "||", false},
        {-1, "\\'", true},          // the repeat prefix stands for no alignment
        {-1, "0 0", false},           // no labels at all
        {0, "''", false},             // no alignment: the apostrophe matches
        {0, "\"", true},
        {1, "'", false},
        {2, "\"0", false},
        {3, "^'", true},
        {5, "|", false},
        {5, "^", true},
        {0, "\\", true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reference << " [" << c.cells << "]");
        int n = static_cast<int>(std::strlen(c.cells));
        for (int col = 0; col < n; ++col) {
            CellAddr a = AddrMake(col, row, 0);
            if (c.cells[col] == '0') {
                ASSERT_EQ(CellStoreNumberValue(a, 7), kErrOk);
            } else if (c.cells[col] != ' ') {
                ASSERT_EQ(CellStoreText(a, "tekst", c.cells[col]), kErrOk);
            }
        }
        RangePropertyQuery q;
        q.property = AttrProperty::LabelAlignment;
        int mode = 1;
        if (c.reference >= 0) {
            // Puts the query in the state an earlier range would have left; mode 2 is needed with
            // it, since mode 1 would start afresh and drop the reference.
            q.started = true;
            q.reference = static_cast<uint32_t>(c.reference);
            mode = 2;
        }
        // The answer comes back twice, as the return value and in the query, and both must agree
        // with the case.
        EXPECT_EQ(RangePropertyUniform(Range(0, row, n - 1, row), &q, mode) != 0, c.mixed);
        EXPECT_EQ(q.mixed, c.mixed);
        ++row;
    }
}

TEST_F(ServicesTest, WordProperties) {
    // The upper digit of the seven-bit code is the type and the lower one the decimals: 0x42 is
    // type 4 with 2. The 0xC3 stored next is 0x43 with the protection bit 0x80, so the type agrees
    // and the decimals do not.
    ASSERT_EQ(RangeSetAttr(Range(0, 0, 1, 0), 0x7F, 0x42), kErrOk);
    EXPECT_FALSE(Mixed(Range(0, 0, 1, 0), AttrProperty::NumberFormat));
    ASSERT_EQ(CellAttrSet(AddrMake(1, 0, 0), 0xC3), kErrOk);
    EXPECT_FALSE(Mixed(Range(0, 0, 1, 0), AttrProperty::NumberFormat)) << "same type";
    EXPECT_TRUE(Mixed(Range(0, 0, 1, 0), AttrProperty::Decimals));
    // Code 0x7F resolves through the sheet default.
    ASSERT_EQ(SheetDefaultSet(0, 0x7F, 0x44), kErrOk);
    // The low seven bits of 0xFF are 0x7F, so the cell takes 0x44 from the sheet: type 4 again,
    // like its neighbours.
    ASSERT_EQ(CellAttrSet(AddrMake(2, 0, 0), 0xFF), kErrOk);
    EXPECT_FALSE(Mixed(Range(0, 0, 2, 0), AttrProperty::NumberFormat));
    // The code is still 0x7F, but bit 0x80 is now clear while B1 with 0xC3 has it set.
    ASSERT_EQ(CellAttrSet(AddrMake(2, 0, 0), 0x7F), kErrOk);
    EXPECT_TRUE(Mixed(Range(0, 0, 2, 0), AttrProperty::Protection));
}

TEST_F(ServicesTest, BorderWidths) {
    int w[4];
    EXPECT_EQ(RangeBorderWidths(Range(0, 0, 5, 5), w), 0);
    // Byte 10 holds two border types, the top one in the low nibble and a side in the high one.
    // The bottom type starts at bit 2 of byte 9, hence the shift below.
    Style(Range(1, 1, 1, 1), 10, 0x21, 0);      // top type 1, side type 2
    Style(Range(2, 2, 2, 2), 9, 3 << 2, 0);     // bottom type 3
    // The widths are gathered from different cells: B2 gives the top and side types, C3 the
    // bottom. No cell sets the remaining side, so w[2] is 0.
    EXPECT_NE(RangeBorderWidths(Range(0, 0, 5, 5), w), 0);
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[1], 2);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[3], 3);
    uint16_t words[kColumns + 1];
    // B2 is the only bordered cell of row 1, so the result for the row equals its own word, with
    // the 0x21 of byte 10 in the upper half.
    EXPECT_EQ(RowBorderWords(0, 1, words), 0x2100);
    EXPECT_EQ(words[1], 0x2100);
    // Row 9000 lies past the last row, 8191, and answers as a row without borders.
    EXPECT_EQ(RowBorderWords(0, 9000, words), 0);
}

TEST_F(ServicesTest, StylePointersOfARowForThePainter) {
    const uint8_t* ptrs[8];
    // The expected result is 3 for a row without styles, also for one past the sheet, and 0 once a
    // cell of the row has a style. Four columns are asked for, so the end marker stands at index 4
    // and the array needs room for it.
    EXPECT_EQ(RowStylePtrs(AddrMake(0, 2, 0), 0, 4, ptrs), 3);
    EXPECT_EQ(ptrs[4], RowStyleEndMarker());
    Style(Range(1, 2, 1, 2), 12, 9, 0);
    EXPECT_EQ(RowStylePtrs(AddrMake(0, 2, 0), 0, 4, ptrs), 0);
    EXPECT_EQ(ptrs[1][12], 9);
    // Cells without a style of their own share one record, so their pointers are equal.
    EXPECT_EQ(ptrs[0], ptrs[2]);
    EXPECT_EQ(RowStylePtrs(AddrMake(0, 9000, 0), 0, 2, ptrs), 3);
    // Marks for the writer.
    StylePool* pool = FileStylePool(0);
    // Clear first, so that a mark found afterwards can only come from StyleMarkUsed.
    StylePoolClearMarks(pool);
    StyleMarkUsed(0, CellAttrRawGet(AddrMake(1, 2, 0)));
    EXPECT_TRUE(StylePoolIsMarked(pool, AttrStyleIndex(CellAttrRawGet(AddrMake(1, 2, 0)))));
}

TEST_F(ServicesTest, RowsCompareAndCopyForSorting) {
    ASSERT_EQ(RangeSetAttr(Range(0, 0, 3, 5), 0x7F, 0x02), kErrOk);
    EXPECT_FALSE(RowsAttrDiffer(AddrMake(0, 0, 0), 4, 5));
    // Only D5 changes, so row 4 now differs from row 5 while row 3 still equals it.
    ASSERT_EQ(CellAttrSet(AddrMake(3, 4, 0), 0x12), kErrOk);
    EXPECT_TRUE(RowsAttrDiffer(AddrMake(0, 0, 0), 4, 5));
    EXPECT_FALSE(RowsAttrDiffer(AddrMake(0, 0, 0), 3, 5));
    // The last two arguments are the first column and a count: columns 2 and 3 are copied to row
    // 9, which brings D5's 0x12 along, and column 1 there stays as it was.
    ASSERT_EQ(RowColumnsCopy(AddrMake(0, 9, 0), AddrMake(0, 4, 0), 2, 2), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(3, 9, 0)), 0x12u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(1, 9, 0)), kAttrInitial);
}

TEST_F(ServicesTest, NamedStylesAndDescriptions) {
    FmtLayerRecord* layer = FmtLayerOfFile(0);
    ASSERT_NE(layer, nullptr);
    std::strcpy(layer->styleDescriptions[1], "Overskrift");
    layer->styleWords[1] = 0x31;
    // Style 2 in the word is reported as named style 1, the slot filled above; a cell without a
    // named style gives -1.
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 0), AttrWithStyle(0xFF, 2)), kErrOk);
    char desc[40];
    EXPECT_EQ(CellNamedStyleGet(AddrMake(0, 0, 0), desc, sizeof desc), 1);
    EXPECT_STREQ(desc, "Overskrift");
    EXPECT_EQ(CellNamedStyleGet(AddrMake(1, 0, 0), desc, sizeof desc), -1);
}

TEST_F(ServicesTest, ClearingSheetsReturnsThemToTheDefault) {
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 1), 0x02), kErrOk);
    ASSERT_EQ(SheetLabelPrefixSet(2, '^'), kErrOk);
    ASSERT_EQ(SheetAttrTextSet(2, "\"x"), kErrOk);
    ASSERT_EQ(CellAttrSet(AddrMake(9, 9, 3), 0x02), kErrOk);
    // The command begins after the setup, so one undo takes back the clearing alone and the
    // attributes stored above must reappear.
    UndoBeginCommand();
    // Both ends are included: sheets 1 and 2 are cleared, and sheet 3 is there to show that the
    // clearing stops.
    ASSERT_EQ(SheetAttrsClear(1, 2), kErrOk);
    EXPECT_TRUE(SheetUsesDefaultRecord(1));
    EXPECT_TRUE(SheetUsesDefaultRecord(2));
    EXPECT_FALSE(SheetUsesDefaultRecord(3));
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 1)), 0x02u);
    EXPECT_EQ(SheetLabelPrefix(2), '^');
}

TEST_F(ServicesTest, LabelAlignmentSetsThePrefixOfLabelsOnly) {
    ASSERT_EQ(CellStoreText(AddrMake(0, 0, 0), "venstre", '\''), kErrOk);
    ASSERT_EQ(CellStoreNumberValue(AddrMake(0, 1, 0), 5), kErrOk);
    PendingLabelPrefixSet('^');
    PendingLabelPrefixSet('x');   // not a prefix the commands give: ignored
    EXPECT_EQ(PendingLabelPrefix(), '^');
    // The range covers a label, a number and an empty cell; the number must still have no prefix
    // (0) afterwards, and the label keeps its text.
    ASSERT_EQ(RangeLabelAlign(Range(0, 0, 0, 2)), kErrOk);
    EXPECT_EQ(LabelPrefixAt(AddrMake(0, 0, 0)), '^');
    EXPECT_STREQ(TextCellAt(AddrMake(0, 0, 0)), "venstre");
    EXPECT_EQ(LabelPrefixAt(AddrMake(0, 1, 0)), 0);
    EXPECT_EQ(RangeLabelAlign(RangeEmpty()), kErrNotARange);
    // The default form takes the prefix of the range's sheet.
    ASSERT_EQ(SheetLabelPrefixSet(0, '"'), kErrOk);
    // The pending prefix is still the caret here, so a quote in the cell can only have come from
    // the sheet.
    ASSERT_EQ(RangeLabelAlignDefault(Range(0, 0, 0, 2)), kErrOk);
    EXPECT_EQ(LabelPrefixAt(AddrMake(0, 0, 0)), '"');
    FileSetLocked(0, true);
    EXPECT_EQ(RangeLabelAlign(Range(0, 0, 0, 2)), kErrFileSealed);
    FileSetLocked(0, false);
    // The pending prefix belongs to no file or sheet, so it is set back here for whichever test
    // runs next.
    PendingLabelPrefixSet('\'');
}

TEST_F(ServicesTest, LabelAlignmentInGroupModeTakesEverySheetOfTheFile) {
    for (int sh = 0; sh <= 3; ++sh) ASSERT_EQ(CellStoreText(AddrMake(2, 2, sh), "tekst", '\''), kErrOk);
    PendingLabelPrefixSet('"');
    ASSERT_EQ(RangeLabelAlign(Range(2, 2, 2, 2, 1)), kErrOk);
    EXPECT_EQ(LabelPrefixAt(AddrMake(2, 2, 0)), '\'');
    EXPECT_EQ(LabelPrefixAt(AddrMake(2, 2, 1)), '"');
    // Switches file 0 to group mode. The same range on sheet 1, which changed that sheet alone
    // before, now reaches all four sheets.
    ASSERT_EQ(FileSetWord8(0, 1), kErrOk);
    PendingLabelPrefixSet('^');
    ASSERT_EQ(RangeLabelAlign(Range(2, 2, 2, 2, 1)), kErrOk);
    for (int sh = 0; sh <= 3; ++sh) EXPECT_EQ(LabelPrefixAt(AddrMake(2, 2, sh)), '^') << sh;
    PendingLabelPrefixSet('\'');
}

TEST_F(ServicesTest, TextFormattedCellsInShownRowsAreRedisplayed) {
    constexpr HWND kWindow = 301;
    ASSERT_EQ(ViewWindowRegister(kWindow, 0), kErrOk);
    ViewWindowPanesSet(kWindow, 2);
    ViewPaneSheetSet(kWindow, 0, 0);
    // Each pane shows its own sheet and rows, so a cell has to match both to be marked: row 12 of
    // sheet 0 does, row 40 does not, and sheet 2 is in neither pane.
    ViewPaneSheetSet(kWindow, 1, 1);
    ViewPaneRowsSet(kWindow, 0, 10, 20);
    ViewPaneRowsSet(kWindow, 1, 0, 5);
    ASSERT_EQ(CellAttrSet(AddrMake(3, 12, 0), 0x75), kErrOk);     // shown
    ASSERT_EQ(CellAttrSet(AddrMake(4, 12, 0), 0x71), kErrOk);     // General
    ASSERT_EQ(CellAttrSet(AddrMake(3, 40, 0), 0x75), kErrOk);     // below the pane
    ASSERT_EQ(CellAttrSet(AddrMake(6, 2, 2), 0x75), kErrOk);      // a sheet no pane shows
    // Cells of sheet 1 whose code is 0x7F resolve to 0x75 and so count as text formatted without a
    // word of their own.
    ASSERT_EQ(SheetDefaultSet(1, 0x7F, 0x75), kErrOk);            // through the sheet default
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 1), 0x02), kErrOk);
    // Empties the map after the setup, so that the boxes below hold just what TextFormatRedisplay
    // marks.
    ChangedMapClear();
    TextFormatRedisplay();
    CellBox a = ChangedMapBox(0);
    EXPECT_EQ(a.firstColumn, 3);
    EXPECT_EQ(a.lastColumn, 3);
    EXPECT_EQ(a.firstRow, 12);
    EXPECT_EQ(a.lastRow, 12);
    // The box encloses all marked cells, so leaving out A1 does not shrink it: B1 still reaches
    // row 0 and A2 column 0. A pane set with 0 and 5 gives rows 0 to 4.
    CellBox b = ChangedMapBox(1);
    EXPECT_EQ(b.firstColumn, 0) << "A1 has its own format; the cells next to it follow the default";
    EXPECT_EQ(b.lastColumn, kColumns - 1);
    EXPECT_EQ(b.firstRow, 0);
    EXPECT_EQ(b.lastRow, 4);
    EXPECT_EQ(ChangedMapBox(2).firstColumn, 0xFFFF) << "nothing marked";
}

TEST_F(ServicesTest, DateCellsEditAsDates) {
    char buf[300];
    ASSERT_EQ(CellStoreNumberValue(AddrMake(0, 0, 0), 34334), kErrOk);
    // The low seven bits are 0x72, a date format; the 0xF1 used further down is General (0x71),
    // which is refused even with the Automatic default 0x7E.
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 0), 0xF2), kErrOk);
    EXPECT_EQ(CellDateEditText(AddrMake(0, 0, 0), buf), 0) << "only with an Automatic sheet default";
    ASSERT_EQ(SheetDefaultSet(0, 0x7F, 0x7E), kErrOk);
    EXPECT_EQ(CellDateEditText(AddrMake(0, 0, 0), buf), 1);
    EXPECT_STREQ(buf, "31-Des-93");
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 0), 0xF1), kErrOk);
    EXPECT_EQ(CellDateEditText(AddrMake(0, 0, 0), buf), 0);
    // The calls, whether they gave a text or not, must leave nothing on the value stack.
    EXPECT_EQ(ValDepth(), 0);
}

TEST_F(ServicesTest, FontRunsOfEveryRowUpToTheLastWithAttributes) {
    uint8_t rec[kStyleRecordSize] = {};
    uint8_t keep[kStyleRecordSize] = {};
    StyleFontIdSet(rec, 8);   // bold
    ASSERT_EQ(RangeSetStyle(Range(2, 1, 4, 1), rec, keep), kErrOk);
    // This cell has no font, yet it makes row 3 the last row with attributes, so rows 0 to 3 are
    // all reported, including those in the plain font.
    ASSERT_EQ(CellAttrSet(AddrMake(9, 3, 0), 0x22), kErrOk);   // a format alone
    struct Seen {
        int row;
        std::vector<std::pair<int, int>> runs;
    };
    std::vector<Seen> seen;
    // Captures nothing, so it can be passed as a plain callback; the result vector travels through
    // ctx. The runs are copied, so the test does not depend on the array after the call returns.
    auto collect = [](void* ctx, int row, const RowFontRun* runs, int count) -> ErrCode {
        Seen s{row, {}};
        for (int i = 0; i < count; ++i) s.runs.push_back({runs[i].column, runs[i].font});
        static_cast<std::vector<Seen>*>(ctx)->push_back(s);
        return kErrOk;
    };
    ASSERT_EQ(RowFontRunsWrite(0, collect, &seen), kErrOk);
    ASSERT_EQ(seen.size(), 4u);
    using Runs = std::vector<std::pair<int, int>>;
    EXPECT_EQ(seen[0].runs, (Runs{{0, 0}}));
    // A run gives its first column and lasts until the next one: font 8 covers columns 2 to 4, and
    // a run at 5 returns to font 0.
    EXPECT_EQ(seen[1].runs, (Runs{{0, 0}, {2, 8}, {5, 0}}));
    EXPECT_EQ(seen[3].row, 3);
    EXPECT_EQ(seen[3].runs, (Runs{{0, 0}}));
    // A writer's error stops the walk.
    int calls = 0;
    auto fail = [](void* ctx, int, const RowFontRun*, int) -> ErrCode {
        ++*static_cast<int*>(ctx);
        return kErrMemFull;
    };
    // The callback's own error code must come back unchanged, after the first row and no other.
    EXPECT_EQ(RowFontRunsWrite(0, fail, &calls), kErrMemFull);
    EXPECT_EQ(calls, 1);
}

TEST_F(ServicesTest, DecimalsCompareTheLowNibbleUnlessTheFirstCellHasASpecialCode) {
    // The order within a pair matters, as the first cell chooses the comparison. 0x01 before 0x71
    // compares low nibbles, 1 and 1; with 0x71 first all seven bits count, and the same two codes
    // differ.
    const struct {
        AttrWord first, second;
        bool mixed;
    } cases[] = {
        {0x01, 0x71, false},   // Fixed 1 and General: both low nibbles 1
        {0x32, 0x42, false},   // Percent 2 and Comma 2
        {0x32, 0x43, true},
        {0x71, 0x01, true},    // a special code compares all seven bits
        {0x71, 0x71, false},
        {0x72, 0x73, true},
    };
    int row = 20;
    for (const auto& c : cases) {
        ASSERT_EQ(CellAttrSet(AddrMake(0, row, 0), c.first), kErrOk);
        ASSERT_EQ(CellAttrSet(AddrMake(1, row, 0), c.second), kErrOk);
        EXPECT_EQ(Mixed(Range(0, row, 1, row), AttrProperty::Decimals), c.mixed) << std::hex << c.first << " " << c.second;
        ++row;
    }
}

}  // namespace
