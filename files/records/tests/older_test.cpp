// Files of the older family: a sheet saved and read back, the records of a
// small sheet byte for byte, the load modes, and damaged records each giving
// their error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytecode.h"
#include "core/files/openfiles.h"
#include "files/records/older.h"
#include "files/records/tests/older_memory.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/modelhooks.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"
#include "testsupport/model_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::CellAt;
using testsupport::Enter;

// Ints save the callers a cast for each byte; a value keeps just its low eight bits.
Bytes H(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(static_cast<uint8_t>(x));
    return b;
}
// Words lie low byte first in the records: Le16(0x406) gives 06 04, and Le16(256) gives 00 01.
Bytes Le16(int v) { return H({v & 0xFF, (v >> 8) & 0xFF}); }
// Copies the double as the machine holds it, so the result matches the low-byte-first layout of
// Bits on a little-endian machine.
Bytes Double(double d) {
    Bytes b(8);
    std::memcpy(b.data(), &d, 8);
    return b;
}
// Builds an eight-byte real from its bit pattern, low byte first. The pattern never passes through
// a double, so a NaN keeps exactly the bits that tell ERR, NA and text results apart.
Bytes Bits(uint64_t bits) {
    Bytes b(8);
    for (int i = 0; i < 8; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
    return b;
}
// Joins fields in the order given with nothing between them, so a record reads in the code as it
// lies in the file.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}
// The 5-byte head of a cell record.
Bytes Head(int column, int row) { return Cat({H({0xFF}), Le16(column), Le16(row)}); }

// Bodies are compared as text so that a failed check prints the bytes of both sides.
std::string Hex(const Bytes& b) {
    std::string s;
    // Room for two digits, the space and the closing zero.
    char t[4];
    for (uint8_t x : b) {
        std::snprintf(t, sizeof t, "%02X ", x);
        s += t;
    }
    return s;
}

// Every stored cell of a sheet as a line of text: what the user would see
// and, for formulas, their code with the ranges spelled out.
std::string Snapshot(int sheet) {
    // Cells come column by column, and by row within a column (A1, A2, B1); the expected strings
    // in the tests below depend on that order.
    std::string out;
    RangeForEachStored(
        AddrMake(0, 0, static_cast<uint32_t>(sheet)), AddrMake(kMaxColumn, kMaxRow, static_cast<uint32_t>(sheet)),
        kFilterStored,
        [](void* ctx, CellAddr a, CellRef ref) {
            // The callback is a plain function and cannot capture, so the string being built comes
            // in through ctx.
            std::string& s = *static_cast<std::string*>(ctx);
            char b[128];
            // Rows count from 0 inside and from 1 on screen. One letter is enough for columns 0 to
            // 25; a test that looks at a column past Z would need more here.
            std::snprintf(b, sizeof b, "%c%d ", 'A' + AddrColumn(a), AddrRow(a) + 1);
            s += b;
            long double v = 0;
            switch (CellKind(ref)) {
            case kCellLabel:
                // The prefix character stands directly before the text, so a label typed 'left
                // shows as label 'left and a changed alignment shows as a difference.
                s += std::string("label ") + LabelPrefixAt(a) + TextCellAt(a);
                break;
            case kCellNumber:
                CellNumberAt(a, &v);
                // Seventeen digits tell a double from the ten-byte real of the same decimal: the
                // double nearest 0.1 would print as 0.10000000000000001, the ten-byte one as 0.1.
                std::snprintf(b, sizeof b, "number %.17Lg", v);
                s += b;
                break;
            case kCellErr: s += "ERR"; break;
            case kCellNa: s += "NA"; break;
            case kCellFormula: {
                size_t n = 0;
                const uint8_t* code = FormulaCodeAt(a, &n);
                s += "formula ";
                // Walks the code token by token, since a token's length depends on its opcode. A
                // null code pointer ends the loop at once.
                for (const uint8_t* p = code; p && p < code + n; p = FormulaTokenEnd(p, code + n)) {
                    // A range token holds the address of a node in the cell heap, which can differ
                    // after a reload. Printing the node's contents, its flag byte and its two
                    // corner addresses, makes the same formula give the same text before and
                    // after.
                    if (*p == kOpRange) {
                        const uint8_t* node = CellFarPtr(CodeGetU32(p + 1));
                        std::snprintf(b, sizeof b, "R[%02X %08X %08X]", node[1], CodeGetU32(node + 2), CodeGetU32(node + 6));
                        s += b;
                    } else {
                        // Other tokens carry their operands in the code itself, so their bytes are
                        // compared as they are.
                        for (const uint8_t* q = p; q < FormulaTokenEnd(p, code + n); ++q) {
                            std::snprintf(b, sizeof b, "%02X", *q);
                            s += b;
                        }
                    }
                }
                const auto* rec = reinterpret_cast<const FormulaRecord*>(CellFarPtr(FormulaRecordAt(a)));
                const char* text = nullptr;
                // The last computed result belongs to the line too: a formula that came back with
                // the right code but a lost or wrong value must not pass as equal.
                uint8_t tag = FormulaValueKind(rec, &text);
                if (tag == 1) {
                    CellNumberAt(a, &v);
                    std::snprintf(b, sizeof b, " = %.17Lg", v);
                } else if (tag == kFormulaValueText) {
                    std::snprintf(b, sizeof b, " = \"%s\"", text);
                } else {
                    // Results that are neither number nor text, such as ERR or NA, show as their
                    // raw tag.
                    std::snprintf(b, sizeof b, " = tag %d", tag);
                }
                s += b;
                break;
            }
            default: s += "?"; break;
            }
            s += '\n';
            return 0;
        },
        &out);
    return out;
}

// Gives each test an empty model with known settings, and the helpers that carry a sheet through
// memory: Save collects the writer's records, File builds a list by hand, and Load feeds either
// kind to the reader.
class OlderFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        ASSERT_EQ(AttrInit(false), 0);
        // A load changes these settings, so each test sets them anew and does not depend on which
        // test ran before. The byte-for-byte test also counts on them, for example on the
        // apostrophe as label prefix.
        RecalcSetAutomatic(true);
        RecalcSetOrder(kRecalcNatural);
        RecalcSetIterations(1);
        SheetLabelPrefixSet(0, '\'');
        SheetProtectSet(0, false);
    }
    void TearDown() override {
        ModelReset();
        AttrTerm();
    }

    // Answers whatever reached the sink, also when the write failed, so a test can check how far
    // the writer got. The writer leaves its warning in save, and a warning alone still counts as
    // success.
    std::vector<MemRecord> Save(OlderSave& save, ErrCode expect = 0) {
        MemorySink sink;
        // 0x406 becomes the body of the first record, 06 04.
        EXPECT_EQ(OlderFileWrite(sink, 0x406, save), expect);
        return sink.records;
    }
    // Reads the records behind the first one.
    ErrCode Load(const std::vector<MemRecord>& records, OlderLoad& load) {
        // Reading starts at index 1 because the reader expects its caller to have taken the first
        // record already; handing it that record again is an error, as the damaged cases show.
        MemorySource src(records, 1);
        return OlderFileRead(src, load);
    }
    // A file made of a first record, the given records and an end record.
    static std::vector<MemRecord> File(std::vector<MemRecord> body, bool withEnd = true) {
        std::vector<MemRecord> r{{kOldRecBegin, Le16(0x406)}};
        r.insert(r.end(), body.begin(), body.end());
        // The end record has no body. Without it the source runs dry first, which the reader
        // treats as a broken file and not as a normal end.
        if (withEnd) r.push_back({kOldRecEnd, {}});
        return r;
    }
};

