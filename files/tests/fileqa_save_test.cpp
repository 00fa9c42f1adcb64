// What the program writes, checked field by field against the format's
// layouts: formulas with every operand form, on two sheets, and a number
// too fine for the packed form.
#include <gtest/gtest.h>

#include "files/tests/fileqa_records.h"
#include "files/tests/workbook_fixture.h"
#include "model/names/rangenames.h"
#include "model/recalc/recalc.h"

namespace {

using fileqa::Data;
using wstest::At;

class SavedBytes : public wstest::WorkbookTest {
protected:
    std::vector<fileqa::Record> recs;

    // The data of the cell record (types 20 to 26) of a cell.
    std::vector<uint8_t> CellRecord(uint16_t type, int column, int row, int sheet = 0) {
        Data a;
        a.Addr(column, row, sheet);
        for (const auto& r : recs)
            if (r.type == type && r.data.size() >= 4 && std::equal(a.b.begin(), a.b.end(), r.data.begin())) return r.data;
        return {};
    }
    // The file form of a formula: its record behind the address and value.
    std::vector<uint8_t> Code(int column, int row, int sheet = 0) {
        auto d = CellRecord(25, column, row, sheet);
        return d.size() < 14 ? d : std::vector<uint8_t>(d.begin() + 14, d.end());
    }
};

TEST_F(SavedBytes, FormulasKeepEveryOperandFormInTheFileForm) {
    ASSERT_EQ(FileSheetsInsert(OnlyFile(), 1), 0);
    wstest::Enter(At(0, 0), "1");
    wstest::Enter(At(0, 1), "2");
    wstest::Enter(At(0, 2), "'x");
    wstest::Enter(At(0, 0, 1), "5");
    FarAddr total = 0;
    ASSERT_EQ(RangeNameAssign("TOTAL", At(3, 0), At(3, 1), 0, &total), 0);
    struct Case {
        int row;
        const char* typed;
        std::vector<uint8_t> code;
    };
    auto cell = [](uint8_t flags, int column, int row, int sheet) {
        return Data().U8(1).U8(flags).Addr(column, row, sheet).b;
    };
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> v;
        for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    const Case cases[] = {
        // Relative parts are flags beside a plain address (a reference with
        // both dollars is absolute on its sheet too); the sheet is the
        // sheet's index in the file.
        {0, "+$A$1+A$2+$A1", join({cell(0, 0, 0, 0), cell(5, 0, 1, 0), {15}, cell(6, 0, 0, 0), {15, 3}})},
        {1, "+B:A1*2", join({cell(7, 0, 0, 1), {5, 4, 0, 17, 3}})},
        {2, "+$B:$A$1", join({cell(0, 0, 0, 1), {3}})},
        // A range: relative corners, two corners written, in order.
        {3, "@SUM(A1..A2)", join({{2, 0xFF}, Data().Addr(0, 0, 0).Addr(0, 1, 0).b, {80, 1, 3}})},
        {4, "@SUM(A1,A2,3)", join({cell(7, 0, 0, 0), cell(7, 0, 1, 0), {5, 6, 0, 80, 3, 3}})},
        {5, "@IF(A1>0,\"ja\",\"nei\")",
         join({cell(7, 0, 0, 0), {5, 0x0D, 0, 25, 6, 'j', 'a', 0, 6, 'n', 'e', 'i', 0, 59, 3}})},
        {6, "-(A1+A2)", join({cell(7, 0, 0, 0), cell(7, 0, 1, 0), {15, 4, 14, 3}})},
        {7, "@PI", {38, 3}},
        // A defined name is the range it covers.
        {8, "@SUM(TOTAL)", join({{2, 0xFF}, Data().Addr(3, 0, 0).Addr(3, 1, 0).b, {80, 1, 3}})},
        {9, "+A3&\"y\"", join({cell(7, 0, 2, 0), {6, 'y', 0, 30, 3}})},
    };
    for (const Case& c : cases) wstest::Enter(At(1, c.row), c.typed);
    // A number the packed form cannot hold, and one it can.
    wstest::Enter(At(2, 0), "123456.7");
    wstest::Enter(At(2, 1), "-3");
    RecalcIfNeeded(true);
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\FORMS.CW3", {}), 0);
    recs = fileqa::Split(Bytes("FORMS.CW3"));
    for (const Case& c : cases) EXPECT_EQ(Code(1, c.row), c.code) << c.typed;

    // The value field of a formula is its 10-byte value; a text value
    // follows in record 26 with its address.
    auto b1 = CellRecord(25, 1, 0);
    ASSERT_GE(b1.size(), 14u);
    long double v = 0;
    std::memcpy(&v, b1.data() + 4, 10);
    EXPECT_EQ(v, 4.0L);
    EXPECT_EQ(CellRecord(26, 1, 5), Data().Addr(1, 5, 0).Text("ja").b);
    EXPECT_EQ(CellRecord(26, 1, 9), Data().Addr(1, 9, 0).Text("xy").b);
    EXPECT_EQ(CellRecord(23, 2, 0), Data().Addr(2, 0, 0).Real10(123456.7L).b);
    EXPECT_EQ(CellRecord(24, 2, 1), Data().Addr(2, 1, 0).U16(0xFFFA).b);
    EXPECT_EQ(CellRecord(24, 0, 0, 1), Data().Addr(0, 0, 1).U16(10).b) << "the second sheet's cell";
    EXPECT_EQ(CellRecord(22, 0, 2), Data().Addr(0, 2, 0).Text("'x").b);
}

}  // namespace
