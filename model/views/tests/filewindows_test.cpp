#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/openfiles.h"
#include "model/views/filewindows.h"

namespace {

// Window slots as the display keeps them: the file each shows and its panes.
struct FakeWindow {
    int file;
    std::vector<int> panes;
};
std::vector<FakeWindow> g_windows;
int g_current = 0;

std::string Panes(int slot) {
    std::string out;
    for (int s : g_windows[static_cast<size_t>(slot)].panes) out += (out.empty() ? "" : " ") + std::to_string(s);
    return out;
}

class FileWindowsTest : public ::testing::Test {
protected:
    FileId second = -1;
    void SetUp() override {
        FileListReset();
        ASSERT_EQ(FileSheetsInsert(0, 2), kErrOk);   // file 0: sheets 0..2
        ASSERT_EQ(FileListAppend(2, "", &second), kErrOk);   // sheets 3..4
        g_windows = {{0, {1}}, {second, {3, 4}}, {-1, {0}}};
        g_current = 0;
        FileWindowHooks h;
        h.count = [] { return static_cast<int>(g_windows.size()); };
        h.file = [](int slot) { return g_windows[static_cast<size_t>(slot)].file; };
        h.isCurrent = [](int slot) { return slot == g_current; };
        h.paneCount = [](int slot) { return static_cast<int>(g_windows[static_cast<size_t>(slot)].panes.size()); };
        h.paneSheet = [](int slot, int pane) {
            return g_windows[static_cast<size_t>(slot)].panes[static_cast<size_t>(pane)];
        };
        h.paneSheetSet = [](int slot, int pane, int sheet) {
            g_windows[static_cast<size_t>(slot)].panes[static_cast<size_t>(pane)] = sheet;
        };
        FileWindowHooksSet(h);
    }
    void TearDown() override {
        FileWindowHooksSet(FileWindowHooks{});
        FileListReset();
    }
};

TEST_F(FileWindowsTest, TheSlotOfAFileIsTheWindowThatShowsIt) {
    EXPECT_EQ(WindowSlotOfFile(second), 1);
    EXPECT_EQ(WindowSlotOfFile(0), 0);
    EXPECT_EQ(WindowSlotOfFile(7), -1);
    FileWindowHooksSet(FileWindowHooks{});
    EXPECT_EQ(WindowSlotOfFile(0), -1);   // no windows
}

// Each pane goes on showing its sheet under the sheet's new number; the
// current window is left to the command unless every window is asked for.
TEST_F(FileWindowsTest, PanesFollowTheirSheetsWhenSheetsComeAndGo) {
    struct Case {
        const char* name;
        int first, count;
        bool all;
        const char* current;   // panes of slot 0
        const char* other;     // panes of slot 1
    } cases[] = {
        {"two before the other window's sheets", 1, 2, false, "1", "5 6"},
        {"two before, every window", 1, 2, true, "3", "5 6"},
        {"one between the other window's panes", 4, 1, false, "1", "3 5"},
        {"after every pane", 5, 3, true, "1", "3 4"},
        {"the other window's first sheet removed", 3, -1, false, "1", "3 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_windows = {{0, {1}}, {second, {3, 4}}, {-1, {0}}};
        WindowsShiftSheets(c.first, c.count, c.all);
        EXPECT_EQ(Panes(0), c.current);
        EXPECT_EQ(Panes(1), c.other);
        EXPECT_EQ(Panes(2), "0");   // a free slot is passed over
    }
}

// The last sheet of the first file goes: its pane falls back to the sheet
// before, not onto the next file's first sheet.
TEST_F(FileWindowsTest, APaneOnARemovedLastSheetStaysInItsFile) {
    g_windows = {{0, {2}}, {second, {3, 4}}};
    g_current = 1;
    ASSERT_EQ(FileShiftSheetsDown(2, 1), kErrOk);
    WindowsShiftSheets(2, -1, false);
    EXPECT_EQ(Panes(0), "1");
    EXPECT_EQ(Panes(1), "3 4");   // the current window is the command's
}

}  // namespace
