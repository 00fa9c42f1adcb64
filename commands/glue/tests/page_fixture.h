// The program's dialog pages on the running program: opened from their
// menus by the underlined letters (or by their menu command), typed into,
// moved through with Tab and Alt+letter, clicked, and ended with Enter or
// Escape. The worksheet kind's method is wrapped so that a test sees the
// dialog command of each command entry a page hands on (method 3).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/openfiles.h"
#include "dialogs/defs/defs.h"
#include "dialogs/dialogs.h"
#include "dialogs/logic/logic.h"
#include "dialogs/menus/menus.h"
#include "dialogs/menus/tests/running_program.h"
#include "commands/glue/tests/menu_fixture.h"
#include "dialogs/object/object.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "files/tests/workbook_fixture.h"
#include "model/views/collayout.h"
#include "testsupport/model_fixture.h"

namespace pagetest {

using testsupport::CellAt;

inline DlgMethodProc g_savedMethod = nullptr;
inline std::vector<uint16_t> g_commands;

inline int32_t SheetMethod(DlgWindowRecord* record, uint16_t method, uint32_t a1, uint32_t a2) {
    if (method == 3) g_commands.push_back(static_cast<uint16_t>(a1));
    return g_savedMethod != nullptr ? g_savedMethod(record, method, a1, a2) : 0;
}

struct PageTest : RunningProgram {
    void SetUp() override {
        RunningProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(DialogsStarted());
        g_commands.clear();
        g_savedMethod = DlgWindowKindSetMethod(DlgCtx().worksheetKind, SheetMethod);
        UserSetModalIdleHook([](HWND) { ProgramDriver::WaitHook(); });
    }
    void TearDown() override {
        // A page a failed test left open goes first, so that the program ends.
        if (main.Running() && !Closed()) Press(VK_ESCAPE);
        if (DialogsStarted()) DlgWindowKindSetMethod(DlgCtx().worksheetKind, g_savedMethod);
        if (main.Running()) Close();
        UserSetModalIdleHook(nullptr);
    }

    void Continue() { main.RunUntilIdle(); }

    static HWND PageWindow(uint16_t page) {
        DlgFar def = 0;
        DlgResourceLoad(DlgResourceLibrary(), page, &def, 0);
        return def != 0 ? static_cast<HWND>(DlgRd16(DlgAt(def, kPageRecordOffset), kPageWindow)) : 0;
    }
    static std::string Text(HWND w) {
        char text[128] = {};
        GetWindowText(w, text, sizeof text);
        return text;
    }
    void Letter(char c) { main.PressKey(static_cast<uint16_t>(c), static_cast<uint8_t>(c - 'A' + 'a')); }
    // Menu items by their underlined letters: a popup of the bar, then the
    // item (and the item of its submenu).
    void MenuPick(const std::string& letters) {
        main.KeyDown(VK_MENU);
        main.KeyUp(VK_MENU);
        for (char c : letters) Letter(c);
        Continue();
    }
    // Opens a page by its menu letters, or with none as its menu command
    // runs (the item's letter belongs to an item above it, or the
    // worksheet's menu leaves the item out); the focus is in its first field.
    HWND Open(uint16_t page, const std::string& letters) {
        if (!letters.empty()) {
            MenuPick(letters);
        } else {
            EXPECT_EQ(MenuCommandRun(DlgTopWindow(), page, 0, 0), 0);
            Continue();
        }
        HWND dialog = PageWindow(page);
        EXPECT_NE(dialog, 0) << page;
        EXPECT_EQ(DlgModelessCount(), 1) << page;
        return dialog;
    }
    void Type(const std::string& text) {
        for (char c : text) {
            uint16_t vk = static_cast<uint16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            if (c == '.') vk = VK_OEM_PERIOD;
            main.PressKey(vk, static_cast<uint8_t>(c));
            Continue();
        }
    }
    void Press(uint16_t vk, int times = 1) {
        for (int i = 0; i < times; ++i) {
            main.PressKey(vk);
            Continue();
        }
    }
    void Alt(char letter) {
        main.KeyDown(VK_MENU);
        Letter(letter);
        main.KeyUp(VK_MENU);
        Continue();
    }
    // Toggles a check box, or sets a choice button, by its letter and Space.
    // A radio button's or check box's letter chooses it.
    void Check(char letter) { Alt(letter); }
    void Click(HWND dialog, int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        main.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        Continue();
    }
    bool Closed() { return DlgModelessCount() == 0; }
    // The text of the error box that waits for the user, on one line (""
    // when none).
    static std::string ErrorText() { return FileMenu::ErrorBoxText(); }

    static std::string At(const char* cell) { return wstest::CellText(CellAt(cell)); }
    static int Width(const char* cell) {
        ColumnLayout v;
        CellAddr a = CellAt(cell);
        return ColumnLayoutOf(0, AddrSheet(a), &v) && v.widths != nullptr ? v.widths[AddrColumn(a)] : -1;
    }
};

}  // namespace pagetest
