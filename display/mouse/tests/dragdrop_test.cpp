// Cells dragged by the border of the selection, as a user drags them on
// the screen: the release moves them (Ctrl at the release copies them),
// formulas that point at moved cells follow them and copied formulas are
// re-based, one undo takes the drop back, Escape puts the cells down where
// they were, the settings turn the drag off or ask before cells are
// overwritten, and the cursor over the border says what a press will do.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app/config.h"
#include "display/mouse/dragdrop.h"
#include "display/paint/panepaint.h"
#include "display/select/selection.h"
#include "display/state/hooks.h"
#include "display/views.h"
#include "files/tests/workbook_fixture.h"
#include "platform/kernel/module.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "testsupport/model_fixture.h"
#include "testsupport/sheet_fixture.h"

namespace {

std::vector<std::string> g_recorded;

int RecordLine(const char* format, int merge, ...) {
    va_list args;
    va_start(args, merge);
    std::string line = format;
    int keyword = va_arg(args, int);
    line += " " + std::to_string(keyword);
    va_end(args);
    g_recorded.push_back(line);
    return 0;
}

class DragDropTest : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A1..A2 hold numbers, B1 a formula on A1 and C1 one on B1; A4
        // holds what a copied B1 would point at.
        testsupport::Enter("A1", "10");
        testsupport::Enter("A2", "20");
        testsupport::Enter("B1", "+A1*2");
        testsupport::Enter("C1", "+B1+1");
        testsupport::Enter("A4", "5");
        Settle();
        hooks_ = DisplayHooksGet();
        DisplayHooks recording = hooks_;
        recording.macroLine = RecordLine;
        DisplayHooksSet(recording);
        g_recorded.clear();
        UserClearMessageBoxes();
    }
    void TearDown() override {
        if (DragDropActive()) DragDropAbandon();
        DisplayHooksSet(hooks_);
        SetConfig("DRAGDROP", 1);
        SetConfig("DRAGDROPPROMPT", 1);
        UserAnswerMessageBoxes({});
        SheetWindowTest::TearDown();
    }
    static void SetConfig(const char* key, int value) {
        int row = CfgRowFind(key);
        ASSERT_GE(row, 0) << key;
        CfgValues.ints[row] = value;
    }
    static std::string At(const char* cell) { return wstest::CellText(testsupport::CellAt(cell)); }

    // A point of the sheet area inside a cell's rectangle, `dx` pixels from
    // its left edge (negative: from its right edge) and half way down, or
    // `dy` from its bottom edge when given.
    POINT InCell(int column, int row, int dx, int dy = 0) {
        PaneLayout l = Layout();
        RECT c{0, 0, 0, 0};
        EXPECT_TRUE(PaneCellRect(l, column, row, &c));
        int x = dx >= 0 ? c.left + dx : c.right + dx;
        int y = dy == 0 ? (c.top + c.bottom) / 2 : c.bottom + dy;
        return POINT{x, y};
    }
    // The left edge band of a cell: two pixels inside its left grid line.
    POINT LeftBorder(int column, int row) { return InCell(column, row, 2); }
    POINT Middle(int column, int row) {
        PaneLayout l = Layout();
        RECT c{0, 0, 0, 0};
        EXPECT_TRUE(PaneCellRect(l, column, row, &c));
        return POINT{(c.left + c.right) / 2, (c.top + c.bottom) / 2};
    }
    POINT Screen(POINT p) {
        ClientToScreen(area_, &p);
        return p;
    }
    void Move(POINT p) {
        POINT s = Screen(p);
        HeadlessPostMouseMove(s.x, s.y);
        Settle();
    }
    void Button(POINT p, bool down) {
        POINT s = Screen(p);
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, down, s.x, s.y);
        Settle();
    }
    static void Key(uint16_t vk, bool down) {
        HeadlessPostKey(vk, down);
        Settle();
    }
    // Press on from, move to to in a few steps, release there (with Ctrl
    // held at the release when copy).
    void Drag(POINT from, POINT to, bool copy = false, const char* shot = nullptr) {
        Move(from);
        Button(from, true);
        for (int i = 1; i <= 3; ++i) Move(POINT{from.x + (to.x - from.x) * i / 3, from.y + (to.y - from.y) * i / 3});
        if (shot) Shot(shot);
        if (copy) Key(VK_CONTROL, true);
        Button(to, false);
        if (copy) Key(VK_CONTROL, false);
    }
    void Undo() {
        Key(VK_CONTROL, true);
        HeadlessPostKey('Z', true);
        HeadlessPostKey('Z', false);
        Settle();
        Key(VK_CONTROL, false);
    }
    // Selects a block by dragging over its cells.
    void Select(int c0, int r0, int c1, int r1) {
        Button(Middle(c0, r0), true);
        Move(Middle(c1, r1));
        Button(Middle(c1, r1), false);
    }
    static void Shot(const char* name) {
        const char* keep = std::getenv("CALCORA_KEEP_TEST_HOME");
        const char* dir = std::getenv("TMPDIR");
        if (keep == nullptr || dir == nullptr) return;
        EXPECT_TRUE(HeadlessWritePng((std::string(dir) + "/" + name).c_str()));
    }
    static bool Selected(const char* start, const char* end) {
        RangeRecord r{};
        if (SelListCount() != 1 || !SelListCurrent(&r, true)) return false;
        return r.start == testsupport::CellAt(start) && r.end == testsupport::CellAt(end);
    }

    DisplayHooks hooks_;
};

