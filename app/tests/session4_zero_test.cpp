// Stil > Standardvalg over a sheet with zeros typed and computed: a text
// typed in the zero field shows in place of every zero, an empty field
// shows them blank, "0" brings the numbers back; Ctrl+Z takes the last
// change back, and numbers that are not zero never change.
#include "app/tests/session_steps.h"

#include "display/paint/celltext.h"
#include "model/attrs/fmtcmds.h"
#include "model/views/viewquery.h"

namespace {

struct ZeroSession : SessionSteps {
    static std::string Shown(const char* cell) {
        CellText t;
        return CellTextGet(testsupport::CellAt(cell), 14, 0, &t) ? std::string(t.text, static_cast<size_t>(t.length))
                                                                  : "";
    }
    static std::string Trimmed(const char* cell) {
        std::string s = Shown(cell);
        size_t a = s.find_first_not_of(' ');
        size_t b = s.find_last_not_of(' ');
        return a == std::string::npos ? "" : s.substr(a, b - a + 1);
    }
    // Stil > Standardvalg with the zero field emptied and a text typed.
    void ZeroField(const std::string& text) {
        Pick('S', 'T');
        ASSERT_NE(Page(), 0);
        Alt('N');
        Press(VK_END);
        Press(VK_BACK, 40);
        Type(text);
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
};

TEST_F(ZeroSession, TextBlankAndNumberAgainWithUndo) {
    Entry("0", VK_DOWN);
    Entry("+A1*5", VK_DOWN);
    Entry("7");
    ASSERT_EQ(Trimmed("A1"), "0");
    ASSERT_EQ(Trimmed("A2"), "0");

    struct Step {
        const char* typed;
        const char* zero;   // how A1 and A2 show
    };
    const Step steps[] = {{"null", "null"}, {"", ""}, {"0", "0"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        ZeroField(s.typed);
        EXPECT_EQ(Trimmed("A1"), s.zero);
        EXPECT_EQ(Trimmed("A2"), s.zero) << "a computed zero shows as a typed one";
        EXPECT_EQ(Trimmed("A3"), "7");
        Shot(std::string("session4_zero_") + (s.typed[0] ? s.typed : "blank") + ".png");
    }
    // A zero that becomes something else shows as a number at once.
    ZeroField("null");
    GoTo("A1");
    Entry("2");
    EXPECT_EQ(Trimmed("A2"), "10");
    Entry("0");
    EXPECT_EQ(Trimmed("A2"), "null");

    // Ctrl+Z takes the last change of the zero display back.
    ZeroField("");
    EXPECT_EQ(Trimmed("A2"), "");
    Ctrl('Z');
    EXPECT_EQ(Trimmed("A1"), "null") << "the zero text is back";
    EXPECT_EQ(Trimmed("A2"), "null");
    EXPECT_EQ(Trimmed("A3"), "7");
    Shot("session4_zero_undo.png");
    EXPECT_EQ(Page(), 0) << ErrorBoxText();
}

}  // namespace
