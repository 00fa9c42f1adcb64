// The menu bar as a user reads it over a session: every popup and submenu
// opened with the keys shows its items without format placeholders or a
// text twice, and the keys its items name do what the items do. The items
// follow the situation: the paste items wait for something copied, the
// recorder's item turns into its stop, the drawing commands stay gray on a
// sheet, and a sealed file grays the commands that would change it until
// the seal is lifted.
#include "app/tests/session11_steps.h"

#include <set>

namespace {

struct MenuBarSession : FileDialogSteps {
    // The session starts with nothing copied, whatever an earlier session
    // of this process left.
    void SetUp() override {
        FileDialogSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (OpenClipboard(frame)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    struct Item {
        std::string menu;   // the popup's text, and the submenu's after " > "
        std::string text;
        UINT id;
        bool grayed;
    };
    static UINT Flags(UINT state) { return (state & MF_POPUP) != 0 ? state & 0xFF : state; }
    void Open(char letter) {
        main.KeyDown(VK_MENU);
        main.KeyUp(VK_MENU);
        main.PressKey(static_cast<uint16_t>(letter), static_cast<uint8_t>(letter | 0x20));
    }
    static char LetterOf(const std::string& text) {
        size_t amp = text.find('&');
        return amp != std::string::npos && amp + 1 < text.size() ? static_cast<char>(text[amp + 1] & ~0x20) : 0;
    }
    static void Collect(HMENU menu, const std::string& name, std::vector<Item>* out) {
        for (int k = 0; k < GetMenuItemCount(menu); ++k) {
            UINT state = GetMenuState(menu, k, MF_BYPOSITION);
            if (Flags(state) & MF_SEPARATOR) continue;
            char text[96] = {};
            GetMenuString(menu, k, text, sizeof text, MF_BYPOSITION);
            out->push_back({name, text, GetMenuItemID(menu, k), (Flags(state) & MF_GRAYED) != 0});
        }
    }
    // Every item of the bar as it stands with its popup open, and those of
    // each submenu that is not gray as it stands once opened.
    std::vector<Item> Bar() {
        HMENU bar = GetMenu(frame);
        std::vector<Item> all;
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            char text[80] = {};
            GetMenuString(bar, i, text, sizeof text, MF_BYPOSITION);
            char letter = LetterOf(text);
            if (letter == 0) continue;
            Open(letter);
            HMENU menu = GetSubMenu(bar, i);
            Collect(menu, text, &all);
            int steps = -1;
            for (int k = 0; k < GetMenuItemCount(menu); ++k) {
                UINT state = GetMenuState(menu, k, MF_BYPOSITION);
                if (Flags(state) & MF_SEPARATOR) continue;
                ++steps;
                if ((state & MF_POPUP) == 0 || (Flags(state) & MF_GRAYED) != 0) continue;
                char inner[80] = {};
                GetMenuString(menu, k, inner, sizeof inner, MF_BYPOSITION);
                while (UserMenuActive()) Press(VK_ESCAPE);
                Open(letter);
                Press(VK_DOWN, steps);
                Press(VK_RIGHT);
                Collect(GetSubMenu(menu, k), std::string(text) + " > " + inner, &all);
                while (UserMenuActive()) Press(VK_ESCAPE);
                Open(letter);
            }
            while (UserMenuActive()) Press(VK_ESCAPE);
        }
        return all;
    }
    static const Item* Find(const std::vector<Item>& items, UINT id) {
        for (const Item& i : items) {
            if (i.id == id) return &i;
        }
        return nullptr;
    }
    // What the item shows, without its letter's mark and its key.
    static std::string Plain(std::string text) {
        text = text.substr(0, text.find('\t'));
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        return text;
    }
    // The key an item shows after its text, "" when none.
    static std::string KeyOf(const std::string& text) {
        size_t tab = text.find('\t');
        return tab == std::string::npos ? "" : text.substr(tab + 1);
    }
};

TEST_F(MenuBarSession, EveryMenuReadsCleanlyAndItsKeysDoWhatItsItemsDo) {
    std::vector<Item> items = Bar();
    ASSERT_GT(items.size(), 50u);
    std::map<std::string, std::set<std::string>> seen;
    std::map<std::string, int> enabled;
    for (const Item& i : items) {
        SCOPED_TRACE(i.menu + ": " + i.text);
        for (const char* placeholder : {"%s", "%d", "%i", "%m"}) {
            EXPECT_EQ(i.text.find(placeholder), std::string::npos) << "a placeholder shows";
        }
        EXPECT_FALSE(Plain(i.text).empty());
        EXPECT_TRUE(seen[i.menu].insert(Plain(i.text)).second) << "shown twice";
        if (!i.grayed) ++enabled[i.menu];
    }
    for (const auto& [menu, count] : seen) EXPECT_GT(enabled[menu], 0) << menu << " has nothing to choose";

    // The keys the items name, against picking the items: each opens the
    // same page. (Del clears at once; its item asks what to clear.)
    struct Keyed {
        UINT id;
        std::string key;
        uint16_t vk;
        bool ctrl;
    };
    const Keyed keyed[] = {{521, "Ctrl+O", 'O', true}, {563, "F5", VK_F5, false}, {525, "Ctrl+S", 'S', true}};
    for (const Keyed& k : keyed) {
        SCOPED_TRACE(k.key);
        const Item* item = Find(items, k.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(KeyOf(item->text), k.key);
        if (k.ctrl) {
            Ctrl(k.vk);
        } else {
            Press(k.vk);
        }
        HWND byKey = Page();
        ASSERT_NE(byKey, 0) << "the key opens a page";
        std::string caption = Text(byKey);
        Press(VK_ESCAPE);
        ASSERT_EQ(Page(), 0);
        PickById(LetterOf(item->menu), k.id);
        ASSERT_NE(Page(), 0);
        EXPECT_EQ(Text(Page()), caption) << "the item opens the page the key does";
        Press(VK_ESCAPE);
        ASSERT_EQ(Page(), 0);
    }
    // Ctrl+C, Ctrl+V and Ctrl+Z as their items name them.
    EXPECT_EQ(KeyOf(Find(items, 540)->text), "Ctrl+C");
    EXPECT_EQ(KeyOf(Find(items, 543)->text), "Ctrl+V");
    EXPECT_EQ(KeyOf(Find(items, 537)->text), "Ctrl+Z");
    Entry("42");
    Ctrl('C');
    Press(VK_DOWN);
    Ctrl('V');
    EXPECT_EQ(At("A2"), "N42");
    Ctrl('Z');
    EXPECT_EQ(At("A2"), "");
    Shot("s11_menubar_rediger.png");
}

TEST_F(MenuBarSession, ItemsFollowTheClipboardTheRecorderAndASeal) {
    std::vector<Item> items = Bar();
    // Nothing copied yet: the paste items wait.
    ASSERT_NE(Find(items, 543), nullptr);
    EXPECT_TRUE(Find(items, 543)->grayed) << "Lim inn with nothing copied";
    // The drawing layer's items have nothing to work on in a sheet.
    const Item* arrange = nullptr;
    for (const Item& i : items) {
        if (Plain(i.text) == "Ordne") arrange = &i;
    }
    ASSERT_NE(arrange, nullptr);
    EXPECT_TRUE(arrange->grayed) << "Ordne with no drawing";
    EXPECT_EQ(Find(items, 565), nullptr) << "Objektegenskaper belongs to drawn objects";
    // The recorder offers to start, not to stop.
    EXPECT_NE(Find(items, 631), nullptr);
    EXPECT_EQ(Find(items, 630), nullptr);

    Entry("7");
    Ctrl('C');
    PickNested('E', 'M', 'R');   // Verktøy > Makro > Registrer
    items = Bar();
    EXPECT_FALSE(Find(items, 543)->grayed) << "Lim inn once a cell is copied";
    EXPECT_EQ(Find(items, 631), nullptr);
    ASSERT_NE(Find(items, 630), nullptr) << "recording, the item stops it";
    main.KeyDown(VK_MENU);
    main.KeyUp(VK_MENU);
    main.PressKey('E', 'e');
    main.PressKey('M', 'm');
    Shot("s11_menubar_recording.png");
    while (UserMenuActive()) Press(VK_ESCAPE);
    PickNested('E', 'M', 'O');   // Stopp registrering
    items = Bar();
    EXPECT_NE(Find(items, 631), nullptr);
    EXPECT_EQ(Find(items, 630), nullptr);

    // A sealed file grays what would change it, and lifting the seal gives
    // it back.
    const UINT changing[] = {560, 561, 585, 595, 597, 641};
    FileMenuPick('B');
    ASSERT_NE(Page(), 0);
    Type("segl");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ASSERT_TRUE(FileIsLocked(FileCurrent()));
    items = Bar();
    for (UINT id : changing) {
        ASSERT_NE(Find(items, id), nullptr) << id;
        EXPECT_TRUE(Find(items, id)->grayed) << Find(items, id)->text;
    }
    EXPECT_FALSE(Find(items, 525)->grayed) << "a sealed file is still saved";
    Pick('R', 'S');
    EXPECT_EQ(Page(), 0) << "a gray item opens nothing";
    while (UserMenuActive() || Page() != 0) Press(VK_ESCAPE);
    FileMenuPick('B');
    ASSERT_NE(Page(), 0);
    Type("segl");
    ClickControl(104);   // Opphev
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    items = Bar();
    for (UINT id : changing) EXPECT_FALSE(Find(items, id)->grayed) << Find(items, id)->text;
}

}  // namespace
