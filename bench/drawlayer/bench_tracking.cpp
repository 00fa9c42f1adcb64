// One step of the tracking loop while 100 selected objects are moved: the
// outlines drawn at the old point are drawn again to take them away and
// drawn anew at the next point, on the running program's sheet area.
// Goal: 2 ms a step.
#include <benchmark/benchmark.h>

#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/mouse/feedback.h"
#include "charts/drawlayer/mouse/geometry.h"
#include "display/objects/objects.h"
#include "display/state/state.h"
#include "model/attrs/fonttable.h"
#include "testsupport/bench_main.h"
#include "testsupport/full_start.h"

namespace {

constexpr int kObjects = 100;

// A full start with 100 selected shapes on the first sheet: rectangles,
// ellipses and lines in a grid over the visible cells.
bool StartWithObjects() {
    if (!testsupport::BenchFullStart()) return false;
    testsupport::SettleMainLoop();
    int sheet = DisplayPaneSheet();
    if (SheetObjectList(sheet) == nullptr) return false;
    FmtSheetSelect(sheet);
    for (int i = 0; i < kObjects; ++i) {
        int x = 80 + (i % 10) * 45, y = 60 + (i / 10) * 30;
        DrawObject* o = nullptr;
        if (i % 3 == 2) {
            o = DrawObjCreate(kDrawKindShape, 2);
            const int16_t xy[4] = {0, 0, 36, 20};
            if (o == nullptr || DrawShapeSetPoints(o, 2, xy) != 0) return false;
        } else {
            o = DrawShapeCreateBox(i % 3 == 0 ? DrawSubtype::kRectangle : DrawSubtype::kEllipse, 0, 0, 36, 20);
            if (o == nullptr) return false;
        }
        ObjSetTranslation(o, x, y);
        ObjBoxFromGeometry(o);
        if (DrawObjectInsert(o, DrawState::kSelected) != 0) return false;
    }
    return true;
}

void BM_TrackingStepOfHundredOutlines(benchmark::State& state) {
    SheetObjectHeader* list = SheetObjectList(DisplayPaneSheet());
    DrawLayerBeginUpdate(list, 3, 0x100);
    int x = 0;
    DrawTransformTrack(x, 0, 0, 0);
    for (auto _ : state) {
        DrawTransformTrack(x, 0, 0, 0);
        x = (x + 1) % 40;
        DrawTransformTrack(x, 0, 0, 0);
    }
    DrawTransformTrack(x, 0, 0, 0);
    DrawLayerEndUpdate(0, 0x100);
    int selected = 0;
    for (DrawObject* o = list->first; o != nullptr; o = o->next) selected += (o->state & DrawState::kSelected) ? 1 : 0;
    if (selected != kObjects) state.SkipWithError("the objects are not all selected");
}
BENCHMARK(BM_TrackingStepOfHundredOutlines)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return testsupport::BenchProgramMain(argc, argv, StartWithObjects); }
