// What the scheduler's auto-save asks of a program started in full: whether
// any open file holds data and whether the active window is the program's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/app/config.h"
#include "app/glue.h"
#include "core/app/mainloop.h"
#include "app/mainwin.h"
#include "app/startup.h"
#include "testsupport/full_start.h"
#include "core/files/openfiles.h"
#include "display/views.h"
#include "base/addr.h"
#include "model/cells/entry.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/screen/headless.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

class VerifyStartedTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::HaveProgramFiles()) {
            GTEST_SKIP() << "the resource or container library is not built";
        }
        testsupport::FullStartPrepare([](int) {}, [] { AppLoopExit = 1; });
        ViewWindowsReset();
        ASSERT_EQ(testsupport::FullStart(), 0);
        ASSERT_EQ(AppStartState, kStateRunning);
    }
    void TearDown() override {
        ViewWindowsReset();
        testsupport::FullStartEnd();
    }
};

TEST_F(VerifyStartedTest, AutoSaveWaitsWhileNoFileHoldsData) {
    MainLoopHooks hooks = AppMainLoopHooks();
    ASSERT_NE(hooks.anyFileData, nullptr);
    // The fresh start's untitled file is open but empty.
    EXPECT_EQ(hooks.anyFileData(), 0);
    ASSERT_EQ(CellStoreNumberValue(AddrMake(0, 0, 0), 5.0L), kErrOk);
    // Asking does not mark an unchanged file as modified.
    FileClearModified(FileNumberAt(0));
    EXPECT_EQ(hooks.anyFileData(), 1);
    EXPECT_EQ(FileIsModified(FileNumberAt(0)), false);
}

TEST_F(VerifyStartedTest, ActiveWindowOfTheProgramOrOfAnother) {
    MainLoopHooks hooks = AppMainLoopHooks();
    ASSERT_NE(hooks.activeWindowOurs, nullptr);
    HWND frame = AppFrameWindow();
    ASSERT_NE(frame, 0);
    HINSTANCE ours = static_cast<HINSTANCE>(GetWindowWord(frame, GWW_HINSTANCE));
    HINSTANCE other = static_cast<HINSTANCE>(ours + 0x100);

    SetActiveWindow(frame);
    EXPECT_EQ(hooks.activeWindowOurs(), 1);

    // A pop-up of the program's own (a dialog or palette) is still ours.
    HWND popup = CreateWindow("QzrWDCP", "own", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, frame, 0, ours, nullptr);
    ASSERT_NE(popup, 0);
    SetActiveWindow(popup);
    ASSERT_EQ(GetActiveWindow(), popup);
    EXPECT_EQ(hooks.activeWindowOurs(), 1);

    // A window of another instance is not.
    SetWindowWord(popup, GWW_HINSTANCE, other);
    EXPECT_EQ(hooks.activeWindowOurs(), 0);
    DestroyWindow(popup);
}

}  // namespace
