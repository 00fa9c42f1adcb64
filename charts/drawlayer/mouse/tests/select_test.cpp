// Selecting drawn objects with the mouse: a click takes the nearest object
// within 6 pixels (the one on top on a tie), Shift adds or takes one away,
// a rubber band takes what lies wholly inside it, and the pointer over a
// selected object's handle or over an object shows what a press would do.
#include <gtest/gtest.h>

#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/mouse/feedback.h"
#include "charts/drawlayer/mouse/hit.h"
#include "charts/drawlayer/mouse/tests/layer_fixture.h"
#include "charts/drawlayer/mouse/tools.h"
#include "charts/drawlayer/mouse/windows.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"

namespace {

class SelectTest : public DrawLayerUserTest {
protected:
    // A horizontal line from At(0, 0) to At(80, 0), then nothing selected.
    DrawObject* Line(int y = 0) {
        Tool(kToolLine);
        Drag(At(0, y), At(80, y));
        DrawObject* o = Objects().back();
        Deselect();
        return o;
    }
    DrawObject* Box(int x, int y, int w, int h) {
        Tool(kToolRectangle);
        Drag(At(x, y), At(x + w, y + h));
        DrawObject* o = Objects().back();
        Deselect();
        return o;
    }
    // A click far from every object clears the selection.
    void Deselect() { Click(far_); }
    static bool IsSelected(const DrawObject* o) { return (o->state & 1) != 0; }
};

TEST_F(SelectTest, AClickSixPixelsFromALineSelectsItAndSevenDoesNot) {
    DrawObject* line = Line();
    struct Case {
        int dx, dy;
        bool selects;
    };
    const Case cases[] = {{40, 6, true}, {40, 7, false}, {40, -6, true}, {40, -7, false},
                          {-6, 0, true}, {-7, 0, false}, {86, 0, true}, {87, 0, false},
                          {-3, 3, true}, {-4, 4, false}};
    for (const Case& c : cases) {
        Click(At(c.dx, c.dy));
        EXPECT_EQ(IsSelected(line), c.selects) << c.dx << "," << c.dy;
        Deselect();
    }
}

TEST_F(SelectTest, AClickInsideABoxSelectsItAndOutsideItsOutlineNot) {
    DrawObject* box = Box(0, 0, 60, 40);
    Click(At(30, 20));
    EXPECT_TRUE(IsSelected(box));
    Deselect();
    EXPECT_FALSE(IsSelected(box));
    Click(At(64, 20));
    EXPECT_FALSE(IsSelected(box)) << "a closed shape is hit inside its outline only";
}

TEST_F(SelectTest, OfTwoObjectsAtTheSameDistanceTheOneOnTopIsTaken) {
    DrawObject* below = Box(0, 0, 60, 40);
    DrawObject* above = Box(20, 10, 60, 40);
    Click(At(40, 25));
    EXPECT_TRUE(IsSelected(above));
    EXPECT_FALSE(IsSelected(below));
    EXPECT_EQ(Selected(), 1);
}

TEST_F(SelectTest, ShiftClickAddsAnObjectAndTakesASelectedOneAway) {
    DrawObject* first = Line(0);
    DrawObject* second = Line(40);
    DrawObject* third = Line(80);
    Click(At(40, 0));
    Key(VK_SHIFT, true);
    Click(At(40, 40));
    Click(At(40, 80));
    Key(VK_SHIFT, false);
    Settle();
    EXPECT_TRUE(IsSelected(first) && IsSelected(second) && IsSelected(third));
    Key(VK_SHIFT, true);
    Click(At(40, 40));
    Key(VK_SHIFT, false);
    Settle();
    EXPECT_TRUE(IsSelected(first));
    EXPECT_FALSE(IsSelected(second));
    EXPECT_TRUE(IsSelected(third));
    // A plain click on one of them keeps the others: the press may start a
    // move of all of them.
    Click(At(40, 0));
    EXPECT_EQ(Selected(), 2);
    // A plain click on an unselected one takes it alone.
    Click(At(40, 40));
    EXPECT_EQ(Selected(), 1);
    EXPECT_TRUE(IsSelected(second));
}

TEST_F(SelectTest, ARubberBandTakesWhatLiesWhollyInsideIt) {
    DrawObject* a = Box(0, 0, 30, 20);
    DrawObject* b = Box(50, 0, 30, 20);
    DrawObject* cut = Box(100, 0, 60, 20);
    // The band is the selection-by-rectangle tool's; a plain drag on the
    // cells selects cells.
    ASSERT_EQ(DrawSelectionCommand(202), 0);
    Drag(At(-10, -10), At(120, 30), 6);
    EXPECT_TRUE(IsSelected(a));
    EXPECT_TRUE(IsSelected(b));
    EXPECT_FALSE(IsSelected(cut)) << "a band that cuts an object's box leaves it";
    // Esc during a band leaves the selection empty and changes nothing else.
    ASSERT_EQ(DrawSelectionCommand(202), 0);
    Move(At(-10, -10));
    Pause();
    Button(At(-10, -10), true);
    Move(At(200, 40));
    Press(VK_ESCAPE);
    Button(At(200, 40), false);
    Settle();
    EXPECT_EQ(Selected(), 0);
}

TEST_F(SelectTest, SelectAllAndDeselectAllReachEveryObject) {
    Box(0, 0, 30, 20);
    Box(50, 0, 30, 20);
    Line(60);
    EXPECT_EQ(DrawSelectionCommand(200), 0);
    EXPECT_EQ(Selected(), 3);
    EXPECT_EQ(DrawSelectionCommand(201), 0);
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(DrawSelectionCommand(202), 0);
    EXPECT_EQ(PendingDrawTool(), kToolSelectRect);
    Drag(At(-10, -10), At(90, 30), 6);
    EXPECT_EQ(Selected(), 2);
}

// The handle numbers clockwise from the top-left corner and where they sit
// on a 60 x 40 box.
struct HandleCase {
    int number, x, y;
};
constexpr HandleCase kBoxHandles[] = {{1, 0, 0},  {2, 30, 0},  {3, 60, 0},  {4, 60, 20},
                                      {5, 60, 40}, {6, 30, 40}, {7, 0, 40}, {8, 0, 20}};

TEST_F(SelectTest, ThePointerFindsEachOfTheEightHandlesWithinFivePixels) {
    Box(0, 0, 60, 40);
    Click(At(30, 20));
    for (const HandleCase& h : kBoxHandles) {
        for (int off : {0, 5, 6}) {
            // off pixels away, counted across and down together.
            Move(At(h.x + off - off / 2, h.y + off / 2));
            Settle();
            bool on = off <= 5;
            EXPECT_EQ(LayerHandleIndex(), on ? h.number : 0) << h.number << " at " << off;
            if (on) {
                EXPECT_EQ(GetCursor(), LayerCursorHandle(kCursorOverHandle));
            }
        }
    }
}

TEST_F(SelectTest, ALineOffersItsTwoEndsAsHandlesAndAFlatBoxThree) {
    Tool(kToolLine);
    Drag(At(0, 0), At(80, 0));
    DrawObject* line = Objects().back();
    int16_t xy[16];
    uint8_t numbers[8];
    EXPECT_EQ(DrawObjHandlePoints(line, xy, numbers), 2);
    Tool(kToolRectangle);
    Drag(At(0, 60), At(80, 100));
    EXPECT_EQ(DrawObjHandlePoints(Objects().back(), xy, numbers), 8);
    int16_t flat[4] = {0, 0, 50, 0};
    EXPECT_EQ(BoxHandles(flat, xy, numbers), 3);
    EXPECT_EQ(numbers[0], 1);
    EXPECT_EQ(numbers[1], 2);
    EXPECT_EQ(numbers[2], 3);
}

TEST_F(SelectTest, TheCursorSaysWhatAPressWouldDo) {
    Box(0, 0, 60, 40);
    Tool(kToolButton);
    Drag(At(0, 100), At(80, 140));
    Deselect();
    Tool(kToolTextBlock);
    Drag(At(150, 0), At(250, 80));
    Deselect();
    struct Case {
        int dx, dy, cursor;
    };
    const Case cases[] = {{30, 20, kCursorOverObject}, {40, 120, kCursorOverButton},
                          {200, 40, kCursorTextBlock}};
    for (const Case& c : cases) {
        Move(At(c.dx, c.dy));
        Settle();
        EXPECT_EQ(GetCursor(), LayerCursorHandle(c.cursor)) << c.dx << "," << c.dy;
    }
    // A tool pending shows its own cursor over the cells.
    Tool(kToolRectangle);
    Move(far_);
    Settle();
    EXPECT_EQ(GetCursor(), LayerCursorHandle(kCursorShapeTool));
    DrawToolCancel();
}

TEST_F(SelectTest, EveryCursorOfTheLayerIsInTheResourceLibrary) {
    HMODULE lib = GetModuleHandle("QZWHEAP.DLL");
    ASSERT_NE(lib, 0);
    for (int id : {26, 29, 32, 33, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 56, 57, 58, 59, 60, 61})
        EXPECT_NE(LoadCursor(lib, MAKEINTRESOURCE(id)), 0) << id;
}

TEST_F(SelectTest, HandlesAreDrawnOverTheSelectedShapes) {
    Box(0, 0, 90, 50);
    Tool(kToolEllipse);
    Drag(At(120, 0), At(200, 60));
    Tool(kToolLine);
    Drag(At(0, 90), At(120, 130));
    Key(VK_SHIFT, true);
    Click(At(45, 25));
    Click(At(160, 30));
    Key(VK_SHIFT, false);
    Settle();
    EXPECT_EQ(Selected(), 3);
    // Each handle is a 5 x 5 inverted square: the box's top-left one sits
    // on the grid's white.
    POINT corner = Screen(At(0, 0));
    RECT mark{corner.x - 2, corner.y - 2, corner.x + 3, corner.y + 3};
    EXPECT_GE(HeadlessCountPixels(mark, 0x000000), 12);
    Shot("drawlayer_handles.png");
    // Deselecting takes them away again.
    EXPECT_EQ(DrawSelectionCommand(201), 0);
    Settle();
    EXPECT_LT(HeadlessCountPixels(mark, 0x000000), 12);
}

// The pointing mode keeps the selection across a command that moves the
// cell pointer.
TEST_F(SelectTest, PointingModeGivesTheSelectionBackAtTheOutermostEnd) {
    DrawObject* box = Box(0, 0, 60, 40);
    Click(At(30, 20));
    ASSERT_TRUE(IsSelected(box));
    EXPECT_EQ(IMPLAYERPOINT(1), 0);
    EXPECT_EQ(IMPLAYERPOINT(1), 0);
    box->state &= static_cast<uint8_t>(~1);
    IMPLAYERPOINT(0);
    EXPECT_FALSE(IsSelected(box)) << "the inner end leaves the marks in place";
    EXPECT_NE(box->state & 0x40, 0);
    IMPLAYERPOINT(0);
    EXPECT_TRUE(IsSelected(box));
    EXPECT_EQ(box->state & 0x40, 0);
    // The exported clear drops the marks without selecting again.
    IMPLAYERPOINT(1);
    box->state &= static_cast<uint8_t>(~1);
    IMPLAYERCLEARPOINT();
    EXPECT_FALSE(IsSelected(box));
    EXPECT_EQ(box->state & 0x40, 0);
    EXPECT_EQ(LayerPointDepth(), 0);
    IMPLAYERCLEARPOINT();
    EXPECT_EQ(LayerPointDepth(), 0) << "an end without a begin does nothing";
}

TEST_F(SelectTest, TheLayersWindowsAreMadeAtTheStartHiddenInTheirBases) {
    HWND edit = LayerEditWindow();
    ASSERT_TRUE(IsWindow(edit));
    ASSERT_TRUE(IsWindow(LayerButtonWindow()));
    char name[32] = {};
    GetClassName(edit, name, sizeof name);
    EXPECT_STREQ(name, "QzrWLayerEdit");
    GetClassName(LayerButtonWindow(), name, sizeof name);
    EXPECT_STREQ(name, "QzrWLayerButton");
    GetClassName(LayerEditBase(), name, sizeof name);
    EXPECT_STREQ(name, "QzrWLayerBase");
    EXPECT_EQ(GetParent(edit), LayerEditBase());
    EXPECT_FALSE(IsWindowVisible(LayerEditBase())) << "hidden until a text block is edited";
}

TEST_F(SelectTest, ASpaceTypedInsideATextBlockWrapsItAgainWithTheCaretKept) {
    HWND edit = LayerEditWindow();
    ASSERT_TRUE(IsWindow(edit));
    SetWindowText(edit, "one two three");
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(4, 4));
    SendMessage(edit, WM_CHAR, ' ', 0);
    char text[64] = {};
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "one  two three");
    DWORD sel = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
    EXPECT_EQ(LOWORD(sel), 5);
    EXPECT_EQ(HIWORD(sel), 5);
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(14, 14));
    SendMessage(edit, WM_CHAR, ' ', 0);
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "one  two three ");
    SetWindowText(edit, "");
}

TEST_F(SelectTest, TheDragDelayComesFromWinIni) {
    WriteProfileString("windows", "DragScrollDelay", "120");
    DragScrollDelayRead();
    EXPECT_EQ(DragScrollDelay(), 120);
    WriteProfileString("windows", "DragScrollDelay", nullptr);
    DragScrollDelayRead();
    EXPECT_EQ(DragScrollDelay(), 50);
}

}  // namespace
