// What a user mistypes on a small order form, and how the program answers:
// formulas with a parenthesis too few or too many, an @function that does
// not exist, an argument list one short, labels that look like numbers
// ("1-2", "12.30", "07"), a telephone number, a range name that reads as a
// cell address. Each refusal keeps the typed text for mending, and nothing
// stored before is lost.
#include <string>

#include "app/tests/session_steps.h"
#include "frame/editline/editline.h"

namespace {

struct Mistyped : SessionSteps {
    static std::string Line() { return EditLineActive() ? EditLineRecord().text : ""; }
    void Form() {
        Entry("Vare", VK_RIGHT);
        Entry("Antall", VK_RIGHT);
        Entry("Pris");
        const char* rows[][3] = {{"M\xE6lk", "3", "21.9"}, {"Br\xF8" "d", "2", "39.5"}, {"Sm\xF8r", "1", "54"}};
        for (int r = 0; r < 3; ++r) {
            GoTo("A" + std::to_string(r + 2));
            Entry(rows[r][0], VK_RIGHT);
            Entry(rows[r][1], VK_RIGHT);
            Entry(rows[r][2]);
        }
    }
    static constexpr double kTotal = 3 * 21.9 + 2 * 39.5 + 54;
};

// A formula the program cannot read stays on the edit line with the
// cursor where the reading stopped; the user mends it there and the cell
// gets the value.
TEST_F(Mistyped, AFormulaThatCannotBeReadStaysOnTheLineForMending) {
    Form();
    const ModelText typed = ModelText::Now();
    struct Case {
        const char* typed;
        const char* mend;   // keys typed at the end of the line after Backspaces
        int back;
        const char* stored;
        int stop;   // where the cursor waits, -1 anywhere from the fault on
    };
    const Case cases[] = {
        {"@SUMPRODUCT(B2..B4,C2..C4", ")", 0, "F@SUMPRODUCT(B2..B4,C2..C4)=", 25},
        {"(B2*C2+B3*C3))", "", 1, "F(B2*C2+B3*C3)=", -1},
        {"@SUMM(B2..B4)", "", 0, nullptr, 5},
        {"@ROUND(C2)", ",0)", 1, "F@ROUND(C2,0)=22", 10},
        {"+B2*", "C2", 0, "F+B2*C2=", 4},
    };
    int row = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string cell = "D" + std::to_string(row++);
        GoTo(cell);
        Type(c.typed);
        Press(VK_RETURN);
        EXPECT_TRUE(EditLineActive()) << "the text is not lost: " << At(cell.c_str());
        EXPECT_EQ(Line(), c.typed);
        EXPECT_NE(EditLineErrorShown(), 0);
        if (c.stop >= 0) {
            EXPECT_EQ(EditLineRecord().cursor, c.stop) << "the cursor shows where the reading stopped";
        }
        EXPECT_EQ(At(cell.c_str()), "");
        if (c.stored == nullptr) {
            // Nothing to mend at the end: the user gives up with Escape.
            Shot("session5_mistyped_function.png");
            Press(VK_ESCAPE);
            if (EditLineActive()) Press(VK_ESCAPE);
            EXPECT_FALSE(EditLineActive());
            EXPECT_EQ(At(cell.c_str()), "");
            continue;
        }
        Press(VK_END);
        Press(VK_BACK, c.back);
        Entry(c.mend);
        EXPECT_FALSE(EditLineActive());
        EXPECT_EQ(At(cell.c_str()).rfind(c.stored, 0), 0u) << At(cell.c_str());
    }
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("D6")), kTotal);
    // A refused formula typed over a stored one, given up with Escape:
    // the stored one stays.
    GoTo("D6");
    Type("@SUM(B2..B4");
    Press(VK_RETURN);
    EXPECT_TRUE(EditLineActive());
    Press(VK_ESCAPE);
    if (EditLineActive()) Press(VK_ESCAPE);
    EXPECT_FALSE(EditLineActive());
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("D6")), kTotal);
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("D7")), 3 * 21.9 + 2 * 39.5);
    EXPECT_EQ(Number("D9"), 22);
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("D10")), 3 * 21.9);
    // The form itself is untouched.
    ModelText now = ModelText::Now();
    for (const auto& [at, text] : typed.cells) EXPECT_EQ(now.cells[at], text) << at;
}

// Entries that look like numbers: the program reads what it can as a
// number or a formula, and the label prefix keeps the text as typed.
TEST_F(Mistyped, LabelsThatLookLikeNumbers) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"1-2", "F1-2=-1"},
        {"'1-2", "L'1-2"},
        {"12.30", "N12.3"},
        {"'12.30", "L'12.30"},
        {"07", "N7"},
        {"'07", "L'07"},
        {"1/2", "N0.5"},
        {"1 2", "L'1 2"},
        {"+47 22 33 44 55", "L'+47 22 33 44 55"},
        {"0047", "N47"},
    };
    int row = 1;
    for (const Case& c : cases) {
        GoTo("A" + std::to_string(row++));
        Type(c.typed);
        Press(VK_RETURN);
        if (EditLineActive()) {
            // A text the program cannot read as a formula waits for the
            // user, who makes it a label with the prefix.
            EXPECT_EQ(Line(), c.typed);
            Press(VK_HOME);
            Type("'");
            Press(VK_RETURN);
        }
    }
    row = 1;
    for (const Case& c : cases) {
        const std::string cell = "A" + std::to_string(row++);
        EXPECT_EQ(At(cell.c_str()), c.kept) << c.typed;
    }
    GoTo("A1");
    Shot("session5_mistyped_labels.png");
}

// A range named "AB12" reads as that cell when typed: the formula over the
// range keeps showing the range, so editing it and entering it again keeps
// its value.
TEST_F(Mistyped, ANameThatReadsAsACellAddressNeverChangesAFormula) {
    Form();
    GoTo("E3");
    Entry("@SUM(B2..B4)");
    NameRange("ab12", "b2..b4");
    GoTo("E3");
    Press(VK_F2);
    EXPECT_EQ(Line(), "@SUM(B2..B4)");
    Press(VK_RETURN);
    EXPECT_EQ(Value("E3"), "6") << At("E3");
    Entry("+ab12");
    EXPECT_EQ(At("E3"), "F+AB12=0") << "typed, the text is the cell";
}

}  // namespace
