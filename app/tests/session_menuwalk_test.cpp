// A keyboard-only walk through the menus: every top-level popup opened
// with Alt and its letter, every item of it reached with the arrow keys and
// Enter; a page that opens is looked at and left with Escape (Ctrl+Break
// where a proposed range keeps Escape for itself), a message box
// with Enter. Nothing may end the program, leave a page behind, show a
// format placeholder, or leave the sheet without its keys.
#include "app/tests/session_steps.h"

#include <set>

#include "frame/editline/editline.h"

namespace {

struct MenuWalk : SessionSteps {
    struct Item {
        int popup;   // position on the bar
        char letter;
        UINT id;
        int steps;   // Down presses from the first item
        std::string text;
        int inner = -1;   // in a submenu: Down presses there, after Right
    };
    // A popup item's state word holds its submenu's item count in the high
    // byte: only the low byte are flags.
    static UINT Flags(const MenuItem& m) { return (m.state & MF_POPUP) != 0 ? m.state & 0xFF : m.state; }
    static char LetterOf(const std::string& text) {
        size_t amp = text.find('&');
        return amp != std::string::npos && amp + 1 < text.size() ? static_cast<char>(text[amp + 1] & ~0x20) : 0;
    }
    void OpenPopup(char letter) {
        main.KeyDown(VK_MENU);
        main.KeyUp(VK_MENU);
        main.PressKey(static_cast<uint16_t>(letter), static_cast<uint8_t>(letter | 0x20));
    }
    // The items of one popup as they stand when it is open; the popup is
    // closed again.
    std::vector<Item> ItemsOf(int position) {
        HMENU bar = GetMenu(frame);
        char text[80] = {};
        GetMenuString(bar, position, text, sizeof text, MF_BYPOSITION);
        char letter = LetterOf(text);
        OpenPopup(letter);
        HMENU menu = GetSubMenu(bar, position);
        std::vector<Item> items;
        int steps = -1;
        std::vector<MenuItem> all = MenuItems(menu);
        for (size_t i = 0; i < all.size(); ++i) {
            const MenuItem& m = all[i];
            if (Flags(m) & MF_SEPARATOR) continue;
            ++steps;
            if (Flags(m) & (MF_GRAYED | MF_DISABLED)) continue;
            if ((Flags(m) & MF_POPUP) == 0) {
                items.push_back({position, letter, m.id, steps, m.text});
                continue;
            }
            // A submenu's items as they stand once it is open.
            while (UserMenuActive()) Press(VK_ESCAPE);
            OpenPopup(letter);
            Press(VK_DOWN, steps);
            Press(VK_RIGHT);
            int inner = -1;
            for (const MenuItem& sub : MenuItems(GetSubMenu(menu, static_cast<int>(i)))) {
                if (Flags(sub) & MF_SEPARATOR) continue;
                ++inner;
                if (Flags(sub) & (MF_GRAYED | MF_DISABLED | MF_POPUP)) continue;
                items.push_back({position, letter, sub.id, steps, m.text + " > " + sub.text, inner});
            }
        }
        while (UserMenuActive()) Press(VK_ESCAPE);
        return items;
    }
    // Every text of a page and its controls, one after the other.
    static std::string AllTexts(HWND w) {
        std::string s = Text(w) + "|";
        for (HWND c = GetWindow(w, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) s += Text(c) + "|";
        return s;
    }
};

TEST_F(MenuWalk, EveryItemOfEveryMenuOpensAndClosesByTheKeys) {
    Entry("12", VK_DOWN);
    Entry("+A1*2");
    // Items that close the file or end the program.
    const std::set<UINT> skipped = {522, 524, 535, 536};
    HMENU bar = GetMenu(frame);
    ASSERT_NE(bar, 0);
    std::vector<Item> all;
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        char text[80] = {};
        GetMenuString(bar, i, text, sizeof text, MF_BYPOSITION);
        EXPECT_EQ(std::string(text).find("%s"), std::string::npos) << text;
        if (LetterOf(text) == 0) continue;
        std::vector<Item> items = ItemsOf(i);
        EXPECT_FALSE(items.empty()) << text;
        for (const Item& it : items) {
            EXPECT_EQ(it.text.find("%s"), std::string::npos) << "menu item " << it.id << " " << it.text;
        }
        all.insert(all.end(), items.begin(), items.end());
    }
    std::string previous = "the start";
    for (const Item& it : all) {
        if (skipped.count(it.id) != 0) continue;
        SCOPED_TRACE(std::to_string(it.id) + " " + it.text);
        OpenPopup(it.letter);
        EXPECT_TRUE(UserMenuActive()) << "the popup opens after " << previous;
        previous = std::to_string(it.id) + " " + it.text;
        Press(VK_DOWN, it.steps);
        if (it.inner >= 0) {
            Press(VK_RIGHT);
            Press(VK_DOWN, it.inner);
        }
        Press(VK_RETURN);
        EXPECT_FALSE(UserMenuActive()) << "the item was taken";
        while (UserMenuActive()) Press(VK_ESCAPE);
        ASSERT_TRUE(main.Running());
        // A page, a box or both (a box over a page); each is left by the
        // key a user would take.
        for (int round = 0; round < 6 && Page() != 0; ++round) {
            HWND w = Page();
            std::string texts = AllTexts(w);
            EXPECT_EQ(texts.find("%s"), std::string::npos) << texts;
            EXPECT_EQ(texts.find("%d"), std::string::npos) << texts;
            if (round == 0) {
                char name[40];
                std::snprintf(name, sizeof name, "session_menu_%u.png", it.id);
                Shot(name);
            }
            if (Text(w) == "Transkript") {
                // A window of its own rather than a page: Alt+F4 closes it.
                With(VK_MENU, VK_F4);
            } else {
                Press(ErrorBoxText().empty() ? VK_ESCAPE : VK_RETURN);
            }
            // A range field that holds a proposal keeps Escape for itself
            // (it empties the field, then brings the proposal back): the
            // page is left with Ctrl+Break then.
            if (Page() == w) Press(VK_CANCEL);
        }
        EXPECT_EQ(Page(), 0) << "left behind: " << AllTexts(Page());
        while (Page() != 0) {
            PostMessage(Page(), WM_CLOSE, 0, 0);
            main.RunUntilIdle();
        }
        // Whatever the item did, the sheet takes its keys again.
        if (EditLineActive()) Press(VK_ESCAPE);
        if (EditLineActive()) Press(VK_ESCAPE);
        ASSERT_TRUE(main.Running());
        // No letter of the walk fell through into the sheet.
        EXPECT_EQ(At("A1"), "N12");
        if (it.id != 537 && it.id != 538) {   // Angre takes the entry back, Klipp ut the cell
            EXPECT_EQ(At("A2"), "F+A1*2=24");
        }
        if (At("A2") != "F+A1*2=24") {
            GoTo("A2");
            Entry("+A1*2");
        }
    }
    // The sheet still types and computes.
    GoTo("D1");
    Entry("7");
    EXPECT_EQ(wstest::CellText(CellPointerGet()), "N7");
}

}  // namespace
