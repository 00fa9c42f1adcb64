// The Query popup's dialogs that change one part of the query: sort keys
// recorded by number and then the sort line, names and display names
// refused when too long, a computed field given its plus.
#include <cstring>
#include <string>
#include <vector>

#include "commands/macro/recorder.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "database/menu/querydlgs.h"
#include "database/query/querylib.h"
#include "database/tests/query_fixture.h"

namespace {

using dbtest::QueryTest;

// Runs the query dialogs' result handlers without any dialog and checks their return codes, the
// recorded macro lines and the fields the query ends up with. Setup gives the library a query over
// A1..C9 with the fields Navn, Sted and Lonn, and the tests build on those three. Texts pass to
// and from the library through pool memory, as its calls take far addresses. A test that reads the
// transcript switches the recorder on first, and teardown destroys the transcript so that recorded
// lines do not carry over.
struct QueryDialogs : QueryTest {
    void SetUp() override {
        QueryTest::SetUp();
        if (IsSkipped()) return;
        const uint32_t probe[2] = {0, 0};
        if (QueryLibCall(17, probe, 2) == kErrDbNotSupported) GTEST_SKIP() << "the query library is not built";
        ASSERT_EQ(Call(38, "A1..C9", 0), 0);
        for (const char* f : {"Navn", "Sted", "Lonn"}) ASSERT_EQ(Call(73, f, 0), 0);
    }
    void TearDown() override {
        TranscriptDestroy();
        QueryTest::TearDown();
    }
    // Passes a text as the first argument and a number as the second; two zeros fill the rest. The
    // block has room for the terminator and is freed with the size it was allocated with.
    static uint16_t Call(uint16_t ordinal, const char* text, uint32_t second) {
        auto* t = static_cast<char*>(PoolAlloc(kPoolZero, std::strlen(text) + 1, 2));
        std::memcpy(t, text, std::strlen(text) + 1);
        const uint32_t args[4] = {MemFarOf(t), second, 0, 0};
        const uint16_t rc = QueryLibCall(ordinal, args, 4);
        PoolFree(t, std::strlen(text) + 1);
        return rc;
    }
    static std::vector<std::string> Fields() {
        std::vector<std::string> names;
        char* name = static_cast<char*>(PoolAlloc(kPoolZero, 256, 2));
        // Field numbers start at 1, and the first nonzero return ends the list. One buffer serves
        // the whole loop, so the name is copied into the vector before the next call overwrites
        // it.
        for (uint32_t n = 1;; ++n) {
            const uint32_t args[3] = {n, 1, MemFarOf(name)};
            if (QueryLibCall(25, args, 3) != 0) break;
            names.emplace_back(name);
        }
        PoolFree(name, 256);
        return names;
    }
};

TEST_F(QueryDialogs, TwoSortKeysAreRecordedByNumberThenTheSortLine) {
    RecorderSwitchOn();
    QuerySortFromDialog({{"Sted", true}, {"Lonn", false}});
    const std::string& t = Transcript().text;
    const size_t first = t.find("{DB-SORTERINGSNOKKEL 1;\"Sted\";\"STIGENDE\"}");
    const size_t second = t.find("{DB-SORTERINGSNOKKEL 2;\"Lonn\";\"SYNKENDE\"}");
    // The closing brace matters: without it the search would stop at the DB-SORTERINGSNOKKEL
    // lines, which start the same way.
    const size_t sort = t.find("{DB-SORTER}");
    ASSERT_NE(first, std::string::npos) << t;
    ASSERT_NE(second, std::string::npos) << t;
    ASSERT_NE(sort, std::string::npos) << t;
    EXPECT_LT(first, second);
    EXPECT_LT(second, sort);
    // A field the query does not have is refused and nothing is recorded.
    TranscriptDestroy();
    // A fresh transcript, or the lines of the first half would be found again below.
    RecorderSwitchOn();
    EXPECT_NE(QuerySortFromDialog({{"Alder", true}}), kErrOk);
    // Without the brace this prefix covers both the key lines and the sort line.
    EXPECT_EQ(Transcript().text.find("DB-SORTER"), std::string::npos);
}

TEST_F(QueryDialogs, NamesAndDisplayNamesMustFit) {
    struct Case {
        std::string name;
        ErrCode rc;
    } names[] = {{"", 11286}, {std::string(15, 'n'), kErrOk}, {std::string(16, 'n'), 11286}};
    // A name of 1 to 15 characters fits: the empty one and the one of 16 both give 11286. The
    // length is printed on failure because the names are just repeated letters.
    for (const Case& c : names) EXPECT_EQ(QueryTableNameFromDialog(-1, c.name), c.rc) << c.name.size();
    EXPECT_EQ(QueryDisplayNameFromDialog("Lønn i kroner", "Lonn"), kErrOk);
    EXPECT_EQ(QueryDisplayNameFromDialog(std::string(512, 'd'), "Lonn"), 11315);
    EXPECT_EQ(QueryAggregateFromDialog(0, "Sum", std::string(47, 'f')), 11315);
}

TEST_F(QueryDialogs, AComputedFieldGetsItsPlus) {
    ASSERT_EQ(QueryFormulaFromDialog("Lonn*2", "Dobbel", 3), kErrOk);
    // A formula that already has its plus keeps one, not two.
    ASSERT_EQ(QueryFormulaFromDialog("+Lonn/2", "Halv", 4), kErrOk);
    // The library lists the computed fields by formula, after the three from setup, and not by the
    // names Dobbel and Halv.
    EXPECT_EQ(Fields(), (std::vector<std::string>{"Navn", "Sted", "Lonn", "+Lonn*2", "+Lonn/2"}));
}

}  // namespace

