// A full start with its first worksheet window on the headless screen, for
// tests that act on the sheet as a user does and read what it shows: the
// window's record, its sheet area, the program's idle work run to its end,
// where a cell of the first pane stands, and the ink the screen shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/app/mainloop.h"
#include "display/paint/geometry.h"
#include "display/services/paneview.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"
#include "platform/screen/testapi.h"
#include "platform/user/user.h"
#include "testsupport/full_start.h"

namespace testsupport {

// While it lives, keeps the region a window is asked to paint at each
// WM_PAINT, read before the window paints: what was invalidated since the
// last paint.
class PaintRecorder {
public:
    explicit PaintRecorder(HWND hwnd) : hwnd_(hwnd) {
        Paints().clear();
        Previous() = SetWindowProc(hwnd, Proc);
    }
    ~PaintRecorder() {
        if (IsWindow(hwnd_)) SetWindowProc(hwnd_, Previous());
        Previous() = nullptr;
    }
    PaintRecorder(const PaintRecorder&) = delete;
    PaintRecorder& operator=(const PaintRecorder&) = delete;
    static std::vector<RECT>& Paints() {
        static std::vector<RECT> paints;
        return paints;
    }

private:
    static WNDPROC& Previous() {
        static WNDPROC previous = nullptr;
        return previous;
    }
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_PAINT) {
            RECT r{0, 0, 0, 0};
            if (GetUpdateRect(hwnd, &r, FALSE)) Paints().push_back(r);
        }
        return CallWindowProc(Previous(), hwnd, msg, wParam, lParam);
    }
    HWND hwnd_;
};

class SheetWindowTest : public ::testing::Test {
protected:
    // A derived SetUp that adds checks returns first when this one skipped
    // or failed (IsSkipped() || HasFatalFailure()).
    void SetUp() override {
        if (!HaveProgramFiles()) {
            GTEST_SKIP() << "the resource or container library is not built";
        }
        FullStartPrepare([](int) {}, [] { AppLoopExit = 1; });
        ViewWindowsReset();
        ASSERT_EQ(FullStart(), 0);
        Settle();
        record_ = WindowCurrent();
        ASSERT_NE(record_, nullptr) << "no worksheet window after the start";
        ASSERT_NE(record_->children, nullptr);
        area_ = record_->children->area;
    }
    void TearDown() override {
        ViewWindowsReset();
        FullStartEnd();
    }

    // The program's main loop until it has nothing left to do: tasks, the
    // screen update, paints (the wait routine installed at the start ends
    // it there).
    static void Settle() {
        AppLoopExit = 0;
        AppMainLoop();
    }
    // The first pane's layout as it paints now.
    PaneLayout Layout() {
        PaneGeometry g;
        EXPECT_TRUE(PaneGeometryFor(record_, 0, &g));
        PaneLayout l;
        PaneLayoutCompute(g, &l);
        return l;
    }
    // A rectangle of the sheet area in screen coordinates.
    RECT ToScreen(RECT r) {
        POINT o{0, 0};
        ClientToScreen(area_, &o);
        return RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
    }
    // Ink on the screen: a pixel darker than mid-grey, and how many such
    // pixels a screen rectangle holds.
    static bool IsDark(uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x60; }
    static int Dark(RECT r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += IsDark(HeadlessPixel(x, y));
        return n;
    }

    SheetWindowRecord* record_ = nullptr;
    HWND area_ = 0;
};

}  // namespace testsupport
