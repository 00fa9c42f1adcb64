// Menus and page controls as a user meets them: the worksheet's Stil menu
// offers its fill page, by keys and by mouse, and the fill lands on the
// cells; Dokumentinformasjon's fields refuse what the file would not keep;
// the quick menu underlines each item's letter; the lists of a page show
// whole lines only.
#include <algorithm>
#include <cstring>
#include <string>

#include "testsupport/menubar.h"
#include "app/tests/session_steps.h"
#include "core/files/openfiles.h"
#include "model/attrs/fontattrs.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"

namespace {

constexpr UINT kFillPage = 589;   // Stil > Fyll og mønster
constexpr UINT kNamePage = 641;   // Område > Navn, also in the quick menu


struct MenuSession : SessionSteps {
    // Stil > Fyll og mønster waits: a background, a pattern, a range; OK.
    void FillBackgroundAndPattern(const char* range) {
        HWND page = Page();
        ASSERT_NE(page, 0);
        ASSERT_EQ(Text(page), "Fyll og m\xF8nster");
        Type("5");
        Alt('M');
        Type("3");
        Alt('O');
        Type(range);
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    static void ExpectFilled(const char* cell) {
        uint8_t record[14] = {};
        FmtFontDesc font{};
        int sizes[2] = {};
        CellStyleAccess(testsupport::CellAt(cell), 0, true, record, &font, sizes);
        EXPECT_EQ(record[3], 5) << cell << ": the background";
        EXPECT_EQ(record[4], 3 << 2 | 0x01) << cell << ": the pattern, the background given";
    }
};

TEST_F(MenuSession, TheWorksheetStyleMenuOpensTheFillPageByKeysAndByMouse) {
    // By keys: Alt, S, F.
    Pick('S', 'F');
    // Without the item the letter finds nothing and the menu stays open.
    if (Page() == 0) Press(VK_ESCAPE, 2);
    FillBackgroundAndPattern("B2");
    ExpectFilled("B2");

    // By mouse: a click on Stil in the bar, then on the item.
    int stil = -1;
    HMENU menu = BarPopup('S', &stil);
    ASSERT_NE(menu, 0);
    const int barY = MenuBarPointOnScreen(frame, 0).y;
    // Where Stil stands on the bar: its popup opens under it.
    main.KeyDown(VK_MENU);
    main.KeyUp(VK_MENU);
    main.PressKey('S', 's');
    HWND popup = FindVisible(0, "#32768");
    ASSERT_NE(popup, 0);
    RECT pr{};
    GetWindowRect(popup, &pr);
    Press(VK_ESCAPE, 2);
    ASSERT_FALSE(UserMenuActive());
    main.Click(pr.left + 10, barY);
    ASSERT_TRUE(UserMenuActive());
    popup = FindVisible(0, "#32768");
    ASSERT_NE(popup, 0);
    Shot("s18_style_menu.png");
    RECT item = ItemRect(popup, menu, kFillPage);
    main.Click((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    ASSERT_FALSE(UserMenuActive());
    FillBackgroundAndPattern("D4");
    ExpectFilled("D4");
}

TEST_F(MenuSession, DocumentInformationFieldsRefuseWhatTheFileWouldNotKeep) {
    FileMenuPick('I');
    HWND page = Page();
    ASSERT_NE(page, 0);
    ASSERT_EQ(Text(page), "Dokumentinformasjon");
    struct Field {
        char letter;
        int id;
        uint16_t kind;
        const char* what;
    };
    const Field fields[] = {{'T', 101, 1, "title"}, {'E', 103, 2, "subject"}, {'N', 105, 3, "keywords"},
                            {'K', 107, 0, "comments"}};
    const std::string kept(256, 'x');
    for (const Field& f : fields) {
        Alt(f.letter);
        const int beeps = UserBeepCount();
        Type(kept + "yyyy");
        char text[600] = {};
        GetWindowText(GetDlgItem(page, f.id), text, sizeof text);
        EXPECT_EQ(text, kept) << f.what;
        EXPECT_GT(UserBeepCount(), beeps) << f.what << ": typing past what is kept beeps";
    }
    Shot("s18_document_info.png");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    DocPropsBlock* props = FileGetDocProps(FileCurrent());
    ASSERT_NE(props, nullptr);
    for (const Field& f : fields) {
        EXPECT_EQ(props->text[DocPropTextIndex(f.kind)], kept) << f.what;
    }
}

// The popup the frame is told of as it opens (the frame owns the quick menu).
WNDPROC g_framePrevious = nullptr;
HMENU g_opened = 0;
LRESULT FrameSpy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITMENUPOPUP && HIWORD(lParam) == 0) g_opened = static_cast<HMENU>(wParam);
    return CallWindowProc(g_framePrevious, hwnd, msg, wParam, lParam);
}

TEST_F(MenuSession, TheQuickMenuUnderlinesItsItemsLetters) {
    g_opened = 0;
    g_framePrevious = SetWindowProc(frame, FrameSpy);
    // The quick menu keeps the program in its own loop; there the program
    // waits for the user as its main loop does.
    UserModalIdleHook previous = UserSetModalIdleHook([](HWND) { ProgramDriver::WaitHook(); });
    POINT at = CellMiddle("C5");
    HeadlessPostMouseMove(at.x, at.y);
    HeadlessPostMouseButton(SCREEN_BUTTON_RIGHT, true, at.x, at.y);
    HeadlessPostMouseButton(SCREEN_BUTTON_RIGHT, false, at.x, at.y);
    main.RunUntilIdle();
    ASSERT_TRUE(UserMenuActive());
    HWND popup = FindVisible(0, "#32768");
    ASSERT_NE(popup, 0);
    HMENU menu = g_opened;
    ASSERT_NE(menu, 0);
    char text[80] = {};
    GetMenuString(menu, kNamePage, text, sizeof text, MF_BYCOMMAND);
    ASSERT_STREQ(text, "N&avn...");
    RECT item = ItemRect(popup, menu, kNamePage);
    // The letters' columns: "N", then "a" after it.
    HDC dc = CreateCompatibleDC(0);
    const int n = LOWORD(GetTextExtent(dc, "N", 1));
    const int na = LOWORD(GetTextExtent(dc, "Na", 2));
    DeleteDC(dc);
    const int textLeft = item.left + 15;
    UserFlushScreen();
    uint32_t paper = main.Pixel(item.left + 3, (item.top + item.bottom) / 2);
    // A row wholly inked across a letter's columns, lower than any ink of
    // "N": the line under the letter.
    auto inkedRow = [&](int from, int to) {
        for (int y = item.bottom - 1; y > item.top; --y) {
            bool all = true;
            for (int x = from; x < to && all; ++x) all = main.Pixel(x, y) != paper;
            if (all) return y;
        }
        return -1;
    };
    auto lowestInk = [&](int from, int to) {
        for (int y = item.bottom - 1; y > item.top; --y) {
            for (int x = from; x < to; ++x) {
                if (main.Pixel(x, y) != paper) return y;
            }
        }
        return -1;
    };
    // Plain, and lit under the pointer.
    for (const char* shot : {"s18_quick_menu.png", "s18_quick_menu_lit.png"}) {
        SCOPED_TRACE(shot);
        Shot(shot);
        const int under = inkedRow(textLeft + n + 1, textLeft + na - 1);
        EXPECT_GT(under, lowestInk(textLeft, textLeft + n - 1)) << "a line under the a of Navn";
        HeadlessPostMouseMove(item.left + 4, (item.top + item.bottom) / 2);
        main.RunUntilIdle();
        UserFlushScreen();
        paper = main.Pixel(item.left + 3, (item.top + item.bottom) / 2);
    }
    Press(VK_ESCAPE);
    EXPECT_FALSE(UserMenuActive());
    SetWindowProc(frame, g_framePrevious);
    UserSetModalIdleHook(previous);
}

TEST_F(MenuSession, ThePageListsShowWholeLinesOnly) {
    Pick('S', 'T');
    HWND page = Page();
    ASSERT_NE(page, 0);
    ASSERT_EQ(Text(page), "Standardvalg");
    Shot("s18_defaults_page.png");
    int lists = 0;
    for (HWND c = GetWindow(page, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[32] = {};
        GetClassName(c, cls, sizeof cls);
        if (std::strcmp(cls, "Gimlistbox") != 0) continue;
        ++lists;
        RECT r{};
        GetClientRect(c, &r);
        const int line = static_cast<int>(SendMessage(c, LB_GETITEMHEIGHT, 0, 0));
        ASSERT_GT(line, 0);
        EXPECT_EQ((r.bottom - r.top) % line, 0) << "list " << GetDlgCtrlID(c) << ": " << r.bottom - r.top
                                                 << " pixels for lines of " << line;
    }
    EXPECT_GT(lists, 0);
    Press(VK_ESCAPE);
    EXPECT_EQ(Page(), 0);
}

}  // namespace