TEST_F(DragDropTest, ABlockDraggedByItsBorderMovesWithItsFormulasAndOneUndoPutsItBack) {
    Select(0, 0, 1, 1);   // A1..B2
    ASSERT_TRUE(Selected("A1", "B2"));
    // Picked up by A1's left edge, dropped with that edge on D5.
    Drag(LeftBorder(0, 0), LeftBorder(3, 4), false, "dragdrop-outline.png");
    EXPECT_EQ(At("A1"), "");
    EXPECT_EQ(At("B1"), "");
    EXPECT_EQ(At("D5"), "N10");
    EXPECT_EQ(At("D6"), "N20");
    EXPECT_EQ(At("E5"), "F+D5*2=20") << "the moved formula keeps pointing at the moved cell";
    EXPECT_EQ(At("C1"), "F+E5+1=21") << "a formula outside follows the cell it points at";
    EXPECT_TRUE(Selected("D5", "E6")) << "the selection goes with the cells";
    EXPECT_EQ(CellPointerGet(), testsupport::CellAt("E6")) << "the pointer keeps its place in the block";
    ASSERT_EQ(g_recorded.size(), 1u);
    EXPECT_EQ(g_recorded[0], "{%m %r;%r} 3731");
    Shot("dragdrop-moved.png");

    Undo();
    EXPECT_EQ(At("A1"), "N10");
    EXPECT_EQ(At("A2"), "N20");
    EXPECT_EQ(At("B1"), "F+A1*2=20");
    EXPECT_EQ(At("C1"), "F+B1+1=21");
    EXPECT_EQ(At("D5"), "");
    EXPECT_EQ(At("E5"), "");
}

TEST_F(DragDropTest, CtrlAtTheReleaseCopiesAndTheCopiedFormulaIsReBased) {
    // Nothing selected: the pointer's own cell is what the border holds.
    Button(Middle(1, 0), true);
    Button(Middle(1, 0), false);
    ASSERT_EQ(CellPointerGet(), testsupport::CellAt("B1"));
    ASSERT_EQ(SelListCount(), 0);
    Drag(LeftBorder(1, 0), LeftBorder(1, 3), true);
    EXPECT_EQ(At("B1"), "F+A1*2=20") << "the source stays";
    EXPECT_EQ(At("B4"), "F+A4*2=10") << "the copy points at its own row";
    EXPECT_EQ(CellPointerGet(), testsupport::CellAt("B4"));
    EXPECT_EQ(SelListCount(), 0) << "a single cell dragged leaves no selection behind";
    ASSERT_EQ(g_recorded.size(), 1u);
    EXPECT_EQ(g_recorded[0], "{%m %r;%r} 3730");
    Undo();
    EXPECT_EQ(At("B4"), "");
    EXPECT_EQ(At("B1"), "F+A1*2=20");
}

