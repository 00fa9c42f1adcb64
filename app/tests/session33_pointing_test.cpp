// A formula typed into a cell and its references pointed with the mouse:
// a click points one cell, a drag over cells points the range from the
// cell pressed to the cell let go, as the keys with '.' would, and the
// selection of the sheet is left as it was.
#include "app/tests/session33_steps.h"

#include "display/select/selection.h"

namespace {

struct PointingSession : ScreenSteps {
    void Drag(const char* from, const char* to) {
        const POINT a = CellMiddle(from), b = CellMiddle(to);
        Move(a);
        Button(a, true);
        Move(POINT{(a.x + b.x) / 2, (a.y + b.y) / 2});
        Move(b);
        Button(b, false);
    }
};

TEST_F(PointingSession, AClickPointsACellAndADragPointsARange) {
    TypeRows({{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}});
    // Moved there by the arrows, with A1 in the pane's corner.
    Ctrl(VK_HOME);
    Press(VK_RIGHT, 4);
    Type("@SUM(");
    Drag("A1", "C2");
    Shot("s33_point_dragged.png");
    EXPECT_EQ(EditLineRecord().text, std::string("@SUM(A1..C2"));
    EXPECT_EQ(SelListCount(), 0) << "the drag pointed; it selected nothing";
    Type(")+");
    ClickCell("B3");
    EXPECT_EQ(EditLineRecord().text, std::string("@SUM(A1..C2)+B3"));
    Press(VK_RETURN);
    EXPECT_EQ(Value("E1"), "29");
    EXPECT_TRUE(Pointer("E1")) << "the pointer went back to the cell typed into";
    EXPECT_EQ(SelListCount(), 0);

    // Dragged up and to the left, and pressed and let go in one cell.
    Press(VK_DOWN);
    Type("@SUM(");
    Drag("C3", "B2");
    EXPECT_EQ(EditLineRecord().text, std::string("@SUM(B2..C3"));
    Type(")-");
    Drag("A3", "A3");
    EXPECT_EQ(EditLineRecord().text, std::string("@SUM(B2..C3)-A3"));
    Press(VK_RETURN);
    EXPECT_EQ(Value("E2"), "21");
    EXPECT_EQ(StalePixels(), 0);
}

}  // namespace
