// A user turns her forty orders into a cross table: the assistant by keys
// builds it on a new sheet after the list's, sellers down, regions across,
// each crossing the orders' sum; the recorded line builds the same table
// again, and for every kind the table equals what Python's sqlite3 gives
// for GROUP BY over the same records.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "commands/glue/textmacro.h"
#include "commands/macro/play.h"
#include "commands/macro/recorder.h"
#include "core/files/openfiles.h"
#include "database/crosstab/crosstab.h"
#include "database/query/tests/sqlite_judge.h"

namespace {

struct Order {
    std::string seller;
    std::string region;
    int amount;
};

// Forty orders, eight to a seller, numbered i from 0 to 39. The region index is (i * 3 + i / 10) %
// 4, but a 3 turns into 0 for the fifth seller: i = 9 gives 27 % 4 = 3 and so Nord, not Ost. Per
// at Ost is thus the one crossing without records. Amounts run from 50 upwards and never reach 0,
// which Crossings relies on.
std::vector<Order> Orders() {
    const char* sellers[] = {"Kari", "Ola", "Nils", "Siri", "Per"};
    const char* regions[] = {"Nord", "Vest", "Sor", "Ost"};
    std::vector<Order> v;
    // Not every seller sells in every region: some crossings stay empty.
    for (int i = 0; i < 40; ++i) v.push_back({sellers[i % 5], regions[(i * 3 + i / 10) % 4 == 3 && i % 5 == 4 ? 0 : (i * 3 + i / 10) % 4], 50 + (i * 37) % 400});
    return v;
}

// Puts the orders on sheet A with their field names in row 1, then compares the finished table
// with sqlite3's answer as lines of text.
struct CrossTable : SessionSteps {
    std::vector<Order> orders = Orders();

