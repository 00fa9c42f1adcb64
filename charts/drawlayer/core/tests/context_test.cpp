// The update bracket and the stack of layer contexts: nested brackets give
// every level back the layer it left, however deep they go.
#include <gtest/gtest.h>

#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/tests/layer_fixture.h"
#include "display/paint/geometry.h"

namespace {

using drawtest::DrawLayerTest;

TEST_F(DrawLayerTest, PushesDeeperThanEightEachGetTheirOwnLayerBack) {
    // Each level works on another sheet's layer; after its pop the level
    // below finds its own again, at every depth.
    constexpr int kLevels = 12;
    // The list changes with level % 3, so neighbouring levels differ: level 4 uses list 1 and
    // level 3 list 0. A level that got its neighbour's layer back would show at once.
    SheetObjectHeader* lists[3] = {SheetObjectList(0), SheetObjectList(1), SheetObjectList(2)};
    LayerCurrent().objectList = lists[0];
    LayerCurrent().originX = 0;
    for (int level = 1; level <= kLevels; ++level) {
        // The push comes before the writes, so they land in the new level and the one below keeps
        // its own values.
        LayerContextPush();
        LayerCurrent().objectList = lists[level % 3];
        LayerCurrent().originX = static_cast<int16_t>(level);
    }
    EXPECT_EQ(LayerContextDepth(), kLevels);
    for (int level = kLevels; level >= 1; --level) {
        ASSERT_EQ(LayerCurrent().originX, level);
        LayerContextPop();
        // The last pop, at level 1, must bring back originX 0 and lists[0], which were set before
        // the first push.
        EXPECT_EQ(LayerCurrent().originX, level - 1) << "after the pop of level " << level;
        EXPECT_EQ(LayerCurrent().objectList, lists[(level - 1) % 3]);
    }
    EXPECT_EQ(LayerContextDepth(), 0);
    LayerCurrent().originX = 77;
    LayerContextPop();
    EXPECT_EQ(LayerCurrent().originX, 77) << "a pop without a push restores nothing";
}

TEST_F(DrawLayerTest, BracketsNestAndOnlyTheOutermostQuietsAndRestoresTheView) {
    // Statics can be used by the hook lambdas without a capture, and they let the test count how
    // often the view was set.
    static uint16_t mode = 5;
    static int sets = 0;
    LayerHooks hooks;
    hooks.viewModeGet = [] { return mode; };
    hooks.viewModeSet = [](uint16_t m) {
        const uint16_t old = mode;
        mode = m;
        ++sets;
        return old;
    };
    LayerHooksSet(hooks);
    SheetObjectHeader* list = SheetObjectList(0);
    const int32_t outer = DrawLayerBeginUpdate(list, 0, 0);
    EXPECT_TRUE(Layer().viewQuiet) << "even on an empty list";
    EXPECT_EQ(mode, 0);
    const int32_t inner = DrawLayerBeginUpdate(list, 0, 0x100);
    EXPECT_EQ(sets, 1) << "the inner begin leaves the view alone";
    // Brackets close in reverse order, each end taking the value its own begin returned.
    DrawLayerEndUpdate(inner, 0x100);
    EXPECT_TRUE(Layer().viewQuiet);
    DrawLayerEndUpdate(outer, 0);
    EXPECT_FALSE(Layer().viewQuiet);
    EXPECT_EQ(mode, 5);
    // The hooks are shared state, so empty ones are put back for the tests that follow.
    LayerHooksSet(LayerHooks{});
}

TEST_F(DrawLayerTest, ALayerThatBeginsAtColumn240EndsAtTheSheetsLastColumn) {
    // The layer and the pane must begin at the same column. From 240 the layer runs to the end of
    // column 255, hence the exclusive end 256, and the 2000 of offsetX is added to its limit as
    // well. The rows begin at 0 and get no such offset.
    Layer().firstColumn = 240;
    Layer().firstRow = 0;
    pane_.leftColumn = 240;
    LayerViewGeometry();
    EXPECT_EQ(LayerCurrent().offsetX, 2000);
    EXPECT_EQ(LayerCurrent().limitX, ColSpanPixels(pane_, 240, 256) + 2000);
    EXPECT_EQ(LayerCurrent().offsetY, 0) << "from row 1";
    EXPECT_EQ(LayerCurrent().limitY, 32000);
}

TEST_F(DrawLayerTest, ACommandOnHiddenDrawingsIsRefusedAndChangesNothing) {
    SheetObjectList(0)->flags |= kObjHeaderHidden;
    // A refused command returns 1 and opens nothing, so it must not be ended. Once the flag is
    // cleared, begin returns 0 with the depth at 1, and the matching end brings both the bracket
    // and the context stack back to 0.
    EXPECT_EQ(DrawLayerCommandBegin(31), 1);
    EXPECT_EQ(DrawLayerCommandError(), kErrDrawingsHidden);
    EXPECT_EQ(Layer().updateDepth, 0) << "no bracket was opened";
    SheetObjectList(0)->flags &= static_cast<uint8_t>(~kObjHeaderHidden);
    EXPECT_EQ(DrawLayerCommandBegin(31), 0);
    EXPECT_EQ(Layer().updateDepth, 1);
    DrawLayerCommandEnd(0, 31);
    EXPECT_EQ(Layer().updateDepth, 0);
    EXPECT_EQ(LayerContextDepth(), 0);
}

TEST_F(DrawLayerTest, IterationSkipsLockedSelectedObjectsUnlessAsked) {
    DrawObject* a = Put(0, DrawObjCreate(kDrawKindTextObject), DrawSubtype::kTextBlock);
    DrawObject* b = Put(0, DrawObjCreate(kDrawKindTextObject), DrawSubtype::kTextBlock);
    ASSERT_TRUE(a && b);
    // a comes first in the list but is locked, so the plain search passes over it to b. With
    // kIterateLocked in the layer's flags the same search stops at a.
    a->state = DrawState::kSelected | DrawState::kLocked;
    b->state = DrawState::kSelected;
    LayerCurrent().objectList = SheetObjectList(0);
    EXPECT_EQ(LayerNextSelected(nullptr), b);
    Layer().flags |= LayerFlag::kIterateLocked;
    EXPECT_EQ(LayerNextSelected(nullptr), a);
    Layer().flags = 0;
    b->state = 0;
    EXPECT_EQ(LayerAnySelected(0), 0);
    // Only the locked object is still selected, and the layer's flags are 0. The flag given as
    // argument is enough to find it.
    EXPECT_EQ(LayerAnySelected(LayerFlag::kIterateLocked), 1);
}

TEST_F(DrawLayerTest, AChartObjectKeepsItsOwnContextUntilItIsFreed) {
    DrawObject* chart = DrawObjCreate(kDrawKindChart);
    ASSERT_NE(chart, nullptr);
    LayerCurrent().chartFile = chart;
    LayerCurrent().originX = 33;
    ASSERT_EQ(LayerContextAllocFor(chart), 0);
    // The chart's own context is a copy of the current one, so originX 33 carries over, but
    // chartFile is null in the copy. The pointer must not be used after LayerContextFreeFor.
    auto* own = static_cast<LayerContext*>(chart->layerContext);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->originX, 33);
    EXPECT_EQ(own->chartFile, nullptr);
    LayerContextFreeFor(chart);
    EXPECT_EQ(chart->layerContext, nullptr);
    DrawObjectFree(chart);
}

}  // namespace
