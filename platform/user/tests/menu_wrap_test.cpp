// A menu bar wider than its window wraps onto further rows: the client
// area shrinks by the rows, and the mouse and keyboard reach every item.
#include <string>
#include <vector>

#include "fixture.h"

namespace {

class MenuWrapTest : public UserTest {
protected:
    HWND frame = 0;
    std::vector<HMENU> popups;
    HMENU bar = 0;
    void SetUp() override {
        UserTest::SetUp();
        bar = CreateMenu();
        const char* names[] = {"&Fil", "&Rediger", "&Vis", "&Sett inn", "F&ormat", "V&erkt\xF8y", "&Data", "&Hjelp"};
        for (int i = 0; i < 8; ++i) {
            HMENU p = CreatePopupMenu();
            AppendMenu(p, MF_STRING, static_cast<UINT>(100 * (i + 1)), "&Punkt");
            AppendMenu(bar, MF_POPUP, p, names[i]);
            popups.push_back(p);
        }
        BindAside();  // the frame tested keeps its own frame and caption
        frame = CreateWindow("RecTest", "Ramme", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 600, 200, 0, bar, 1,
                             nullptr);
        ASSERT_NE(frame, 0);
        UserRunUntilIdle();
    }
    // Height of the non-client area above the client.
    int TopArea() const {
        RECT wr;
        GetWindowRect(frame, &wr);
        POINT o{0, 0};
        ClientToScreen(frame, &o);
        return o.y - wr.top;
    }
    int OneRowTop() const {
        return GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER) +
               GetSystemMetrics(SM_CYMENU) + 1;
    }
    HMENU LastOpened() const {
        const Seen* s = Last(WM_INITMENUPOPUP);
        return s != nullptr ? static_cast<HMENU>(s->wParam) : 0;
    }
};

TEST_F(MenuWrapTest, NarrowWindowWrapsTheBarAndWideningUnwrapsIt) {
    EXPECT_EQ(TopArea(), OneRowTop());
    int rowH = GetSystemMetrics(SM_CYMENU);
    struct Case {
        int width;
        bool wraps;
    };
    const Case cases[] = {{160, true}, {90, true}, {600, false}};
    int lastTop = 0;
    for (const Case& c : cases) {
        Log().clear();
        SetWindowPos(frame, 0, 0, 0, c.width, 300, SWP_NOMOVE | SWP_NOZORDER);
        UserRunUntilIdle();
        int top = TopArea();
        EXPECT_EQ((top - OneRowTop()) % rowH, 0) << c.width;
        EXPECT_EQ(top > OneRowTop(), c.wraps) << c.width;
        EXPECT_GE(Count(WM_NCCALCSIZE, frame), 1);
        if (c.width == 90) {
            EXPECT_GT(top, lastTop);  // narrower: more rows
        }
        lastTop = top;
        RECT wr;
        RECT cr;
        GetWindowRect(frame, &wr);
        GetClientRect(frame, &cr);
        EXPECT_EQ(cr.bottom, (wr.bottom - wr.top) - top - GetSystemMetrics(SM_CYFRAME)) << c.width;
    }
}

TEST_F(MenuWrapTest, MouseAndKeyboardReachItemsOnEveryRow) {
    SetWindowPos(frame, 0, 0, 0, 160, 300, SWP_NOMOVE | SWP_NOZORDER);
    UserRunUntilIdle();
    int rows = (TopArea() - OneRowTop()) / GetSystemMetrics(SM_CYMENU) + 1;
    ASSERT_GE(rows, 3);
    // A click on the first item of the last row opens a popup other than
    // the first row's.
    RECT wr;
    GetWindowRect(frame, &wr);
    int barTop = wr.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
    int y = barTop + (rows - 1) * GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYMENU) / 2;
    int x = wr.left + GetSystemMetrics(SM_CXFRAME) + 4;
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, x, y);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, x, y);
    UserRunUntilIdle();
    ASSERT_TRUE(UserMenuActive());
    HMENU opened = LastOpened();
    EXPECT_NE(opened, popups[0]);
    EXPECT_NE(opened, 0);
    // Its popup drops below that row.
    Key(VK_RETURN);
    UserRunUntilIdle();
    EXPECT_FALSE(UserMenuActive());
    const Seen* cmd = Last(WM_COMMAND);
    ASSERT_NE(cmd, nullptr);
    EXPECT_GE(cmd->wParam, 200u);

    // The keyboard: Alt+H opens the last item; Left then walks back to the first row.
    AltKey('H');
    UserRunUntilIdle();
    ASSERT_TRUE(UserMenuActive());
    EXPECT_EQ(LastOpened(), popups[7]);
    for (int i = 0; i < 7; ++i) {
        Key(VK_LEFT);
    }
    UserRunUntilIdle();
    EXPECT_EQ(LastOpened(), popups[0]);
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
    UserRunUntilIdle();
    EXPECT_FALSE(UserMenuActive());
}

TEST_F(MenuWrapTest, ItemsAddedLaterWrapOnDrawMenuBar) {
    SetWindowPos(frame, 0, 0, 0, 260, 300, SWP_NOMOVE | SWP_NOZORDER);
    UserRunUntilIdle();
    int before = TopArea();
    HMENU p = CreatePopupMenu();
    AppendMenu(p, MF_STRING, 999, "&X");
    AppendMenu(bar, MF_POPUP, p, "&Et svaert langt menynavn");
    DrawMenuBar(frame);
    UserRunUntilIdle();
    EXPECT_EQ(TopArea(), before + GetSystemMetrics(SM_CYMENU));
    DeleteMenu(bar, 8, MF_BYPOSITION);
    DrawMenuBar(frame);
    UserRunUntilIdle();
    EXPECT_EQ(TopArea(), before);
}

}  // namespace
