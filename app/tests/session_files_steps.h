// Steps of the sessions that keep several files: the file dialogs start on
// the session's own drive with nothing remembered, windows are reached by
// their titles from the Vindu menu.
#pragma once

#include <map>
#include <string>

#include "app/tests/session_steps.h"
#include "display/windows/records.h"
#include "files/dialogs/filedlg.h"

struct FileSessionSteps : SessionSteps {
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
