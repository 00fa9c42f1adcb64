/*
 * Tests the whole path from foreign formula tokens to native code. Run wraps the tokens in a
 * formula record and hands it to the translator, Text shows the resulting code as the program
 * would write it, and Evaluated calculates it. Names, external sheets and the spill position are
 * set in the fixture beforehand and keep their state between runs. Two outcomes must be kept
 * apart: a formula that cannot be translated gives 0 and leaves a value, while damaged data gives
 * 9236.
 */
#include "translator/formula/tests/xlate_fixture.h"

namespace xlt {
namespace {

struct Case {
    const char* what;
    uint8_t version;
    Bytes tokens;
    // A text ending in ";0" means that the cached value of the other program is kept beside the
    // code.
    const char* text;        // as the program shows it at D3
    const char* value = "";  // calculated there, when given
};

class TranslateTest : public XlateTest {
protected:
    // Runs each case in row 2, column 3, which is D3, so relative tokens are measured from there.
    // Records and logs are cleared for every case, so after the call they hold only what the last
    // one left. A failing assertion inside leaves Check and skips the remaining cases.
    void Check(const Case* cases, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.what);
            records.clear();
            logs.clear();
            ASSERT_EQ(Run(c.version, c.tokens, {}, 2, 3), 0);
            EXPECT_EQ(Text(), c.text);
            if (*c.value) {
                EXPECT_EQ(Evaluated(), c.value);
            }
        }
    }
};

TEST_F(TranslateTest, OperatorsConstantsAndParenthesesKeepTheirMeaning) {
    // The tokens are in postfix order, operands first. Where the native order of operators would
    // change the meaning, parentheses are added that the tokens lack: (-2.5)^2 must stay 6.25,
    // where a minus applied after the power would give -6.25. A percent has no native operator and
    // becomes a division, so 4^(50/100) is 2.
    const Case cases[] = {
        {"add", 4, Cat({Int(1), Int(2), {0x03}}), "1+2"},
        {"subtract", 4, Cat({Int(1), Int(2), {0x04}}), "1-2", "-1"},
        {"multiply", 4, Cat({Int(1), Int(2), {0x05}}), "1*2"},
        {"divide", 4, Cat({Int(1), Int(2), {0x06}}), "+1/2"},
        {"power", 4, Cat({Int(3), Int(2), {0x07}}), "3^2", "9"},
        {"concatenate", 4, Cat({Str("a"), Str("b"), {0x08}}), "+\"a\"&\"b\"", "s:ab"},
        {"less", 4, Cat({Int(1), Int(2), {0x09}}), "1<2"},
        {"less or equal", 4, Cat({Int(1), Int(2), {0x0A}}), "1<=2"},
        {"equal", 4, Cat({Int(1), Int(2), {0x0B}}), "1=2"},
        {"greater or equal", 4, Cat({Int(1), Int(2), {0x0C}}), "1>=2"},
        {"greater", 4, Cat({Int(1), Int(2), {0x0D}}), "1>2"},
        {"not equal", 4, Cat({Int(1), Int(2), {0x0E}}), "1<>2"},
        {"unary minus", 4, Cat({Int(1), {0x13}}), "-1"},
        {"unary plus", 4, Cat({Int(1), {0x12}}), "++1"},
        {"parenthesis", 4, Cat({Int(1), Int(2), {0x03, 0x15}, Int(3), {0x05}}), "(1+2)*3", "9"},
        {"percent", 4, Cat({Int(50), {0x14}}), "+50/100", "0.5"},
        {"minus binds before power", 4, Cat({Int(2), Int(2), {0x13, 0x07}}), "2^(-2)", "0.25"},
        {"percent binds before power", 4, Cat({Int(4), Int(50), {0x14, 0x07}}), "4^(50/100)", "2"},
        {"negative base of a power", 4, Cat({Num(-2.5), Int(2), {0x07}}), "(-2.5)^2", "6.25"},
        {"string", 4, Str("tekst"), "+\"tekst\""},
        {"true", 4, {0x1D, 1}, "+1"},
        {"false", 3, {0x1D, 0}, "+0"},
        {"integer below the packed limit", 4, Int(16383), "+16383"},
        {"integer above it", 4, Int(16384), "+16384", "16384"},
        {"largest integer", 2, Int(65535), "+65535"},
        {"number", 5, Num(2.5), "+2.5"},
        {"raw code 0x00 is skipped", 4, Cat({{0x00}, Int(7)}), "+7"},
    };
    Check(cases, std::size(cases));
}

