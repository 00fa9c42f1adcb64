// Moving about a filled sheet of 300 rows as a user does: End and an
// arrow over filled and blank runs, PgDn and PgUp, Home, F5 to a cell far
// down and to a cell of another sheet, titles frozen and paged under,
// columns hidden and stepped over (and shown while a formula points at
// them), the window split and the panes
// switched with F6. After every move the pointer's cell is on the screen
// and the control panel names that cell and shows what it holds.
#include <string>

#include "app/tests/session10_steps.h"
#include "display/state/state.h"
#include "frame/panel/panel.h"

namespace {

constexpr UINT kHide = 598;       // Stil > Skjul
constexpr UINT kTitlesOff = 581;  // Vis > Opphev titler
constexpr UINT kSplit = 582;      // Vis > Del
constexpr UINT kSplitOff = 583;   // Vis > Opphev deling

struct Navigate : SheetSteps {
    // The pointer stands on the cell, the first pane shows it, and
    // the panel names it.
    void On(const char* cell, const char* address) {
        EXPECT_TRUE(Pointer(cell)) << "the pointer is not on " << cell;
        RECT r = CellOnScreen(cell);
        RECT area = PaneInSight();
        EXPECT_LT(r.left, r.right) << cell << " is not in the pane";
        // The pane cuts a cell at its edges: a cell in sight shows whole.
        EXPECT_EQ(r.bottom - r.top, cellHeight) << cell << " shows only in part";
        EXPECT_EQ(r.right - r.left, cellWidth) << cell << " shows only in part";
        EXPECT_GE(r.left, area.left) << cell;
        EXPECT_LE(r.bottom, area.bottom) << cell << " lies below the window";
        EXPECT_LE(r.right, area.right) << cell << " lies right of the window";
        EXPECT_EQ(std::string(PanelAddressShown()), address) << "the panel names another cell";
    }
    // The rows the first pane shows whole, counted on the screen from A1.
    static int WholeRows() {
        RECT area = PaneInSight();
        RECT first = CellOnScreen("A1");
        int n = 0;
        for (int row = 1; row < 200; ++row) {
            RECT r = CellOnScreen(("A" + std::to_string(row)).c_str());
            // A row cut by the pane's edge shows less than its height.
            if (r.bottom - r.top < first.bottom - first.top || r.bottom > area.bottom) break;
            ++n;
        }
        return n;
    }
    int cellHeight = 0, cellWidth = 0;   // of a cell of the default size
    void Hide(const std::string& range, bool show = false) {
        PickById('S', kHide);
        ASSERT_NE(Page(), 0);
        Alt('O');
        Type(range);
        if (show) {
            Alt('V');
        } else {
            Press(VK_RETURN);
        }
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
};

TEST_F(Navigate, EndArrowsPagesGotoTitlesHiddenColumnsAndPanes) {
    // Column A numbered 1 to 300; column B in runs of ten with gaps of
    // ten between; a label in E1 and one in H1.
    Fill("A1..A300", "1", "1");
    Fill("B1..B10", "10", "10");
    Fill("B21..B30", "210", "10");
    GoTo("E1");
    Entry("midt", VK_RIGHT);
    GoTo("H1");
    Entry("siste");
    ASSERT_EQ(At("A300"), "N300");
    ASSERT_EQ(At("B30"), "N300");
    Press(VK_HOME);
    cellHeight = CellOnScreen("A1").bottom - CellOnScreen("A1").top;
    cellWidth = CellOnScreen("A1").right - CellOnScreen("A1").left;
    ASSERT_GT(cellHeight, 10);
    On("A1", "A:A1");

    // End Down runs to the end of a filled run, then over a blank run to
    // the next filled cell, or to the sheet's last row when none follows.
    struct EndCase {
        uint16_t arrow;
        const char* to;
        const char* address;
    };
    const EndCase column[] = {
        {VK_DOWN, "A300", "A:A300"}, {VK_DOWN, "A8192", "A:A8192"}, {VK_UP, "A300", "A:A300"},
        {VK_UP, "A1", "A:A1"},       {VK_RIGHT, "B1", "A:B1"},      {VK_DOWN, "B10", "A:B10"},
        {VK_DOWN, "B21", "A:B21"},   {VK_DOWN, "B30", "A:B30"},     {VK_UP, "B21", "A:B21"},
        {VK_UP, "B10", "A:B10"},     {VK_UP, "B1", "A:B1"},         {VK_RIGHT, "E1", "A:E1"},
        {VK_RIGHT, "H1", "A:H1"},    {VK_RIGHT, "IV1", "A:IV1"},    {VK_LEFT, "H1", "A:H1"},
    };
    for (const EndCase& c : column) {
        SCOPED_TRACE(c.to);
        Press(VK_END);
        Press(c.arrow);
        On(c.to, c.address);
    }
    EXPECT_EQ(std::string(PanelContentsShown()), "'siste") << "a label shows with its prefix";
    GoTo("A300");
    On("A300", "A:A300");
    EXPECT_EQ(std::string(PanelContentsShown()), "300");

    // PgUp and PgDn move a window's height at a time and keep the pointer
    // in the window; the last PgUp stops at row 1.
    Press(VK_HOME);
    const int page = WholeRows();
    ASSERT_GT(page, 5);
    Press(VK_NEXT);
    std::string at = "A" + std::to_string(1 + page);
    On(at.c_str(), ("A:" + at).c_str());
    Press(VK_NEXT, 3);
    at = "A" + std::to_string(1 + 4 * page);
    On(at.c_str(), ("A:" + at).c_str());
    EXPECT_EQ(Number(at), 1 + 4 * page) << "the panel and the model agree";
    Press(VK_PRIOR, 5);
    On("A1", "A:A1");

    // F5 far down: the cell comes into the window.
    GoTo("B250");
    On("B250", "A:B250");
    Shot("session10_navigate_goto.png");

    // F5 to another sheet: its tab comes forward and the panel names it.
    InsertSheetsAfter(1);
    GoTo("A1");
    GoTo("B:C20");
    EXPECT_TRUE(Pointer("B:C20"));
    EXPECT_EQ(std::string(PanelAddressShown()), "B:C20");
    Entry("andre ark");
    EXPECT_EQ(At("B:C20"), "L'andre ark");
    Ctrl(VK_NEXT);
    EXPECT_EQ(AddrSheet(CellPointerGet()), AddrSheet(testsupport::CellAt("A:A1")));

    // Rows 1 and 2 frozen as titles: PgDn pages under them, Home stops
    // below them and Up from there stays.
    // (A cell reached by F5 is put at the window's top, with no rows above
    // it to freeze: the user steps there from Home.)
    Press(VK_HOME);
    Press(VK_DOWN, 2);
    Pick('V', 'F');
    ASSERT_NE(Page(), 0);
    Choose('R');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0);
    Press(VK_NEXT, 3);
    {
        RECT a1 = CellOnScreen("A1");
        EXPECT_LT(a1.left, a1.right) << "the title rows stay on the screen";
    }
    Shot("session10_navigate_titles.png");
    Press(VK_HOME);
    On("A3", "A:A3");
    Press(VK_UP);
    On("A3", "A:A3");
    Press(VK_END);
    Press(VK_UP);
    On("A3", "A:A3");
    PickById('V', kTitlesOff);
    Press(VK_UP);
    On("A2", "A:A2");

