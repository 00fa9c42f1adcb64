/*
 * Tests formulas that depend on a block of cells rather than on one cell's own tokens: shared
 * formulas, array formulas and what-if tables. The fixture holds the surroundings as queues and
 * maps, so a test first fills sharedAhead or cells, then passes a hand-built record body to the
 * translator and reads back what landed in records and values. Shared formulas are looked up by an
 * anchor cell and remembered, so the order of the calls inside a test matters.
 */
#include "translator/formula/tests/xlate_fixture.h"

namespace xlt {
namespace {

class SharedTest : public XlateTest {
protected:
    // Builds a formula whose only token is 0x01 with the anchor's row and column. The formula text
    // has to come from sharedAhead or from a definition that an earlier call has already taken in.
    ErrCode RunShared(uint16_t row, uint16_t col, uint16_t anchorRow, uint16_t anchorCol) {
        reader.version = 5;
        const Bytes tokens = Cat({{0x01}, U16(anchorRow), U16(anchorCol)});
        const Bytes body = FormulaBody(5, row, col, tokens, {}, ResultNumber(0), true);
        return FormulaCellToNative(reader, body.data(), body.size());
    }
    // The layout grows with the version: version 2 has one zero byte and a one-byte token length,
    // later versions a zero word and a two-byte length, and version 5 four more bytes between
    // them. In version 2 the tokens must stay below 256 bytes, or the length is cut.
    static Bytes ArrayBody(uint8_t version, uint16_t r1, uint16_t r2, uint8_t c1, uint8_t c2, const Bytes& tokens) {
        Bytes b = Cat({U16(r1), U16(r2), {c1, c2}});
        if (version <= 2) return Cat({b, {0, static_cast<uint8_t>(tokens.size())}, tokens});
        b = Cat({b, U16(0)});
        if (version >= 5) b = Cat({b, {0, 0, 0, 0}});
        return Cat({b, U16(static_cast<uint16_t>(tokens.size())), tokens});
    }
};

// =A(row-1)*2+1 as a shared formula: a reference one row up, same column.
const Bytes kOneUp = Cat({{0x4C}, U16(RowWord(0x3FFF, true, true)), {0}, Int(2), {0x05}, Int(1), {0x03}});

TEST_F(SharedTest, SharedFormulasAreMaterialisedAtEachCell) {
    for (int r = 0; r < 5; ++r) ASSERT_EQ(CellStoreNumberValue(AddrMake(1, r, 0), r + 1), kErrOk);
    sharedAhead.push_back(kOneUp);
    // Row 5 minus one is row 4, shown as B5. That cell was given the value 5 above, so the result
    // is 5*2+1 = 11.
    ASSERT_EQ(RunShared(5, 1, 5, 1), 0);
    EXPECT_EQ(Text(), "+B5*2+1");
    EXPECT_EQ(Evaluated(), "11");
    // The next cell of the block finds the formula in the list.
    ASSERT_EQ(RunShared(6, 1, 5, 1), 0);
    EXPECT_EQ(Text(), "+B6*2+1");
    // Only one definition was queued and the first cell took it, so the second result can only
    // have come from the remembered list.
    EXPECT_TRUE(sharedAhead.empty());
}

TEST_F(SharedTest, OneRowUpFromTheFirstRowWrapsBeforeTheRowCarry) {
    sharedAhead.push_back(kOneUp);
    ASSERT_EQ(RunShared(0, 1, 0, 1), 0);
    const Bytes code = Code();
    ASSERT_EQ(code[0], kOpCell);
    // Row 0 minus one wraps within 14 bits to 16383. Only then is the row split into sheets of
    // 8192 rows: 16383 - 8192 = 8191 on sheet 1. Splitting before wrapping would give another
    // cell.
    EXPECT_EQ(CodeGetU32(code.data() + 2), AddrMake(1, 8191, 1));
}

TEST_F(SharedTest, AMissingSharedFormulaOrAnchorIsADamagedFile) {
    EXPECT_EQ(RunShared(5, 1, 5, 1), 9236);
    reader.version = 5;
    // This body is marked as shared like the one in RunShared, but its first token is an integer,
    // so there is no anchor to look up.
    const Bytes body = FormulaBody(5, 0, 0, Int(1), {}, ResultNumber(0), true);
    EXPECT_EQ(FormulaCellToNative(reader, body.data(), body.size()), 9236);
}

TEST_F(SharedTest, ArrayFormulasGiveEveryCellItsOwnFormula) {
    // {=A1*10} over C1:E2: six formulas, each relative to its own cell.
    const Bytes tokens = Cat({Ref(0, 0, true, true, 0x2C), Int(10), {0x05}});
    cells[{0, 2}] = FormulaCellValue{kValueNumber, 7, "", 15};
    for (uint8_t version : {2, 4, 5}) {
        records.clear();
        reader.version = version;
        const Bytes body = ArrayBody(version, 0, 1, 2, 4, tokens);
        ASSERT_EQ(ArrayFormulaToNative(reader, body.data(), body.size()), 0);
        // Two rows by three columns give six formulas. The reference holds offsets of zero, so
        // each formula points at its own cell, from C1 in the first to E2 in the last.
        const auto formulas = Kind(kNativeRecFormula);
        ASSERT_EQ(formulas.size(), 6u) << int(version);
        EXPECT_EQ(formulas[0]->Addr(), AddrMake(2, 0, 0));
        EXPECT_EQ(Decompiled(formulas[0]), "+C1*10");
        EXPECT_EQ(formulas[5]->Addr(), AddrMake(4, 1, 0));
        EXPECT_EQ(Decompiled(formulas[5]), "+E2*10");
        // The cached value is the one of the cell's own record.
        long double v = 0;
        // The value follows the four address bytes as a ten-byte extended number. Copying it
        // straight into a long double relies on the x87 layout, and starting from zero keeps the
        // padding bytes defined.
        std::memcpy(&v, formulas[0]->body.data() + 4, 10);
        EXPECT_EQ(v, 7);
    }
}

TEST_F(SharedTest, TheCellsOfAnArrayAreNotPutByTheirOwnRecords) {
    // The call succeeds and writes nothing, since ArrayFormulaToNative writes these cells. Output
    // here would put the same cell twice.
    ASSERT_EQ(Run(4, Cat({{0x01}, U16(0), U16(2)})), 0);
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(values.empty());
}

TEST_F(SharedTest, AnUntranslatableArrayCellKeepsItsValueOrSaysSo) {
    // Only the first of the two cells has a known value. It is put as the number 3, while the
    // second has nothing to fall back on and gets the message as a label.
    cells[{0, 0}] = FormulaCellValue{kValueNumber, 3, "", 15};
    reader.version = 4;
    const Bytes body = ArrayBody(4, 0, 0, 0, 1, Bytes{0x18});
    ASSERT_EQ(ArrayFormulaToNative(reader, body.data(), body.size()), 0);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].value.number, 3);
    const auto labels = Kind(kNativeRecLabel);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->Addr(), AddrMake(1, 0, 0));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(labels[0]->body.data() + 4)),
              std::string("'") + XlatorTextGet(3095));
}

