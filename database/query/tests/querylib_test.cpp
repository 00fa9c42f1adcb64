// The query library, loaded from the program directory and called by
// ordinal as the query menus call it: it keeps the query's options, items,
// fields and sort keys, and a refresh has the program run the query over
// its query ranges through host service 577.
#include <cstring>
#include <string>
#include <vector>

#include "core/addin/abi.h"
#include "database/query/ops.h"
#include "database/query/querylib.h"
#include "database/tests/query_fixture.h"
#include "platform/kernel/memory.h"

namespace {

using dbtest::QueryTest;

// A block of memory the library can read and write by far address.
struct FarBlock {
    HGLOBAL h = 0;
    uint32_t far = 0;
    // GHND gives a movable block filled with zeros. Its far address comes from the lock, so the
    // block stays locked as long as the object lives.
    explicit FarBlock(uint32_t bytes) {
        h = GlobalAlloc(GHND, bytes);
        far = GlobalLockFar(h);
    }
    ~FarBlock() {
        GlobalUnlock(h);
        GlobalFree(h);
    }
    uint8_t* bytes() const { return static_cast<uint8_t*>(FarPtr(far)); }
    // Writes to the start of the block, so a second text replaces the first at the same address. A
    // call that passes two texts needs two blocks.
    uint32_t Text(const char* text) {
        std::strcpy(reinterpret_cast<char*>(bytes()), text);
        return far;
    }
};

struct QueryLibrary : QueryTest {
    void SetUp() override {
        QueryTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_EQ(QueryLibLoad(), kErrOk) << "QZWDQA.DLL is not in the program directory";
    }
    void TearDown() override {
        // The library keeps query state between calls; ending it here makes the next SetUp load
        // and start it again, so no test builds on another's fields or options.
        QueryLibEnd();
        QueryTest::TearDown();
    }
    static uint16_t Call(uint16_t ordinal, std::vector<uint32_t> args) {
        return QueryLibCall(ordinal, args.data(), static_cast<uint16_t>(args.size()));
    }
    // Reads the option bits named by the mask. The word lies in the block low byte first: bytes 34
    // and 12 in hex make 1234.
    static uint16_t Options(uint16_t mask) {
        FarBlock out(2);
        EXPECT_EQ(Call(kDqaOptionsGet, {out.far, mask}), 0);
        return static_cast<uint16_t>(out.bytes()[0] | out.bytes()[1] << 8);
    }
};

TEST_F(QueryLibrary, OptionsChangeOnlyTheBitsOfTheirMask) {
    // The first word holds the new bits, the second the mask of those that may change. The full
    // mask sets the whole word; the next call clears the unique bit alone, so the limit bit must
    // remain.
    EXPECT_EQ(Call(kDqaOptionsSet, {kDqaOptUnique | kDqaOptLimit, 0xFFFF}), 0);
    EXPECT_EQ(Call(kDqaOptionsSet, {0, kDqaOptUnique}), 0);
    EXPECT_EQ(Options(0xFFFF), kDqaOptLimit);
    EXPECT_EQ(Options(kDqaOptUnique), 0);
}

TEST_F(QueryLibrary, AnItemTextIsCutToTheCallersBuffer) {
    FarBlock text(64), out(8);
    // The size counts the closing zero: nine characters need 10, and a size of 5 returns four
    // characters and the zero.
    EXPECT_EQ(Call(kDqaItemSet, {kDqaItemLimit, 0, text.Text("123456789"), 10}), 0);
    EXPECT_EQ(Call(kDqaItemGet, {kDqaItemLimit, 0, out.far, 5}), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.bytes()), "1234");
    // The block began as zeros, so anything else at byte 5 would mean a write past the five bytes
    // allowed.
    EXPECT_EQ(out.bytes()[5], 0);
}

