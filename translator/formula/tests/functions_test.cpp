/*
 * Checks the tables that connect native function numbers with foreign ones, and then one
 * translation that depends on them. The first tests call the table functions directly, without a
 * fixture, and pin single rows: the number on the other side, argument counts by version, flags,
 * message text numbers and argument class masks. The lookup test takes the whole path instead,
 * feeding foreign tokens to Run and comparing the formula text and the log.
 */
#include <gtest/gtest.h>

#include <string>

#include "translator/formula/functions.h"
#include "translator/formula/needs.h"
#include "translator/formula/tests/xlate_fixture.h"

namespace {

TEST(FunctionTables, TheTwoNumberingsCorrespond) {
    // Natives 81 and 153 both lead to foreign 5, but foreign 5 leads back to 153 alone. The tables
    // are therefore not inverses, and neither can be generated by turning the other round.
    EXPECT_EQ(NativeFunction(81)->foreign, 5);
    EXPECT_EQ(NativeFunction(153)->foreign, 5);
    EXPECT_EQ(ForeignFunction(5)->native, 153);
    EXPECT_EQ(NativeFunction(154)->foreign, 0);
    EXPECT_EQ(ForeignFunction(0)->native, 154);
    EXPECT_EQ(NativeFunction(292)->conversion, 0);
    EXPECT_EQ(NativeFunction(293), nullptr);
    EXPECT_EQ(ForeignFunction(357), nullptr);
}

TEST(FunctionTables, CountsAndFlagsByVersion) {
    for (uint16_t lookup : {101, 102}) {
        const ForeignFunctionRow* r = ForeignFunction(lookup);
        EXPECT_EQ(r->fixedCount24, 3);
        EXPECT_EQ(r->fixedCount5, 0);
        EXPECT_TRUE(r->flags & kFnConvertedV5);
        EXPECT_FALSE(r->flags & kFnConvertedV24);
    }
    // 255 stands for "no fixed count" and -1 for "no native function", so neither may be used as a
    // real count or number.
    const ForeignFunctionRow* none = ForeignFunction(217);
    EXPECT_EQ(none->fixedCount24, 255);
    EXPECT_EQ(none->fixedCount5, 255);
    EXPECT_EQ(none->native, -1);
    // A note text: foreign 164 has note 1.
    EXPECT_TRUE(ForeignFunction(164)->flags & kFnHasNote);
    EXPECT_EQ(FnNoteText(ForeignFunction(164)->flags), 0x1401);
}

TEST(FunctionTables, NamesForCallsByName) {
    // The text number is a base plus the function number, with another base for 300 than for 9.
    // Numbers outside the table share the fallback text 1791.
    EXPECT_EQ(ForeignFunctionNameText(9), 1536 + 9);
    EXPECT_EQ(ForeignFunctionNameText(300), 4352 + 300);
    EXPECT_EQ(ForeignFunctionNameText(400), 1791);
    EXPECT_EQ(CommandNameText(41), 3881);
    EXPECT_EQ(CommandNameText(303), 1791);
    const std::string name = XlatorTextGet(4864 + 13);
    EXPECT_EQ(AddinFunctionFind(name.data(), name.size()), 13);
    // One extra character must make the search fail, so a match on the beginning of a name is not
    // enough.
    const std::string longer = name + "X";
    EXPECT_EQ(AddinFunctionFind(longer.data(), longer.size()), -1);
    EXPECT_EQ(AddinFunction(13)->native, 189);
    EXPECT_EQ(AddinFunction(26), nullptr);
}

TEST(FunctionTables, AggregatesAndArgumentClasses) {
    for (uint16_t n : {4, 5, 0, 11, 330}) EXPECT_TRUE(AggregateFunction(n)) << n;
    for (uint16_t n : {1, 2, 101, 356}) EXPECT_FALSE(AggregateFunction(n)) << n;
    const struct {
        uint16_t n;
        uint32_t value;
        uint32_t array;
    } cases[] = {
        {4, 0, 0},
        {1, 1, 0},
        {29, kClassAll & ~1u, 0},
        {163, 0, kClassAll},
        {309, 1, kClassAll & ~1u},
        {316, kClassAll & ~3u, 3},
        {2, kClassAll, 0},
        {332, kClassAll, 0},
    };
    // No bit is set in both masks of a row. For 316 the array mask holds the two lowest bits and
    // the value mask the rest, while 4 sets neither.
    for (const auto& c : cases) {
        uint32_t value = 0, array = 0;
        ForeignClassMasks(c.n, &value, &array);
        EXPECT_EQ(value, c.value) << c.n;
        EXPECT_EQ(array, c.array) << c.n;
    }
}

}  // namespace

namespace xlt {
namespace {

class LookupTest : public XlateTest {};

// Version 5 lookups take a fourth argument that the program's lookups lack:
// a true one is dropped quietly, anything else with a note.
TEST_F(LookupTest, Version5LookupsDropTheirFourthArgument) {
    // Rows 4 to 6 and columns 0 to 2, counted from zero, show as $A$5..$C$7. The column argument 2
    // comes out as 1 because the native lookup counts columns from zero.
    const Bytes table = Area(4, 6, 0, 2);
    ASSERT_EQ(Run(5, Cat({Int(40), table, Int(2), {0x1D, 1}, FnVar(4, 102, 5)})), 0);
    EXPECT_EQ(Text(), "@VLOOKUP(40,$A$5..$C$7,1)");
    EXPECT_TRUE(logs.empty());
    ASSERT_EQ(Run(5, Cat({Int(40), table, Int(2), {0x1D, 0}, FnVar(4, 102, 5)})), 0);
    EXPECT_EQ(Text(), "@VLOOKUP(40,$A$5..$C$7,1);0");
    EXPECT_FALSE(logs.empty());
    // Version 4 knows only three arguments.
    ASSERT_EQ(Run(4, Cat({Int(40), table, Int(2), Fn(102)})), 0);
    EXPECT_EQ(Text(), "@VLOOKUP(40,$A$5..$C$7,1)");
}

}  // namespace
}  // namespace xlt
