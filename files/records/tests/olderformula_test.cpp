// Formulas of the older file family: typed formulas written in the family's
// form and read back, hand-made bytes, every opcode of the map, relative
// offsets, and damaged code refused without leaving anything behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytecode.h"
#include "core/files/openfiles.h"
#include "files/records/older.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/formula/compiler.h"
#include "testsupport/model_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::CellAt;

// Code as text, with each range operand shown by its range (the node
// addresses differ from one conversion to the next).
std::string Shape(const uint8_t* code, size_t length) {
    // Walks the code token by token and stops after the end opcode, so bytes beyond it play no
    // part. A token whose end cannot be found marks the text as bad and ends the walk, since there
    // is no knowing where the next one starts.
    std::string s;
    char b[64];
    const uint8_t* p = code;
    const uint8_t* end = code + length;
    while (p && p < end) {
        const uint8_t* next = FormulaTokenEnd(p, end);
        if (!next) return s + "<bad>";
        if (*p == kOpRange) {
            // A range operand carries the address of a node, so the node is followed and its
            // contents are printed instead. It must still be in use when this runs: release
            // converted code after its Shape is taken.
            const uint8_t* n = CellFarPtr(CodeGetU32(p + 1));
            std::snprintf(b, sizeof b, "R[%02X %08X %08X] ", n[1], CodeGetU32(n + 2), CodeGetU32(n + 6));
            s += b;
        } else {
            for (const uint8_t* q = p; q < next; ++q) {
                std::snprintf(b, sizeof b, "%02X", *q);
                s += b;
            }
            s += ' ';
        }
        if (*p == kOpEnd) break;
        p = next;
    }
    return s;
}

std::string Hex(const Bytes& b) {
    std::string s;
    char t[4];
    for (uint8_t x : b) {
        std::snprintf(t, sizeof t, "%02X ", x);
        s += t;
    }
    return s;
}

Bytes H(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(static_cast<uint8_t>(x));
    return b;
}

class OlderFormulaTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::StartModel(); }
    void TearDown() override { ModelReset(); }

    // The file position is the cell's own, so relative offsets count from that cell. The add-in
    // table is the fixture's, the same one ToFile fills, so what a write declares can be read back
    // by name.
    OlderFormulaPlace PlaceAt(const char* cell, uint16_t version = 0x406) {
        OlderFormulaPlace p;
        p.version = version;
        p.cell = CellAt(cell);
        p.fileColumn = AddrColumn(p.cell);
        p.fileRow = AddrRow(p.cell);
        p.addins = &addins;
        return p;
    }

    // The code a user's typing gives at a cell.
    Bytes Typed(const char* cell, const char* text) {
        // The bytes returned are a copy, but a range in them points to the same node as the cell's
        // formula. Use them while the cell still holds that formula; the next Typed at the same
        // cell replaces it.
        CellAddr a = CellAt(cell);
        EXPECT_EQ(CellEnterTyped(a, text), 0) << text;
        size_t length = 0;
        const uint8_t* code = FormulaCodeAt(a, &length);
        EXPECT_NE(code, nullptr) << text;
        return code ? Bytes(code, code + length) : Bytes{};
    }

    ErrCode ToFile(const Bytes& code, const OlderFormulaPlace& place, Bytes* out, uint16_t* warning,
                   size_t room = kOldFormulaFileMax) {
        // The buffer has the full size whatever room is given, so room may be smaller, to try the
        // limit, but not larger. On a refusal the tests expect written to stay 0, which gives an
        // empty result.
        uint8_t buf[kOldFormulaFileMax];
        size_t written = 0;
        ErrCode e = OlderFormulaFromCode(code.data(), code.size(), place, &addins, buf, room, &written, warning);
        out->assign(buf, buf + written);
        return e;
    }

    // After a success the code may hold range nodes made by the conversion; the caller gives them
    // back with FormulaCodeRelease.
    ErrCode ToCode(const Bytes& file, const OlderFormulaPlace& place, Bytes* out) {
        uint8_t buf[kFormulaCodeBuffer];
        size_t length = 0;
        uint8_t flags = 0;
        ErrCode e = OlderFormulaToCode(file.data(), file.size(), place, buf, &length, &flags);
        out->assign(buf, buf + length);
        return e;
    }

    // GoogleTest builds a new fixture for each test, so declarations last through the cases of one
    // test and do not reach the next.
    OlderAddins addins;
};