TEST_F(OlderFileTest, ASheetSavedAndReadBackIsTheSameSheet) {
    Enter("A1", "3");
    Enter("A2", "3.5");
    // Stored directly, not typed, so the cell gets this exact value whatever the entry code would
    // make of the text.
    ASSERT_EQ(CellStoreNumberValue(CellAt("A3"), -2.25L), 0);
    Enter("A4", "0.1");
    Enter("A5", "123456789012");
    ASSERT_EQ(CellStoreNumberValue(CellAt("A6"), -1E+100L), 0);   // more than typing reads
    ASSERT_EQ(CellStoreSpecial(CellAt("A7"), kSpecialErr), 0);
    ASSERT_EQ(CellStoreSpecial(CellAt("A8"), kSpecialNa), 0);
    Enter("B1", "'left");
    Enter("B2", "\"right");
    Enter("B3", "^centre");
    Enter("B4", "\\-");
    // The literal is split after \xE5 because the next letter, b, is a hex digit and would
    // otherwise be read as part of the escape.
    Enter("B5", "'Bl\xE5" "b\xE6r og \xF8l");
    Enter("C1", "+A1*2+1");
    Enter("C2", "@SUM(A1..A5)");
    Enter("C3", "+B1&\"x\"");
    Enter("C4", "@IF(A1>2,@NA,0)");
    Enter("C5", "+$A$1+A$2-$A3");
    Enter("C6", "@DGET(A1..B4,1,C1..C2)");
    RecalcIfNeeded(true);

    OlderSave save;
    // The three names cover the forms a name can take: a range (A1..A5), a single cell (B1), and a
    // name with no range yet, marked by column 0xFFFF.
    save.names = {{"PRICES", 0, 0, 0, 4, true}, {"ONE", 1, 0, 1, 0, false}, {"LATER", 0xFFFF, 0, 0xFFFF, 0, true}};
    save.widths[0] = 12;
    save.widths[3] = 20;
    // One bit per column, lowest bit first: 0x20 is bit 5 of byte 0, so column 5.
    save.hidden[0] = 0x20;  // column F
    std::vector<MemRecord> file = Save(save);
    EXPECT_EQ(save.warning, kErrSaveDropped);  // DGET went as a declared add-in
    // Must be taken before the reset below, which empties the sheet it describes.
    std::string before = Snapshot(0);

    ModelReset();
    OlderLoad load;
    ASSERT_EQ(Load(file, load), 0);
    // Also covers number rounding: A4 was typed as 0.1 and travels as a double, yet must print as
    // 0.1 again to seventeen digits.
    EXPECT_EQ(Snapshot(0), before);
    ASSERT_EQ(load.names.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const OlderName& a = save.names[i];
        const OlderName& b = load.names[i];
        EXPECT_EQ(b.text, a.text);
        EXPECT_EQ(b.IsUndefined(), a.IsUndefined()) << a.text;
        // An undefined name has no cells to compare; it is enough that it is still undefined.
        if (!a.IsUndefined()) {
            EXPECT_EQ(b.startColumn, a.startColumn);
            EXPECT_EQ(b.startRow, a.startRow);
            EXPECT_EQ(b.endColumn, a.endColumn);
            EXPECT_EQ(b.endRow, a.endRow);
            EXPECT_EQ(b.rangeForm, a.rangeForm) << a.text;
        }
    }
    // The whole arrays are compared, so a column that had no width or was not hidden must also
    // come back that way.
    EXPECT_EQ(0, std::memcmp(load.widths, save.widths, sizeof save.widths));
    EXPECT_EQ(0, std::memcmp(load.hidden, save.hidden, sizeof save.hidden));
}