TEST_F(TranslateTest, SmallIntegersArePackedAndLargerOnesReal) {
    ASSERT_EQ(Run(4, Int(16383)), 0);
    EXPECT_EQ(Code()[0], kOpPacked);
    ASSERT_EQ(Run(4, Int(16384)), 0);
    EXPECT_EQ(Code()[0], kOpNumber);
    ASSERT_EQ(Run(4, Cat({Int(2), Int(2), {0x13, 0x07}})), 0);
    // The integer 2 is stored as 4, that is doubled, in the two bytes after the packed code. That
    // explains the limit: 16383 doubled is 32766 and fits a signed 16-bit word, while 16384 would
    // need 32768. The parenthesis has a code of its own between the minus and the power.
    EXPECT_EQ(Code(), (Bytes{5, 4, 0, 5, 4, 0, 14, 4, 19, 3}));
}

TEST_F(TranslateTest, ReferencesKeepTheirRelativePartsAndCarryPastRow8192) {
    // Rows and columns are given from zero, so row 9999 becomes 9999 - 8192 = 1807 and shows as
    // 1808 on sheet B. Codes 0x2C and 0x2D hold offsets from the cell instead: one down and one
    // right of D3 is E4.
    const Case cases[] = {
        {"relative cell", 4, Ref(0, 0, true, true), "+A1"},
        {"absolute cell", 4, Ref(0, 0), "+$A$1"},
        {"absolute row", 4, Ref(4, 1, false, true), "+$A:B$5"},
        {"absolute column", 4, Ref(4, 1, true, false), "+$B5"},
        {"area", 4, Area(0, 4, 0, 1), "+$A$1..$B$5"},
        {"relative area", 3, Area(0, 4, 0, 1, true), "+A1..B5"},
        {"version 2 cell", 2, Ref(9, 2, true, true), "+C10"},
        {"row 9999 lands on the next sheet", 4, Ref(9999, 0), "+$B:$A$1808"},
        {"area past row 8192 on the next sheet", 4, Area(9000, 9001, 0, 0), "+$B:$A$809..$B:$A$810"},
        {"relative token from the cell", 4, Ref(1, 1, true, true, 0x2C), "+E4"},
        {"relative area token", 4, Area(0, 1, 0, 0, true, 0x2D), "+D3..D4"},
    };
    Check(cases, std::size(cases));
}

TEST_F(TranslateTest, AnAreaAcrossRow8192BecomesAnInvalidReferenceWithALogLine) {
    // Row 7999 stays on sheet A and row 8999 becomes row 807 on sheet B. As native corners they
    // would span a block over two sheets instead of one column, so the reference is made invalid
    // rather than wrong.
    ASSERT_EQ(Run(4, Area(7999, 8999, 0, 0), {}, 2, 3), 0);
    EXPECT_EQ(Code()[0], kOpInvalidRef);
    ASSERT_EQ(logs.size(), 2u);  // the area, then the note with the value
    EXPECT_NE(logs[0].find("$A:$A$8000..$B:$A$808"), std::string::npos) << logs[0];
    // The cell keeps the value the other program computed after its code.
    EXPECT_EQ(Text(), "+ERR;0");
    EXPECT_EQ(Evaluated(), "ERR");
}

TEST_F(TranslateTest, FunctionsOfBothNumberingsAndCountsBecomeNativeCalls) {
    // Fn makes a call whose argument count comes from the function table, FnVar one that carries
    // its count. A missing argument becomes 0, and the sum attribute stands for a SUM of the one
    // operand before it.
    const Case cases[] = {
        {"fixed count", 4, Cat({Int(1), Fn(15)}), "@SIN(1)"},
        {"fixed count, version 3", 3, Cat({Int(1), Fn(15, 3)}), "@SIN(1)"},
        {"counted", 4, Cat({Area(0, 4, 0, 1), Int(3), FnVar(2, 4)}), "@SUM($A$1..$B$5,3)"},
        {"counted, version 2", 2, Cat({Int(1), Int(2), FnVar(2, 7, 2)}), "@NMAX(1,2)"},
        {"no argument", 4, Fn(19), "@PI"},
        {"missing argument", 4, Cat({Int(1), {0x16}, FnVar(2, 4)}), "@SUM(1,0)"},
        {"sum attribute", 4, Cat({Area(0, 1, 0, 0), {0x19, 0x10, 0, 0}}), "@SUM($A$1..$A$2)"},
        {"numbered function", 4, Cat({Area(0, 4, 0, 0), FnVar(1, 227)}), "@MEDIAN($A$1..$A$5)"},
    };
    Check(cases, std::size(cases));
}