TEST_F(OlderFormulaTest, TypedFormulasComeBackAsTyped) {
    struct Case {
        const char* text;
        bool warns;  // a function the family lacks goes as a declared add-in
    } cases[] = {
        {"+A1", false},
        {"+$A$1", false},
        {"+$A1+A$1", false},
        {"+A1..B2", false},
        {"+C5..$A$1", false},
        {"@SUM(A1..B3,C1,5)", false},
        {"+(A1+2)*3", false},
        {"-A1", false},
        {"+A1-B1/C1^2", false},
        {"+A1=1#AND#B1<>2#OR#C1<=3", false},
        {"+A1>=1#AND#A1<2#AND#A1>0", false},
        {"#NOT#A1", false},
        {"+\"ab\"&\"cd\"", false},
        {"@IF(A1>0,\"yes\",\"no\")", false},
        {"@INDEX(A1..B2,1,1)", false},
        {"@ROUND(A1*0.1,2)", false},
        {"+A1*150000000000-123456.789", false},
        {"+32767+40000+A1", false},
        {"+5.5*A1", false},
        {"+A1*-0.25", false},
        {"@DGET(A1..B4,1,C1..C2)", true},
        {"@VDB(1,2,3,4,5)", true},
        {"@DAYS360(A1,B1)", true},
        {"@FVEX(1,2,3)", true},
    };
    for (const Case& c : cases) {
        Bytes code = Typed("C3", c.text);
        Bytes file, back;
        uint16_t warning = 0;
        ASSERT_EQ(ToFile(code, PlaceAt("C3"), &file, &warning), 0) << c.text;
        // The warning comes beside a return of 0: the formula is written in full, with the
        // function called as an add-in, and must still read back to the same code.
        EXPECT_EQ(warning, c.warns ? kErrSaveDropped : 0) << c.text;
        ASSERT_EQ(ToCode(file, PlaceAt("C3"), &back), 0) << c.text << ": " << Hex(file);
        EXPECT_EQ(Shape(back.data(), back.size()), Shape(code.data(), code.size())) << c.text;
        // The converted code has nodes of its own to give back. The typed code is not released,
        // because its nodes still serve the formula in C3.
        FormulaCodeRelease(back.data(), back.size());
    }
}

// From C3, A1 lies two columns and two rows back. The column -2 is 0xFE in one byte, with 0x80
// after it as the relative mark; the row -2 in 13 bits is 0x1FFE, and with the mark 0x9FFE, stored
// low byte first as FE 9F. SUM (80) is followed by its argument count, while ABS (33) takes a
// fixed number and has no such byte.
TEST_F(OlderFormulaTest, WritesTheFamilysBytes) {
    // At C3 (column 2, row 2): relative offsets count around the sheet.
    struct Case {
        const char* text;
        Bytes bytes;
    } cases[] = {
        {"+A1+2", H({1, 0xFE, 0x80, 0xFE, 0x9F, 5, 2, 0, 9, 3})},
        {"+$B$1*0.5", H({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 11, 3})},
        {"+D4", H({1, 0x01, 0x80, 0x01, 0x80, 3})},
        {"@SUM(B2..$A$1)", H({2, 0xFF, 0x80, 0xFF, 0x9F, 0, 0, 0, 0, 80, 1, 3})},
        {"@ABS(\"x\")", H({6, 'x', 0, 33, 3})},
        {"+(A1)", H({1, 0xFE, 0x80, 0xFE, 0x9F, 4, 3})},
    };
    for (const Case& c : cases) {
        Bytes file;
        uint16_t warning = 0;
        ASSERT_EQ(ToFile(Typed("C3", c.text), PlaceAt("C3"), &file, &warning), 0) << c.text;
        EXPECT_EQ(Hex(file), Hex(c.bytes)) << c.text;
    }
}

