// Measuring fonts of the current format layer with real fonts, and the
// font of a cell.
#include "display/fonts.h"

#include <gtest/gtest.h>

#include <cstring>

#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "model/attrs/attrs.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"
#include "platform/gdi/gdi.h"
#include "testsupport/font_fixture.h"

namespace {

using testsupport::FontDesc;

// Two open files: file 0 with sheets 0-1, file 1 with sheet 2; sheet 0 is
// the current format-layer sheet.
class FontsTest : public testsupport::FontTableFixture {
protected:
    void SetCellFont(int column, int row, int sheet, uint16_t fontId) {
        uint8_t rec[kStyleRecordSize] = {};
        uint8_t keep[kStyleRecordSize] = {};
        rec[0] = static_cast<uint8_t>(fontId & 0xFF);
        rec[1] = static_cast<uint8_t>(fontId >> 8);
        CellAddr a = AddrMake(column, row, sheet);
        ASSERT_EQ(RangeSetStyle(RangeMake(a, a), rec, keep), kErrOk);
    }
};

// ---- measuring, and the font of a cell ----

TEST_F(FontsTest, MeasureGivesTallerMetricsForLargerFonts) {
    FmtFontMeasureRequest small, large, bold;
    small.fontId = 0;   // 12 points
    large.fontId = 2;   // 24 points
    bold.fontId = 2 | kFontBoldBit;
    ASSERT_NE(FmtFontMeasure(&small), 0);
    ASSERT_NE(FmtFontMeasure(&large), 0);
    ASSERT_NE(FmtFontMeasure(&bold), 0);
    EXPECT_GT(small.height, 0);
    EXPECT_GT(large.height, small.height);
    EXPECT_GT(large.ascent, small.ascent);
    EXPECT_GE(large.height, large.ascent + large.descent);
    EXPECT_GT(bold.height, small.height);

    FmtFontDesc d = FontDesc(24, 1, "Times New Roman", kFontItalic);
    FmtFontMeasureRequest added;
    added.fontId = static_cast<uint16_t>(FmtFontFind(&d, 0));
    EXPECT_NE(FmtFontMeasure(&added), 0);
    EXPECT_GT(added.height, small.height);

    FmtFontMeasureRequest missing;
    missing.fontId = 50;
    EXPECT_EQ(FmtFontMeasure(&missing), 0);
    missing.fontId = 9000;
    EXPECT_EQ(FmtFontMeasure(&missing), 0);
    EXPECT_EQ(FmtFontMeasure(nullptr), 0);
    FmtSheetSelect(9);
    missing.fontId = 0;
    EXPECT_EQ(FmtFontMeasure(&missing), 0);
}

TEST_F(FontsTest, CellFontFlagsComeFromBuiltinNumbersOrTheTable) {
    FmtFontDesc boldItalic = FontDesc(13, 0, "", kFontBold | kFontItalic | kFontUnderline);
    ASSERT_EQ(FmtFontFind(&boldItalic, 0), 33);
    ASSERT_NO_FATAL_FAILURE(SetCellFont(1, 1, 0, 2 | kFontBoldBit));
    ASSERT_NO_FATAL_FAILURE(SetCellFont(2, 1, 0, 2 | kFontItalicBit));
    ASSERT_NO_FATAL_FAILURE(SetCellFont(3, 1, 0, 33));
    ASSERT_NO_FATAL_FAILURE(SetCellFont(4, 1, 0, 50));   // a free slot
    struct Case {
        int column, row;
        uint16_t want;
    } cases[] = {
        {0, 0, 0},                                   // no style: the default font
        {1, 1, kFontBoldBit},
        {2, 1, kFontItalicBit},
        {3, 1, kFontBoldBit | kFontItalicBit | 32},   // underline in bit 5
        {4, 1, 0},
        {1, kMaxRow + 1, 0},
        {256, 1, 0},
        {-1, 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CellFontFlags(c.column, c.row), c.want) << c.column << "," << c.row;
    // Another sheet of the file has its own cells.
    FmtSheetSelect(1);
    EXPECT_EQ(CellFontFlags(1, 1), 0);
    FmtSheetSelect(9);
    EXPECT_EQ(CellFontFlags(1, 1), 0);
}

TEST_F(FontsTest, CellFontMetricReadsTheFontOfTheCellsFile) {
    FmtFontDesc d = FontDesc(18);
    d.orientationCode = static_cast<uint8_t>((4 << 5) | (3 << 2) | 3);
    FmtLayerRecord* second = FmtLayerOfFile(second_);
    ASSERT_EQ(FmtFontSetAt(second, 40, &d), 40);
    ASSERT_NO_FATAL_FAILURE(SetCellFont(0, 0, 2, 40));
    CellAddr cell = AddrMake(0, 0, 2);
    EXPECT_EQ(CellFontMetric(cell, 0), 18);
    EXPECT_EQ(CellFontMetric(cell, 1), (143 >> 2) & 0x1F);
    EXPECT_EQ(CellFontMetric(cell, 2), 0);
    // A cell without style: the file's first font.
    EXPECT_EQ(CellFontMetric(AddrMake(5, 5, 0), 0), 12);
    EXPECT_EQ(CellFontMetric(AddrMake(5, 5, 9), 0), 0);   // no file holds sheet 9
    EXPECT_EQ(CellFontMetric(kAddrNone, 0), 0);
}

}  // namespace