TEST_F(OlderFileTest, SettingsTravelWithTheFile) {
    // Each value differs from the one SetUp gives, so a setting that is dropped on the way cannot
    // pass unnoticed.
    RecalcSetAutomatic(false);
    RecalcSetOrder(kRecalcRowWise);
    RecalcSetIterations(7);
    ASSERT_EQ(SheetLabelPrefixSet(0, '^'), 0);
    ASSERT_EQ(SheetProtectSet(0, true), 0);
    ASSERT_EQ(SheetDefaultSet(0, kAttrFormatMask, 0x12), 0);
    OlderSave save;
    save.defaultWidth = 14;
    std::vector<MemRecord> file = Save(save);

    ModelReset();
    // Sets everything to something other than what was saved. What the checks below find can then
    // have come only from the load, not from settings left over from before the save.
    RecalcSetAutomatic(true);
    RecalcSetOrder(kRecalcNatural);
    RecalcSetIterations(1);
    SheetLabelPrefixSet(0, '\'');
    SheetProtectSet(0, false);
    SheetDefaultSet(0, kAttrFormatMask, 0x71);
    OlderLoad load;
    ASSERT_EQ(Load(file, load), 0);
    EXPECT_EQ(load.settings.defaultWidth, 14);
    // Only the format bits are compared here; the protection bit in the same word has its own
    // check below.
    EXPECT_EQ(SheetAttrDefault(0) & kAttrFormatMask, 0x12u);
    EXPECT_FALSE(RecalcIsAutomatic());
    EXPECT_EQ(RecalcGetOrder(), kRecalcRowWise);
    EXPECT_EQ(RecalcGetIterations(), 7);
    EXPECT_EQ(SheetLabelPrefix(0), '^');
    EXPECT_TRUE(SheetAttrDefault(0) & kAttrProtected);
}

TEST_F(OlderFileTest, ASmallSheetHasTheRecordsOfTheFamily) {
    Enter("A1", "3");
    Enter("A2", "0.5");
    Enter("B1", "'Hi");
    Enter("B2", "+A1*2+1");
    // A formula's record carries its last result, so B2 must have been computed as 3*2+1 = 7
    // before the save.
    RecalcIfNeeded(true);
    OlderSave save;
    std::vector<MemRecord> file = Save(save);
    // A whole number that fits takes the two-byte record 13, while 0.5 needs the eight-byte real
    // of record 14. The label holds its prefix, its text and a closing zero. The formula holds its
    // result 7, the length of its code (14 bytes) and then the code.
    std::vector<MemRecord> expected = {
        {0, H({0x06, 0x04})},
        {6, H({0, 0, 0, 0, 1, 0, 1, 0})},
        {150, H({0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0})},
        {47, H({1})},
        {2, H({0xFF})},
        {3, H({0})},
        {36, H({0})},
        {41, H({'\''})},
        {7, H({0, 0, 0, 0, 0x71, 0, 9, 0, 8, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 72, 0, 0, 0})},
        {13, Cat({Head(0, 0), Le16(3)})},
        {14, Cat({Head(0, 1), Double(0.5)})},
        {15, Cat({Head(1, 0), H({'\'', 'H', 'i', 0})})},
        {16, Cat({Head(1, 1), Double(7.0), Le16(14), H({1, 0xFF, 0x80, 0xFF, 0x9F, 5, 2, 0, 11, 5, 1, 0, 9, 3})})},
        {1, {}},
    };
    // Stops the test on a wrong count, since the loop below indexes both lists with the same i.
    ASSERT_EQ(file.size(), expected.size());
    for (size_t i = 0; i < file.size(); ++i) {
        EXPECT_EQ(file[i].type, expected[i].type) << "record " << i;
        EXPECT_EQ(Hex(file[i].body), Hex(expected[i].body)) << "record " << i << " of type " << expected[i].type;
    }
    EXPECT_EQ(save.warning, 0);
}

TEST_F(OlderFileTest, NumbersAreReadAsTheFileMeantThem) {
    Enter("Z1", "0.1");
    long double typed = 0;
    // Kept in a variable because the resets below empty Z1; it is compared with a number read from
    // a file at the end of the test.
    ASSERT_TRUE(CellNumberAt(CellAt("Z1"), &typed));
    // Infinities and unknown NaNs have no counterpart in a cell, so they become ERR; of the
    // special patterns here only the NA one gives NA. The huge number checks that a large exponent
    // alone is not taken for an error.
    struct Case {
        const char* what;
        Bytes field;
        const char* seen;
    } cases[] = {
        {"a negative number", Double(-2.5), "number -2.5"},
        {"a huge negative number", Double(-1e300), "number -1.0000000000000001e+300"},
        {"positive infinity", Bits(0x7FF0000000000000ull), "ERR"},
        {"negative infinity", Bits(0xFFF0000000000000ull), "ERR"},
        {"another NaN", Bits(0x7FF0000000000001ull), "ERR"},
        {"the ERR pattern", Bits(kOldBitsErr), "ERR"},
        {"the NA pattern", Bits(kOldBitsNa), "NA"},
    };
    for (const Case& c : cases) {
        ModelReset();
        OlderLoad load;
        ASSERT_EQ(Load(File({{14, Cat({Head(0, 0), c.field})}}), load), 0) << c.what;
        EXPECT_EQ(Snapshot(0), std::string("A1 ") + c.seen + "\n") << c.what;
    }
    // Rounded to 14 digits, a double comes back as the number typed.
    ModelReset();
    OlderLoad load;
    ASSERT_EQ(Load(File({{14, Cat({Head(0, 0), Double(0.1)})}}), load), 0);
    long double read = 0;
    ASSERT_TRUE(CellNumberAt(CellAt("A1"), &read));
    // An exact comparison. The double nearest 0.1 is about 0.1000000000000000056, so merely
    // widening it to ten bytes would not equal the typed value.
    EXPECT_EQ(read, typed);
}