TEST_F(OlderFormulaTest, EveryOpcodeOfTheMapConvertsBothWays) {
    for (int op = 0; op < 256; ++op) {
        uint8_t code;
        int args = 0;
        bool countByte = false;
        if (op >= 8 && op <= 24) {
            // Operators sit six higher in the code than in the file: file opcode 9, the addition,
            // becomes 15.
            code = static_cast<uint8_t>(op + 6);
            args = (code == kOpNeg || code == kOpNot || code == kOpUPlus) ? 1 : 2;
        } else if (op >= 31 && op <= 121) {
            // Functions keep their number, and their argument spec tells how many operands to
            // supply and whether a count byte follows. Opcode 98 goes without one in the file,
            // whatever its spec says.
            code = static_cast<uint8_t>(op);
            uint8_t spec = FnArgSpecOf(code);
            args = spec & kArgCountMask;
            countByte = (spec & kArgCountByte) && op != 98;
        } else {
            continue;
        }
        Bytes file;
        // Operands are the integers 1, 2 and so on, three bytes apiece. A two-argument operator 9
        // gives 5 1 0 5 2 0 9 3.
        for (int i = 0; i < args; ++i) file.insert(file.end(), {5, static_cast<uint8_t>(i + 1), 0});
        file.push_back(static_cast<uint8_t>(op));
        if (countByte) file.push_back(static_cast<uint8_t>(args));
        file.push_back(3);
        Bytes back, again;
        ASSERT_EQ(ToCode(file, PlaceAt("A1"), &back), 0) << "opcode " << op;
        // An integer this small takes three bytes in the code too, so the converted opcode stands
        // right after the operands: at index 6 for two of them, at 0 for none.
        EXPECT_EQ(back[static_cast<size_t>(3 * args)], code) << "opcode " << op;
        uint16_t warning = 0;
        ASSERT_EQ(ToFile(back, PlaceAt("A1"), &again, &warning), 0) << "opcode " << op;
        EXPECT_EQ(Hex(again), Hex(file)) << "opcode " << op;
        EXPECT_EQ(warning, 0) << "opcode " << op;
    }
}

TEST_F(OlderFormulaTest, RowOffsetsWrapWithinTheRowsOfTheVersion) {
    // Twenty rows up from row 11 (index 10), written in 13 bits.
    Bytes file = H({1, 0, 0, 0xEC, 0x9F, 3});
    struct Case {
        uint16_t version;
        uint16_t row;
    } cases[] = {{0x404, 2038}, {0x405, 8182}, {0x406, 8182}};
    for (const Case& c : cases) {
        Bytes code;
        ASSERT_EQ(ToCode(file, PlaceAt("A11", c.version), &code), 0);
        ASSERT_EQ(code[0], kOpCell);
        CellAddr a = CodeGetU32(code.data() + 1);
        EXPECT_EQ(AddrRow(AddrStripRelFlags(a)), c.row) << std::hex << c.version;
        EXPECT_EQ(AddrRelFlags(a), kRelRow | kRelSheet);
    }
}

TEST_F(OlderFormulaTest, AbsoluteReferencesCountFromTheActiveRangeStart) {
    OlderFormulaPlace place = PlaceAt("A1");
    place.baseColumn = 1;
    place.baseRow = 2;
    Bytes code;
    // File column 3 and row 5 less the start at column 1 and row 2 give column 2, row 3. In the
    // refused case below, column 0 would become -1.
    ASSERT_EQ(ToCode(H({1, 3, 0, 5, 0, 3}), place, &code), 0);
    EXPECT_EQ(CodeGetU32(code.data() + 1), AddrMake(2, 3, 0));
    // Left of the start: nothing there to refer to.
    EXPECT_EQ(ToCode(H({1, 0, 0, 5, 0, 3}), place, &code), kErrLinkNotWorksheet);
}