TEST_F(DragDropTest, EscapeWhileTheCellsAreHeldPutsThemDownWhereTheyWere) {
    Select(0, 0, 0, 1);   // A1..A2
    Move(LeftBorder(0, 0));
    Button(LeftBorder(0, 0), true);
    ASSERT_TRUE(DragDropActive());
    Move(LeftBorder(3, 3));
    EXPECT_EQ(DragDropTarget().start, testsupport::CellAt("D4")) << "the outline follows the mouse";
    Key(VK_ESCAPE, true);
    Key(VK_ESCAPE, false);
    EXPECT_FALSE(DragDropActive());
    Button(LeftBorder(3, 3), false);
    EXPECT_EQ(At("A1"), "N10");
    EXPECT_EQ(At("D4"), "");
    EXPECT_TRUE(Selected("A1", "A2"));
    EXPECT_TRUE(g_recorded.empty());
    Shot("dragdrop-escaped.png");
}

TEST_F(DragDropTest, ADropOnCellsThatHoldSomethingAsksFirstWhenTheSettingSaysSo) {
    struct Case {
        const char* name;
        int prompt;
        std::vector<UINT> answer;
        bool asked;
        bool moved;
    } cases[] = {
        {"asked, OK", 1, {VK_RETURN}, true, true},
        {"asked, Cancel", 1, {VK_ESCAPE}, true, false},
        {"not asked", 0, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Enter("A1", "10");
        testsupport::Enter("A4", "5");
        Settle();
        SetConfig("DRAGDROPPROMPT", c.prompt);
        UserClearMessageBoxes();
        UserAnswerMessageBoxes(c.answer);
        // A1 alone, onto A4, which holds 5.
        Button(Middle(0, 0), true);
        Button(Middle(0, 0), false);
        Drag(LeftBorder(0, 0), LeftBorder(0, 3));
        EXPECT_EQ(UserMessageBoxes().empty(), !c.asked);
        if (c.asked && !UserMessageBoxes().empty()) {
            EXPECT_NE(UserMessageBoxes()[0].text.find("overskrevet"), std::string::npos) << UserMessageBoxes()[0].text;
        }
        EXPECT_EQ(At("A4"), c.moved ? "N10" : "N5");
        EXPECT_EQ(At("A1"), c.moved ? "" : "N10");
    }
    // Onto empty cells nothing is asked.
    SetConfig("DRAGDROPPROMPT", 1);
    UserClearMessageBoxes();
    testsupport::Enter("A1", "10");
    Settle();
    Button(Middle(0, 0), true);
    Button(Middle(0, 0), false);
    Drag(LeftBorder(0, 0), LeftBorder(5, 9));
    EXPECT_TRUE(UserMessageBoxes().empty());
    EXPECT_EQ(At("F10"), "N10");
}

TEST_F(DragDropTest, WithDragAndDropOffAPressOnTheBorderSelectsAsAnyPress) {
    SetConfig("DRAGDROP", 0);
    Select(0, 0, 0, 1);
    Drag(LeftBorder(0, 0), LeftBorder(3, 3));
    EXPECT_EQ(At("A1"), "N10");
    EXPECT_EQ(At("D4"), "");
    EXPECT_TRUE(Selected("A1", "D4")) << "the press started a new selection";
}

TEST_F(DragDropTest, TheBorderTakesAPressOnlyInTheThreePixelsInsideEachEdge) {
    Select(1, 1, 2, 2);   // B2..C3
    PaneGeometry g = PaneGeometryCurrent();
    RECT rc{0, 0, 0, 0};
    ASSERT_TRUE(PaneRangeRect(g, testsupport::CellAt("B2"), testsupport::CellAt("C3"), &rc));
    int midX = (rc.left + rc.right) / 2, midY = (rc.top + rc.bottom) / 2;
    const struct {
        int x, y;
        BorderHit hit;
    } cases[] = {
        {rc.left, midY, BorderHit::kNone},  // the grid line itself
        {rc.left + 1, midY, BorderHit::kBorder},
        {rc.left + 3, midY, BorderHit::kBorder},
        {rc.left + 4, midY, BorderHit::kNone},
        {midX, rc.top + 3, BorderHit::kBorder},
        {midX, rc.top + 4, BorderHit::kNone},
        {rc.right - 3, midY, BorderHit::kBorder},
        {rc.right - 4, midY, BorderHit::kNone},
        {rc.right, midY, BorderHit::kNone},
        {midX, rc.bottom - 1, BorderHit::kBorder},
        {midX, rc.bottom - 4, BorderHit::kNone},
        {rc.left - 2, midY, BorderHit::kNone},  // outside, in B's left neighbour
        {rc.right - 1, rc.bottom - 1, BorderHit::kCornerHandle},
        {rc.right - 2, midY + 2, BorderHit::kBorder},  // right edge, upper half of the last row
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SelBorderHit(g, c.x, c.y, nullptr), c.hit) << c.x - rc.left << "," << c.y - rc.top;
    }
    // Several ranges offer no border.
    SelListAppend(RangeMake(testsupport::CellAt("E5"), testsupport::CellAt("E6")));
    EXPECT_EQ(SelBorderHit(g, rc.left + 1, midY, nullptr), BorderHit::kNone);
    // Whole columns have no top edge in the pane, the whole sheet no border.
    SelListClear();
    SelListAppend(RangeMake(testsupport::CellAt("B1"), AddrMake(2, kMaxRow, 0)));
    RECT cols{0, 0, 0, 0};
    ASSERT_TRUE(PaneRangeRect(g, testsupport::CellAt("B1"), AddrMake(2, kMaxRow, 0), &cols));
    EXPECT_EQ(SelBorderHit(g, cols.left + 1, midY, nullptr), BorderHit::kBorder);
    EXPECT_EQ(SelBorderHit(g, midX, cols.top + 1, nullptr), BorderHit::kNone);
    EXPECT_EQ(SelBorderHit(g, cols.right - 1, cols.bottom - 1, nullptr), BorderHit::kBorder)
        << "the pane's edge is no corner of columns running on below it";
    SelListClear();
    SelListAppend(RangeMake(AddrMake(0, 0, 0), AddrMake(kMaxColumn, kMaxRow, 0)));
    EXPECT_EQ(SelBorderHit(g, cols.left + 1, midY, nullptr), BorderHit::kNone);
}