TEST_F(OlderFileTest, DamagedRecordsEachGiveTheirError) {
    // Declares columns 0 to 10 and rows 0 to 20. It opens many of the cases so that their cells
    // lie inside the range and the damage under test is what fails; the cell in column 11 lies
    // just outside it.
    const MemRecord active{6, Cat({Le16(0), Le16(0), Le16(10), Le16(20)})};
    // Address and result of a formula record; the code length and the code follow it in each case.
    const Bytes formulaHead = Cat({Head(0, 0), Double(1.0)});
    std::string longLabel(600, 'x');
    // The limits are tested at the first bad value: column 256 after 255, row index 8192 after
    // 8191. Several short records lack just one byte, such as a window of 31 bytes instead of 32.
    // Most damage counts as not being a worksheet; a missing end record and an unknown label
    // prefix give the read error instead.
    struct Case {
        const char* what;
        std::vector<MemRecord> body;
        bool withEnd;
        ErrCode error;
    } cases[] = {
        {"a file that ends without its end record", {active}, false, kErrContainerRead},
        {"a second first record", {{0, Le16(0x406)}}, true, kErrLinkNotWorksheet},
        {"an integer cell cut short", {active, {13, H({0xFF, 0, 0, 0, 0, 1})}}, true, kErrLinkNotWorksheet},
        {"a number cell cut short", {active, {14, Cat({Head(0, 0), H({0, 0, 0, 0, 0, 0, 0})})}}, true,
         kErrLinkNotWorksheet},
        {"a cell record without its address", {active, {12, H({0xFF, 0, 0})}}, true, kErrLinkNotWorksheet},
        {"a label without its end", {active, {15, Cat({Head(0, 0), H({'\'', 'a', 'b'})})}}, true,
         kErrLinkNotWorksheet},
        {"a label longer than a cell holds",
         {active, {15, Cat({Head(0, 0), Bytes(longLabel.begin(), longLabel.end()), H({0})})}}, true,
         kErrLinkNotWorksheet},
        {"a cell in column 256", {{13, Cat({Head(256, 0), Le16(1)})}}, true, kErrLinkNotWorksheet},
        {"a cell in row 8193", {{13, Cat({Head(0, 8192), Le16(1)})}}, true, kErrLinkNotWorksheet},
        {"a cell past the declared active range", {active, {13, Cat({Head(11, 0), Le16(1)})}}, true,
         kErrLinkNotWorksheet},
        {"a formula whose code runs past its record", {active, {16, Cat({formulaHead, Le16(20), H({5, 1, 0, 3})})}},
         true, kErrLinkNotWorksheet},
        {"a formula without code", {active, {16, Cat({formulaHead, Le16(0)})}}, true, kErrLinkNotWorksheet},
        {"a formula with an opcode the map has not", {active, {16, Cat({formulaHead, Le16(2), H({7, 3})})}}, true,
         kErrLinkNotWorksheet},
        {"a text result with no formula before it", {active, {51, H({'a', 0})}}, true, kErrLinkNotWorksheet},
        {"a name record cut short", {{11, Bytes(23, 0x41)}}, true, kErrLinkNotWorksheet},
        {"a name without its end in 16 bytes", {{11, Cat({Bytes(16, 0x41), Bytes(8, 0)})}}, true,
         kErrLinkNotWorksheet},
        {"a name in column 300", {{71, Cat({H({'N', 0}), Bytes(14, 0), Le16(300), Le16(0), Le16(300), Le16(0), H({1})})}},
         true, kErrLinkNotWorksheet},
        {"a flagged name without its flag", {{71, Cat({H({'N', 0}), Bytes(14, 0), Bytes(8, 0)})}}, true,
         kErrLinkNotWorksheet},
        {"a label prefix 'x'", {{41, H({'x'})}}, true, kErrContainerRead},
        {"a width for column 256", {{8, H({0, 1, 10})}}, true, kErrLinkNotWorksheet},
        {"hidden columns cut short", {{100, Bytes(31, 0)}}, true, kErrLinkNotWorksheet},
        {"an add-in declared as opcode 100", {{104, H({100, 0, 'F', 0})}}, true, kErrLinkNotWorksheet},
        {"an add-in name without its end", {{104, H({156, 0, 'F'})}}, true, kErrLinkNotWorksheet},
        {"cell-store hints not in triples", {{150, H({0, 0, 0, 0, 0})}}, true, kErrLinkNotWorksheet},
        {"cell-store hints past the sheet", {{150, Cat({Le16(0), Le16(0), Le16(9000)})}}, true, kErrLinkNotWorksheet},
        {"an active range past the sheet", {{6, Cat({Le16(0), Le16(0), Le16(256), Le16(0)})}}, true,
         kErrLinkNotWorksheet},
        {"a recalculation record without its byte", {{2, {}}}, true, kErrLinkNotWorksheet},
        {"a password record cut short", {{75, H({1})}}, true, kErrLinkNotWorksheet},
        {"a window record cut short", {{7, Bytes(31, 0)}}, true, kErrLinkNotWorksheet},
        {"a what-if setting cut short", {{24, Bytes(24, 0)}}, true, kErrLinkNotWorksheet},
        {"a sort key without its order byte", {{29, Bytes(8, 0)}}, true, kErrLinkNotWorksheet},
        {"a matrix setting cut short", {{105, Bytes(39, 0)}}, true, kErrLinkNotWorksheet},
        {"a print text without its end", {{37, H({'P', 'a', 'g', 'e'})}}, true, kErrLinkNotWorksheet},
        {"a global flag without its word", {{107, H({1})}}, true, kErrLinkNotWorksheet},
    };
    for (const Case& c : cases) {
        // A failed load may have stored cells before it met the damage, so each case starts from
        // an empty model.
        ModelReset();
        OlderLoad load;
        // Checks without stopping, so one wrong error code does not hide the cases after it.
        EXPECT_EQ(Load(File(c.body, c.withEnd), load), c.error) << c.what;
        // The program goes on: a user can type a formula and get its value.
        Enter("D1", "+2*3");
        RecalcIfNeeded(true);
        EXPECT_EQ(testsupport::Num("D1"), 6) << c.what;
    }
}

