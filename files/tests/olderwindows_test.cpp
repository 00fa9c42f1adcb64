// A window split in two comes back from a file of the older family as it
// does from the current family: where the split is, which pane is active,
// whether the panes scroll together, each pane's cell pointer, top-left
// cell and titles, and the second pane's own column widths. What the older
// family has no form for (a perspective, a zoomed pane) is left out with a
// warning, and a damaged window record gives a file error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/panes/layouts.h"
#include "display/state/state.h"
#include "display/views.h"
#include "files/records/older.h"
#include "files/tests/view_text.h"
#include "files/tests/workbook_fixture.h"
#include "model/recalc/recalc.h"
#include "model/views/collayout.h"
#include "model/views/sheetviews.h"

namespace {

using wstest::At;

std::string AreaText(const GridArea& a) {
    return std::to_string(a.column) + "," + std::to_string(a.row) + " " + std::to_string(a.columns) + "x" +
           std::to_string(a.rows);
}

class OlderWindows : public wstest::WorkbookTest {
protected:
    static HWND Window() { return WindowFindByFile(OnlyFile()); }

    // The window that shows file n and the views of its one sheet: panes,
    // where each sits in the window, the active one, linked scrolling and
    // zoom, the views of both tables and a few widths of each.
    static std::vector<std::string> Layout(FileId n) {
        HWND w = WindowFindByFile(n);
        const WindowDisplayState* s = ViewWindowState(w);
        if (!s) return {"no window"};
        int sheet = FileFirstSheet(n);
        std::vector<std::string> out;
        out.push_back("panes " + std::to_string(s->paneCount) + " active " +
                      std::to_string(s->activePane) + ((s->viewFlags & kVfLinkedScroll) ? " linked" : "") +
                      ((s->viewFlags & kVfZoomed) ? " zoomed" : ""));
        for (int p = 0; p < s->paneCount; ++p) out.push_back("pane " + AreaText(s->panes[p].whole));
        for (int table = 0; table < s->paneCount; ++table) {
            std::string t = "table " + std::to_string(table) + " | " + ViewText(table, sheet) + " | widths";
            for (int c : {0, 2, 4, 6}) t += " " + std::to_string(ViewColWidth(w, table, sheet, c));
            out.push_back(t);
        }
        return out;
    }

    // A fresh window: one pane over the whole window, no views kept.
    static void OnePane() {
        HWND w = Window();
        ViewWindowActivate(w);
        if (const WindowDisplayState* s = ViewWindowState(w); s && s->paneCount > 1) {
            if (s->viewFlags & kVfZoomed) PaneZoomSet(false);
            SplitClear();
        }
        ViewWindowPanesSet(w, 1);
        ViewWindowSplitSet(w, false);
        ViewPaneActivate(w, 0);
        for (int s = 0; s < 256; ++s) {
            SheetViewFree(0, s);
            SheetViewFree(1, s);
        }
    }

    // The body of the first record of a type in an unscrambled file.
    std::vector<uint8_t> RecordOf(const std::string& rel, uint16_t type) {
        std::vector<uint8_t> f = Bytes(rel);
        for (size_t at = 0; at + 4 <= f.size();) {
            uint16_t t = static_cast<uint16_t>(f[at] | f[at + 1] << 8);
            size_t n = static_cast<size_t>(f[at + 2] | f[at + 3] << 8);
            if (at + 4 + n > f.size()) break;
            auto body = f.begin() + static_cast<std::ptrdiff_t>(at + 4);
            if (t == type) return std::vector<uint8_t>(body, body + static_cast<std::ptrdiff_t>(n));
            at += 4 + n;
        }
        return {};
    }

    FileId SaveForgetAndReopen(const char* name, uint16_t* warning = nullptr) {
        DocSaveOptions options;
        options.warning = warning;
        EXPECT_EQ(DocSaveFile(OnlyFile(), name, options), 0);
        EXPECT_EQ(WorksheetEraseAll(), 0);
        OnePane();
        FileId n = -1;
        EXPECT_EQ(DocOpenFile(name, nullptr, &n), 0);
        return n;
    }

