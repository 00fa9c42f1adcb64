/*
 * Turns mouse presses into new chart frames, activations and moves inside a chart. A press of the
 * chart tool uses up the prepared graphic, or gets one for the current chart, and places it with
 * the rubber-box tracker installed for that one call. Activation and presses inside a frame work
 * on the layer's single active chart object, and such a press is taken only while that object is
 * open for editing. From there on the work is done between entering and leaving chart space, so
 * each way out after entering has to leave it again.
 */
#include "charts/drawlayer/chart/chartmouse.h"

#include <cstdlib>

#include "charts/drawlayer/chart/chartobj.h"
#include "charts/drawlayer/chart/elements.h"
#include "charts/drawlayer/chart/graphic.h"
#include "charts/drawlayer/chart/inchart.h"
#include "charts/drawlayer/chart/place.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/mouse/feedback.h"
#include "charts/drawlayer/mouse/hit.h"
#include "charts/drawlayer/mouse/tools.h"
#include "charts/drawlayer/mouse/track.h"
#include "display/layer/fmtmodule.h"
#include "model/attrs/fonttable.h"
#include "print/graphics.h"

namespace {

constexpr int kBoxRectangle = 6;
constexpr uint16_t kFrameTrackMode = 0x1D2;
constexpr int kTextCurrentChart = 3847;
// A press moves an element only once the pointer has gone this far.
constexpr int kDeadZone = 4;

// Holds a graphic for one press only: the tool press takes it and clears it before placing.
FmtGraphic* g_prepared = nullptr;

void NoFeedback(int, int, uint16_t, uint16_t) {}

}  // namespace

void ChartFramePrepare(FmtGraphic* graphic) { g_prepared = graphic; }

int ChartFrameTrackRubber(int pressX, int pressY, RECT16* out) {
    DrawRubberBoxInit(kBoxRectangle, pressX, pressY);
    int16_t x = static_cast<int16_t>(pressX), y = static_cast<int16_t>(pressY);
    uint16_t mode = kFrameTrackMode;
    // The loop moves x and y while the pressed corner stays first, so the box is not put in order
    // here. A press at 100, 80 released at 40, 30 gives 100, 80, 40, 30.
    const int result = DrawTrack(0, &x, &y, DrawRubberBoxTrack, 1, &mode);
    *out = RECT16{static_cast<int16_t>(pressX), static_cast<int16_t>(pressY), x, y};
    // The cancel code is looked for in the low byte alone; any other result goes back with its
    // high bits intact.
    return (result & 0xFF) == kTrackCancelled ? kTrackCancelled : result;
}

void ChartFrameToolPress() {
    FmtGraphic* g = g_prepared;
    g_prepared = nullptr;
    if (g == nullptr) {
        FmtSheetSelect(FmtCurrentSheet());
        const char* name = FmtText(kTextCurrentChart);
        g = GraphicNamedUnique(name != nullptr && *name != 0 ? name : "DIAGRAM", kGraphicCurrentChart, true, false);
        if (g != nullptr) g->kind = kGraphicCurrentChart;
    }
    const LayerPointer& p = LayerPointerCurrent();
    ChartFrameTrackSet(ChartFrameTrackRubber);
    if (g != nullptr) DrawChartPlace(g, p.x, p.y);
    ChartFrameTrackSet(nullptr);
    // The tool is released even when no graphic could be had.
    ToolChartRelease();
}

void ChartFrameActivate(DrawObject* object, int byClick) {
    if (object == nullptr || object->kind != kDrawKindChart) {
        ActiveChartRelease(object);
        return;
    }
    ActiveChartRelease(object);
    // An object that is already active is left as it is, with its present editing state.
    if (ActiveChartObject() != object) ChartObjectActivate(object, byClick ? 1 : 0);
}

int ChartFramePress() {
    DrawObject* active = ActiveChartObject();
    if (active == nullptr || !ChartObjectEditing()) return 0;
    const LayerPointer& p = LayerPointerCurrent();
    const ChartObjectFields* f = ChartObjectFieldsOf(active);
    // The right and bottom edges lie outside: a box from 10 to 110 takes x from 10 to 109.
    if (f == nullptr || p.x < active->layerBox[0] || p.x >= active->layerBox[2] || p.y < active->layerBox[1] ||
        p.y >= active->layerBox[3])
        return 0;
    ChartSpaceEnter(active, 2, 0);
    ChartSpaceSet(ChartSpaceBox{active->layerBox[0], active->layerBox[1], active->layerBox[2] - active->layerBox[0],
                                active->layerBox[3] - active->layerBox[1]});
    const POINT press = ChartSpaceFromDevice(POINT{p.x, p.y});
    ChartObjSelectAt(press, 0, nullptr);
    // A press on an empty spot of the chart still answers 1, since it fell inside the frame and is
    // used up.
    if (ChartElemSel().shape == nullptr) {
        ChartSpaceLeave(0, 2, 0);
        return 1;
    }
    // Drag the element: the loop follows the pointer until the release.
    int16_t x = static_cast<int16_t>(p.x), y = static_cast<int16_t>(p.y);
    uint16_t mode = 0x141;
    const int result = DrawTrack(0, &x, &y, NoFeedback, 1, &mode);
    // Travel is the sum of both directions: 2 across and 2 down make 4 and move nothing, 3 and 2
    // make 5 and do.
    if ((result & 0xFF) != kTrackCancelled && std::abs(x - p.x) + std::abs(y - p.y) > kDeadZone) {
        // The end point goes through the same conversion as the press, so the shift is in chart
        // units, not pixels.
        const POINT end = ChartSpaceFromDevice(POINT{x, y});
        ChartElemsApply(0, end.x - press.x, end.y - press.y, nullptr);
        ChartElemRecordSelection(2, ChartElemSel().shape, f->graphic != nullptr ? f->graphic->name : "");
        DrawGraphicRefresh(f->graphic, 3);
    }
    ChartSpaceLeave(0, 2, 0);
    return 1;
}