TEST_F(OlderFileTest, RecordsOfOtherTypesArePassedOver) {
    OlderLoad load;
    // The cell comes last, which shows that reading goes on after the records before it. Type 200
    // has an empty body, so a length of zero must be passed over as well.
    ASSERT_EQ(Load(File({{151, H({1, 2, 3})}, {200, {}}, {45, Bytes(40, 0)}, {13, Cat({Head(0, 0), Le16(5)})}}), load),
              0);
    EXPECT_EQ(Snapshot(0), "A1 number 5\n");
}

// Command, print and graph settings have no home in the model yet: an
// open keeps them, in the file's order, and a save in the family writes
// them back byte for byte; a combine takes none of them.
TEST_F(OlderFileTest, SettingsWithoutAHomeComeBackByteForByte) {
    const std::vector<MemRecord> settings = {
        {24, Cat({H({1}), Le16(0), Le16(0), Le16(3), Le16(9), Le16(4), Le16(0), Le16(4), Le16(0), Bytes(8, 0xFF)})},
        {26, Cat({Le16(0), Le16(0), Le16(5), Le16(20)})},
        {37, H({'S', 'i', 'd', 'e', ' ', '#', 0})},
        {40, Cat({Le16(4), Le16(76), Le16(66), Le16(2), Le16(2)})},
        {45, Bytes(40, 0x21)},
        {107, Le16(1)},
    };
    // The cell added to this copy must not turn up among the kept records; the count check after
    // the load would show it.
    std::vector<MemRecord> body = settings;
    body.push_back({13, Cat({Head(0, 0), Le16(5)})});
    OlderLoad load;
    ASSERT_EQ(Load(File(body), load), 0);
    ASSERT_EQ(load.kept.size(), settings.size());
    for (size_t i = 0; i < settings.size(); ++i) {
        EXPECT_EQ(load.kept[i].type, settings[i].type);
        EXPECT_EQ(Hex(load.kept[i].data), Hex(settings[i].body));
        // The mark tells a later save which kept records belong to this family and may be written.
        EXPECT_TRUE(load.kept[i].olderFamily);
    }

    std::vector<HeldRecord> kept = load.kept;
    kept.push_back({27, false, {0xB0, 0x36, 0, 0, 'S', 0}});   // a record of the other family
    OlderSave save;
    // The save holds a pointer to the list, so kept must live until the write is done.
    save.kept = &kept;
    std::vector<MemRecord> file = Save(save);
    // The file also holds the sheet's own records, so those of the kept types are picked out. Each
    // type occurs once in settings, so a record is picked at most once, and a second one of the
    // same type would upset the count.
    std::vector<MemRecord> written;
    for (const MemRecord& r : file)
        for (const MemRecord& want : settings)
            if (r.type == want.type) written.push_back(r);
    ASSERT_EQ(written.size(), settings.size());
    for (size_t i = 0; i < settings.size(); ++i) EXPECT_EQ(Hex(written[i].body), Hex(settings[i].body));
    for (const MemRecord& r : file) EXPECT_NE(r.type, 27) << "the other family's records stay out";

    ModelReset();
    OlderLoad combine;
    // A combine brings cells into a sheet that has settings of its own, so the incoming file's
    // settings are left behind.
    combine.mode = kOldLoadCombine;
    ASSERT_EQ(Load(File(body), combine), 0);
    EXPECT_TRUE(combine.kept.empty());
}

TEST_F(OlderFileTest, CombiningAddsSubtractsOrCopiesTheCells) {
    // The file: numbers at A1, A2 and B1, a label at C1, a formula at B2
    // whose last value was 2.5.
    auto file = File({
        {6, Cat({Le16(0), Le16(0), Le16(2), Le16(1)})},
        {13, Cat({Head(0, 0), Le16(3)})},
        {13, Cat({Head(0, 1), Le16(4)})},
        {13, Cat({Head(1, 0), Le16(7)})},
        {16, Cat({Head(1, 1), Double(2.5), Le16(6), H({1, 0xFF, 0x80, 0xFF, 0x9F, 3})})},
        {15, Cat({Head(2, 0), H({'\'', 'n', 'e', 'w', 0})})},
    });
    // Adding gives A1 10+3 = 13 and subtracting 10-3 = 7; an empty cell counts as 0, so B1 becomes
    // 7 or -7. The label at A2 is kept, the file's label is left out, and the formula counts as
    // its last value 2.5. Copying moves everything by two columns and three rows: B2 goes to D5,
    // and its relative reference to A1 then points at C4.
    struct Case {
        const char* what;
        uint8_t kind;
        uint16_t column, row;
        std::string after;
    } cases[] = {
        {"add", kOldCombineAdd, 0, 0,
         "A1 number 13\nA2 label 'kept\nA3 formula 0100E0000003 = 10\nB1 number 7\nB2 number 2.5\n"},
        {"subtract", kOldCombineSubtract, 0, 0,
         "A1 number 7\nA2 label 'kept\nA3 formula 0100E0000003 = 10\nB1 number -7\nB2 number -2.5\n"},
        {"copy to C4", kOldCombineCopy, 2, 3,
         "A1 number 10\nA2 label 'kept\nA3 formula 0100E0000003 = 10\nC4 number 3\nC5 number 4\n"
         "D4 number 7\nD5 formula 0103E0000203 = 2.5\nE4 label 'new\n"},
    };
    for (const Case& c : cases) {
        ModelReset();
        Enter("A1", "10");
        Enter("A2", "'kept");
        Enter("A3", "+A1");
        RecalcIfNeeded(true);
        OlderLoad load;
        load.mode = kOldLoadCombine;
        load.combine = c.kind;
        load.targetColumn = c.column;
        load.targetRow = c.row;
        ASSERT_EQ(Load(file, load), 0) << c.what;
        // Nothing is recalculated after the load, so A3 still shows 10 where A1 has already become
        // 13 or 7.
        EXPECT_EQ(Snapshot(0), c.after) << c.what;
    }
    // A combine that would push the file past the sheet's edge takes none of it.
    ModelReset();
    OlderLoad load;
    load.mode = kOldLoadCombine;
    // The file's active range is three columns wide, so its last one would land in column 256, one
    // past the edge. The check comes before any cell is stored, and the sheet stays empty.
    load.targetColumn = 254;
    EXPECT_EQ(Load(file, load), kErrCombineOffSheet);
    EXPECT_EQ(Snapshot(0), "");
}

