// A macro whose dialog commands wait in their pages: the fixture runs it to
// its end, letting time pass so that each page is filled from its command's
// arguments and confirmed, and reads back the names the pages made.
#pragma once

#include <string>
#include <vector>

#include "commands/macro/pausedargs.h"
#include "commands/tests/macro_fixture.h"
#include "core/files/openfiles.h"
#include "display/display.h"
#include "display/views.h"
#include "model/names/rangenames.h"
#include "platform/screen/testapi.h"

namespace macrotest {

class DialogMacroTest : public MacroTest {
protected:
    void TearDown() override {
        MacroDialogArgsFree();
        CursorSetKind(1);
        MacroTest::TearDown();
    }
    // Runs the macro whose lines go down from H1 to its end, the pauses of
    // its pages included.
    void RunToEnd(const std::vector<const char*>& lines) {
        for (size_t i = 0; i < lines.size(); ++i) Macro(7, static_cast<int>(i), {lines[i]});
        Name("m", 7, 0);
        Run("m");
        for (int i = 0; i < 40; ++i) {
            HeadlessAdvanceTime(10);
            Settle();
        }
    }
};

// What a range name of the current file stands for, as text; "" when the
// file has no such name.
inline std::string NameRangeText(const char* name) {
    FarAddr n = RangeNameFind(name, FileCurrent());
    RangeRecord r;
    if (n == 0 || RangeNameRange(n, &r) != kErrOk) return "";
    char text[64] = {};
    RangeFormatTextIn(r, kAddrNone, text, sizeof text, 0);
    return text;
}

}  // namespace macrotest