TEST_F(TranslateTest, FunctionsTheProgramLacksAreCalledByNameWithANote) {
    // The name is built from the foreign function number, so 9 becomes XL9, and command 5 becomes
    // XLKMD5. Function 97 gets a filler argument when it is called with too few.
    const Case cases[] = {
        {"no native function", 4, Cat({Int(1), Fn(9)}), "@XL9(1);0", "ERR"},
        {"counted call of a function only counted calls know", 4, Cat({Int(1), FnVar(1, 217)}), "@XL217(1);0"},
        {"intersection", 4, Cat({Area(0, 1, 0, 1), Area(1, 2, 1, 2), {0x0F}}), "@SNITT($A$1..$B$2,$B$2..$C$3);0"},
        {"too few arguments pad", 4, Cat({Int(1), FnVar(1, 97)}), "@XL97(1,\"MANGLER\");0"},
        {"command equivalent", 3, Cat({Int(1), {0x38, 1, 5}}), "@XLKMD5(1);0"},
    };
    Check(cases, std::size(cases));
    EXPECT_FALSE(logs.empty());
    // A call by name keeps the value the other program computed beside the code.
    const Record* r = LastFormula();
    // Four address bytes and ten value bytes come before the code, hence 14. Anything beyond 14 +
    // n can only be the kept value. The record looked at is that of the last case.
    const int n = FormulaCodeLength(r->body.data() + 14, r->body.size() - 14);
    EXPECT_GT(r->body.size(), 14u + static_cast<size_t>(n));
}

TEST_F(TranslateTest, CallsByNameOfTheOtherProgramFindItsBuiltInAddIns) {
    // Function 255 whose first argument names the add-in function.
    names[1] = FormulaName{true, XlatorTextGet(4864), {}, {}};
    // The count of 3 includes the name, so only 3 and 4 are left as arguments. The name itself is
    // used to find the add-in and is not passed on.
    ASSERT_EQ(Run(4, Cat({{0x23}, U16(1), Bytes(8, 0), Int(3), Int(4), FnVar(3, 255)}), {}, 2, 3), 0);
    EXPECT_EQ(Text(), "@BESSELI(3,4)") << "add-in 0 is native 191";
}

TEST_F(TranslateTest, UsableNamesGoByTheirTextAndOthersByTheirDefinition) {
    names[1] = FormulaName{true, "SALG", {}, {}};
    // The first field says whether the text can serve as a native name. Here it cannot, so the
    // definition 1+2 is put in the formula instead, and it needs parentheses because the
    // multiplication that follows would otherwise take only the 2.
    names[2] = FormulaName{false, "TO", Cat({Int(1), Int(2), {0x03}}), {}};
    ASSERT_EQ(Run(4, Cat({{0x23}, U16(1), Bytes(8, 0)}), {}, 2, 3), 0);
    EXPECT_EQ(Text(), "+SALG");
    ASSERT_EQ(Run(4, Cat({{0x23}, U16(2), Bytes(8, 0), Int(3), {0x05}}), {}, 2, 3), 0);
    EXPECT_EQ(Text(), "(1+2)*3");
    // A name that is not there is a damaged file.
    EXPECT_EQ(Run(4, Cat({{0x23}, U16(9), Bytes(8, 0)})), 9236);
}

TEST_F(TranslateTest, ANameThatRefersToItselfIsUntranslatableNotEndless) {
    // The definition consists of a reference to name 1 itself. Inserting definitions must
    // therefore have a stop, and reaching it counts as untranslatable, not as damage: the call
    // returns 0 and the cached value is put.
    names[1] = FormulaName{false, "SIRKEL", Cat({{0x23}, U16(1), Bytes(8, 0)}), {}};
    ASSERT_EQ(Run(4, Cat({{0x23}, U16(1), Bytes(8, 0)})), 0);
    EXPECT_EQ(LastFormula(), nullptr);
    ASSERT_EQ(values.size(), 1u);
}