TEST_F(OlderFileTest, FindingANameStopsAtTheNameOrAtTheCells) {
    auto name = [](const char* text, int c0, int r0, int c1, int r1) {
        // The name field is 16 bytes padded with zeros, so a text of up to 15 characters keeps its
        // closing zero.
        Bytes b(16, 0);
        std::memcpy(b.data(), text, std::strlen(text));
        return MemRecord{11, Cat({b, Le16(c0), Le16(r0), Le16(c1), Le16(r1)})};
    };
    auto file = File({name("ONE", 0, 0, 1, 1), name("TWO", 2, 3, 4, 5), name("NONE", 0xFFFF, 0, 0xFFFF, 0),
                      {13, Cat({Head(0, 0), Le16(1)})}});
    // Case does not matter in the search: "two" finds TWO. A name without a range is still found
    // and answers column 0xFFFF, so a caller must look at the column before using it.
    struct Case {
        const char* sought;
        bool found;
        uint16_t startColumn;
    } cases[] = {{"two", true, 2}, {"None", true, 0xFFFF}, {"three", false, 0}};
    for (const Case& c : cases) {
        ModelReset();
        OlderLoad load;
        load.mode = kOldLoadFindName;
        load.soughtName = c.sought;
        // A name that is not there is no error: the load answers 0 and nameFound stays false.
        ASSERT_EQ(Load(file, load), 0) << c.sought;
        EXPECT_EQ(load.nameFound, c.found) << c.sought;
        if (c.found) {
            EXPECT_EQ(load.found.startColumn, c.startColumn) << c.sought;
        }
        // The cell record after the names must not be stored in this mode, whether or not the name
        // was found.
        EXPECT_EQ(Snapshot(0), "") << c.sought;
    }
}

TEST_F(OlderFileTest, ReadingValuesTakesTheFormulasResults) {
    // A2's value field says that the result is a text, and the text itself follows in record 51.
    // A1 and A2 have the same code but different results, which shows that the stored results are
    // taken and nothing is computed.
    auto file = File({
        {16, Cat({Head(0, 0), Double(6.0), Le16(6), H({1, 0, 0x80, 1, 0x80, 3})})},
        {16, Cat({Head(0, 1), Bits(kOldBitsText), Le16(6), H({1, 0, 0x80, 1, 0x80, 3})})},
        {51, H({'a', 'b', 0})},
        {16, Cat({Head(0, 2), Bits(kOldBitsNa), Le16(2), H({31, 3})})},
    });
    OlderLoad load;
    load.mode = kOldLoadValues;
    ASSERT_EQ(Load(file, load), 0);
    // A text result carries no alignment of its own and becomes a label with the apostrophe
    // prefix.
    EXPECT_EQ(Snapshot(0), "A1 number 6\nA2 label 'ab\nA3 NA\n");
}

TEST_F(OlderFileTest, TheWriterCutsLongLabelsAndSaysSo) {
    std::string text(300, 'y');
    Enter("A1", ("'" + text).c_str());
    OlderSave save;
    std::vector<MemRecord> file = Save(save);
    // Cutting text is a loss but not a failure: the save succeeds, and the warning is the only
    // sign of it.
    EXPECT_EQ(save.warning, kErrSaveDropped);
    bool seen = false;
    for (const MemRecord& r : file) {
        EXPECT_NE(r.type, 75) << "no password record without a password";
        if (r.type == kOldRecLabel) {
            seen = true;
            // The five-byte head, 240 bytes of label and the closing zero. The prefix counts among
            // the 240, so 239 characters of the text are left.
            EXPECT_EQ(r.body.size(), 5u + 240u + 1u);
        }
    }
    // Without this the size check could pass simply because no label record was written.
    EXPECT_TRUE(seen);
}

TEST_F(OlderFileTest, ExtractingValuesWritesFormulasAsTheirValues) {
    Enter("A1", "1");
    Enter("A2", "+A1+1.5");
    Enter("A3", "+\"x\"&\"y\"");
    Enter("A4", "@NA");
    // The results are what gets written, so the formulas must have been computed: A2 is 1+1.5 =
    // 2.5.
    RecalcIfNeeded(true);
    OlderSave save;
    // Formulas go out as the plain record for their result: a number, a label, or the NA pattern
    // for A4.
    save.formulas = false;
    std::vector<MemRecord> file = Save(save);
    ModelReset();
    OlderLoad load;
    ASSERT_EQ(Load(file, load), 0);
    EXPECT_EQ(Snapshot(0), "A1 number 1\nA2 number 2.5\nA3 label 'xy\nA4 NA\n");
}

TEST_F(OlderFileTest, APasswordRecordFollowsTheFirstRecord) {
    Enter("A1", "1");
    OlderSave save;
    save.passwordCheck = 0xBEEF;
    std::vector<MemRecord> file = Save(save);
    ASSERT_GE(file.size(), 3u);
    // It comes straight after the first record, ahead of the settings and the cells.
    EXPECT_EQ(file[1].type, kOldRecPassword);
    EXPECT_EQ(Hex(file[1].body), Hex(Le16(0xBEEF)));
    ModelReset();
    OlderLoad load;
    ASSERT_EQ(Load(file, load), 0);
    // The reader only reports the check word and loads the cells regardless; comparing it with a
    // password is left to the caller.
    EXPECT_EQ(load.passwordCheck, 0xBEEF);
    EXPECT_EQ(Snapshot(0), "A1 number 1\n");
}

