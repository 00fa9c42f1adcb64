// Frames around ranges of cells: one frame belongs to a range on each
// sheet, the operations see only the leading frames, and add-in objects
// are never cleared with them.
#include <gtest/gtest.h>

#include <string>

#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/rangeframe.h"
#include "charts/drawlayer/core/tests/layer_fixture.h"

namespace {

// Requests are made with Block, passed to the range frame functions, and checked either in the
// block they fill in or in the sheet's list, where Frames counts the frames.
class RangeFrames : public drawtest::DrawLayerTest {
protected:
    static RangeFrameBlock Block(const RangeRect& r, uint8_t colour = 255, uint8_t style = 1) {
        RangeFrameBlock b;
        b.range = r;
        b.colour = colour;
        b.style = style;
        return b;
    }
    static int Frames(int sheet) {
        int n = 0;
        // The whole list is walked and each comparison adds 0 or 1, so a frame would be counted
        // even if it stood behind other objects.
        for (DrawObject* o = SheetObjectList(sheet)->first; o != nullptr; o = o->next) n += o->kind == kDrawKindRangeFrame;
        return n;
    }
};

TEST_F(RangeFrames, SettingAFrameTwiceChangesTheFirstOne) {
    RangeFrameBlock b = Block(Cells(1, 1, 3, 4));
    ASSERT_EQ(RangeFrameSet(&b), 0);
    ASSERT_EQ(Frames(0), 1);
    // The pointer is kept across the second call, so the later checks show that this same object
    // was changed and not replaced by another.
    DrawObject* frame = SheetObjectList(0)->first;
    EXPECT_EQ(frame->subtype, DrawSubtype::kRangeFrame);
    RangeRect e;
    DrawObjCellExtent(&e, frame);
    EXPECT_EQ(e.startColumn, 1);
    EXPECT_EQ(e.endRow, 4);
    b.colour = 4;
    b.style = 6;
    ASSERT_EQ(RangeFrameSet(&b), 0);
    EXPECT_EQ(Frames(0), 1);
    EXPECT_EQ(frame->frameColour, 4);
    EXPECT_EQ(frame->frameStyle, 6);
}

TEST_F(RangeFrames, AFrameOnALargerRangeIsLeftToTheInsideClearAlone) {
    RangeFrameBlock large = Block(Cells(0, 0, 9, 9));
    ASSERT_EQ(RangeFrameSet(&large), 0);
    // Cells 2 to 3 lie well within the large frame's 0 to 9, but query and attribute change ask
    // for an equal range, so both return 0 and touch nothing.
    RangeFrameBlock small = Block(Cells(2, 2, 3, 3), 7, 2);
    RangeFrameBlock query = Block(Cells(2, 2, 3, 3));
    EXPECT_EQ(RangeFrameQuery(&query, kRangeFrameStyle), 0);
    EXPECT_EQ(query.count, 0) << "not reported for the smaller range";
    EXPECT_EQ(RangeFrameSetAttribute(&small, kRangeFrameColour), 0);
    EXPECT_EQ(SheetObjectList(0)->first->frameColour, 255) << "not changed either";
    // For a clear, the colour field chooses the way of matching: 0 takes only a frame on exactly
    // this range, 1 takes those lying inside it. The frame over 0 to 9 survives the first and goes
    // with the second, whose range is 0 to 20.
    RangeFrameBlock exact = Block(Cells(2, 2, 3, 3), 0);
    RangeFrameClear(&exact);
    EXPECT_EQ(Frames(0), 1);
    RangeFrameBlock inside = Block(Cells(0, 0, 20, 20), 1);
    RangeFrameClear(&inside);
    EXPECT_EQ(Frames(0), 0);
}

TEST_F(RangeFrames, AQueryOverThreeSheetsWithAFrameOnlyOnTheSecondFails) {
    RangeFrameBlock second = Block(Cells(1, 1, 2, 2, 1));
    ASSERT_EQ(RangeFrameSet(&second), 0);
    RangeFrameBlock query = Block(Cells(1, 1, 2, 2));
    query.range.endSheet = 2;
    // Sheets that disagree make the query fail with -1, and the block then holds colour 255 and
    // style 0.
    EXPECT_EQ(RangeFrameQuery(&query, kRangeFrameStyle), -1);
    EXPECT_EQ(query.colour, 255);
    EXPECT_EQ(query.style, 0);
    RangeFrameBlock all = Block(Cells(1, 1, 2, 2), 255, 1);
    all.range.endSheet = 2;
    // The second sheet already has its frame and the other two get one, so the next query counts
    // 3.
    ASSERT_EQ(RangeFrameSet(&all), 0);
    EXPECT_EQ(RangeFrameQuery(&query, kRangeFrameStyle), 0);
    EXPECT_EQ(query.count, 3);
    EXPECT_EQ(query.style, 1);
    RangeFrameBlock none = Block(Cells(5, 5, 6, 6));
    none.range.endSheet = 2;
    // No frame on any sheet is agreement too: the result is 0, and only the count of 0 tells it
    // from a hit.
    EXPECT_EQ(RangeFrameQuery(&none, kRangeFrameStyle), 0) << "no sheet has one";
    EXPECT_EQ(none.count, 0);
}

TEST_F(RangeFrames, ClearingNeverRemovesAddinObjects) {
    DrawObject* addin = Put(0, DrawObjCreate(kDrawKindAddin), DrawSubtype::kAddin);
    ASSERT_NE(addin, nullptr);
    DrawObjAnchorToRange(Cells(2, 2, 3, 3), addin, 0);
    addin->frameStyle = 5;
    RangeFrameBlock b = Block(Cells(2, 2, 3, 3));
    ASSERT_EQ(RangeFrameSet(&b), 0);
    RangeFrameBlock within = Block(Cells(0, 0, 10, 10));
    RangeFrameStyleWithin(&within);
    // The frame has style 1 and the add-in object 5. Both lie in the range and the later one in
    // the list decides, so 5 is reported.
    EXPECT_EQ(within.style, 5) << "the add-in object comes after the frame";
    RangeFrameBlock inside = Block(Cells(0, 0, 10, 10), 1);
    RangeFrameClear(&inside);
    ASSERT_NE(SheetObjectList(0)->first, nullptr);
    EXPECT_EQ(SheetObjectList(0)->first, addin);
    EXPECT_EQ(addin->next, nullptr);
}

TEST_F(RangeFrames, FramesAreCopiedToOtherSheetsInPlaceOfTheirOwn) {
    RangeFrameBlock a = Block(Cells(1, 1, 2, 2), 3, 2);
    RangeFrameBlock b = Block(Cells(4, 4, 5, 8), 9, 4);
    ASSERT_EQ(RangeFrameSet(&a), 0);
    ASSERT_EQ(RangeFrameSet(&b), 0);
    // Sheet 1 starts with a frame of its own; the copy must remove it, or the sheet would end with
    // 3 frames instead of 2.
    RangeFrameBlock old = Block(Cells(7, 7, 7, 7, 1));
    ASSERT_EQ(RangeFrameSet(&old), 0);
    ASSERT_EQ(RangeFrameCopySheets(0, 0, 2), kErrOk);
    for (int sheet = 1; sheet <= 2; ++sheet) {
        SCOPED_TRACE(sheet);
        ASSERT_EQ(Frames(sheet), 2);
        RangeRect e;
        // The second frame in the list is the copy of b, so the copies keep the source's order,
        // with their ranges moved to the target sheet.
        DrawObjCellExtent(&e, SheetObjectList(sheet)->first->next);
        EXPECT_EQ(e.startColumn, 4);
        EXPECT_EQ(e.endRow, 8);
        EXPECT_EQ(e.startSheet, sheet);
        EXPECT_EQ(SheetObjectList(sheet)->first->next->frameStyle, 4);
    }
    EXPECT_EQ(Frames(0), 2) << "the source keeps its own";
}

}  // namespace