namespace {

TEST_F(QueryDialogs, ANewQueryOfAllFieldsRecordsItsLocationAndTableOnly) {
    RecorderSwitchOn();
    QueryRecordNewQuery("E1", "A1..C9");
    EXPECT_NE(Transcript().text.find("{DB-NY-SPORRING E1;A1..C9}"), std::string::npos) << Transcript().text;
    // No field lines are expected, because the query takes the three columns of A1..C9 as they
    // are.
    EXPECT_EQ(Transcript().text.find("DB-VELG-FELT"), std::string::npos);
}

TEST_F(QueryDialogs, ARecordLimitGoesInItsPlace) {
    // The second word is a mask, so bit 0x20 goes on and the other options stay as they were.
    const uint32_t on[2] = {0x20, 0x20};
    ASSERT_EQ(QueryLibCall(17, on, 2), 0);
    auto* limit = static_cast<char*>(PoolAlloc(kPoolZero, 6, 2));
    std::memcpy(limit, "25", 3);
    const uint32_t item[4] = {15, 0xFFFFFFFFu, MemFarOf(limit), 5};
    ASSERT_EQ(QueryLibCall(19, item, 4), 0) << "the limit text";
    PoolFree(limit, 6);
    RecorderSwitchOn();
    QueryRecordNewQuery("E1", "A1..C9");
    // Teardown does not touch the options, so the limit is switched off here, before the check;
    // the line is already recorded by then.
    const uint32_t off[2] = {0, 0x20};
    QueryLibCall(17, off, 2);
    // The two empty arguments hold their places, so that 25 stands as the fifth.
    EXPECT_NE(Transcript().text.find("{DB-NY-SPORRING E1;A1..C9;;;25}"), std::string::npos) << Transcript().text;
}

}  // namespace

namespace {

TEST_F(QueryDialogs, CriteriaAreRecordedBetweenTheRefreshAndLimitOptions) {
    // The lines are listed in the order they must appear. With 0x08 set, automatic refresh is
    // recorded off before the criteria and on again at the end. Quotes inside the criteria are
    // doubled, so Sted = "Oslo" ends in three quotes.
    struct Case {
        uint16_t options;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {0, "", {"{DB-KRITERIER}", "{DB-ALTERNATIV \"GRENSE\";\"USANN\"}"}},
        {0x08,
         "Sted = \"Oslo\"",
         {"{DB-ALTERNATIV \"AUTOOPPDATERING\";\"USANN\"}", "{DB-KRITERIER \"Sted = \"\"Oslo\"\"\"}",
          "{DB-ALTERNATIV \"GRENSE\";\"USANN\"}", "{DB-ALTERNATIV \"AUTOOPPDATERING\";\"SANN\"}"}},
        {0x20, "", {"{DB-KRITERIER}", "{DB-ALTERNATIV \"GRENSE\";\"SANN\";25}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const uint32_t set[2] = {c.options, 0xFFFF};
        ASSERT_EQ(QueryLibCall(17, set, 2), 0);
        // The limit text is set in each case, so whether 25 is recorded depends on bit 0x20 and
        // not on a missing text.
        auto* limit = static_cast<char*>(PoolAlloc(kPoolZero, 6, 2));
        std::memcpy(limit, "25", 3);
        const uint32_t item[4] = {15, 0xFFFFFFFFu, MemFarOf(limit), 5};
        ASSERT_EQ(QueryLibCall(19, item, 4), 0);
        PoolFree(limit, 6);
        TranscriptDestroy();
        RecorderSwitchOn();
        QueryRecordCriteria(c.text);
        const std::string t = Transcript().text;
        // Each search starts behind the line found before, which checks the order; other text may
        // stand between two lines.
        size_t at = 0;
        for (const std::string& line : c.lines) {
            const size_t found = t.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << t;
            at = found + line.size();
        }
    }
    // The full mask clears the whole option word, as teardown leaves it alone.
    const uint32_t none[2] = {0, 0xFFFF};
    QueryLibCall(17, none, 2);
}

}  // namespace