TEST_F(OlderFormulaTest, DamagedCodeIsRefusedAndLeavesNoRangeBehind) {
    Bytes tooLong;
    for (int i = 0; i < 101; ++i) {
        tooLong.insert(tooLong.end(), {0, 0x5F, 0x63, 0x39, 0x37, 0xDD, 0x9A, 0xBF, 0x3F});  // 0.123456789
        // Adding after each constant but the first keeps no more than two values waiting, so it is
        // the length that gets refused and not the depth. The file form has 1,010 bytes: 101
        // constants of 9, 100 additions and the end.
        if (i) tooLong.push_back(9);
    }
    tooLong.push_back(3);
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"no end opcode", H({5, 1, 0})},
        {"opcode 7", H({5, 1, 0, 7, 3})},
        {"opcode 25", H({5, 1, 0, 5, 1, 0, 25, 3})},
        {"opcode 122", H({5, 1, 0, 122, 1, 3})},
        {"opcode 155", H({155, 3})},
        {"opcode 255", H({5, 1, 0, 255, 3})},
        {"a number cut short", H({0, 1, 2, 3})},
        {"an integer cut short", H({5, 1})},
        {"a cell cut short", H({1, 0, 0, 0})},
        {"a range cut short", H({2, 0, 0, 0, 0, 1, 0})},
        {"a text without its end", H({6, 'a', 'b'})},
        {"a count byte missing", H({5, 1, 0, 80})},
        {"an add-in never declared", H({5, 1, 0, 156, 1, 3})},
        {"an operator without operands", H({9, 3})},
        {"two values left", H({5, 1, 0, 5, 2, 0, 3})},
        {"column 256", H({1, 0, 1, 0, 0, 3})},
        {"row 8192", H({1, 0, 0, 0, 0x20, 3})},
        {"an infinite constant", H({0, 0, 0, 0, 0, 0, 0, 0xF0, 0x7F, 3})},
        {"a keep mark before no add-in", H({254, 5, 1, 0, 3})},
        {"a range, then a bad opcode", H({2, 0, 0, 0, 0, 1, 0, 1, 0, 7, 3})},
        {"more than 1,100 bytes converted", tooLong},
    };
    // Counted once before the cases, so a node left behind by one of them shows at once. The case
    // of a range before a bad opcode matters most here, as the range is read before the damage is
    // met.
    int nodes = RefNodeCountInUse();
    for (const Case& c : cases) {
        Bytes code;
        EXPECT_EQ(ToCode(c.file, PlaceAt("C3"), &code), kErrLinkNotWorksheet) << c.what;
        // A refusal still leaves valid code behind, a lone end opcode, and not the part converted
        // so far.
        EXPECT_EQ(code, H({kOpEnd})) << c.what;
        EXPECT_EQ(RefNodeCountInUse(), nodes) << c.what;
    }
}

TEST_F(OlderFormulaTest, DeclaredAddinsAreCalledByNameOrAsTheBuiltInTheyName) {
    addins.Of(156) = "MYFN";
    addins.Of(200) = "@abs";
    Bytes code;
    ASSERT_EQ(ToCode(H({5, 1, 0, 156, 1, 3}), PlaceAt("A1"), &code), 0);
    EXPECT_EQ(Hex(code), Hex(H({kOpPacked, 2, 0, kOpAddinCall, 1, 4, 0, 'M', 'Y', 'F', 'N', kOpEnd})));
    Bytes file;
    uint16_t warning = 0;
    ASSERT_EQ(ToFile(code, PlaceAt("A1"), &file, &warning), 0);
    EXPECT_EQ(Hex(file), Hex(H({5, 1, 0, 156, 1, 3})));
    EXPECT_EQ(warning, 0);

    // The declared name "@abs" is matched to the built-in in spite of its sign and its small
    // letters, so the code gets opcode 33 and no call by name.
    ASSERT_EQ(ToCode(H({5, 1, 0, 200, 1, 3}), PlaceAt("A1"), &code), 0);
    EXPECT_EQ(Hex(code), Hex(H({kOpPacked, 2, 0, 33, kOpEnd})));
    // ABS takes one argument: a call with two is damaged.
    EXPECT_EQ(ToCode(H({5, 1, 0, 5, 1, 0, 200, 2, 3}), PlaceAt("A1"), &code), kErrLinkNotWorksheet);
}

TEST_F(OlderFormulaTest, WhatTheFamilyCannotHoldIsRefusedNotCut) {
    // A second sheet is needed for B: to name something. A reference in the file has room for a
    // column and a row but for no sheet, hence the refusals.
    ASSERT_EQ(FileSheetsInsert(0, 1), 0);
    Bytes file;
    uint16_t warning = 0;
    EXPECT_EQ(ToFile(Typed("C3", "+B:A1"), PlaceAt("C3"), &file, &warning), kErrOlderCannotExpress);
    EXPECT_TRUE(file.empty());
    EXPECT_EQ(ToFile(Typed("C3", "@SUM(A:A1..B:B2)"), PlaceAt("C3"), &file, &warning), kErrOlderCannotExpress);
    // Too long for the room left: an error, never a cut formula.
    Bytes code = Typed("C3", "@SUM(A1..B2)+A1");
    // The whole formula takes 18 bytes: 9 for the range, 2 for SUM and its count, 5 for the cell,
    // 1 for the addition and 1 for the end. Room for 12 ends inside the cell, while exactly 18
    // must be enough.
    EXPECT_EQ(ToFile(code, PlaceAt("C3"), &file, &warning, 12), kErrFileCodeTooSmall);
    EXPECT_TRUE(file.empty());
    ASSERT_EQ(ToFile(code, PlaceAt("C3"), &file, &warning, 18), 0);
    EXPECT_EQ(file.size(), 18u);
}

}  // namespace