TEST_F(TranslateTest, ErrorConstantsAndDeletedReferencesEvaluateToErr) {
    // The error constants become names such as _DIV0_ that evaluate to ERR. A deleted cell or area
    // gives the same _REF_ as error 23, whatever is left in its operand.
    const Case cases[] = {
        {"division by zero", 4, {0x1C, 7}, "+_DIV0_", "ERR"},
        {"not available", 4, {0x1C, 42}, "+_IT_"},
        {"reference", 4, {0x1C, 23}, "+_REF_"},
        {"deleted cell", 4, {0x2A, 0, 0, 0}, "+_REF_"},
        {"deleted area", 4, {0x2B, 0, 0, 0, 0, 0, 0}, "+_REF_", "ERR"},
    };
    Check(cases, std::size(cases));
}

TEST_F(TranslateTest, SheetPrefixesAndThreeDReferencesReachOtherSheets) {
    // Tokens number the sheet entries from 1 while this list starts at 0, so entry 1 in a prefix
    // is the one set here. It points to sheet 2 of the same file, shown as C. In the version 5
    // tokens, 0xFFFF means the file itself, with sheet numbers in the token.
    externSheets[0] = ExternSheet{kExternThisFile, 2, "", 0};
    externSheets[1] = ExternSheet{kExternOtherFile, 0, "<<ANNEN.XLS>>", 0};
    const Case cases[] = {
        {"prefix of this file", 4, Cat({{0x1A}, Bytes(6, 0), U16(1), Bytes(2, 0), Ref(0, 0), {0x1B, 0, 0, 0, 0}}),
         "+$C:$A$1"},
        {"version 2 prefix", 2, Cat({{0x1A}, Bytes(4, 0), U16(1), Bytes(1, 0), Ref(0, 0), {0x1B, 0, 0, 0}}),
         "+$C:$A$1"},
        {"3-D over sheets", 5, Cat({{0x3B}, U16(0xFFFF), Bytes(8, 0), U16(0), U16(1), U16(0), U16(4), {0, 1}}),
         "+$A$1..$B:$B$5"},
        {"3-D of a sheet entry", 5, Cat({{0x3A}, U16(1), Bytes(8, 0), U16(0), U16(0), U16(RowWord(1, 0, 0)), {1}}),
         "+$C:$B$2"},
    };
    Check(cases, std::size(cases));
}

TEST_F(TranslateTest, StringsStopAtTheCodeLimitAndTheHostReaderLimit) {
    // 255 characters fit; six of them pass what the program's reader takes.
    const std::string s255(255, 'x');
    ASSERT_EQ(Run(4, Str(s255)), 0);
    EXPECT_EQ(Text(), "+\"" + s255 + "\"");
    Bytes tokens;
    // The first round gives one string, and each later round adds a string and a concatenation.
    // Six strings are 1530 characters, below the translator's own limit but above that of the
    // reader, so the refusal tested here comes from the second check.
    for (int i = 0; i < 6; ++i) tokens = i ? Cat({tokens, Str(s255), {0x08}}) : Str(s255);
    records.clear();
    ASSERT_EQ(Run(4, tokens, {}, 0, 0, ResultNumber(4)), 0);
    EXPECT_EQ(LastFormula(), nullptr);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].value.kind, kValueNumber);
    // Nine of them pass the translator's own limit of 2034 bytes.
    for (int i = 6; i < 9; ++i) tokens = Cat({tokens, Str(s255), {0x08}});
    // Nine strings are 2295 characters, more than 2034 even before their codes are counted. The
    // value of the previous run must go first, or the count below would be 2.
    values.clear();
    ASSERT_EQ(Run(4, tokens), 0);
    EXPECT_EQ(LastFormula(), nullptr);
    EXPECT_EQ(values.size(), 1u);
}

TEST_F(TranslateTest, UntranslatableCodesDropTheFormula) {
    // Each of these gives up on the formula alone: Run still returns 0 and one value is put. That
    // includes tokens cut short, which at this level are not treated as a damaged file. Function
    // 217 fails as a fixed call because its table count is 255, though a counted call of it works.
    const Bytes cases[] = {
        {0x18},                            // no token
        {0x30},                            // no token
        Cat({Int(1), Fn(217)}),            // fixed call of a function without a fixed count
        Cat({Int(1), FnVar(1, 357)}),      // past the function table
        Cat({Int(1), Int(2)}),             // two results
        Cat({Int(1), {0x03}}),             // an operator without its operands
        Bytes{0x1E, 0x01},                 // cut short
        Cat({Int(1), {0x01, 0, 0, 0, 0}}), // an anchor after the first token
    };
    for (const Bytes& tokens : cases) {
        values.clear();
        records.clear();
        ASSERT_EQ(Run(4, tokens), 0);
        EXPECT_EQ(LastFormula(), nullptr);
        EXPECT_EQ(values.size(), 1u);
    }
}

