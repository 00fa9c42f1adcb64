// Criteria ranges as a user writes them beside a table: each prefix, dates,
// blanks, wildcards, AND across a row and OR down the rows, and criteria
// formulas read per record. Every case compares what @DSUM and @DCOUNT
// answer with the records the case itself says match.
#include <functional>

#include "core/files/openfiles.h"
#include "database/tests/query_fixture.h"

namespace {

using dbtest::QueryTest;

// Each cell is kept as typed text, so one record can both fill the sheet and be judged by a case's
// match function. A leading apostrophe is typed to force a label, as in '100. Some tests write out
// sums of these values, such as 120 + 15 + 33 for North, so changing a record means changing those
// as well.
struct Rec {
    const char* name;
    const char* region;
    const char* amount;  // as typed; "" blank
    const char* qty;
    const char* when;
};

// A1..E13: the header row and twelve records.
const Rec kRecords[] = {
    {"anne", "North", "120", "3", "36526"},   {"Anders", "South", "80", "7", "36600"},
    {"bob", "north", "45", "2", "36700"},     {"Berit", "East", "200", "5", "36800"},
    {"carl", "North", "15", "1", "36900"},    {"'100", "West", "60", "4", "37000"},
    {"dora", "South", "", "6", "37100"},      {"erik", "East", "n/a", "8", "37200"},
    {"'<", "North", "33", "9", "37300"},      {"frode", "West", "0", "0", ""},
    {"gry", "Nordland", "-5", "10", "37400"}, {"hans", "South", "7.5", "3", "37500"},
};
// The count follows the array, but the ranges A1..E13 in the tests do not. A thirteenth record
// would need them widened to row 14.
constexpr int kCount = sizeof kRecords / sizeof kRecords[0];

struct Criteria : QueryTest {
    void SetUp() override {
        QueryTest::SetUp();
        // A skip raised in the base SetUp ends only that function, so the derived one has to stop
        // here itself before it touches the sheet.
        if (IsSkipped()) return;
        const char* heads[] = {"Name", "Region", "Amount", "Qty", "When"};
        for (int c = 0; c < 5; ++c) PutAt(c, 0, heads[c]);
        for (int r = 0; r < kCount; ++r) {
            const Rec& x = kRecords[r];
            const char* cells[] = {x.name, x.region, x.amount, x.qty, x.when};
            // PutAt takes the column first and then the row, both from 0. Row 0 holds the
            // headings, so record r lands in sheet row r + 2: anne in row 2, hans in row 13.
            for (int c = 0; c < 5; ++c) PutAt(c, r + 1, cells[c]);
        }
    }
    // Whether a typed formula, with {r} standing for a record's row, is true
    // for that record as the formula language has it.
    static bool Formula(std::string text, int row) {
        // Each pass replaces one placeholder and the digits put in contain no brace, so the loop
        // ends when the last one is gone. For row 2, "+D{n}>D{r}" becomes "+D3>D2".
        for (size_t at; (at = text.find("{r}")) != std::string::npos;) text.replace(at, 3, std::to_string(row));
        for (size_t at; (at = text.find("{n}")) != std::string::npos;) text.replace(at, 3, std::to_string(row + 1));
        // The formula is entered in a cell far from the table and the criteria, so that working
        // out an expected answer does not overwrite what is being tested.
        std::string v = Eval("@IF(" + text + ",1,0)", "IV7999");
        // Only the number 1 counts as true. A condition that evaluates to ERR gives another text
        // and so leaves the record out.
        return v == "n:1";
    }
    // The sum and count of Amount over the records `match` picks.
    static std::pair<std::string, std::string> Expected(const std::function<bool(const Rec&, int row)>& match) {
        long double sum = 0;
        int count = 0;
        for (int r = 0; r < kCount; ++r) {
            // The match function gets the sheet row, not the array index, because it may build
            // cell references from it.
            if (!match(kRecords[r], r + 2)) continue;
            const char* a = kRecords[r].amount;
            // A blank amount is left out of the count as well as the sum. The label n/a is counted
            // but adds nothing, so the East records give a sum of 200 and a count of 2.
            if (*a == '\0') continue;
            ++count;
            char* end = nullptr;
            long double v = std::strtold(a, &end);
            if (*end == '\0') sum += v;  // a label adds 0
        }
        return {Num(sum), Num(count)};
    }
};

struct Case {
    const char* name;
    // Criteria rows from G1: the headings, then each row's cells.
    std::vector<std::vector<std::string>> cells;
    // A match may look at the record's typed text, or use the row to ask the formula language
    // about the same record through Formula.
    std::function<bool(const Rec&, int row)> match;
};

// Removes the apostrophe that marks a label, so that comparisons see the cell's text: '100 becomes
// 100.
std::string Str(const char* s) { return s[0] == '\'' ? s + 1 : s; }

TEST_F(Criteria, EveryPrefixBlankAndWildcardSelectsItsRecords) {
    // The comparison respects case. North therefore picks anne, carl and the record named <, for a
    // sum of 168 and a count of 3, and leaves out bob, whose region is north.
    auto region = [](const char* want) { return [want](const Rec& x, int) { return Str(x.region) == want; }; };
    // What a blank or a label does in a comparison is not decided here but by the formula
    // language, so a criteria such as >=80 must treat dora's blank and erik's n/a just as +C8>=80
    // and +C9>=80 do.
    auto amount = [](const char* op) {
        return [op](const Rec&, int row) { return Formula(std::string("+C{r}") + op, row); };
    };
    // Each inner list is one sheet row. In the OR case, East gives Berit and erik, and a quantity
    // below 2 gives carl and frode, so the sum is 200 + 15 + 0 = 215 and the count is 4.
    const Case cases[] = {
        {"a plain label matches exactly", {{"Region"}, {"North"}}, region("North")},
        {"= before a label", {{"Region"}, {"'=South"}}, region("South")},
        {"a star matches any run", {{"Region"}, {"N*"}}, [](const Rec& x, int) { return x.region[0] == 'N'; }},
        {"a question mark one character", {{"Region"}, {"?ast"}}, region("East")},
        {"~ selects what does not match", {{"Region"}, {"~N*"}}, [](const Rec& x, int) { return x.region[0] != 'N'; }},
        {"<> before a label", {{"Region"}, {"<>North"}}, [](const Rec& x, int) { return Str(x.region) != "North"; }},
        {"> a number", {{"Amount"}, {">100"}}, amount(">100")},
        {">= a number", {{"Amount"}, {">=80"}}, amount(">=80")},
        {"< a number", {{"Amount"}, {"<45"}}, amount("<45")},
        {"<= a number", {{"Amount"}, {"<=45"}}, amount("<=45")},
        {"<> a number", {{"Amount"}, {"<>80"}}, amount("<>80")},
        {"= a number", {{"Amount"}, {"'=45"}}, amount("=45")},
        {"a typed number", {{"Qty"}, {"7"}}, [](const Rec& x, int) { return Str(x.qty) == "7"; }},
        {"a typed 0 meets blank amounts as the formulas do", {{"Amount"}, {"0"}}, amount("=0")},
        {"a label 100 is text, not a number", {{"Name"}, {"'100"}}, [](const Rec& x, int) { return Str(x.name) == "100"; }},
        {"a lone < is the text <", {{"Name"}, {"'<"}}, [](const Rec& x, int) { return Str(x.name) == "<"; }},
        {"AND across a row", {{"Region", "Amount"}, {"North", ">50"}},
         [](const Rec& x, int row) { return Str(x.region) == "North" && Formula("+C{r}>50", row); }},
        {"OR down the rows", {{"Region", "Qty"}, {"East", ""}, {"", "<2"}},
         [](const Rec& x, int) { return Str(x.region) == "East" || std::atoi(x.qty) < 2; }},
        {"a blank cell adds no condition", {{"Region", "Qty"}, {"South", ""}}, region("South")},
        {"a blank row adds nothing", {{"Region"}, {"West"}, {""}}, region("West")},
        {"a heading that names no field", {{"Colour"}, {"red"}}, [](const Rec&, int) { return true; }},
        {"headings match fields whatever their case", {{"REGION"}, {"West"}}, region("West")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cells left by a longer or wider case would add conditions to the next one, so the whole
        // area is cleared first.
        Erase("G1..I4");
        for (size_t r = 0; r < c.cells.size(); ++r)
            for (size_t col = 0; col < c.cells[r].size(); ++col)
                PutAt(6 + static_cast<int>(col), static_cast<int>(r), c.cells[r][col]);
        // The range is always three columns wide and as deep as the case. No case fills column I,
        // so each one also shows that a column with no heading and no cells adds no condition.
        const std::string range = "G1..I" + std::to_string(c.cells.size());
        auto [sum, count] = Expected(c.match);
        EXPECT_EQ(Eval("@DSUM(A1..E13,\"Amount\"," + range + ")"), sum);
        // The count catches what the sum cannot: wrongly taking or dropping erik (n/a) or frode
        // (0) leaves the sum unchanged.
        EXPECT_EQ(Eval("@DCOUNT(A1..E13,\"Amount\"," + range + ")"), count);
    }
}

// The condition is on When while the sum is over Qty, so the field tested and the field added up
// differ. From day 36800 on, the quantities are 5 + 1 + 4 + 6 + 8 + 9 + 10 + 3 = 46.
TEST_F(Criteria, DatesCompareAsDaysAndDaySixtyIsRefused) {
    const struct {
        const char* name;
        const char* typed;
        bool dateFormat;
        long double from;  // records with When >= from
        bool refused;
    } cases[] = {
        {"a date cell with a prefix", ">=36800", true, 36800, false},
        {"a general cell with a prefix", ">=37300", false, 37300, false},
        {"day 60 typed in a date cell", "60", true, 0, true},
        {"day 60 behind a prefix in a date cell", "'=60", true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Erase("G1..G2");
        PutAt(6, 0, "When");
        PutAt(6, 1, c.typed);
        if (c.dateFormat) DateFormat("G2");
        std::string got = Eval("@DSUM(A1..E13,\"Qty\",G1..G2)");
        if (c.refused) {
            EXPECT_EQ(got, "ERR");
            // The cell shows only ERR, whatever the cause. Running the same query directly tells
            // the day 60 refusal from other errors.
            DbFnQuery q;
            q.inputs = {Range("A1..E13")};
            q.hasCriteria = true;
            q.criteria = Range("G1..G2");
            std::vector<std::string> values;
            EXPECT_EQ(DbFnSelect(q, "Qty", &values), kErrDbDay60);
            continue;
        }
        long double sum = 0;
        // frode has no date and is passed over before the comparison.
        for (const Rec& x : kRecords)
            if (*x.when && std::strtold(x.when, nullptr) >= c.from) sum += std::strtold(x.qty, nullptr);
        EXPECT_EQ(got, Num(sum));
    }
}

TEST_F(Criteria, FormulasReadTheCurrentRecordOrOneFurtherOn) {
    // K1, K3 and K4 lie outside both the table and the cleared area G1..I4, so they keep their
    // values through all the cases.
    Put("K1", "50");
    Put("K3", "Region");
    Put("K4", "North");
    // The heading x names no field, which does not matter above a formula. References are written
    // for row 2 and shift with the record: +D3>D2 picks anne because 7 > 3, and for hans it reads
    // row 14, below the table.
    const Case cases[] = {
        {"the first data row is the current record", {{"x"}, {"+C2>100"}},
         [](const Rec&, int row) { return Formula("+C{r}>100", row); }},
        {"a row lower reads the next record", {{"x"}, {"+D3>D2"}},
         [](const Rec&, int row) { return Formula("+D{n}>D{r}", row); }},
        {"an absolute reference is a value", {{"x"}, {"+C2>$K$1"}},
         [](const Rec&, int row) { return Formula("+C{r}>50", row); }},
        {"a cell outside the table is a value", {{"x"}, {"+C2>K1"}},
         [](const Rec&, int row) { return Formula("+C{r}>50", row); }},
        {"#AND# splits into two conditions", {{"x"}, {"+C2>10#AND#D2<5"}},
         [](const Rec&, int row) { return Formula("+C{r}>10#AND#D{r}<5", row); }},
        {"#OR# in parentheses splits too", {{"x"}, {"(+D2<2#OR#D2>8)"}},
         [](const Rec&, int row) { return Formula("+D{r}<2#OR#D{r}>8", row); }},
        {"a field by its name", {{"x"}, {"+Amount>100#AND#qty<5"}},
         [](const Rec&, int row) { return Formula("+C{r}>100#AND#D{r}<5", row); }},
        {"@NA alone gives no condition", {{"x"}, {"@NA"}}, [](const Rec&, int) { return true; }},
        {"NA selects", {{"x"}, {"@IF(D2>5,@NA,0)"}}, [](const Rec& x, int) { return std::atoi(x.qty) > 5; }},
        {"ERR does not", {{"x"}, {"@IF(D2>5,@ERR,1)"}}, [](const Rec& x, int) { return std::atoi(x.qty) <= 5; }},
        {"text does not", {{"x"}, {"@IF(D2>5,\"yes\",0)"}}, [](const Rec&, int) { return false; }},
        {"a database @function inside a criteria formula", {{"x"}, {"+C2>@DAVG($A$1..$E$13,\"Amount\",$K$3..$K$4)"}},
         [](const Rec&, int row) { return Formula("+C{r}>@DAVG($A$1..$E$13,\"Amount\",$K$3..$K$4)", row); }},
        {"a formula beside a label condition", {{"x", "Region"}, {"+D2>2", "South"}},
         [](const Rec& x, int) { return std::atoi(x.qty) > 2 && Str(x.region) == "South"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Erase("G1..I4");
        for (size_t r = 0; r < c.cells.size(); ++r)
            for (size_t col = 0; col < c.cells[r].size(); ++col)
                PutAt(6 + static_cast<int>(col), static_cast<int>(r), c.cells[r][col]);
        auto [sum, count] = Expected(c.match);
        EXPECT_EQ(Eval("@DSUM(A1..E13,\"Amount\",G1..I2)"), sum);
        EXPECT_EQ(Eval("@DCOUNT(A1..E13,\"Amount\",G1..I2)"), count);
    }
}

// A condition written as the @function's criteria argument is read per
// record, as a criteria formula in a range is.
TEST_F(Criteria, AConditionAmongTheArgumentsIsReadPerRecord) {
    // The first text is what a user types, with references to the first data row or field names.
    // The second is the same condition with placeholders, from which the expected records are
    // worked out.
    const struct {
        const char* criteria;
        const char* each;
    } cases[] = {
        {"C2>100", "+C{r}>100"},
        {"C2>10#AND#D2<5", "+C{r}>10#AND#D{r}<5"},
        {"(D2<2#OR#B2=\"South\")", "+D{r}<2#OR#B{r}=\"South\""},
        {"D3>D2", "+D{n}>D{r}"},
        {"Amount>100", "+C{r}>100"},
        {"Region=\"South\"#OR#Qty=3", "+B{r}=\"South\"#OR#D{r}=3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.criteria);
        auto [sum, count] = Expected([&](const Rec&, int row) { return Formula(c.each, row); });
        EXPECT_EQ(Eval(std::string("@DSUM(A1..E13,\"Amount\",") + c.criteria + ")"), sum);
        EXPECT_EQ(Eval(std::string("@DCOUNT(A1..E13,\"Amount\",") + c.criteria + ")"), count);
    }
    // Two in one formula, each with its own condition, twice over.
    auto [high, n1] = Expected([](const Rec&, int row) { return Formula("+C{r}>100", row); });
    auto [few, n2] = Expected([](const Rec&, int row) { return Formula("+D{r}<3", row); });
    // Amounts above 100 sum to 120 + 200 = 320, and those with a quantity below 3 to 45 + 15 + 0 =
    // 60, so the difference is 260.
    const std::string both = "@DSUM(A1..E13,\"Amount\",C2>100)-@DSUM(A1..E13,\"Amount\",D2<3)";
    // Skips the two characters "n:" that stand before a number in an evaluated result.
    const long double want = std::strtold(high.c_str() + 2, nullptr) - std::strtold(few.c_str() + 2, nullptr);
    // If both sums were equal, a formula that applied one condition to both functions would also
    // answer 0 and pass unnoticed.
    ASSERT_NE(want, 0);
    EXPECT_EQ(Eval(both, "K20"), Num(want));
    // Entering the same formula in the same cell again must not change the answer, so nothing kept
    // from the first entry may disturb the second.
    EXPECT_EQ(Eval(both, "K20"), Num(want)) << "entered again";
    EXPECT_EQ(Eval("+K20+1", "K21"), Num(want + 1));
}

TEST_F(Criteria, BadArgumentsAnswerErrWithTheirReason) {
    Put("G1", "Region");
    Put("G2", "North");
    // H1 and I1 differ only in case, which makes them two fields of one name when H1..I2 is used
    // as a table.
    Put("H1", "'Name");
    Put("I1", "'NAME");
    Put("J1", "x");
    Put("J2", "+K1>10");
    Put("L1", "x");
    Put("L2", "+Colour>1");
    // A1..F13 reaches one column past the table, so its sixth heading is blank. That alone is an
    // error, even though the field asked for, Amount, is there.
    const struct {
        const char* name;
        const char* input;
        const char* field;
        const char* criteria;
        ErrCode code;
    } cases[] = {
        {"a criteria range of one row", "A1..E13", "Amount", "G1..G1", kErrDbCriteriaRange},
        {"a field no table bears", "A1..E13", "Price", "G1..G2", kErrDbFieldNotFound},
        {"two fields of one name", "H1..I2", "Name", "G1..G2", kErrDbFieldName},
        {"a blank field name", "A1..F13", "Amount", "G1..G2", kErrDbFieldName},
        {"a criteria formula that reads no field", "A1..E13", "Amount", "J1..J2", kErrDbNoFieldInCondition},
        {"a criteria formula naming no field", "A1..E13", "Amount", "L1..L2", kErrDbFieldNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DbFnQuery q;
        q.inputs = {Range(c.input)};
        q.hasCriteria = true;
        q.criteria = Range(c.criteria);
        std::vector<std::string> values;
        // The direct query gives the particular reason, and the formula below must turn each of
        // them into ERR.
        EXPECT_EQ(DbFnSelect(q, c.field, &values), c.code);
        EXPECT_EQ(Eval(std::string("@DSUM(") + c.input + ",\"" + c.field + "\"," + c.criteria + ")"), "ERR");
    }
    // A criteria range over two sheets, and a table over two sheets.
    ASSERT_EQ(FileSheetsInsert(FileCurrent(), 1), 0);
    EXPECT_EQ(Eval("@DSUM(A1..E13,\"Amount\",A:G1..B:G2)"), "ERR");
    EXPECT_EQ(Eval("@DSUM(A:A1..B:E13,\"Amount\",G1..G2)"), "ERR");
    // Shows that the errors above come from the ranges spanning two sheets and not from the
    // inserted sheet itself.
    EXPECT_EQ(Eval("@DSUM(A1..E13,\"Amount\",G1..G2)"), Num(120 + 15 + 33)) << "the same on one sheet";
}

// A criteria program holds at most 1,322 conditions, what one block of the
// pool takes.
TEST_F(Criteria, CriteriaBeyondTheLargestProgramAnswerErr) {
    Put("G1", "Region");
    // Rows count from 0, so this fills G2..G1323 with 1322 conditions. Only the first matches any
    // record, which keeps the expected sum at North's 168.
    for (int r = 1; r <= 1322; ++r) PutAt(6, r, r == 1 ? "North" : "Nowhere");
    EXPECT_EQ(Eval("@DSUM(A1..E13,\"Amount\",G1..G1323)"), Num(120 + 15 + 33));
    // One more row makes 1323 conditions. It matches no record, so only the size can cause the
    // error.
    PutAt(6, 1323, "Nowhere");
    EXPECT_EQ(Eval("@DSUM(A1..E13,\"Amount\",G1..G1324)"), "ERR");
    DbFnQuery q;
    q.inputs = {Range("A1..E13")};
    q.hasCriteria = true;
    q.criteria = Range("G1..G1324");
    std::vector<std::string> values;
    EXPECT_EQ(DbFnSelect(q, "Amount", &values), kErrDbCriteriaTooBig);
}

TEST_F(Criteria, FieldsByPositionNameAndCell) {
    Put("G1", "Region");
    Put("G2", "South");
    Put("K1", "'Qty");
    // The quantities of Anders, dora and hans, 16 in all.
    const long double south = 7 + 6 + 3;
    EXPECT_EQ(Eval("@DSUM(A1..E13,4,G1..G2)"), Num(south)) << "the fourth field";
    EXPECT_EQ(Eval("@DSUM(A1..E13,\"qty\",G1..G2)"), Num(south));
    EXPECT_EQ(Eval("@DSUM(A1..E13,K1,G1..G2)"), Num(south)) << "the field named in a cell";
    // Positions count from 1, so the five fields are 1 to 5 and both 6 and 0 fall outside.
    EXPECT_EQ(Eval("@DSUM(A1..E13,6,G1..G2)"), "ERR") << "beyond the last field";
    EXPECT_EQ(Eval("@DSUM(A1..E13,0,G1..G2)"), "ERR");
}

}  // namespace
