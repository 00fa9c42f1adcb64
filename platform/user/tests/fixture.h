// Shared fixture: an empty desktop per test and a window procedure that
// records what it is sent.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Seen>& Log() {
    static std::vector<Seen> log;
    return log;
}

inline LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Log().push_back(Seen{hwnd, msg, wParam, lParam});
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Messages of the log that are in the given set, in order.
inline std::vector<UINT> Only(std::initializer_list<UINT> wanted, HWND hwnd = 0) {
    std::vector<UINT> out;
    for (const Seen& s : Log()) {
        if (hwnd != 0 && s.hwnd != hwnd) {
            continue;
        }
        for (UINT w : wanted) {
            if (s.msg == w) {
                out.push_back(s.msg);
            }
        }
    }
    return out;
}

inline int Count(UINT msg, HWND hwnd = 0) {
    int n = 0;
    for (const Seen& s : Log()) {
        if (s.msg == msg && (hwnd == 0 || s.hwnd == hwnd)) {
            ++n;
        }
    }
    return n;
}

inline const Seen* Last(UINT msg) {
    for (auto it = Log().rbegin(); it != Log().rend(); ++it) {
        if (it->msg == msg) {
            return &*it;
        }
    }
    return nullptr;
}

inline LRESULT AsideProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The first window with a caption shown is the Linux window and fills the
// desktop without a frame of its own. A window that is shown once and
// hidden again takes that place, so the test's own top-level windows keep
// their frames, captions and places on the desktop.
inline HWND BindAside() {
    WNDCLASS wc;
    if (!GetClassInfo(1, "BindAside", &wc)) {
        WNDCLASS fresh;
        fresh.lpfnWndProc = AsideProc;
        fresh.hInstance = 1;
        fresh.lpszClassName = "BindAside";
        RegisterClass(&fresh);
    }
    HWND host = CreateWindow("BindAside", "Host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 1, nullptr);
    ShowWindow(host, SW_SHOWNA);
    ShowWindow(host, SW_HIDE);
    Log().clear();
    return host;
}

class UserTest : public testing::Test {
protected:
    void SetUp() override {
        UserReset();
        Log().clear();
        WNDCLASS wc;
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = 1;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "RecTest";
        wc.cbWndExtra = 8;
        wc.cbClsExtra = 4;
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    void TearDown() override {
        UserReset();
        Log().clear();
    }
    HWND Top(const char* title = "Top", DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, int x = 20, int y = 20,
             int w = 300, int h = 200) {
        return CreateWindow("RecTest", title, style, x, y, w, h, 0, 0, 1, nullptr);
    }
    HWND Child(HWND parent, UINT id, int x = 10, int y = 10, int w = 50, int h = 40) {
        return CreateWindow("RecTest", "", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, static_cast<HMENU>(id), 1,
                            nullptr);
    }
    static void Key(WORD vk) {
        HeadlessPostKey(vk, true);
        HeadlessPostKey(vk, false);
    }
    static void AltKey(WORD vk) {
        HeadlessPostKey(VK_MENU, true);
        HeadlessPostKey(vk, true);
        HeadlessPostKey(vk, false);
        HeadlessPostKey(VK_MENU, false);
    }
    static void CtrlKey(WORD vk) {
        HeadlessPostKey(VK_CONTROL, true);
        HeadlessPostKey(vk, true);
        HeadlessPostKey(vk, false);
        HeadlessPostKey(VK_CONTROL, false);
    }
};
