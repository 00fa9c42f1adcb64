// The running program typed into and clicked at on the control panel: its
// buttons found by control id and pressed with the mouse at their centre.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frame/editline/tests/typing_fixture.h"
#include "frame/panel/panel.h"

namespace testsupport {

// With CALCORA_KEEP_TEST_HOME set, the screen goes to $TMPDIR/<name> for a
// person to look at.
inline void PanelKeepScreenshot(const char* name) {
    const char* keep = std::getenv("CALCORA_KEEP_TEST_HOME");
    const char* dir = std::getenv("TMPDIR");
    if (keep == nullptr || dir == nullptr) return;
    std::string path = std::string(dir) + "/" + name;
    EXPECT_TRUE(HeadlessWritePng(path.c_str()));
}

class PanelMouseTest : public TypingSheetTest {
protected:
    static RECT ScreenRect(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
    static RECT Button(uint16_t id) {
        HWND w = PanelButtonWindow(id);
        EXPECT_NE(w, 0) << id;
        return ScreenRect(w);
    }
    static void ClickAt(int x, int y) {
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, x, y);
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, x, y);
        Settle();
    }
    static void ClickButton(uint16_t id) {
        RECT r = Button(id);
        ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static void KeepScreenshot(const char* name) { PanelKeepScreenshot(name); }
};

}  // namespace testsupport
