// Whether the cell pointer may reach a cell: sheets locked or hidden in the
// view, hidden columns of the current window and of another window, and the
// display mode that lets them through.
#include "display/views.h"
#include "model/attrs/fmtcmds.h"
#include "model/attrs/tests/attrtest.h"

namespace {

// Builds two files with a window each and asks CellCheckReachable about single cells under
// different display flags. ReachTest appends the second file, and its Windows helper lays out
// hidden and locked parts; the table test rebuilds that layout for each case, sets the flags and
// compares the error code. The two windows react to the mode in opposite ways: it lets hidden
// sheets and columns of the current window through, but brings the other window's hidden columns
// into force.
constexpr HWND kFirst = 101;    // file 0, sheets 0..3
constexpr HWND kSecond = 102;   // file 1, sheets 4..5

class ReachTest : public AttrTest {
protected:
    void SetUp() override {
        AttrTest::SetUp();
        FileId second = -1;
        ASSERT_EQ(FileListAppend(2, "B.CW4", &second), kErrOk);
        // The cases address sheets 4 and 5 by number, which holds only if the new file follows
        // file 0 directly.
        ASSERT_EQ(second, 1);
    }
    void TearDown() override {
        ViewFlagsSet(0);
        AttrTest::TearDown();
    }
    // A failed ASSERT returns from this helper alone, so the caller wraps it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    static void Windows(bool secondSplit) {
        ASSERT_EQ(ViewWindowRegister(kFirst, 0), kErrOk);
        ASSERT_EQ(ViewWindowRegister(kSecond, 1), kErrOk);
        ViewWindowActivate(kFirst);
        ViewPaneSheetSet(kFirst, 0, 0);
        ViewSheetHiddenSet(kFirst, 2, true);
        ViewSheetLockSet(kFirst, 3, true);
        ViewSheetLockSet(kFirst, 0, true);       // the pane's own sheet stays reachable
        ViewColWidthSet(kFirst, 0, 0, 5, 0);
        ViewWindowSplitSet(kSecond, secondSplit);
        // The two tables hide different columns, 7 here and 8 below, so the answer for a cell on
        // sheet 4 tells which pane was consulted.
        ViewColWidthSet(kSecond, 1, 4, 7, 0);    // the second pane's table
        ViewColWidthSet(kSecond, 0, 4, 8, 0);    // the first pane's table
    }
};

TEST_F(ReachTest, NothingShownLetsEveryCellBeReached) {
    for (CellAddr a : {AddrMake(0, 0, 0), AddrMake(5, 9, 2), AddrMake(255, 8191, 5)}) EXPECT_EQ(CellCheckReachable(a), kErrOk);
}

TEST_F(ReachTest, LockedSheetsAndHiddenColumns) {
    // Suspending must give the same answers as no mode at all, for either window.
    constexpr uint8_t kOn = kViewFlagMode, kSuspended = kViewFlagMode | kViewFlagSuspend;
    struct Case {
        const char* what;
        uint8_t viewFlags, secondFlags;
        bool secondSplit;
        CellAddr cell;
        ErrCode want;
    } cases[] = {
        {"a shown cell", 0, 0, true, AddrMake(0, 0, 0), kErrOk},
        {"a hidden sheet", 0, 0, true, AddrMake(0, 0, 2), kErrSheetNotReachable},
        {"a locked sheet", 0, 0, true, AddrMake(0, 0, 3), kErrSheetNotReachable},
        {"a hidden sheet in the mode", kOn, 0, true, AddrMake(0, 0, 2), kErrOk},
        {"a hidden sheet, mode suspended", kSuspended, 0, true, AddrMake(0, 0, 2), kErrSheetNotReachable},
        {"the pane's own sheet, locked", 0, 0, true, AddrMake(0, 0, 0), kErrOk},
        {"a hidden column", 0, 0, true, AddrMake(5, 3, 0), kErrColumnHidden},
        {"a hidden column in the mode", kOn, 0, true, AddrMake(5, 3, 0), kErrOk},
        {"a hidden column, mode suspended", kSuspended, 0, true, AddrMake(5, 3, 0), kErrColumnHidden},
        {"the column on another sheet", 0, 0, true, AddrMake(5, 3, 1), kErrOk},
        {"another window's hidden column", 0, 0, true, AddrMake(7, 0, 4), kErrOk},
        {"another window's hidden column, its mode on", 0, kOn, true, AddrMake(7, 0, 4), kErrColumnHidden},
        {"another window's hidden column, its mode suspended", 0, kSuspended, true, AddrMake(7, 0, 4), kErrOk},
        {"a split window consults its second pane", 0, kOn, true, AddrMake(8, 0, 4), kErrOk},
        {"an unsplit window its first pane", 0, kOn, false, AddrMake(8, 0, 4), kErrColumnHidden},
    };
    for (const Case& c : cases) {
        // Start from no windows, so that neither the split nor the flags of the previous case
        // carry over.
        ViewWindowsReset();
        ASSERT_NO_FATAL_FAILURE(Windows(c.secondSplit));
        ViewFlagsSet(c.viewFlags);
        ViewWindowFlagsSet(kSecond, c.secondFlags);
        EXPECT_EQ(CellCheckReachable(c.cell), c.want) << c.what;
    }
}

}  // namespace