TEST_F(SharedTest, WhatIfTablesCallTheTableCommandWithTheirInputs) {
    // After the range and the flags come row and column of the first input, then of the second.
    // With flag 0x08 both are used: (0,0) and (0,3) give $A$1 and $D$1. With only one input, the
    // other argument is written as 0.
    const struct {
        const char* what;
        uint8_t version;
        Bytes body;
        bool table2;
        const char* text;
    } cases[] = {
        {"two inputs", 4, Cat({U16(1), U16(2), {1, 1}, U16(0x08), U16(0), U16(0), U16(0), U16(3)}), false,
         "@TABELL($A$1,$D$1)"},
        {"row input", 5, Cat({U16(1), U16(1), {1, 1}, U16(0x04), U16(0), U16(0), U16(0), U16(0)}), false,
         "@TABELL($A$1,0)"},
        {"column input", 3, Cat({U16(1), U16(1), {1, 1}, U16(0), U16(4), U16(0), U16(0), U16(0)}), false,
         "@TABELL(0,$A$5)"},
        {"version 2, row input", 2, Cat({U16(1), U16(1), {1, 1}, {0, 1}, U16(0), U16(2)}), false,
         "@TABELL($C$1,0)"},
        {"version 2, both inputs", 2, Cat({U16(1), U16(1), {1, 1}, {0, 0}, U16(0), U16(0), U16(1), U16(1)}), true,
         "@TABELL($A$1,$B$2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        records.clear();
        reader.version = c.version;
        const ErrCode e = c.table2 ? Table2FormulaToNative(reader, c.body.data(), c.body.size())
                                   : TableFormulaToNative(reader, c.body.data(), c.body.size());
        ASSERT_EQ(e, 0);
        ASSERT_FALSE(Kind(kNativeRecFormula).empty());
        EXPECT_EQ(Decompiled(Kind(kNativeRecFormula)[0]), c.text);
    }
    // The last case covers the single cell B2, so exactly one formula is left after the loop.
    EXPECT_EQ(Kind(kNativeRecFormula).size(), 1u);
}

}  // namespace
}  // namespace xlt