// The resource library's cursor of an id (0 when it has none).
HCURSOR LibraryCursor(int id) {
    HMODULE lib = GetModuleHandle("QZWHEAP.DLL");
    return lib ? LoadCursor(lib, MAKEINTRESOURCE(id)) : 0;
}

TEST_F(DragDropTest, EveryDragCursorIsADrawnImageOfTheResourceLibraryAndNoTwoLookAlike) {
    struct Case {
        int id;
        DragCursor which;
    };
    const Case cases[] = {{28, DragCursor::kMove},     {51, DragCursor::kCopy},     {54, DragCursor::kCopyShift},
                          {49, DragCursor::kCorner},   {36, DragCursor::kDragging}, {35, DragCursor::kDraggingCopy}};
    std::vector<std::vector<uint32_t>> seen;
    for (const Case& c : cases) {
        HCURSOR h = LibraryCursor(c.id);
        ASSERT_NE(h, 0) << "cursor " << c.id << " is missing from the library";
        EXPECT_EQ(DragDropCursor(c.which), h) << "cursor " << c.id << ": the drag falls back to a system shape";
        SetCursor(h);
        ASSERT_EQ(HeadlessCursorShape(), HEADLESS_CURSOR_IMAGE) << c.id;
        const ScreenCursorImage& img = HeadlessCursorImage();
        EXPECT_EQ(img.width, 32) << c.id;
        EXPECT_EQ(img.height, 32) << c.id;
        // The hot spot is ink, so the pixel that points can be seen.
        ASSERT_EQ(img.pixels.size(), 32u * 32u);
        EXPECT_EQ(img.pixels[static_cast<size_t>(img.hotY * 32 + img.hotX)] >> 24, 0xFFu) << c.id;
        for (const auto& other : seen) EXPECT_NE(img.pixels, other) << "cursor " << c.id << " looks like another";
        seen.push_back(img.pixels);
    }
}

