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
    // Fil > Lagre som, the type picked from its list by its place (0 the
    // current family, 1 the same without its container part, 2 the older
    // family), and the name typed; what the dialog answers is left up.
    void SaveAsType(const std::string& name, int type) {
        FileMenuPick('M');
        ASSERT_NE(Dialog(), 0);
        Alt('T');
        Press(VK_HOME);
        Press(VK_DOWN, type);
        Alt('N');
        Type(name);
        Press(VK_RETURN);
    }
    // PRISER.CW4, a price file whose MOMS cell holds the VAT rate 0.25,
    // saved and closed.
    void SavePriceFile() {
        TypeRows({{"'Moms", "0.25"}});
        NameRange("MOMS", "B1");
        SaveAs("priser");
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        FileMenuPick('K');
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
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
