// Requests whose criteria are texts, as the query library sends them:
// Extract, Unique and Delete select the records a criteria range with the
// same conditions selects, and a join text relates two tables.
#include <algorithm>
#include <string>
#include <vector>

#include "database/query/ops.h"
#include "database/query/tests/sqlite_judge.h"
#include "database/tests/query_fixture.h"

namespace {

using dbtest::QueryTest;

// Runs Extract, Unique and Delete with conditions given as text and checks what they leave in the
// sheet. Every test starts from six records in A1..C7 and an output headed at H1. Request builds
// the common request, which a test may alter before passing it to QueryOperation, and Names reads
// the result back from column H. The headings must be in place before the call, since they decide
// which fields are written.
struct TextRequests : QueryTest {
    void SetUp() override {
        QueryTest::SetUp();
        if (IsSkipped()) return;
        const std::vector<std::vector<std::string>> rows = {
            {"Navn", "Avdeling", "Lonn"}, {"Kari", "Salg", "500"},  {"Ola", "Lager", "300"},
            {"Nils", "Salg", "450"},      {"Siri", "salg", "700"}, {"Per", "Salg", "200"},
            {"Liv", "Lager", "650"},
        };
        PutRows(rows);
        Put("H1", "Navn");
    }
    QueryRequest Request(const char* records, const char* join = "") {
        QueryRequest q;
        q.hasInputs = true;
        q.inputs = {Range("A1..C7")};
        q.hasOutput = true;
        q.output = Range("H1..I20");
        q.criteriaForm = kCriteriaTexts;
        q.texts.records = records;
        q.texts.join = join;
        return q;
    }
    // Reads H2 downwards to the first empty cell and cuts the two-character type prefix, so
    // "s:Kari" gives "Kari". This relies on each extract emptying the output rows below its last
    // record; otherwise names from an earlier case would be read too.
    std::vector<std::string> Names() {
        std::vector<std::string> v;
        for (int r = 2; r <= 20; ++r) {
            std::string x = ValueAt(AddrMake(7, r - 1, 0));
            if (x.empty()) break;
            v.push_back(x.substr(2));
        }
        return v;
    }
};

TEST_F(TextRequests, ExtractUniqueAndDeleteSelectByTheirTexts) {
    // Names are listed in sheet order, as the comparison is unsorted. Siri's "salg" does not equal
    // "Salg", so she is missing from the first two cases although her 700 is over 400. The last
    // text, with its doubled quote, is accepted but matches nothing.
    struct Case {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"Avdeling = Salg", {"Kari", "Nils", "Per"}},
        {"Lonn > 400 AND Avdeling = Salg", {"Kari", "Nils"}},
        {"Lonn < 250 OR Avdeling = Lager", {"Ola", "Per", "Liv"}},
        {"Navn = \"Ka\"\"ri\"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QueryRequest q = Request(c.text);
        ASSERT_EQ(QueryOperation(QueryOpWord(kQueryExtractTexts, kLastQueryExtract), &q), kErrOk);
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(q.count, c.names.size());
    }
    Put("H1", "Avdeling");
    QueryRequest u = Request("Lonn >= 300");
    ASSERT_EQ(QueryOperation(QueryOpWord(kQueryUniqueTexts, kLastQueryUnique), &u), kErrOk);
    // Per's 200 fails; the other five hold Salg, Lager and salg, which differ by case and so count
    // as three.
    EXPECT_EQ(u.count, 3u);
    // A text that is not criteria is refused before anything changes.
    QueryRequest bad = Request("Lonn >");
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryDeleteTexts, kLastQueryDelete), &bad), kErrDbCriteriaRange);
    EXPECT_EQ(ValueAt("A2"), "s:Kari");
    QueryRequest del = Request("Avdeling = Lager");
    del.hasOutput = false;
    ASSERT_EQ(QueryOperation(QueryOpWord(kQueryDeleteTexts, kLastQueryDelete), &del), kErrOk);
    for (int r = 2; r <= 5; ++r) EXPECT_NE(ValueAt(AddrMake(1, r - 1, 0)), "s:Lager");
    // Ola and Liv go and the four kept records close up into rows 2 to 5, leaving row 6 empty.
    EXPECT_EQ(ValueAt("A6"), "");
}

TEST_F(TextRequests, AJoinTextRelatesTheFieldsOfTwoTables) {
    const std::vector<std::vector<std::string>> places = {{"Avd", "Etasje"}, {"Salg", "1"}, {"Lager", "0"}};
    for (size_t r = 0; r < places.size(); ++r)
        for (size_t c = 0; c < places[r].size(); ++c) PutAt(10 + static_cast<int>(c), static_cast<int>(r), places[r][c]);
    Put("I1", "Etasje");
    QueryRequest q = Request("Lonn > 250", "Avdeling = Avd");
    q.inputs.push_back(Range("K1..L3"));
    q.output = Range("H1..I20");
    ASSERT_EQ(QueryOperation(QueryOpWord(kQueryExtractTexts, kLastQueryExtract), &q), kErrOk);
    std::vector<std::string> rows;
    for (int r = 1; r <= 19; ++r) {
        std::string n = ValueAt(AddrMake(7, r, 0));
        if (n.empty()) break;
        rows.push_back(n.substr(2) + "|" + ValueAt(AddrMake(8, r, 0)).substr(2));
    }
    // Sorting keeps the check independent of the order in which the join yields its pairs. Per
    // fails on pay (200), and Siri's "salg" finds no partner in K1..L3.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"Kari|1", "Liv|0", "Nils|1", "Ola|0"}));
}

}  // namespace