TEST_F(DragDropTest, TheCursorOverTheBorderSaysWhatAPressWillDo) {
    Select(1, 1, 2, 2);   // B2..C3
    POINT plain = Middle(1, 1);
    POINT corner = InCell(2, 2, -1, -1);
    POINT border = LeftBorder(1, 2);
    Move(plain);
    HCURSOR cellCursor = GetCursor();
    struct Case {
        POINT at;
        bool ctrl, shift;
        int id;
    };
    const Case cases[] = {{border, false, false, 28},
                          {POINT{border.x, border.y + 1}, true, false, 51},
                          {POINT{border.x, border.y + 2}, true, true, 54},
                          {corner, false, false, 49}};
    for (const Case& c : cases) {
        if (c.ctrl) Key(VK_CONTROL, true);
        if (c.shift) Key(VK_SHIFT, true);
        Move(c.at);
        EXPECT_EQ(GetCursor(), LibraryCursor(c.id)) << "cursor " << c.id;
        EXPECT_EQ(HeadlessCursorShape(), HEADLESS_CURSOR_IMAGE) << "cursor " << c.id;
        if (c.shift) Key(VK_SHIFT, false);
        if (c.ctrl) Key(VK_CONTROL, false);
        Move(plain);
    }
    EXPECT_EQ(GetCursor(), cellCursor);
    SetConfig("DRAGDROP", 0);
    Move(POINT{border.x, border.y + 2});
    EXPECT_EQ(GetCursor(), cellCursor) << "drag and drop off: the border is a cell like any";
}

TEST_F(DragDropTest, WhileTheCellsAreHeldTheDragCursorShowsAndCtrlTurnsItIntoTheCopyOne) {
    Select(1, 1, 2, 2);   // B2..C3
    POINT border = LeftBorder(1, 2);
    Move(border);
    Button(border, true);
    ASSERT_TRUE(DragDropActive());
    Move(Middle(4, 4));
    EXPECT_EQ(GetCursor(), LibraryCursor(36));
    Shot("dragdrop-cursor-held.png");
    Key(VK_CONTROL, true);
    Move(Middle(4, 5));
    EXPECT_EQ(GetCursor(), LibraryCursor(35));
    Key(VK_CONTROL, false);
    Move(Middle(4, 4));
    EXPECT_EQ(GetCursor(), LibraryCursor(36));
    Button(Middle(4, 4), false);
    EXPECT_NE(GetCursor(), LibraryCursor(36)) << "the drop puts the drag cursor away";
}

TEST_F(DragDropTest, TheCornerHandleDragsTheSelectionsFarCorner) {
    Select(1, 1, 2, 2);   // B2..C3
    POINT corner = InCell(2, 2, -1, -1);
    Move(corner);
    Button(corner, true);
    EXPECT_FALSE(DragDropActive()) << "the corner does not pick the cells up";
    Move(Middle(4, 5));
    Button(Middle(4, 5), false);
    EXPECT_TRUE(Selected("B2", "E6")) << "the selection grew from its first cell";
    EXPECT_EQ(At("A1"), "N10");
    Shot("dragdrop-corner.png");
}

TEST_F(DragDropTest, ABlockKeepsItsShapeAtTheSheetsEdgeAndMayLandOverItself) {
    // Held by its bottom row and dragged up to row 1, A1..A2 stays inside
    // the sheet.
    Select(0, 0, 0, 1);   // A1..A2
    Drag(InCell(0, 1, 2), InCell(3, 0, 2));
    EXPECT_EQ(At("D1"), "N10");
    EXPECT_EQ(At("D2"), "N20");
    // One row down, over its own second cell: nothing is lost.
    Drag(InCell(3, 0, 2), InCell(3, 1, 2));
    EXPECT_EQ(At("D1"), "");
    EXPECT_EQ(At("D2"), "N10");
    EXPECT_EQ(At("D3"), "N20");
    EXPECT_TRUE(UserMessageBoxes().empty()) << "cells the block leaves are not overwritten ones";
}

