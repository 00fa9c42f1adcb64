// Steps of the sessions through the file dialogs and the Fil menu: the
// entries of a dialog's lists as the user reads them, an entry clicked,
// the folder the dialog shows, and the recent files at the foot of the Fil
// menu.
#pragma once

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/tests/session_files_steps.h"
#include "frame/menus/recent.h"

struct FileDialogSteps : FileSessionSteps {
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
    // The entries of a combo box of a dialog.
    static std::vector<std::string> ComboItems(HWND dlg, int id) {
        std::vector<std::string> out;
        HWND combo = GetDlgItem(dlg, id);
        for (int i = 0; i < SendMessage(combo, CB_GETCOUNT, 0, 0); ++i) {
            char text[260] = {};
            SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            out.push_back(text);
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
    // The folder the file dialog shows above its directory list.
    static std::string FolderShown(HWND dlg) {
        char text[160] = {};
        GetDlgItemText(dlg, 1088, text, sizeof text);
        return text;
    }
    static std::string FieldText(HWND dlg, int id) {
        char text[260] = {};
        GetDlgItemText(dlg, id, text, sizeof text);
        return text;
    }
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
    // The number of a cell of the current file ("0:3:4" is D5 of its first
    // sheet), from a number cell or a formula's value.
    static long double HereNumber(const std::string& key) {
        std::string s = Here(key);
        size_t eq = s.rfind('=');
        std::string v = !s.empty() && s[0] == 'F' && eq != std::string::npos ? s.substr(eq + 1)
                        : !s.empty() && s[0] == 'N'                          ? s.substr(1)
                                                                             : s;
        char* end = nullptr;
        long double d = std::strtold(v.c_str(), &end);
        EXPECT_TRUE(end != v.c_str() && *end == 0) << key << " holds " << s;
        return d;
    }
    // The recent file of that name picked from the Fil menu by its digit.
    void PickRecent(const std::string& name) {
        std::vector<std::string> items = RecentItems();
        for (const std::string& item : items) {
            if (item.size() > 3 && item.substr(3) == name) {
                FileMenuPick(item[1]);
                return;
            }
        }
        ADD_FAILURE() << "no recent file " << name << " in " << testing::PrintToString(items);
    }
    // The bytes of a file below the session's drive, to see whether a save
    // touched it.
    std::string Bytes(const std::filesystem::path& name) {
        std::ifstream in(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};
