// The program started in full in this process: the undo log, the model's
// references and the formula reader reach the sheet display's cell pointer
// and pane positions through what the start-up installed; and what the
// scheduler's auto-save asks of it: whether any open file holds data and
// whether the active window is the program's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/app/config.h"
#include "core/app/mainloop.h"
#include "app/glue.h"
#include "app/mainwin.h"
#include "app/startup.h"
#include "testsupport/full_start.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "display/views.h"
#include "base/addr.h"
#include "model/cells/entry.h"
#include "model/cells/rangeiter.h"
#include "model/cells/selection.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

constexpr HWND kSheetWindow = 0x7E01;   // a sheet window the display registered

// The program started in full.
class StartedTest : public ::testing::Test {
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

// The program started in full, with a sheet window the display knows.
class StartedViewTest : public StartedTest {
protected:
    void SetUp() override {
        StartedTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(ViewWindowRegister(kSheetWindow, 0), kErrOk);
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


TEST_F(StartedTest, AutoSaveWaitsWhileNoFileHoldsData) {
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

TEST_F(StartedTest, ActiveWindowOfTheProgramOrOfAnother) {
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