TEST_F(OlderFileTest, AFormulaTheFamilyCannotHoldFailsTheSaveBeforeAnyRecord) {
    // The second sheet gives +B:A1 a valid target; this family's files hold one sheet and have no
    // way to write such a reference.
    ASSERT_EQ(FileSheetsInsert(0, 1), 0);
    Enter("A1", "1");
    Enter("A2", "+B:A1");
    OlderSave save;
    std::vector<MemRecord> file = Save(save, kErrOlderCannotExpress);
    // A1 alone could have been written, so an empty list shows that the formulas are checked
    // before the first record is put. A failed save thus leaves no half-written file behind.
    EXPECT_TRUE(file.empty());
}

}  // namespace

namespace {

// A stand-in for the file's character set: 'å' is 0x86 in the file.
int SwapAring(const char* in, char* out, size_t size, int direction) {
    // The count includes the closing zero, so the copy is terminated and a buffer exactly as long
    // as the text is too small.
    size_t n = std::strlen(in) + 1;
    // 0 means the text did not fit and nothing was written to out; 1 at the end means success.
    if (n > size) return 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        // Direction 1 goes from the program's set to the file's, 0 the other way; other bytes pass
        // unchanged.
        if (direction == 1 && c == 0xE5) c = 0x86;
        else if (direction == 0 && c == 0x86) c = 0xE5;
        out[i] = static_cast<char>(c);
    }
    return 1;
}

TEST_F(OlderFileTest, TextsGoThroughTheFilesCharacterSet) {
    Enter("A1", "'bl\xE5");
    Enter("A2", "+\"p\xE5\"&A1");
    RecalcIfNeeded(true);
    OlderSave save;
    save.textConvert = SwapAring;
    save.names = {{"\xE5R", 0, 0, 0, 0, false}};
    std::vector<MemRecord> file = Save(save);
    // Joins the bodies so that one search covers the label, the string inside the formula's code,
    // the formula's text result and the name. It looks at number bytes too, so a value holding the
    // byte E5 would make the check fail wrongly if added to this sheet.
    std::string all;
    for (const MemRecord& r : file) all.append(r.body.begin(), r.body.end());
    EXPECT_EQ(all.find('\xE5'), std::string::npos) << "no text left in the program's set";
    std::string before = Snapshot(0);

    ModelReset();
    OlderLoad load;
    // The same function serves both ways; the reader asks for the other direction.
    load.textConvert = SwapAring;
    ASSERT_EQ(Load(file, load), 0);
    EXPECT_EQ(Snapshot(0), before);
    ASSERT_EQ(load.names.size(), 1u);
    EXPECT_EQ(load.names[0].text, "\xE5R");
}

TEST_F(OlderFileTest, CombiningABoxTakesOnlyItsCells) {
    auto file = File({
        {13, Cat({Head(0, 0), Le16(1)})},
        {13, Cat({Head(1, 1), Le16(2)})},
        {16, Cat({Head(1, 2), Bits(kOldBitsText), Le16(6), H({1, 0xFF, 0x80, 0xFF, 0x9F, 3})})},
        {51, H({'t', 0})},
        {13, Cat({Head(2, 2), Le16(3)})},
    });
    // The box is B2..B6 and goes to E6, a move of three columns and four rows: B2 lands on E6 and
    // B3 on E7, while A1 and C3 lie outside. The formula's result is a text, so adding has no
    // number to take from it and leaves E7 empty.
    struct Case {
        uint8_t kind;
        std::string after;
    } cases[] = {
        {kOldCombineCopy, "E6 number 2\nE7 formula 0105E0000303 = \"t\"\n"},
        {kOldCombineAdd, "E6 number 2\n"},
    };
    for (const Case& c : cases) {
        ModelReset();
        OlderLoad load;
        load.mode = kOldLoadCombine;
        load.combine = c.kind;
        load.sourceStart = AddrMake(1, 1, 0);
        load.sourceEnd = AddrMake(1, 5, 0);
        load.targetColumn = 4;
        load.targetRow = 5;
        ASSERT_EQ(Load(file, load), 0);
        EXPECT_EQ(Snapshot(0), c.after);
    }
}

TEST_F(OlderFileTest, ValuesCanBeHandedToAReceiver) {
    auto file = File({
        {13, Cat({Head(0, 0), Le16(4)})},
        {15, Cat({Head(1, 0), H({'"', 'r', 0})})},
        {16, Cat({Head(0, 1), Bits(kOldBitsText), Le16(2), H({31, 3})})},
        {51, H({'a', 'b', 0})},
        {14, Cat({Head(0, 2), Bits(kOldBitsErr)})},
    });
    struct Got {
        std::string seen;
    } got;
    // With a receiver set, the values go to the callback in the file's order and not into the
    // sheet.
    OlderLoad load;
    load.mode = kOldLoadValues;
    load.valuesContext = &got;
    load.valuesCell = [](void* ctx, CellAddr a, CellRef ref) -> ErrCode {
        std::string& s = static_cast<Got*>(ctx)->seen;
        char b[64];
        uint8_t* d = nullptr;
        // Answers the cell's type and points d at its data. For a label the data begins with the
        // prefix character, which is why the expected text reads "r.
        uint8_t type = CellRefTypeData(ref, &d);
        if (type == kCellTypeLabel) {
            std::snprintf(b, sizeof b, "%d,%d label %s\n", AddrColumn(a), AddrRow(a), reinterpret_cast<char*>(d));
        } else {
            // The number printed is the cell type, not the value; that the first cell also holds 4
            // is chance.
            std::snprintf(b, sizeof b, "%d,%d type %d\n", AddrColumn(a), AddrRow(a), type);
        }
        s += b;
        // The receiver owns the cell it is given and must free it, as nothing else will hold it.
        CellDataFree(ref);
        return 0;
    };
    ASSERT_EQ(Load(file, load), 0);
    // The formula at 0,1 arrives as a finished label, so its cell is handed over only after the
    // text record behind it has been read.
    EXPECT_EQ(got.seen, "0,0 type 4\n1,0 label \"r\n0,1 label 'ab\n0,2 type 6\n");
    EXPECT_EQ(Snapshot(0), "") << "nothing stored in the sheet";
}

}  // namespace

