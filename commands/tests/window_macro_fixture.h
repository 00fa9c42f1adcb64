// Macro tests of the mouse's work on a sheet: a window filling a 1024 x 768
// frame, points of its sheet area, drags, and the transcript the recorder
// writes. No changed file is left for the tests after these to be asked
// about.
#pragma once

#include <string>

#include "commands/macro/recorder.h"
#include "commands/tests/macro_fixture.h"
#include "core/files/openfiles.h"
#include "display/panes/tests/pane_fixture.h"
#include "display/state/state.h"
#include "platform/screen/testapi.h"

namespace macrotest {

class WindowMacroTest : public MacroTest {
protected:
    static void SetUpTestSuite() { HeadlessResize(1024, 768); }
    void SetUp() override {
        MacroTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        panetest::WindowFillFrame(record_->window);
    }
    void TearDown() override {
        RecorderSwitchOff();
        for (int i = 0; i < FileCount(); ++i) FileClearModified(FileNumberAt(i));
        MacroTest::TearDown();
    }
    static std::string Text() { return Transcript().text; }
    // A point of the sheet area, in screen coordinates.
    POINT AreaPoint(int x, int y) {
        POINT p{x, y};
        ClientToScreen(area_, &p);
        return p;
    }
    static void Drag(POINT from, POINT to) {
        panetest::MouseDrag(from, to);
        Settle();
    }
    static int Width(int column) { return SheetViewOf(0, 0)->widths[column]; }
};

}  // namespace macrotest
