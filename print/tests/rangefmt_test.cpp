// The formatting codes over a range change the cells' styles and nothing
// around them, and an undo takes the change back; graphics come and go with
// undo too.
#include <gtest/gtest.h>

#include "base/addr.h"
#include "core/undo/undo.h"
#include "display/undo/fmtundo.h"
#include "model/attrs/fontattrs.h"
#include "print/fmtmodule.h"
#include "print/graphics.h"
#include "print/rangefmt.h"
#include "testsupport/font_fixture.h"

namespace {

// Each test starts with the formatting services bound, the undo replay registered and one undo
// command open, so that a single UndoCommand() can take back the test's first change.
class RangeFormatTest : public testsupport::FontTableFixture {
protected:
    void SetUp() override {
        FontTableFixture::SetUp();
        // A fatal failure in the base SetUp() ends only that function, so it is asked for here
        // before more is built on it.
        if (HasFatalFailure()) return;
        FmtModuleServicesSet(PrintFmtServices());
        FmtUndoReplayRegister();
        UndoBeginCommand();
    }
    void TearDown() override {
        // The services outlive the fixture, so an empty set replaces them before the base is taken
        // down.
        FmtModuleServicesSet(FmtModuleServices{});
        FontTableFixture::TearDown();
    }
    // Corners count from 0, column before row, and both belong to the range: Rect(1, 1, 3, 3) is
    // B2 to D4. The casts narrow columns and sheets to 8 bits and rows to 16, so larger arguments
    // would wrap.
    static RangeRect Rect(int c1, int r1, int c2, int r2, int sheet = 0) {
        RangeRect r;
        r.startColumn = static_cast<uint8_t>(c1);
        r.startRow = static_cast<uint16_t>(r1);
        r.startSheet = static_cast<uint8_t>(sheet);
        r.endColumn = static_cast<uint8_t>(c2);
        r.endRow = static_cast<uint16_t>(r2);
        r.endSheet = static_cast<uint8_t>(sheet);
        return r;
    }
    // Reads sheet 0 and takes the column first, where CellStyleGet() takes the row first. `byte`
    // indexes the raw record and must stay below kStyleRecordSize.
    static uint8_t Style(int column, int row, int byte) {
        uint8_t s[kStyleRecordSize] = {};
        CellStyleGet(0, row, column, s);
        return s[byte];
    }
    // Font ids count from 0, so the second font, code 0x0301, reads as 1.
    static int Font(int column, int row) {
        uint8_t s[kStyleRecordSize] = {};
        CellStyleGet(0, row, column, s);
        return StyleFontId(s);
    }
};

TEST_F(RangeFormatTest, FontTwoOverB2ToD4IsAppliedThereOnlyAndUndone) {
    ASSERT_EQ(FmtRangeApply(0x0301, Rect(1, 1, 3, 3)), kErrOk);
    // The scan goes one cell past the range on each side, A1 to E5, so that a write spilling over
    // an edge shows up.
    for (int row = 0; row <= 4; ++row) {
        for (int column = 0; column <= 4; ++column) {
            bool inside = row >= 1 && row <= 3 && column >= 1 && column <= 3;
            EXPECT_EQ(Font(column, row), inside ? 1 : 0) << column << "," << row;
        }
    }
    ASSERT_EQ(UndoCommand(), kErrOk);
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column <= 3; ++column) EXPECT_EQ(Font(column, row), 0);
}

TEST_F(RangeFormatTest, LinesAndTheShadowGoIntoTheirFields) {
    // The high byte of a code picks the field and the low byte is its value. `bits` masks the
    // field inside its style byte: the right line lies in the upper half of byte 10, so 0xD202
    // gives 2 << 4 = 0x20.
    const struct {
        uint16_t code;
        int byte;
        uint8_t bits;
        uint8_t expected;
    } cases[] = {
        {0xC203, 11, 0x0F, 0x03},   // left
        {0xD202, 10, 0xF0, 0x20},   // right
        {0xE201, 10, 0x0F, 0x01},   // top
        {0xF203, 9, 0x3C, 0x0C},    // bottom
        {0xA901, 6, 0x10, 0x10},    // shadow on
        {0xA900, 6, 0x10, 0x00},    // and off
    };
    // The cases build on each other in C6: the shadow goes on before it goes off, and the right
    // line (0x20) and top line (0x01) both remain for the check after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(FmtRangeApply(c.code, Rect(2, 5, 2, 5)), kErrOk);
        EXPECT_EQ(Style(2, 5, c.byte) & c.bits, c.expected);
        EXPECT_EQ(Style(3, 5, c.byte) & c.bits, 0);
    }
    // The right line keeps the top line beside it in the same byte.
    EXPECT_EQ(Style(2, 5, 10), 0x21);
}

