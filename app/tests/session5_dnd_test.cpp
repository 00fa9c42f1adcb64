// Cells dragged from one file into another, as a user does with two files
// side by side (Vindu > Side ved side): the block is picked up by the left
// edge of its selection in one window, the outline follows the mouse into
// the other window, and the release puts the cells there. A move leaves the
// first file's cells empty, a copy (Ctrl at the release) leaves them; the
// copied formula is re-based into its new file, and what pointed at the
// moved cells from outside stays where it was. The window the cells land
// in is the one worked in afterwards; Ctrl+Z takes the whole drop back in
// both files. Cells that hold something are asked about first, and a
// sealed file refuses the drop with a message.
#include "app/tests/session_steps.h"

#include "core/app/config.h"
#include "display/mouse/dragdrop.h"
#include "display/select/selection.h"
#include "frame/modes/status.h"
#include "platform/screen/testapi.h"

namespace {

struct FileDrag : SessionSteps {
    SheetWindowRecord* first = nullptr;
    SheetWindowRecord* second = nullptr;
    FileId firstFile = -1;
    FileId secondFile = -1;

    void SetUp() override {
        SessionSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SetConfig("DRAGDROPPROMPT", 1);
    }
    // The first file holds 10 and 20 in A1..A2, their sum in A3 and, in
    // B1, a formula on A1; the second file is new and empty. The two
    // windows are tiled side by side and the first is the active one.
    void TwoFilesSideBySide() {
        Entry("10", VK_DOWN);
        Entry("20", VK_DOWN);
        Entry("+A1+A2");
        GoTo("B1");
        Entry("+A1*2");
        Press(VK_HOME);
        first = WindowCurrent();
        firstFile = FileCurrent();
        NewFile();
        second = WindowCurrent();
        secondFile = FileCurrent();
        ASSERT_NE(first, second);
        ASSERT_NE(firstFile, secondFile);
        PickById('I', 679);   // Vindu > Side ved side
        Ctrl(VK_F6);
        ASSERT_EQ(WindowCurrent(), first);
    }
    // A cell of a file as the fixtures spell it, "" when empty.
    static std::string In(FileId file, const char* cell) {
        CellAddr a = testsupport::CellAt(cell);
        auto cells = wstest::Cells(file);
        auto it = cells.find("0:" + std::to_string(AddrColumn(a)) + ":" + std::to_string(AddrRow(a)));
        return it == cells.end() ? "" : it->second;
    }
    // A1..A3 of the first window selected with the keys, pressed on A1's
    // left edge and moved in steps to the same place in a cell of the
    // second window; the button is still held.
    void PickUpAndCarry(const char* to) {
        if (WindowCurrent() != first) Ctrl(VK_F6);
        ASSERT_EQ(WindowCurrent(), first);
        GoTo("A1");
        Shift(VK_DOWN);
        Shift(VK_DOWN);
        ASSERT_NO_FATAL_FAILURE(Carry(LeftEdge(first, "A1"), LeftEdge(second, to)));
    }
    // Pressed on a point of a border and moved in steps to another; the
    // button is still held.
    void Carry(POINT from, POINT dest) {
        // A press soon after the last one at the same place would be a
        // double-click; a user takes longer between two drags.
        main.AdvanceTime(1000, 250);
        Move(from);
        Button(from, true);
        ASSERT_TRUE(DragDropActive());
        for (int i = 1; i <= 4; ++i) {
            Move(POINT{from.x + (dest.x - from.x) * i / 4, from.y + (dest.y - from.y) * i / 4});
        }
    }
    static RangeRecord Selection() {
        RangeRecord r{};
        if (SelListCount() != 1 || !SelListCurrent(&r, true)) return RangeRecord{};
        return r;
    }
    // Where a cell is: its file, column and row.
    static std::string Where(CellAddr a) {
        return std::to_string(FileOfSheet(static_cast<int>(AddrSheet(a)))) + ":" + std::to_string(AddrColumn(a)) +
               ":" + std::to_string(AddrRow(a));
    }
    // A cell of the second file as Where writes it.
    std::string InSecond(const char* cell) const {
        CellAddr a = testsupport::CellAt(cell);
        return Where(AddrMake(AddrColumn(a), AddrRow(a), static_cast<uint32_t>(FileFirstSheet(secondFile))));
    }
};

TEST_F(FileDrag, MovedAndCopiedIntoTheOtherFileAndTakenBack) {
    ASSERT_NO_FATAL_FAILURE(TwoFilesSideBySide());
    const auto firstBefore = wstest::Cells(firstFile);
    const auto secondBefore = wstest::Cells(secondFile);

    // Held over the second window, the outline is on its sheet.
    ASSERT_NO_FATAL_FAILURE(PickUpAndCarry("B2"));
    EXPECT_EQ(FileOfSheet(static_cast<int>(AddrSheet(DragDropTarget().start))), secondFile);
    EXPECT_EQ(Where(DragDropTarget().start), InSecond("B2"));
    Shot("session5_dnd_carried.png");
    Button(LeftEdge(second, "B2"), false);
    EXPECT_EQ(Page(), 0) << "nothing is overwritten, so nothing is asked: " << ErrorBoxText();
    EXPECT_FALSE(DragDropActive());

    EXPECT_EQ(In(secondFile, "B2"), "N10");
    EXPECT_EQ(In(secondFile, "B3"), "N20");
    EXPECT_EQ(In(secondFile, "B4"), "F+B2+B3=30") << "the formula reads its own new neighbours";
    EXPECT_EQ(In(firstFile, "A1"), "");
    EXPECT_EQ(In(firstFile, "A2"), "");
    EXPECT_EQ(In(firstFile, "A3"), "");
    EXPECT_EQ(In(firstFile, "B1"), "F+A1*2=0") << "a formula outside the block stays in its own file";
    EXPECT_EQ(WindowCurrent(), second) << "the window the cells landed in is the active one";
    EXPECT_EQ(FileCurrent(), secondFile);
    EXPECT_EQ(Where(CellPointerGet()), InSecond("B4")) << "the pointer keeps its place in the block";
    EXPECT_EQ(Where(Selection().start), InSecond("B2"));
    EXPECT_EQ(Where(Selection().end), InSecond("B4"));
    Shot("session5_dnd_moved.png");

    Ctrl('Z');
    EXPECT_EQ(wstest::Cells(firstFile), firstBefore) << "the move taken back in the first file";
    EXPECT_EQ(wstest::Cells(secondFile), secondBefore) << "and in the second";
    Shot("session5_dnd_move_undone.png");

    // Copied with Ctrl held at the release: the first file keeps its cells.
    ASSERT_NO_FATAL_FAILURE(PickUpAndCarry("B5"));
    main.KeyDown(VK_CONTROL);
    Button(LeftEdge(second, "B5"), false);
    main.KeyUp(VK_CONTROL);
    EXPECT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(wstest::Cells(firstFile), firstBefore) << "a copy leaves the source as it was";
    EXPECT_EQ(In(secondFile, "B5"), "N10");
    EXPECT_EQ(In(secondFile, "B7"), "F+B5+B6=30");
    EXPECT_EQ(WindowCurrent(), second);
    Shot("session5_dnd_copied.png");
    Ctrl('Z');
    EXPECT_EQ(wstest::Cells(secondFile), secondBefore) << "the copy taken back";
    EXPECT_EQ(wstest::Cells(firstFile), firstBefore);
}

// Held over the other window, the cells' own pane does not scroll on
// toward it; back over their own window the outline comes back there,
// and Escape puts the cells down where they were.
TEST_F(FileDrag, HeldOverTheOtherWindowTheirOwnPaneStaysAndEscapePutsThemBack) {
    ASSERT_NO_FATAL_FAILURE(TwoFilesSideBySide());
    // The second window stands left of the first: its cells are carried
    // right, past its own pane's right edge.
    Ctrl(VK_F6);
    ASSERT_EQ(WindowCurrent(), second);
    Entry("5");
    ASSERT_LT(LeftEdge(second, "A1").x, LeftEdge(first, "A1").x);
    const auto firstBefore = wstest::Cells(firstFile);
    const auto secondBefore = wstest::Cells(secondFile);
    const CellAddr topLeft = ViewPaneTopLeft(second->window, 0);
    POINT from = LeftEdge(second, "A1");
    POINT dest = LeftEdge(first, "B6");
    ASSERT_NO_FATAL_FAILURE(Carry(from, dest));
    main.AdvanceTime(1000, 55);
    EXPECT_EQ(ViewPaneTopLeft(second->window, 0), topLeft) << "the pane the cells came from scrolled";
    EXPECT_EQ(FileOfSheet(static_cast<int>(AddrSheet(DragDropTarget().start))), firstFile);
    Shot("session5_dnd_held_over.png");

    Move(LeftEdge(second, "C5"));
    EXPECT_EQ(Where(DragDropTarget().start), InSecond("C5")) << "the outline is back in the cells' own window";
    Move(dest);
    Press(VK_ESCAPE);
    EXPECT_FALSE(DragDropActive());
    Button(dest, false);
    EXPECT_EQ(wstest::Cells(firstFile), firstBefore);
    EXPECT_EQ(wstest::Cells(secondFile), secondBefore);
    EXPECT_EQ(WindowCurrent(), second) << "nothing was dropped: the window stays the active one";
}

// The pointer's own cell, with nothing selected, is dragged alone: it
// lands with the pointer on it and no selection, whatever the other
// window had selected.
TEST_F(FileDrag, ThePointersCellAloneLandsWithoutASelection) {
    ASSERT_NO_FATAL_FAILURE(TwoFilesSideBySide());
    Ctrl(VK_F6);
    Shift(VK_DOWN);
    ASSERT_EQ(SelListCount(), 1);
    Ctrl(VK_F6);
    GoTo("B1");
    ASSERT_EQ(SelListCount(), 0);
    POINT from = LeftEdge(first, "B1");
    POINT dest = LeftEdge(second, "C5");
    ASSERT_NO_FATAL_FAILURE(Carry(from, dest));
    Button(dest, false);
    EXPECT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(In(firstFile, "B1"), "");
    EXPECT_EQ(In(secondFile, "C5"), "F+B5*2=0") << "the formula re-based where it landed";
    EXPECT_EQ(WindowCurrent(), second);
    EXPECT_EQ(SelListCount(), 0) << "the other window's old selection is gone";
    EXPECT_EQ(Where(CellPointerGet()), InSecond("C5"));
    Shot("session5_dnd_one_cell.png");
}

TEST_F(FileDrag, FilledCellsAreAskedAboutAndASealedFileRefuses) {
    ASSERT_NO_FATAL_FAILURE(TwoFilesSideBySide());
    Ctrl(VK_F6);
    GoTo("A2");
    Entry("99");
    Press(VK_HOME);
    const auto firstBefore = wstest::Cells(firstFile);
    const auto secondBefore = wstest::Cells(secondFile);

    // Dropped on the same places in the second file, its A2 would be
    // overwritten (the places the moved cells leave are another file's):
    // the user is asked, and Cancel puts nothing down in either file.
    ASSERT_NO_FATAL_FAILURE(PickUpAndCarry("A1"));
    Button(LeftEdge(second, "A1"), false);
    ASSERT_NE(Page(), 0) << "A2 would be overwritten: the user is asked";
    Shot("session5_dnd_asked.png");
    Press(VK_ESCAPE);
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(wstest::Cells(firstFile), firstBefore);
    EXPECT_EQ(wstest::Cells(secondFile), secondBefore);

    // OK overwrites.
    ASSERT_NO_FATAL_FAILURE(PickUpAndCarry("A1"));
    Button(LeftEdge(second, "A1"), false);
    ASSERT_NE(Page(), 0);
    Press(VK_RETURN);
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(In(secondFile, "A2"), "N20") << "OK overwrote A2";
    EXPECT_EQ(In(firstFile, "A1"), "");
    Ctrl('Z');
    EXPECT_EQ(wstest::Cells(firstFile), firstBefore);
    EXPECT_EQ(wstest::Cells(secondFile), secondBefore) << "A2 is back with its 99";

    // Sealed, the second file takes nothing: the panel says why and both
    // files stay as they were.
    if (WindowCurrent() != second) Ctrl(VK_F6);
    Pick('F', 'B');
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Beskytt");
    Type("pw");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ASSERT_TRUE(FileIsLocked(secondFile));
    ASSERT_NO_FATAL_FAILURE(PickUpAndCarry("B8"));
    main.KeyDown(VK_CONTROL);
    Button(LeftEdge(second, "B8"), false);
    main.KeyUp(VK_CONTROL);
    Shot("session5_dnd_refused.png");
    EXPECT_EQ(ErrorBoxText(), "Cellen er beskyttet.") << "the refusal waits in its box";
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(wstest::Cells(firstFile), firstBefore);
    EXPECT_EQ(wstest::Cells(secondFile), secondBefore);
}

TEST_F(FileDrag, WholeColumnsMovedIntoTheOtherFileLeaveTheirColumnsEmpty) {
    ASSERT_NO_FATAL_FAILURE(TwoFilesSideBySide());
    Ctrl(VK_F6);
    GoTo("B1");
    Entry("'stays");
    Press(VK_HOME);
    Ctrl(VK_F6);
    const auto firstBefore = wstest::Cells(firstFile);
    const auto secondBefore = wstest::Cells(secondFile);

    // Column A of the first window, selected by its letter.
    PaneGeometry g;
    ASSERT_TRUE(PaneGeometryFor(first, 0, &g));
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    POINT letter{l.colX[0] + l.colWidth[0] / 2, (l.pane.top + l.cells.top) / 2};
    ClientToScreen(first->children->area, &letter);
    main.AdvanceTime(1000, 250);
    main.Click(letter.x, letter.y);
    ASSERT_EQ(AddrRow(Selection().end), kMaxRow);

    POINT from = LeftEdge(first, "A2");
    POINT dest = LeftEdge(second, "B2");
    ASSERT_NO_FATAL_FAILURE(Carry(from, dest));
    Button(dest, false);
    EXPECT_EQ(Page(), 0) << "room is made, nothing is overwritten: " << ErrorBoxText();

    // Room made at B of the second file; its B moved on to C.
    EXPECT_EQ(In(secondFile, "B1"), "N10");
    EXPECT_EQ(In(secondFile, "B3"), "F+B1+B2=30");
    EXPECT_EQ(In(secondFile, "C1"), "L'stays");
    // The first file's column A stays, empty; B did not move left into A.
    EXPECT_EQ(In(firstFile, "A1"), "");
    EXPECT_EQ(In(firstFile, "B1"), "F+A1*2=0");
    EXPECT_EQ(WindowCurrent(), second);
    Shot("session5_dnd_columns.png");
    Ctrl('Z');
    EXPECT_EQ(wstest::Cells(firstFile), firstBefore);
    EXPECT_EQ(wstest::Cells(secondFile), secondBefore);
}

}  // namespace
