// What the tabs do beyond switching the pane: the marks over the tabs of a
// range that spans sheets, the recorder's lines of clicks, Shift-clicks and
// new sheets, the reference a click types while a formula points, hidden
// sheets without a tab, the repaint a selection asks for, and the routines
// the outside drag library calls.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

#include "display/display.h"
#include "display/select/selection.h"
#include "display/state/hooks.h"
#include "display/state/state.h"
#include "display/tabs/tests/tabs_fixture.h"
#include "display/views.h"
#include "frame/editline/editline.h"
#include "platform/gdi/gdi.h"

namespace {

struct Line {
    std::string format;
    int merge;
    int command;
    RangeRecord first;
    RangeRecord second;
};
std::vector<Line> g_lines;

// The recorder as the tabs call it: the command, then its arguments; the
// ranges come as pointers.
int Capture(const char* format, int merge, ...) {
    va_list args;
    va_start(args, merge);
    Line l{format, merge, va_arg(args, int), {}, {}};
    std::string f = format;
    if (f.find("%r") != std::string::npos) l.first = *va_arg(args, const RangeRecord*);
    if (f.find("%r;%r") != std::string::npos) l.second = *va_arg(args, const RangeRecord*);
    va_end(args);
    g_lines.push_back(l);
    return 0;
}

class TabActions : public SheetTabsTest {
protected:
    void SetUp() override {
        SheetTabsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        saved_ = DisplayHooksGet();
        DisplayHooks h = saved_;
        h.macroLine = Capture;
        DisplayHooksSet(h);
        g_lines.clear();
    }
    void TearDown() override {
        DisplayHooksSet(saved_);
        EditLineReset();
        SheetTabsTest::TearDown();
    }
    void ShiftClick(RECT r) {
        HeadlessPostKey(VK_SHIFT, true);
        Click(r);
        HeadlessPostKey(VK_SHIFT, false);
        Settle();
    }
    // The pixel on the marks' line above a tab's middle.
    uint32_t MarkAbove(int sheet) {
        POINT o{0, 0};
        ClientToScreen(strip_->window, &o);
        RECT t = Tab(sheet);
        return HeadlessPixel((t.left + t.right) / 2, o.y + 1) & 0xFFFFFF;
    }
    static void Shot(const char* name) {
        const char* dir = std::getenv("TMPDIR");
        HeadlessWritePng((std::string(dir != nullptr ? dir : "/tmp") + "/" + name).c_str());
    }
    DisplayHooks saved_;
};

TEST_F(TabActions, ARangeOverThreeSheetsIsMarkedAboveTheirTabs) {
    AddSheets(4);   // A to E
    SelListClear();
    SelListAppend(RangeMake(AddrMake(0, 0, 1), AddrMake(2, 4, 3)));   // B:A1..D:C5
    SelListAppend(RangeMake(AddrMake(0, 0, 4), AddrMake(0, 0, 4)));   // one sheet: no mark
    Settle();
    Shot("tab_range_marks.png");
    const struct {
        int sheet;
        bool marked;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(MarkAbove(c.sheet) == 0, c.marked) << "sheet " << c.sheet;
    }
    // The marks go with the selection.
    SelListClear();
    Settle();
    for (int sheet = 1; sheet <= 3; ++sheet) EXPECT_NE(MarkAbove(sheet), 0u) << "sheet " << sheet;
}

TEST_F(TabActions, ClicksAndShiftClicksAreRecordedAsTheSelectionsTheyMake) {
    AddSheets(3);
    Click(Tab(1));
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].format, "{%m %r}");
    EXPECT_EQ(g_lines[0].command, kMacroSelectQuiet);
    EXPECT_EQ(g_lines[0].first.start, AddrMake(0, 0, 1));

    // Shift carries the pointer's cell over to D: the range B..D.
    g_lines.clear();
    ShiftClick(Tab(3));
    RangeRecord r;
    ASSERT_EQ(SelListCurrent(&r, true), 1);
    EXPECT_EQ(r.start, AddrMake(0, 0, 1));
    EXPECT_EQ(r.end, AddrMake(0, 0, 3));
    EXPECT_EQ(DisplayPaneSheet(), 3);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].format, "{%m %r;%r}");
    EXPECT_EQ(g_lines[0].command, kMacroSelect);
    EXPECT_EQ(g_lines[0].first.start, AddrMake(0, 0, 1)) << "the cell the extension started from";
    EXPECT_EQ(g_lines[0].second.start, r.start);
    EXPECT_EQ(g_lines[0].second.end, r.end);

    // Going back before the range's first sheet moves its first corner.
    g_lines.clear();
    ShiftClick(Tab(0));
    ASSERT_EQ(SelListCurrent(&r, true), 1);
    EXPECT_EQ(AddrSheet(r.start), 0u);
    EXPECT_EQ(AddrSheet(r.end), 3u);
    EXPECT_EQ(DisplayPaneSheet(), 0);
}

