/*
 * Tests what ends up in the cell after a formula record has been read, whether or not its tokens
 * could be translated. Run or a hand-built body goes through FormulaCellToNative. A translated
 * formula arrives in records with its cached result inside, while an untranslatable one leaves
 * only that result in values and a line in logs. These containers grow from call to call, so the
 * loops clear the ones they count. The last test covers the separate reading of a name's range.
 */
#include "translator/formula/tests/xlate_fixture.h"

namespace xlt {
namespace {

class StoreTest : public XlateTest {};

// The cached results of the other program, as record bytes.
struct Cached {
    const char* what;
    Bytes result;
    // A text result does not hold its characters. They come from a STRING record, which the
    // fixture supplies when hasString is set.
    bool stringFollows;
    uint8_t kind;       // of the value cell an untranslatable formula leaves
    double number;
    const char* text;
};

// The first argument of ResultSpecial selects text, boolean or error, and the second is the
// boolean or the error code. Error 42 has a value kind of its own, while 7 becomes the general
// error.
const Cached kCached[] = {
    {"number", ResultNumber(4.5), false, kValueNumber, 4.5, ""},
    {"text with its STRING", ResultSpecial(0, 0), true, kValueText, 0, "svar"},
    {"true", ResultSpecial(1, 1), false, kValueBool, 1, ""},
    {"false", ResultSpecial(1, 0), false, kValueBool, 0, ""},
    {"error", ResultSpecial(2, 7), false, kValueErr, 0, ""},
    {"not available", ResultSpecial(2, 42), false, kValueNa, 0, ""},
};

TEST_F(StoreTest, AnUntranslatableFormulaLeavesTheValueItHadAndALogLine) {
    for (const Cached& c : kCached) {
        SCOPED_TRACE(c.what);
        values.clear();
        logs.clear();
        records.clear();
        hasString = c.stringFollows;
        stringText = "svar";
        // 0x18 is not a token in any formula, so translation fails at once, but the call still
        // returns 0: losing a formula does not stop the file. Row 4 and column 1 appear in the log
        // as A:$B$5.
        ASSERT_EQ(Run(4, Bytes{0x18}, {}, 4, 1, c.result), 0);
        EXPECT_EQ(LastFormula(), nullptr);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].row, 4);
        EXPECT_EQ(values[0].column, 1);
        EXPECT_EQ(values[0].value.kind, c.kind);
        EXPECT_EQ(values[0].value.number, c.number);
        EXPECT_EQ(values[0].value.text, c.text);
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].rfind("A:$B$5", 0), 0u) << logs[0];
    }
}

TEST_F(StoreTest, TheValueCellKeepsTheFormatOfItsRecord) {
    reader.version = 4;
    Bytes body = FormulaBody(4, 0, 0, Bytes{0x18});
    // Byte 4 comes right after the row and column words. From it version 4 takes a format index,
    // while version 2 has three attribute bytes there, at 4 to 6.
    body[4] = 21;
    ASSERT_EQ(FormulaCellToNative(reader, body.data(), body.size()), 0);
    reader.version = 2;
    body = FormulaBody(2, 0, 0, Bytes{0x18});
    body[4] = 0x40;
    body[6] = 0x03;
    ASSERT_EQ(FormulaCellToNative(reader, body.data(), body.size()), 0);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].value.xf, 21);
    EXPECT_EQ(values[1].value.attributes[0], 0x40);
    EXPECT_EQ(values[1].value.attributes[2], 0x03);
}

TEST_F(StoreTest, WithoutAValueTheCellSaysItsFormulaCouldNotBeTranslated) {
    hasString = false;  // a text result whose STRING record is missing
    // Both sources fail here, the tokens and the text of the result. The cell then gets message
    // 3095 as its text, so it is neither left empty nor reported as a damaged file.
    ASSERT_EQ(Run(4, Bytes{0x18}, {}, 0, 0, ResultSpecial(0, 0)), 0);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].value.kind, kValueText);
    EXPECT_EQ(values[0].value.text, XlatorTextGet(3095));
}

