// Filling and sorting as a user does it from the Område menu: Fyll ut with
// a plain step up to a stop, a falling step, whole months from the last of
// January, times of day by minutes and a step in weeks typed with a
// fraction; Sorter by one key over records with a blank and a label among
// the amounts, and by two keys. Each step is taken back with Ctrl+Z and the
// model and the pixels of the block are then those from before it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/tests/calendar.h"
#include "app/tests/session_steps.h"
#include "display/paint/celltext.h"

namespace {

// The sheet's day number of a date after February 1900.
std::string Day(int y, int m, int d) { return "N" + std::to_string(calendar::SheetDay(y, m, d)); }

struct FillAndSort : SessionSteps {
    // The screen is compared with the pointer parked outside the block.
    void Park() {
        Press(VK_HOME);
        Press(VK_DOWN, 9);
    }
    // Område > Sorter over a data range by a first key and, when given, a
    // second one descending (on a page that has no keys yet).
    void Sort(const std::string& data, const std::string& first, const std::string& second = "") {
        Pick('O', 'O');
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Sorter");
        Alt('D');
        Type(data);
        Alt('O');
        Type(first);
        if (!second.empty()) {
            Alt('L');
            Alt('O');
            Type(second);
            Alt('F');
        }
        Shot("session5_sort_page.png");
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    static std::vector<std::string> Column(char column, int rows) {
        std::vector<std::string> out;
        for (int r = 1; r <= rows; ++r) out.push_back(At((std::string(1, column) + std::to_string(r)).c_str()));
        return out;
    }
    // A step, its result checked, then undone and looked at.
    void Step(const char* name, const std::function<void()>& act, const std::function<void()>& check) {
        SCOPED_TRACE(name);
        Park();
        const ModelText before = ModelText::Now();
        const std::vector<uint32_t> pixels = BlockPixels(3, 7);
        act();
        if (HasFatalFailure()) return;
        check();
        Park();
        EXPECT_NE(BlockPixels(3, 7), pixels) << "the step showed nothing";
        Shot(std::string("session5_") + name + ".png");
        Ctrl('Z');
        Park();
        EXPECT_EQ(ModelText::Now(), before) << "the model after the undo";
        std::vector<uint32_t> back = BlockPixels(3, 7);
        ASSERT_EQ(back.size(), pixels.size());
        size_t differ = 0;
        for (size_t i = 0; i < back.size(); ++i) differ += back[i] != pixels[i] ? 1 : 0;
        EXPECT_EQ(differ, 0u) << "the screen after the undo";
    }
};

TEST_F(FillAndSort, FillsByStepsAndDatesEachTakenBack) {
    // A note below the plain fill that a stop must leave alone.
    GoTo("A6");
    Entry("merk");
    ColumnWidth(12, "B1");

    Step("fill_plain", [&] { Fill("a1..a6", "1", "2", "8"); },
         [&] {
             EXPECT_EQ(Column('A', 6), (std::vector<std::string>{"N1", "N3", "N5", "N7", "", "L'merk"}));
         });
    Step("fill_down", [&] { Fill("c1..c5", "10", "-3", "0"); },
         [&] { EXPECT_EQ(Column('C', 5), (std::vector<std::string>{"N10", "N7", "N4", "N1", ""})); });
    Step("fill_zero", [&] { Fill("c1..c3", "2.5", "0", "0"); },
         [&] { EXPECT_EQ(Column('C', 3), (std::vector<std::string>{"N2.5", "N2.5", "N2.5"})); });
    Step("fill_months", [&] { Fill("b1..b6", "1/31/2024", "1 m\xE5ned", "12/31/2024"); },
         [&] {
             EXPECT_EQ(Column('B', 6), (std::vector<std::string>{Day(2024, 1, 31), Day(2024, 2, 29), Day(2024, 3, 31),
                                                                 Day(2024, 4, 30), Day(2024, 5, 31),
                                                                 Day(2024, 6, 30)}));
             CellText t;
             ASSERT_TRUE(CellTextGet(testsupport::CellAt("B2"), 12, 0, &t));
             EXPECT_EQ(std::string(t.text, static_cast<size_t>(t.length)), "02/29/2024")
                 << "the cells show dates in the start's form";
         });
    // Times of day by 90 minutes from noon; the last one would pass the
    // stop and is not written.
    Step("fill_minutes", [&] { Fill("c1..c5", "12:00", "90 minutt", "17:00"); },
         [&] {
             // Noon, then every hour and a half: fractions of a day.
             const double times[] = {0.5, 0.5625, 0.625, 0.6875};
             for (int r = 0; r < 4; ++r) {
                 const std::string cell = "C" + std::to_string(r + 1);
                 EXPECT_NEAR(static_cast<double>(Number(cell)), times[r], 1e-12) << cell;
             }
             EXPECT_EQ(At("C5"), "");
         });
    Step("fill_weeks", [&] { Fill("d1..d4", "1/1/2024", "2.7 uke", "12/31/2024"); },
         [&] {
             EXPECT_EQ(Column('D', 4), (std::vector<std::string>{Day(2024, 1, 1), Day(2024, 1, 15), Day(2024, 1, 29),
                                                                 Day(2024, 2, 12)}));
         });
}

// Records with a blank and a label among the amounts and a blank region,
// and a total beside them that reads the amounts through the sort.
struct SortRecords : FillAndSort {
    void SetUp() override {
        FillAndSort::SetUp();
        const char* rows[][3] = {
            {"Kari", "Nord", "300"},     {"Ola", "S\xF8r", ""},  {"Per", "Nord", "ukjent"}, {"Anne", "", "150"},
            {"\xC5se", "S\xF8r", "600"}, {"Jon", "Nord", "-20"}, {"Lise", "Vest", "150.5"},
        };
        for (int r = 0; r < 7; ++r) {
            GoTo("A" + std::to_string(r + 1));
            for (int c = 0; c < 3; ++c) {
                if (*rows[r][c]) Type(rows[r][c]);
                Press(VK_RIGHT);
            }
        }
        GoTo("E1");
        Entry("@SUM(C1..C7)");
    }
    static constexpr double kTotal = 300 + 150 - 20 + 600 + 150.5;
};

// By amount: the blank first, then the label, then the numbers.
TEST_F(SortRecords, ByOneKeyBlanksComeFirstThenLabelsThenNumbers) {
    Step("sort_amount", [&] { Sort("a1..c7", "c1"); },
         [&] {
             EXPECT_EQ(Column('A', 7), (std::vector<std::string>{"L'Ola", "L'Per", "L'Jon", "L'Anne", "L'Lise",
                                                                 "L'Kari", "L'\x01\x8Fse"}));
             EXPECT_EQ(Column('C', 7), (std::vector<std::string>{"", "L'ukjent", "N-20", "N150", "N150.5", "N300",
                                                                 "N600"}));
             EXPECT_DOUBLE_EQ(static_cast<double>(Number("E1")), kTotal);
         });
}

// By region, then amount descending: the blank region first; within a
// region the numbers from the largest, then the label, the blank last.
TEST_F(SortRecords, ByTwoKeysTheSecondDescendingPutsBlanksLast) {
    Step("sort_two_keys", [&] { Sort("a1..c7", "b1", "c1"); },
         [&] {
             EXPECT_EQ(Column('A', 7), (std::vector<std::string>{"L'Anne", "L'Kari", "L'Jon", "L'Per",
                                                                 "L'\x01\x8Fse", "L'Ola", "L'Lise"}));
             EXPECT_DOUBLE_EQ(static_cast<double>(Number("E1")), kTotal);
         });
}

}  // namespace
