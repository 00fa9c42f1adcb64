// Steps of the sessions that keep several files: the file dialogs start on
// the session's own drive with nothing remembered, windows are reached by
// their titles from the Vindu menu.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "display/windows/records.h"
#include "files/dialogs/filedlg.h"
#include "frame/menus/recent.h"

struct FileSessionSteps : SessionSteps {
    // The recent-file items of the Fil menu as it shows them.
    std::vector<std::string> RecentItems() {
        HMENU file = GetSubMenu(GetMenu(frame), 0);
        std::vector<std::string> out;
        for (int i = 0; i < GetMenuItemCount(file); ++i) {
            UINT id = GetMenuItemID(file, i);
            if (id < kRecentFirstId || id >= kRecentFirstId + kRecentFilesMax) continue;
            char text[160] = {};
            GetMenuString(file, i, text, sizeof text, MF_BYPOSITION);
            out.push_back(text);
        }
        return out;
    }
    // The entries of a list box of a dialog, without their indent.
    static std::vector<std::string> Items(HWND dlg, int id) {
        std::vector<std::string> out;
        HWND list = GetDlgItem(dlg, id);
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char text[260] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            std::string t = text;
            t.erase(0, t.find_first_not_of(' '));
            out.push_back(t);
        }
        return out;
    }
    // An entry of a list of the dialog clicked once, or twice (a double
    // click); false when the list has no such entry.
    bool ClickItem(HWND dlg, int id, const std::string& text, int clicks) {
        std::vector<std::string> items = Items(dlg, id);
        auto at = std::find(items.begin(), items.end(), text);
        if (at == items.end()) return false;
        HWND list = GetDlgItem(dlg, id);
        RECT r{};
        SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(at - items.begin()), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        for (int i = 0; i < clicks; ++i) main.Click(p.x, p.y);
        return true;
    }
    // The file dialogs start where the last one of this process ended; each
    // session starts on its own drive D: with nothing remembered.
    void SetUp() override {
        SessionSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        FileDlgStartDirSet(false, "D:\\X");
        FileDlgStartDirSet(true, "D:\\X");
    }
    void TearDown() override {
        FileDlgStartDirSet(false, "");
        FileDlgStartDirSet(true, "");
        SessionSteps::TearDown();
    }
    // The title of the current window.
    static std::string Title() {
        SheetWindowRecord* r = WindowCurrent();
        return r != nullptr ? Text(r->window) : "";
    }
    // A cell of the current file ("0:1:0" is B1 of its first sheet).
    static std::string Here(const std::string& key) {
        std::map<std::string, std::string> cells = Current();
        auto it = cells.find(key);
        return it != cells.end() ? it->second : "";
    }
    // The Vindu entry of a window by its title.
    void SwitchTo(const std::string& title) {
        HMENU bar = GetMenu(frame);
        HMENU menu = 0;
        for (int i = 0; i < GetMenuItemCount(bar) && menu == 0; ++i) {
            char text[64] = {};
            GetMenuString(bar, i, text, sizeof text, MF_BYPOSITION);
            if (std::string(text) == "V&indu") menu = GetSubMenu(bar, i);
        }
        ASSERT_NE(menu, 0);
        char digit = 0;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[128] = {};
            GetMenuString(menu, i, text, sizeof text, MF_BYPOSITION);
            std::string t = text;
            if (t.size() > 3 && t[0] == '&' && t[1] >= '1' && t[1] <= '9' && t.substr(3) == title) digit = t[1];
        }
        ASSERT_NE(digit, 0) << "no window " << title;
        Pick('I', digit);
        ASSERT_EQ(Title(), title);
    }
};
