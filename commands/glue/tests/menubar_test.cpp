// The frame's menu bar made, replaced and loaded again while the program
// runs: what lives on the bar beyond its resource (an add-in's item, the
// recent files, the window list) is there once after every reload, a bar
// the program made works from the keyboard, and the standard bar comes
// back in its place. The recent files open what they name, and one that
// has gone says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/glue/menubar.h"
#include "commands/glue/tests/menu_fixture.h"
#include "commands/macro/recorder.h"
#include "commands/macro/transcriptwin.h"
#include "core/addin/host.h"
#include "core/app/config.h"
#include "dialogs/menus/menus.h"
#include "frame/menus/items.h"
#include "frame/menus/recent.h"
#include "frame/menus/refs.h"

namespace {

constexpr uint16_t kFilePopup = 500;
constexpr uint16_t kWindowPopup = 509;
constexpr const char* kCommand = "TMENYVALG";

uint32_t NoRoutine(const uint8_t*, uint16_t) { return 0; }

struct MenuBar : FileMenu {
    void SetUp() override {
        FileMenu::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        AddinNameEntry entry;
        entry.routine = NoRoutine;
        ASSERT_EQ(AddinRegisterName(kCommand, false, entry), 1);
    }
    void TearDown() override {
        AddinNameRemove(kCommand, false);
        FileMenu::TearDown();
    }
    HMENU Bar() const { return GetMenu(frame); }
    // Every popup of the bar with its items, one line each, as it shows
    // when opened.
    std::string Layout() const {
        std::string s;
        HMENU bar = Bar();
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            char text[80] = {};
            GetMenuString(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            HMENU sub = GetSubMenu(bar, i);
            if (sub != 0) MenuMessageHook(WM_INITMENUPOPUP, sub, MAKELPARAM(i, 0));
            s += std::string(text) + ": " + (sub != 0 ? MenuTexts(sub) : "") + "\n";
        }
        return s;
    }
    HMENU PopupTitled(const std::string& title) const {
        for (int i = 0; i < GetMenuItemCount(Bar()); ++i) {
            char text[80] = {};
            GetMenuString(Bar(), static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            if (text == title) return GetSubMenu(Bar(), i);
        }
        return 0;
    }
    std::string Shot(const std::string& name) {
        std::string path = std::string(getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp") + "/" + name;
        main.WritePng(path);
        return path;
    }
};

TEST_F(MenuBar, TheStandardBarLoadedAgainHasWhatLivedOnTheOldOneOnce) {
    TypeValues();
    SaveAs("forste");
    SaveAs("andre");
    uint16_t id = 0;
    ASSERT_EQ(MenuItemInsert(kFilePopup, MenuItemAtPosition(1), "&Kundeliste", kCommand, 7, kItemChecked, 0, &id), 0);
    FileMenuPick('N');   // a second window: the window list has two
    if (Dialog() != 0) main.PressKey(VK_RETURN);
    const std::string before = Layout();
    ASSERT_NE(before.find("[&1 ANDRE.CW4] [&2 FORSTE.CW4]"), std::string::npos) << before;
    ASSERT_NE(before.find("[&Kundeliste]"), std::string::npos) << before;

    HMENU old = Bar();
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(MenuBarLoadStandard(0), 0);
        main.RunUntilIdle();
        EXPECT_NE(Bar(), old);
        EXPECT_FALSE(IsMenu(old)) << "the bar it replaced is gone";
        old = Bar();
        EXPECT_EQ(Layout(), before) << "round " << round;
        EXPECT_EQ(MenuAddedItemCount(), 1);
        EXPECT_EQ(MenuItemStateGet(kFilePopup, MenuItemWithId(id)), kItemChecked);
    }

    // The reloaded bar works from the keyboard: the second recent file
    // opens, and Vindu lists the windows.
    FileMenuPick('2');
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_NE(Layout().find("[&1 FORSTE.CW4] [&2 ANDRE.CW4]"), std::string::npos) << Layout();
    main.KeyDown(VK_MENU);
    main.KeyUp(VK_MENU);
    main.PressKey('F', 'f');
    Shot("menubar_reloaded_file.png");
    main.PressKey(VK_ESCAPE);
    main.PressKey(VK_ESCAPE);
}

TEST_F(MenuBar, ABarTheProgramMadeWorksAndTheStandardOneComesBack) {
    MenuRef* bar = MenuCreate(kMenuKindBar, 600);
    MenuRef* own = MenuCreate(kMenuKindPopup, 601);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(MenuCreate('x', 602), nullptr) << "only popups and bars";
    AppendMenu(own->menu, MF_STRING, 525, "&Lagre");
    AppendMenu(bar->menu, MF_POPUP, static_cast<UINT>(own->menu), "&Egen");
    // An add-in's item waits on the standard bar while the program's own
    // bar is in force.
    uint16_t id = 0;
    ASSERT_EQ(MenuItemInsert(kFilePopup, MenuItemAtPosition(2), "&Kundeliste", kCommand, 7, 0, 0, &id), 0);
    const std::string standard = Layout();

    ASSERT_EQ(MenuBarSet(0, bar), 0);
    main.RunUntilIdle();
    EXPECT_EQ(Bar(), bar->menu);
    EXPECT_EQ(MenuTexts(Bar()), "[&Egen] ");
    // Egen > Lagre on an unnamed file asks for its name.
    main.KeyDown(VK_MENU);
    main.KeyUp(VK_MENU);
    main.PressKey('E', 'e');
    Shot("menubar_own.png");
    main.PressKey('L', 'l');
    ASSERT_NE(Dialog(), 0);
    EXPECT_EQ(Caption(Dialog()), "Lagre som");
    main.PressKey(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);

    ASSERT_EQ(MenuBarLoadStandard(0), 0);
    main.RunUntilIdle();
    EXPECT_EQ(Layout(), standard);
    EXPECT_EQ(bar->menu, 0) << "the replaced bar is gone, and its reference names nothing";
    EXPECT_EQ(own->menu, 0) << "its popup went with it";
    EXPECT_EQ(MenuAddedItemCount(), 1);
    EXPECT_NE(standard.find("[&Kundeliste]"), std::string::npos) << standard;
    MenuDestroy(own);
    MenuDestroy(bar);
    FileMenuPick('M');
    ASSERT_NE(Dialog(), 0);
    EXPECT_EQ(Caption(Dialog()), "Lagre som");
    main.PressKey(VK_ESCAPE);
}

TEST_F(MenuBar, PopupsAreInsertedTakenOffAndDestroyedWithTheirItems) {
    MenuRef* sub = MenuCreate(kMenuKindPopup, 620);
    ASSERT_NE(sub, nullptr);
    AppendMenu(sub->menu, MF_STRING, 525, "&Lagre");
    const int count = MenuItemCount(kFilePopup);
    ASSERT_EQ(MenuPopupInsert(kFilePopup, MenuItemAtPosition(0), "&Mer", sub), 0);
    EXPECT_EQ(MenuItemCount(kFilePopup), count + 1);

    MenuRef found;
    ASSERT_EQ(MenuSubPopupGet(kFilePopup, MenuItemAtPosition(0), &found), 0);
    EXPECT_EQ(found.menu, sub->menu);
    ASSERT_EQ(MenuSubPopupGet(0, (static_cast<uint32_t>(kWindowPopup) << 16) | kMenuItemIsPopupId, &found), 0);
    EXPECT_EQ(found.menu, PopupTitled("V&indu")) << "a popup named by its id, wherever the bar shows it";
    EXPECT_EQ(MenuItemCount(508), kMenuNotFound) << "Transkript is not on a worksheet's bar";
    ASSERT_EQ(MenuSubPopupGet(kFilePopup, MenuItemAtPosition(1), &found), 0);
    EXPECT_EQ(found.menu, 0) << "an item that is no popup";
    EXPECT_EQ(MenuSubPopupGet(kFilePopup, MenuItemWithId(9999), &found), kMenuNotFound);

    // Taken off, the popup lives on and can go elsewhere.
    ASSERT_EQ(MenuItemDetach(kFilePopup, MenuItemAtPosition(0)), 0);
    EXPECT_EQ(MenuItemCount(kFilePopup), count);
    EXPECT_TRUE(IsMenu(sub->menu));
    const int windows = MenuItemCount(kWindowPopup);
    ASSERT_EQ(MenuPopupInsert(kWindowPopup, MenuItemAtPosition(0), "&Mer", sub), 0);
    EXPECT_EQ(MenuItemCount(kWindowPopup), windows + 1);
    ASSERT_EQ(MenuItemDetach(kWindowPopup, MenuItemAtPosition(0)), 0);

    // Destroying the popup forgets only what was on it: an add-in's item on
    // File stays.
    uint16_t id = 0;
    ASSERT_EQ(MenuItemInsert(kFilePopup, MenuItemAtPosition(1), "&Kundeliste", kCommand, 1, 0, 0, &id), 0);
    MenuDestroy(sub);
    EXPECT_EQ(MenuItemCount(kFilePopup), count + 1);
    EXPECT_EQ(MenuAddedItemCount(), 1);
    ASSERT_EQ(MenuItemDelete(kFilePopup, MenuItemWithId(id)), 0);
    EXPECT_EQ(MenuAddedItemCount(), 0);
}

TEST_F(MenuBar, TheRecentFilesFollowTheirCountAndAGoneFileSaysSo) {
    TypeValues();
    SaveAs("borte");
    SaveAs("her");
    auto recent = [&] {
        std::string s;
        for (const MenuItem& i : MenuItems(MenuPopupById(kFilePopup))) {
            if (i.id >= kRecentFirstId && i.id < kRecentFirstId + kRecentFilesMax) s += "[" + i.text + "]";
        }
        return s;
    };
    const int items = MenuItemCount(kFilePopup);
    EXPECT_EQ(recent(), "[&1 HER.CW4][&2 BORTE.CW4]");
    // The count changed back and forth: the items once, behind one
    // separator, and none with the count 0.
    struct Case {
        int count;
        const char* shown;
        int items;
    };
    const Case cases[] = {{1, "[&1 HER.CW4]", items - 1}, {0, "", items - 3}, {5, "[&1 HER.CW4][&2 BORTE.CW4]", items}};
    for (const Case& c : cases) {
        RecentFilesMenuRemove(1);
        if (RecentFilesCountSet(c.count) != 0) RecentFilesReload();
        main.RunUntilIdle();
        EXPECT_EQ(recent(), c.shown) << c.count;
        EXPECT_EQ(MenuItemCount(kFilePopup), c.items) << c.count;
    }

    // A name in the program's set ("sær", æ two bytes there) shows in the
    // Windows set, in upper case; an "&" in it is doubled.
    RecentFileAdd("D:\\s\x01\x91r&b.cw4");
    EXPECT_EQ(recent(), "[&1 S\xC6R&&B.CW4][&2 HER.CW4][&3 BORTE.CW4]");
    RecentFileAdd("D:\\S\x01\x92R&B.CW4");
    EXPECT_EQ(recent(), "[&1 S\xC6R&&B.CW4][&2 HER.CW4][&3 BORTE.CW4]") << "the same file in other case";
    RecentFileAdd("D:\\HER.CW4");
    EXPECT_EQ(recent(), "[&1 HER.CW4][&2 S\xC6R&&B.CW4][&3 BORTE.CW4]");

    std::filesystem::remove(root / "BORTE.CW4");
    FileMenuPick('3');
    EXPECT_EQ(ErrorBoxText(), "D:\\BORTE.CW4 - Filen finnes ikke.");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(recent(), "[&1 HER.CW4][&2 S\xC6R&&B.CW4][&3 BORTE.CW4]") << "a failed open changes no order";
}

TEST_F(MenuBar, EachWindowKindShowsItsBarAndAReloadKeepsIt) {
    TypeValues();
    SaveAs("kind");
    auto active = static_cast<uint32_t>(SendMessage(AppMdiClientWindow(), WM_MDIGETACTIVE, 0, 0));
    HWND sheet = static_cast<HWND>(LOWORD(active));
    ASSERT_NE(sheet, 0);
    const std::string sheetBar = "[&Fil] [&Rediger] [&Vis] [&Stil] [V&erkt\xF8y] [&Omr\xE5" "de] [V&indu] [&Hjelp] ";
    EXPECT_EQ(MenuTexts(Bar()), sheetBar);

    // Verktøy > Makro > Vis registrering and a click into it: the
    // transcript's bar.
    RecorderSwitchOn();
    main.KeyDown(VK_MENU);
    main.KeyUp(VK_MENU);
    main.PressKey('E', 'e');
    main.PressKey('M', 'm');
    main.PressKey('V', 'v');
    ASSERT_NE(TranscriptControlWindow(), 0);
    RECT t{};
    GetWindowRect(TranscriptControlWindow(), &t);
    main.Click((t.left + t.right) / 2, (t.top + t.bottom) / 2);   // into the transcript
    const std::string transcriptBar = MenuTexts(Bar());
    EXPECT_NE(transcriptBar.find("[&Transkript]"), std::string::npos) << transcriptBar;
    const std::string transcriptLayout = Layout();
    EXPECT_NE(transcriptLayout.find("[&1 KIND.CW4] \n"), std::string::npos) << transcriptLayout;

    ASSERT_EQ(MenuBarLoadStandard(0), 0);
    main.RunUntilIdle();
    EXPECT_EQ(MenuTexts(Bar()), transcriptBar) << "the kind in force keeps its bar";
    EXPECT_EQ(Layout(), transcriptLayout);
    Shot("menubar_transcript.png");

    // A click on the worksheet's caption: the worksheet's bar again.
    RECT r{};
    GetWindowRect(sheet, &r);
    main.Click((r.left + r.right) / 2, r.top + 5);
    EXPECT_EQ(MenuTexts(Bar()), sheetBar);
    EXPECT_NE(Layout().find("[&1 KIND.CW4] \n"), std::string::npos) << Layout();
    RecorderSwitchOff();
    TranscriptWindowDestroy();
    TranscriptDestroy();
}

}  // namespace
