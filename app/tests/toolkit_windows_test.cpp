// New sheet windows are cascaded: each one a caption lower and further
// right than the one before, as large as the client area leaves room for,
// and back at the top left once the next would be smaller than half the
// screen. An entry typed in one window keeps the others from taking over.
#include "app/tests/session_steps.h"

#include "display/windows/records.h"
#include "frame/editline/editline.h"

namespace {

struct CascadedWindows : SessionSteps {
    void NewFile() {
        FileMenuPick('N');
        HWND page = Dialog();
        ASSERT_NE(page, 0);
        Press(VK_RETURN);
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    }
    // The current window's rectangle in the MDI client.
    static RECT Placed() {
        RECT r{};
        HWND w = WindowCurrent()->window;
        GetWindowRect(w, &r);
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ScreenToClient(GetParent(w), &tl);
        ScreenToClient(GetParent(w), &br);
        return RECT{tl.x, tl.y, br.x, br.y};
    }
};

TEST_F(CascadedWindows, EachNewWindowStepsDownAndRightUntilItWouldBeTooSmall) {
    // A frame as large as the screen leaves room for several steps.
    ShowWindow(frame, SW_MAXIMIZE);
    main.RunUntilIdle();
    const int c = GetSystemMetrics(SM_CYCAPTION);
    const int halfHeight = GetSystemMetrics(SM_CYSCREEN) / 2;
    RECT client{};
    GetClientRect(GetParent(WindowCurrent()->window), &client);
    int step = 2;   // the start-up window took the first
    for (int i = 0; i < 8; ++i) {
        NewFile();
        RECT r = Placed();
        if (client.bottom - step * c - c < halfHeight) step = 1;   // back to the top left
        EXPECT_EQ(r.left, step * c) << "window " << i + 2;
        EXPECT_EQ(r.top, step * c) << "window " << i + 2;
        EXPECT_EQ(r.bottom - r.top, client.bottom - step * c - c) << "window " << i + 2;
        EXPECT_GE(r.bottom - r.top, halfHeight);
        ++step;
    }
    Shot("windows_cascaded.png");
}

TEST_F(CascadedWindows, AClientAreaWithNoRoomForASecondStepPutsEachAtTheFirst) {
    // A low frame (the Linux window three eighths of the old desktop high):
    // a window placed one step in is already lower than half the screen, so
    // every new window starts the cascade again.
    const int c = GetSystemMetrics(SM_CYCAPTION);
    ShowWindow(frame, SW_RESTORE);
    MoveWindow(frame, 0, 0, GetSystemMetrics(SM_CXSCREEN) * 3 / 4, GetSystemMetrics(SM_CYSCREEN) * 3 / 8, TRUE);
    main.RunUntilIdle();
    RECT client{};
    GetClientRect(GetParent(WindowCurrent()->window), &client);
    ASSERT_LT(client.bottom - 3 * c, GetSystemMetrics(SM_CYSCREEN) / 2);
    for (int i = 0; i < 3; ++i) {
        NewFile();
        RECT r = Placed();
        EXPECT_EQ(r.left, GetSystemMetrics(SM_CYCAPTION)) << "window " << i + 2;
        EXPECT_EQ(r.top, GetSystemMetrics(SM_CYCAPTION)) << "window " << i + 2;
    }
}

TEST_F(CascadedWindows, AnEntryKeepsItsWindowAgainstClicksAndTheNextWindowKey) {
    ShowWindow(frame, SW_MAXIMIZE);
    main.RunUntilIdle();
    SheetWindowRecord* first = WindowCurrent();
    NewFile();
    SheetWindowRecord* second = WindowCurrent();
    ASSERT_NE(first, second);
    Type("abc");
    ASSERT_TRUE(EditLineActive());
    // The first window's row numbers show left of the second window.
    RECT r{};
    GetWindowRect(first->children->area, &r);
    main.Click(r.left + 8, r.top + 60);
    EXPECT_EQ(WindowCurrent(), second) << "the entry's window stays current";
    EXPECT_EQ(SendMessage(GetParent(second->window), WM_MDIGETACTIVE, 0, 0), static_cast<LRESULT>(second->window))
        << "and active";
    EXPECT_TRUE(EditLineActive());
    // Nor does the key that goes to the next window take it away.
    Ctrl(VK_F6);
    EXPECT_EQ(WindowCurrent(), second);
    EXPECT_EQ(SendMessage(GetParent(second->window), WM_MDIGETACTIVE, 0, 0), static_cast<LRESULT>(second->window));
    Press(VK_RETURN);
    EXPECT_EQ(At("B:A1"), "L'abc") << "the entry goes into the file it was typed for";
    EXPECT_EQ(At("A1"), "");
}

}  // namespace
