// The chart tool by mouse: a frame dragged on the sheet is placed as
// dragged, and a click or a drag of 40 pixels or less gives a frame of
// 300 by 200 pixels; the new frame is a selected chart object of the
// file's current chart.
#include "charts/drawlayer/chart/chartobj.h"
#include "charts/drawlayer/chart/graphic.h"
#include "charts/drawlayer/mouse/tests/layer_fixture.h"
#include "charts/drawlayer/mouse/tools.h"
#include "print/graphics.h"

namespace {

using ChartToolTest = DrawLayerUserTest;

TEST_F(ChartToolTest, AFrameIsPlacedAsDraggedOrThreeHundredByTwoHundredWhenSmall) {
    struct Case {
        int dx, dy, width, height;
    } cases[] = {{20, 10, 300, 200}, {0, 0, 300, 200}, {160, 90, 160, 90}, {30, 11, 30, 11}};
    size_t made = 0;
    for (const Case& c : cases) {
        Tool(kToolChartFrame);
        Drag(At(0, 0), At(c.dx, c.dy));
        const std::vector<DrawObject*> objects = Objects();
        ASSERT_EQ(objects.size(), ++made) << c.dx << "," << c.dy;
        DrawObject* o = objects.back();
        EXPECT_EQ(o->kind, kDrawKindChart);
        // The anchoring keeps offsets in points: a pixel may round away.
        EXPECT_NEAR(Width(o), c.width, 1) << c.dx << "," << c.dy;
        EXPECT_NEAR(Height(o), c.height, 1) << c.dx << "," << c.dy;
        EXPECT_EQ(o->state & 1, 1);
        ASSERT_NE(o->graphic, nullptr);
        EXPECT_EQ(static_cast<FmtGraphic*>(o->graphic)->kind, kGraphicCurrentChart);
        EXPECT_EQ(Selected(), 1) << "the new frame alone is selected";
    }
    Shot("chart_tool.png");
}

}  // namespace
