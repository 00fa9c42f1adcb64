// The box beside the scroll bar that shows and hides the sheet tabs: a
// click switches them and asks the recorder for the option line that sets
// the same state when played back.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "display/state/hooks.h"
#include "display/views/windowview.h"
#include "testsupport/sheet_fixture.h"

namespace {

// Replaces the hook that receives macro lines with a capturing function, clicks the box twice and
// compares each captured line with the tab state that its click left. SetUp saves the hooks in
// force and TearDown puts them back, so the capture lasts for one test. The lines go into a global
// vector, because the hook is a plain function and cannot reach the fixture.
struct Line {
    std::string format;
    int command, option, value;
};
std::vector<Line> g_lines;

int Capture(const char* format, int merge, ...) {
    va_list args;
    va_start(args, merge);
    Line l{format, 0, 0, 0};
    // The arguments are read as exactly three ints, so a line sent with fewer or other types
    // cannot be captured this way.
    l.command = va_arg(args, int);
    l.option = va_arg(args, int);
    l.value = va_arg(args, int);
    va_end(args);
    g_lines.push_back(l);
    return 0;
}

class TabToggle : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        saved_ = DisplayHooksGet();
        // Only one member of the copy is changed, so the other hooks go on working as before.
        DisplayHooks h = saved_;
        h.macroLine = Capture;
        DisplayHooksSet(h);
        g_lines.clear();
    }
    void TearDown() override {
        DisplayHooksSet(saved_);
        SheetWindowTest::TearDown();
    }
    void Click() {
        HWND box = record_->children->boxes[3];
        ASSERT_NE(box, 0);
        RECT r{};
        GetWindowRect(box, &r);
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        HeadlessPostMouseButton(0, true, x, y);
        HeadlessPostMouseButton(0, false, x, y);
        Settle();
    }
    DisplayHooks saved_;
};

TEST_F(TabToggle, EachClickRecordsTheStateItLeaves) {
    if (IsSkipped() || HasFatalFailure()) return;
    // The starting state is read and not assumed: with the tabs shown at first, the lines must say
    // No and then Yes, otherwise the reverse.
    const bool shown = record_->view->sheetTabs != 0;
    Click();
    ASSERT_EQ(record_->view->sheetTabs != 0, !shown);
    Click();
    ASSERT_EQ(record_->view->sheetTabs != 0, shown);
    ASSERT_EQ(g_lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const bool now = i == 0 ? !shown : shown;
        EXPECT_EQ(g_lines[i].format, "{%m \"%i\";\"%i\"}");
        EXPECT_EQ(g_lines[i].command, kMacroOptionSet);
        EXPECT_EQ(g_lines[i].option, kKeywordSheetTabs);
        EXPECT_EQ(g_lines[i].value, now ? kKeywordYes : kKeywordNo);
    }
}

}  // namespace
