// What the pane tests share: a worksheet window that fills its frame on a
// screen larger than the default one, room for splits and perspectives,
// and the mouse as a user moves it over the window.
#pragma once

#include "display/state/state.h"
#include "platform/screen/testapi.h"
#include "testsupport/sheet_fixture.h"

namespace panetest {

// The worksheet window fills its frame's client area.
inline void WindowFillFrame(HWND window) {
    RECT client{};
    GetClientRect(GetParent(window), &client);
    MoveWindow(window, 0, 0, client.right, client.bottom, TRUE);
}

// A press, a move halfway, a move to the end and the release (screen
// coordinates); the caller lets the program run.
inline void MouseDrag(POINT from, POINT to) {
    HeadlessPostMouseButton(0, true, from.x, from.y);
    HeadlessPostMouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
    HeadlessPostMouseMove(to.x, to.y);
    HeadlessPostMouseButton(0, false, to.x, to.y);
}

inline void MouseDoubleClick(POINT p) {
    for (int i = 0; i < 2; ++i) {
        HeadlessPostMouseButton(0, true, p.x, p.y);
        HeadlessPostMouseButton(0, false, p.x, p.y);
    }
}

class PaneWindowTest : public testsupport::SheetWindowTest {
protected:
    static void SetUpTestSuite() { HeadlessResize(1024, 768); }
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        WindowFillFrame(record_->window);
        Settle();
    }
    static WindowDisplayState& State() { return DisplayStateLive(); }
    // A point of the sheet area on the screen.
    POINT AreaPoint(int x, int y) {
        POINT p{x, y};
        ClientToScreen(area_, &p);
        return p;
    }
    static void Drag(POINT from, POINT to) {
        MouseDrag(from, to);
        Settle();
    }
};

}  // namespace panetest