    // Columns C and D hidden: Right from B lands on E and Left from E on
    // B; End Right from A1 passes them.
    Hide("C1..D1");
    GoTo("B5");
    Press(VK_RIGHT);
    On("E5", "A:E5");
    Press(VK_LEFT);
    On("B5", "A:B5");

    // While a formula points, the hidden columns show at their widths and
    // the pointer's box stands on them; when pointing ends they hide again.
    Type("+");
    Press(VK_RIGHT);
    EXPECT_EQ(Line(), "+C5");
    EXPECT_EQ(CellOnScreen("C5").right - CellOnScreen("C5").left, cellWidth) << "C shows while pointing";
    Shot("session10_navigate_hidden_pointing.png");
    Press(VK_ESCAPE);
    EXPECT_EQ(Line(), "+C5") << "Escape ends the pointing; the reference stays";
    EXPECT_EQ(CellOnScreen("C5").right, CellOnScreen("C5").left) << "C is hidden again";
    for (int i = 0; i < 3 && EditLineActive(); ++i) Press(VK_ESCAPE);
    ASSERT_FALSE(EditLineActive());
    EXPECT_EQ(At("B5"), "N50");
    Press(VK_RIGHT);
    On("E5", "A:E5");
    Type("+");
    Press(VK_LEFT);
    Press(VK_LEFT);
    EXPECT_EQ(Line(), "+C5") << "leftwards too, one hidden column at a time";
    Press(VK_RETURN);
    EXPECT_EQ(At("E5").substr(0, At("E5").find('=')), "F+C5");
    On("E5", "A:E5");
    EXPECT_EQ(CellOnScreen("D5").right, CellOnScreen("D5").left) << "D is hidden again after Enter";
    Press(VK_LEFT);
    On("B5", "A:B5");
    Press(VK_HOME);
    Press(VK_END);
    Press(VK_RIGHT);
    On("B1", "A:B1");
    Press(VK_END);
    Press(VK_RIGHT);
    On("E1", "A:E1");
    Shot("session10_navigate_hidden.png");
    Hide("C1..D1", true);
    Press(VK_LEFT);
    On("D1", "A:D1");

    // The window split side by side at column C: F6 moves between the
    // panes, and each pane keeps its own pointer.
    Press(VK_HOME);
    Press(VK_RIGHT, 2);
    Press(VK_DOWN, 9);
    PickById('V', kSplit);
    ASSERT_NE(Page(), 0);
    Choose('S');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ASSERT_EQ(DisplayStateLive().paneCount, 2);
    const int first = DisplayStateLive().activePane;
    Press(VK_F6);
    EXPECT_NE(DisplayStateLive().activePane, first);
    GoTo("A290");
    EXPECT_TRUE(Pointer("A290"));
    EXPECT_EQ(std::string(PanelAddressShown()), "A:A290");
    EXPECT_EQ(std::string(PanelContentsShown()), "290");
    Shot("session10_navigate_split.png");
    Press(VK_F6);
    EXPECT_EQ(DisplayStateLive().activePane, first);
    EXPECT_FALSE(Pointer("A290")) << "the first pane kept its own pointer";
    EXPECT_NE(std::string(PanelAddressShown()), "A:A290");
    PickById('V', kSplitOff);
    EXPECT_EQ(DisplayStateLive().paneCount, 1);
}

}  // namespace