TEST_F(DragDropTest, WholeColumnsMoveAsColumnsAndCloseUpBehindThem) {
    // Columns A and B selected by their letters.
    PaneLayout l = Layout();
    int lettersY = (l.pane.top + l.cells.top) / 2;
    auto letter = [&](int column) { return POINT{l.colX[column] + l.colWidth[column] / 2, lettersY}; };
    Button(letter(0), true);
    Move(letter(1));
    Button(letter(1), false);
    ASSERT_TRUE(Selected("A1", "B8192"));
    EXPECT_EQ(g_recorded.size(), 1u);
    if (!g_recorded.empty()) {
        EXPECT_EQ(g_recorded[0], "{%m %r;%r} 3797") << "the columns selected by their letters are recorded";
    }
    g_recorded.clear();
    Drag(LeftBorder(0, 2), LeftBorder(3, 2));
    // Room made at D, A..B moved there, A..B taken out: C comes first.
    EXPECT_EQ(At("A1"), "F+C1+1=21");
    EXPECT_EQ(At("B1"), "N10");
    EXPECT_EQ(At("B4"), "N5");
    EXPECT_EQ(At("C1"), "F+B1*2=20");
    EXPECT_TRUE(Selected("B1", "C8192"));
    ASSERT_EQ(g_recorded.size(), 3u);
    EXPECT_EQ(g_recorded[0], "{%m %r} 3877");
    EXPECT_EQ(g_recorded[1], "{%m %r;%r} 3731");
    EXPECT_EQ(g_recorded[2], "{%m %r} 3982");
    EXPECT_TRUE(UserMessageBoxes().empty()) << "nothing is overwritten in the room made";
    Shot("dragdrop-columns.png");

    Undo();
    EXPECT_EQ(At("A1"), "N10");
    EXPECT_EQ(At("B1"), "F+A1*2=20");
    EXPECT_EQ(At("C1"), "F+B1+1=21");
    EXPECT_EQ(At("D1"), "");

    // Dropped one column on, over themselves: refused, nothing changes.
    Button(letter(0), true);
    Move(letter(1));
    Button(letter(1), false);
    g_recorded.clear();
    // The refusal's message waits in its box: closed as soon as it is idle.
    UserModalIdleHook previous = UserSetModalIdleHook([](HWND) { HeadlessPressKey(VK_ESCAPE); });
    Drag(LeftBorder(0, 2), LeftBorder(1, 2));
    UserSetModalIdleHook(previous);
    EXPECT_EQ(At("A1"), "N10");
    EXPECT_EQ(At("B1"), "F+A1*2=20");
    EXPECT_TRUE(g_recorded.empty());
    EXPECT_TRUE(Selected("A1", "B8192")) << "a refused drop leaves the selection";
}

TEST_F(DragDropTest, HeldBelowThePaneTheSheetScrollsAndTheCellsLandOutOfTheFirstView) {
    PaneLayout l = Layout();
    int lastShown = l.rows.back();
    Button(Middle(0, 0), true);
    Button(Middle(0, 0), false);
    POINT from = LeftBorder(0, 0);
    POINT below{from.x, l.cells.bottom + 10};
    Move(from);
    Button(from, true);
    Move(below);
    for (int i = 0; i < 12; ++i) {
        HeadlessAdvanceTime(60);
        Settle();
    }
    Shot("dragdrop-scrolled.png");
    ASSERT_TRUE(DragDropActive());
    int row = AddrRow(DragDropTarget().start);
    EXPECT_GT(row, lastShown) << "the pane did not scroll on";
    Button(below, false);
    EXPECT_EQ(At("A1"), "");
    EXPECT_EQ(wstest::CellText(AddrMake(0, static_cast<uint32_t>(row), 0)), "N10");
    EXPECT_EQ(AddrRow(CellPointerGet()), row);
}

}  // namespace
