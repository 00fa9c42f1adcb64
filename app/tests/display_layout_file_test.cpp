// A file keeps how its window was laid out: saved split one above the
// other, side by side or as a perspective of its sheets, it opens with the
// panes where they were, in a window that had one pane before.
#include "app/tests/framed_window_fixture.h"

#include <vector>

#include "display/panes/layouts.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"

namespace {

using wstest::At;

using DisplayLayoutFileTest = FramedWindowTest;

TEST_F(DisplayLayoutFileTest, TheWindowOpensWithThePanesWhereTheFileLeftThem) {
    const struct {
        const char* name;
        int (*layout)();
        int kind;
    } cases[] = {
        {"D:\\ABOVE.CW4", SplitHorizontal, 1},
        {"D:\\BESIDE.CW4", SplitVertical, 2},
        {"D:\\BEHIND.CW4", SplitPerspective, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        ASSERT_EQ(FileSheetsInsert(OnlyFile(), 2), 0);
        int first = FileFirstSheet(OnlyFile());
        Enter(At(0, 0, first), "'Forside");
        ASSERT_EQ(GotoCell(At(3, 11, first)), 0);
        wstest::Settle();
        ASSERT_EQ(c.layout(), 0);
        wstest::Settle();
        ASSERT_EQ(PaneLayoutKind(), c.kind);
        std::vector<GridArea> before;
        for (int p = 0; p < State().paneCount; ++p) before.push_back(State().panes[p].whole);

        ASSERT_EQ(DocSaveFile(OnlyFile(), c.name, {}), 0);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        if (State().paneCount > 1) SplitClear();
        wstest::Settle();
        ASSERT_EQ(State().paneCount, 1);
        FileId n = -1;
        ASSERT_EQ(DocOpenFile(c.name, nullptr, &n), 0);
        wstest::Settle();

        ASSERT_EQ(PaneLayoutKind(), c.kind);
        ASSERT_EQ(State().paneCount, static_cast<int>(before.size()));
        for (int p = 0; p < State().paneCount; ++p) {
            EXPECT_EQ(State().panes[p].whole.row, before[p].row) << "pane " << p;
            EXPECT_EQ(State().panes[p].whole.rows, before[p].rows) << "pane " << p;
            EXPECT_EQ(State().panes[p].whole.column, before[p].column) << "pane " << p;
            EXPECT_EQ(State().panes[p].whole.columns, before[p].columns) << "pane " << p;
        }
        SplitClear();
        wstest::Settle();
    }
}

}  // namespace
