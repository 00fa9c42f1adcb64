// The formatting module's attribute commands: codes into style and font
// fields, one link notice per command with its last range.
#include <gtest/gtest.h>

#include <vector>

#include "core/undo/undo.h"
#include "display/undo/fmtundo.h"
#include "model/attrs/fontattrs.h"
#include "print/fmtattrs.h"
#include "print/fmtmodule.h"
#include "print/fmtprompts.h"
#include "print/graphics.h"
#include "testsupport/font_fixture.h"

namespace {

// Runs attribute commands over ranges on sheet 0 and reads the outcome back as raw bytes of a
// cell's style record, or as the font id held in it. SetUp puts the module's services, the undo
// replay and a fresh undo command in place, then hooks a static recorder to the link notices. That
// record outlives a test, so SetUp also empties it. TearDown puts default hooks and services back
// before the base fixture ends.
struct Notices {
    static inline std::vector<RangeRect> seen;
    static void Hear(int kind, const RangeRect& r) {
        EXPECT_EQ(kind, 1);
        seen.push_back(r);
    }
};

class FmtAttrTest : public testsupport::FontTableFixture {
protected:
    void SetUp() override {
        FontTableFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the services would be set on a fixture that never came up.
        if (HasFatalFailure()) return;
        FmtModuleServicesSet(PrintFmtServices());
        FmtUndoReplayRegister();
        UndoBeginCommand();
        Notices::seen.clear();
        FmtAttrHooks h;
        h.linksNotify = Notices::Hear;
        FmtAttrHooksSet(h);
    }
    void TearDown() override {
        FmtAttrHooksSet(FmtAttrHooks{});
        FmtModuleServicesSet(FmtModuleServices{});
        FontTableFixture::TearDown();
    }
    // Both corners belong to the range: Rect(2, 2, 3, 3) also covers the cell at column 3, row 3.
    // Columns are narrowed to 8 bits and rows to 16, so a column of 256 would wrap to 0.
    static RangeRect Rect(int c1, int r1, int c2, int r2) {
        RangeRect r;
        r.startColumn = static_cast<uint8_t>(c1);
        r.startRow = static_cast<uint16_t>(r1);
        r.startSheet = 0;
        r.endColumn = static_cast<uint8_t>(c2);
        r.endRow = static_cast<uint16_t>(r2);
        r.endSheet = 0;
        return r;
    }
    // The record starts as zeros, so a byte that CellStyleGet does not fill reads as 0. The index
    // must stay below kStyleRecordSize.
    static uint8_t Style(int column, int row, int byte) {
        uint8_t s[kStyleRecordSize] = {};
        CellStyleGet(0, row, column, s);
        return s[byte];
    }
};

TEST_F(FmtAttrTest, ACommandOverThreeRangesAppliesToEachAndTellsTheLinksOnce) {
    const RangeRect ranges[3] = {Rect(0, 0, 0, 0), Rect(2, 2, 3, 3), Rect(5, 1, 5, 4)};
    ASSERT_EQ(FmtAttrCommand(0x8381, ranges, 3), 0);
    EXPECT_EQ(Style(0, 0, 3), 0x81);
    EXPECT_EQ(Style(3, 3, 3), 0x81);
    EXPECT_EQ(Style(5, 4, 3), 0x81);
    EXPECT_EQ(Style(1, 1, 3), 0) << "between the ranges";
    EXPECT_EQ(Style(0, 0, 4) & 1, 1) << "the colour's flag";
    ASSERT_EQ(Notices::seen.size(), 1u);
    EXPECT_EQ(Notices::seen[0].startColumn, 5);
    EXPECT_EQ(Notices::seen[0].endRow, 4);
}

TEST_F(FmtAttrTest, CodesGoIntoTheirFields) {
    // The rows run on the same cells without a reset, so bits of earlier rows remain, and the mask
    // picks out the one field under test. Byte 11 shows it: 0x6901 leaves 0x10 there, and 0xC0AA
    // is then checked under 0x0F alone. 0x9A01 expects 30 in the top six bits of byte 4, which is
    // 0x78.
    const struct {
        uint16_t code;
        int byte;
        uint8_t bits;
        uint8_t expected;
    } cases[] = {
        {0x9A00, 4, 0xFC, 2 << 2},   {0x9A01, 4, 0xFC, 30 << 2}, {0x9A02, 4, 0xFC, 28 << 2},
        {0x9A03, 4, 0xFC, 1 << 2},   {0x9A05, 4, 0xFC, 5 << 2},  {0x2A03, 1, 0xE0, 0x60},
        {0x6901, 11, 0x10, 0x10},    {0x7901, 6, 0x02, 0x02},    {0xB901, 6, 0x08, 0x08},
        {0xA901, 6, 0x10, 0x10},     {0xC055, 10, 0xFF, 0x11},   {0xC0AA, 11, 0x0F, 0x03},
        {0xC0FF, 9, 0x3C, 0x08},     {0xC203, 11, 0x0F, 0x03},   {0xD202, 10, 0xF0, 0x20},
        {0xE201, 10, 0x0F, 0x01},    {0xF203, 9, 0x3C, 0x0C},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(FmtAttrApply(c.code, Rect(1, 1, 2, 2)), kErrOk);
        EXPECT_EQ(Style(2, 2, c.byte) & c.bits, c.expected);
    }
    // 0xC203 is accepted in the table above; 0xC204, one higher, is refused with the same error as
    // a wholly unknown code.
    EXPECT_EQ(FmtAttrApply(0x1234, Rect(1, 1, 2, 2)), 9324);
    EXPECT_EQ(FmtAttrApply(0xC204, Rect(1, 1, 2, 2)), 9324);
}

TEST_F(FmtAttrTest, BoldAndItalicGoThroughTheFontAndClearingAllEmptiesTheCells) {
    ASSERT_EQ(FmtAttrApply(0x1901, Rect(0, 0, 1, 1)), kErrOk);
    uint8_t s[kStyleRecordSize] = {};
    CellStyleGet(0, 1, 1, s);
    EXPECT_NE(StyleFontId(s) & kFontIdBold, 0);
    ASSERT_EQ(FmtAttrSetFlags(Rect(0, 0, 1, 1), 0x10, 0x08), kErrOk);
    CellStyleGet(0, 1, 1, s);
    EXPECT_EQ(StyleFontId(s) & kFontIdBold, 0);
    EXPECT_NE(StyleFontId(s) & kFontIdItalic, 0);
    // Sets a field outside the font id, so that the clearing code is seen to empty byte 4 as well
    // as the font.
    ASSERT_EQ(FmtAttrApply(0x9A02, Rect(0, 0, 1, 1)), kErrOk);
    ASSERT_EQ(FmtAttrApply(0xFFFF, Rect(0, 0, 1, 1)), kErrOk);
    EXPECT_EQ(Style(1, 1, 4), 0);
    CellStyleGet(0, 1, 1, s);
    EXPECT_EQ(StyleFontId(s), 0);
}

TEST_F(FmtAttrTest, GraphicsAreFoundByNameInAnyCaseAndAPrefixMustNameTheCurrentFile) {
    void* g = FmtGraphicCreate("Logo", 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(FmtGraphicFind("logo"), g);
    EXPECT_EQ(FmtGraphicFind("LOGO2"), nullptr);
    EXPECT_EQ(FmtGraphicNameValidate("LoGo"), 0);
    EXPECT_EQ(FmtGraphicNameValidate("<<ANOTHER.WK3>>LOGO"), 1) << "another file's prefix";
    EXPECT_EQ(FmtGraphicNameValidate("<<LOGO"), 1);
    RangeRecord r;
    // The graphic exists and FmtGraphicFind returns it, yet the range lookup answers 0, because it
    // needs a drawn object and not just the name.
    EXPECT_EQ(FmtGraphicRangeByName("LOGO", &r), 0) << "no drawn object shows it yet";
    EXPECT_EQ(FmtGraphicDelete(g, 3), 0);
}

}  // namespace
