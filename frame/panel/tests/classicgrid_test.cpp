// The classic panel's character lines: writing and erasing lines of the
// grid, which lines may be erased while a glue sequence runs a menu or the
// panel has only its three lines, and texts written at the cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/panel/classicgrid.h"

namespace {

std::vector<uint16_t> g_cells;
int g_lines = 3;

class ClassicGrid : public ::testing::Test {
protected:
    void SetUp() override {
        g_lines = 3;
        g_cells.assign(80 * 13, 0);
        ClassicGridHooks h;
        h.cells = [](int* c, int* l) -> uint16_t* {
            *c = 80;
            *l = g_lines;
            return g_cells.data();
        };
        ClassicGridHooksSet(h);
    }
    void TearDown() override { ClassicGridReset(); }
    static void Fill(int line) {
        std::vector<uint16_t> row(80, kCellHighlight | 'x');
        PanelLineWrite(line, row.data(), 80);
    }
    static uint16_t At(int line, int column) { return g_cells[static_cast<size_t>(line) * 80 + column]; }
};

TEST_F(ClassicGrid, ALineIsWrittenWholeAndCutAtTheGridsWidth) {
    const uint16_t cells[3] = {'a', kCellHighlight | 'b', 'c'};
    Fill(1);
    PanelLineWrite(1, cells, 3);
    EXPECT_EQ(At(1, 1), kCellHighlight | 'b');
    EXPECT_EQ(At(1, 3), 0) << "the rest of the line is cleared";
    std::vector<uint16_t> wide(200, 'w');
    PanelLineWrite(2, wide.data(), 200);
    EXPECT_EQ(At(2, 79), 'w');
    PanelLineWrite(3, cells, 3);   // no such line yet
    EXPECT_EQ(At(3, 0), 0);
}

TEST_F(ClassicGrid, ErasingKeepsTheTopLinesUnderAGlueSequenceAndLowerLinesNeedTheTallPanel) {
    for (int line = 0; line < 3; ++line) Fill(line);
    PanelGlueFlagSet(1);
    PanelLineErase(0, 3);
    EXPECT_EQ(At(0, 0), kCellHighlight | 'x');
    PanelGlueFlagSet(0);
    PanelLineErase(1, 2);
    EXPECT_EQ(At(0, 0), kCellHighlight | 'x');
    EXPECT_EQ(At(1, 0), 0);
    EXPECT_EQ(At(2, 79), 0);
    EXPECT_FALSE(PanelLowerLinesEnabled());
    g_lines = 13;
    EXPECT_TRUE(PanelLowerLinesEnabled());
    Fill(12);
    PanelLineErase(3, 10);
    EXPECT_EQ(At(12, 0), 0);
}

TEST_F(ClassicGrid, TextGoesAtTheCursorWhichMovesPastIt) {
    PanelTextGoto(78, 0);
    PanelTextWrite("abc");   // the third byte falls off the line
    EXPECT_EQ(At(0, 78), 'a');
    EXPECT_EQ(At(0, 79), 'b');
    EXPECT_EQ(At(1, 0), 0);
    PanelTextGoto(2, 1);
    PanelTextWrite("1:");
    PanelTextWrite(" x");
    char text[96];
    PanelLineText(1, text, 81);
    EXPECT_EQ(std::string(text).substr(0, 6), "  1: x");
}

TEST_F(ClassicGrid, WithoutTheWindowNothingIsWritten) {
    ClassicGridReset();
    const uint16_t cells[1] = {'a'};
    PanelLineWrite(0, cells, 1);
    PanelTextWrite("a");
    EXPECT_EQ(At(0, 0), 0);
    EXPECT_FALSE(PanelTopLinesEnabled());
}

}  // namespace
