// Records of field values compared and copied: the one comparison that
// groups records and orders sort keys, and copies that keep their own text.
#include "database/criteria/fieldvalue.h"
#include "database/tables/table.h"
#include "database/tests/query_fixture.h"

namespace {

using dbtest::QueryTest;

DbFieldValue Label(const char* text, uint8_t flags = kFieldOutput) {
    DbFieldValue v;
    v.kind = kDbLabel;
    v.text = text;
    v.flags = flags;
    return v;
}
DbFieldValue Number(long double n, uint8_t flags = kFieldOutput) {
    DbFieldValue v;
    v.kind = kDbNumber;
    v.number = n;
    v.flags = flags;
    return v;
}

TEST_F(QueryTest, RecordsAreEqualByTheirMarkedFieldsLettersAsTheyAre) {
    const struct {
        const char* name;
        std::vector<DbFieldValue> a, b;
        bool equal;
    } cases[] = {
        {"the same label", {Label("a")}, {Label("a")}, true},
        {"labels that differ in case", {Label("a")}, {Label("A")}, false},
        {"equal numbers", {Number(2.5)}, {Number(2.5)}, true},
        {"a number and a label", {Number(1)}, {Label("1")}, false},
        {"a label and a string", {Label("x")}, {[] { DbFieldValue v = Label("x"); v.kind = kDbString; return v; }()}, false},
        {"only an unmarked field differs", {Label("a"), Number(1, 0)}, {Label("a"), Number(2, 0)}, true},
        {"two blanks", {[] { DbFieldValue v; v.flags = kFieldOutput; return v; }()},
         {[] { DbFieldValue v; v.flags = kFieldOutput; return v; }()}, true},
        {"fields of different counts", {Label("a")}, {Label("a"), Label("b")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DbRecordsEqual(c.a, c.b), c.equal);
    }
    // Unique over a, A, a keeps a and A: the first difference is found
    // against the record before, in the keys' order.
    std::vector<DbFieldValue> x = {Number(1), Label("a")}, y = {Number(1), Label("A")};
    EXPECT_EQ(DbRecordsFirstDiff(x, y, {0, 1}), 1);
    EXPECT_EQ(DbRecordsFirstDiff(x, x, {1, 0}), -1);
}

TEST_F(QueryTest, ACopiedValueKeepsItsTextWhenTheRecordChanges) {
    std::string record = "Bergen";
    std::vector<DbFieldValue> from = {Label(record.c_str()), Number(7)};
    std::vector<DbFieldValue> kept;
    DbFieldListCopy(from, &kept);
    record.assign("Oslo!!");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_STREQ(kept[0].text, "Bergen");
    EXPECT_EQ(kept[1].number, 7);
    std::vector<DbFieldValue> again;
    DbFieldListCopy(kept, &again);
    kept.clear();
    EXPECT_STREQ(again[0].text, "Bergen") << "a copy of a copy owns its text too";
}

}  // namespace
