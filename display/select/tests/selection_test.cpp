// The selection list of a window: its chunks and flags, and on the headless
// screen the ranges a user selects with Shift and the movement keys or by
// dragging the mouse, shown inverted, and the Enter keys that step through
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/addin/host.h"
#include "core/files/openfiles.h"
#include "display/select/selection.h"
#include "display/views.h"
#include "display/views/windowview.h"
#include "frame/keys/keycodes.h"
#include "display/services/modelviews.h"
#include "frame/editline/editline.h"
#include "model/cells/entry.h"
#include "platform/kernel/memory.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "testsupport/sheet_fixture.h"

namespace {

// Indexes count from zero, column before row, so At(2, 3) is cell C4 on the first sheet, and the
// last cell of a sheet is At(255, 8191).
CellAddr At(int column, int row, int sheet = 0) {
    return AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
}

// The sheets come after both corners and default to the first sheet. The corners are passed on in
// the order given, which several tests rely on: Range(4, 4, 2, 2) starts at E5 and ends at C3.
RangeRecord Range(int c0, int r0, int c1, int r1, int s0 = 0, int s1 = 0) {
    return RangeMake(At(c0, r0, s0), At(c1, r1, s1));
}

// A view of its own, without windows, for the list alone.
class SelListTest : public ::testing::Test {
protected:
    // The list functions take no view argument and work on the current view, so the fixture's own
    // view is made current first. googletest builds a new fixture object for each test, so each
    // one starts with a fresh view_.
    void SetUp() override {
        saved_ = WindowViewCurrent();
        WindowViewCurrentSet(&view_);
    }
    void TearDown() override {
        // The first chunk is a member of view_ itself, so only chunks chained after it have to be
        // given back here. The view that was current before is then put back, as view_ dies with
        // the fixture.
        SelChainFree(&view_);
        WindowViewCurrentSet(saved_);
    }
    WindowView view_;
    WindowView* saved_ = nullptr;
};

// The names cross over in the last rows: one whole row spans 256 columns and one row, so it
// carries kSelColumns and not kSelRows, while a whole column carries kSelRows. The range from D1
// back to A1 shows that the order of the corners does not change the shape.
TEST_F(SelListTest, TheShapeOfARangeGivesItsFlags) {
    const struct {
        RangeRecord range;
        uint16_t flags;
    } cases[] = {
        {Range(0, 0, 0, 0), kSelSingleCell},
        {Range(0, 0, 0, 4), kSelRows},
        {Range(3, 0, 0, 0), kSelColumns},
        {Range(0, 0, 2, 2), kSelRows | kSelColumns | kSelBlock},
        {Range(0, 0, 0, 0, 0, 2), kSelSheets},
        {Range(0, 0, 0, 8191), kSelWholeColumns | kSelRows},
        {Range(0, 5, 255, 5), kSelWholeRows | kSelColumns},
        {Range(0, 0, 255, 8191), kSelWholeSheet | kSelRows | kSelColumns | kSelBlock},
    };
    for (const auto& c : cases) {
        // The whole word is compared, not single bits, so a flag too many fails as well: the whole
        // sheet must not also report whole rows or whole columns, and one cell over three sheets
        // must not report a single cell.
        EXPECT_EQ(SelShapeFlags(c.range), c.flags)
            << std::hex << c.range.start << ".." << c.range.end;
    }
}

TEST_F(SelListTest, NineRangesTakeASecondChunkAndTheNinthIsCurrent) {
    // Ranges 0 to 7 fill the eight entries of the head, so the ninth lands in the first entry of a
    // new chunk. Each range is four rows of one column. The flags therefore show rows but no
    // columns, although the nine together cover A to I: they describe the ranges one by one, not
    // their union.
    for (int i = 0; i < 9; ++i) ASSERT_EQ(SelListAppend(Range(i, 0, i, 3)), 1);
    ASSERT_NE(view_.head.next, nullptr);
    EXPECT_EQ(view_.lastUsed, &view_.head.next->entries[0]);
    EXPECT_EQ(view_.current, view_.lastUsed);
    EXPECT_EQ(view_.head.next->previous, &view_.head);
    RangeRecord r;
    ASSERT_EQ(SelListCurrent(&r), 1);
    EXPECT_EQ(r.start, At(8, 0));
    EXPECT_EQ(SelListCount(), 9);
    EXPECT_EQ(SelListFlags(), kSelSeveral | kSelRows);

    // The walk gives every range in order, across the chunks.
    SelIter it;
    int n = 0;
    // The flag is true for the first call only, which starts the walk at the head; later calls go
    // on from the place kept in the iterator. As range i begins in column i, n serves both as the
    // count and as the column expected next.
    for (bool first = true; SelListNext(first, &r, &it); first = false) {
        EXPECT_EQ(AddrColumn(r.start), n);
        ++n;
    }
    EXPECT_EQ(n, 9);

    EXPECT_EQ(SelListClear(), 1);
    // Clearing unchains the second chunk and leaves the head, which belongs to the view. The
    // second clear answers 0 because the first one left nothing in the list.
    EXPECT_EQ(view_.head.next, nullptr);
    EXPECT_EQ(SelListCount(), 0);
    EXPECT_EQ(SelListClear(), 0) << "nothing left to clear";
}

TEST_F(SelListTest, ADroppedRangeIsSkippedButKeepsItsPlace) {
    ASSERT_EQ(SelListAppend(Range(0, 0, 1, 1)), 1);
    EXPECT_TRUE(SelListIsSingle());
    // Dropping frees the entry without shortening the list. Reading the current range and walking
    // both answer 0, yet lastUsed still points at an entry, so a non-null lastUsed does not prove
    // that a range is selected.
    SelListDropCurrent();
    RangeRecord r;
    EXPECT_EQ(SelListCurrent(&r), 0);
    SelIter it;
    EXPECT_EQ(SelListNext(true, &r, &it), 0);
    EXPECT_NE(view_.lastUsed, nullptr) << "the free entry is still the last used one";
    EXPECT_FALSE(SelListIsSingle());

    // The corners go in from E5 back to C3. Normalised reading gives C3 as the start, and plain
    // reading still gives E5, so normalising works on the copy handed out and leaves the stored
    // entry alone.
    ASSERT_EQ(SelListAppend(Range(4, 4, 2, 2)), 1);
    ASSERT_EQ(SelListCurrent(&r, true), 1);
    EXPECT_EQ(r.start, At(2, 2)) << "normalised corners";
    ASSERT_EQ(SelListCurrent(&r, false), 1);
    EXPECT_EQ(r.start, At(4, 4)) << "the corners as given";
}

// Each search that succeeds changes the current entry, and with it the place where the next search
// begins. The ranges do not overlap, so the expected answer does not depend on that. A21 on the
// third sheet is found because the last range runs over sheets 0 to 3.
TEST_F(SelListTest, FindingACellMakesItsRangeCurrent) {
    ASSERT_EQ(SelListAppend(Range(0, 0, 1, 1)), 1);
    ASSERT_EQ(SelListAppend(Range(5, 5, 6, 9)), 1);
    ASSERT_EQ(SelListAppend(Range(0, 20, 0, 20, 0, 3)), 1);
    const struct {
        CellAddr cell;
        int found;
        int column;   // start column of the range made current
    } cases[] = {{At(1, 1), 1, 0}, {At(6, 7), 1, 5}, {At(0, 20, 2), 1, 0}, {At(3, 3), 0, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(SelListFindCell(c.cell), c.found) << std::hex << c.cell;
        RangeRecord r;
        // A failed search has no range to compare, so the -1 in the last case is never looked at.
        if (c.found) {
            ASSERT_EQ(SelListCurrent(&r), 1);
            EXPECT_EQ(AddrColumn(r.start), c.column);
        }
    }
}

TEST_F(SelListTest, WholeColumnsAndRowsAreFoundWhereverTheyAre) {
    ASSERT_EQ(SelListAppend(Range(3, 8191, 2, 0)), 1);     // C:D whole columns, given upside down
    ASSERT_EQ(SelListAppend(Range(0, 9, 255, 9, 0, 1)), 1);  // row 10 on two sheets
    const struct {
        bool column;
        int index;
        bool whole;
    } cases[] = {{true, 2, true}, {true, 3, true}, {true, 4, false}, {false, 9, true}, {false, 8, false}};
    // Column E and row 9 are the near misses. Row 10 crosses column E in one cell only, and the
    // columns C:D cross row 9 in two cells, so neither is held over its full length.
    for (const auto& c : cases) {
        EXPECT_EQ(c.column ? SelColumnWhole(c.index) : SelRowWhole(c.index), c.whole)
            << (c.column ? "column " : "row ") << c.index;
    }
    uint8_t corners[8];
    SelCurrentCorners(corners);
    // Each corner takes four bytes: column, sheet, then the row with its low byte first. The
    // current range is A10 on sheet 0 to column 255 on sheet 1, which gives 0, 0, 9, 0 and 255, 1,
    // 9, 0.
    const uint8_t want[8] = {0, 0, 9, 0, 255, 1, 9, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(corners[i], want[i]) << "byte " << i;
    SelListClear();
    SelCurrentCorners(corners);
    for (uint8_t b : corners) EXPECT_EQ(b, 0xFF);
}

TEST_F(SelListTest, AReplacedRangeMatchesExactlyOrByItsCorners) {
    ASSERT_EQ(SelListAppend(Range(0, 0, 3, 3)), 1);
    ASSERT_EQ(SelListAppend(Range(10, 10, 12, 12)), 1);
    // B2..C3 lies within A1..D4 but equals no entry, so the exact search refuses it and the looser
    // one accepts it. The replacement F6..G7 takes over the matched entry in place, which is why
    // the walk afterwards meets it first.
    RangeRecord old = Range(1, 1, 2, 2);
    EXPECT_EQ(SelListReplace(&old, Range(5, 5, 6, 6), true), 0) << "not exactly a range of the list";
    EXPECT_EQ(SelListReplace(&old, Range(5, 5, 6, 6), false), 1) << "inside A1..D4";
    RangeRecord r;
    SelIter it;
    ASSERT_EQ(SelListNext(true, &r, &it), 1);
    EXPECT_EQ(r.start, At(5, 5));

    // Removing hands the range back and leaves a free entry.
    old = Range(10, 10, 12, 12);
    // A start of kAddrNone asks for removal. The first argument is both the range to look for and
    // the place where the removed one is returned, so it is filled anew before each call.
    EXPECT_EQ(SelListReplace(&old, RangeMake(kAddrNone, kAddrNone), true), 1);
    EXPECT_EQ(old.start, At(10, 10));
    EXPECT_EQ(SelListCount(), 1);
    // Only the one bit is tested, since the range that is left still sets its own shape flags.
    EXPECT_EQ(SelListFlags() & kSelSeveral, 0);
    // The last one removed empties the list.
    old = Range(5, 5, 6, 6);
    EXPECT_EQ(SelListReplace(&old, RangeMake(kAddrNone, kAddrNone), true), 1);
    // Removing the last range this way resets lastUsed to null, unlike SelListDropCurrent, which
    // leaves a free entry behind as the last used one.
    EXPECT_EQ(view_.lastUsed, nullptr);
}

TEST_F(SelListTest, ASavedListComesBackWithItsChunksAndCurrentRange) {
    for (int i = 0; i < 10; ++i) ASSERT_EQ(SelListAppend(Range(i, i, i, i + 1)), 1);
    // B3's neighbour C4 lies only in the range numbered 2, which runs from C3 to C4. Making it
    // current separates the current entry from the last used one, so the restore has to bring back
    // two different positions.
    ASSERT_EQ(SelListFindCell(At(2, 3)), 1);
    SelListSaved saved;
    ASSERT_EQ(SelListSave(&saved), 1);
    SelListClear();
    // This range must be gone after the restore: the count expected is 10, not 11, because the
    // copy replaces what the list holds meanwhile.
    ASSERT_EQ(SelListAppend(Range(40, 40, 41, 41)), 1);

    SelListRestore(&saved);
    EXPECT_EQ(saved.first, nullptr) << "the list took the copy over";
    EXPECT_EQ(SelListCount(), 10);
    ASSERT_NE(view_.head.next, nullptr);
    // The back link must lead to the head inside the view and not to a chunk of the copy. Ten
    // ranges are eight in the head and two in the next chunk, so the last used entry is number 1
    // there.
    EXPECT_EQ(view_.head.next->previous, &view_.head);
    EXPECT_EQ(view_.lastUsed, &view_.head.next->entries[1]);
    RangeRecord r;
    ASSERT_EQ(SelListCurrent(&r), 1);
    EXPECT_EQ(r.start, At(2, 2));
    EXPECT_EQ(SelListFlags(), kSelSeveral | kSelRows);

    // An empty list saves as an empty copy; a copy can be dropped.
    ASSERT_EQ(SelListSave(&saved), 1);
    SelListFree(&saved);
    EXPECT_EQ(saved.first, nullptr);
    SelListClear();
    // For an empty list the answer is 1 although first stays null. A caller has to judge success
    // by the return value, since the pointer alone cannot tell an empty copy from a failed one.
    ASSERT_EQ(SelListSave(&saved), 1);
    EXPECT_EQ(saved.first, nullptr);
    SelListRestore(&saved);
    EXPECT_EQ(SelListCount(), 0);
}

TEST_F(SelListTest, AddInsReachTheListThroughTheHostServices) {
    HostServicesReset();
    SelHostServicesInstall();
    uint8_t operand[kRangeRecordBytes] = {};
    // The services are handed the operand as a 16-bit far address, so the buffer on the stack
    // needs a selector for as long as they are called.
    WORD selector = AllocSelectorFor(operand, sizeof operand);
    ASSERT_NE(selector, 0);
    // The words are offset, selector and the normalise flag. Services 803 and 800 are called with
    // two of them, and 824 with all three, so that its flag is 1.
    const uint16_t far[3] = {0, selector, 1};

    RangeRecordWrite(Range(4, 4, 1, 1), operand);
    EXPECT_EQ(HostDispatch(803, 2, far), 1u) << "append";
    // The operand still holds the range just appended, so it is wiped before service 800 reads the
    // list; otherwise a service that wrote nothing would pass.
    std::fill(std::begin(operand), std::end(operand), 0);
    EXPECT_EQ(HostDispatch(800, 2, far), 1u);
    EXPECT_EQ(RangeRecordRead(operand).start, At(4, 4)) << "as given";
    EXPECT_EQ(HostDispatch(824, 3, far), 1u);
    EXPECT_EQ(RangeRecordRead(operand).start, At(1, 1)) << "normalised";
    // The mask keeps the low shape bits and leaves out kSelProtected, 0x0100, so the check does
    // not depend on the cells' protection.
    EXPECT_EQ(HostDispatch(823, 0, far) & 0xFF, kSelRows | kSelColumns | kSelBlock);
    EXPECT_EQ(HostDispatch(381, 0, far), 1u) << "cleared";
    EXPECT_EQ(HostDispatch(800, 2, far), 0u) << "nothing current";
    FreeSelectorFor(selector);
    // The table of services is not part of the fixture, so it is reset again to keep the entries
    // out of later tests.
    HostServicesReset();
}

// ---- on the screen ----

class SelectionTest : public testsupport::SheetWindowTest {
protected:
    // The modifiers go down before the key and come up after it in reverse order, so the key
    // arrives with them held. Settling comes last, which lets a test check the screen and the
    // pointer straight after the call.
    void Press(UINT vk, bool shift = false, bool ctrl = false) {
        if (ctrl) HeadlessPostKey(VK_CONTROL, true);
        if (shift) HeadlessPostKey(VK_SHIFT, true);
        HeadlessPressKey(static_cast<uint16_t>(vk));
        if (shift) HeadlessPostKey(VK_SHIFT, false);
        if (ctrl) HeadlessPostKey(VK_CONTROL, false);
        Settle();
    }
    // The inside of a cell on the screen (its grid lines and the pointer
    // box left out).
    RECT Inside(int column, int row) {
        // The rectangle starts at zero so that the arithmetic below has defined values even if the
        // cell is not shown. The check is an EXPECT because googletest's ASSERT macros cannot be
        // used in a function that returns a value.
        RECT r{0, 0, 0, 0};
        EXPECT_TRUE(PaneCellRect(Layout(), column, row, &r));
        return ToScreen(RECT{static_cast<int16_t>(r.left + 3), static_cast<int16_t>(r.top + 3),
                             static_cast<int16_t>(r.right - 3), static_cast<int16_t>(r.bottom - 3)});
    }
    POINT Centre(int column, int row) {
        RECT r = Inside(column, row);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Most of a cell's inside dark: the cell is shown inverted.
    bool Inverted(int column, int row) {
        RECT r = Inside(column, row);
        // Doubling the count tests for more than half without a division: in an inside of 60 by 12
        // pixels, 720 in all, at least 361 must be dark. A few dark characters on a light cell
        // stay below that.
        return Dark(r) * 2 > (r.right - r.left) * (r.bottom - r.top);
    }
    // The corners come back ordered, so start is the upper left one whatever the direction of the
    // selection. A test that wants to know which corner is the anchor has to call SelListCurrent
    // itself.
    RangeRecord Current() {
        RangeRecord r;
        EXPECT_EQ(SelListCurrent(&r, true), 1);
        return r;
    }
};

// A1 gets a number first, to show that text alone does not count as inverted. Down, Right, Right
// then takes the pointer from A1 to C2. Of the six cells five are expected dark, and C2, where the
// pointer stands, is not.
TEST_F(SelectionTest, ShiftWithTheArrowsSelectsABlockShownInverted) {
    ASSERT_EQ(CellEnterTyped(At(0, 0), "123"), 0);
    Settle();
    EXPECT_FALSE(Inverted(0, 0));
    Press(VK_DOWN, true);
    Press(VK_RIGHT, true);
    Press(VK_RIGHT, true);

    EXPECT_EQ(CellPointerGet(), At(2, 1)) << "the pointer is the free corner";
    EXPECT_EQ(SelListCount(), 1);
    RangeRecord r = Current();
    EXPECT_EQ(r.start, At(0, 0));
    EXPECT_EQ(r.end, At(2, 1));
    EXPECT_EQ(SelListFlags(), kSelRows | kSelColumns | kSelBlock);
    for (int c = 0; c <= 2; ++c) {
        for (int row = 0; row <= 1; ++row) {
            bool pointer = c == 2 && row == 1;
            EXPECT_EQ(Inverted(c, row), !pointer) << "column " << c << " row " << row;
        }
    }
    EXPECT_FALSE(Inverted(3, 0)) << "outside the block";
    EXPECT_FALSE(Inverted(0, 2));
    // The picture is only for looking at: it is written when TMPDIR is set, and no check depends
    // on it.
    if (const char* dir = std::getenv("TMPDIR")) HeadlessWritePng((std::string(dir) + "/selection-keys.png").c_str());

    // Shift+Up shrinks it back towards the anchor.
    Press(VK_UP, true);
    r = Current();
    EXPECT_EQ(r.end, At(2, 0));
    EXPECT_FALSE(Inverted(0, 1));

    // A move without Shift leaves the selection.
    Press(VK_DOWN);
    EXPECT_EQ(SelListCount(), 0);
    EXPECT_FALSE(Inverted(0, 0));
    EXPECT_FALSE(Inverted(1, 0));

    // So does Escape.
    Press(VK_RIGHT, true);
    ASSERT_EQ(SelListCount(), 1);
    Press(VK_ESCAPE);
    EXPECT_EQ(SelListCount(), 0);
    EXPECT_FALSE(Inverted(0, 1));
}

TEST_F(SelectionTest, DraggingTheMouseSelectsFromThePressToTheRelease) {
    POINT from = Centre(1, 1);
    POINT to = Centre(3, 4);
    HeadlessPostMouseButton(0, true, from.x, from.y);
    Settle();
    EXPECT_EQ(CellPointerGet(), At(1, 1));
    // The way to D5 goes through a point halfway along the first row of the drag, so the selection
    // has to follow more than one move before the release.
    HeadlessPostMouseMove((from.x + to.x) / 2, from.y);
    HeadlessPostMouseMove(to.x, to.y);
    HeadlessPostMouseButton(0, false, to.x, to.y);
    Settle();

    RangeRecord r = Current();
    EXPECT_EQ(r.start, At(1, 1));
    EXPECT_EQ(r.end, At(3, 4));
    EXPECT_EQ(CellPointerGet(), At(3, 4));
    EXPECT_TRUE(Inverted(1, 1));
    EXPECT_TRUE(Inverted(2, 3));
    EXPECT_FALSE(Inverted(3, 4)) << "the pointer's own cell";
    EXPECT_FALSE(Inverted(0, 1));
    EXPECT_FALSE(Inverted(4, 4));

    // A moving mouse without a button held selects nothing more.
    POINT far = Centre(5, 6);
    HeadlessPostMouseMove(far.x, far.y);
    Settle();
    EXPECT_EQ(Current().end, At(3, 4));

    // Shift+click moves the free corner; the anchor stays.
    POINT shiftAt = Centre(0, 0);
    HeadlessPostKey(VK_SHIFT, true);
    HeadlessPostMouseButton(0, true, shiftAt.x, shiftAt.y);
    HeadlessPostMouseButton(0, false, shiftAt.x, shiftAt.y);
    HeadlessPostKey(VK_SHIFT, false);
    Settle();
    // The pointer moves to A1 while the anchor stays on B2. Current orders the corners, so the
    // anchor shows up here as the end.
    r = Current();
    EXPECT_EQ(r.start, At(0, 0));
    EXPECT_EQ(r.end, At(1, 1));
    EXPECT_FALSE(Inverted(3, 4));

    // A plain click elsewhere leaves no selection.
    HeadlessPostMouseButton(0, true, far.x, far.y);
    HeadlessPostMouseButton(0, false, far.x, far.y);
    Settle();
    EXPECT_EQ(SelListCount(), 0);
    EXPECT_FALSE(Inverted(1, 1));
    EXPECT_EQ(CellPointerGet(), At(5, 6));
}

// Ctrl stays down over both clicks. The first click also takes in A1, the cell the pointer is
// leaving, which makes three ranges from two clicks. A1 and B2 are dark because the pointer has
// moved on to E3.
TEST_F(SelectionTest, CtrlClicksCollectSeveralRanges) {
    POINT a = Centre(1, 1);
    POINT b = Centre(4, 2);
    HeadlessPostKey(VK_CONTROL, true);
    HeadlessPostMouseButton(0, true, a.x, a.y);
    HeadlessPostMouseButton(0, false, a.x, a.y);
    HeadlessPostMouseButton(0, true, b.x, b.y);
    HeadlessPostMouseButton(0, false, b.x, b.y);
    HeadlessPostKey(VK_CONTROL, false);
    Settle();
    EXPECT_EQ(SelListCount(), 3) << "A1 where the pointer stood, B2 and E3";
    EXPECT_TRUE(SelListFlags() & kSelSeveral);
    EXPECT_TRUE(Inverted(0, 0));
    EXPECT_TRUE(Inverted(1, 1));
    EXPECT_FALSE(Inverted(4, 2)) << "the pointer stands on the last one";
    EXPECT_FALSE(Inverted(2, 1));
}

TEST_F(SelectionTest, EnterStepsThroughTheSelectionAndWrapsAround) {
    Press(VK_DOWN, true);
    Press(VK_RIGHT, true);   // A1..B2, the pointer on B2
    // Down the columns: B2 is the last cell, so Enter wraps to A1.
    const CellAddr steps[] = {At(0, 0), At(0, 1), At(1, 0), At(1, 1), At(0, 0)};
    for (CellAddr want : steps) {
        Press(VK_RETURN);
        EXPECT_EQ(CellPointerGet(), want) << std::hex << want;
    }
    EXPECT_EQ(SelListCount(), 1) << "stepping keeps the selection";
    Press(VK_RETURN, true);
    EXPECT_EQ(CellPointerGet(), At(1, 1)) << "Shift+Enter steps back over the start";
}

TEST_F(SelectionTest, TheFrameSelectsWholeColumnsRowsAndTheSheet) {
    // The layout is read once and its positions serve the whole test, which holds only while the
    // pane does not scroll. Letters lie between the pane's top and the cells' top, numbers between
    // the pane's left and the cells' left.
    PaneLayout l = Layout();
    RECT c{0, 0, 0, 0};
    ASSERT_TRUE(PaneCellRect(l, 2, 0, &c));
    // The middle of column C's letter, and of row 3's number.
    RECT letters = ToScreen(RECT{c.left, l.pane.top, c.right, l.cells.top});
    int letterX = (letters.left + letters.right) / 2, letterY = (letters.top + letters.bottom) / 2;
    RECT r3{0, 0, 0, 0};
    ASSERT_TRUE(PaneCellRect(l, 0, 2, &r3));
    RECT numbers = ToScreen(RECT{l.pane.left, r3.top, l.cells.left, r3.bottom});
    int numberX = (numbers.left + numbers.right) / 2, numberY = (numbers.top + numbers.bottom) / 2;
    POINT e = Centre(4, 0);

    // Press on C, drag to E's letter.
    HeadlessPostMouseButton(0, true, letterX, letterY);
    HeadlessPostMouseMove(e.x, letterY);
    HeadlessPostMouseButton(0, false, e.x, letterY);
    Settle();
    RangeRecord r = Current();
    EXPECT_EQ(r.start, At(2, 0));
    EXPECT_EQ(r.end, At(4, 8191));
    // The flag is masked out because C:E also sets the bits for several rows, several columns and
    // a block.
    EXPECT_EQ(SelListFlags() & kSelWholeColumns, kSelWholeColumns);
    EXPECT_EQ(CellPointerGet(), At(2, 0)) << "the pointer on the first column's top cell";
    EXPECT_TRUE(Inverted(3, 5));
    EXPECT_TRUE(Inverted(4, 9));
    EXPECT_FALSE(Inverted(1, 5));
    EXPECT_FALSE(Inverted(5, 5));
    RECT dLetter{0, 0, 0, 0};
    ASSERT_TRUE(PaneCellRect(l, 3, 0, &dLetter));
    // Two pixels at either side and one at the bottom are left out, so that the borders between
    // the letters do not weigh in the count.
    RECT dFrame = ToScreen(RECT{static_cast<int16_t>(dLetter.left + 2), l.pane.top, static_cast<int16_t>(dLetter.right - 2),
                                static_cast<int16_t>(l.cells.top - 1)});
    EXPECT_GT(Dark(dFrame) * 2, (dFrame.right - dFrame.left) * (dFrame.bottom - dFrame.top))
        << "D's letter is shown inverted with its column";
    if (const char* dir = std::getenv("TMPDIR")) HeadlessWritePng((std::string(dir) + "/selection-columns.png").c_str());

    // Row 3.
    HeadlessPostMouseButton(0, true, numberX, numberY);
    HeadlessPostMouseButton(0, false, numberX, numberY);
    Settle();
    r = Current();
    EXPECT_EQ(r.start, At(0, 2));
    EXPECT_EQ(r.end, At(255, 2));
    EXPECT_EQ(SelListCount(), 1) << "a plain press starts afresh";
    EXPECT_TRUE(SelListFlags() & kSelWholeRows);
    EXPECT_TRUE(Inverted(3, 2));
    EXPECT_FALSE(Inverted(3, 5));

    // The corner: the whole sheet.
    RECT corner = ToScreen(RECT{l.pane.left, l.pane.top, l.cells.left, l.cells.top});
    HeadlessPostMouseButton(0, true, (corner.left + corner.right) / 2, (corner.top + corner.bottom) / 2);
    HeadlessPostMouseButton(0, false, (corner.left + corner.right) / 2, (corner.top + corner.bottom) / 2);
    Settle();
    EXPECT_TRUE(SelListFlags() & kSelWholeSheet);
    EXPECT_TRUE(Inverted(5, 7));

    // Next to the border between two letters nothing is selected: that is
    // where a column is resized.
    SelListClear();
    HeadlessPostMouseButton(0, true, letters.right - 1, letterY);
    HeadlessPostMouseButton(0, false, letters.right - 1, letterY);
    Settle();
    EXPECT_EQ(SelListCount(), 0);
}

TEST_F(SelectionTest, ARangePointedInAFormulaShowsAsASelection) {
    // A key code of 0 with a character types that character. The plus sign opens a formula, Down
    // points at A2, the full stop anchors the range there, and two more Downs stretch it to A4.
    // The list stays empty throughout, so a highlight on the screen does not imply an entry in the
    // list.
    HeadlessPressKey(0, '+');
    Press(VK_DOWN);
    HeadlessPressKey(0, '.');
    Press(VK_DOWN);
    Press(VK_DOWN);
    EXPECT_EQ(CellPointerGet(), At(0, 3));
    EXPECT_TRUE(Inverted(0, 1)) << "the anchor";
    EXPECT_TRUE(Inverted(0, 2));
    EXPECT_FALSE(Inverted(0, 3)) << "the free corner has the pointer";
    EXPECT_FALSE(Inverted(0, 4));
    EXPECT_EQ(SelListCount(), 0) << "pointing is no selection";
    if (const char* dir = std::getenv("TMPDIR")) HeadlessWritePng((std::string(dir) + "/selection-pointing.png").c_str());

    HeadlessPressKey(VK_RETURN);
    Settle();
    EXPECT_FALSE(Inverted(0, 1)) << "the entry is done";
}

TEST_F(SelectionTest, ADoubleClickOnThePointersCellEditsIt) {
    ASSERT_EQ(CellEnterTyped(At(1, 1), "42"), 0);
    Settle();
    POINT b2 = Centre(1, 1);
    // On another cell the first click moves the pointer; the second of a
    // double click then lands on the pointer's cell.
    HeadlessPostMouseButton(0, true, b2.x, b2.y);
    HeadlessPostMouseButton(0, false, b2.x, b2.y);
    Settle();
    EXPECT_FALSE(EditLineActive());
    HeadlessPostMouseButton(0, true, b2.x, b2.y);
    HeadlessPostMouseButton(0, false, b2.x, b2.y);
    Settle();
    EXPECT_TRUE(EditLineActive()) << "the cell is being edited";
    // Escape ends the editing, so the test does not finish with the edit line still open.
    HeadlessPressKey(VK_ESCAPE);
    Settle();
}

TEST_F(SelectionTest, FindShowsItsMatchOnTheScreen) {
    ASSERT_EQ(CellEnterTyped(At(2, 3), "needle"), 0);
    Settle();
    // The last two arguments are the start and length of the match, here all six characters of the
    // word; a length of 0 takes the mark away. Unlike a selection, the mark darkens the cell
    // although the pointer stands on it.
    FindMatchShow(At(2, 3), 0, 6);
    Settle();
    EXPECT_EQ(CellPointerGet(), At(2, 3)) << "the pointer goes to the match";
    EXPECT_EQ(FindMatchCell(), At(2, 3));
    EXPECT_TRUE(Inverted(2, 3)) << "the match stands out";
    FindMatchShow(At(2, 3), 0, 0);
    Settle();
    EXPECT_FALSE(Inverted(2, 3));
}

TEST_F(SelectionTest, DraggingBeyondThePaneScrollsItOnWhileTheButtonIsHeld) {
    PaneLayout l = Layout();
    // The last row shown is noted before the drag, since the layout changes once the pane scrolls.
    // The mouse then goes straight down to five pixels below the cells, so the column stays B.
    int lastShown = l.rows.back();
    POINT from = Centre(1, 1);
    RECT cells = ToScreen(l.cells);
    HeadlessPostMouseButton(0, true, from.x, from.y);
    HeadlessPostMouseMove(from.x, cells.bottom + 5);
    Settle();
    int reached = AddrRow(CellPointerGet());
    EXPECT_GT(reached, lastShown - 1) << "the drag goes past the last row shown";
    EXPECT_GT(Layout().rows.front(), 0) << "the pane scrolled";
    // Held still below the pane, the timer scrolls on.
    HeadlessAdvanceTime(300);
    Settle();
    EXPECT_GT(AddrRow(CellPointerGet()), reached);
    HeadlessPostMouseButton(0, false, from.x, cells.bottom + 5);
    Settle();
    int end = AddrRow(CellPointerGet());
    HeadlessAdvanceTime(300);
    Settle();
    EXPECT_EQ(AddrRow(CellPointerGet()), end) << "the release stops it";
    RangeRecord r = Current();
    EXPECT_EQ(r.start, At(1, 1));
    EXPECT_EQ(AddrRow(r.end), end);
}

TEST_F(SelectionTest, ShiftWithEveryMovementKeyExtendsFromTheAnchor) {
    // A filled run in row 3 for the END move.
    for (int c = 2; c <= 6; ++c) ASSERT_EQ(CellEnterTyped(At(c, 2), "1"), 0);
    // The second sheet gives Ctrl+Shift+PgUp somewhere to go.
    ASSERT_EQ(FileSheetsInsert(0, 1), kErrOk);
    Settle();
    const struct {
        const char* name;
        CellAddr from;
        UINT first;    // a key pressed without Shift first (0: none)
        UINT vk;
        bool ctrl;
    } cases[] = {
        {"Shift+Home", At(3, 4), 0, VK_HOME, false},
        {"Shift+PgDn", At(1, 1), 0, VK_NEXT, false},
        {"Ctrl+Shift+Right", At(0, 0), 0, VK_RIGHT, true},
        {"Ctrl+Shift+PgUp", At(1, 1), 0, VK_PRIOR, true},   // on to the next sheet
        {"End, Shift+Right", At(2, 2), VK_END, VK_RIGHT, false},
    };
    for (const auto& c : cases) {
        // Escape drops the selection of the case before, so that each case is anchored afresh at
        // its own starting cell.
        Press(VK_ESCAPE);
        ASSERT_EQ(GotoCell(c.from), 0);
        Settle();
        if (c.first) Press(c.first);
        Press(c.vk, true, c.ctrl);
        CellAddr pointer = CellPointerGet();
        EXPECT_NE(pointer, c.from) << c.name << ": the pointer moved";
        RangeRecord r;
        // The corners are read as given. Shift+Home moves up and to the left, so with ordered
        // corners the anchor would come back as the end and the comparison would fail.
        ASSERT_EQ(SelListCurrent(&r), 1) << c.name;
        EXPECT_EQ(r.start, c.from) << c.name << ": anchored where the pointer was";
        EXPECT_EQ(r.end, pointer) << c.name;
    }
    // The END move stopped at the end of the filled run.
    EXPECT_EQ(CellPointerGet(), At(6, 2));
    ASSERT_EQ(GotoCell(At(1, 1)), 0);
    Press(VK_ESCAPE);
    Press(VK_PRIOR, true, true);
    EXPECT_EQ(CellPointerGet(), At(1, 1, 1)) << "the same cell on the next sheet";
    EXPECT_TRUE(SelListFlags() & kSelSheets);
}

TEST_F(SelectionTest, TheRightButtonKeepsTheSelectionItLandsOnAndMovesThePointerElsewhere) {
    // The quick menu waits in its own loop: close it as soon as it is idle.
    UserModalIdleHook previous = UserSetModalIdleHook([](HWND) { HeadlessPressKey(VK_ESCAPE); });
    Press(VK_DOWN, true);
    Press(VK_RIGHT, true);   // A1..B2
    auto rightClick = [&](POINT p) {
        HeadlessPostMouseButton(SCREEN_BUTTON_RIGHT, true, p.x, p.y);
        HeadlessPostMouseButton(SCREEN_BUTTON_RIGHT, false, p.x, p.y);
        Settle();
    };
    rightClick(Centre(0, 0));
    EXPECT_EQ(SelListCount(), 1) << "on the selection: it stays for the menu";
    EXPECT_EQ(CellPointerGet(), At(1, 1));
    rightClick(Centre(4, 5));
    EXPECT_EQ(SelListCount(), 0);
    EXPECT_EQ(CellPointerGet(), At(4, 5));
    UserSetModalIdleHook(previous);
}

}  // namespace

// ---- the held corner ----

class HeldCornerTest : public SelectionTest {
protected:
    RECT CellOnScreen(int column, int row) {
        RECT r{0, 0, 0, 0};
        EXPECT_TRUE(PaneCellRect(Layout(), column, row, &r));
        return ToScreen(r);
    }
    // A button of 1 presses, 0 releases and -1 only moves. The move is posted first, so that a
    // press or release happens with the mouse already at the point.
    void Mouse(POINT p, int button) {
        HeadlessPostMouseMove(p.x, p.y);
        if (button >= 0) HeadlessPostMouseButton(0, button != 0, p.x, p.y);
        Settle();
    }
    // The selection's corner handle: inside the bottom-right corner of the
    // cell, within the border's 3-pixel bands.
    POINT Corner(int column, int row) {
        RECT r = CellOnScreen(column, row);
        return POINT{r.right - 2, r.bottom - 2};
    }
    // A pixel of the outline's band along the right edge of a cell, and one
    // well inside the cell beside it: dark where inverted.
    bool BandDark(int column, int row) {
        RECT r = CellOnScreen(column, row);
        return IsDark(HeadlessPixel(r.right - 2, (r.top + r.bottom) / 2));
    }
    bool BesideBandDark(int column, int row) {
        RECT r = CellOnScreen(column, row);
        return IsDark(HeadlessPixel(r.right - 6, (r.top + r.bottom) / 2));
    }
    void Shot(const char* name) {
        if (const char* dir = std::getenv("TMPDIR")) HeadlessWritePng((std::string(dir) + "/" + name).c_str());
    }
};

// Held by its corner handle, the selection keeps its filled cells while the
// block the mouse drags shows as a hollow outline; the release fills the
// block, which is the selection now. Dragged back inside the selection, the
// outline inverts the filled cells it crosses, so that it stays visible.
TEST_F(HeldCornerTest, TheDraggedBlockShowsAsAnOutlineUntilTheRelease) {
    Mouse(Centre(1, 1), 1);
    Mouse(Centre(2, 2), 0);   // B2..C3
    ASSERT_TRUE(Inverted(2, 1));
    EXPECT_FALSE(SelOutlineShown());

    // The press alone already shows the outline, with the block still equal to the held range
    // B2..C3. C3 is expected filled here although the pointer stands on it, unlike in an ordinary
    // selection.
    Mouse(Corner(2, 2), 1);
    EXPECT_TRUE(SelOutlineShown()) << "a press on the corner handle";
    EXPECT_TRUE(Inverted(2, 2)) << "the selection stays filled";
    EXPECT_FALSE(BandDark(2, 2)) << "its outline shows inverted back over it";
    // E6 lies beyond the held range, so two states are on the screen at once: B2..C3 filled as
    // before, and the rest of B2..E6 light inside its outline.
    Mouse(Centre(4, 5), -1);  // to E6, the button held
    Shot("held-corner-outline.png");
    EXPECT_TRUE(SelOutlineShown());
    EXPECT_TRUE(Inverted(2, 2)) << "the selection as it was stays filled";
    EXPECT_TRUE(Inverted(2, 1));
    EXPECT_FALSE(Inverted(3, 4)) << "inside the block: not filled";
    EXPECT_FALSE(Inverted(4, 5));
    EXPECT_TRUE(BandDark(4, 5)) << "the block's outline";
    EXPECT_FALSE(BesideBandDark(4, 5));
    EXPECT_FALSE(BandDark(5, 5)) << "nothing beyond the block";

    Mouse(Centre(4, 5), 0);
    EXPECT_FALSE(SelOutlineShown()) << "the release";
    Shot("held-corner-released.png");
    RangeRecord r = Current();
    EXPECT_EQ(r.start, At(1, 1));
    EXPECT_EQ(r.end, At(4, 5));
    EXPECT_EQ(CellPointerGet(), At(4, 5));
    EXPECT_TRUE(Inverted(3, 4)) << "the block is the selection, filled";
    EXPECT_TRUE(Inverted(3, 5));
    EXPECT_TRUE(BesideBandDark(3, 5));

    // Back inside: B2..E6 held by its corner and dragged to C3.
    Mouse(Corner(4, 5), 1);
    Mouse(Centre(2, 2), -1);
    Shot("held-corner-inside.png");
    EXPECT_TRUE(Inverted(4, 5)) << "the selection as it was stays filled";
    EXPECT_TRUE(Inverted(2, 1));
    EXPECT_FALSE(BandDark(2, 1)) << "the outline inverts the filled cells back";
    EXPECT_TRUE(BesideBandDark(2, 1));
    EXPECT_TRUE(BandDark(3, 1)) << "beside the block the selection is filled";
    Mouse(Centre(2, 2), 0);
    r = Current();
    EXPECT_EQ(r.end, At(2, 2));
    EXPECT_FALSE(Inverted(4, 5));
    EXPECT_TRUE(Inverted(1, 2));
    EXPECT_TRUE(BandDark(2, 1)) << "filled again";
}