TEST_F(StoreTest, ATranslatedFormulaCarriesItsCachedValue) {
    for (const Cached& c : kCached) {
        SCOPED_TRACE(c.what);
        records.clear();
        hasString = c.stringFollows;
        stringText = "svar";
        ASSERT_EQ(Run(4, Int(1), {}, 0, 0, c.result), 0);
        const Record* f = LastFormula();
        ASSERT_NE(f, nullptr);
        const uint8_t* v = f->body.data() + 4;
        // The ten value bytes follow the four address bytes. The last two hold sign and exponent
        // of an extended number, and 0xFFFF there belongs to no finite number, so it can mark a
        // result that is not one. Byte 7 then gives its kind.
        const bool tagged = v[8] == 0xFF && v[9] == 0xFF;
        // Booleans are stored as plain numbers, 1 or 0, and so carry no tag.
        if (c.kind == kValueNumber || c.kind == kValueBool) {
            ASSERT_FALSE(tagged);
            long double x = 0;
            std::memcpy(&x, v, 10);
            EXPECT_EQ(static_cast<double>(x), c.number);
        } else {
            ASSERT_TRUE(tagged);
            EXPECT_EQ(v[7], c.kind);
        }
        // A text result follows as its own record.
        EXPECT_EQ(Kind(kNativeRecString).size(), c.kind == kValueText ? 1u : 0u);
    }
}

TEST_F(StoreTest, RecordsCutShortAreADamagedFile) {
    const Bytes body = FormulaBody(4, 0, 0, Int(1));
    reader.version = 4;
    // Ten bytes end before the tokens begin, and the next call lacks only the last byte. Both must
    // be refused before anything is read past the end.
    EXPECT_EQ(FormulaCellToNative(reader, body.data(), 10), 9236);
    EXPECT_EQ(FormulaCellToNative(reader, body.data(), body.size() - 1), 9236);
    EXPECT_EQ(FormulaCellToNative(reader, body.data(), body.size()), 0);
}

TEST_F(StoreTest, FormulaRecordsOfEveryVersionPlaceTheirCell) {
    for (uint8_t version : {2, 3, 4, 5}) {
        records.clear();
        ASSERT_EQ(Run(version, Cat({Int(6), Int(7), {0x05}}), {}, 9999, 4), 0) << int(version);
        const Record* f = LastFormula();
        ASSERT_NE(f, nullptr);
        // A native sheet has 8192 rows, so row 9999 becomes row 1807 on sheet 1. AddrMake takes
        // column, row and sheet in that order.
        EXPECT_EQ(f->Addr(), AddrMake(4, 9999 - 8192, 1)) << int(version);
        EXPECT_EQ(Evaluated(), "42");
    }
}

TEST_F(StoreTest, NameRangesComeFromTheFirstTokenOfADefinition) {
    CellPos a, b;
    reader.version = 4;
    const Bytes area = Area(2, 9000, 1, 3);
    // With the last argument true, rows past 8192 are carried to the next sheet: 9000 becomes row
    // 808 on sheet 1. With false, the sheet stays 0.
    EXPECT_EQ(NameRangeFromTokens(reader, area.data(), area.size(), &a, &b, true), 0);
    EXPECT_EQ(a.row, 2);
    EXPECT_EQ(a.column, 1);
    EXPECT_EQ(b.sheet, 1);
    EXPECT_EQ(b.row, 9000 - 8192);
    EXPECT_EQ(NameRangeFromTokens(reader, area.data(), area.size(), &a, &b, false), 0);
    EXPECT_EQ(b.sheet, 0);
    const Bytes number = Int(1);
    // A definition that does not begin with a reference is no range. It has its own code, apart
    // from 9236 for damaged data, so a caller can tell the two apart.
    EXPECT_EQ(NameRangeFromTokens(reader, number.data(), number.size(), &a, &b, true), 9330);
    reader.version = 5;
    // The area covers sheets 0 and 1 and also runs down to row 9000. The sheet number would have
    // to express both the sheet span and the row carry, so the range is refused with 9392.
    const Bytes split = Cat({{0x3B}, U16(0xFFFF), Bytes(8, 0), U16(0), U16(1), U16(0), U16(9000), {0, 1}});
    EXPECT_EQ(NameRangeFromTokens(reader, split.data(), split.size(), &a, &b, true), 9392);
}

}  // namespace
}  // namespace xlt
