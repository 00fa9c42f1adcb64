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
#include "display/panes/tests/pane_fixture.h"
#include "platform/kernel/memory.h"
#include "core/addin/host.h"

namespace {

class LayoutRecordTest : public panetest::PaneWindowTest {
protected:
    void SetUp() override {
        PaneWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The pointer in D12 leaves room for a split either way.
        ASSERT_EQ(GotoCell(AddrMake(3, 11, 0)), 0);
        Settle();
    }
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        PaneWindowTest::TearDown();
    }
    static void Command() {
        UndoDiscard(kUndoRecording);
        UndoBeginCommand();
    }
    static void FileRecord(uint8_t out[kWindowLayoutBytes]) {
        FileGetBlock40(FileOfSheet(State().panes[0].sheet), out);
    }
    // A copy of a record whose second pane is taller than any window.
    static void TooTall(const uint8_t* record, uint8_t out[kWindowLayoutBytes]) {
        std::memcpy(out, record, kWindowLayoutBytes);
        out[7 + 8] = 250;   // the second pane's rows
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
    TooTall(record, tooTall);
    ASSERT_EQ(PaneLayoutApply(tooTall, 0, false), kErrOk);
    EXPECT_EQ(State().paneCount, 1);

    // Three panes (a perspective of sheets) in a file of one sheet: the
    // panes behind show none, and the active one stays in front.
    uint8_t three[kWindowLayoutBytes];
    std::memcpy(three, record, sizeof three);
    three[0] = 3;
    three[2] = 3;
    ASSERT_EQ(PaneLayoutApply(three, 0, false), kErrOk);
    EXPECT_EQ(State().paneCount, 3);
    EXPECT_EQ(State().panes[1].flags & kPaneInUse, 0);
    EXPECT_EQ(State().panes[2].flags & kPaneInUse, 0);
    EXPECT_EQ(State().activePane, 0);
}

// A damaged record (a file's or an undo step's) opens the window with one
// pane, whatever had been laid out before it.
TEST_F(LayoutRecordTest, ADamagedRecordOpensOnePane) {
    ASSERT_EQ(SplitHorizontal(), 0);
    ASSERT_EQ(WindowLayoutSave(false), kErrOk);
    uint8_t good[kWindowLayoutBytes];
    FileRecord(good);
    const struct {
        const char* what;
        int at;
        uint8_t value;
    } cases[] = {
        {"no panes", 0, 0},
        {"four panes", 0, 4},
        {"the third pane active of two", 2, 3},
        {"a second pane below the grid", 4 + 8 + 6, 250},
        {"a second pane past the grid's columns", 4 + 8 + 5, 250},
        {"a first pane of no rows", 4 + 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(PaneLayoutApply(good, 0, false), kErrOk);
        ASSERT_EQ(State().paneCount, 2);
        uint8_t bad[kWindowLayoutBytes];
        std::memcpy(bad, good, sizeof bad);
        bad[c.at] = c.value;
        EXPECT_FALSE(PaneLayoutRecordSound(bad, State().gridRows, State().gridColumns));
        ASSERT_EQ(PaneLayoutApply(bad, 0, false), kErrOk);
        EXPECT_EQ(State().paneCount, 1);
        EXPECT_EQ(State().activePane, 0);
        EXPECT_NE(State().panes[0].flags & kPaneInUse, 0);
        EXPECT_EQ(State().panes[1].flags & kPaneInUse, 0);
    }
    // A negative sheet offset counts as the file's first sheet.
    uint8_t negative[kWindowLayoutBytes];
    std::memcpy(negative, good, sizeof negative);
    negative[0] = 1;
    negative[4] = 0xFF;
    negative[5] = 0xFF;
    ASSERT_EQ(PaneLayoutApply(negative, 0, false), kErrOk);
    EXPECT_EQ(State().paneCount, 1);
    EXPECT_EQ(State().panes[0].sheet, 0);
}

// Host service 204 answers a pane's page height and writes it and the
// columns that fit through the add-in's far addresses; an index outside
// the panes answers 0 and writes 0.
TEST_F(LayoutRecordTest, TheGeometryServiceAnswersForShownPanesOnly) {
    ASSERT_EQ(SplitHorizontal(), 0);
    Settle();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
    FARADDR far = GlobalLockFar(block);
    auto* bytes = static_cast<uint8_t*>(FarPtr(far));
    ASSERT_NE(bytes, nullptr);
    const struct {
        int pane;
        bool shown;
    } cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}, {300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pane);
        std::memset(bytes, 0xEE, 8);
        uint16_t words[5] = {static_cast<uint16_t>(c.pane), static_cast<uint16_t>(far), static_cast<uint16_t>(far >> 16),
                             static_cast<uint16_t>(far + 2), static_cast<uint16_t>((far + 2) >> 16)};
        uint32_t answer = HostDispatch(kServicePaneGeometry, 5, words);
        uint16_t height = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        uint16_t fit = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
        if (c.shown) {
            EXPECT_EQ(answer, State().panes[c.pane].cellArea.rows);
            EXPECT_EQ(height, answer);
            EXPECT_EQ(fit, State().panes[c.pane].visibleColumns);
            EXPECT_GT(answer, 0u);
        } else {
            EXPECT_EQ(answer, 0u);
            EXPECT_EQ(height, 0);
            EXPECT_EQ(fit, 0);
        }
    }
    GlobalUnlock(block);
    GlobalFree(block);
}

}  // namespace

// A file read into its window brings the panes' places; the views keep the
// top-left cells the file gave them, even where a pointer lies outside.
TEST_F(LayoutRecordTest, AFilesLayoutPlacesThePanesAndLeavesTheViewsWhereTheFileHadThem) {
    ASSERT_EQ(SplitHorizontal(), 0);
    const GridArea upper = State().panes[0].whole;
    const GridArea lower = State().panes[1].whole;
    ASSERT_EQ(WindowLayoutSave(false), kErrOk);
    uint8_t record[kWindowLayoutBytes];
    FileRecord(record);
    ASSERT_EQ(SplitClear(), 0);

    uint8_t tooTall[kWindowLayoutBytes];
    TooTall(record, tooTall);
    const struct {
        const char* name;
        const uint8_t* record;
        int panes;
    } cases[] = {{"as saved", record, 2}, {"taller than the window", tooTall, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // What the file's records did before: two panes on sheet 0, a view
        // whose pointer lies far below its top-left cell.
        HWND w = record_->window;
        ViewWindowPanesSet(w, 2);
        ViewWindowSplitSet(w, true);
        ViewPaneSheetSet(w, 1, 0);
        SheetView* v = SheetViewOf(0, 0);
        v->pointerRow = 5000;
        v->topRow = 10;
        WindowLayoutFromFile(w, c.record, 0);
        Settle();
        ASSERT_EQ(State().paneCount, c.panes);
        EXPECT_EQ(SheetViewOf(0, 0)->topRow, 10) << "the view stays where the file had it";
        if (c.panes == 2) {
            EXPECT_EQ(State().panes[0].whole.rows, upper.rows);
            EXPECT_EQ(State().panes[1].whole.row, lower.row);
            EXPECT_EQ(State().panes[1].whole.rows, lower.rows);
            EXPECT_EQ(PaneLayoutKind(), 1);
        } else {
            EXPECT_EQ(State().panes[0].whole.rows, State().gridRows - kPanelLines - 1) << "one pane fills the window";
        }
        ViewWindowPanesSet(w, 1);
        ViewWindowSplitSet(w, false);
    }
}
