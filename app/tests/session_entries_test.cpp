// What a user types that is not plain: a label that starts with a digit or
// is a month's name, a formula naming a range before the name exists, a
// number with the decimal comma the country settings ask for, a label longer
// than any column, Escape half-way through an entry, and F2 edits at both
// ends of the line.
#include "app/tests/session_steps.h"

#include "frame/editline/editline.h"
#include "model/names/rangenames.h"
#include "model/numbers/intl.h"

namespace {

struct Entries : SessionSteps {
    static std::string Line() { return EditLineActive() ? EditLineRecord().text : ""; }
};

TEST_F(Entries, APrefixKeepsDigitsALabel) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"'123", "L'123"},
        {"^2024", "L^2024"},
        {"\"12.50", "L\"12.50"},
        {"'+A1", "L'+A1"},
        {"12 ", "N12"},
        {"50%", "N0.5"},
        {"Jan", "L'Jan"},   // a month's heading stays a label
        {"des", "L'des"},
    };
    for (const Case& c : cases) {
        Entry(c.typed, VK_DOWN);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string cell = "A" + std::to_string(i + 1);
        EXPECT_EQ(At(cell.c_str()), cases[i].kept) << cases[i].typed;
    }
}

TEST_F(Entries, AFormulaMayNameARangeBeforeItIsDefined) {
    Entry("3", VK_DOWN);
    Entry("4", VK_DOWN);
    Entry("@SUM(poster)");
    EXPECT_FALSE(EditLineActive()) << "the formula was stored: " << Line();
    EXPECT_EQ(At("A3").substr(0, 13), "F@SUM(POSTER)") << At("A3");

    NameRange("poster", "a1..a2");
    ASSERT_NE(RangeNameFind("POSTER", FileCurrent()), 0u);
    EXPECT_EQ(At("A3"), "F@SUM(POSTER)=7") << "the name, once there, gives the formula its value";
}

TEST_F(Entries, TheDecimalCommaOfTheCountrySettings) {
    ASSERT_EQ(IntlPunctuationSet(3), kErrOk);   // decimal comma, ';' between arguments
    Entry("3,5", VK_DOWN);
    Entry("1.234,5", VK_DOWN);
    Entry("@ROUND(A1*3;0)");
    EXPECT_EQ(At("A1"), "N3.5");
    EXPECT_EQ(At("A2"), "N1234.5");
    EXPECT_EQ(At("A3").substr(0, 14), "F@ROUND(A1*3;0") << At("A3");
    EXPECT_EQ(At("A3").substr(At("A3").find('=')), "=11");
    Shot("session_decimal_comma.png");
    ASSERT_EQ(IntlPunctuationSet(0), kErrOk);
}

TEST_F(Entries, AVeryLongLabelIsKeptWhole) {
    std::string text;
    while (text.size() < 240) text += "lang tekst ";
    text.resize(240);
    Entry(text);
    EXPECT_EQ(At("A1"), "L'" + text);
    Press(VK_F2);
    EXPECT_EQ(Line(), "'" + text) << "the whole label comes back to the edit line";
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    Shot("session_long_label.png");
}

TEST_F(Entries, EscapeHalfWayStoresNothingAndF2EditsBothEnds) {
    Entry("77");
    Type("abc");
    EXPECT_EQ(Line(), "abc");
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(At("A1"), "N77") << "the cell keeps what it had";

    Press(VK_F2);
    Press(VK_HOME);
    Type("-");
    Press(VK_END);
    Type("0");
    EXPECT_EQ(Line(), "-770");
    Press(VK_RETURN);
    EXPECT_EQ(At("A1"), "N-770");

    // Home and End then Delete and Backspace at each end.
    Press(VK_F2);
    Press(VK_HOME);
    Press(VK_DELETE);
    Press(VK_END);
    Press(VK_BACK);
    Entry("");
    EXPECT_EQ(At("A1"), "N77");
}

}  // namespace
