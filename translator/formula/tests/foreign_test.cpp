/*
 * Compiles formulas in the program, writes them as foreign tokens and checks either the exact
 * bytes or what comes back when the reading half translates them again. Tokens() gives the bytes
 * as hex and RoundTrip() the text read back, while ValueHere() calculates the original for
 * comparison with Evaluated(). The fixture's hooks answer from maps that tests fill or inspect,
 * such as registry, rangeNames and addins. Those maps keep their entries through a test, so the
 * order of the calls decides which name numbers the tokens carry. Formulas that cannot be written
 * must come out as their typed text, with a log line where the test asks for one.
 */
#include "translator/formula/tests/foreign_fixture.h"

#include "model/names/rangenames.h"
#include "translator/formula/functions.h"

namespace xlt {
namespace {

std::string Hex(const Bytes& b) {
    std::string s;
    // Two digits, a space and the terminating zero fill the four bytes exactly.
    char x[4];
    for (uint8_t c : b) {
        std::snprintf(x, sizeof x, "%02X ", c);
        s += x;
    }
    // The guard matters because pop_back() on an empty string is undefined. With the last space
    // gone, n bytes give 3n-1 characters, which the substr() offsets in the tests count on.
    if (!s.empty()) s.pop_back();
    return s;
}

const CellAddr kA1 = AddrMake(0, 0, 0);

// Column, row and sheet count from 0; the relative flags keep the default of ForeignCorner.
ForeignCorner CornerOf(uint16_t column, uint16_t row, uint16_t sheet) {
    ForeignCorner c;
    c.column = column;
    c.row = row;
    c.sheet = sheet;
    return c;
}

class WriteFormulaTest : public ForeignTest {
protected:
    void SetUp() override {
        ForeignTest::SetUp();
        // The value is ten times the row plus the column, so A5..C7 holds 40 to 62 and each cell
        // can be told from the others by its number.
        for (int r = 4; r < 7; ++r)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(CellStoreNumberValue(AddrMake(c, r, 0), r * 10 + c), kErrOk);
        ASSERT_EQ(CellStoreNumberValue(AddrMake(3, 0, 0), 44927), kErrOk);  // D1, Sunday 2023-01-01
        ASSERT_EQ(CellStoreNumberValue(AddrMake(1, 0, 0), 2), kErrOk);      // B1
        // The criteria range needs the field cell above the condition, and both are stored as text
        // so that +A5>0 is not calculated here.
        ASSERT_EQ(CellStoreText(AddrMake(0, 8, 0), "Felt", '\''), kErrOk);   // A9..A10: criteria
        ASSERT_EQ(CellStoreText(AddrMake(0, 9, 0), "+A5>0", '\''), kErrOk);
    }

    // The tokens of a typed formula at A:A1, "refused" when it is not written.
    std::string Tokens(const std::string& text) {
        const std::string e = Type(kA1, text);
        // The message from Type() is returned as it is, so a formula that does not compile cannot
        // pass for one the writer refused.
        if (!e.empty()) return e;
        bool written = false;
        const Bytes b = Foreign(kA1, &written);
        return written ? Hex(b) : "refused";
    }

