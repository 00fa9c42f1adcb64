// Attribute services: property queries over a selection, border widths,
// row comparisons, format descriptions, clearing sheets and label alignment.
#include <cstring>

#include "model/attrs/services.h"
#include "model/attrs/tests/attrtest.h"
#include "model/cells/entry.h"

namespace {

using ServicesTest = AttrTest;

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
    Style(Range(0, 0, 1, 3), 0, 8 | 16, 0);     // bold italic on half of it
    EXPECT_TRUE(RangePropertyMixed(Range(0, 0, 3, 3), AttrProperty::Italic));
    EXPECT_FALSE(RangePropertyMixed(Range(0, 0, 3, 3), AttrProperty::Bold));
    EXPECT_TRUE(RangePropertyMixed(Range(0, 0, 3, 3), AttrProperty::BoldItalic));
    EXPECT_FALSE(RangePropertyMixed(Range(2, 0, 3, 3), AttrProperty::Italic));
}

TEST_F(ServicesTest, WordProperties) {
    ASSERT_EQ(RangeSetAttr(Range(0, 0, 1, 0), 0x7F, 0x42), kErrOk);
    EXPECT_FALSE(RangePropertyMixed(Range(0, 0, 1, 0), AttrProperty::NumberFormat));
    ASSERT_EQ(CellAttrSet(AddrMake(1, 0, 0), 0xC3), kErrOk);
    EXPECT_FALSE(RangePropertyMixed(Range(0, 0, 1, 0), AttrProperty::NumberFormat)) << "same type";
    EXPECT_TRUE(RangePropertyMixed(Range(0, 0, 1, 0), AttrProperty::Decimals));
    // Code 0x7F resolves through the sheet default.
    ASSERT_EQ(SheetDefaultSet(0, 0x7F, 0x44), kErrOk);
    ASSERT_EQ(CellAttrSet(AddrMake(2, 0, 0), 0xFF), kErrOk);
    EXPECT_FALSE(RangePropertyMixed(Range(0, 0, 2, 0), AttrProperty::NumberFormat));
    ASSERT_EQ(CellAttrSet(AddrMake(2, 0, 0), 0x7F), kErrOk);
    EXPECT_TRUE(RangePropertyMixed(Range(0, 0, 2, 0), AttrProperty::Protection));
}

TEST_F(ServicesTest, BorderWidths) {
    int w[4];
    EXPECT_EQ(RangeBorderWidths(Range(0, 0, 5, 5), w), 0);
    Style(Range(1, 1, 1, 1), 10, 0x21, 0);      // top type 1, side type 2
    Style(Range(2, 2, 2, 2), 9, 3 << 2, 0);     // bottom type 3
    EXPECT_NE(RangeBorderWidths(Range(0, 0, 5, 5), w), 0);
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[1], 2);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[3], 3);
    uint16_t words[kColumns + 1];
    EXPECT_EQ(RowBorderWords(0, 1, words), 0x2100);
    EXPECT_EQ(words[1], 0x2100);
    EXPECT_EQ(RowBorderWords(0, 9000, words), 0);
}

TEST_F(ServicesTest, StylePointersOfARowForThePainter) {
    const uint8_t* ptrs[8];
    EXPECT_EQ(RowStylePtrs(AddrMake(0, 2, 0), 0, 4, ptrs), 3);
    EXPECT_EQ(ptrs[4], RowStyleEndMarker());
    Style(Range(1, 2, 1, 2), 12, 9, 0);
    EXPECT_EQ(RowStylePtrs(AddrMake(0, 2, 0), 0, 4, ptrs), 0);
    EXPECT_EQ(ptrs[1][12], 9);
    EXPECT_EQ(ptrs[0], ptrs[2]);
    EXPECT_EQ(RowStylePtrs(AddrMake(0, 9000, 0), 0, 2, ptrs), 3);
    // Marks for the writer.
    StylePool* pool = FileStylePool(0);
    StylePoolClearMarks(pool);
    StyleMarkUsed(0, CellAttrRawGet(AddrMake(1, 2, 0)));
    EXPECT_TRUE(StylePoolIsMarked(pool, AttrStyleIndex(CellAttrRawGet(AddrMake(1, 2, 0)))));
}

TEST_F(ServicesTest, RowsCompareAndCopyForSorting) {
    ASSERT_EQ(RangeSetAttr(Range(0, 0, 3, 5), 0x7F, 0x02), kErrOk);
    EXPECT_FALSE(RowsAttrDiffer(AddrMake(0, 0, 0), 4, 5));
    ASSERT_EQ(CellAttrSet(AddrMake(3, 4, 0), 0x12), kErrOk);
    EXPECT_TRUE(RowsAttrDiffer(AddrMake(0, 0, 0), 4, 5));
    EXPECT_FALSE(RowsAttrDiffer(AddrMake(0, 0, 0), 3, 5));
    ASSERT_EQ(RowColumnsCopy(AddrMake(0, 9, 0), AddrMake(0, 4, 0), 2, 2), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(3, 9, 0)), 0x12u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(1, 9, 0)), kAttrInitial);
}

TEST_F(ServicesTest, NamedStylesAndDescriptions) {
    NamedStyle* named = FileNamedStyles(0);
    std::strcpy(named[1].description, "Overskrift");
    named[1].word = 0x31;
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
    UndoBeginCommand();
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
    ASSERT_EQ(RangeLabelAlign(Range(0, 0, 0, 2), '^'), kErrOk);
    EXPECT_EQ(LabelPrefixAt(AddrMake(0, 0, 0)), '^');
    EXPECT_STREQ(TextCellAt(AddrMake(0, 0, 0)), "venstre");
    EXPECT_EQ(LabelPrefixAt(AddrMake(0, 1, 0)), 0);
    EXPECT_EQ(RangeLabelAlign(RangeEmpty(), '^'), kErrNotARange);
    FileSetLocked(0, true);
    EXPECT_EQ(RangeLabelAlign(Range(0, 0, 0, 2), '"'), kErrFileLocked);
    FileSetLocked(0, false);
}

TEST_F(ServicesTest, DateCellsEditAsDates) {
    char buf[300];
    ASSERT_EQ(CellStoreNumberValue(AddrMake(0, 0, 0), 34334), kErrOk);
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 0), 0xF2), kErrOk);
    EXPECT_EQ(CellDateEditText(AddrMake(0, 0, 0), buf), 0) << "only with an Automatic sheet default";
    ASSERT_EQ(SheetDefaultSet(0, 0x7F, 0x7E), kErrOk);
    EXPECT_EQ(CellDateEditText(AddrMake(0, 0, 0), buf), 1);
    EXPECT_STREQ(buf, "31-Des-93");
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 0), 0xF1), kErrOk);
    EXPECT_EQ(CellDateEditText(AddrMake(0, 0, 0), buf), 0);
    EXPECT_EQ(ValDepth(), 0);
}

}  // namespace
