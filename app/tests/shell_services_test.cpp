// The shell services that lead into the other subsystems (the display's
// fonts and sheet mouse through the frame's hooks among them), the
// scroll-bar service and the frame's measuring of owner-drawn list items.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "commands/commands.h"
#include "core/app/config.h"
#include "core/app/mainloop.h"
#include "app/mainwin.h"
#include "app/startup.h"
#include "dialogs/dialogs.h"
#include "display/display.h"
#include "exchange/exchange.h"
#include "exchange/shell/help.h"
#include "frame/frame.h"
#include "platform/user/testapi.h"
#include "platform/win.h"

namespace {

std::vector<std::pair<intptr_t, intptr_t>> g_serviceCalls;
LRESULT SelectFont(HDC dc, int which) {
    g_serviceCalls.emplace_back(dc, which);
    return 40;
}
LRESULT SheetMouse(intptr_t a, intptr_t b) {
    g_serviceCalls.emplace_back(a, b);
    return 41;
}

class ShellServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserReset();
        MainWinReset();
        CommandsReset();
        DialogsReset();
        DisplayReset();
        ExchangeReset();
        FrameControlsReset();
        ASSERT_EQ(IniLoad(nullptr), kErrOk);
    }
    void TearDown() override {
        MainWinReset();
        DialogsReset();
        DisplayReset();
        ExchangeReset();
        FrameControlsReset();
        CommandsReset();
        UserReset();
    }
};

// Each service number of a range reaches the entry point of its subsystem
// with its arguments.
TEST_F(ShellServiceTest, SheetServicesReachTheDisplayWithTheirNumber) {
    const int numbers[] = {11, 400, 401, 402, 500, 504, 508};
    for (int n : numbers) {
        SCOPED_TRACE(n);
        DisplayReset();
        // No record: the window services refuse what is not theirs.
        ShellService(n, 0, 9);
        SheetServiceCall c = SheetServiceLastCall();
        EXPECT_EQ(c.n, n);
        EXPECT_EQ(c.a, 0);
        EXPECT_EQ(c.b, 9);
    }
    // Numbers next to the ranges belong to no one.
    const int outside[] = {399, 403, 499, 509, 14, 105, 301};
    for (int n : outside) {
        SCOPED_TRACE(n);
        DisplayReset();
        EXPECT_EQ(ShellService(n, 7, 9), 0);
        EXPECT_EQ(SheetServiceLastCall().n, 0);
    }
}

TEST_F(ShellServiceTest, ToolkitPaintingTraceHelpAndControlPanel) {
    // 100 and 101: pending toolkit painting.
    EXPECT_EQ(ShellService(100, 0, 0), 0);
    DlgPaintRequest();
    EXPECT_EQ(ShellService(100, 0, 0), 1);
    ShellService(101, 0, 0);
    EXPECT_EQ(ShellService(100, 0, 0), 0);

    // 102 updates the trace window; 103 and 104 leave it as it is.
    TraceUpdateArgs args{"{GOTO}A1~", "A:B7"};
    ShellService(102, 0x00010006, reinterpret_cast<intptr_t>(&args));
    EXPECT_EQ(TraceWindowPosition(), 0x00010006u);
    EXPECT_STREQ(TraceWindowLine(), "{GOTO}A1~");
    EXPECT_STREQ(TraceWindowPositionText(), "A:B7");
    ShellService(103, 5, 0);
    ShellService(104, 6, 0);
    EXPECT_EQ(TraceWindowPosition(), 0x00010006u);
    EXPECT_STREQ(TraceWindowLine(), "{GOTO}A1~");
    // An update without texts empties them.
    ShellService(102, 1, 0);
    EXPECT_STREQ(TraceWindowLine(), "");

    // 109: help with the request record.
    HelpRequest record{nullptr, HELP_QUIT, 0};
    ShellService(109, reinterpret_cast<intptr_t>(&record), 0);
    EXPECT_EQ(HelpServiceCalls(), 1u);
    EXPECT_EQ(HelpServiceLastRecord(), &record);

    // 300 shows or hides the control panel and answers the previous state;
    // 302 sets one of its texts.
    EXPECT_EQ(ShellService(300, 0, 0), 1);
    EXPECT_EQ(ControlPanelShown(), 0);
    EXPECT_EQ(ShellService(300, 1, 0), 0);
    EXPECT_EQ(ControlPanelShown(), 1);
    EXPECT_EQ(ShellService(302, 2, reinterpret_cast<intptr_t>("Klar")), 1);
    EXPECT_STREQ(ControlPanelTextGet(2), "Klar");
    EXPECT_EQ(ShellService(302, kControlPanelTexts, reinterpret_cast<intptr_t>("x")), 0);
    EXPECT_EQ(ShellService(302, -1, reinterpret_cast<intptr_t>("x")), 0);
    // A text longer than the panel keeps is cut, never overrun.
    std::string longText(600, 'W');
    ShellService(302, 0, reinterpret_cast<intptr_t>(longText.c_str()));
    EXPECT_EQ(std::strlen(ControlPanelTextGet(0)), static_cast<size_t>(kControlPanelTextMax - 1));
}

TEST_F(ShellServiceTest, FontAndSheetMouseGoToTheDisplay) {
    g_serviceCalls.clear();
    // Without the display's routines the services answer 0.
    EXPECT_EQ(ShellService(4, 12, 1), 0);
    EXPECT_EQ(ShellService(11, 3, 4), 0);
    FrameHooks hooks{};
    hooks.selectDisplayFont = SelectFont;
    hooks.sheetMouse = SheetMouse;
    FrameSetHooks(hooks);
    EXPECT_EQ(ShellService(4, 12, 1), 40);
    EXPECT_EQ(ShellService(11, 3, 4), 41);
    using Call = std::pair<intptr_t, intptr_t>;
    EXPECT_EQ(g_serviceCalls, (std::vector<Call>{{12, 1}, {3, 4}}));
    FrameSetHooks(FrameHooks{});
}

