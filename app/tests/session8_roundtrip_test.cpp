// An order and a stock list a user keeps in two files side by side (Vindu
// > Side ved side): a block of an order, with a formula on its own cells,
// one on a cell outside it and one on a fixed cell, dragged by the left
// edge of its selection into the stock list, then dragged back to another
// place of the order. Each drop lands whole: the formulas read the cells
// they read before relative to where they landed, a fixed reference keeps
// its place, and Ctrl+Z takes back only the last drop, in both files. A
// copy made with Ctrl at the release and a copy back give the same sums.
#include "app/tests/session_steps.h"

#include "display/mouse/dragdrop.h"

namespace {

struct RoundTrip : SessionSteps {
    SheetWindowRecord* first = nullptr;
    SheetWindowRecord* second = nullptr;
    FileId firstFile = -1;
    FileId secondFile = -1;

    // The order: counts in A1..A2, their total in A3, a price in C1, the
    // total priced in A4 (+A3*$C$1) and the total times a factor beside it
    // in A5 (+A3*C3, a relative reference out of the block).
    void TwoFiles() {
        Entry("3", VK_DOWN);
        Entry("4", VK_DOWN);
        Entry("+A1+A2", VK_DOWN);
        Entry("+A3*$C$1", VK_DOWN);
        Entry("+A3*C3");
        GoTo("C1");
        Entry("25", VK_DOWN);
        Entry("0.5", VK_DOWN);
        Entry("2");
        GoTo("C9");
        Entry("3");   // read by the block once it is dragged back lower down
        Press(VK_HOME);
        first = WindowCurrent();
        firstFile = FileCurrent();
        NewFile();
        second = WindowCurrent();
        secondFile = FileCurrent();
        ASSERT_NE(firstFile, secondFile);
        // The stock list has its own numbers where the order's formulas
        // will look once re-based.
        GoTo("E3");
        Entry("10");   // C1 of the order, seen two columns right and two rows down
        GoTo("E5");
        Entry("7");    // C3 likewise
        Press(VK_HOME);
        PickById('I', 679);   // Vindu > Side ved side
        Ctrl(VK_F6);
        ASSERT_EQ(WindowCurrent(), first);
    }
    static std::string In(FileId file, const std::string& cell) {
        CellAddr a = testsupport::CellAt(cell.c_str());
        auto cells = wstest::Cells(file);
        auto it = cells.find("0:" + std::to_string(AddrColumn(a)) + ":" + std::to_string(AddrRow(a)));
        return it == cells.end() ? "" : it->second;
    }
    static double ValueIn(FileId file, const std::string& cell) {
        std::string s = In(file, cell);
        size_t eq = s.rfind('=');
        std::string v = s.size() > 1 && s[0] == 'F' && eq != std::string::npos ? s.substr(eq + 1) : s.substr(1);
        return std::strtod(v.c_str(), nullptr);
    }
    // The block from a cell down over rows selected with the keys in a
    // window, carried by its left edge to a cell of the other and let go,
    // Ctrl held at the release for a copy.
    void Drag(SheetWindowRecord* from, const char* top, int rows, SheetWindowRecord* to, const char* dest,
              bool copy) {
        for (int i = 0; i < 2 && WindowCurrent() != from; ++i) Ctrl(VK_F6);
        ASSERT_EQ(WindowCurrent(), from);
        GoTo(top);
        for (int i = 1; i < rows; ++i) Shift(VK_DOWN);
        POINT a = LeftEdge(from, top), b = LeftEdge(to, dest);
        main.AdvanceTime(1000, 250);
        Move(a);
        Button(a, true);
        ASSERT_TRUE(DragDropActive());
        for (int i = 1; i <= 4; ++i) Move(POINT{a.x + (b.x - a.x) * i / 4, a.y + (b.y - a.y) * i / 4});
        if (copy) main.KeyDown(VK_CONTROL);
        Button(b, false);
        if (copy) main.KeyUp(VK_CONTROL);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
        ASSERT_FALSE(DragDropActive());
    }
};

TEST_F(RoundTrip, ABlockDraggedThereAndBackReadsItsNeighboursAndUndoesOneDropAtATime) {
    ASSERT_NO_FATAL_FAILURE(TwoFiles());
    const double total = 3 + 4;
    const auto orderBefore = wstest::Cells(firstFile);
    const auto stockBefore = wstest::Cells(secondFile);
    ASSERT_EQ(ValueIn(firstFile, "A4"), total * 25);
    ASSERT_EQ(ValueIn(firstFile, "A5"), total * 2);

    // Moved into the stock list at C3: two columns right, two rows down.
    ASSERT_NO_FATAL_FAILURE(Drag(first, "A1", 5, second, "C3", false));
    EXPECT_EQ(In(firstFile, "A1"), "");
    EXPECT_EQ(In(firstFile, "A5"), "");
    EXPECT_EQ(In(firstFile, "C1"), "N25") << "cells outside the block stay";
    EXPECT_EQ(In(secondFile, "C5"), "F+C3+C4=7");
    EXPECT_EQ(ValueIn(secondFile, "C5"), total);
    // Relative references out of the block read the stock list's cells
    // at the same offset; the fixed one keeps its place, now in the stock
    // list, which holds nothing there.
    EXPECT_EQ(ValueIn(secondFile, "C7"), total * 7) << In(secondFile, "C7");
    EXPECT_EQ(ValueIn(secondFile, "C6"), total * 0) << In(secondFile, "C6");
    Shot("session8_roundtrip_there.png");
    const auto orderThere = wstest::Cells(firstFile);
    const auto stockThere = wstest::Cells(secondFile);

    // Dragged back into the order at A7: two columns left, four rows down
    // of where it lay in the stock list.
    ASSERT_NO_FATAL_FAILURE(Drag(second, "C3", 5, first, "A7", false));
    EXPECT_EQ(In(secondFile, "C3"), "");
    EXPECT_EQ(In(secondFile, "E3"), "N10") << "the stock list's own cells stay";
    EXPECT_EQ(In(firstFile, "A9"), "F+A7+A8=7");
    EXPECT_EQ(ValueIn(firstFile, "A10"), total * 25) << "the fixed reference reads C1 of the order again";
    EXPECT_EQ(ValueIn(firstFile, "A11"), total * 3) << "C9 of the order: " << In(firstFile, "A11");
    Shot("session8_roundtrip_back.png");

    // Ctrl+Z takes back the drop back only, in both files.
    Ctrl('Z');
    EXPECT_EQ(wstest::Cells(firstFile), orderThere);
    EXPECT_EQ(wstest::Cells(secondFile), stockThere);

    // Copies: the order's block into the stock list and the copy back
    // beside the original; the source keeps its cells each time.
    ASSERT_NO_FATAL_FAILURE(Drag(second, "C3", 5, first, "A1", false));
    ASSERT_EQ(wstest::Cells(firstFile), orderBefore) << "dragged home to where it started";
    ASSERT_EQ(wstest::Cells(secondFile), stockBefore);
    ASSERT_NO_FATAL_FAILURE(Drag(first, "A1", 5, second, "C3", true));
    EXPECT_EQ(wstest::Cells(firstFile), orderBefore) << "a copy leaves the order as it was";
    EXPECT_EQ(ValueIn(secondFile, "C7"), total * 7);
    ASSERT_NO_FATAL_FAILURE(Drag(second, "C3", 5, first, "B1", true));
    EXPECT_EQ(In(firstFile, "B3"), "F+B1+B2=7");
    EXPECT_EQ(ValueIn(firstFile, "B4"), total * 25);
    EXPECT_EQ(ValueIn(firstFile, "B5"), total * 0) << "D3 of the order is empty: " << In(firstFile, "B5");
    Shot("session8_roundtrip_copies.png");
    Ctrl('Z');
    EXPECT_EQ(wstest::Cells(firstFile), orderBefore) << "the last copy taken back";
    EXPECT_EQ(ValueIn(secondFile, "C7"), total * 7) << "the copy before it stays";
}

}  // namespace