    // A sheet with a value, widths and a hidden column in the first view,
    // split at the cell pointer; the second pane gets its own view and a
    // width of its own.
    static void SplitBook(int kind, int pointerColumn, int pointerRow, bool linked, bool secondActive) {
        int sheet = FileFirstSheet(OnlyFile());
        wstest::Enter(At(0, 0, sheet), "7");
        wstest::Enter(At(4, 60, sheet), "+A1*2");
        ASSERT_EQ(ColWidthSet(sheet, sheet, 2, 2, 14), 0);
        ASSERT_EQ(ColHide(sheet, sheet, 6, 6), 0);
        HWND w = Window();
        ViewWindowActivate(w);
        ASSERT_EQ(GotoCell(At(pointerColumn, pointerRow, sheet)), 0);
        ASSERT_EQ(SplitWindow(kind, linked), 0);
        SheetView* first = SheetViewOf(0, sheet);
        ASSERT_NE(first, nullptr);
        first->firstTitleRow = 1;
        first->titleRows = 2;
        SheetView* second = SheetViewOf(1, sheet);
        ASSERT_NE(second, nullptr);
        second->pointerRow = 40;
        second->pointerColumn = 5;
        second->topRow = 35;
        second->leftColumn = 3;
        ColumnLayout v;
        ASSERT_TRUE(ColumnLayoutOf(1, sheet, &v));
        v.widths[4] = 22;
        ColExplicitSet(v, 4, true);
        if (secondActive) ViewPaneActivate(w, 1);
        RecalcIfNeeded(true);
    }
};

TEST_F(OlderWindows, ASplitWindowComesBackAsFromTheCurrentFamily) {
    struct Case {
        const char* what;
        int kind;
        int column, row;   // the cell pointer where the window is split
        bool linked;
        bool secondActive;
        uint8_t splitByte;   // what the file says of the split
    } cases[] = {
        {"one above the other", kSplitAbove, 0, 4, false, false, 255},
        {"side by side, scrolling together, the second pane active", kSplitSideBySide, 3, 0, true, true, 1},
        {"one above the other, the second pane active", kSplitAbove, 2, 3, false, true, 255},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen[2];
        const char* names[] = {"D:\\SPLIT.CW4", "D:\\SPLIT.CW1"};
        for (int f = 0; f < 2; ++f) {
            SCOPED_TRACE(std::string(c.what) + " as " + names[f]);
            ASSERT_EQ(WorksheetEraseAll(), 0);
            OnePane();
            SplitBook(c.kind, c.column, c.row, c.linked, c.secondActive);
            auto before = Layout(OnlyFile());
            auto cells = wstest::Cells(OnlyFile());
            uint16_t warning = 0;
            FileId n = SaveForgetAndReopen(names[f], &warning);
            ASSERT_GE(n, 0);
            EXPECT_EQ(warning, 0);
            EXPECT_EQ(wstest::Cells(n), cells);
            seen[f] = Layout(n);
            EXPECT_EQ(seen[f], before);
        }
        EXPECT_EQ(seen[1], seen[0]) << c.what << ": the older family as the current one";
        EXPECT_EQ(RecordOf("SPLIT.CW1", kOldRecSplit), std::vector<uint8_t>{c.splitByte}) << c.what;
    }
}

// A window of one pane opened from the older family takes its one pane,
// even into a window that was split before.
TEST_F(OlderWindows, OnePaneReplacesASplitWhenTheFileHasOneWindow) {
    wstest::Enter(At(0, 0, FileFirstSheet(OnlyFile())), "1");
    uint16_t warning = 0;
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\ONE.CW1", {false, true, nullptr, false, &warning}), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    OnePane();
    SplitBook(kSplitAbove, 0, 4, false, false);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\ONE.CW1", nullptr, &n), 0);
    const WindowDisplayState* s = ViewWindowState(WindowFindByFile(n));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->paneCount, 1);
    EXPECT_FALSE(s->split);
}

// What the older family has no form for goes with a warning: a
// perspective comes back as one pane, a zoomed split unzoomed.
TEST_F(OlderWindows, APerspectiveOrAZoomedPaneIsSavedWithAWarning) {
    struct Case {
        const char* what;
        void (*make)();
        int panes;
    } cases[] = {
        {"a perspective", [] { ASSERT_EQ(SplitPerspective(), 0); }, 1},
        {"a zoomed pane",
         [] {
             ASSERT_EQ(SplitWindow(kSplitAbove, false), 0);
             PaneZoomSet(true);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        OnePane();
        int sheet = FileFirstSheet(OnlyFile());
        wstest::Enter(At(0, 0, sheet), "1");
        ViewWindowActivate(Window());
        ASSERT_EQ(GotoCell(At(0, 4, sheet)), 0);
        c.make();
        uint16_t warning = 0;
        FileId n = SaveForgetAndReopen("D:\\LOSS.CW1", &warning);
        ASSERT_GE(n, 0);
        EXPECT_EQ(warning, kErrSaveDropped);
        const WindowDisplayState* s = ViewWindowState(WindowFindByFile(n));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->paneCount, c.panes);
        EXPECT_FALSE(s->viewFlags & kVfZoomed);
    }
}

// Hand-made files: a damaged window record ends the open with a file
// error and leaves the window as it was.
TEST_F(OlderWindows, ADamagedWindowRecordIsAFileError) {
    auto window = [] {
        std::vector<uint8_t> w(32, 0);
        w[6] = 9;
        w[10] = 5;    // five rows
        w[28] = 40;   // of forty columns
        return w;
    };
    std::vector<uint8_t> cut = window();
    cut.pop_back();
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, std::vector<uint8_t>>> records;
    } cases[] = {
        {"a second window cut short", {{kOldRecWindow2, cut}}},
        {"a second window's width past the last column", {{kOldRecWindow2, window()}, {10, {0, 1, 12}}}},
        {"a second window's hidden columns cut short", {{kOldRecWindow2, window()}, {101, std::vector<uint8_t>(31)}}},
        {"an empty cursor-window record", {{kOldRecWindow2, window()}, {kOldRecCursorWindow, {}}}},
        {"an empty linked-scrolling record", {{kOldRecLinkedScroll, {}}}},
        {"an empty split record", {{kOldRecSplit, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        OnePane();
        std::vector<uint8_t> f;
        wstest::Record(f, kOldRecBegin, {0x06, 0x04});
        wstest::Record(f, kOldRecWindow, window());
        for (const auto& r : c.records) wstest::Record(f, r.first, r.second);
        wstest::Record(f, kOldRecEnd, {});
        Write("BROKEN.CW1", f);
        int files = FileCount();
        FileId n = -1;
        EXPECT_EQ(DocOpenFile("D:\\BROKEN.CW1", nullptr, &n), kErrLinkNotWorksheet);
        EXPECT_EQ(FileCount(), files);
        const WindowDisplayState* s = ViewWindowState(Window());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->paneCount, 1);
    }
}

}  // namespace
