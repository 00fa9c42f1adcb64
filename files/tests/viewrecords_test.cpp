// What a user sees of a file besides its cells comes back with it: each
// sheet's cell pointer, top-left cell and titles, the hidden sheets, and a
// window split in two with the second pane's own views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/state/state.h"
#include "display/views.h"
#include "files/tests/view_text.h"
#include "files/tests/workbook_fixture.h"
#include "model/names/rangenames.h"
#include "model/recalc/recalc.h"
#include "model/views/collayout.h"
#include "model/views/fileviews.h"
#include "model/views/sheetviews.h"

namespace {

using wstest::At;

void SetView(int table, int sheet, uint16_t row, uint8_t column, uint16_t titleRows, uint8_t titleColumns) {
    SheetView* v = SheetViewOf(table, sheet);
    ASSERT_NE(v, nullptr);
    v->pointerRow = row;
    v->pointerColumn = column;
    v->topRow = static_cast<uint16_t>(row > 3 ? row - 3 : 0);
    v->leftColumn = static_cast<uint8_t>(column > 1 ? column - 1 : 0);
    v->firstTitleRow = titleRows ? 1 : 0;
    v->titleRows = titleRows;
    v->firstTitleColumn = 0;
    v->titleColumns = titleColumns;
}

class ViewRecords : public wstest::WorkbookTest {
protected:
    static HWND Window() { return WindowFindByFile(OnlyFile()); }
    // Everything of the views a file's sheets have, in both tables, the
    // window's panes and the hidden sheets.
    static std::vector<std::string> Views(FileId n) {
        std::vector<std::string> out;
        int first = 0;
        int last = -1;
        FileSheetRange(n, &first, &last);
        HWND w = WindowFindByFile(n);
        const WindowDisplayState* s = ViewWindowState(w);
        if (!s) return {"no window"};
        out.push_back("panes " + std::to_string(s->paneCount) + (s->split ? " split" : "") + " active " +
                      std::to_string(s->activePane));
        for (int p = 0; p < s->paneCount; ++p) out.push_back("pane shows " + std::to_string(s->panes[p].sheet - first));
        for (int sheet = first; sheet <= last; ++sheet) {
            std::string t = std::to_string(sheet - first) + (SheetLockedInView(sheet) ? " hidden" : "");
            t += " | " + ViewText(0, sheet);
            if (s->split) t += " | " + ViewText(1, sheet);
            out.push_back(t);
        }
        return out;
    }
    // What a fresh window shows: one pane, nothing hidden, no views kept.
    static void ForgetViews() {
        HWND w = Window();
        ViewWindowPanesSet(w, 1);
        ViewWindowSplitSet(w, false);
        ViewPaneActivate(w, 0);
        for (int s = 0; s < 256; ++s) {
            ViewSheetHiddenSet(w, s, false);
            SheetViewFree(0, s);
            SheetViewFree(1, s);
        }
    }
    FileId SaveForgetAndReopen(const char* name) {
        EXPECT_EQ(DocSaveFile(OnlyFile(), name, {}), 0);
        EXPECT_EQ(WorksheetEraseAll(), 0);
        ForgetViews();
        FileId n = -1;
        EXPECT_EQ(DocOpenFile(name, nullptr, &n), 0);
        return n;
    }
};

TEST_F(ViewRecords, ViewsTitlesHiddenSheetsAndASplitComeBack) {
    struct Case {
        const char* what;
        bool split;
    } cases[] = {{"one pane", false}, {"split in two", true}};
    for (const char* name : {"D:\\VIEWS.CW3", "D:\\VIEWS.CW4"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " as " + name);
            ASSERT_EQ(WorksheetEraseAll(), 0);
            ForgetViews();
            ASSERT_EQ(FileSheetsInsert(OnlyFile(), 3), 0);
            int first = FileFirstSheet(OnlyFile());
            wstest::Enter(At(0, 0, first + 1), "1");
            SetView(0, first, 40, 5, 2, 1);
            SetView(0, first + 1, 8000, 255, 0, 0);
            SetView(0, first + 2, 7, 3, 0, 2);
            SetView(0, first + 3, 0, 0, 1, 0);
            ASSERT_EQ(SheetHide(first + 2, first + 2), 0);
            HWND w = Window();
            if (c.split) {
                ViewWindowPanesSet(w, 2);
                ViewWindowSplitSet(w, true);
                ViewPaneSheetSet(w, 0, first + 1);
                ViewPaneSheetSet(w, 1, first + 3);
                ViewPaneActivate(w, 1);
                SetView(1, first + 1, 100, 9, 0, 0);
                SetView(1, first + 3, 12, 2, 0, 0);
            } else {
                ViewPaneSheetSet(w, 0, first + 3);
            }
            auto before = Views(OnlyFile());
            FileId n = SaveForgetAndReopen(name);
            ASSERT_GE(n, 0);
            EXPECT_EQ(Views(n), before);
        }
    }
}

