// A user records what she does on her order list: Finn poster and Slett
// poster leave one macro line each, the table and the criteria of the
// criteria range as one criteria text, and the line played back on a
// fresh copy of the list does the same.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "commands/glue/textmacro.h"
#include "commands/macro/play.h"
#include "commands/macro/recorder.h"
#include "database/find/find.h"

namespace {

struct Recorded : SessionSteps {
    const char* regions[4] = {"Nord", "Vest", "Sor", "Ost"};

    void SetUp() override {
        SessionSteps::SetUp();
        if (IsSkipped()) return;
        TypeList();
        GoTo("F1");
        Entry("Region", VK_RIGHT);
        Entry("Belop", VK_DOWN);
        GoTo("F2");
        Entry("Vest", VK_RIGHT);
        Entry("'>200", VK_DOWN);
        GoTo("F3");
        Entry("'Sor");
    }
    void TearDown() override {
        FindEnd(kFindEndFull);
        TranscriptDestroy();
        SessionSteps::TearDown();
    }
    // Twelve orders: region by row, amount rising by 40.
    void TypeList() {
        GoTo("A1");
        for (const char* h : {"Selger", "Region", "Belop"}) Entry(h, VK_RIGHT);
        for (int r = 0; r < 12; ++r) {
            GoTo("A" + std::to_string(r + 2));
            Entry("S" + std::to_string(r), VK_RIGHT);
            Entry(regions[r % 4], VK_RIGHT);
            Entry(std::to_string(100 + 40 * r));
        }
    }
    // The sellers left in the list, top down.
    std::vector<std::string> Sellers() {
        std::vector<std::string> v;
        for (int r = 2; r <= 13; ++r) {
            std::string s = Value(("A" + std::to_string(r)).c_str());
            if (!s.empty()) v.push_back(s);
        }
        return v;
    }
    void DatabasePage(char item, const char* table, const char* criteria) {
        PickNested('E', 'A', item);
        main.RunUntilIdle();
        ASSERT_NE(Page(), 0) << "the page opens";
        Type(table);
        Press(VK_TAB);
        Type(criteria);
        Press(VK_RETURN);
        main.RunUntilIdle();
        ASSERT_EQ(Page(), 0) << TakeError();
    }
    void RunMacro(const std::string& lines) {
        char* text = static_cast<char*>(std::calloc(lines.size() + 2, 1));
        std::memcpy(text, lines.data(), lines.size());
        MacroRunText(text, 1, nullptr, nullptr);
        MacroPlaySoon();
        main.AdvanceTime(200);
        Settle();
    }
    // The recorded line of a command.
    static std::string LineOf(const std::string& keyword) {
        const std::string& t = Transcript().text;
        const size_t at = t.find("{" + keyword + " ");
        if (at == std::string::npos) return "";
        return t.substr(at, t.find('}', at) - at + 1);
    }
};

// Vest above 200, or Sor of any amount.
constexpr const char* kCriteriaLine = "A1..C13;\"Region = \"\"Vest\"\" AND Belop > 200 OR Region = \"\"Sor\"\"\"}";

TEST_F(Recorded, FindRecordsTheTableAndTheCriteriaAsOneText) {
    RecorderSwitchOn();
    DatabasePage('P', "A1..C13", "F1..G3");
    ASSERT_TRUE(FindModeActive());
    const std::string line = LineOf("DB-FINN");
    // The range as typed, the first row's conditions joined by AND, the
    // rows by OR, quotes inside the text doubled.
    EXPECT_EQ(line, std::string("{DB-FINN ") + kCriteriaLine)
        << Transcript().text;
}

TEST_F(Recorded, DeleteRecordsItsLineAndTheLinePlayedBackDeletesTheSameOrders) {
    RecorderSwitchOn();
    DatabasePage('E', "A1..C13", "F1..G3");
    const std::vector<std::string> kept = Sellers();
    // Vest above 200: S5 (300), S9 (460); Sor: S2, S6, S10.
    EXPECT_EQ(kept, (std::vector<std::string>{"L'S0", "L'S1", "L'S3", "L'S4", "L'S7", "L'S8", "L'S11"}));
    const std::string line = LineOf("DB-SLETT");
    ASSERT_EQ(line, std::string("{DB-SLETT ") + kCriteriaLine) << Transcript().text;
    RecorderSwitchOff();
    // The same list again, and the line played back.
    TypeList();
    RunMacro(line);
    const std::string error = TakeError();
    if (error.find("Kan ikke laste") != std::string::npos) GTEST_SKIP() << "the database commands are not built";
    EXPECT_EQ(error, "");
    EXPECT_EQ(Sellers(), kept);
}

}  // namespace
