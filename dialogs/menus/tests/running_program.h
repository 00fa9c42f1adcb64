// The menu tests run the real program in-process: a start as the user makes
// it, the frame window it opens, and the end by Alt+F4. Also how they read a
// menu's items.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/mainwin.h"
#include "app/startup.h"
#include "app/testapi.h"
#include "app/wiring.h"
#include "core/app/mainloop.h"
#include "launcher/preloader.h"
#include "platform/user/testapi.h"
#include "platform/win.h"
#include "testsupport/driver.h"
#include "testsupport/full_start.h"

struct RunningProgram : ::testing::Test {
    ProgramDriver main;
    HWND frame = 0;

    void SetUp() override {
        if (!testsupport::HaveProgramFiles()) {
            GTEST_SKIP() << "program files not built";
        }
        HINSTANCE instance = PreloaderInitProgram(0, nullptr);
        ASSERT_NE(instance, 0);
        testsupport::FullStartPrepare([](int) {}, ProgramDriver::WaitHook);
        ASSERT_TRUE(main.Start([instance] { return WINMAIN(instance, 0, "", SW_SHOWNORMAL); }));
        ASSERT_TRUE(main.Running());
        frame = AppFrameWindow();
        ASSERT_NE(frame, 0);
    }

    // Alt+F4 ends the program; the hooks the start set go with it.
    void Quit() {
        main.KeyDown(VK_MENU);
        main.PressKey(VK_F4);
        if (main.Running()) {
            main.KeyUp(VK_MENU);
        }
        DropChanges();
        EXPECT_TRUE(main.Ended());
        AppSetExitHook(nullptr);
        MainLoopSetWait(nullptr);
    }

    // Closing the frame ends the program too, and leaves no key held down
    // for the next program this process starts (Alt+F4 ends the program
    // before Alt comes up).
    void Close() {
        PostMessage(frame, WM_CLOSE, 0, 0);
        main.RunUntilIdle();
        DropChanges();
        EXPECT_TRUE(main.Ended());
        AppSetExitHook(nullptr);
        MainLoopSetWait(nullptr);
    }

    // Ending with changed files asks for each whether to save it (where a
    // test waits for message boxes): No, the end goes on.
    void DropChanges() {
        for (int i = 0; i < 16 && main.Running() && !UserMessageBoxes().empty() &&
                        UserMessageBoxes().back().answer == 0;
             ++i) {
            main.PressKey('N', 'n');
        }
    }

    // A screenshot in the temporary folder, for a look at what the test saw.
    void Screenshot(const char* name) {
        const char* tmp = std::getenv("TMPDIR");
        main.WritePng(std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name);
    }
};

// The first visible window of a class: among a window's children, or among
// the top-level windows when the parent is 0 (a pop-up menu's window).
inline HWND FindVisible(HWND parent, const char* cls) {
    struct Search {
        const char* cls;
        HWND found;
    } search{cls, 0};
    WNDENUMPROC match = [](HWND hwnd, LPARAM lParam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lParam);
        char name[32] = {};
        GetClassName(hwnd, name, sizeof name);
        if (std::strcmp(name, s->cls) == 0 && IsWindowVisible(hwnd)) {
            s->found = hwnd;
            return FALSE;
        }
        return TRUE;
    };
    if (parent != 0) {
        EnumChildWindows(parent, match, reinterpret_cast<LPARAM>(&search));
    } else {
        EnumWindows(match, reinterpret_cast<LPARAM>(&search));
    }
    return search.found;
}

struct MenuItem {
    std::string text;
    UINT id;
    UINT state;
};

inline std::vector<MenuItem> MenuItems(HMENU menu) {
    std::vector<MenuItem> out;
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        char text[80] = {};
        GetMenuString(menu, i, text, sizeof text, MF_BYPOSITION);
        out.push_back({text, GetMenuItemID(menu, i), GetMenuState(menu, i, MF_BYPOSITION)});
    }
    return out;
}

// The item texts in order, each in brackets, for messages and comparisons.
inline std::string MenuTexts(HMENU menu) {
    std::string s;
    for (const MenuItem& i : MenuItems(menu)) {
        s += "[" + i.text + "] ";
    }
    return s;
}
