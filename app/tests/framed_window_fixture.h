// A workbook whose sheet window fills the frame of a 1024 x 768 screen, for
// the tests of how panes are laid out.
#pragma once

#include <gtest/gtest.h>

#include "display/panes/tests/pane_fixture.h"
#include "display/state/state.h"
#include "display/windows/sheetwin.h"
#include "files/tests/workbook_fixture.h"
#include "platform/screen/testapi.h"

class FramedWindowTest : public wstest::WorkbookTest {
protected:
    static void SetUpTestSuite() { HeadlessResize(1024, 768); }
    void SetUp() override {
        WorkbookTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SheetWindowRecord* r = WindowCurrent();
        ASSERT_NE(r, nullptr);
        panetest::WindowFillFrame(r->window);
        wstest::Settle();
    }
    static WindowDisplayState& State() { return DisplayStateLive(); }
};