TEST_F(TranslateTest, ConstantArraysSpillBelowTheUsedRange) {
    // The used range ends at C10: the array goes to C11:D12, the next to C13:D14.
    reader.spill = CellPos{0, 2, 9};
    reader.spillStartColumn = 2;
    // The header says two columns and two rows, and each value is a type byte 1 with eight bytes
    // of number. They come after the tokens, since the array token itself holds only seven filler
    // bytes.
    Bytes extra = {2, 2, 0};
    for (double v : {1.0, 2.0, 3.0, 4.0}) extra = Cat({extra, {1}, ResultNumber(v)});
    // 0x60 is the array class of code 0x20, and the function call then gets the spilled range as
    // its single argument.
    const Bytes tokens = Cat({{0x60}, Bytes(7, 0), FnVar(1, 4)});
    ASSERT_EQ(Run(4, tokens, extra, 2, 3), 0);
    EXPECT_EQ(Text(), "@SUM(C11..D12)");
    EXPECT_EQ(Evaluated(), "10");
    ASSERT_EQ(Kind(kNativeRecNumber).size(), 4u);
    EXPECT_EQ(Kind(kNativeRecNumber)[0]->Addr(), AddrMake(2, 10, 0));
    EXPECT_EQ(Kind(kNativeRecNumber)[3]->Addr(), AddrMake(3, 11, 0));
    // The spill position has moved past the first array, so the same formula now lands two rows
    // further down. If it did not move, the second array would overwrite cells that the first
    // formula still refers to.
    ASSERT_EQ(Run(4, tokens, extra, 2, 3), 0);
    EXPECT_EQ(Text(), "@SUM(C13..D14)");
}

TEST_F(TranslateTest, ConstantArraysOfTextAndBooleansAndTheirDamage) {
    reader.spill = CellPos{0, 0, 0};
    // One row of two values: the text "ja" and the boolean 1, padded to eight bytes. The text
    // becomes a label with its leading apostrophe and the boolean a packed integer.
    const Bytes extra = Cat({{2, 1, 0}, {2, 2, 'j', 'a'}, {4}, U16(1), Bytes(6, 0)});
    ASSERT_EQ(Run(4, Cat({{0x40}, Bytes(7, 0)}), extra), 0);
    ASSERT_EQ(Kind(kNativeRecLabel).size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Kind(kNativeRecLabel)[0]->body.data() + 4)), "'ja");
    EXPECT_EQ(Kind(kNativeRecPacked).size(), 1u);
    // An error value, an unknown type, or values missing are a damaged file.
    EXPECT_EQ(Run(4, Cat({{0x40}, Bytes(7, 0)}), Cat({{1, 1, 0}, {16}, Bytes(8, 0)})), 9236);
    // Type 3 is not one of the kinds the value reader knows, so its length is unknown too and the
    // rest of the data cannot be read.
    EXPECT_EQ(Run(4, Cat({{0x40}, Bytes(7, 0)}), Cat({{1, 1, 0}, {3}, Bytes(8, 0)})), 9236);
    EXPECT_EQ(Run(4, Cat({{0x40}, Bytes(7, 0)}), Bytes{2, 2, 0}), 9236);
}

