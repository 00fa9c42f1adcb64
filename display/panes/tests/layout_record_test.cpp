// The window's layout as a record: undo brings back the layout a split, a
// clear, the zoom or a change of linked scrolling left, and a stored record
// (what a file keeps) lays the window out again as it was saved.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "display/nav/moves.h"
#include "display/panes/layoutrec.h"
#include "display/panes/layouts.h"
#include "display/state/state.h"
#include "display/views.h"
#include "model/views/viewrecs.h"
#include "platform/screen/testapi.h"
#include "testsupport/sheet_fixture.h"

namespace {

class LayoutRecordTest : public testsupport::SheetWindowTest {
protected:
    static void SetUpTestSuite() { HeadlessResize(1024, 768); }
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        RECT client{};
        GetClientRect(GetParent(record_->window), &client);
        MoveWindow(record_->window, 0, 0, client.right, client.bottom, TRUE);
        Settle();
        // The pointer in D12 leaves room for a split either way.
        ASSERT_EQ(GotoCell(AddrMake(3, 11, 0)), 0);
        Settle();
    }
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        SheetWindowTest::TearDown();
    }
    static void Command() {
        UndoDiscard(kUndoRecording);
        UndoBeginCommand();
    }
    static WindowDisplayState& State() { return DisplayStateLive(); }
    static void FileRecord(uint8_t out[kWindowLayoutBytes]) {
        FileGetBlock40(FileOfSheet(State().panes[0].sheet), out);
    }
};

TEST_F(LayoutRecordTest, UndoBringsBackTheLayoutBeforeASplitAClearAZoomAndALinkChange) {
    Command();
    ASSERT_EQ(SplitHorizontal(), 0);
    ASSERT_EQ(State().paneCount, 2);
    uint8_t saved[kWindowLayoutBytes];
    FileRecord(saved);
    EXPECT_EQ(saved[0], 1) << "the file's record holds the layout before the split";
    ASSERT_EQ(UndoCommand(), kErrOk);
    Settle();
    EXPECT_EQ(State().paneCount, 1);
    EXPECT_EQ(State().panes[1].flags & kPaneInUse, 0);

    ASSERT_EQ(SplitVertical(), 0);
    GridArea left = State().panes[0].whole;
    Command();
    ASSERT_EQ(SplitClear(), 0);
    ASSERT_EQ(State().paneCount, 1);
    ASSERT_EQ(UndoCommand(), kErrOk);
    Settle();
    ASSERT_EQ(State().paneCount, 2) << "undo of the clear splits the window again";
    EXPECT_EQ(PaneLayoutKind(), 2) << "side by side, as before";
    EXPECT_EQ(State().panes[0].whole.columns, left.columns);

    Command();
    ASSERT_EQ(PaneZoomToggle(), 0);
    ASSERT_TRUE(State().viewFlags & kVfZoomed);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_FALSE(State().viewFlags & kVfZoomed);
    EXPECT_EQ(State().paneCount, 2);

    bool linked = LinkedScrollQuery() != 0;
    Command();
    ASSERT_EQ(linked ? LinkedScrollOff() : LinkedScrollOn(), kErrOk);
    ASSERT_NE(LinkedScrollQuery() != 0, linked);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(LinkedScrollQuery() != 0, linked);
}

TEST_F(LayoutRecordTest, AStoredRecordLaysTheWindowOutAsItWasSaved) {
    const struct {
        int (*split)();
        int kind;
    } cases[] = {{SplitHorizontal, 1}, {SplitVertical, 2}};
    for (const auto& c : cases) {
        ASSERT_EQ(c.split(), 0) << c.kind;
        ASSERT_EQ(LinkedScrollOff(), kErrOk);
        PaneActivate(1);
        GridArea first = State().panes[0].whole;
        ASSERT_EQ(WindowLayoutSave(false), kErrOk);
        uint8_t record[kWindowLayoutBytes];
        FileRecord(record);
        ASSERT_EQ(SplitClear(), 0);
        ASSERT_EQ(State().paneCount, 1);

        ASSERT_EQ(PaneLayoutApply(record, 0, false), kErrOk);
        Settle();
        ASSERT_EQ(State().paneCount, 2) << c.kind;
        EXPECT_EQ(PaneLayoutKind(), c.kind);
        EXPECT_EQ(State().panes[0].whole.rows, first.rows) << c.kind;
        EXPECT_EQ(State().panes[0].whole.columns, first.columns) << c.kind;
        EXPECT_EQ(State().activePane, 1) << c.kind;
        EXPECT_EQ(LinkedScrollQuery(), 0) << c.kind;
        EXPECT_NE(SheetViewOf(1, 0), nullptr) << "the second pane has no views";
        ASSERT_EQ(SplitClear(), 0);
    }
}

TEST_F(LayoutRecordTest, ARecordTheWindowCannotHoldGivesOnePane) {
    ASSERT_EQ(SplitHorizontal(), 0);
    ASSERT_EQ(WindowLayoutSave(false), kErrOk);
    uint8_t record[kWindowLayoutBytes];
    FileRecord(record);
    ASSERT_EQ(SplitClear(), 0);

    uint8_t tooTall[kWindowLayoutBytes];
    std::memcpy(tooTall, record, sizeof tooTall);
    tooTall[7 + 8] = 250;   // the second pane's rows
    ASSERT_EQ(PaneLayoutApply(tooTall, 0, false), kErrOk);
    EXPECT_EQ(State().paneCount, 1);

    // Three panes (a perspective of sheets) show the first alone.
    uint8_t three[kWindowLayoutBytes];
    std::memcpy(three, record, sizeof three);
    three[0] = 3;
    ASSERT_EQ(PaneLayoutApply(three, 0, false), kErrOk);
    EXPECT_EQ(State().paneCount, 1);
    EXPECT_EQ(State().activePane, 0);
}

}  // namespace