TEST_F(RangeFormatTest, CodesOutsideTheTableAndEmptyRangesChangeNothing) {
    // 0x0308, 0xA902 and 0xC204 share their high byte with accepted codes and are refused for the
    // low byte alone; the left line, for one, takes 3 but not 4.
    for (uint16_t code : {0x0308, 0xA902, 0xC204, 0x1234, 0x0000}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(FmtRangeApply(code, Rect(0, 0, 1, 1)), 9324);
    }
    // With a valid code, a default-built range and one that ends before it starts (D5 to B2) count
    // as nothing to do and answer kErrOk, not 9324.
    EXPECT_EQ(FmtRangeApply(0x0302, RangeRect{}), kErrOk);
    EXPECT_EQ(FmtRangeApply(0x0302, Rect(3, 4, 1, 1)), kErrOk);
    // Both corners of the reversed range are read, so putting them in order and formatting B2 to
    // D5 would be noticed.
    EXPECT_EQ(Font(1, 1), 0);
    EXPECT_EQ(Font(3, 4), 0);
}

TEST_F(RangeFormatTest, APerCellRewriteChangesTheCellsItRewritesAndIsUndone) {
    FmtSheetSelect(0);
    // The word's shadow bit set: the style's shadow comes with it.
    ASSERT_EQ(FmtRangeRewriteCells(Rect(1, 4, 3, 8), [](uint32_t w) { return w | (1u << 21); }), kErrOk);
    // Two opposite corners of B5 to D9 carry the shadow; E9 beside it and B10 below it do not.
    EXPECT_EQ(Style(1, 4, 6) & 0x10, 0x10);
    EXPECT_EQ(Style(3, 8, 6) & 0x10, 0x10);
    EXPECT_EQ(Style(4, 8, 6) & 0x10, 0);
    EXPECT_EQ(Style(1, 9, 6) & 0x10, 0);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Style(1, 4, 6) & 0x10, 0);
    // A rewrite that changes nothing writes nothing.
    UndoBeginCommand();
    FmtSheetSelect(0);
    // The cells look the same whether or not they were rewritten, so the undo head is compared: if
    // it has not moved, no record was added.
    void* head = UndoHead();
    ASSERT_EQ(FmtRangeRewriteCells(Rect(1, 4, 3, 8), [](uint32_t w) { return w; }), kErrOk);
    EXPECT_EQ(UndoHead(), head);
}

TEST_F(RangeFormatTest, ACancelledRangePromptAppliesNothing) {
    // No host prompt answers: the command is cancelled.
    EXPECT_EQ(FmtRangeFormatCommand(0x0301), -2);
    EXPECT_EQ(FmtRangeCommandWith(0, [](uint32_t w) { return w | (1u << 21); }), -2);
    EXPECT_EQ(Font(0, 0), 0);
}

TEST_F(RangeFormatTest, AGraphicIsTakenOutByUndoAndADeletedOneComesBack) {
    FmtSheetSelect(0);
    void* g = FmtGraphicCreate("LOGO.BMP", 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(FmtGraphicAt(0, 0), g);
    EXPECT_EQ(FmtGraphicCreate("LOGO.BMP", 1), nullptr);   // unique: the name is taken
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(FmtGraphicAt(0, 0), nullptr);
    // A size of 0 shows that undoing the creation also released the block. g must not be read from
    // here on.
    EXPECT_EQ(FmtUndoBlockSize(g), 0u);

    UndoBeginCommand();
    FmtSheetSelect(0);
    g = FmtGraphicCreate("KART.BMP", 0);
    ASSERT_NE(g, nullptr);
    // The creation's record is dropped, so the coming UndoCommand() has only the deletion to take
    // back.
    UndoDiscard(kUndoRecording);
    UndoBeginCommand();
    ASSERT_EQ(FmtGraphicDelete(g, 1), kErrOk);
    EXPECT_EQ(FmtGraphicAt(0, 0), nullptr);
    ASSERT_EQ(UndoCommand(), kErrOk);
    // The same pointer comes back, not a copy: the block stayed alive while the deletion could
    // still be undone.
    EXPECT_EQ(FmtGraphicAt(0, 0), g);
    EXPECT_EQ(FmtGraphicDelete(&g, 1), 9324);   // not a graphic
    // With recording off no undo record holds on to the block, so the deletion releases it at once
    // and its size reads 0.
    UndoSetState(kUndoNotRecording);
    EXPECT_EQ(FmtGraphicDelete(g, 1), kErrOk);
    UndoSetState(kUndoRecording);
    EXPECT_EQ(FmtUndoBlockSize(g), 0u);
}

}  // namespace
