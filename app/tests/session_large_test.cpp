// A sheet filled to its last row: ten thousand rows asked for and refused
// with a message (a sheet has 8,192), then every row filled from the
// Område menu, a formula pasted down the whole column, PgDn and Ctrl+End
// through it, sorted, saved, closed and opened again with every row in place.
#include "app/tests/session_steps.h"

#include "model/cells/entry.h"

namespace {

constexpr int kRows = 8192;

struct LargeSession : SessionSteps {
    void Fill(const std::string& range, const std::string& start, const std::string& step,
              bool refused = false) {
        Pick('O', 'F');
        ASSERT_NE(Page(), 0);
        Alt('O');
        Type(range);
        Alt('S');
        Type(start);
        Alt('T');
        Type(step);
        Alt('P');
        Type(step[0] == '-' ? "0" : "99999");
        Press(VK_RETURN);
        if (refused) return;
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    static long double Number(uint32_t column, uint32_t row) {
        long double v = 0;
        EXPECT_TRUE(CellNumberAt(AddrMake(column, row, 0), &v)) << column << ":" << row;
        return v;
    }
    // Every row: A, B and C = A + B, with A running as asked.
    static int BadRows(bool ascending) {
        int bad = 0;
        for (uint32_t r = 0; r < kRows; ++r) {
            long double a = Number(0, r), b = Number(1, r), c = Number(2, r);
            long double wanted = ascending ? r + 1 : kRows - r;
            if (a != wanted || b != 5 + 7 * (kRows - a) || c != a + b) ++bad;
        }
        return bad;
    }
};

TEST_F(LargeSession, EveryRowOfASheetIsFilledScrolledSortedSavedAndOpenedAgain) {
    Fill("a1..a10000", "10000", "-1", true);
    EXPECT_NE(ErrorBoxText().find("Ugyldig"), std::string::npos) << ErrorBoxText();
    Press(VK_RETURN);   // the box
    Press(VK_ESCAPE);   // the page, still open for a better range
    ASSERT_EQ(Page(), 0) << Text(Page());
    EXPECT_EQ(At("A1"), "") << "nothing written";

    Fill("a1..a8192", "8192", "-1");
    Fill("b1..b8192", "5", "7");
    Press(VK_RIGHT);
    Press(VK_RIGHT);
    Entry("+A1+B1");
    Ctrl('C');
    // The whole column selected with End and Shift+Down, then Ctrl+V.
    Press(VK_END);
    Shift(VK_DOWN);
    Ctrl('V');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ASSERT_EQ(At("C8192"), "F+A8192+B8192=57343");
    EXPECT_EQ(BadRows(false), 0);

    // PgDn moves a screen at a time; End and Home go to the last filled
    // cell, Home back to the first.
    GoTo("A1");
    Press(VK_NEXT, 3);
    uint32_t afterThree = AddrRow(CellPointerGet());
    EXPECT_GT(afterThree, 3u);
    Press(VK_NEXT);
    EXPECT_EQ(AddrRow(CellPointerGet()) - afterThree, afterThree / 3) << "each PgDn the same number of rows";
    Press(VK_END);
    Press(VK_HOME);
    EXPECT_TRUE(Pointer("C8192"));
    Shot("session_large_end.png");

    Pick('O', 'O');
    ASSERT_NE(Page(), 0);
    // The records are A and B; the sums beside them stay in their rows.
    Type("a1..b8192");
    Press(VK_TAB);
    Type("a1");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("A1"), "N1");
    EXPECT_EQ(At("C1"), "F+A1+B1=57343");
    EXPECT_EQ(BadRows(true), 0);

    SaveCloseAndOpen("stor");
    if (HasFatalFailure()) return;
    EXPECT_EQ(BadRows(true), 0);
    EXPECT_EQ(At("C8192"), "F+A8192+B8192=8197");
    Press(VK_END);
    Press(VK_HOME);
    EXPECT_TRUE(Pointer("C8192"));
    Shot("session_large_reopened.png");
}

}  // namespace
