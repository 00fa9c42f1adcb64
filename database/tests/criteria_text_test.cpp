// The criteria a recorder writes: a criteria read back as one text, texts
// quoted with their inner quotes doubled, "<>" written "!=" on request, a
// text that does not fit refused whole; formula-like values typed by the
// user becoming expressions.
#include <string>

#include "database/criteria/critlib.h"
#include "database/criteria/texts.h"
#include "database/criteria/tree.h"
#include "database/tables/pool.h"
#include "database/tables/table.h"
#include "database/tests/query_fixture.h"

namespace {

using dbtest::QueryTest;

struct CriteriaTexts : QueryTest {
    const CritLib* lib = nullptr;
    void SetUp() override {
        QueryTest::SetUp();
        if (IsSkipped()) return;
        lib = CritLibrary();
        ASSERT_NE(lib, nullptr);
    }
    // The caller owns the grid and must release it with gridFree. A parse failure is reported with
    // EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
    CritGrid* Parse(const char* text) {
        CritGrid* g = nullptr;
        uint16_t rows = 0, columns = 0;
        EXPECT_EQ(lib->parse(text, &g, &columns, &rows, kCritRecords, nullptr), 0) << text;
        return g;
    }
    std::string Text(const char* criteria, int flag, size_t size = kCriteriaRecordedText, ErrCode* rc = nullptr) {
        CritGrid* g = Parse(criteria);
        // The buffer is filled with x so that the end of the text must come from CriteriaText
        // itself. An empty result therefore means that a terminator was written at the very start.
        std::string out(size, 'x');
        ErrCode got = CriteriaText(out.data(), size, kCriteriaTextGiven, flag, g);
        if (rc) *rc = got;
        lib->gridFree(&g);
        return out.c_str();
    }
};

TEST_F(CriteriaTexts, ACriteriaIsWrittenAsOneTextThatReadsBackTheSame) {
    // In the case with x"" OR Name, the doubled quotes keep the value open, so OR belongs to the
    // text and there is just one condition.
    struct Case {
        const char* criteria;
        int flag;
        const char* text;
    } cases[] = {
        {"", 0, ""},
        {"Region = North", 0, "Region = \"North\""},
        {"Region = North AND Qty > 3 OR Name = B*", 0, "Region = \"North\" AND Qty > 3 OR Name = \"B*\""},
        {"Name = \"say \"\"hi\"\"\"", 0, "Name = \"say \"\"hi\"\"\""},
        {"Name = \"x\"\" OR Name <> \"\"y\"", 0, "Name = \"x\"\" OR Name <> \"\"y\""},
        {"Qty <> 3 AND Name <> Bob", kCriteriaTextBang, "Qty != 3 AND Name != \"Bob\""},
        {"Qty <> 3", 0, "Qty <> 3"},
        {"Amount > +Qty*2", 0, "Amount > +Qty*2"},
        {"Name = \"+x\"", 0, "Name = \"+x\""},
    };
    for (const Case& c : cases) {
        std::string text = Text(c.criteria, c.flag);
        EXPECT_EQ(text, c.text) << c.criteria;
        // Feeding the output back in must give the same text. With the bang flag this also
        // requires the parser to accept the != it has just written.
        EXPECT_EQ(Text(text.c_str(), c.flag), text) << "written again: " << c.criteria;
    }
}

TEST_F(CriteriaTexts, AValueThatCannotBeQuotedWithinTheBufferIsAnError) {
    // 300 quotes become 600 when doubled: beyond the recorder's 512 bytes.
    std::string criteria = "Name = \"" + std::string(600, '"') + "\"";
    ErrCode rc = 0;
    // A refused text leaves an empty string behind, not a cut-off criteria that could be read as a
    // different condition.
    EXPECT_EQ(Text(criteria.c_str(), 0, kCriteriaRecordedText, &rc), "");
    EXPECT_EQ(rc, kErrDbCriteriaTooBig);
    // A text that fits its value but not the caller's buffer is refused too.
    EXPECT_EQ(Text("Region = North", 0, 16, &rc), "");
    EXPECT_EQ(rc, kErrDbCriteriaTooBig);
    // The written text has 16 characters and the terminator takes one more, so 17 is the smallest
    // size that fits and 16 is refused.
    EXPECT_EQ(Text("Region = North", 0, 17, &rc), "Region = \"North\"");
    EXPECT_EQ(rc, 0);
}

TEST_F(CriteriaTexts, FormulaLikeValuesBecomeExpressions) {
    CritGrid* g = Parse("Amount = \"=Qty*2\" AND Name = \"Bob\" AND Qty = \"@SUM(1,2)\"");
    CritObject* o = nullptr;
    ASSERT_EQ(lib->objectNew(nullptr, &o), 0);
    // The conditions must be loaded into the object first, since the next call works on the object
    // and not on the grid.
    ASSERT_EQ(CriteriaLoadTexts(o, g), 0);
    ASSERT_EQ(CriteriaFormulaValues(o), 0);
    std::string kinds;
    CritNode* n = nullptr;
    // A null node asks for the first one, and the walk ends when the call fails or hands back
    // null.
    while (lib->nextNode(o, n, &n) == 0 && n) {
        char field[64], op[4], value[64];
        CritCondition r;
        ASSERT_EQ(lib->nodeRead(n, field, sizeof field, op, value, sizeof value, &r, kCritConditionSize), 0);
        kinds += std::to_string(r.rightKind);
    }
    // One digit for each condition in order: =Qty*2 and @SUM(1,2) have become expressions, kind 2,
    // while Bob is still a text, kind 3.
    EXPECT_EQ(kinds, "232");
    for (const char* t : {"#", "(", "+", "-", "=", "@"}) EXPECT_EQ(CriteriaFormulaStart(t), 1) << t;
    // An empty value has no first character to judge and counts as plain text.
    for (const char* t : {"", "a", "1", "\"", "<"}) EXPECT_EQ(CriteriaFormulaStart(t), 0) << t;
    lib->objectFree(o);
    lib->gridFree(&g);
}

}  // namespace