// Hand-made files: a second-table view of a window that is not split has
// no home, and a file that would hide every sheet shows them.
TEST_F(ViewRecords, ViewsWithoutAHomeArePassedOver) {
    auto view = [](uint8_t sheet, uint8_t table, uint8_t row) {
        return std::vector<uint8_t>{sheet, table, 0, 0, row, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    };
    std::vector<uint8_t> f;
    wstest::Record(f, 0, wstest::Bof(0x1000, 1, 1, 2));
    wstest::Record(f, 5, view(0, 0, 4));
    wstest::Record(f, 5, view(1, 1, 9));   // the window has one pane
    wstest::Record(f, 34, {0, 1});
    wstest::Record(f, 1, {});
    Write("ALL.CW3", f);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    ForgetViews();
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\ALL.CW3", nullptr, &n), 0);
    int first = FileFirstSheet(n);
    EXPECT_EQ(ViewText(0, first), "pointer 1:4 top-left 0:0 titles 0+0 0+0");
    EXPECT_FALSE(SheetViewExists(1, first + 1));
    EXPECT_FALSE(SheetLockedInView(first));
    EXPECT_FALSE(SheetLockedInView(first + 1));
}

// A file opened behind another has no window of its own: what it hides and
// how its window was laid out stay with it, a save writes them back, and a
// window opened for it later shows them.
TEST_F(ViewRecords, AFileWithoutAWindowKeepsItsHiddenSheetsAndLayout) {
    ASSERT_EQ(FileSheetsInsert(OnlyFile(), 2), 0);
    int first = FileFirstSheet(OnlyFile());
    wstest::Enter(At(0, 0, first + 2), "3");
    ASSERT_EQ(SheetHide(first + 1, first + 1), 0);
    HWND w = Window();
    ViewWindowPanesSet(w, 2);
    ViewWindowSplitSet(w, true);
    ViewPaneSheetSet(w, 0, first);
    ViewPaneSheetSet(w, 1, first + 2);
    ViewPaneActivate(w, 1);
    SetView(1, first + 2, 12, 2, 0, 0);   // the second pane's own view
    ASSERT_EQ(FileViewOptionSet(OnlyFile(), 1), 0);
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\SECOND.CW3", {}), 0);
    auto before = Views(OnlyFile());

    // The window shows another file; SECOND opens behind it.
    ASSERT_EQ(WorksheetEraseAll(), 0);
    ForgetViews();
    wstest::Enter(At(0, 0, FileFirstSheet(OnlyFile())), "1");
    FileId second = -1;
    ASSERT_EQ(DocOpenFile("D:\\SECOND.CW3", nullptr, &second), 0);
    ASSERT_EQ(WindowFindByFile(second), 0);
    int at = FileFirstSheet(second);
    EXPECT_FALSE(SheetLockedInView(at + 1)) << "the window of the first file hides nothing of the second";
    EXPECT_EQ(FileViewOptionGet(second), 1);

    // Saved from there, the file keeps what it hid.
    ASSERT_EQ(DocSaveFile(second, "D:\\SECOND2.CW3", {}), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    ForgetViews();
    FileId again = -1;
    ASSERT_EQ(DocOpenFile("D:\\SECOND2.CW3", nullptr, &again), 0);
    EXPECT_EQ(Views(again), before);
    EXPECT_EQ(FileViewOptionGet(again), 1);

    // Opened behind the first file again, then given a window of its own.
    ASSERT_EQ(WorksheetEraseAll(), 0);
    ForgetViews();
    wstest::Enter(At(0, 0, FileFirstSheet(OnlyFile())), "1");
    ASSERT_EQ(DocOpenFile("D:\\SECOND.CW3", nullptr, &second), 0);
    constexpr HWND kOwnWindow = 0x7F01;
    ASSERT_EQ(ViewWindowRegister(kOwnWindow, second), kErrOk);
    FileWindowOpened(second);
    HWND active = ViewActiveSheetWindow();
    ViewWindowActivate(kOwnWindow);
    EXPECT_EQ(Views(second), before);
    ViewWindowActivate(active);
    ViewWindowRemove(kOwnWindow);
}

// The display option word of type 30: a whole word, or a body of its low
// byte as a shorter writer leaves it.
TEST_F(ViewRecords, TheDisplayOptionIsReadFromAWordOrItsByte) {
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        uint16_t word;
    } cases[] = {{"word", {1, 0}, 1}, {"byte", {1}, 1}, {"off", {0, 0}, 0}, {"high bits kept", {3, 0x80}, 0x8003}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> f;
        wstest::Record(f, 0, wstest::Bof(0x1000, 1, 1, 1));
        wstest::Record(f, 30, c.body);
        wstest::Record(f, 1, {});
        Write("OPTION.CW3", f);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = -1;
        ASSERT_EQ(DocOpenFile("D:\\OPTION.CW3", nullptr, &n), 0);
        EXPECT_EQ(FileViewOptionGet(n), c.word);
    }
}

// What a user keeps in a workbook besides its cells, through every family
// that can hold it: sheets (one hidden), names, column widths, frozen
// titles, a split window and the display option in the current family; one
// sheet's titles, cell pointer, top-left cell and widths in the older one.
void ManySheetsBook(HWND w) {
    FileId n = FileNumberAt(0);
    ASSERT_EQ(FileSheetsInsert(n, 3), 0);
    int first = FileFirstSheet(n);
    for (int s = 0; s < 4; ++s) wstest::Enter(At(0, 0, first + s), std::to_string(s + 1).c_str());
    wstest::Enter(At(1, 0, first + 3), "@SUM(A:A1..C:A1)");
    ASSERT_EQ(RangeNameAssign("FIRST", At(0, 0, first), At(0, 0, first), 0), 0);
    ASSERT_EQ(RangeNameAssign("ACROSS", At(0, 0, first + 1), At(2, 5, first + 2), 0), 0);
    ASSERT_EQ(ColDefaultWidthSet(first + 1, 12), 0);
    ASSERT_EQ(ColWidthSet(0, first + 2, 1, 3, 20), 0);
    ASSERT_EQ(ColHide(0, first + 3, 4, 4), 0);
    SetView(0, first, 30, 4, 2, 1);
    SetView(0, first + 3, 100, 7, 0, 3);
    ASSERT_EQ(SheetHide(first + 2, first + 2), 0);
    ViewWindowPanesSet(w, 2);
    ViewWindowSplitSet(w, true);
    ViewPaneSheetSet(w, 0, first);
    ViewPaneSheetSet(w, 1, first + 3);
    SetView(1, first, 50, 2, 0, 0);
    SetView(1, first + 3, 9, 9, 0, 0);
    ASSERT_EQ(FileViewOptionSet(n, 1), 0);
    RecalcIfNeeded(true);
}

void OneSheetBook(HWND) {
    int first = FileFirstSheet(FileNumberAt(0));
    wstest::Enter(At(0, 0, first), "7");
    wstest::Enter(At(3, 40, first), "+A1*6");
    ASSERT_EQ(ColDefaultWidthSet(first, 11), 0);
    ASSERT_EQ(ColWidthSet(0, first, 2, 2, 25), 0);
    ASSERT_EQ(ColHide(0, first, 5, 5), 0);
    SetView(0, first, 40, 3, 3, 2);
    RecalcIfNeeded(true);
}

TEST_F(ViewRecords, WhatAUserKeepsComesBackInEveryFamilyThatHoldsIt) {
    struct Book {
        const char* what;
        void (*fill)(HWND);
        bool older;   // the older family holds it too
    } books[] = {
        {"sheets, a hidden one, names, widths, titles, a split", ManySheetsBook, false},
        {"one sheet with titles and widths", OneSheetBook, true},
    };
    for (const char* name : {"D:\\KEEP.CW3", "D:\\KEEP.CW4", "D:\\KEEP.CW1"}) {
        bool olderFamily = std::string(name).find("CW1") != std::string::npos;
        for (const Book& b : books) {
            if (olderFamily && !b.older) continue;
            SCOPED_TRACE(std::string(b.what) + " as " + name);
            ASSERT_EQ(WorksheetEraseAll(), 0);
            ForgetViews();
            b.fill(Window());
            auto cells = wstest::Cells(OnlyFile());
            auto names = wstest::Names(OnlyFile());
            auto sheets = wstest::Sheets(OnlyFile());
            auto views = Views(OnlyFile());
            uint16_t option = FileViewOptionGet(OnlyFile());
            FileId n = SaveForgetAndReopen(name);
            ASSERT_GE(n, 0);
            EXPECT_EQ(wstest::Cells(n), cells);
            EXPECT_EQ(wstest::Names(n), names);
            EXPECT_EQ(wstest::Sheets(n), sheets);
            EXPECT_EQ(Views(n), views);
            // The container version keeps no display option record.
            if (std::string(name).find("CW3") != std::string::npos) {
                EXPECT_EQ(FileViewOptionGet(n), option);
            }
        }
    }
}

}  // namespace
