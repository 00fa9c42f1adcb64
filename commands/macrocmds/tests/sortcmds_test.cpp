// The sort lines as the sort dialog records them (a key line per key, then
// the sort of the data range) and as written by hand with the keys on the
// sort line, played on a small table of records.
#include <gtest/gtest.h>

#include <string>

#include "commands/tests/macro_fixture.h"
#include "core/files/openfiles.h"
#include "model/analysis/sortcmd.h"

namespace {

class SortCommandTest : public macrotest::MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SortSettingsClear();
        // Region and amount: two records share a region.
        const char* regions[] = {"nord", "sor", "nord", "vest"};
        const char* amounts[] = {"30", "10", "20", "40"};
        for (int row = 0; row < 4; ++row) {
            Enter(0, row, regions[row]);
            Enter(1, row, amounts[row]);
        }
    }
    void TearDown() override {
        SortSettingsClear();
        for (int i = 0; i < FileCount(); ++i) FileClearModified(FileNumberAt(i));
        MacroTest::TearDown();
    }
    // The amounts from top to bottom, "30 10 20 40".
    static std::string Amounts() {
        std::string s;
        for (int row = 0; row < 4; ++row) s += (row ? " " : "") + std::to_string(static_cast<int>(Number(1, row)));
        return s;
    }
};

TEST_F(SortCommandTest, SortLinesOrderTheRecordsByTheirKeys) {
    struct Case {
        const char* lines[3];
        const char* amounts;
    };
    const Case cases[] = {
        // As recorded: one key line, then the sort of the data range.
        {{"{SORTER-NOKLER 1;B1;\"SYNKENDE\"}", "{SORTER A1..B4}", nullptr}, "40 30 20 10"},
        // Two keys: region ascending, amount ascending within a region.
        {{"{SORTER-NOKLER 1;A1;\"STIGENDE\"}", "{SORTER-NOKLER 2;B1;\"STIGENDE\"}", "{SORTER A1..B4}"}, "20 30 10 40"},
        // The keys written on the sort line; the order defaults to ascending.
        {{"{SORTER A1..B4;A1;\"synkende\";B1}", nullptr, nullptr}, "40 10 20 30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        SortSettingsClear();
        for (const char* line : c.lines) {
            if (line == nullptr) break;
            EXPECT_EQ(Do(line), 0) << line << ": " << LastBoxText();
        }
        EXPECT_EQ(Amounts(), c.amounts);
    }
}

TEST_F(SortCommandTest, AKeyLineWithAWrongOrderOrKeyNumberIsRefused) {
    EXPECT_NE(Do("{SORTER-NOKLER 1;A1;\"BAKLENGS\"}"), 0);
    EXPECT_NE(Do("{SORTER-NOKLER 0;A1;\"STIGENDE\"}"), 0);
    EXPECT_EQ(Amounts(), "30 10 20 40") << "nothing sorted";
}

}  // namespace
