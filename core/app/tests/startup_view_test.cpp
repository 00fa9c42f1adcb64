// The program started in full in this process: the undo log, the model's
// references and the formula reader reach the sheet display's cell pointer
// and pane positions through what the start-up installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/app/config.h"
#include "core/app/mainloop.h"
#include "core/app/mainwin.h"
#include "core/app/startup.h"
#include "core/undo/undo.h"
#include "display/views.h"
#include "model/cells/addr.h"
#include "model/cells/rangeiter.h"
#include "model/cells/selection.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/screen/headless.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

constexpr HWND kSheetWindow = 0x7E01;   // a sheet window the display registered

bool HaveProgramFiles() {
    std::string dir = KrnProgramDir();
    return access((dir + "/QZWHEAP.DLL").c_str(), R_OK) == 0 && access((dir + "/QZWBEN01.DLL").c_str(), R_OK) == 0;
}

class StartedViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveProgramFiles()) {
            GTEST_SKIP() << "the resource or container library is not built";
        }
        AppStartupReset();
        AppStartFaultsClear();
        AppSetExitHook([](int) {});
        MainLoopSetWait([] { AppLoopExit = 1; });
        HeadlessClearMessageBoxes();
        std::remove((KrnWindowsDirHost() + "/" + kCfgIniName).c_str());
        MainWinInstall();
        ViewWindowsReset();
        static char name[] = "MAINQZRW";
        char* argv[] = {name, nullptr};
        ASSERT_EQ(AppStartup(nullptr, 1, argv, SW_SHOWNORMAL), 0);
        ASSERT_EQ(AppStartState, kStateRunning);
        ASSERT_EQ(ViewWindowRegister(kSheetWindow, 0), kErrOk);
    }
    void TearDown() override {
        ViewWindowsReset();
        if (!AppExited(nullptr) && AppStartState != 0) {
            AppShutdown();
        }
        AppSetExitHook(nullptr);
        MainLoopSetWait(nullptr);
        AppSetFrameOps(AppFrameOps{});
        UserReset();
    }
};

TEST_F(StartedViewTest, RollingBackACommandPutsTheCellPointerBack) {
    const CellAddr c5 = AddrMake(2, 4, 0);
    ASSERT_EQ(GotoCell(c5), 0);
    ViewPaneTopLeftSet(kSheetWindow, 0, 1, 2);
    UndoBeginCommand();
    UndoMarkStep();
    // The command moves the pointer and scrolls.
    ASSERT_EQ(GotoCell(AddrMake(25, 99, 0)), 0);
    ViewPaneTopLeftSet(kSheetWindow, 0, 20, 90);
    int invalidated = ViewInvalidateCount(kSheetWindow);

    UndoRollBackCommand();
    EXPECT_EQ(CellPointerGet(), c5);
    EXPECT_EQ(TopLeftCell(), AddrMake(1, 2, 0));
    EXPECT_EQ(ViewInvalidateCount(kSheetWindow), invalidated + 1) << "the window is laid out again";
}

TEST_F(StartedViewTest, ReferencesUseTheDisplaysCellPointer) {
    ASSERT_EQ(GotoCell(AddrMake(3, 9, 0)), 0);
    EXPECT_EQ(RefCellPointer(), AddrMake(3, 9, 0));
    // Going to a reference moves the pointer and scrolls the view there.
    ASSERT_EQ(GotoRefText("B7"), 0);
    EXPECT_EQ(CellPointerGet(), AddrMake(1, 6, 0));
    EXPECT_EQ(TopLeftCell(), AddrMake(1, 6, 0));
    // A reference base taken from the pointer is put back on it.
    RefBaseBegin();
    ASSERT_EQ(GotoCell(AddrMake(0, 0, 0)), 0);
    RefBaseRestore();
    RefBaseEnd();
    EXPECT_EQ(CellPointerGet(), AddrMake(1, 6, 0));
}

}  // namespace