    void SetUp() override {
        SessionSteps::SetUp();
        // A skip in the base set-up only leaves that function, so it is asked for again before any
        // key is sent.
        if (IsSkipped()) return;
        GoTo("A1");
        for (const char* h : {"Selger", "Region", "Belop"}) Entry(h, VK_RIGHT);
        // Order r stands in row r + 2, below the field names; the fortieth ends in row 41, hence
        // the range A1..C41 in the tests.
        for (size_t r = 0; r < orders.size(); ++r) {
            GoTo("A" + std::to_string(r + 2));
            Entry(orders[r].seller, VK_RIGHT);
            Entry(orders[r].region, VK_RIGHT);
            Entry(std::to_string(orders[r].amount));
        }
        GoTo("A1");
    }
    void TearDown() override {
        TranscriptDestroy();
        SessionSteps::TearDown();
    }
    void RunMacro(const std::string& lines) {
        // The two extra bytes stay zero from calloc, so the text is terminated.
        char* text = static_cast<char*>(std::calloc(lines.size() + 2, 1));
        std::memcpy(text, lines.data(), lines.size());
        MacroRunText(text, 1, nullptr, nullptr);
        MacroPlaySoon();
        // Time moves once unconditionally, since the loop below would end at once if running were
        // still 0. The loop is bounded, so a macro that does not end fails the checks instead of
        // hanging the test.
        main.AdvanceTime(200);
        Settle();
        for (int i = 0; i < 20 && g_macroState.running != 0; ++i) {
            main.AdvanceTime(100);
            Settle();
        }
    }
    // For a macro started through the assistant: CrosstabBuild returns before its program has run,
    // so the table can only be read after this wait.
    void Finish() {
        for (int i = 0; i < 40 && g_macroState.running != 0; ++i) {
            main.AdvanceTime(100);
            Settle();
        }
    }
    // Strips the type mark from a cell's content: "L'Kari" becomes "Kari" and "N195" becomes
    // "195". Numbers are cut to ten significant digits because tables are compared as text.
    static std::string Shown(const std::string& cell) {
        std::string v = At(cell.c_str());
        if (v.rfind("L'", 0) == 0 || v.rfind("L\"", 0) == 0 || v.rfind("L^", 0) == 0) return v.substr(2);
        if (!v.empty() && v[0] == 'N') {
            char text[64];
            std::snprintf(text, sizeof text, "%.10g", std::strtod(v.c_str() + 1, nullptr));
            return text;
        }
        return v;
    }
    // The cross table on a sheet as "row|column|value" lines, sorted, the
    // crossings without records left out.
    static std::vector<std::string> Crossings(const std::string& sheet, bool count) {
        // Column headings stand in row 4 from B on, row headings in column A from row 5; the first
        // empty heading ends either run.
        std::vector<std::string> columns, lines;
        for (char c = 'B'; c <= 'Z'; ++c) {
            std::string h = Shown(sheet + ":" + c + "4");
            if (h.empty()) break;
            columns.push_back(h);
        }
        for (int r = 5; r < 60; ++r) {
            const std::string row = Shown(sheet + ":A" + std::to_string(r));
            if (row.empty()) break;
            for (size_t c = 0; c < columns.size(); ++c) {
                const std::string v = Shown(sheet + ":" + std::string(1, static_cast<char>('B' + c)) + std::to_string(r));
                // With count set, a "0" is also taken for an empty crossing. That holds for every
                // kind here, as no amount is below 50.
                if (v.empty() || (count && v == "0")) continue;
                lines.push_back(row + "|" + columns[c] + "|" + v);
            }
        }
        // Sorting keeps the order of the table's rows and columns out of the comparison.
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Names go into the SQL unescaped, so a seller or region with a quote in it would break the
    // statement.
    std::string Setup() const {
        std::string py = "db.execute('create table t (selger text, region text, belop real)')\n";
        for (const Order& o : orders)
            py += "db.execute(\"insert into t values ('" + o.seller + "','" + o.region + "'," + std::to_string(o.amount) +
                  ")\")\n";
        return py;
    }
    // What sqlite3 answers for GROUP BY seller, region with this aggregate.
    std::vector<std::string> Judged(const char* aggregate) const {
        const auto answers = dbtest::SqliteAnswers(
            Setup(), {std::string("select selger, region, ") + aggregate + "(belop) from t group by selger, region"});
        return answers.empty() ? std::vector<std::string>{} : answers[0];
    }
};

TEST_F(CrossTable, TheAssistantBuildsTheSumsOnANewSheetAfterTheList) {
    if (!dbtest::HaveSqlite()) GTEST_SKIP() << "no python3 sqlite3";
    // The recorder must be on before the menu is opened, for the line looked for at the end.
    RecorderSwitchOn();
    PickNested('E', 'A', 'K');
    main.RunUntilIdle();
    ASSERT_NE(Page(), 0);
    Type("A1..C41");
    Press(VK_RETURN);
    main.RunUntilIdle();
    ASSERT_EQ(Text(Page()), "Krysstabell, overskriftsvalg");
    // Rows by seller, columns by region, the sum of the amounts.
    Press(VK_RETURN);
    main.RunUntilIdle();
    ASSERT_EQ(Text(Page()), "Krysstabell, datavalg");
    // Enter suffices: the data page leaves out the two heading fields, so Belop is the only field
    // listed.
    Press(VK_RETURN);
    Finish();
    EXPECT_EQ(TakeError(), "");
    ASSERT_EQ(FileLastSheetIndex(0), 1) << "one new sheet";
    EXPECT_EQ(Shown("B:A3"), "Sum av Belop etter Selger og Region");
    EXPECT_EQ(Shown("B:A1"), "") << "the work cells are cleared";
    EXPECT_EQ(Shown("B:A4"), "");
    Shot("crosstab_sum_table.png");
    EXPECT_EQ(Crossings("B", true), Judged("sum"));
    // The list itself is as it was.
    EXPECT_EQ(Shown("A:C41"), std::to_string(orders.back().amount));
    const std::string t = Transcript().text;
    EXPECT_NE(t.find("{KRYSSTABELL \"A:A1..A:C41\";\"Selger\";\"Region\";\"Belop\";\"SUM\"}"), std::string::npos) << t;
}

TEST_F(CrossTable, EveryKindPlayedFromItsLineEqualsGroupBy) {
    if (!dbtest::HaveSqlite()) GTEST_SKIP() << "no python3 sqlite3";
    struct Case {
        const char* word;
        const char* aggregate;
        const char* title;
    } cases[] = {
        {"SUM", "sum", "Sum av Belop etter Selger og Region"},
        {"GJENNOMSNITT", "avg", "Gjennomsnitt av Belop etter Selger og Region"},
        {"ANTALL", "count", "Antall Belop etter Selger og Region"},
        {"MINIMUM", "min", "Minimum av Belop etter Selger og Region"},
        {"MAKSIMUM", "max", "Maksimum av Belop etter Selger og Region"},
    };
    int sheets = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // The new sheet goes in after the current one, so starting from A each time puts the
        // latest table on B and pushes the earlier ones further on.
        GoTo("A:A1");
        RunMacro(std::string("{KRYSSTABELL \"A:A1..A:C41\";\"Selger\";\"Region\";\"Belop\";\"") + c.word + "\"}");
        EXPECT_EQ(TakeError(), "");
        ASSERT_EQ(FileLastSheetIndex(0), ++sheets) << "each table on a sheet of its own";
        EXPECT_EQ(Shown("B:A3"), c.title);
        EXPECT_EQ(Crossings("B", true), Judged(c.aggregate));
    }
}

TEST_F(CrossTable, ARangeOnALaterSheetIsReadOneSheetFurtherOn) {
    if (!dbtest::HaveSqlite()) GTEST_SKIP() << "no python3 sqlite3";
    // The list moves to a sheet after the current one.
    RunMacro("{SETT-INN ;1;A:A1}{KOPIER-OMRADE B:A1;A:A1..A:C41}");
    ASSERT_EQ(FileLastSheetIndex(0), 1);
    GoTo("A:A1");
    // Inserting the table's sheet after A pushes the list from B to C, so the program has to read
    // C although the command says B.
    RunMacro("{KRYSSTABELL \"B:A1..B:C41\";\"Region\";\"Selger\";\"Belop\";\"SUM\"}");
    EXPECT_EQ(TakeError(), "");
    // The table stands on the new B; the list is on C now.
    EXPECT_EQ(Shown("B:A3"), "Sum av Belop etter Region og Selger");
    EXPECT_EQ(Shown("C:A1"), "Selger");
    std::vector<std::string> turned;
    for (const std::string& l : Judged("sum")) {
        // Swaps the first two parts to match the exchanged headings: "Kari|Nord|195" has its bars
        // at 4 and 9 and becomes "Nord|Kari|195". The new order of lines then needs a fresh sort.
        const size_t a = l.find('|'), b = l.find('|', a + 1);
        turned.push_back(l.substr(a + 1, b - a - 1) + "|" + l.substr(0, a) + l.substr(b));
    }
    std::sort(turned.begin(), turned.end());
    EXPECT_EQ(Crossings("B", true), turned);
}

TEST_F(CrossTable, AFieldNameWithQuotesInsideIsSummedAsItStands) {
    GoTo("C1");
    Entry("Pris \"netto\"");
    // Inside the macro argument each quote is doubled; of the three at the end, two stand for one
    // quote and the last closes the argument.
    RunMacro("{KRYSSTABELL \"A:A1..A:C41\";\"Selger\";\"Region\";\"Pris \"\"netto\"\"\";\"SUM\"}");
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(Shown("B:A3"), "Sum av Pris \"netto\" etter Selger og Region");
    // Only this comparison needs Python, so the title is checked without it. The renamed heading
    // does not matter to sqlite3, whose table keeps its own column names.
    if (dbtest::HaveSqlite()) {
        EXPECT_EQ(Crossings("B", true), Judged("sum"));
    }
}

}  // namespace
