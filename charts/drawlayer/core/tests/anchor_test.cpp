// Objects tied to their cells: placed over a range, their cells read back,
// re-anchored from where they stand, shifted, and kept with their cells
// when rows and columns are inserted.
#include <gtest/gtest.h>

#include <string>

#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/tests/layer_fixture.h"
#include "display/device/device.h"
#include "files/companion/shift.h"

namespace {

using drawtest::DrawLayerTest;

// Writes column before row, the order Cells takes its arguments in, so Cells(2, 4, 5, 9) reads
// "2,4:5,9".
std::string Text(const RangeRect& r) {
    return std::to_string(r.startColumn) + "," + std::to_string(r.startRow) + ":" + std::to_string(r.endColumn) + "," +
           std::to_string(r.endRow);
}

// Exact halves go towards zero: 5 / 2 gives 2 and 7 / 2 gives 3. A result too large stops at
// 0x7FFF with its sign kept: -30000 x -30000 / -3 is -300000000 and gives -0x7FFF. A zero divisor
// gives 0x7FFF even for a product of 0.
TEST(DrawMulDivRound, RoundsHalfTowardsZeroAndKeepsTheSignOfAnOverflow) {
    struct Case {
        int a, b, c, want;
    } cases[] = {
        {5, 1, 2, 2},   {-5, 1, 2, -2},   {7, 1, 2, 3},     {8, 3, 4, 6},    {2, 5, 3, 3},
        {0, 9, 0, 0x7FFF}, {4, 4, 0, 0x7FFF}, {30000, 30000, 3, 0x7FFF}, {-30000, 30000, 3, -0x7FFF},
        {30000, -30000, 3, -0x7FFF}, {-30000, -30000, -3, -0x7FFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DrawMulDivRound(c.a, c.b, c.c), c.want) << c.a << " x " << c.b << " / " << c.c;
    EXPECT_EQ(DrawFmtMulDivRound(5, 1, 2), 3) << "the formatting layer's half goes away from zero";
    EXPECT_EQ(DrawFmtMulDivRound(-5, 1, 2), -3);
    // Here the two roundings differ again: a zero product over a zero divisor is 0 in the
    // formatting layer, but 0x7FFF in DrawMulDivRound.
    EXPECT_EQ(DrawFmtMulDivRound(0, 5, 0), 0);
    EXPECT_EQ(DrawFmtMulDivRound(-3, 5, 0), -0x7FFF);
}

// The second corner lies at the start of the cell after the range, so end row 9 and end column 5
// give row 10 and column 6. On the last row or column there is no next cell; the corner then stays
// in 8191 or 255 and its offset reaches the far edge.
TEST_F(DrawLayerTest, ARangeAnchoredWithMarginZeroCoversExactlyItsCells) {
    struct Case {
        RangeRect range;
        const char* cells;
        int secondRow, secondColumn;
    } cases[] = {
        {Cells(1, 1, 1, 1), "1,1:1,1", 2, 2},
        {Cells(2, 4, 5, 9), "2,4:5,9", 10, 6},
        {Cells(3, 8190, 4, 8191), "3,8190:4,8191", 8191, 5},
        {Cells(254, 0, 255, 2), "254,0:255,2", 3, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        DrawObject* o = DrawObjCreate(kDrawKindRangeFrame);
        ASSERT_NE(o, nullptr);
        DrawObjAnchorToRange(c.range, o, 0);
        const DrawObjPosition p = DrawObjPositionGet(o);
        EXPECT_EQ(p.mode & kAnchorModeMask, kAnchorBoth);
        EXPECT_EQ(p.second.row, c.secondRow);
        EXPECT_EQ(p.second.column, c.secondColumn);
        if (c.range.endRow == 8191) {
            // The row's full height in pixels is turned into offset units, which puts the corner
            // at the row's far edge.
            EXPECT_EQ(p.second.dy, DrawMulDivRound(DrawRowHeight(8191), 100, DrawUnitV())) << "inside the last row";
        }
        if (c.range.endColumn == 255) {
            EXPECT_EQ(p.second.dx, DrawMulDivRound(DrawColumnWidth(255), 100, DrawUnitH())) << "inside the last column";
        }
        // Reading the cells back must not count the second corner's cell when the corner only
        // touches its start.
        RangeRect e;
        DrawObjCellExtent(&e, o);
        EXPECT_EQ(Text(e), c.cells);
        EXPECT_EQ(o->box[2], p.width);
        DrawObjectFree(o);
    }
}

TEST_F(DrawLayerTest, AVeryTallOrWideRangeGetsANominalThousandPixels) {
    DrawObject* o = DrawObjCreate(kDrawKindRangeFrame);
    ASSERT_NE(o, nullptr);
    // The range has 151 columns and 2001 rows. Width and height both fall back to 1000 rather than
    // the sum of the cells.
    DrawObjAnchorToRange(Cells(0, 0, 150, 2000), o, 0);
    const DrawObjPosition p = DrawObjPositionGet(o);
    EXPECT_EQ(p.width, 1000);
    EXPECT_EQ(p.height, 1000);
    DrawObjectFree(o);
}

TEST_F(DrawLayerTest, ASecondCornerOffsetLargerThanItsCellStopsAtTheCellsFarEdge) {
    // DrawCorner takes the row first, so the cell is row 3, column 2. Offsets of 5000 are cut at
    // its right and bottom edges, which are the starts of column 3 and row 4.
    DrawCorner c{3, 2, 5000, 5000};
    int x, y;
    DrawCellToPoint(c, &x, &y);
    EXPECT_EQ(x, DrawColumnSpan(0, 3));
    EXPECT_EQ(y, DrawRowSpan(0, 4));
}

TEST_F(DrawLayerTest, PointsAndCellsConvertBothWays) {
    struct Case {
        int x, y;
    } cases[] = {{0, 0}, {5, 3}, {150, 40}, {800, 500}};
    for (const Case& c : cases) {
        DrawCorner corner;
        DrawPointToCell(c.x, c.y, &corner);
        int x, y;
        DrawCellToPoint(corner, &x, &y);
        // One pixel of tolerance is allowed because the offset inside a cell is kept in other
        // units and rounded on the way.
        EXPECT_NEAR(x, c.x, 1) << c.x;
        EXPECT_NEAR(y, c.y, 1) << c.y;
    }
}

TEST_F(DrawLayerTest, ShiftingReflectsAtTheLastColumnUnlikeAPointBeyondIt) {
    DrawObject* o = DrawObjCreate(kDrawKindRangeFrame);
    ASSERT_NE(o, nullptr);
    DrawObjPosition p;
    const int w = DrawColumnWidth(255);
    // The corner starts 5 pixels before the right edge of column 255. A shift of 12 would end 7
    // past it, and the excess is turned back inside: w - 5 + 12 = w + 7 becomes w - 7.
    p.first = DrawCorner{10, 255, DrawMulDivRound(w - 5, 100, DrawUnitH()), 0};
    p.mode = kAnchorBoth;
    DrawObjPositionPut(o, p);
    DrawObjShiftAnchors(o, 0);
    const DrawObjPosition q = DrawObjPositionGet(o);
    EXPECT_EQ(q.first.column, 255) << "stays in the last column";
    EXPECT_NEAR(DrawMulDivRound(q.first.dx, DrawUnitH(), 100), w - 7, 1) << "7 pixels inside after the 12-pixel shift";
    EXPECT_EQ(q.first.row, 10);
    DrawObjectFree(o);
}

TEST_F(DrawLayerTest, ReanchoringTakesTheCornersFromTheLayerBoxAndClearsTheStaleBit) {
    DrawObject* o = DrawShapeCreateBox(DrawSubtype::kRectangle, 0, 0, 100, 40);
    ASSERT_NE(o, nullptr);
    // Setting the stale bit marks the corners as out of date; the exact comparison of the mode
    // below proves that re-anchoring has removed it.
    o->anchor[DrawAnchor::kMode] = kAnchorStale | kAnchorBoth;
    // The layer box holds left, top, right and bottom. Its edges are put exactly on cell borders,
    // so the expected corners are whole cells: column 2, row 3 and column 4, row 6.
    o->layerBox[0] = static_cast<int16_t>(DrawColumnSpan(0, 2));
    o->layerBox[1] = static_cast<int16_t>(DrawRowSpan(0, 3));
    o->layerBox[2] = static_cast<int16_t>(DrawColumnSpan(0, 4));
    o->layerBox[3] = static_cast<int16_t>(DrawRowSpan(0, 6));
    DrawObjReanchor(o);
    const DrawObjPosition p = DrawObjPositionGet(o);
    EXPECT_EQ(p.mode, kAnchorBoth);
    EXPECT_EQ(p.first.column, 2);
    EXPECT_EQ(p.first.row, 3);
    EXPECT_EQ(p.second.column, 4);
    EXPECT_EQ(p.second.row, 6);
    EXPECT_EQ(p.width, DrawColumnSpan(2, 4));
    DrawObjectFree(o);
}

// Rows and columns inserted inside and before an object: with both corners
// it grows with its cells, with the first only it moves and keeps its size.
TEST_F(DrawLayerTest, InsertedRowsAndColumnsMoveOrStretchAnObjectByItsAnchoringMode) {
    // The object covers columns 2 to 4 and rows 2 to 5. Two rows put in at row 4 fall inside it
    // and move its end row to 7; one column put in at 0 moves it to columns 3 to 5. With the first
    // corner only, three rows at row 1 move it from row 2 to 5, while columns put in at 3 lie
    // behind that corner and change nothing.
    struct Case {
        uint8_t mode;
        uint16_t operation;
        int base, delta;
        const char* cells;
        bool sameSize;
    } cases[] = {
        {kAnchorBoth, kFmtShiftRowsIn, 4, 2, "2,2:4,7", false},
        {kAnchorBoth, kFmtShiftColumnsIn, 0, 1, "3,2:5,5", true},
        {kAnchorFirst, kFmtShiftRowsIn, 1, 3, "2,5", true},
        {kAnchorFirst, kFmtShiftColumnsIn, 3, 2, "2,2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        DrawObject* o = Put(0, DrawShapeCreateBox(DrawSubtype::kRectangle, 0, 0, 100, 40), DrawSubtype::kRectangle);
        ASSERT_NE(o, nullptr);
        DrawObjAnchorToRange(Cells(2, 2, 4, 5), o, 0);
        // The mode is set after anchoring, because anchoring to a range stores kAnchorBoth itself.
        o->anchor[DrawAnchor::kMode] = c.mode;
        DevicePathBufferAlloc();
        GfxDeviceScreen();
        const DrawObjPosition before = DrawObjPositionGet(o);
        FmtSheetSelect(0);
        // The shift model is shared, so each case starts from a fresh one and inherits nothing
        // from the case before.
        FmtShift() = FmtShiftModel{};
        FmtShift().operation = c.operation;
        FmtShift().base = c.base;
        FmtShift().delta = c.delta;
        ASSERT_EQ(FmtShiftObjects(SheetObjectList(0), c.operation), kErrOk);
        const DrawObjPosition after = DrawObjPositionGet(o);
        if (c.mode == kAnchorBoth) {
            RangeRect e;
            DrawObjCellExtent(&e, o);
            EXPECT_EQ(Text(e), c.cells);
            const int spanBefore = DrawRowSpan(before.first.row, before.second.row);
            const int spanAfter = DrawRowSpan(after.first.row, after.second.row);
            // Only the height is compared, so the inserted column counts as the same size although
            // the object has moved.
            EXPECT_EQ(spanBefore == spanAfter, c.sameSize) << "its height follows the rows";
        } else {
            EXPECT_EQ(std::to_string(after.first.column) + "," + std::to_string(after.first.row), c.cells);
            EXPECT_EQ(after.width, before.width) << "its size stays";
            EXPECT_EQ(after.height, before.height);
        }
        // The object was put into the sheet's list, so it is deleted through the list; the tests
        // that never link theirs free it directly.
        DrawObjDelete(SheetObjectList(0), o);
    }
}

}  // namespace

namespace {

TEST_F(DrawLayerTest, AnObjectWithItsFirstCornerOnlyCoversTheCellsItsSizeReaches) {
    DrawObject* o = DrawObjCreate(kDrawKindTextObject);
    ASSERT_NE(o, nullptr);
    // The object starts at column 1, row 2. Its width covers columns 1 and 2 and 6 pixels of 3,
    // its height rows 2 and 3 and 8 pixels of 4, so its cells are "1,2:3,4".
    o->box[2] = static_cast<int16_t>(2 * DrawColumnWidth(0) + 6);   // past two columns
    o->box[3] = static_cast<int16_t>(2 * DrawRowHeight(0) + 8);     // into a third row
    o->anchor[DrawAnchor::kMode] = kAnchorStale | kAnchorFirst;
    o->layerBox[0] = static_cast<int16_t>(DrawColumnSpan(0, 1));
    o->layerBox[1] = static_cast<int16_t>(DrawRowSpan(0, 2));
    DrawObjReanchor(o);
    const DrawObjPosition p = DrawObjPositionGet(o);
    EXPECT_EQ(p.mode, kAnchorFirst);
    EXPECT_EQ(p.width, 10 * DrawUnitH());
    DevicePathBufferAlloc();
    GfxDeviceScreen();
    // Reading the extent may need another sheet selected for a while; the test holds it to giving
    // the current one back.
    const int before = FmtCurrentSheet();
    RangeRect e;
    DrawObjCellExtent(&e, o);
    EXPECT_EQ(Text(e), "1,2:3,4");
    EXPECT_EQ(FmtCurrentSheet(), before) << "the current sheet stays";
    DrawObjectFree(o);
}

}  // namespace