class ShellFrameTest : public ShellServiceTest {
protected:
    void SetUp() override {
        ShellServiceTest::SetUp();
        ASSERT_EQ(ResLibLoad(nullptr), 1);
        fs_ = FrameStateGet();
    }
    // An MDI child with window scroll bars of its own: the service acts on
    // whichever child the MDI client has active.
    HWND Sheet(DWORD style) {
        static const char* const kClass = "ShellTestChild";
        WNDCLASS wc{};
        if (!GetClassInfo(AppInstance, kClass, &wc)) {
            wc.lpfnWndProc = DefMDIChildProc;
            wc.hInstance = AppInstance;
            wc.lpszClassName = kClass;
            RegisterClass(&wc);
        }
        MDICREATESTRUCT mcs;
        mcs.szClass = kClass;
        mcs.szTitle = "Sheet";
        mcs.hOwner = AppInstance;
        mcs.x = CW_USEDEFAULT;
        mcs.y = CW_USEDEFAULT;
        mcs.cx = CW_USEDEFAULT;
        mcs.cy = CW_USEDEFAULT;
        mcs.style = static_cast<LONG>(style);
        return static_cast<HWND>(SendMessage(fs_->mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    }
    FrameState* fs_ = nullptr;
};

TEST_F(ShellFrameTest, ScrollBarServiceSetsRangeAndPosition) {
    // The client window has both bars.
    ScrollBarRecord r{fs_->client, SB_VERT, 8191, 40};
    EXPECT_EQ(ShellService(8, reinterpret_cast<intptr_t>(&r), 0), 0);
    int lo = -1;
    int hi = -1;
    GetScrollRange(fs_->client, SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 8191);
    EXPECT_EQ(GetScrollPos(fs_->client, SB_VERT), 40);

    // The answer is the previous position; a position past the maximum
    // stops at it.
    r = ScrollBarRecord{fs_->client, SB_HORZ, 255, 300};
    ShellService(8, reinterpret_cast<intptr_t>(&r), 0);
    EXPECT_EQ(GetScrollPos(fs_->client, SB_HORZ), 255);
    r = ScrollBarRecord{fs_->client, SB_VERT, 100, 7};
    EXPECT_EQ(ShellService(8, reinterpret_cast<intptr_t>(&r), 0), 40);
    EXPECT_EQ(GetScrollPos(fs_->client, SB_VERT), 7);

    // Not a bar of a window: nothing.
    r = ScrollBarRecord{fs_->client, SB_CTL, 10, 5};
    EXPECT_EQ(ShellService(8, reinterpret_cast<intptr_t>(&r), 0), 0);
    EXPECT_EQ(ShellService(8, 0, 0), 0);
}

TEST_F(ShellFrameTest, ScrollBarServiceWithoutAWindowMeansTheActiveView) {
    ScrollBarRecord r{kScrollActiveView, SB_VERT, 500, 12};
    // No view is open yet.
    EXPECT_EQ(ShellService(8, reinterpret_cast<intptr_t>(&r), 0), 0);

    HWND first = Sheet(WS_HSCROLL | WS_VSCROLL);
    HWND second = Sheet(WS_HSCROLL | WS_VSCROLL);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    ASSERT_EQ(ViewActiveWindow(), second);
    ShellService(8, reinterpret_cast<intptr_t>(&r), 0);
    EXPECT_EQ(GetScrollPos(second, SB_VERT), 12);
    EXPECT_EQ(GetScrollPos(first, SB_VERT), 0);
    int lo = -1;
    int hi = -1;
    GetScrollRange(second, SB_VERT, &lo, &hi);
    EXPECT_EQ(hi, 500);

    SendMessage(fs_->mdiClient, WM_MDIACTIVATE, first, 0);
    r = ScrollBarRecord{kScrollActiveView, SB_HORZ, 255, 3};
    ShellService(8, reinterpret_cast<intptr_t>(&r), 0);
    EXPECT_EQ(GetScrollPos(first, SB_HORZ), 3);
    EXPECT_EQ(GetScrollPos(second, SB_HORZ), 0);
}

TEST_F(ShellFrameTest, MeasureItemOfTheAtFunctionListsOnly) {
    struct Case {
        UINT id;
        LRESULT answer;
        bool measured;
    };
    const Case cases[] = {{kListAtFunctions, 1, true}, {kListAtFunctionsPanel, 1, true}, {240, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MEASUREITEMSTRUCT mis;
        mis.CtlType = ODT_LISTBOX;
        mis.CtlID = c.id;
        mis.itemID = 3;
        LRESULT answer = SendMessage(fs_->frame, WM_MEASUREITEM, c.id, reinterpret_cast<LPARAM>(&mis));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(mis.itemHeight > 0, c.measured);
        if (c.measured) {
            // One line of the system font.
            HDC dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
            SelectObject(dc, GetStockObject(SYSTEM_FONT));
            TEXTMETRIC tm{};
            GetTextMetrics(dc, &tm);
            DeleteDC(dc);
            EXPECT_EQ(static_cast<int>(mis.itemHeight), tm.tmHeight + tm.tmExternalLeading);
        }
    }
}

}  // namespace
