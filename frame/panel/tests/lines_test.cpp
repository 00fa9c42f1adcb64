// The control panel's line stack on its own, on the classic panel's grid
// of 80 characters: pushes and pops pair up, a ninth push is refused, and a
// line lays its prompt and text out so that the caret stays in sight.
#include <gtest/gtest.h>

#include <string>

#include "core/errcode.h"
#include "frame/panel/lines.h"

namespace {

class PanelLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = PanelLineMetricsGet();
        PanelLineMetricsSet(PanelLineMetrics{});
        PanelLinesReset();
    }
    void TearDown() override {
        PanelLinesReset();
        PanelLineMetricsSet(saved_);
    }
    static std::string Prompt(int index) { return PanelLinePromptText(*PanelLineAt(index)); }
    // What the top line shows of its text after layout.
    static std::string Shown() {
        PanelLinesDraw();
        const PanelLineRecord* r = PanelLineTop();
        return std::string(r->text + r->firstShown, r->length - r->firstShown);
    }

    PanelLineMetrics saved_;
};

TEST_F(PanelLinesTest, APopShowsTheLineUnderItAgainAndANinthPushIsRefused) {
    EXPECT_EQ(PanelLineCurrent(), -1);
    EXPECT_EQ(PanelLineTop(), nullptr);
    const char* prompts[kPanelLineRecords] = {"en", "to", "tre", "fire", "fem", "seks", "sju", "åtte"};
    for (int i = 0; i < kPanelLineRecords; ++i) {
        ASSERT_EQ(PanelLinePushText(prompts[i], 0, 0, kPanelLineToEdge, false), kErrOk) << i;
    }
    EXPECT_EQ(PanelLineCurrent(), kPanelLineRecords - 1);
    EXPECT_EQ(PanelLinePushText("ni", 0, 0, kPanelLineToEdge, false), kErrMemFull);
    EXPECT_EQ(PanelLinePushId(0, 0, 0, kPanelLineToEdge, true), kErrMemFull);
    EXPECT_EQ(PanelLineCurrent(), kPanelLineRecords - 1) << "the refused push wrote nothing";
    EXPECT_EQ(Prompt(kPanelLineRecords - 1), "åtte");
    EXPECT_FALSE(PanelLineTop()->flags & kLineEditable);

    PanelLinePop();
    EXPECT_EQ(Prompt(PanelLineCurrent()), "sju");
    EXPECT_TRUE(PanelLineTop()->flags & kLinePromptToDraw) << "the line under a popped one is drawn again";
    // An owner whose line ended under others takes them along.
    PanelLinesCutTo(2);
    EXPECT_EQ(PanelLineCurrent(), 1);
    EXPECT_EQ(Prompt(1), "to");
    PanelLinesCutTo(5);
    EXPECT_EQ(PanelLineCurrent(), 1) << "a line that is not up is not popped";
    PanelLinePop();
    PanelLinePop();
    PanelLinePop();
    EXPECT_EQ(PanelLineCurrent(), -1) << "a pop with no line up changes nothing";
}

TEST_F(PanelLinesTest, APromptTakesWhatFitsLessThreeCharactersAndAMessageLeavesASpace) {
    // A text prompt 20 wide keeps 17 characters.
    ASSERT_EQ(PanelLinePushText("Navnet på den nye kunden:", 10, 1, 20, false), kErrOk);
    PanelLinesDraw();
    EXPECT_EQ(PanelLineTop()->available, 20);
    EXPECT_EQ(PanelLineTop()->promptWidth, 17);
    // A width past the right edge ends at it.
    ASSERT_EQ(PanelLinePushText("Svar:", 70, 1, 30, false), kErrOk);
    PanelLinesDraw();
    EXPECT_EQ(PanelLineTop()->available, 10);
    EXPECT_EQ(PanelLineTop()->promptWidth, 5);
    // No prompt takes no room.
    ASSERT_EQ(PanelLinePushId(0, 0, 1, kPanelLineToEdge, false), kErrOk);
    PanelLinesDraw();
    EXPECT_EQ(PanelLineTop()->promptKind, kPanelPromptNone);
    EXPECT_EQ(PanelLineTop()->available, 80);
    EXPECT_EQ(PanelLineTop()->promptWidth, 0);
}

