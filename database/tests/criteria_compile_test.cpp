// Criteria compiled from texts and classified by the tables they read: a
// criteria text selects the records that the same criteria written as a
// criteria range beside the table selects; values keep their quotes; a
// query over two tables or two connections gets its conditions classified
// and its tree spread into a conjunction.
#include <set>

#include "base/bytecode.h"
#include "database/criteria/fieldvalue.h"
#include "database/criteria/tree.h"
#include "database/tables/pool.h"
#include "database/tables/table.h"
#include "database/tests/query_fixture.h"

namespace {

using dbtest::QueryTest;

struct CriteriaCompile : QueryTest {
    DbPool pool;
    TableObject* table = nullptr;

    // A1..D11: Name, Town, Sum, Kind; ten records.
    void SetUp() override {
        QueryTest::SetUp();
        if (IsSkipped()) return;
        const char* rows[][4] = {
            {"Name", "Town", "Sum", "Kind"},   {"Aase", "Bergen", "10", "a"},  {"Bjorn", "Oslo", "20", "b"},
            {"Cato", "Oslo", "30", "a"},       {"Dag", "Bodo", "40", "b"},     {"Eli", "Bergen", "50", "a"},
            {"Finn", "Molde", "60", "b"},      {"Gro", "Oslo", "70", "a"},     {"'Ha\"ge", "Alta", "80", "b"},
            {"'x\" #OR# \"1", "Oslo", "90", "a"}, {"'<5", "Tromso", "5", "b"},
        };
        for (int r = 0; r < 11; ++r)
            for (int c = 0; c < 4; ++c) PutAt(c, r, rows[r][c]);
        ASSERT_EQ(TableObjectNew(&pool, Range("A1..D11"), &table), 0);
    }
    // The data rows (2..11) the tree selects, "" for every record.
    std::string Rows(CriteriaNode* tree) {
        Cursor* c = nullptr;
        EXPECT_EQ(CursorOpen(&pool, {table}, {}, tree, &c), 0);
        if (!c) return "no cursor";
        EXPECT_EQ(table->cls->open(c), 0);
        EXPECT_EQ(c->methods->begin(c), 0);
        std::string rows;
        while (c->methods->nextMatch(c) == 0) rows += std::to_string(c->record + 1) + " ";
        c->methods->end(c);
        c->methods->destroy(c);
        return rows;
    }
    std::string FromText(const char* text, ErrCode* rc = nullptr) {
        CriteriaNode* tree = nullptr;
        ErrCode got = CriteriaFromTexts(&pool, {table}, text, nullptr, &tree);
        if (rc) *rc = got;
        if (got != kErrOk) return "error " + std::to_string(got);
        return Rows(tree);
    }
    // The same criteria as a range from F1: headings, then rows of cells.
    std::string FromRange(const std::vector<std::vector<std::string>>& cells) {
        Erase("F1..I6");
        for (size_t r = 0; r < cells.size(); ++r)
            for (size_t c = 0; c < cells[r].size(); ++c) PutAt(5 + static_cast<int>(c), static_cast<int>(r), cells[r][c]);
        CriteriaNode* tree = nullptr;
        std::string last = std::string(1, static_cast<char>('F' + cells[0].size() - 1)) + std::to_string(cells.size());
        ErrCode rc = DbCriteriaFromRange(&pool, {table}, Range(("F1.." + last).c_str()), &tree);
        if (rc != kErrOk) return "error " + std::to_string(rc);
        return Rows(tree);
    }
};

TEST_F(CriteriaCompile, ATextSelectsWhatTheSameCriteriaRangeSelects) {
    struct Case {
        const char* text;
        std::vector<std::vector<std::string>> range;
        const char* rows;
    } cases[] = {
        {"Town = Oslo", {{"Town"}, {"Oslo"}}, "3 4 8 10 "},
        {"Town = oslo", {{"Town"}, {"oslo"}}, ""},
        {"Sum > 40", {{"Sum"}, {">40"}}, "6 7 8 9 10 "},
        {"Sum <= 20", {{"Sum"}, {"'<=20"}}, "2 3 11 "},
        {"Sum <> 30", {{"Sum"}, {"'<>30"}}, "2 3 5 6 7 8 9 10 11 "},
        {"Town <> Oslo", {{"Town"}, {"'<>Oslo"}}, "2 5 6 7 9 11 "},
        {"Name = B*", {{"Name"}, {"B*"}}, "3 "},
        {"Name = ?ag", {{"Name"}, {"?ag"}}, "5 "},
        {"Town = Oslo AND Kind = a", {{"Town", "Kind"}, {"Oslo", "a"}}, "4 8 10 "},
        {"Town = Bergen OR Town = Molde", {{"Town"}, {"Bergen"}, {"Molde"}}, "2 6 7 "},
        {"Sum < +50-Sum", {{"Sum"}, {"+C2<50-C2"}}, "2 3 11 "},
        {"+Sum>80 AND Kind = a", {{"x", "Kind"}, {"+C2>80", "a"}}, "10 "},
        {"Town = Oslo AND Sum < 50 OR Kind = b AND Sum > 70",
         {{"Town", "Sum", "Kind"}, {"Oslo", "'<50", ""}, {"", "'>70", "b"}},
         "3 4 9 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FromText(c.text), c.rows);
        EXPECT_EQ(FromRange(c.range), c.rows);
    }
}

// A value is the condition's constant as the text gave it: quotes,
// operators and prefix characters inside a quoted value select only the
// records that hold exactly that, never every record.
TEST_F(CriteriaCompile, QuotedValuesStayTheConstantTheyQuote) {
    struct Case {
        const char* text;
        const char* rows;
    } cases[] = {
        {"Name = \"Ha\"\"ge\"", "9 "},
        {"Name = \"x\"\" #OR# \"\"1\"", "10 "},
        {"Name = \"x\"\" OR Name <> \"\"1\"", ""},
        {"Name = \"<5\"", "11 "},
        {"Name = \"~Aase\"", ""},
        {"Name <> \"Ha\"\"ge\"", "2 3 4 5 6 7 8 10 11 "},
        {"Name = \"\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FromText(c.text), c.rows);
    }
}

TEST_F(CriteriaCompile, TextsThatAreNotCriteriaOrNameNoFieldAreErrors) {
    struct Case {
        const char* text;
        ErrCode rc;
    } cases[] = {
        {"Town = \"Oslo", kErrDbCriteriaRange},
        {"Town = Oslo AND", kErrDbCriteriaRange},
        {"Street = x", kErrDbFieldNotFound},
        {"Sum > +Street*2", kErrDbFieldNotFound},
    };
    for (const Case& c : cases) {
        ErrCode rc = 0;
        FromText(c.text, &rc);
        EXPECT_EQ(rc, c.rc) << c.text;
    }
    // No text is no condition: every record.
    CriteriaNode* tree = reinterpret_cast<CriteriaNode*>(1);
    EXPECT_EQ(CriteriaFromTexts(&pool, {table}, "", nullptr, &tree), 0);
    EXPECT_EQ(tree, nullptr);
}

// Two tables side by side: conditions are classified by the tables they
// read, and a query over two connections gets its OR spread over its AND.
struct TwoTables : CriteriaCompile {
    TableObject* other = nullptr;
    void SetUp() override {
        CriteriaCompile::SetUp();
        if (IsSkipped()) return;
        const char* rows[][2] = {{"Town", "Fylke"}, {"Oslo", "Oslo"}, {"Bergen", "Vestland"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c) PutAt(10 + c, r, rows[r][c]);
        ASSERT_EQ(TableObjectNew(&pool, Range("K1..L3"), &other), 0);
    }
    uint32_t Id(TableObject* t, const char* name) {
        FieldEntry* f = nullptr;
        EXPECT_EQ(FieldFind(name, {t}, &f), 0) << name;
        return f ? f->id : 0;
    }
};

TEST_F(TwoTables, ConditionsAreClassifiedByTheTablesTheyRead) {
    std::vector<TableObject*> both{table, other};
    auto field = [](std::vector<uint8_t>* code, uint32_t id) { DbPutFieldToken(code, id); };
    std::vector<uint8_t> join, plus, one, none;
    field(&join, Id(table, "Name"));
    field(&join, Id(other, "Fylke"));
    join.push_back(kOpEq);
    join.push_back(kOpEnd);
    // The same equality with a constant added on one side.
    field(&plus, Id(table, "Sum"));
    field(&plus, Id(other, "Fylke"));
    plus.push_back(kOpNumber);
    for (int i = 0; i < 8; ++i) plus.push_back(0);
    plus.push_back(0x00);
    plus.push_back(0x00);
    plus.push_back(kOpAdd);
    plus.push_back(kOpEq);
    plus.push_back(kOpEnd);
    field(&one, Id(table, "Sum"));
    field(&one, Id(table, "Sum"));
    one.push_back(kOpEq);
    one.push_back(kOpEnd);
    none.push_back(kOpNumber);
    for (int i = 0; i < 10; ++i) none.push_back(0);
    none.push_back(kOpEnd);

    CriteriaNode* tree = nullptr;
    ASSERT_EQ(DbCriteriaLeaf(&pool, both, &tree, join.data(), join.size(), kNodeAnd), 0);
    EXPECT_EQ(tree->kind, kNodeJoin);
    EXPECT_EQ(tree->code[10], kOpDbEqual) << "the equality becomes the join equality";
    EXPECT_EQ(tree->table1, table);
    EXPECT_EQ(tree->table2, other);
    EXPECT_EQ(tree->connection, DbTableConnection(table));

    tree = nullptr;
    ASSERT_EQ(DbCriteriaLeaf(&pool, both, &tree, plus.data(), plus.size(), kNodeAnd), 0);
    EXPECT_EQ(tree->kind, kNodeTwoTables);
    EXPECT_EQ(tree->code[tree->code.size() - 2], kOpEq);

    tree = nullptr;
    ASSERT_EQ(DbCriteriaLeaf(&pool, both, &tree, one.data(), one.size(), kNodeAnd), 0);
    EXPECT_EQ(tree->kind, kNodeLeaf);
    EXPECT_EQ(tree->table2, nullptr);

    tree = nullptr;
    EXPECT_EQ(DbCriteriaLeaf(&pool, both, &tree, none.data(), none.size(), kNodeAnd), kErrDbNoFieldInCondition);
}

TEST_F(TwoTables, AJoinTextComparesTheFieldsOfTwoTables) {
    CriteriaNode* tree = nullptr;
    ASSERT_EQ(CriteriaFromTexts(&pool, {table, other}, "Kind = a", "Name = Fylke", &tree), 0);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->kind, kNodeAnd);
    EXPECT_EQ(tree->right->kind, kNodeJoin);
    EXPECT_EQ(tree->left->kind, kNodeLeaf);
    EXPECT_EQ(tree->left->table1, table);
}

// (a AND b) OR c over two connections cannot go to either side whole: it
// becomes (a OR c) AND (b OR c), whose parts each read fewer tables.
TEST_F(TwoTables, AnOrOverAndAcrossConnectionsBecomesAnAndOfOrs) {
    static const char elsewhere = 0;
    other->connection = &elsewhere;
    std::vector<TableObject*> both{table, other};
    auto leaf = [&](TableObject* t, const char* name) {
        std::vector<uint8_t> code;
        EXPECT_EQ(DbTextToCondition(name, kDbString, "x", {t}, &code), 0);
        CriteriaNode* n = nullptr;
        EXPECT_EQ(DbCriteriaLeaf(&pool, both, &n, code.data(), code.size(), kNodeAnd), 0);
        return n;
    };
    CriteriaNode* a = leaf(table, "Name");
    CriteriaNode* b = leaf(table, "Town");
    CriteriaNode* c = leaf(other, "Fylke");
    ASSERT_TRUE(a && b && c);
    CriteriaNode* tree = DbCriteriaJoin(&pool, DbCriteriaJoin(&pool, a, b, kNodeAnd), c, kNodeOr);
    ASSERT_EQ(DbCriteriaNormalize(&pool, both, &tree), 0);
    ASSERT_EQ(tree->kind, kNodeAnd);
    ASSERT_EQ(tree->left->kind, kNodeOr);
    ASSERT_EQ(tree->right->kind, kNodeOr);
    EXPECT_EQ(tree->left->left, a);
    EXPECT_EQ(tree->left->right, c);
    EXPECT_EQ(tree->right->left, b);
    EXPECT_NE(tree->right->right, c) << "the second use is a copy";
    EXPECT_EQ(tree->right->right->code, c->code);
    EXPECT_EQ(tree->connection, nullptr);
    EXPECT_EQ(tree->left->connection, nullptr);

    // A tree on one table stays as it is.
    CriteriaNode* d = leaf(table, "Kind");
    CriteriaNode* same = DbCriteriaJoin(&pool, DbCriteriaJoin(&pool, a, b, kNodeAnd), d, kNodeOr);
    CriteriaNode* kept = same;
    ASSERT_EQ(DbCriteriaNormalize(&pool, both, &kept), 0);
    EXPECT_EQ(kept, same);
    EXPECT_EQ(kept->left->kind, kNodeAnd);
}

}  // namespace

namespace {

// A database @function inside a criteria formula has one answer for the
// whole pass: it is taken once, as the formula compiles. One that reads the
// criteria it stands in would expand without end: it answers ERR.
TEST_F(CriteriaCompile, ANestedDatabaseFunctionIsTakenOnceAndMayNotReadItself) {
    Put("F1", "'x");
    Put("H1", "Name");
    Put("H2", "'*");
    Put("F2", "+C2>@DAVG(A1..D11,\"Sum\",H1..H2)");
    EXPECT_EQ(Eval("@DSUM(A1..D11,\"Sum\",F1..F2)"), Num(50 + 60 + 70 + 80 + 90));
    Put("F2", "+C2>@DAVG(A1..D11,\"Sum\",F1..F2)");
    EXPECT_EQ(Eval("@DSUM(A1..D11,\"Sum\",F1..F2)"), "ERR");
    DbPool own;
    CriteriaNode* tree = nullptr;
    EXPECT_EQ(DbCriteriaFromRange(&own, {table}, Range("F1..F2"), &tree), kErrDbNotAllowed)
        << "the nested @function's ERR is no constant";
}

}  // namespace
