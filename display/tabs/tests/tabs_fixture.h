// The running program's first worksheet window with its sheet tabs: the
// tabs as last drawn on the screen, clicked and typed at as a user does.
#pragma once

#include <gtest/gtest.h>

#include "core/files/openfiles.h"
#include "display/paint/geometry.h"
#include "display/tabs/tabs.h"
#include "model/names/sheetnames.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"
#include "testsupport/sheet_fixture.h"

// Drives the tab strip of a live sheet window through posted mouse and key events, and reads the
// outcome back from the strip's entries and from screen pixels. SetUp picks up strip 0 of the
// window's children, and the helpers turn its client rectangles into screen coordinates for clicks
// and pixel reads. The input helpers post first and then call Settle, so a test can check the
// result right after the call. A rectangle holds the tabs as last drawn and must be fetched again
// once they may have moved.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kLightGrey = 0xC0C0C0;

class SheetTabsTest : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be tested here before record_ is used.
        if (IsSkipped() || HasFatalFailure()) return;
        strip_ = &record_->children->strips[0];
        ASSERT_NE(strip_->window, 0);
        ASSERT_TRUE(IsWindowVisible(strip_->window));
        ASSERT_GT(TabStripHeight(), 0);
    }
    // Sheets added to the window's file, as the sheet commands will tell
    // the strips.
    void AddSheets(int count) {
        ASSERT_EQ(FileSheetsInsert(0, static_cast<uint16_t>(count)), kErrOk);
        ASSERT_EQ(TabsNotify(17, 0, 0), kErrOk);
        Settle();
    }
    // A sheet's tab as last drawn, in screen coordinates.
    RECT Tab(int sheet) {
        int x = 0;
        TabEntry* e = TabEntryFind(strip_, sheet, &x);
        EXPECT_NE(e, nullptr) << "sheet " << sheet;
        // EXPECT_NE records the failure but carries on, so a missing entry is caught here and the
        // caller gets an empty rectangle.
        if (!e) return RECT{};
        POINT o{0, 0};
        ClientToScreen(strip_->window, &o);
        return RECT{static_cast<int16_t>(e->rect.left + o.x), static_cast<int16_t>(e->rect.top + o.y),
                    static_cast<int16_t>(e->rect.right + o.x), static_cast<int16_t>(e->rect.bottom + o.y)};
    }
    // The baseline runs white under every tab but the raised one.
    uint32_t BaselineUnder(int sheet) {
        RECT t = Tab(sheet);
        const TabMetrics& k = TabMetricsGet();
        POINT o{0, 0};
        ClientToScreen(strip_->window, &o);
        // The mask drops the top byte so that the pixel compares with plain 0xRRGGBB constants.
        return HeadlessPixel((t.left + t.right) / 2, o.y + k.T - k.b) & 0xFFFFFF;
    }
    void Click(RECT r) {
        int x = (r.left + r.right) / 2;
        int y = (r.top + r.bottom) / 2;
        HeadlessPostMouseButton(0, true, x, y);
        HeadlessPostMouseButton(0, false, x, y);
        Settle();
    }
    RECT CellOnScreen(int column, int row) {
        RECT r{0, 0, 0, 0};
        EXPECT_TRUE(PaneCellRect(Layout(), column, row, &r));
        return ToScreen(RECT{static_cast<int16_t>(r.left + 1), static_cast<int16_t>(r.top + 1),
                             static_cast<int16_t>(r.right - 1), static_cast<int16_t>(r.bottom - 1)});
    }

    void DoubleClick(RECT r) {
        int x = (r.left + r.right) / 2;
        int y = (r.top + r.bottom) / 2;
        for (int i = 0; i < 2; ++i) {
            HeadlessPostMouseButton(0, true, x, y);
            HeadlessPostMouseButton(0, false, x, y);
        }
        Settle();
    }
    void Type(const char* text) {
        // The cast keeps a character above 127 from being passed on as a negative number.
        for (const char* c = text; *c; ++c) HeadlessPostChar(static_cast<uint8_t>(*c));
        Settle();
    }
    // The new-sheet label's entry, in screen coordinates.
    RECT Label() {
        POINT o{0, 0};
        ClientToScreen(strip_->window, &o);
        for (const TabEntry& e : strip_->entries) {
            if (e.kind == kTabKindLabel) {
                return RECT{static_cast<int16_t>(e.rect.left + o.x), static_cast<int16_t>(e.rect.top + o.y),
                            static_cast<int16_t>(e.rect.right + o.x), static_cast<int16_t>(e.rect.bottom + o.y)};
            }
        }
        ADD_FAILURE() << "no new-sheet label";
        return RECT{};
    }
    int SheetsOfFile() {
        // The range is inclusive, so sheets 0 to 2 count as 3; the starting values 0 and -1 stand
        // for no sheets.
        int first = 0, last = -1;
        FileSheetRange(0, &first, &last);
        return last - first + 1;
    }
    void TearDown() override {
        SheetNamesReset();
        SheetWindowTest::TearDown();
    }

    TabStrip* strip_ = nullptr;
};

