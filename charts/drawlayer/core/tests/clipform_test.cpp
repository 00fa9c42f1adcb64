// The private clipboard form of drawn objects: what is copied from one
// sheet is pasted on another at the cell asked for, selected alone and
// numbered afresh, and a copy without a selection says so.
#include <gtest/gtest.h>

#include "charts/drawlayer/core/clipform.h"
#include "charts/drawlayer/core/tests/layer_fixture.h"

namespace {

using drawtest::DrawLayerTest;

TEST_F(DrawLayerTest, SelectedObjectsCopiedFromOneSheetArePastedSelectedAtTheCellOfAnother) {
    DrawObject* box = Put(0, DrawShapeCreateBox(DrawSubtype::kRectangle, 0, 0, 40, 30), DrawSubtype::kRectangle);
    DrawObject* oval = Put(0, DrawShapeCreateBox(DrawSubtype::kEllipse, 0, 0, 50, 20), DrawSubtype::kEllipse);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(oval, nullptr);
    DrawObjAnchorToRange(Cells(2, 4, 3, 6), box, 0);
    DrawObjAnchorToRange(Cells(5, 9, 6, 9), oval, 0);
    EXPECT_EQ(DrawLayerCopySelected(0), 1) << "nothing is selected";
    box->state |= DrawState::kSelected;
    oval->state |= DrawState::kSelected;
    ASSERT_EQ(DrawLayerCopySelected(0), kErrOk);

    int count = 0;
    ASSERT_EQ(DrawLayerPasteAt(AddrMake(10, 20, 1), &count), kErrOk);
    ASSERT_EQ(count, 2);
    SheetObjectHeader* h = SheetObjectList(1);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->first, nullptr);
    ASSERT_NE(h->first->next, nullptr);
    DrawObject* a = h->first;
    DrawObject* b = a->next;
    // The copy's top-left corner is at K21; the two keep their distance.
    const RangeRect ra = DrawObjectCellRange(a);
    const RangeRect rb = DrawObjectCellRange(b);
    EXPECT_EQ(ra.startColumn, 10);
    EXPECT_EQ(ra.startRow, 20);
    EXPECT_EQ(ra.endColumn, 11);
    EXPECT_EQ(ra.endRow, 22);
    EXPECT_EQ(rb.startColumn, 13);
    EXPECT_EQ(rb.startRow, 25);
    EXPECT_EQ(a->sheet, 1);
    EXPECT_EQ(a->state & DrawState::kSelected, DrawState::kSelected);
    EXPECT_EQ(b->state & DrawState::kSelected, DrawState::kSelected);
    EXPECT_EQ(a->subtype, DrawSubtype::kRectangle);
    EXPECT_EQ(b->subtype, DrawSubtype::kEllipse);
    // The originals stay where they are, selected on their own sheet.
    EXPECT_EQ(DrawObjectCellRange(box).startColumn, 2);
    EXPECT_EQ(box->state & DrawState::kSelected, DrawState::kSelected);
}

}  // namespace