TEST_F(TranslateTest, SubExpressionsAreTranslatedInPlace) {
    // The same inner tokens are used behind each prefix. Version 2 gives their length in one byte
    // and version 4 in a word, and codes 0x26, 0x27 and 0x28 have four more bytes before the
    // length. A wrong prefix size would start the inner reading at the wrong byte.
    const Bytes inner = Cat({Ref(0, 0), Int(1), {0x03}});
    const Case cases[] = {
        {"function sub-expression", 4, Cat({{0x29}, U16(static_cast<uint16_t>(inner.size())), inner}), "+$A$1+1"},
        {"version 2", 2, Cat({{0x29, static_cast<uint8_t>(inner.size())}, inner}), "+$A$1+1"},
        {"no-memory sub-expression", 4, Cat({{0x28}, Bytes(4, 0), U16(static_cast<uint16_t>(inner.size())), inner}),
         "+$A$1+1"},
        {"error sub-expression of a deleted reference", 4, Cat({{0x27}, Bytes(4, 0), U16(4), {0x2A, 0, 0, 0}}),
         "+_REF_"},
    };
    Check(cases, std::size(cases));
    // An error sub-expression of anything else is a damaged file.
    EXPECT_EQ(Run(4, Cat({{0x27}, Bytes(4, 0), U16(static_cast<uint16_t>(inner.size())), inner})), 9236);
    // The areas of a constant-area sub-expression are passed over in the trailing bytes.
    ASSERT_EQ(Run(4, Cat({{0x26}, Bytes(4, 0), U16(static_cast<uint16_t>(inner.size())), inner}),
                  Cat({U16(1), Bytes(6, 0)})),
              0);
    // The trailing bytes are the count 1 and one area of six bytes. They add nothing to the
    // formula but must be consumed, since data for later tokens would follow them.
    EXPECT_EQ(Text(), "+$A$1+1");
}

TEST_F(TranslateTest, NamesOfOtherFilesAndProgramsAreLinksWithALogLine) {
    externSheets[0] = ExternSheet{kExternOther, 0, "", 0x30};
    externSheets[1] = ExternSheet{kExternOther, 0, "", 0xF0};
    // Version 4 puts the name between a sheet prefix and its end token, while version 5 names the
    // sheet entry inside token 0x39. Both give a name that the native side cannot calculate, so
    // the cached value is kept and a line is logged.
    const Case cases[] = {
        {"an add-in file's name", 4,
         Cat({{0x1A}, Bytes(6, 0), U16(1), Bytes(2, 0), {0x23}, U16(1), Bytes(8, 0), {0x1B, 0, 0, 0, 0}}),
         "+XLAFUNK;0"},
        {"a name that is no file's", 5, Cat({{0x39}, U16(2), Bytes(8, 0), U16(1), Bytes(12, 0)}), "+XLANAVN;0"},
    };
    Check(cases, std::size(cases));
    EXPECT_FALSE(logs.empty());
}

TEST_F(TranslateTest, ExternalNamesResolveByTheirKind) {
    externSheets[0] = ExternSheet{kExternOther, 0, "", 0x00};
    ExternName defined;
    defined.kind = 2;
    defined.tokens = Cat({Int(1), Int(2), {0x03}});
    // The key is the sheet entry counted from 0 and the name number counted from 1, so prefix 1
    // with name 1 finds this definition.
    externNames[{0, 1}] = defined;
    ExternName link;
    link.kind = 4;
    link.link = {"PROG", "EMNE", "POST"};
    externNames[{0, 2}] = link;
    const Bytes prefix = Cat({{0x1A}, Bytes(6, 0), U16(1), Bytes(2, 0)});
    const Bytes end = {0x1B, 0, 0, 0, 0};
    // Kind 2 carries tokens that are translated in place, with parentheses so that 1+2 is added
    // before the multiplication by 3. Kind 4 has no tokens, only the three parts of a link, which
    // become the arguments of a DDE call.
    const Case cases[] = {
        {"a definition, in place and in parentheses", 4,
         Cat({prefix, {0x23}, U16(1), Bytes(8, 0), end, Int(3), {0x05}}), "(1+2)*3", "9"},
        {"a link to another program", 4, Cat({prefix, {0x23}, U16(2), Bytes(8, 0), end}),
         "@DDE(\"PROG\",\"EMNE\",\"POST\");0"},
    };
    Check(cases, std::size(cases));
    // Name 3 was never defined for this sheet entry. As with a missing name of the file itself,
    // that is damage and not an untranslatable formula.
    EXPECT_EQ(Run(4, Cat({prefix, {0x23}, U16(3), Bytes(8, 0), end})), 9236);
}

TEST_F(TranslateTest, AFormulaOfOnlyAnAttributeIsTheNumberZero) {
    // The attribute is read without leaving an operand, so the formula would be empty. It becomes
    // the constant 0 even though the cached result is 5, and the cell still gets a formula.
    ASSERT_EQ(Run(4, {0x19, 0x01, 0, 0}, {}, 0, 0, ResultNumber(5)), 0);
    EXPECT_EQ(Text(), "+0");
}

}  // namespace
}  // namespace xlt
