// A date or a time typed into a sheet that formats automatically is edited
// with F2 as the cell shows it, not as its serial number, and Enter with
// nothing changed leaves the cell's value as it was.
#include "app/tests/session_steps.h"

namespace {

struct DateEdit : SessionSteps {
    static std::string Line() { return EditLineActive() ? EditLineRecord().text : ""; }
};

TEST_F(DateEdit, F2ShowsADateAsItIsShownAndEnterKeepsIt) {
    struct Case {
        const char* typed;
        const char* edited;   // what F2 puts on the edit line
        const char* cell;
    };
    const Case cases[] = {
        {"5-Mar-1999", "05-Mar-1999", "B2"},
        {"29-Feb-2000", "29-Feb-2000", "B3"},
        {"13:47", "13:47", "B4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        GoTo(c.cell);
        Entry(c.typed);
        const std::string stored = At(c.cell);
        ASSERT_EQ(stored.rfind("N", 0), 0u) << "a number: " << stored;
        const long double value = Number(c.cell);
        Press(VK_F2);
        ASSERT_TRUE(EditLineActive());
        EXPECT_NE(Line().find(c.edited), std::string::npos) << Line();
        Press(VK_RETURN);
        EXPECT_EQ(Number(c.cell), value) << "F2 and Enter changed the value";
        EXPECT_EQ(At(c.cell), stored);
    }
    // A plain number still edits as its digits.
    GoTo("B5");
    Entry("36224");
    Press(VK_F2);
    EXPECT_EQ(Line(), "36224");
    Press(VK_ESCAPE);
}

}  // namespace
