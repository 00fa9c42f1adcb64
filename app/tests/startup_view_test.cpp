// The program started in full in this process: the undo log, the model's
// references and the formula reader reach the sheet display's cell pointer
// and pane positions through what the start-up installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/app/config.h"
#include "core/app/mainloop.h"
#include "app/mainwin.h"
#include "app/startup.h"
#include "testsupport/full_start.h"
#include "core/undo/undo.h"
#include "display/views.h"
#include "base/addr.h"
#include "model/cells/rangeiter.h"
#include "model/cells/selection.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/screen/headless.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

constexpr HWND kSheetWindow = 0x7E01;   // a sheet window the display registered

class StartedViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::HaveProgramFiles()) {
            GTEST_SKIP() << "the resource or container library is not built";
        }
        testsupport::FullStartPrepare([](int) {}, [] { AppLoopExit = 1; });
        ViewWindowsReset();
        ASSERT_EQ(testsupport::FullStart(), 0);
        ASSERT_EQ(AppStartState, kStateRunning);
        ASSERT_EQ(ViewWindowRegister(kSheetWindow, 0), kErrOk);
    }
    void TearDown() override {
        ViewWindowsReset();
        testsupport::FullStartEnd();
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