TEST_F(QueryLibrary, FieldsAreKnownByNameAndSortKeysFollowThem) {
    FarBlock table(32), name(32), number(4);
    // Without a query there is no field to add.
    EXPECT_NE(Call(kDqaFieldNew, {name.Text("Navn"), 0, 0, 0}), 0);
    ASSERT_EQ(Call(kDqaOpen, {table.Text("A1..C7"), 0}), 0);
    // The fields get the numbers 1, 2 and 3 in this order. One block carries each name in turn, so
    // the later lookups hold only if the library keeps the texts itself.
    for (const char* f : {"Navn", "Avdeling", "Lonn"}) EXPECT_EQ(Call(kDqaFieldNew, {name.Text(f), 0, 0, 0}), 0);
    // Names match without regard to case, and a field already there is answered with its own
    // status, not added again.
    EXPECT_EQ(Call(kDqaFieldNew, {name.Text("LONN"), 0, 0, 0}), kDqaFieldPresent);
    EXPECT_EQ(Call(kDqaFieldResolve, {name.Text("lonn"), number.far}), 0);
    EXPECT_EQ(number.bytes()[0], 3);
    EXPECT_EQ(Call(kDqaFieldResolve, {name.Text("Alder"), number.far}), kErrDbFieldNotFound);
    EXPECT_EQ(Call(kDqaSortKeyAdd, {3, 'D', 0}), 0);
    EXPECT_EQ(Call(kDqaSortKeyAdd, {1, 'X', 0}), kErrDbNotSupported);
    // Removing field 2 renumbers field 3, its sort key with it.
    EXPECT_EQ(Call(kDqaFieldRemove, {2}), 0);
    EXPECT_EQ(Call(kDqaFieldResolve, {name.Text("Lonn"), number.far}), 0);
    EXPECT_EQ(number.bytes()[0], 2);
    FarBlock field(688);
    EXPECT_EQ(Call(kDqaFieldAt, {2, 1, field.far}), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(field.bytes()), "Lonn");
    // Moving a field up takes its sort key along; the selected field's
    // name and the count follow.
    EXPECT_EQ(Call(kDqaFieldsSwap, {1, 2}), 0);
    EXPECT_EQ(Call(kDqaFieldSelect, {1}), 0);
    EXPECT_EQ(Call(kDqaFieldText, {field.far}), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(field.bytes()), "Lonn");
    EXPECT_EQ(Call(kDqaFieldCount, {number.far}), 0);
    EXPECT_EQ(number.bytes()[0], 2);
    EXPECT_EQ(Call(kDqaFieldRemove, {1}), 0);
    EXPECT_EQ(Call(kDqaFieldResolve, {name.Text("Navn"), number.far}), 0);
    EXPECT_EQ(number.bytes()[0], 1);
    EXPECT_EQ(Call(kDqaSortKeyAdd, {1, 'A', 0}), 0);
}

TEST_F(QueryLibrary, TheFieldNamesComeAsAListOfTextsEndedByZero) {
    FarBlock table(32), name(32), list(4);
    ASSERT_EQ(Call(kDqaQueryTableMake, {table.Text("A1..C7"), name.Text("H1..J20")}), 0);
    for (const char* f : {"Navn", "Lonn"}) EXPECT_EQ(Call(kDqaFieldNew, {name.Text(f), 0, 0, 0}), 0);
    ASSERT_EQ(Call(kDqaNameList, {list.far}), 0);
    // The list call stores a far address in the four-byte block. It leads to an array of far
    // addresses, four bytes each: two names, then the zero at offset 8.
    const uint32_t far = AbiGetU32(list.bytes());
    const auto* entries = static_cast<const uint8_t*>(FarPtr(far));
    ASSERT_NE(entries, nullptr);
    EXPECT_STREQ(static_cast<const char*>(FarPtr(AbiGetU32(entries))), "Navn");
    EXPECT_STREQ(static_cast<const char*>(FarPtr(AbiGetU32(entries + 4))), "Lonn");
    EXPECT_EQ(AbiGetU32(entries + 8), 0u);
    EXPECT_EQ(Call(kDqaNameListFree, {far}), 0);
    // Which values need quotes to stay texts.
    for (const auto& [text, quotes] : std::vector<std::pair<const char*, uint16_t>>{
             {"Salg", 0}, {"12", 1}, {"to ord", 1}, {"", 1}, {"+A1", 1}, {"sa\"lg", 1}})
        EXPECT_EQ(Call(kDqaNeedsQuotes, {name.Text(text)}), quotes) << text;
}

