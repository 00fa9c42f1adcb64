// Scrolling a pane by its scroll bar on the headless screen: a step of a
// row or a column moves the pixels that stay and paints only what comes
// into view; a jump of a pane or more paints the pane again.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "display/services/paneview.h"
#include "display/state/state.h"
#include "display/windows/sheetwin.h"
#include "model/cells/entry.h"
#include "platform/gdi/gdi.h"
#include "platform/screen/testapi.h"
#include "platform/user/user.h"
#include "testsupport/sheet_fixture.h"

namespace {

class PaneScrollTest : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Column A numbers its rows; the other columns stay empty.
        for (int r = 0; r < 200; ++r) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", r + 1);
            ASSERT_EQ(CellEnterTyped(AddrMake(0, r, 0), text), 0);
        }
        Settle();
        recorder_ = std::make_unique<testsupport::PaintRecorder>(area_);
    }
    void TearDown() override {
        recorder_.reset();
        SheetWindowTest::TearDown();
    }
    std::unique_ptr<testsupport::PaintRecorder> recorder_;
    RECT CellInside(int column, int row) {
        RECT r{0, 0, 0, 0};
        EXPECT_TRUE(PaneCellRect(Layout(), column, row, &r)) << column << "," << row;
        return ToScreen(RECT{static_cast<int16_t>(r.left + 2), static_cast<int16_t>(r.top + 2),
                             static_cast<int16_t>(r.right - 2), static_cast<int16_t>(r.bottom - 2)});
    }
    // A black mark drawn straight into an empty cell: a repaint wipes it,
    // a block copy carries it along.
    void Mark(int column, int row) {
        RECT r{0, 0, 0, 0};
        ASSERT_TRUE(PaneCellRect(Layout(), column, row, &r));
        HDC dc = GetDC(area_);
        RECT m{static_cast<int16_t>(r.left + 4), static_cast<int16_t>(r.top + 3), static_cast<int16_t>(r.left + 9),
               static_cast<int16_t>(r.bottom - 3)};
        FillRect(dc, &m, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(area_, dc);
    }
    void Scroll(UINT msg, int code, HWND bar) {
        SendMessage(record_->window, msg, static_cast<WPARAM>(code), MAKELONG(0, bar));
        Settle();
    }
};

TEST_F(PaneScrollTest, OneRowDownMovesThePixelsAndPaintsOnlyTheNewRow) {
    Mark(2, 5);
    ASSERT_GT(Dark(CellInside(2, 5)), 0);
    int lastBefore = Layout().rows.back();

    Scroll(WM_VSCROLL, SB_LINEDOWN, record_->children->vert1);

    ASSERT_EQ(Layout().rows.front(), 1);
    EXPECT_TRUE(testsupport::PaintRecorder::Paints().empty()) << "nothing is left for a repaint of the area";
    EXPECT_GT(Dark(CellInside(2, 5)), 0) << "the mark moved up with its cell";
    EXPECT_GT(Dark(CellInside(0, 1)), 0) << "row 2's number is now in the first row";
    int lastAfter = Layout().rows.back();
    EXPECT_EQ(lastAfter, lastBefore + 1);
    EXPECT_GT(Dark(CellInside(0, lastAfter - 1)), 0) << "the row that came into view is painted";
}

TEST_F(PaneScrollTest, OneColumnRightMovesThePixelsToo) {
    Mark(3, 2);
    Scroll(WM_HSCROLL, SB_LINEDOWN, record_->children->horz1);
    ASSERT_EQ(Layout().columns.front(), 1);
    EXPECT_TRUE(testsupport::PaintRecorder::Paints().empty());
    EXPECT_GT(Dark(CellInside(3, 2)), 0) << "the mark moved left with its cell";
    EXPECT_EQ(Dark(CellInside(1, 0)), 0) << "column A's numbers left the pane";
}

TEST_F(PaneScrollTest, AJumpOfAPageOrMoreRepaintsThePane) {
    Mark(2, 5);
    Scroll(WM_VSCROLL, SB_PAGEDOWN, record_->children->vert1);
    ASSERT_GT(Layout().rows.front(), 5);
    int top = Layout().rows.front();
    EXPECT_GT(Dark(CellInside(0, top)), 0);
    // Back to the top: the mark's cell is painted afresh, empty.
    Scroll(WM_VSCROLL, SB_TOP, record_->children->vert1);
    EXPECT_EQ(Dark(CellInside(2, 5)), 0);
}

}  // namespace