namespace {

TEST_F(OlderFileTest, FormatsTravelWithTheirCells) {
    Enter("A1", "1");
    Enter("B1", "2");
    Enter("C1", "3");
    ASSERT_EQ(CellAttrSet(CellAt("A1"), 0x12), 0);   // fixed, two decimals
    ASSERT_EQ(CellAttrSet(CellAt("B1"), 0xA2), 0);
    ASSERT_EQ(CellAttrSet(CellAt("C5"), 0x7F), 0);   // an empty cell, unprotected
    OlderSave save;
    std::vector<MemRecord> file = Save(save);
    bool blank = false;
    for (const MemRecord& r : file)
        if (r.type == kOldRecBlank) {
            blank = true;
            // The first byte of a cell's head is its format, here 7F, followed by column 2 and row
            // 4. Cells without a format of their own have FF in that place.
            EXPECT_EQ(Hex(r.body), Hex(H({0x7F, 2, 0, 4, 0})));
        }
    EXPECT_TRUE(blank) << "the formatted empty cell has a record";

    ModelReset();
    // Formats are held apart from the cells, so they are cleared as well; otherwise those set
    // before the save could still be there and hide a failed load.
    AttrTerm();
    ASSERT_EQ(AttrInit(false), 0);
    OlderLoad load;
    ASSERT_EQ(Load(file, load), 0);
    struct Case {
        const char* cell;
        AttrWord low;
    } cases[] = {{"A1", 0x12}, {"B1", 0xA2}, {"C1", 0xFF}, {"C5", 0x7F}, {"D5", 0xFF}};
    // C1 and D5 never got a format and must still read FF, so a format may not spread to other
    // cells. Just the low byte is compared.
    for (const Case& c : cases) EXPECT_EQ(CellAttrWordGet(CellAt(c.cell)) & 0xFF, c.low) << c.cell;
    // C5 does not appear: a format alone does not make a stored cell.
    EXPECT_EQ(Snapshot(0), "A1 number 1\nB1 number 2\nC1 number 3\n");
}

// The first window brings the sheet's cell pointer, top-left cell and
// titles; a pointer before the file's base corner keeps only the titles,
// and a field past the sheet stops at its edge.
TEST_F(OlderFileTest, TheFirstWindowBringsThePointerAndTheTitles) {
    // Builds a full window record of 32 bytes, the least the reader accepts.
    auto window = [](int column, int row, int left, int top, int titleColumns, int titleRows) {
        return Cat({Le16(column), Le16(row), H({0, 0, 9, 0}), Bytes(4, 0), Le16(left), Le16(top), Le16(titleColumns),
                    Le16(titleRows), Le16(left), Le16(top), Bytes(8, 0)});
    };
    // One line of text covers all the view's fields, so a failure shows the whole position at
    // once.
    auto text = [](const OlderLoad& l) {
        const ViewRecordFields& v = l.view;
        return std::to_string(v.pointerColumn) + ":" + std::to_string(v.pointerRow) + " top-left " +
               std::to_string(v.leftColumn) + ":" + std::to_string(v.topRow) + " titles " +
               std::to_string(v.firstTitleColumn) + "+" + std::to_string(v.titleColumns) + " " +
               std::to_string(v.firstTitleRow) + "+" + std::to_string(v.titleRows);
    };
    const Bytes base = Cat({Le16(2), Le16(3), Le16(10), Le16(50)});   // the active range from C4
    // The pointer is counted from the base corner C4: 5-2 = 3 and 40-3 = 37, while the top-left
    // cell and titles keep their numbers. Column 1 lies before the base, so the pointer and
    // top-left cell fall back to 0:0. Past the sheet, 300 and 9000 stop at 255 and 8191.
    struct Case {
        const char* what;
        std::vector<MemRecord> body;
        std::string view;
    } cases[] = {
        {"inside the file", {{kOldRecWindow, window(5, 40, 3, 30, 1, 2)}}, "5:40 top-left 3:30 titles 3+1 30+2"},
        {"counted from the base corner", {{kOldRecActiveRange, base}, {kOldRecWindow, window(5, 40, 3, 30, 1, 2)}},
         "3:37 top-left 3:30 titles 3+1 30+2"},
        {"before the base corner", {{kOldRecActiveRange, base}, {kOldRecWindow, window(1, 40, 3, 30, 1, 2)}},
         "0:0 top-left 0:0 titles 3+1 30+2"},
        {"past the sheet", {{kOldRecWindow, window(300, 9000, 256, 8192, 0, 0)}},
         "255:8191 top-left 255:8191 titles 255+0 8191+0"},
        {"the second window's own", {{kOldRecWindow2, window(5, 40, 3, 30, 1, 2)}}, "0:0 top-left 0:0 titles 0+0 0+0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new load for each case starts with a view of zeros, which is what the second window's
        // record must leave as it is.
        OlderLoad load;
        ASSERT_EQ(Load(File(c.body), load), 0);
        EXPECT_EQ(text(load), c.view);
    }
}

}  // namespace
