// A small workbook's file, record by record, against bytes written out by
// hand from the format.
#include <gtest/gtest.h>

#include "files/tests/workbook_fixture.h"
#include "model/names/rangenames.h"
#include "model/names/sheetnames.h"
#include "model/recalc/recalc.h"
#include "model/views/collayout.h"
#include "model/views/sheetviews.h"

namespace {

using wstest::At;

struct Rec {
    uint16_t type;
    std::vector<uint8_t> data;
};

std::vector<Rec> Records(const std::vector<uint8_t>& f) {
    std::vector<Rec> out;
    size_t p = 0;
    while (p + 4 <= f.size()) {
        uint16_t type = static_cast<uint16_t>(f[p] | f[p + 1] << 8);
        uint16_t length = static_cast<uint16_t>(f[p + 2] | f[p + 3] << 8);
        out.push_back({type, std::vector<uint8_t>(f.begin() + static_cast<long>(p) + 4,
                                                  f.begin() + static_cast<long>(p + 4 + length))});
        p += 4u + length;
    }
    return out;
}

std::vector<uint8_t> Of(const std::vector<Rec>& recs, uint16_t type, size_t nth = 0) {
    for (const Rec& r : recs)
        if (r.type == type && nth-- == 0) return r.data;
    return {};
}

class FileBytes : public wstest::WorkbookTest {};

TEST_F(FileBytes, ASmallWorkbookHasTheRecordsOfTheFormat) {
    wstest::Enter(At(0, 0), "1");           // a packed number
    ASSERT_EQ(CellStoreText(At(0, 1), "hi", '"'), 0);
    wstest::Enter(At(1, 0), "+A1*2");
    wstest::Enter(At(1, 1), "+\"a\"&\"b\"");  // a string result
    RecalcIfNeeded(true);
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\SMALL.CW3", {}), 0);
    auto recs = Records(Bytes("SMALL.CW3"));
    ASSERT_FALSE(recs.empty());

    // First record: version 0x1000, worksheet, used area A1..B2 of one
    // sheet, saved once, format stamp 32, the program's character set (1),
    // values current.
    EXPECT_EQ(recs.front().type, 0);
    EXPECT_EQ(recs.front().data, (std::vector<uint8_t>{0x00, 0x10, 4, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 32, 0,
                                                        1, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(recs.back().type, 1);
    EXPECT_TRUE(recs.back().data.empty());
    EXPECT_TRUE(Of(recs, 2).empty()) << "no password, no password record";
    uint8_t order = RecalcGetOrder();
    EXPECT_EQ(Of(recs, 3), (std::vector<uint8_t>{1, 0, order, 0, 1, 0}));

    // Cells, column by column: A1 packed 1 (the word 2), A2 a label with
    // its prefix, B1 a formula with its value 2, B2 a formula whose string
    // value follows in record 26.
    EXPECT_EQ(Of(recs, 24), (std::vector<uint8_t>{0, 0, 0, 0, 2, 0}));
    EXPECT_EQ(Of(recs, 22), (std::vector<uint8_t>{1, 0, 0, 0, '"', 'h', 'i', 0}));
    long double two = 2;
    std::vector<uint8_t> b1 = {0, 0, 0, 1};
    b1.insert(b1.end(), reinterpret_cast<uint8_t*>(&two), reinterpret_cast<uint8_t*>(&two) + 10);
    // +A1*2: A1 relative on all axes (flags 7 in the byte after the opcode,
    // the address counted from the file's first sheet), packed 2, times.
    for (uint8_t b : {1, 7, 0, 0, 0, 0, 5, 4, 0, 17, 3}) b1.push_back(b);
    EXPECT_EQ(Of(recs, 25, 0), b1);
    std::vector<uint8_t> b2 = Of(recs, 25, 1);
    ASSERT_GE(b2.size(), 14u);
    EXPECT_EQ(std::vector<uint8_t>(b2.begin() + 4, b2.begin() + 14),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 224, 0xFF, 0xFF}))
        << "a string result keeps its tag, never an address";
    EXPECT_EQ(Of(recs, 26), (std::vector<uint8_t>{1, 0, 0, 1, 'a', 'b', 0}));

    // The order of the writers: first record, settings, the sheet's view,
    // cells, the display option, end.
    std::vector<uint16_t> types;
    for (const Rec& r : recs)
        if (r.type != 27 && r.type != 19) types.push_back(r.type);
    EXPECT_EQ(types,
              (std::vector<uint16_t>{0, 31, 31, 3, 4, 5, 33, 11, 14, 24, 22, 25, 25, 26, 28, 29, 29, 29, 30, 1}));
    EXPECT_EQ(Of(recs, 30), (std::vector<uint8_t>{0, 0})) << "the display option word, off";
    // Hints: column A (then B) of sheet 0 has cells in the first 512-row block.
    EXPECT_EQ(Of(recs, 31, 0), (std::vector<uint8_t>{0, 0, 1, 0, 0, 0, 0xFF, 0x01}));
    EXPECT_EQ(Of(recs, 31, 1), (std::vector<uint8_t>{0, 1, 1, 0, 0, 0, 0xFF, 0x01}));
}

TEST_F(FileBytes, LayoutNamesAndSheetNamesHaveTheirRecords) {
    wstest::Enter(At(0, 0), "1");
    ASSERT_EQ(ColDefaultWidthSet(0, 12), 0);
    ASSERT_EQ(ColWidthSet(0, 0, 1, 1, 20), 0);
    ASSERT_EQ(ColHide(0, 0, 3, 3), 0);
    FarAddr total = 0;
    ASSERT_EQ(RangeNameAssign("TOTAL", At(0, 0), At(0, 1), 0, &total), 0);
    ASSERT_EQ(RangeNameSetNote(total, "sum"), 0);
    ASSERT_EQ(SheetNameSet(0, "Sales"), 0);
    ASSERT_EQ(SheetTabColorSet(0, 5), 0);   // colour index 4
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\LAYOUT.CW3", {}), 0);
    auto recs = Records(Bytes("LAYOUT.CW3"));

    // Column records: {sheet, view table, 0, 0} and the layout's body.
    EXPECT_EQ(Of(recs, 6), (std::vector<uint8_t>{0, 0, 0, 0, 12}));
    EXPECT_EQ(Of(recs, 7), (std::vector<uint8_t>{0, 0, 0, 0, 1, 20}));
    EXPECT_EQ(Of(recs, 8), (std::vector<uint8_t>{0, 0, 0, 0, 3}));
    // A name: kind 0, 16 bytes of name, the corners, the memo.
    std::vector<uint8_t> name = {0, 0, 'T', 'O', 'T', 'A', 'L', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    wstest::Put32(name, AddrMake(0, 0, 0));
    wstest::Put32(name, AddrMake(0, 1, 0));
    for (char c : {'s', 'u', 'm', '\0'}) name.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(Of(recs, 9), name);
    // The sheet's name in 10 bytes, its colour in 8.
    std::vector<std::vector<uint8_t>> extensions;
    for (const Rec& r : recs)
        if (r.type == 27 && r.data.size() >= 2 && (r.data[0] | r.data[1] << 8) >= 14000 &&
            (r.data[0] | r.data[1] << 8) <= 14001)
            extensions.push_back(r.data);
    EXPECT_EQ(extensions, (std::vector<std::vector<uint8_t>>{{0xB0, 0x36, 0, 0, 'S', 'a', 'l', 'e', 's', 0},
                                                             {0xB1, 0x36, 0, 0, 4, 0, 0, 0}}));
    std::vector<uint16_t> types;
    for (const Rec& r : recs)
        if (r.type >= 3 && r.type <= 11) types.push_back(r.type);
    EXPECT_EQ(types, (std::vector<uint16_t>{3, 4, 5, 6, 7, 8, 9, 11}));
}

TEST_F(FileBytes, ViewsHiddenSheetsAndHiddenNamesHaveTheirRecords) {
    ASSERT_EQ(FileSheetsInsert(OnlyFile(), 2), 0);
    wstest::Enter(At(0, 0), "1");
    for (int s = 0; s < 3; ++s) ASSERT_NE(SheetViewOf(0, s), nullptr);
    SheetView* v = SheetViewOf(0, 1);
    v->pointerRow = 5;
    v->pointerColumn = 2;
    v->leftColumn = 1;
    v->topRow = 3;
    v->firstTitleRow = 2;
    v->titleRows = 1;
    v->titleColumns = 1;
    ASSERT_EQ(SheetHide(2, 2), 0);
    ASSERT_EQ(RangeNameHiddenAssign("HID", At(1, 2, 1), At(3, 4, 2), OnlyFile()), 0);
    ASSERT_EQ(RangeNameExternalNew("FAR", "<<B.CW4>>A1", OnlyFile()), 0);
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\VIEWS.CW3", {}), 0);
    auto recs = Records(Bytes("VIEWS.CW3"));

    // {sheet, table, 0, 0, pointer row (bit 15: hidden), pointer column, left
    // column, top row, first title row, first title column, title columns,
    // title rows}, one per sheet with a view.
    EXPECT_EQ(Of(recs, 5, 1), (std::vector<uint8_t>{1, 0, 0, 0, 5, 0, 2, 1, 3, 0, 2, 0, 0, 1, 1, 0}));
    std::vector<uint8_t> hidden = Of(recs, 5, 2);
    ASSERT_EQ(hidden.size(), 16u);
    EXPECT_EQ(hidden[0], 2);
    EXPECT_EQ(hidden[5] & 0x80, 0x80) << "the hidden sheet's view carries the mark";
    EXPECT_TRUE(Of(recs, 5, 3).empty());
    EXPECT_EQ(Of(recs, 34), (std::vector<uint8_t>{2}));
    // Type 10: an external name {1, name, the reference}, then a hidden one
    // {0, name, corners}, in name order.
    std::vector<uint8_t> far = {1, 0, 'F', 'A', 'R', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (char c : std::string("<<B.CW4>>A1")) far.push_back(static_cast<uint8_t>(c));
    far.push_back(0);
    EXPECT_EQ(Of(recs, 10, 0), far);
    std::vector<uint8_t> hid = {0, 0, 'H', 'I', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    wstest::Put32(hid, AddrMake(1, 2, 1));
    wstest::Put32(hid, AddrMake(3, 4, 2));
    EXPECT_EQ(Of(recs, 10, 1), hid);
    EXPECT_TRUE(Of(recs, 9).empty()) << "hidden names are no range names of the lists";
}

TEST_F(FileBytes, CellHintsNameTheBlocksThatHoldCells) {
    wstest::Enter(At(2, 3), "1");
    wstest::Enter(At(2, 700), "2");
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\HINTS.CW3", {}), 0);
    auto recs = Records(Bytes("HINTS.CW3"));
    EXPECT_EQ(Of(recs, 31), (std::vector<uint8_t>{0, 2, 2, 0, 3, 0, 0xFF, 0x01, 0xBC, 0x02, 0xFF, 0x03}));
    EXPECT_TRUE(Of(recs, 31, 1).empty()) << "columns without cells write none";
}

TEST_F(FileBytes, SavingValuesTurnsFormulasIntoTheirValues) {
    wstest::Enter(At(0, 0), "+\"x\"&\"y\"");
    wstest::Enter(At(0, 1), "+2*3");
    RecalcIfNeeded(true);
    DocSaveOptions values;
    values.formulas = false;
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\VALUES.CW3", values), 0);
    auto recs = Records(Bytes("VALUES.CW3"));
    EXPECT_TRUE(Of(recs, 25).empty());
    EXPECT_EQ(Of(recs, 22), (std::vector<uint8_t>{0, 0, 0, 0, '\'', 'x', 'y', 0}));
    long double six = 6;
    std::vector<uint8_t> n = {1, 0, 0, 0};
    n.insert(n.end(), reinterpret_cast<uint8_t*>(&six), reinterpret_cast<uint8_t*>(&six) + 10);
    EXPECT_EQ(Of(recs, 23), n);
}

}  // namespace
