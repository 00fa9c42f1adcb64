// Painting speed of the drawing layer: a 1280 x 1024 pane at 100 % zoom
// with 1,000 drawn objects over its cells (rectangles, rounded rectangles,
// ellipses, arcs, lines with arrowheads, polylines and text blocks), all of
// them drawn by one repaint of the pane; and the cells' repaint alone for
// comparison.
#include <benchmark/benchmark.h>

#include <cstring>

#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/draw.h"
#include "charts/drawlayer/core/kinds.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "display/device/device.h"
#include "display/layer/fmtmodule.h"
#include "display/layer/layerlink.h"
#include "display/paint/geometry.h"
#include "display/paint/panepaint.h"
#include "display/state/hooks.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"
#include "platform/gdi/gdi.h"
#include "platform/screen/screen.h"

namespace {

constexpr int kW = 1280, kH = 1024;
constexpr int kObjects = 1000;

// Starts the model, the attributes and the format layer without the full program, opens a headless
// screen and puts the objects on sheet 0. The pane, the DC and the screen all have the size kW by
// kH, so one repaint covers everything.
struct Layer {
    HDC dc = 0;
    PaneGeometry g;
    Layer() {
        MemInit();
        EventHooksReset();
        UndoSetHooks(UndoHooks{});
        UndoInit();
        NumEngineSelect(kNumEngineProcessor);
        ValStackInit();
        FileListReset();
        FileSheetsInsert(0, 1);
        CellStoreReset();
        StylePoolsReset();
        AttrInit(false);
        FmtLinkReset();
        FmtLayerLinkRegister();
        FmtFileDataInit(0);
        FmtSheetSelect(0);
        // The screen has to be open before its surface can be given to the DC.
        ScreenOpen(kW, kH);
        dc = GdiCreateSurfaceDC(ScreenSurface(), POINT{0, 0}, RECT{0, 0, kW, kH});
        g.pane = RECT{0, 0, kW, kH};
        DevicePathBufferAlloc();
        LayerStateReset();
        // The objects are placed while g is set as the current pane, and it is unset again before
        // any painting is timed.
        DrawScreenPaneSet(&g);
        for (int i = 0; i < kObjects; ++i) Place(i);
        DrawScreenPaneSet(nullptr);
        // PanePaint reaches the drawn objects through this hook. The present hooks are fetched
        // first and only one is changed, so the others stay as they are.
        DisplayHooks hooks = DisplayHooksGet();
        hooks.drawnObjectsPaint = DrawLayerPaneObjectsPaint;
        DisplayHooksSet(hooks);
    }
    // Objects spread over the visible cells (17 columns by 60 rows), a
    // little of each kind.
    static void Place(int i) {
        // Columns run from 0 to 15 and rows from 0 to 57, and each object covers two columns and
        // three rows, so the ends stay within 17 by 60. Object 3 starts at column 5, row 39. The
        // places repeat after 464 objects, so objects 0, 464 and 928 share a range and overlap,
        // though their kinds differ.
        const int column = (i * 7) % 16, row = (i * 13) % 58;
        RangeRect r;
        r.startColumn = static_cast<uint8_t>(column);
        r.endColumn = static_cast<uint8_t>(column + 1);
        r.startRow = static_cast<uint16_t>(row);
        r.endRow = static_cast<uint16_t>(row + 2);
        r.startSheet = r.endSheet = 0;
        DrawObject* o = nullptr;
        // The remainder picks the kind, and 6 falls to the default, the text block. Of the 1,000
        // objects each of the six shape kinds gets 143 and the text gets 142.
        switch (i % 7) {
        case 0: o = DrawShapeCreateBox(DrawSubtype::kRectangle, 0, 0, 100, 50); break;
        case 1: o = DrawShapeCreateBox(DrawSubtype::kRoundRect, 0, 0, 100, 50); break;
        case 2: o = DrawShapeCreateBox(DrawSubtype::kEllipse, 0, 0, 100, 50); break;
        case 3: o = DrawShapeCreateArc(0, 0, 100, 0, 100, 50); break;
        case 4: {
            // DrawObjCreate is told only the kind and the number of points, so the points, the
            // subtype and the arrowhead are filled in by hand.
            o = DrawObjCreate(kDrawKindShape, 2);
            const int16_t xy[4] = {0, 0, 100, 50};
            DrawShapeSetPoints(o, 2, xy);
            o->subtype = DrawSubtype::kLine;
            o->shapeFlags = kShapeArrowLast;
            break;
        }
        case 5: {
            o = DrawObjCreate(kDrawKindShape, 5);
            // A zigzag of five points across the same 100 by 50 box that the other shapes are made
            // in.
            const int16_t xy[10] = {0, 50, 25, 0, 50, 50, 75, 0, 100, 50};
            DrawShapeSetPoints(o, 5, xy);
            o->subtype = DrawSubtype::kPolyline;
            break;
        }
        default:
            o = DrawObjCreate(kDrawKindTextObject);
            o->subtype = DrawSubtype::kTextBlock;
            DrawObjSetText(o, "Salg per\r\nkvartal");
            break;
        }
        // Taken before the anchoring calls, and handed to DrawObjectLink afterwards.
        const uint8_t subtype = o->subtype;
        o->fillPattern = 1;
        // Gives 30 to 119, which fits the byte.
        o->fillColour = static_cast<uint8_t>(30 + i % 90);
        if (o->kind == kDrawKindShape) {
            // Shapes span their object space over the range.
            DrawObjAnchorToRange(r, o, 2);
            // The position is read only after the anchoring, so that the anchor is kept and just
            // the size is replaced. 100 by 50 is the extent of the points above, and a shape made
            // in another box would need other numbers here.
            DrawObjPosition p = DrawObjPositionGet(o);
            p.width = 100;
            p.height = 50;
            DrawObjPositionPut(o, p);
        } else {
            DrawObjAnchorToRange(r, o, 2);
        }
        // The link is made before the object goes into the sheet's list.
        DrawObjectLink(o, subtype, 0);
        DrawObjectInsert(o, 0);
    }
};

// The layer is built once, on the first call, which the benchmarks make before their timed loops.
Layer& TheLayer() {
    static Layer l;
    return l;
}

void BM_PaneWithObjects(benchmark::State& state) {
    Layer& l = TheLayer();
    for (auto _ : state) PanePaint(l.dc, l.g, RECT{0, 0, kW, kH});
}
BENCHMARK(BM_PaneWithObjects)->Unit(benchmark::kMillisecond);

void BM_ObjectsOnly(benchmark::State& state) {
    Layer& l = TheLayer();
    // One full repaint, not timed, lays down the cells first. The loop then calls the object
    // painter directly, over and over on the same pane.
    PanePaint(l.dc, l.g, RECT{0, 0, kW, kH});
    for (auto _ : state) DrawLayerPaneObjectsPaint(l.dc, l.g, RECT{0, 0, kW, kH});
}
BENCHMARK(BM_ObjectsOnly)->Unit(benchmark::kMillisecond);

void BM_CellsOnly(benchmark::State& state) {
    Layer& l = TheLayer();
    DisplayHooks hooks = DisplayHooksGet();
    // Without the hook PanePaint draws no objects. The hook is put back after the loop, because
    // the hooks are global and BM_PaneWithObjects depends on it.
    hooks.drawnObjectsPaint = nullptr;
    DisplayHooksSet(hooks);
    for (auto _ : state) PanePaint(l.dc, l.g, RECT{0, 0, kW, kH});
    hooks.drawnObjectsPaint = DrawLayerPaneObjectsPaint;
    DisplayHooksSet(hooks);
}
BENCHMARK(BM_CellsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