TEST_F(TabActions, ANewSheetFromTheLabelIsRecorded) {
    int before = SheetsOfFile();
    Click(Label());
    EXPECT_EQ(SheetsOfFile(), before + 1);
    ASSERT_FALSE(g_lines.empty());
    EXPECT_EQ(g_lines.back().format, "{%m \"%i\";%d}");
    EXPECT_EQ(g_lines.back().command, kMacroSheetInsert);
}

TEST_F(TabActions, AClickWhileAFormulaPointsTypesTheSheetsReference) {
    AddSheets(2);
    HeadlessPressKey(0xBB, '+');
    Settle();
    ASSERT_TRUE(EditLineActive());
    Click(Tab(2));
    EXPECT_STREQ(EditLineRecord().text, "+C:A1") << "the reference of C's pointer cell";
    EXPECT_EQ(SelListCount(), 0) << "pointing leaves the selection alone";
    HeadlessPressKey(VK_ESCAPE);
    Settle();
}

TEST_F(TabActions, AHiddenSheetsTabTakesNoWidthAndNoClick) {
    AddSheets(2);
    SheetHiddenSet(1);
    ASSERT_EQ(TabsNotify(17, 0, 0), kErrOk);
    Settle();
    int x0 = 0, x1 = 0, x2 = 0;
    TabEntry* a = TabEntryFind(strip_, 0, &x0);
    TabEntry* b = TabEntryFind(strip_, 1, &x1);
    TabEntry* c = TabEntryFind(strip_, 2, &x2);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(b->width, 0);
    EXPECT_EQ(x2, x0 + a->width) << "C's tab follows A's at once";
    SheetHiddenClear(1);
}

TEST_F(TabActions, SelectingATabRepaintsTheOldOneUnlessItIsSheetZeroForNone) {
    AddSheets(3);
    Click(Tab(2));
    // Paint over A's and B's tabs; a selection that names B as the sheet
    // shown before repaints B's, one that names 0 (none) leaves A's.
    auto blacken = [&](int sheet) {
        HDC dc = GetDC(strip_->window);
        int x = 0;
        TabEntry* e = TabEntryFind(strip_, sheet, &x);
        RECT r{e->rect.left, e->rect.top, e->rect.right, static_cast<int16_t>(e->rect.top + 4)};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(strip_->window, dc);
        return r;
    };
    auto blackPixels = [&](RECT r) {
        POINT o{0, 0};
        ClientToScreen(strip_->window, &o);
        return HeadlessCountPixels(RECT{static_cast<int16_t>(r.left + o.x), static_cast<int16_t>(r.top + o.y),
                                        static_cast<int16_t>(r.right + o.x), static_cast<int16_t>(r.bottom + o.y)},
                                   0x000000);
    };
    RECT onA = blacken(0);
    RECT onB = blacken(1);
    ASSERT_GT(blackPixels(onA), 0) << "painted over";
    ASSERT_EQ(TabsNotify(64, 2, 0), kErrOk);
    EXPECT_GT(blackPixels(onA), 0) << "0 names no sheet: A's tab is left alone";
    ASSERT_EQ(TabsNotify(64, 2, 1), kErrOk);
    EXPECT_LT(blackPixels(onB), (onB.right - onB.left) * 2) << "B's tab is drawn again";
}

TEST_F(TabActions, TheDragLibraryHoversOnATabToShowItsSheetAndScrollsByTheButton) {
    AddSheets(2);
    TabDragDelaySet(0);
    ASSERT_EQ(OLE2INITIALIZETABSCROLL(record_->window, 1, 0), 1);
    RECT t = strip_->entries[0].rect;
    for (const TabEntry& e : strip_->entries)
        if (e.kind == kTabKindSheet && e.sheet == 2) t = e.rect;
    POINT over{(t.left + t.right) / 2, (t.top + t.bottom) / 2};
    uint32_t entry = 0;
    EXPECT_EQ(OLETABFORWARD(strip_->window, over, &entry), 1);
    EXPECT_NE(entry, 0u);
    EXPECT_EQ(DisplayPaneSheet(), 0) << "not before the hover time";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(OLETABFORWARD(strip_->window, over, &entry), 1);
    Settle();
    EXPECT_EQ(DisplayPaneSheet(), 2) << "the hover clicked C's tab";
    EXPECT_EQ(OLETABFORWARD(strip_->window, POINT{-5, -5}, &entry), 0);
    EXPECT_EQ(entry, 0u);
    // Outside the button nothing scrolls.
    EXPECT_EQ(OLE2TABSCROLL(strip_->button, POINT{-1, -1}), 0);
    EXPECT_EQ(OLE2INITIALIZETABSCROLL(record_->window, 0, 0), 0);
    TabDragDelaySet(-1);
}

}  // namespace