namespace {

// A criteria text made a tree and the tree made a grid again writes the
// text it came from; a NOT over a condition writes its inverse operator,
// and an AND over ORs is spread into rows.
struct TreeToGrid : dbtest::QueryTest {
    // The table and the criteria nodes are made from this pool, and the tests do not release them
    // one by one.
    DbPool pool;
    TableObject* table = nullptr;
    void SetUp() override {
        QueryTest::SetUp();
        if (IsSkipped()) return;
        const char* rows[][3] = {{"Name", "Town", "Sum"}, {"Aase", "Oslo", "10"}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) PutAt(c, r, rows[r][c]);
        ASSERT_EQ(TableObjectNew(&pool, Range("A1..C2"), &table), 0);
    }
    std::string Written(CriteriaNode* tree) {
        CritGrid* g = nullptr;
        ErrCode rc = CriteriaToGrid({table}, tree, kCritRecords, &g);
        // An error is returned as text, so a comparison with the expected criteria fails and shows
        // the code.
        if (rc != kErrOk) return "error " + std::to_string(rc);
        char text[kCriteriaRecordedText] = {};
        rc = CriteriaText(text, sizeof text, kCriteriaTextGiven, 0, g);
        // The grid can go at this point because the text has already been written to the local
        // buffer.
        CritLibrary()->free(g);
        return rc == kErrOk ? text : "error " + std::to_string(rc);
    }
};

TEST_F(TreeToGrid, ATreeWritesTheTextItCameFrom) {
    // The texts are already in the form the writer produces, with labels in quotes and <> for not
    // equal, so input and output can be compared directly.
    for (const char* text : {"Town = \"Oslo\"", "Town = \"Oslo\" AND Sum > 5 OR Name = \"A*\"",
                             "Name = \"say \"\"hi\"\"\"", "Sum <= 20 OR Sum >= 40", "Town <> \"Oslo\""}) {
        CriteriaNode* tree = nullptr;
        ASSERT_EQ(CriteriaFromTexts(&pool, {table}, text, nullptr, &tree), 0) << text;
        EXPECT_EQ(Written(tree), text);
    }
}

TEST_F(TreeToGrid, NegationsAndAndsOverOrsBecomeRows) {
    auto leaf = [&](const char* text) {
        CriteriaNode* n = nullptr;
        EXPECT_EQ(CriteriaFromTexts(&pool, {table}, text, nullptr, &n), 0) << text;
        return n;
    };
    CriteriaNode* a = leaf("Sum < 5");
    CriteriaNode* b = leaf("Sum > 50");
    CriteriaNode* c = leaf("Town = Oslo");
    // The tree is (a OR b) AND c. A grid can only hold ORs of ANDs, so c is repeated in both rows:
    // a AND c, or b AND c.
    CriteriaNode* tree = DbCriteriaJoin(&pool, DbCriteriaJoin(&pool, a, b, kNodeOr), c, kNodeAnd);
    EXPECT_EQ(Written(tree), "Sum < 5 AND Town = \"Oslo\" OR Sum > 50 AND Town = \"Oslo\"");
    CriteriaNode* no = pool.NewNode();
    no->kind = kNodeNot;
    // Under the NOT, the AND turns into an OR and each operator is inverted: < becomes >= and =
    // becomes <>. The leaves a and c are used a second time here, so writing the first tree must
    // have left them unchanged.
    no->left = DbCriteriaJoin(&pool, a, c, kNodeAnd);
    EXPECT_EQ(Written(no), "Sum >= 5 OR Town <> \"Oslo\"");
}

}  // namespace
