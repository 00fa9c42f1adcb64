// Current-family files whose attribute records were made from the format's
// layouts alone: run lists with repeated items, a row copied from another,
// row heights in 1/32 points, opened, then saved and opened again.
#include <gtest/gtest.h>

#include "files/documents/document.h"
#include "files/tests/fileqa_records.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/attrs.h"
#include "model/attrs/rowheights.h"

namespace {

using fileqa::Data;

constexpr uint8_t kDosSet = 102;
constexpr uint16_t kRecAttr = 19, kRecExt = 27;

// Record 19, a run list: the items as written, bit 31 followed by a count.
Data RunList(int sheet, int row, const std::vector<std::pair<uint32_t, int>>& items) {
    Data d;
    d.U8(static_cast<uint8_t>(sheet)).U8(0).U16(static_cast<uint16_t>(row));
    for (const auto& [word, repeat] : items) {
        if (repeat > 1) {
            d.U32(word | 0x80000000u).U8(static_cast<uint8_t>(repeat - 1));
        } else {
            d.U32(word);
        }
    }
    return d;
}

class AttributeFiles : public wstest::WorkbookTest {
protected:
    static AttrWord Word(FileId n, int column, int row) {
        return CellAttrRawGet(AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row),
                                       static_cast<uint32_t>(FileFirstSheet(n))));
    }
};

// One item for one column, a repeated item for several, the columns after
// the last item the initial word; a row copied from another; a row's
// height given in 1/32 points.
TEST_F(AttributeFiles, RunListsRowCopiesAndHeightsOpenAsWritten) {
    fileqa::File f;
    f.Rec(0, fileqa::CurrentBof(0x1000, 6, 10, 1, kDosSet));
    f.Rec(kRecExt, Data().U16(2007).U8(0).U8(0).U16(2).U16(20 * 32).U16(0).U8(2).U8(0));
    f.Rec(kRecAttr, RunList(0, 0, {{0x02, 1}, {0x22, 3}, {0x7F, 1}}));
    f.Rec(kRecAttr, Data().U8(0).U8(2).U16(4).U8(0).U8(0).U16(0));
    f.Rec(24, Data().Addr(0, 0, 0).U16(0x0002));
    f.Rec(1);
    Write("MADE.CW3", f.bytes);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\MADE.CW3", nullptr, &n), 0);
    const int sheet = FileFirstSheet(n);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as made" : "saved and opened again");
        EXPECT_EQ(Word(n, 0, 0), 0x02u);
        // A currency format is given the default currency as its style.
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(Word(n, c, 0) & 0x7FF, 0x22u) << c;
        EXPECT_EQ(Word(n, 1, 0), Word(n, 3, 0));
        EXPECT_EQ(Word(n, 4, 0), 0x7Fu);
        EXPECT_EQ(Word(n, 5, 0), 0xFFu) << "past the last item";
        for (int c = 0; c <= 5; ++c) EXPECT_EQ(Word(n, c, 4), Word(n, c, 0)) << "row 5 copies row 1, column " << c;
        EXPECT_EQ(RowHeightGet(sheet, 2) & 0xFF, 20);
        if (pass == 0) {
            ASSERT_EQ(DocSaveFile(n, "D:\\SAVED.CW3", {}), 0);
            ASSERT_EQ(DocCloseFile(n), 0);
            ASSERT_EQ(DocOpenFile("D:\\SAVED.CW3", nullptr, &n), 0);
        }
    }
}

}  // namespace
