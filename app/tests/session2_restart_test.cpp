// Settings a user makes and expects to find again: Brukeroppsett (the
// default directory, two recent files) and Angi skjermpreferanser (no grid,
// 120 % zoom) set from the menus, three files saved, the program ended and
// started again. The new start keeps every setting, shows the
// two most recent files on the Fil menu and opens one of them.
#include "app/tests/session_steps.h"
#include "core/app/config.h"
#include "core/files/filename.h"
#include "display/views/windowview.h"
#include "frame/menus/recent.h"

namespace {

struct Restart : SessionSteps {
    static bool Checked(HWND page, int id) { return SendDlgItemMessage(page, id, BM_GETCHECK, 0, 0) == 1; }
    void Retype(char letter, const std::string& text) {
        Alt(letter);
        Press(VK_END);
        Press(VK_BACK, 12);
        Type(text);
    }
    // The recent-file items of the Fil popup, in order.
    std::vector<std::string> RecentItems() {
        main.KeyDown(VK_MENU);
        main.KeyUp(VK_MENU);
        main.PressKey('F', 'f');
        std::vector<std::string> items;
        HMENU file = GetSubMenu(GetMenu(frame), 0);
        for (const MenuItem& i : MenuItems(file)) {
            if (i.id >= kRecentFirstId && i.id < kRecentFirstId + kRecentFilesMax) items.push_back(i.text);
        }
        Shot("s2_restart_filemenu.png");
        Press(VK_ESCAPE);
        Press(VK_ESCAPE);
        return items;
    }
};

TEST_F(Restart, SettingsAndRecentFilesOutliveTheProgram) {
    for (const char* name : {"en", "to", "tre"}) {
        Entry(name);
        SaveAs(name);
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    }

    Pick('E', 'B');   // Verktøy > Brukeroppsett
    HWND page = Page();
    ASSERT_NE(page, 0);
    ASSERT_EQ(Text(page), "Brukeroppsett");
    if (Checked(page, 110)) Alt('O');
    Retype('K', "D:\\");
    Retype('N', "2");
    if (Checked(page, 112)) Alt('A');   // undo off
    if (Checked(page, 111)) Alt('L');   // no beep
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();

    Pick('V', 'K');   // Vis > Angi skjermpreferanser
    page = Page();
    ASSERT_NE(page, 0);
    if (Checked(page, 110)) Alt('R');
    Retype('Z', "120");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ASSERT_EQ(RecentItems().size(), 2u);

    StartAgain();
    if (HasFatalFailure()) return;
    Shot("s2_restart_again.png");

    EXPECT_STREQ(FileDefaultDir(), "D:\\");
    EXPECT_EQ(RecentFilesCount(), 2);
    std::vector<std::string> items = RecentItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NE(items[0].find("TRE"), std::string::npos) << items[0];
    EXPECT_NE(items[1].find("TO"), std::string::npos) << items[1];
    WindowView* view = WindowViewCurrent();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->zoom, 120) << "a new window takes the kept zoom";
    EXPECT_EQ(view->viewBits & kViewGrid, 0) << "and shows no grid";

    Pick('E', 'B');
    page = Page();
    ASSERT_NE(page, 0);
    EXPECT_EQ(Text(GetDlgItem(page, 103)), "2");
    EXPECT_EQ(Text(GetDlgItem(page, 101)), "D:\\");
    EXPECT_FALSE(Checked(page, 112)) << "undo stays off";
    EXPECT_FALSE(Checked(page, 111)) << "the beep stays off";
    Press(VK_ESCAPE);
    ASSERT_EQ(Page(), 0);

    Entry("41");
    EXPECT_EQ(At("A1"), "N41");
    Ctrl('Z');
    EXPECT_EQ(At("A1"), "N41") << "with undo off nothing is taken back";

    FileMenuPick('2');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(wstest::CellText(CellPointerGet()), "L'to") << "the file opens with its pointer at A1";
    Shot("s2_restart_opened.png");
}

}  // namespace
