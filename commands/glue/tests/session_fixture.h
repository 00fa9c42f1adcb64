// Whole user sessions on the running program: a person types into the
// sheet on a US keyboard, moves with the arrows, picks menu items by their
// underlined letters and answers dialogs, and the test reads back what the
// model keeps and what the screen shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "commands/glue/tests/menu_fixture.h"
#include "display/views.h"
#include "testsupport/model_fixture.h"

struct Session : FileMenu {
    // Every character as the US keyboard gives it: the key, and Shift where
    // the character is the upper one of its key.
    void Type(const std::string& text) {
        for (char c : text) {
            uint16_t vk = 0;
            bool shift = false;
            KeyFor(c, &vk, &shift);
            if (shift) main.KeyDown(VK_SHIFT);
            main.PressKey(vk, static_cast<uint8_t>(c));
            if (shift) main.KeyUp(VK_SHIFT);
        }
    }
    // A whole entry: typed, then the key that ends it.
    void Entry(const std::string& text, uint16_t end = VK_RETURN) {
        Type(text);
        main.PressKey(end);
    }
    void Press(uint16_t vk, int times = 1) {
        for (int i = 0; i < times; ++i) main.PressKey(vk);
    }
    void With(uint16_t modifier, uint16_t vk) {
        main.KeyDown(modifier);
        main.PressKey(vk);
        main.KeyUp(modifier);
    }
    void Ctrl(uint16_t vk) { With(VK_CONTROL, vk); }
    void Shift(uint16_t vk) { With(VK_SHIFT, vk); }
    // A popup of the menu bar by its letter, then its item's.
    void Pick(char popup, char item) {
        main.KeyDown(VK_MENU);
        main.KeyUp(VK_MENU);
        main.PressKey(static_cast<uint16_t>(popup), static_cast<uint8_t>(popup - 'A' + 'a'));
        bool digit = item >= '0' && item <= '9';
        main.PressKey(static_cast<uint16_t>(item), static_cast<uint8_t>(digit ? item : item - 'A' + 'a'));
    }
    // A menu item picked with the arrow keys (for items whose letter another
    // item of the same menu has too): Alt, the popup's letter, Down to the
    // item, Enter.
    void PickById(char popup, UINT id) {
        // The popup is opened first: its items are made present or absent
        // as it opens.
        main.KeyDown(VK_MENU);
        main.KeyUp(VK_MENU);
        main.PressKey(static_cast<uint16_t>(popup), static_cast<uint8_t>(popup - 'A' + 'a'));
        HMENU bar = GetMenu(frame);
        HMENU menu = 0;
        for (int i = 0; i < GetMenuItemCount(bar) && menu == 0; ++i) {
            char text[80] = {};
            GetMenuString(bar, i, text, sizeof text, MF_BYPOSITION);
            std::string t = text;
            size_t amp = t.find('&');
            if (amp != std::string::npos && amp + 1 < t.size() && (t[amp + 1] & ~0x20) == popup) {
                menu = GetSubMenu(bar, i);
            }
        }
        ASSERT_NE(menu, 0) << popup;
        int steps = -1;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            // A submenu's state keeps its item count in the high byte, where
            // MF_SEPARATOR's bit would otherwise be read.
            UINT state = GetMenuState(menu, i, MF_BYPOSITION);
            if (state & MF_POPUP) state &= 0xFF;
            if (state & MF_SEPARATOR) continue;
            ++steps;
            if (GetMenuItemID(menu, i) == id) break;
            ASSERT_LT(i + 1, GetMenuItemCount(menu)) << "no item " << id;
        }
        for (int i = 0; i < steps; ++i) main.PressKey(VK_DOWN);
        main.PressKey(VK_RETURN);
    }
    // Goes to a cell with F5 and its typed address.
    void GoTo(const std::string& where) {
        Press(VK_F5);
        Entry(where);
    }
    // The cell as the test fixtures spell it ("N12", "F+A1*2=24", "L'x").
    static std::string At(const char* cell) { return wstest::CellText(testsupport::CellAt(cell)); }
    static bool Pointer(const char* cell) { return CellPointerGet() == testsupport::CellAt(cell); }
    static std::string Text(HWND w) {
        char text[256] = {};
        GetWindowText(w, text, sizeof text);
        return text;
    }
    void Shot(const std::string& name) { Screenshot(name.c_str()); }
    // Stil > Numerisk format: the percent format with one decimal for a
    // typed range, picked from the list with the keys; shot names a
    // screenshot of the page just before OK.
    void PercentFormat(const std::string& range, const char* shot = nullptr) {
        Pick('S', 'N');
        HWND page = GetActiveWindow();
        ASSERT_NE(page, frame);
        HWND list = GetDlgItem(page, 101);
        int percent = -1;
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char item[80] = {};
            SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
            // The percent format shows the value times 100.
            if (std::string(item).find("100") != std::string::npos) percent = i;
        }
        if (percent < 0) Press(VK_ESCAPE);
        ASSERT_GE(percent, 0);
        Alt('F');
        Press(VK_HOME);
        Press(VK_DOWN, percent);
        Alt('D');
        Type("1");
        Alt('O');
        Type(range);
        if (shot) Shot(shot);
        Press(VK_RETURN);
        EXPECT_EQ(GetActiveWindow(), frame);
    }

private:
    static void KeyFor(char c, uint16_t* vk, bool* shift) {
        static const char kShifted[] = ")!@#$%^&*(";
        *shift = false;
        if (c >= 'a' && c <= 'z') {
            *vk = static_cast<uint16_t>(c - 'a' + 'A');
            return;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') {
            *vk = static_cast<uint16_t>(c);
            *shift = c >= 'A' && c <= 'Z';
            return;
        }
        for (int d = 0; d < 10; ++d) {
            if (kShifted[d] == c) {
                *vk = static_cast<uint16_t>('0' + d);
                *shift = true;
                return;
            }
        }
        struct Oem {
            char plain, upper;
            uint16_t vk;
        };
        static const Oem kOem[] = {
            {';', ':', VK_OEM_1},     {'=', '+', VK_OEM_PLUS},  {',', '<', VK_OEM_COMMA},
            {'-', '_', VK_OEM_MINUS}, {'.', '>', VK_OEM_PERIOD}, {'/', '?', VK_OEM_2},
            {'`', '~', VK_OEM_3},     {'[', '{', VK_OEM_4},     {'\\', '|', VK_OEM_5},
            {']', '}', VK_OEM_6},     {'\'', '"', VK_OEM_7},
        };
        for (const Oem& o : kOem) {
            if (o.plain == c || o.upper == c) {
                *vk = o.vk;
                *shift = o.upper == c;
                return;
            }
        }
        // The Norwegian letters where the Norwegian keyboard has them.
        static const Oem kNorwegian[] = {{'\xE5', '\xC5', VK_OEM_6}, {'\xF8', '\xD8', VK_OEM_3},
                                         {'\xE6', '\xC6', VK_OEM_7}};
        for (const Oem& o : kNorwegian) {
            if (o.plain == c || o.upper == c) {
                *vk = o.vk;
                *shift = o.upper == c;
                return;
            }
        }
        ADD_FAILURE() << "no key for " << c;
        *vk = VK_SPACE;
    }
};
