// A block of cells dragged by the left edge of its selection with the
// mouse, as a user moves it: the release moves the block and a formula
// that points into it follows; Ctrl held at the release copies instead;
// Escape before the release puts nothing down; a drop over filled cells
// asks first; Ctrl+Z takes a drop back.
#include "app/tests/session_steps.h"

#include "core/app/config.h"
#include "display/mouse/dragdrop.h"
#include "platform/screen/testapi.h"

namespace {

struct DragSession : SessionSteps {
    void SetUp() override {
        SessionSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SetConfig("DRAGDROPPROMPT", 1);
    }
    // Two pixels inside a cell's left grid line, half way down, on the screen.
    static POINT LeftEdge(const char* cell) { return SessionSteps::LeftEdge(WindowCurrent(), cell); }
    // A1..A2 selected with the keys, pressed on A1's left edge and moved
    // in steps to the same place in the cell `to`.
    void PressAndMove(const char* to) {
        GoTo("A1");
        Shift(VK_DOWN);
        POINT from = LeftEdge("A1");
        POINT dest = LeftEdge(to);
        // A press soon after the last one at the same place would be a
        // double-click; a user takes longer between two drags.
        main.AdvanceTime(1000, 250);
        Move(from);
        Button(from, true);
        for (int i = 1; i <= 3; ++i) {
            Move(POINT{from.x + (dest.x - from.x) * i / 3, from.y + (dest.y - from.y) * i / 3});
        }
    }
};

TEST_F(DragSession, MoveCopyEscapeAndUndo) {
    Entry("10", VK_DOWN);
    Entry("20");
    GoTo("B1");
    Entry("+A1*2");
    GoTo("A5");
    const ModelText start = ModelText::Now();
    const std::string b1 = At("B1");

    // Moved: the block is in D1..D2 and B1 reads it there.
    PressAndMove("D1");
    Shot("session4_drag_moving.png");
    Button(LeftEdge("D1"), false);
    EXPECT_EQ(Page(), 0) << "nothing is overwritten, so nothing is asked: " << ErrorBoxText();
    EXPECT_EQ(At("A1"), "");
    EXPECT_EQ(At("A2"), "");
    EXPECT_EQ(At("D1"), "N10");
    EXPECT_EQ(At("D2"), "N20");
    EXPECT_NE(At("B1").find("D1"), std::string::npos) << At("B1");
    EXPECT_EQ(Value("B1"), "20");
    Shot("session4_drag_moved.png");
    Ctrl('Z');
    EXPECT_EQ(ModelText::Now(), start) << "the move taken back";

    // Copied with Ctrl held at the release: A1..A2 stay and B1 with them.
    PressAndMove("D1");
    main.KeyDown(VK_CONTROL);
    Shot("session4_drag_copying.png");
    Button(LeftEdge("D1"), false);
    main.KeyUp(VK_CONTROL);
    EXPECT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("A1"), "N10");
    EXPECT_EQ(At("D1"), "N10");
    EXPECT_EQ(At("D2"), "N20");
    EXPECT_EQ(At("B1"), b1);
    Ctrl('Z');
    EXPECT_EQ(ModelText::Now(), start) << "the copy taken back";

    // Escape before the release: nothing is put down anywhere.
    PressAndMove("D1");
    Press(VK_ESCAPE);
    Button(LeftEdge("D1"), false);
    EXPECT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(ModelText::Now(), start) << "Escape left the cells where they were";
    Shot("session4_drag_escaped.png");

    // Dropped over a cell that holds something: the box asks first;
    // Cancel puts nothing down, OK overwrites.
    GoTo("D2");
    Entry("99");
    const ModelText filled = ModelText::Now();
    PressAndMove("D1");
    Button(LeftEdge("D1"), false);
    ASSERT_NE(Page(), 0) << "D2 would be overwritten: the user is asked";
    Shot("session4_drag_prompt.png");
    Press(VK_ESCAPE);
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(ModelText::Now(), filled) << "Cancel put nothing down";
    PressAndMove("D1");
    Button(LeftEdge("D1"), false);
    ASSERT_NE(Page(), 0);
    Press(VK_RETURN);
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(At("D1"), "N10");
    EXPECT_EQ(At("D2"), "N20") << "OK overwrote D2";
    EXPECT_EQ(At("A1"), "");
    Ctrl('Z');
    EXPECT_EQ(ModelText::Now(), filled) << "the overwriting move taken back, D2 with it";
}

}  // namespace