    // The value the program calculates for a formula at A:A1.
    std::string ValueHere(const std::string& text) {
        uint8_t code[kFormulaCodeBuffer];
        CompileResult r;
        if (FormulaCompile(text.c_str(), kA1, code, &r) != 0) return "!";
        // The formula is really stored in A1 and recalculated there, replacing what A1 held. The
        // failure texts begin with an exclamation mark to show up in a comparison.
        if (FormulaCellStore(kA1, code, r.codeLength, r.formulaFlags)) return "!store";
        RecalcIfNeeded(true);
        return ShownValue(kA1);
    }
};

// ---- tokens ----

TEST_F(WriteFormulaTest, OperatorsConstantsAndReferencesBecomeTheOtherFormatsTokens) {
    // In a reference the two top bits of the row word mark what is relative: 8000 the row, 4000
    // the column. So B$3 is row 2 with 4000, bytes 02 40, then column 01. An area puts both row
    // words before both columns. In the year formula 1E 6C 07 is the integer 1900, and the 04
    // after it subtracts it.
    const struct {
        const char* typed;
        const char* tokens;
    } cases[] = {
        {"1+2", "1E 01 00 1E 02 00 03"},
        {"(1+2)*3", "1E 01 00 1E 02 00 03 15 1E 03 00 05"},
        {"+A1", "44 00 C0 00"},
        {"+$A$1", "44 00 00 00"},
        {"+$A1", "44 00 80 00"},
        {"+B$3", "44 02 40 01"},
        {"-A1", "44 00 C0 00 13"},
        {"+A1&\"x\"", "44 00 C0 00 17 01 78 08"},
        {"1<>2", "1E 01 00 1E 02 00 0E"},
        {"+16383", "1E FF 3F"},
        {"+2.5", "1F 00 00 00 00 00 00 04 40"},
        {"+\"tekst\"", "17 05 74 65 6B 73 74"},
        {"@PI", "41 13 00"},
        {"@ERR", "1C 0F"},
        // The program's year counts from 1900.
        {"@YEAR(D1)", "44 00 C0 03 41 45 00 1E 6C 07 04 15"},
        {"@SUM(A1..A3)", "25 00 C0 02 C0 00 00 42 01 04 00"},
        // Nested calls are of value class; a function that takes references
        // keeps its area in reference class, one that takes arrays in array class.
        {"@ABS(@SUM(A1..A3))", "25 00 C0 02 C0 00 00 42 01 04 00 41 18 00"},
        {"@ROWS(A1..B2)", "25 00 C0 01 C0 00 01 41 4C 00"},
        {"@SUMPRODUCT(A1..A2)", "65 00 C0 01 C0 00 00 42 01 E4 00"},
        {"@IF(A1>2,3,4)", "44 00 C0 00 1E 02 00 0D 1E 03 00 1E 04 00 42 03 01 00"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    for (const auto& c : cases) EXPECT_EQ(Tokens(c.typed), c.tokens) << c.typed;
}

TEST_F(WriteFormulaTest, NumbersAreIntegersOnlyWhenTheyAreWholeAndFitSixteenBits) {
    EXPECT_EQ(Tokens("+0"), "1F 00 00 00 00 00 00 00 00");   // zero packs with a scale
    // The integer token is unsigned: 50 C3 is C350 hex, 50000, which a signed word could not hold.
    EXPECT_EQ(Tokens("+50000"), "1E 50 C3");
    // 70000 is above 65535 and therefore becomes an eight-byte floating-point constant after 1F.
    EXPECT_EQ(Tokens("+70000"), "1F 00 00 00 00 00 17 F1 40");
    // The sign is not part of the constant: 5 is written first and 13 negates it.
    EXPECT_EQ(Tokens("-5"), "1E 05 00 13");
}

TEST_F(WriteFormulaTest, AStringConstantTooLongForItsLengthByteFailsTheFormula) {
    const std::string s255(255, 'a');
    const std::string t = Tokens("+\"" + s255 + "\"");
    EXPECT_EQ(t.substr(0, 5), "17 FF");
    // Token, length byte and 255 characters make 257 bytes, each three characters of hex except
    // the last with two.
    EXPECT_EQ(t.size(), 3u * 257 - 1);
    const std::string typed = "+\"" + std::string(256, 'a') + "\"";
    ASSERT_EQ(Type(kA1, typed), "");
    // Starts as true, so that the false expected below has to be set by the writer.
    bool written = true;
    const Bytes out = Foreign(kA1, &written);
    EXPECT_FALSE(written);
    EXPECT_EQ(std::string(out.begin(), out.end()), typed);
}

TEST_F(WriteFormulaTest, TextsAreWrittenInTheWindowsSetAndMeasuredThere) {
    // A stand-in for the host's conversion: each character becomes two.
    wh.toWindows = [](void*, const std::string& text) {
        std::string out;
        for (char c : text) out += std::string(2, c);
        return out;
    };
    // Two characters become four bytes, and the length byte counts the converted ones. The limit
    // therefore falls at half the usual length: 127 characters give 254, FE, while 128 give 256
    // and do not fit.
    EXPECT_EQ(Tokens("+\"ab\""), "17 04 61 61 62 62");
    EXPECT_EQ(Tokens("+\"" + std::string(127, 'x') + "\"").substr(0, 5), "17 FE");
    EXPECT_EQ(Tokens("+\"" + std::string(128, 'x') + "\""), "refused");
}

TEST_F(WriteFormulaTest, AFormulaWhoseTokensReach1024BytesIsWrittenAsItsText) {
    // @PI is one byte here and three there.
    Bytes code{38};
    // 341 calls of three bytes and 340 one-byte additions make 1363 bytes of tokens, although the
    // native code is only 682 bytes long.
    for (int i = 0; i < 340; ++i) Add(&code, {38, kOpAdd});
    code.push_back(kOpEnd);
    fileCodes[kA1] = code;
    typed[kA1] = "@PI+...";
    bool written = true;
    const Bytes out = Foreign(kA1, &written);
    EXPECT_FALSE(written);
    EXPECT_EQ(std::string(out.begin(), out.end()), "@PI+...");
    // Keeps the first call and 199 pairs plus the end mark: 200 times 3 and 199 additions are 799
    // bytes, below the limit, so the same kind of formula is now written.
    code.erase(code.begin() + 1 + 2 * 199, code.end() - 1);
    fileCodes[kA1] = code;
    Foreign(kA1, &written);
    EXPECT_TRUE(written);
}

// ---- round trips ----

// Every function of the program that the other format has under its own
// number and with the same arguments reads back as it was written, with the
// same value; the others read back as the function the other format's
// number stands for.
TEST_F(WriteFormulaTest, EveryPlainFunctionReadsBackAsItWasWritten) {
    // Keyed by native function number; the value replaces the name, at sign included, in the text
    // expected back.
    const std::map<uint16_t, const char*> readsAs = {
        {34, "@TRUNC"}, {81, "@NAVG"}, {83, "@NMIN"}, {84, "@NMAX"}, {87, "@NVAR"},
        {88, "@NSTD"}, {135, "@NVARS"}, {136, "@NSTDS"},
    };
    int checked = 0;
    for (uint16_t n = 31; n < kNativeFunctionRows; ++n) {
        const NativeFunctionRow* row = NativeFunction(n);
        // Rows with another conversion code change their arguments or their form, and are covered
        // by the table of conversions further down.
        if (!row || row->conversion != 3) continue;
        const char* name = FunctionName(n);
        ASSERT_NE(name, nullptr) << n;
        const uint8_t attr = FnArgSpecOf(n);
        int count = attr & kArgCountMask;
        // A function with a counted argument list may have a minimum of none; it gets one argument
        // so that the call has something to carry.
        if ((attr & kArgCountByte) && count == 0) count = 1;
        std::string text = std::string("@") + name;
        if (count) {
            text += "(";
            for (int i = 0; i < count; ++i) text += i ? ",1" : "1";
            text += ")";
        }
        SCOPED_TRACE(text);
        const std::string back = RoundTrip(text);
        auto it = readsAs.find(n);
        // lastCanonical is set by Type() inside RoundTrip(), so it may only be read after that
        // call. It is the program's own spelling of the formula, which can differ from the text
        // built above.
        std::string expected = lastCanonical;
        // The length is one more than the name to cover the at sign; the arguments after it stay.
        if (it != readsAs.end()) expected.replace(0, std::strlen(name) + 1, it->second);
        EXPECT_EQ(back, expected);
        ++checked;
    }
    // Without a minimum the test would pass even if a changed table made the loop skip each row.
    EXPECT_GT(checked, 100);
}

struct Conversion {
    // Only shown when a row fails, to point at the conversion concerned; it does not choose what
    // is run.
    uint8_t code;
    const char* typed;
    const char* readBack;   // nullptr: as typed
};

// One or more formulas per conversion code: what the other program reads is
// read back into the program, which calculates the same value.
TEST_F(WriteFormulaTest, EachConversionReadsBackToTheSameValue) {
    // Where the text read back differs, the value must still agree. For @BINOMIAL type 2, at least
    // 3 of 10, the result is one minus at most 3 plus exactly 3: 1 - 176/1024 + 120/1024 =
    // 968/1024. Likewise @RATE(2000,1000,5) turns into a payment series with payment 0, where the
    // present value 1000 changes sign and 2000 is the future value.
    const Conversion cases[] = {
        {2, "1+2*3-4/5", nullptr},
        {2, "2^3^2", nullptr},
        {2, "(1+2)*3", nullptr},
        {2, "+\"a\"&\"b\"", nullptr},
        {2, "1=2", nullptr},
        {2, "1<>2", nullptr},
        {2, "1<=2", nullptr},
        {2, "1>=2", nullptr},
        {2, "1<2", nullptr},
        {2, "1>2", nullptr},
        {2, "++1", nullptr},
        {3, "1#AND#0", "((1)#AND#(0))"},
        {3, "1#OR#0", "((1)#OR#(0))"},
        {3, "#NOT#1", "(#NOT#(1))"},
        {3, "@ROUND(2.345,2)", nullptr},
        {3, "@YEAR(D1)", nullptr},
        {4, "@ERR", "+_VERDI_"},
        {5, "@CHOOSE(1,7,8)", nullptr},
        {5, "@CHOOSE(B1-1,7,8)", nullptr},
        {6, "@MID(\"abcdef\",2,3)", nullptr},
        {7, "@VLOOKUP(40,A5..C7,1)", nullptr},
        {7, "@HLOOKUP(41,A5..C7,B1)", nullptr},
        {8, "@PMT(1000,0.1,10)", "@PMTEX(1000,0.1,10)"},
        {8, "@PV(100,0.1,10)", "@PVEX(100,0.1,10)"},
        {9, "@RATE(2000,1000,5)", "@RATEEX(5,0,-1000,0,2000)"},
        {10, "@TERM(100,0.1,1000)", "@NPER(100,0.1,1000,0,0)"},
        {11, "@CTERM(0.1,2000,1000)", "@NPER(0,0.1,2000,0,1000)"},
        {12, "@WEEKDAY(D1)", nullptr},
        {13, "@FIND(\"c\",\"abcabc\",3)", nullptr},
        // The one added to the result is taken back rather than written.
        {13, "(@FIND(\"c\",\"abcabc\",2)+1)", nullptr},
        {46, "(@MATCH(30,A5..A7,1)+1)", nullptr},
        {14, "@STRING(2.5,2)", nullptr},
        {15, "@CHAR(65)", nullptr},
        {15, "@CHAR(200)", nullptr},
        {16, "@IRR(0.1,A5..A7)", nullptr},
        {17, "@INDEX(A5..C7,1,2)", nullptr},
        {17, "@INDEX(A5..C7,B1,0)", nullptr},
        {18, "@ACOT(2)", "@ATAN(1/(2))"},
        {19, "@COT(1)", "1/@TAN(1)"},
        {20, "@GAMMA(4)", "@EXP(@GAMMALN(4))"},
        {21, "@FACTLN(4)", "@LN(@FACT(4))"},
        {22, "@GAUSSEXP(1)", "@EXP(-((1)^2))"},
        {23, "@PERCENTILE(0.5,A5..A7)", nullptr},
        {24, "@PRANK(40,A5..A7,2)", nullptr},
        {25, "@RATEEX(10,-100,1000,0,0)", nullptr},
        {26, "@NPER(0.1,-100,0,1000,0)", nullptr},
        {27, "@POISSON(2,3,0)", nullptr},
        {28, "@WORKDAY(D1,5)", nullptr},
        {29, "@DSUM(A5..C7,1,A9..A10)", nullptr},
        {30, "@BINOMIAL(10,3,0.5,1)", nullptr},
        {30, "@BINOMIAL(10,3,0.5,2)", "1-@BINOMIAL(10,3,0.5,1)+@BINOMIAL(10,3,0.5,0)"},
        {33, "@CHIDIST(3,2,0)", nullptr},
        {33, "@CHIDIST(0.5,2,1)", nullptr},
        {34, "@CHITEST(A5..A7,B5..B7)", nullptr},
        {35, "@COVAR(A5..A7,B5..B7,0)", "@COVAR(A5..A7,B5..B7)"},
        {36, "@FDIST(2,3,4,0)", nullptr},
        {36, "@FDIST(0.5,3,4,1)", nullptr},
        {37, "@NORMAL(1,0,1,0)", nullptr},
        {37, "@NORMAL(0.5,0,1,1)", nullptr},
        {37, "@NORMAL(1,0,1,2)", nullptr},
        {37, "@NORMAL(1)", "@NORMAL(1,0,1,0)"},
        {38, "@REGRESSION(A5..A7,B5..B7,1)", nullptr},
        {39, "@KURTOSIS(A5..C7,1)", nullptr},
        {40, "@TDIST(2,10)", "@TDIST(2,10,0,2)"},
        {41, "@TTEST(A5..A7,B5..B7,0)", "@TTEST(A5..A7,B5..B7,0,2)"},
        {43, "@CUMIPMT(0.1,10,1000,1,1,0)", "@CUMIPMT(0.1,10,1000,1,1,0,0)"},
        {32, "@ACCRUED(D1,D1+365,0.05,1000)", "@ACCRUED(D1,D1+365,0.05,1000,100,2)"},
        {44, "@PRICE(D1,D1+365,0.05,0.06)", "@PRICE(D1,D1+365,0.05,0.06,100,2)"},
        {45, "@MROUND(12,5,-1)", nullptr},
        {45, "@MROUND(12,5,1)", nullptr},
        {45, "@MROUND(12,5)", "@MROUND(12,5,0)"},
        {46, "@MATCH(30,A5..A7,1)", nullptr},
        {46, "@MATCH(60,A5..A7,2)", nullptr},
        {47, "@DURATION(D1,D1+365,0.05,0.06)", "@DURATION(D1,D1+365,0.05,0.06,2)"},
        {48, "@ADDMONTHS(D1,2)", "@ADDMONTHS(D1,2,0,1)"},
        {49, "@MIRR(A5..A7,0.1,0.1,1)", "@MIRREX(A5..A7,0.1,0.1,1)"},
        {50, "@NPV(0.1,A5..A7)", nullptr},
        {51, "-A5", nullptr},
        {51, "-(-A5)", nullptr},
        {52, "@ROUNDUP(2.345,2,1)", "@ROUNDUP(2.345,2)"},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.typed);
        // Calculates the formula as typed, before it is written, to have a value that does not
        // depend on the translation.
        const std::string value = ValueHere(c.typed);
        const std::string back = RoundTrip(c.typed);
        EXPECT_EQ(back, c.readBack ? std::string(c.readBack) : lastCanonical) << "code " << int(c.code);
        // Evaluated() works on the records left by the RoundTrip() just above, so no other run may
        // come between them.
        EXPECT_EQ(Evaluated(), value) << "code " << int(c.code);
    }
}

// ---- refusals ----

TEST_F(WriteFormulaTest, AFormulaTheOtherFormatCannotHoldIsRefusedWithItsLogLine) {
    // Each row breaks one condition of a conversion: too many or too few arguments, a value with
    // no counterpart, or a reference or expression where a constant is required. @CHAR(B1) and
    // @CHAR(B1+1) show that a plain reference and a calculated argument get different messages.
    const struct {
        const char* typed;
        // The line holds the cell, the function and the reason, in single-byte characters: E5 and
        // E6 are the Norwegian letters. The function named need not be the one typed, as @NPV with
        // a third argument is reported as NPVEX.
        const char* line;
    } cases[] = {
        {"@DSUM(A5..C7,1,5)", "A:$A$1 DSUM: argument 3 m\xE5 v\xE6re en konstant"},
        {"@CHIDIST(3,2,0,1)", "A:$A$1 CHIDIST: for mange argumenter"},
        {"@CHIDIST(3,2)", "A:$A$1 CHIDIST: for f\xE5 argumenter"},
        {"@TTEST(A5..A7,B5..B7,5)", "A:$A$1 TTEST: verdien av argument 3 kan ikke uttrykkes"},
        {"@ROUNDUP(2.345,2,0)", "A:$A$1 ROUNDUP: argument 3 faller bort"},
        {"@CUMIPMT(0.1,10,1000,E1,E2,0)", "A:$A$1 CUMIPMT: argumentene 4 og 5 passer ikke sammen"},
        {"@EQUAL(1,1)", "A:$A$1 EQUAL: funksjonen finnes ikke i det andre formatet"},
        {"@CHAR(B1)", "A:$A$1 CHAR: argument 1 m\xE5 v\xE6re et tall, ikke en referanse"},
        {"@CHAR(B1+1)", "A:$A$1 CHAR: argument 1 m\xE5 v\xE6re en konstant"},
        {"@TDIST(2,10,0)", "A:$A$1 TDIST: for mange argumenter"},
        {"@MIRR(A5..A7,0.1,0.1)", "A:$A$1 MIRR: for f\xE5 argumenter"},
        {"@NPV(0.1,A5..A7,1)", "A:$A$1 NPVEX: verdien av argument 3 kan ikke uttrykkes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        wlogs.clear();
        ASSERT_EQ(Type(kA1, c.typed), "");
        bool written = true;
        const Bytes out = Foreign(kA1, &written);
        EXPECT_FALSE(written);
        // A refused formula leaves its typed text in the output buffer instead of tokens, so a
        // caller must look at the flag before using the bytes.
        EXPECT_EQ(std::string(out.begin(), out.end()), c.typed);
        // Exactly one line: a refusal must not be reported again while the writer backs out of the
        // formula.
        ASSERT_EQ(wlogs.size(), 1u);
        EXPECT_EQ(wlogs[0], c.line);
    }
}

TEST_F(WriteFormulaTest, AnAddinCallOfTheProgramIsRefused) {
    // A call by name the host does not read as one of its own functions.
    Bytes code{kOpPacked, 2, 0, kOpAddinCall, 1, 6, 0, 24, 2, 'F', 'O', 'O', 0, kOpEnd};
    // The code is put in place directly, without Type(), so the typed text has to be supplied as
    // well.
    fileCodes[kA1] = code;
    typed[kA1] = "@FOO(1)";
    bool written = true;
    Foreign(kA1, &written);
    EXPECT_FALSE(written);
    ASSERT_EQ(wlogs.size(), 1u);
    EXPECT_EQ(wlogs[0], "A:$A$1 FOO: funksjonen finnes ikke i det andre formatet");
}

TEST_F(WriteFormulaTest, LogLinesNameSheetsFromTheTwentySeventhOnWithTwoLetters) {
    // @EQUAL(1,1) on sheet AB.
    const CellAddr at = AddrMake(2, 4, 27);
    fileCodes[at] = {kOpPacked, 2, 0, kOpPacked, 2, 0, 130, kOpEnd};
    bool written = true;
    Foreign(at, &written);
    EXPECT_FALSE(written);
    ASSERT_EQ(wlogs.size(), 1u);
    EXPECT_EQ(wlogs[0], "AB:$C$5 EQUAL: funksjonen finnes ikke i det andre formatet");
}

// ---- sheets, names and add-ins ----

TEST_F(WriteFormulaTest, AReferenceToAnotherSheetGoesThroughANameOfTheRegistry) {
    // The 1A token carries external sheet 1, the 43 token name number 1, and 1B closes the
    // reference. Both numbers come from the fixture's registry, which is empty before this call.
    EXPECT_EQ(Tokens("+B:A1"), "1A 00 00 00 00 00 00 01 00 00 00 43 01 00 00 00 00 00 00 00 00 00 1B 00 00 00 00");
    ASSERT_EQ(registry.size(), 1u);
    EXPECT_EQ(registry[0].first.sheet, 1);
    EXPECT_TRUE(registry[0].single);
    EXPECT_EQ(RoundTrip("+B:A1*2"), "+B:A1*2");
    // The dollar signs survive because the relative flags of each corner are registered along with
    // its position.
    EXPECT_EQ(RoundTrip("@SUM(C:$A$1..C:B3)"), "@SUM(C:$A$1..C:B3)");
    // B:A1 was looked up twice but registered once; only the range on sheet C added an entry.
    EXPECT_EQ(registry.size(), 2u);
}

// Where the writer asks for it, another sheet of the file is a 3-D token
// of that sheet alone: its external sheet entry (negative, one of this
// file), its place as first and last sheet, then the corners.
TEST_F(WriteFormulaTest, AReferenceToAnotherSheetOfTheFileIsA3DTokenOfThatSheet) {
    // The hook now answers with the target sheet's index plus one. Sheet B, index 1, gives 2,
    // which is written negated as FE FF and followed by 01 00 twice for first and last sheet;
    // sheet C gives FD FF.
    threeD = true;
    EXPECT_EQ(Tokens("+B:A1"), "5A FE FF 00 00 00 00 00 00 00 00 01 00 01 00 00 C0 00");
    EXPECT_EQ(Tokens("@SUM(C:$A$1..C:B3)"),
              "3B FD FF 00 00 00 00 00 00 00 00 02 00 02 00 00 00 02 C0 00 01 42 01 04 00");
    // Over several sheets: the sheet being written as its own area, each
    // other sheet a 3-D area of its own.
    const std::string t = Tokens("@SUM(A:A1..B:A3)");
    // The count byte of the call is 2 although one argument was typed, since each sheet's area is
    // an argument of its own.
    EXPECT_EQ(t, "25 00 C0 02 C0 00 00 3B FE FF 00 00 00 00 00 00 00 00 01 00 01 00 00 C0 02 C0 00 00 42 02 04 00");
    EXPECT_TRUE(registry.empty()) << "no names";
}

TEST_F(WriteFormulaTest, TheSheetBeingWrittenIsTheFormulasOwn) {
    // On sheet B, its own cells are plain references and sheet A's go
    // through the registry.
    const CellAddr at = AddrMake(0, 0, 1);
    // With the formula on sheet B, the first reference stays a plain 44 token, row 2 and column 2,
    // and the second needs a name for sheet A, index 0.
    ASSERT_EQ(Type(at, "+B:C3+A:C3"), "");
    bool written = false;
    EXPECT_EQ(Hex(Foreign(at, &written)),
              "44 02 C0 02 1A 00 00 00 00 00 00 01 00 00 00 43 01 00 00 00 00 00 00 00 00 00 1B 00 00 00 00 03");
    ASSERT_EQ(registry.size(), 1u);
    EXPECT_EQ(registry[0].first.sheet, 0);
}

TEST_F(WriteFormulaTest, ARangeOverSeveralSheetsGivesOneArgumentPerSheetToAnAggregate) {
    const std::string t = Tokens("@SUM(A:A1..C:A3)");
    ASSERT_NE(t, "refused");
    EXPECT_EQ(t.substr(0, 20), "25 00 C0 02 C0 00 00");
    // The last four bytes are the call: 42, three arguments, function 4. One is the area on the
    // sheet itself and two are names.
    EXPECT_EQ(t.substr(t.size() - 11), "42 03 04 00");
    ASSERT_EQ(registry.size(), 2u);
    EXPECT_EQ(registry[0].first.sheet, 1);
    EXPECT_EQ(registry[1].first.sheet, 2);
    // The split happens inside @SUM, so the outer @IF sees a single value. The same kind of range
    // given directly to @IF is refused further down.
    EXPECT_NE(Tokens("@IF(@SUM(A:A1..B:A3),1,2)"), "refused");
    // A name of the whole range takes every other sheet through the
    // registry; the sheet being written keeps its cells.
    registry.clear();
    // The key is the pair of outer corners, A:A1 and C:A3; the lookup needs exactly these two
    // addresses.
    rangeNames[{AddrMake(0, 0, 0), AddrMake(0, 2, 2)}] = "TRE";
    const std::string named = Tokens("@SUM(A:A1..C:A3)");
    EXPECT_EQ(named.substr(0, 20), "25 00 C0 02 C0 00 00");
    EXPECT_EQ(registry.size(), 2u);
    EXPECT_EQ(Tokens("@IF(A:A1..B:A3,1,2)"), "refused");
    // One cell per sheet makes no difference: @ABS takes one value and has no room for an argument
    // per sheet.
    EXPECT_EQ(Tokens("@ABS(A:A1..B:A1)"), "refused");
}

TEST_F(WriteFormulaTest, ARangeTheProgramHasANameForIsWrittenAsThatName) {
    rangeNames[{AddrMake(0, 4, 0), AddrMake(2, 6, 0)}] = "tabell";
    // The fixture compares names without regard to case, so tabell finds number 3, the 03 00 after
    // the 23 token.
    nameList["TABELL"] = 3;
    EXPECT_EQ(Tokens("@SUM(A5..C7)"), "23 03 00 00 00 00 00 00 00 00 00 42 01 04 00");
    rangeNames[{AddrMake(0, 4, 0), AddrMake(2, 6, 0)}] = "ETNAVNSOMERFORLANGT";
    // nameList has no number for this name, and the range is then written by its cells: rows 4 to
    // 6, columns 0 to 2.
    EXPECT_EQ(Tokens("@SUM(A5..C7)"), "25 04 C0 06 C0 00 02 42 01 04 00");
}

TEST_F(WriteFormulaTest, ANamedRangeInAFormulaGoesThroughTheRegistryForEachOfItsSheets) {
    // @SUM(INNTEKT) as the host's file form holds a reference to a name.
    fileCodes[kA1] = {kOpRefName, 'I', 'N', 'N', 'T', 'E', 'K', 'T', 0, 80, 1, kOpEnd};
    typed[kA1] = "@SUM(INNTEKT)";
    // The name covers A5..A7 on sheets A and B, so it becomes two arguments, of which only the one
    // on sheet B needs the registry.
    parsed["INNTEKT"] = {CornerOf(0, 4, 0), CornerOf(0, 6, 1), kForeignNameRange2};
    bool written = false;
    const std::string t = Hex(Foreign(kA1, &written));
    ASSERT_TRUE(written);
    EXPECT_EQ(registry.size(), 1u) << "sheet B's part; sheet A's is its own range";
    // The lookup is given the name as it stands in the formula, not the address it covers.
    EXPECT_EQ(referenceTexts, (std::vector<std::string>{"INNTEKT"}));
    EXPECT_EQ(t.substr(t.size() - 11), "42 02 04 00");
    // Any refusal now comes from the kind alone, since the corners and the formula code are the
    // same as in the first half.
    parsed["INNTEKT"].kind = 3;
    wlogs.clear();
    Foreign(kA1, &written);
    EXPECT_FALSE(written);
    ASSERT_EQ(wlogs.size(), 1u);
    // The literal is split because a hex escape takes in as many hex digits as follow; unsplit,
    // the d and e would become part of the character code.
    EXPECT_EQ(wlogs[0], "A:$A$1 INNTEKT: navnet st\xE5r ikke for et omr\xE5" "de");
}

TEST_F(WriteFormulaTest, AnAddinFunctionIsACallOfTheOtherProgramsFunction255NamingIt) {
    const std::string t = Tokens("@HEXTONUM(\"FF\")");
    // The add-in name is passed as the first argument, external sheet 2 and name 1, which is why
    // the call counts 2 arguments for the one typed. FF 00 at the end is function number 255.
    EXPECT_EQ(t, "1A 00 00 00 00 00 00 02 00 00 00 23 01 00 00 00 00 00 00 00 00 00 1B 00 00 00 00 "
                 "17 02 46 46 42 02 FF 00");
    ASSERT_EQ(addins.size(), 1u);
    EXPECT_EQ(addins[0], "XLTILLEGG8");
    // Reading back relies on the external name that the fixture's addinReference hook stored when
    // the function was first registered.
    EXPECT_EQ(RoundTrip("@HEXTONUM(\"FF\")"), "@HEXTONUM(\"FF\")");
    EXPECT_EQ(Evaluated(), "255");
}

TEST_F(WriteFormulaTest, TheCollectingPassRegistersWithoutWritingOrLogging) {
    // @EQUAL has no counterpart and would be refused with a log line when written. Collecting must
    // still return 0, keep quiet and register the reference to sheet B.
    ASSERT_EQ(Type(kA1, "+B:A1+@HEXTONUM(\"A\")+@EQUAL(1,1)"), "");
    EXPECT_EQ(CollectFormulaNames(writer, kA1), 0);
    EXPECT_EQ(registry.size(), 1u);
    EXPECT_TRUE(wlogs.empty());
    // The add-in function is already known and keeps its number, while C:A1 is new: two references
    // and still one add-in.
    ASSERT_EQ(Type(kA1, "@HEXTONUM(\"A\")+C:A1"), "");
    EXPECT_EQ(CollectFormulaNames(writer, kA1), 0);
    EXPECT_EQ(registry.size(), 2u);
    EXPECT_EQ(addins.size(), 1u);
}

}  // namespace
}  // namespace xlt
