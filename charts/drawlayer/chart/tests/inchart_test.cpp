// Lines and texts a user adds inside a chart, in the chart's 4,096-unit
// space: the nearest object within 32 units is picked (the later one on a
// tie), a move shifts the selection, and a text resized through zero turns
// its box over while its text stays upright.
#include <gtest/gtest.h>

#include <cstdlib>

#include "charts/drawlayer/chart/graphic.h"
#include "charts/drawlayer/chart/inchart.h"
#include "print/graphics.h"

namespace {

class ChartObjects : public ::testing::Test {
protected:
    void SetUp() override {
        ChartEditReset();
        ChartEdit().graphic = &graphic_;
        ChartSpaceSet(ChartSpaceBox{100, 50, 400, 200});
    }
    void TearDown() override {
        ChartEditReset();
        GraphicFieldsDrop(&graphic_);
    }
    ChartLayerObject* Line(int x0, int y0, int x1, int y1) {
        ChartLayerObject* o = ChartLayerObjectAdd(&graphic_, kChartObjLine);
        EXPECT_NE(o, nullptr);
        o->points = static_cast<POINT*>(std::calloc(2, sizeof(POINT)));
        o->points[0] = POINT{x0, y0};
        o->points[1] = POINT{x1, y1};
        o->pointCount = 2;
        ChartObjBoundingBox(o);
        return o;
    }
    ChartLayerObject* Text(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
        ChartLayerObject* o = ChartLayerObjectAdd(&graphic_, kChartObjText);
        EXPECT_NE(o, nullptr);
        const int16_t b[4] = {x0, y0, x1, y1};
        std::copy(b, b + 4, o->textBox);
        ChartObjBoundingBox(o);
        return o;
    }
    FmtGraphic graphic_;
};

TEST_F(ChartObjects, TheNearestObjectWithinThirtyTwoUnitsIsPickedAndTheLaterWinsATie) {
    // The picture object spans the chart; these lie over it.
    ChartLayerObject* first = Line(1000, 1000, 3000, 1000);
    ChartLayerObject* second = Line(1000, 1000, 3000, 1000);
    ChartLayerObjectsOf(&graphic_)->state |= kChartObjLocked;
    ChartLayerObjectsOf(&graphic_)->box[3] = 0;   // the picture out of the way
    ChartLayerObject* found = nullptr;
    EXPECT_EQ(ChartObjSelectAt(POINT{2000, 1010}, 0, &found), 1);
    EXPECT_EQ(found, second);
    EXPECT_TRUE(second->state & kChartObjSelected);
    EXPECT_FALSE(first->state & kChartObjSelected);
    // 40 units from both: nothing, and the selection is cleared.
    EXPECT_EQ(ChartObjSelectAt(POINT{2000, 1040}, 0, &found), 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(second->state & kChartObjSelected);
}

TEST_F(ChartObjects, DevicePointsMapIntoTheChartsSpaceAndStayInsideIt) {
    struct Case {
        POINT device, chart;
    } cases[] = {{{100, 50}, {0, 0}}, {{300, 150}, {2048, 2048}}, {{600, 400}, {4095, 4095}}, {{0, 0}, {0, 0}}};
    for (const Case& c : cases) {
        const POINT p = ChartSpaceFromDevice(c.device);
        EXPECT_EQ(p.x, c.chart.x) << c.device.x;
        EXPECT_EQ(p.y, c.chart.y) << c.device.y;
    }
}

TEST_F(ChartObjects, AMoveShiftsTheSelectionAndATextResizedThroughZeroTurnsItsBoxOver) {
    ChartLayerObject* line = Line(1000, 1000, 2000, 1500);
    ChartLayerObject* text = Text(2000, 2000, 2400, 2200);
    line->state |= kChartObjSelected;
    ChartObjsTransform(0, POINT{0, 0}, POINT{100, -50}, POINT{0, 0});
    EXPECT_EQ(line->points[0].x, 1100);
    EXPECT_EQ(line->points[0].y, 950);
    EXPECT_EQ(line->box[2], 2100);
    EXPECT_EQ(text->box[0], 2000) << "an object not selected stays";

    ChartObjDeselectAll();
    text->state |= kChartObjSelected;
    // The right edge dragged from 2400 to 1800, past the fixed left edge.
    ChartObjsTransform(1, POINT{2400, 2200}, POINT{1800, 2200}, POINT{2000, 2000});
    EXPECT_EQ(text->textBox[0], 1800);
    EXPECT_EQ(text->textBox[2], 2000);
    EXPECT_LT(text->textBox[0], text->textBox[2]) << "the box is ordered, the text not mirrored";
    int16_t box[4];
    ASSERT_TRUE(ChartObjsBoundingBox(box));
    EXPECT_EQ(box[0], 1800);
}

TEST_F(ChartObjects, DeletingTakesTheSelectedObjectsAwayButNeverThePicture) {
    ChartLayerObject* line = Line(1000, 1000, 2000, 1500);
    Line(500, 500, 600, 600);
    line->state |= kChartObjSelected;
    ChartLayerObjectsOf(&graphic_)->state |= kChartObjSelected;
    ChartObjDeleteSelected();
    int n = 0;
    for (ChartLayerObject* o = ChartObjNext(nullptr); o != nullptr; o = ChartObjNext(o)) ++n;
    EXPECT_EQ(n, 2);
    EXPECT_EQ(ChartLayerObjectsOf(&graphic_)->type, kChartObjPicture);
}

}  // namespace