TEST_F(PanelLinesTest, TheTextScrollsSoThatTheCaretStaysInSight) {
    // 30 characters of text after a 10-character prompt on a 20-wide line:
    // room for 10.
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123";
    struct Case {
        int16_t caret;
        bool editable;
        const char* shown;
        const char* why;
    } cases[] = {
        {30, true, "vwxyz0123", "at the end: the tail with one character free after it"},
        {3, true, "defghijklmnopqrstuvwxyz0123", "left of the shown start: the start moves to the caret"},
        {-1, false, "uvwxyz0123", "no caret: the tail that fits"},
    };
    // The windowed panel's one line scrolls rather than growing.
    PanelLineMetrics windowed;
    windowed.canExpand = false;
    PanelLineMetricsSet(windowed);
    for (const Case& c : cases) {
        // Typed to the end first, then the caret goes where the case says.
        ASSERT_EQ(PanelLinePushText("Kommentar:", 0, 1, 20, c.editable), kErrOk);
        PanelLineSetText(text.c_str(), 0, 30);
        Shown();
        PanelLineSetText(text.c_str(), 0, c.caret);
        EXPECT_EQ(Shown(), c.shown) << c.why;
        PanelLinePop();
    }
    ASSERT_EQ(PanelLinePushText("Kommentar:", 0, 1, 20, true), kErrOk);
    // A short text shows whole from its first byte.
    PanelLineSetText("kort", 0, 4);
    EXPECT_EQ(Shown(), "kort");
}

TEST_F(PanelLinesTest, ALongEditableLineExpandsThePanelAndThePopCollapsesIt) {
    std::string text(100, 'x');
    ASSERT_EQ(PanelLinePushId(0, 0, 1, kPanelLineToEdge, true), kErrOk);
    PanelLineSetText(text.c_str(), 0, 100);
    PanelLinesDraw();
    EXPECT_TRUE(PanelExpanded());
    EXPECT_EQ(PanelRowCount(), 513 / 80 + 3);
    ASSERT_EQ(PanelWrapCount(), 2);
    EXPECT_EQ(PanelWrapStart(1), 80);
    PanelLinePop();
    EXPECT_FALSE(PanelExpanded());
    EXPECT_EQ(PanelRowCount(), kPanelRows);

    // A panel that cannot grow scrolls instead.
    PanelLineMetrics windowed;
    windowed.canExpand = false;
    PanelLineMetricsSet(windowed);
    ASSERT_EQ(PanelLinePushId(0, 0, 1, kPanelLineToEdge, true), kErrOk);
    PanelLineSetText(text.c_str(), 0, 100);
    PanelLinesDraw();
    EXPECT_FALSE(PanelExpanded());
    EXPECT_EQ(PanelLineTop()->firstShown, 100 - 79);
}

TEST_F(PanelLinesTest, TheCaretMovesBetweenWrappedRowsOnlyWhileThePanelIsExpanded) {
    // A 10-character prompt leaves 70 on the first row, then rows of 80.
    std::string text;
    for (int i = 0; i < 200; ++i) text += static_cast<char>('a' + i % 26);
    ASSERT_EQ(PanelLinePushText("Kommentar:", 0, 1, kPanelLineToEdge, true), kErrOk);
    PanelLineSetText(text.c_str(), 0, 5);
    EXPECT_EQ(PanelCaretLineMove(1), -1) << "not expanded yet";
    PanelLinesDraw();
    ASSERT_TRUE(PanelExpanded());
    ASSERT_EQ(PanelWrapCount(), 3);
    EXPECT_EQ(PanelWrapStart(1), 70);
    EXPECT_EQ(PanelWrapStart(2), 150);
    EXPECT_EQ(PanelCaretLineMove(-1), -2) << "no row above the first";
    // Five characters after the prompt's ten lie at column 15 of the row below.
    EXPECT_EQ(PanelCaretLineMove(1), 70 + 15);
    EXPECT_EQ(PanelCaretLineMove(1), 150 + 15);
    EXPECT_EQ(PanelCaretLineMove(1), -2) << "no row below the last";
    EXPECT_EQ(PanelCaretLineMove(-1), 70 + 15);
    EXPECT_EQ(PanelCaretLineMove(-1), 5);
}

TEST_F(PanelLinesTest, SeveralChangesBeforeOneDrawingKeepTheLowestOffset) {
    ASSERT_EQ(PanelLinePushId(0, 0, 1, kPanelLineToEdge, false), kErrOk);
    PanelLineSetText("abcdef", 4, -1);
    PanelLineSetText("abXdef", 2, -1);
    PanelLineSetText("abXdeY", 5, -1);
    EXPECT_EQ(PanelLineTop()->firstChanged, 2);
    PanelLinesDraw();
    EXPECT_EQ(PanelLineTop()->firstChanged, -1);
    PanelLineSetText("abXdeZ", 5, -1);
    EXPECT_EQ(PanelLineTop()->firstChanged, 5) << "after a drawing the next change starts afresh";
}

TEST_F(PanelLinesTest, AReplacementRoutineTakesTheTextInstead) {
    static std::string got;
    PanelTextReplacement before = PanelTextReplacementSet([](const char* text, int16_t, int16_t) -> ErrCode {
        got = text;
        return kErrOk;
    });
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(PanelLineSetText("omveg", 0, 0), kErrOk) << "no line needs to be up";
    EXPECT_EQ(got, "omveg");
    PanelTextReplacementSet(nullptr);
    EXPECT_EQ(PanelLineSetText("ingen linje", 0, 0), kErrMemFull);
}

}  // namespace