TEST_F(QueryLibrary, ARefreshHasTheProgramRunTheQueryOverItsRanges) {
    const std::vector<std::vector<std::string>> rows = {
        {"Navn", "Avdeling"}, {"Kari", "Salg"}, {"Ola", "Lager"}, {"Nils", "Salg"}, {"Per", "Lager"},
    };
    PutRows(rows);
    Put("E1", "Avdeling");
    std::vector<RangeRecord> inputs = {Range("A1..B5")};
    RangeRecord output = Range("E1..E10");
    ASSERT_EQ(QueryRangesSet(&inputs, nullptr, &output), kErrOk);
    FarBlock table(32);
    ASSERT_EQ(Call(kDqaOpen, {table.Text("A1..B5"), 0}), 0);
    EXPECT_EQ(Call(kDqaRefresh, {1}), 0);
    // Without the unique option the values stand in record order, Salg, Lager, Salg, Lager from E2
    // down, so E5 holds the fourth.
    EXPECT_EQ(ValueAt("E5"), "s:Lager");
    EXPECT_EQ(Call(kDqaOptionsSet, {kDqaOptUnique, kDqaOptUnique}), 0);
    EXPECT_EQ(Call(kDqaRefresh, {1}), 0);
    EXPECT_EQ(ValueAt("E2"), "s:Lager");
    EXPECT_EQ(ValueAt("E3"), "s:Salg");
    // Unique writes two rows where the earlier refresh wrote four, so the old value in E4 must be
    // gone.
    EXPECT_EQ(ValueAt("E4"), "");
}

TEST_F(QueryLibrary, AFieldsValuesComeFromTheRecordsTheQuerySelects) {
    const std::vector<std::vector<std::string>> rows = {
        {"Navn", "Avdeling"}, {"Kari", "Salg"}, {"Ola", "Lager"}, {"Nils", "Salg"}, {"Per", "Lager"},
    };
    PutRows(rows);
    std::vector<RangeRecord> inputs = {Range("A1..B5")};
    ASSERT_EQ(QueryRangesSet(&inputs, nullptr, nullptr), kErrOk);
    FarBlock table(32), name(32), list(3072), small(8), criteria(64);
    ASSERT_EQ(Call(kDqaOpen, {table.Text("A1..B5"), 0}), 0);
    ASSERT_EQ(Call(kDqaFieldNew, {name.Text("Avdeling"), 0, 0, 0}), 0);
    // Splits a block of texts that each end in a zero; an empty text, that is a second zero, ends
    // the list.
    auto texts = [](const FarBlock& b) {
        std::vector<std::string> v;
        for (const char* p = reinterpret_cast<const char*>(b.bytes()); *p; p += std::strlen(p) + 1) v.push_back(p);
        return v;
    };
    ASSERT_EQ(Call(kDqaFieldValues, {1, list.far, 3072}), 0);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"Lager", "Salg"}));
    // A list too small for every value keeps the ones that fit.
    ASSERT_EQ(Call(kDqaFieldValues, {1, small.far, 8}), 0);
    // Lager takes 6 bytes with its zero and the end mark one more, 7 of the 8; Salg would need 5
    // further bytes.
    EXPECT_EQ(texts(small), (std::vector<std::string>{"Lager"}));
    // The query's criteria select the records.
    ASSERT_EQ(Call(kDqaItemSet, {kDqaItemCriteriaText, 0, criteria.Text("Navn = Kari"), 64}), 0);
    ASSERT_EQ(Call(kDqaFieldValues, {1, list.far, 3072}), 0);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"Salg"}));
}

}  // namespace
